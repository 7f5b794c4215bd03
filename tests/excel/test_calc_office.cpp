// The link against LibreOffice Calc itself, headless, values read back
// through UNO. One office serves the whole program: it is started first, and
// every link started afterwards reaches it through the shared settings
// folder, as a user's second paste does. Only the Cancel test and the test of
// an office that stops answering start offices of their own.
#include <glob.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <thread>

#include "CalcSpreadsheet.h"
#include "excel/FakeSpreadsheet.h"
#include "excel/SpreadsheetFactory.h"
#include "excel/cExcelLink.h"
#include "support/TestSupport.h"

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Fields id, name, amount; rows 1..n with a Japanese text, a text that looks
// like a formula, one with a leading zero, decimals and an empty value.
GridStore Result(int rows) {
  GridStore g;
  g.SetRows(rows + 1);
  g.SetCols(4);
  const char* names[] = {"id", "name", "amount"};
  for (int c = 1; c <= 3; ++c) SetCellText(g, 0, c, names[c - 1]);
  const char* texts[] = {"名前1", "=1+1", "007", "ｴｸｾﾙ", "x"};
  const char* amounts[] = {"1.5", "", "-20", "12345678901234567", "0"};
  for (int r = 1; r <= rows; ++r) {
    SetCellText(g, r, 0, std::to_string(r));
    SetCellText(g, r, 1, std::to_string(r));
    SetCellText(g, r, 2, S(texts[(r - 1) % 5]));
    SetCellText(g, r, 3, amounts[(r - 1) % 5]);
  }
  return g;
}

SheetValue N(double n) {
  SheetValue v;
  v.isNumber = true;
  v.number = n;
  return v;
}
SheetValue T(const char* utf8) {
  SheetValue v;
  v.text = utf8;
  return v;
}

// Cells written as "1" for numbers and "'x" for texts, for readable failures.
std::string Show(const SheetTable& t) {
  std::string s;
  for (const auto& row : t) {
    for (const auto& v : row) s += (v.isNumber ? std::to_string(v.number) : "'" + v.text) + "|";
    s += "\n";
  }
  return s;
}

std::string Shown(const RecordingLinkHost& h) {
  std::string s;
  for (const auto& m : h.shown) s += std::string(m) + "\n";
  return s;
}

// However a test ends, no office it started (or stopped) is left behind.
struct KillOffices {
  std::vector<pid_t>& pids;
  ~KillOffices() {
    for (pid_t p : pids)
      if (p > 0 && ::kill(p, 0) == 0) ::kill(-p, SIGKILL);
  }
};

// kill() only queues SIGSTOP; one thread takes it and stops the rest, so on a
// busy machine the office's pipe threads can still answer meanwhile. Waits
// until every thread of the group is stopped.
bool StopGroup(pid_t pgid) {
  if (::kill(-pgid, SIGSTOP) != 0) return false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (bool running = true; running; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
    if (std::chrono::steady_clock::now() > until) return false;
    running = false;
    glob_t g{};
    if (::glob("/proc/[0-9]*/task/[0-9]*/stat", 0, nullptr, &g) == 0) {
      for (size_t i = 0; i < g.gl_pathc; ++i) {
        // A thread that ends meanwhile fails the read (ESRCH): it runs no more.
        std::string text;
        const int fd = ::open(g.gl_pathv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char buf[1024];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        if (n <= 0) continue;
        text.assign(buf, static_cast<size_t>(n));
        std::istringstream fields(text.substr(text.rfind(')') + 1));  // the name holds anything
        char state = 0;
        pid_t parent = 0, group = 0;
        fields >> state >> parent >> group;
        if (group == pgid && state != 'T' && state != 'Z' && state != 'X') running = true;
      }
    }
    ::globfree(&g);
  }
  return true;
}

// The next paste works, in a fresh office, whose process is added to `offices`.
void PastesInAFreshOffice(CalcSpreadsheet& app, cExcelLink& link, RecordingLinkHost& host,
                          std::vector<pid_t>& offices) {
  ASSERT_TRUE(link.Ok(ExcelLinkOptions{})) << Shown(host);
  offices.push_back(app.OfficePid());
  EXPECT_GT(offices.back(), 0);
  EXPECT_NE(offices.back(), offices[offices.size() - 2]);
  EXPECT_EQ(Show(app.ReadValues(app.LastWorkbookSheets().at(0), "A1:C1")),
            Show({{N(1), T("名前1"), N(1.5)}}));
}

class Office : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { profile_ = new TempDir; }
  static void TearDownTestSuite() {
    if (keeper_) Keeper().Terminate();
    delete keeper_;
    keeper_ = nullptr;
    delete profile_;
  }
  // The shared office, started at the first use.
  static CalcSpreadsheet& Keeper() {
    if (!keeper_) {
      keeper_ = new CalcSpreadsheet;
      keeper_->Start(Options(profile_->path()));
    }
    return *keeper_;
  }
  void SetUp() override { Keeper(); }
  static SpreadsheetStart Options(const std::string& profile) {
    SpreadsheetStart s;
    s.profileDir = profile;
    s.headless = true;
    s.timeoutSeconds = 120;
    return s;
  }

  // A workbook file with sheets "売上" (A1 "old sales") and "在庫" (A1 "old stock").
  std::string MakeBook(const std::string& name) {
    const std::string path = dir_.File(name);
    Keeper().AddWorkbook();
    const std::string first = Keeper().ActiveSheetName();
    Keeper().RenameSheet(first, "売上");
    Keeper().RenameSheet(Keeper().AddSheet(), "在庫");
    Keeper().PutValues("売上", "A1:A1", {{T("old sales")}});
    Keeper().PutValues("在庫", "A1:A1", {{T("old stock")}});
    Keeper().SaveCopyAs(path);
    Keeper().CloseWorkbook();
    return path;
  }
  // The sheets and one cell of a workbook file, read by the keeper.
  std::vector<std::string> SheetsOf(const std::string& path, const std::string& sheet,
                                    std::string* a1) {
    Keeper().OpenWorkbook(path);
    auto names = Keeper().SheetNames();
    *a1 = Keeper().ReadValues(sheet, "A1:A1")[0][0].text;
    Keeper().CloseWorkbook();
    return names;
  }

  struct Run {
    explicit Run(int rows) : grid(Result(rows)), link(app, host, grid, rows + 1) {}
    ~Run() {
      // Close what this link opened; the shared office stays.
      try {
        app.Quit();
      } catch (...) {
      }
    }
    CalcSpreadsheet app;
    RecordingLinkHost host;
    GridStore grid;
    cExcelLink link;
  };
  std::unique_ptr<Run> Started(int rows) {
    auto r = std::make_unique<Run>(rows);
    EXPECT_TRUE(r->link.Start(Options(profile_->path())));
    EXPECT_EQ(r->app.OfficePid(), 0);  // the shared office answered
    return r;
  }

  static TempDir* profile_;
  static CalcSpreadsheet* keeper_;
  TempDir dir_;
};
TempDir* Office::profile_ = nullptr;
CalcSpreadsheet* Office::keeper_ = nullptr;

// First, before the shared office runs: the first start also makes the
// settings folder, which the shared office then uses.
class OfficeFirst : public Office {
 protected:
  void SetUp() override {}
};
TEST_F(OfficeFirst, CancelEndsTheOfficeTheLinkStarted) {
  TempDir own;
  const std::string profile = keeper_ ? own.path() : profile_->path();
  GridStore grid = Result(1);
  CalcSpreadsheet app;
  RecordingLinkHost host;
  cExcelLink link(app, host, grid, 2);
  ASSERT_TRUE(link.Start(Options(profile)));
  const pid_t pid = app.OfficePid();
  ASSERT_GT(pid, 0);
  // Started on a pipe with a random name: 128 bits in hexadecimal.
  std::string cmdline;
  cmdline = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  EXPECT_TRUE(std::regex_search(
      cmdline, std::regex("--accept=pipe,name=tolvane_calc_[0-9a-f]{32};urp;")))
      << cmdline;
  link.Cancel();
  link.Close();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_NE(::kill(pid, 0), 0) << "the office is still running";
}

// An office that stops answering (its processes stopped, as a hung office
// would be): the call fails within its bound with the message, the office is
// ended, and the next paste starts a fresh office and works.
TEST_F(OfficeFirst, AnOfficeThatStopsAnsweringIsEndedAndTheNextPasteStartsAFreshOne) {
  TempDir own;
  GridStore grid = Result(2);
  CalcSpreadsheet app;
  RecordingLinkHost host;
  cExcelLink link(app, host, grid, 3);
  SpreadsheetStart s = Options(own.path());
  // Short, but long enough for a fresh office on a busy machine.
  s.workbookSeconds = 10;
  s.callSeconds = 5;
  ASSERT_TRUE(link.Start(s));
  std::vector<pid_t> offices = {app.OfficePid()};
  KillOffices cleanup{offices};
  ASSERT_GT(offices[0], 0);
  auto gone = [](pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return ::kill(pid, 0) != 0;
  };
  using std::chrono::seconds;
  using std::chrono::steady_clock;

  // Loading the new workbook: the workbook bound.
  ASSERT_TRUE(StopGroup(offices[0]));
  auto t0 = steady_clock::now();
  EXPECT_FALSE(link.Ok(ExcelLinkOptions{}));
  EXPECT_LT(steady_clock::now() - t0, seconds(10 + 10));
  EXPECT_EQ(host.shown.back(), "W:" + S("ｴｸｾﾙ連携に失敗しました。") + "\n" +
                                   S("LibreOffice Calcが10秒以内に応答しませんでした。"));
  EXPECT_TRUE(gone(offices[0])) << "the office that stopped answering is still there";
  EXPECT_FALSE(link.Pasted());
  EXPECT_FALSE(link.Closing());

  // The next try starts a fresh office.
  ASSERT_NO_FATAL_FAILURE(PastesInAFreshOffice(app, link, host, offices));

  // A small call: the call bound.
  ASSERT_TRUE(StopGroup(offices[1]));
  t0 = steady_clock::now();
  try {
    app.LastWorkbookSheets();
    ADD_FAILURE() << "a stopped office answered";
  } catch (const ESpreadsheetError& e) {
    EXPECT_EQ(e.kind(), ESpreadsheetError::kTimeout);
    EXPECT_EQ(e.seconds(), 5);
  }
  EXPECT_LT(steady_clock::now() - t0, seconds(5 + 10));
  EXPECT_TRUE(gone(offices[1]));
  // Nothing of the ended office is shown or closed; Cancel ends nothing.
  link.Cancel();
  link.Close();
}

// LibreOffice ending by itself (a crash; here killed while it is held
// stopped in the middle of a call): the call fails at once, not at its bound,
// and says what happened; the next paste starts a fresh office. An office
// that ends between two pastes is replaced at the next one without a word.
TEST_F(OfficeFirst, AnOfficeThatEndsDuringACallIsReportedAndTheNextPasteStartsAFreshOne) {
  TempDir own;
  GridStore grid = Result(2);
  CalcSpreadsheet app;
  RecordingLinkHost host;
  cExcelLink link(app, host, grid, 3);
  ASSERT_TRUE(link.Start(Options(own.path())));
  std::vector<pid_t> offices = {app.OfficePid()};
  KillOffices cleanup{offices};
  ASSERT_GT(offices[0], 0);
  using std::chrono::seconds;
  using std::chrono::steady_clock;

  ASSERT_TRUE(StopGroup(offices[0]));
  std::thread crash([pid = offices[0]] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(-pid, SIGKILL);
  });
  const auto t0 = steady_clock::now();
  EXPECT_FALSE(link.Ok(ExcelLinkOptions{}));
  crash.join();
  EXPECT_LT(steady_clock::now() - t0, seconds(kSpreadsheetWorkbookSeconds / 2));
  EXPECT_EQ(host.shown.back(),
            "W:" + S("ｴｸｾﾙ連携に失敗しました。") + "\n" +
                S("LibreOffice Calcが処理の途中で終了しました。次の操作で新しく起動します。"));
  EXPECT_FALSE(link.Pasted());
  EXPECT_FALSE(link.Closing());

  ASSERT_NO_FATAL_FAILURE(PastesInAFreshOffice(app, link, host, offices));

  // Between two pastes.
  ASSERT_EQ(::kill(-offices[1], SIGKILL), 0);
  const auto deadline = steady_clock::now() + seconds(10);
  while (::kill(offices[1], 0) == 0 && steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const size_t before = host.shown.size();
  ASSERT_TRUE(link.Ok(ExcelLinkOptions{})) << Shown(host);
  EXPECT_EQ(host.shown.size(), before + 3) << Shown(host);  // the question, begin, end
  offices.push_back(app.OfficePid());
  EXPECT_GT(offices[2], 0);
  EXPECT_NE(offices[2], offices[1]);
  link.Cancel();
  link.Close();
}

// The pipe's name cannot be guessed, and a process answering on it that is
// not the office the link launched (nor one on the link's own settings
// folder) is refused before anything is sent to it. Here the launch hands
// over to an office started apart, on another settings folder.
TEST_F(OfficeFirst, OnlyTheOfficeTheLinkStartedIsUsed) {
  TempDir own, other;
  const std::string pidFile = own.File("impostor.pid");
  const std::string fake = own.File("soffice");
  WriteFile(fake, "#!/bin/bash\n"
                  "args=()\n"
                  "for a in \"$@\"; do\n"
                  "  case \"$a\" in\n"
                  "    -env:UserInstallation=*) args+=(\"-env:UserInstallation=file://" +
                      other.path() + "\") ;;\n"
                  "    *) args+=(\"$a\") ;;\n"
                  "  esac\n"
                  "done\n"
                  // The office apart is no child of the launch, which stays
                  // meanwhile (a launch that ended with no office on the
                  // link's settings folder would be failed before any answer).
                  "(setsid /usr/lib/libreoffice/program/soffice \"${args[@]}\" "
                  "</dev/null >/dev/null 2>&1 & echo $! >" + pidFile + ")\n"
                  "exec sleep 60\n");
  ::chmod(fake.c_str(), 0755);
  ::setenv("TOLVANE_SOFFICE", fake.c_str(), 1);
  CalcSpreadsheet app;
  RecordingLinkHost host;
  GridStore grid = Result(1);
  cExcelLink link(app, host, grid, 2);
  const bool started = link.Start(Options(own.path()));
  ::unsetenv("TOLVANE_SOFFICE");
  std::string pid;
  if (::access(pidFile.c_str(), F_OK) == 0) pid = ReadFile(pidFile);
  if (std::atoi(pid.c_str()) > 0) ::kill(-std::atoi(pid.c_str()), SIGKILL);
  EXPECT_FALSE(started);
  ASSERT_FALSE(host.shown.empty());
  EXPECT_NE(host.shown.back().find(S("起動したLibreOffice Calcではないため使用しません")),
            std::string::npos)
      << Shown(host);
}

// An office that ends before it answers (one that cannot open its display,
// say; here a stand-in that ends at once) is said at once, not taken for a
// slow one until the end of the wait.
TEST_F(OfficeFirst, AnOfficeThatEndsBeforeAnsweringIsSaidAtOnce) {
  TempDir own;
  const std::string office = own.File("soffice");
  WriteFile(office, "#!/bin/sh\nexit 0\n");
  ::chmod(office.c_str(), 0755);
  // The UNO runtime of this process still comes from the real office.
  char real[4096];
  if (::realpath("/usr/lib/libreoffice/program/soffice", real))
    ::setenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + std::string(real, std::strrchr(real, '/')) +
                               "/fundamentalrc").c_str(), 0);
  ::setenv("TOLVANE_SOFFICE", office.c_str(), 1);
  SpreadsheetStart options = Options(own.File("profile"));
  options.timeoutSeconds = 600;
  CalcSpreadsheet app;
  RecordingLinkHost host;
  GridStore grid = Result(1);
  cExcelLink link(app, host, grid, 2);
  const bool started = link.Start(options);
  ::unsetenv("TOLVANE_SOFFICE");
  EXPECT_FALSE(started);
  ASSERT_FALSE(host.shown.empty());
  EXPECT_NE(host.shown.back().find("LibreOffice Calcを起動しましたが、応答する前に終了しました。"), std::string::npos)
      << host.shown.back();
}

// The pipes of killed offices (socket files nobody listens on) are removed
// when a link starts; pipes in use and other names stay.
TEST_F(OfficeFirst, DeadPipesAreRemovedWhenALinkStarts) {
  const std::string prefix = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_";
  auto bound = [](const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
    ::unlink(path.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << path;
    ::listen(fd, 1);
    return fd;
  };
  const std::string dead = prefix + "tolvane_calc_00112233445566778899aabbccddeeff";
  const std::string live = prefix + "tolvane_calc_ffeeddccbbaa99887766554433221100";
  const std::string others = prefix + "someone_else_dead";
  ::close(bound(dead));
  ::close(bound(others));
  const int keep = bound(live);
  ::setenv("TOLVANE_SOFFICE", "/nonexistent/soffice", 1);
  {
    CalcSpreadsheet app;
    EXPECT_THROW(app.Start(Options(dir_.path())), ESpreadsheetError);
  }
  ::unsetenv("TOLVANE_SOFFICE");
  EXPECT_NE(::access(dead.c_str(), F_OK), 0) << "a dead pipe was left";
  EXPECT_EQ(::access(live.c_str(), F_OK), 0) << "a pipe in use was removed";
  EXPECT_EQ(::access(others.c_str(), F_OK), 0) << "a pipe of another program was removed";
  ::close(keep);
  ::unlink(live.c_str());
  ::unlink(others.c_str());
}

TEST_F(Office, NewWorkbookWholeResultWithAndWithoutTheTitleRow) {
  for (bool title : {false, true}) {
    auto r = Started(3);
    ExcelLinkOptions o;
    o.title = title;
    ASSERT_TRUE(r->link.Ok(o)) << (r->host.shown.empty() ? "" : r->host.shown.back());
    const std::string sheet = r->app.LastWorkbookSheets().at(0);
    SheetTable want = {{N(1), T("名前1"), N(1.5)},
                       {N(2), T("=1+1"), T("")},
                       {N(3), T("007"), N(-20)},
                       {T(""), T(""), T("")}};
    if (title) want.insert(want.begin(), {T("id"), T("name"), T("amount")});
    const SheetTable got = r->app.ReadValues(sheet, title ? "A1:C5" : "A1:C4");
    EXPECT_EQ(Show(got), Show(want));
  }
}

TEST_F(Office, SelectionDraggedUpwardWithTheTitleRow) {
  auto r = Started(5);
  r->grid.Select(5, 3, 3, 2);  // from the last row up to row 3, columns name..amount
  ExcelLinkOptions o;
  o.allRows = false;
  o.title = true;
  ASSERT_TRUE(r->link.Ok(o)) << Shown(r->host);
  EXPECT_EQ(r->host.shown.front(), "Q:3" + S("件をｴｸｾﾙに貼り付けます。よろしいですか？"));
  const SheetTable got = r->app.ReadValues(r->app.LastWorkbookSheets().at(0), "A1:C5");
  const SheetTable want = {{T("name"), T("amount"), T("")},
                           {T("007"), N(-20), T("")},
                           {T("ｴｸｾﾙ"), T("12345678901234567"), T("")},
                           {T("x"), N(0), T("")},
                           {T(""), T(""), T("")}};
  EXPECT_EQ(Show(got), Show(want));
}

TEST_F(Office, ExistingFileIntoAnExistingSheetAndACopiedSheet) {
  const std::string book = MakeBook("book.xls");
  {
    auto r = Started(2);
    ASSERT_TRUE(r->link.ListSheets(book));
    EXPECT_EQ(r->link.SheetList().size(), 2u);
    ExcelLinkOptions o;
    o.fileMode = kFileExisting;
    o.sheetMode = kSheetExisting;
    o.srcFile = book;
    o.srcSheet = S("在庫");
    ASSERT_TRUE(r->link.Ok(o)) << Shown(r->host);
    EXPECT_EQ(Show(r->app.ReadValues("在庫", "A1:C3")),
              Show({{N(1), T("名前1"), N(1.5)}, {N(2), T("=1+1"), T("")}, {T(""), T(""), T("")}}));
    EXPECT_EQ(r->app.ReadValues("売上", "A1:A1")[0][0].text, "old sales");
    EXPECT_EQ(r->app.LastWorkbookSheets().size(), 2u);
  }
  {
    // The destination exists: after OK to the question the old destination
    // is gone, the old source carries its name, the rows are in a fresh
    // sheet under the source's name.
    auto r = Started(1);
    ASSERT_TRUE(r->link.ListSheets(book));
    ExcelLinkOptions o;
    o.fileMode = kFileExisting;
    o.sheetMode = kSheetCopy;
    o.srcFile = book;
    o.srcSheet = S("売上");
    o.destSheet = S("在庫");
    ASSERT_TRUE(r->link.Ok(o)) << Shown(r->host);
    EXPECT_TRUE(r->link.OverwriteSheet());
    auto sheets = r->app.LastWorkbookSheets();
    std::sort(sheets.begin(), sheets.end());
    EXPECT_EQ(sheets, (std::vector<std::string>{"在庫", "売上"}));
    EXPECT_EQ(r->app.ReadValues("在庫", "A1:A1")[0][0].text, "old sales");
    EXPECT_EQ(Show(r->app.ReadValues("売上", "A1:C2")),
              Show({{N(1), T("名前1"), N(1.5)}, {T(""), T(""), T("")}}));
  }
  // Nothing was saved into the file.
  std::string a1;
  EXPECT_EQ(SheetsOf(book, "在庫", &a1).size(), 2u);
  EXPECT_EQ(a1, "old stock");
}

TEST_F(Office, CopyOfAFileHoldsTheWorkbookAsItWasBeforeThePaste) {
  const std::string book = MakeBook("source.xls");
  const std::string copy = dir_.File("コピー.xls");
  WriteFile(copy, "an older file");
  {
    auto r = Started(2);
    ASSERT_TRUE(r->link.ListSheets(book));
    ExcelLinkOptions o;
    o.fileMode = kFileCopy;
    o.sheetMode = kSheetNew;
    o.srcFile = book;
    o.destFile = copy;
    ASSERT_TRUE(r->link.Ok(o)) << Shown(r->host);
    EXPECT_EQ(r->app.LastWorkbookSheets().size(), 3u);
  }
  std::string a1;
  EXPECT_EQ(SheetsOf(copy, "売上", &a1).size(), 2u);
  EXPECT_EQ(a1, "old sales");
  EXPECT_EQ(SheetsOf(book, "在庫", &a1).size(), 2u);
  EXPECT_EQ(a1, "old stock");
}

TEST_F(Office, AnOfficeErrorIsShownAndTheDialogStaysUsable) {
  const std::string book = MakeBook("names.xls");
  auto r = Started(1);
  ExcelLinkOptions o;
  o.fileMode = kFileExisting;
  o.sheetMode = kSheetExisting;
  o.srcFile = book;
  o.srcSheet = "nosuchsheet";  // e.g. a list read from another file
  EXPECT_FALSE(r->link.Ok(o));
  ASSERT_FALSE(r->host.shown.empty());
  EXPECT_EQ(r->host.shown[1].rfind("W:" + S("ｴｸｾﾙ連携に失敗しました。"), 0), 0u);
  EXPECT_FALSE(r->link.Pasted());
  o.srcSheet = S("売上");
  EXPECT_TRUE(r->link.Ok(o));  // a second try works
}

TEST_F(Office, AWorkbookTheOfficeCannotOpenIsNamedInOurWords) {
  // A folder named like a workbook: there, readable, and no workbook.
  const std::string folder = dir_.File("folder.xls");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  auto r = Started(1);
  ExcelLinkOptions o;
  o.fileMode = kFileExisting;
  o.sheetMode = kSheetNew;
  o.srcFile = folder;
  EXPECT_FALSE(r->link.Ok(o));
  ASSERT_EQ(r->host.shown.size(), 2u) << Shown(r->host);
  EXPECT_EQ(r->host.shown[1], "W:" + S("ｴｸｾﾙ連携に失敗しました。") + "\n" + S("ファイル ") + folder +
                                  S(" を LibreOffice Calc で開けません。"));
  EXPECT_FALSE(r->link.Pasted());
}

TEST_F(Office, TheLinkingModuleLoadsAndAMissingOfficeIsReported) {
  // The module the program loads (TOLVANE_CALC_MODULE, set by the test command).
  std::unique_ptr<ISpreadsheet> loaded = LoadCalcSpreadsheet();
  RecordingLinkHost host;
  GridStore grid = Result(1);
  {
    ::setenv("TOLVANE_SOFFICE", "/nonexistent/soffice", 1);
    cExcelLink link(*loaded, host, grid, 2);
    EXPECT_FALSE(link.Start(Options(dir_.path())));
    ::unsetenv("TOLVANE_SOFFICE");
    EXPECT_EQ(host.shown, std::vector<std::string>{"W:" + MissingSpreadsheetMessage()});
  }
  {
    // An office that never answers: reported after the bounded wait.
    const std::string fake = dir_.File("soffice");
    WriteFile(fake, "#!/bin/sh\nexec sleep 60\n");
    ::chmod(fake.c_str(), 0755);
    ::setenv("TOLVANE_SOFFICE", fake.c_str(), 1);
    CalcSpreadsheet app;
    RecordingLinkHost h;
    cExcelLink link(app, h, grid, 2);
    SpreadsheetStart s = Options(dir_.path());
    s.timeoutSeconds = 1;
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.Start(s));
    ::unsetenv("TOLVANE_SOFFICE");
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(10));
    EXPECT_EQ(h.shown,
              std::vector<std::string>{"W:" + MissingSpreadsheetMessage() + "\n" +
                                       S("LibreOffice Calcが1秒以内に起動しませんでした。")});
  }
  // The same module reaches the real office.
  std::unique_ptr<ISpreadsheet> again = LoadCalcSpreadsheet();
  again->Start(Options(profile_->path()));
  again->Release();
}

// A visible office on the test's X server (ctest runs these under xvfb-run
// with TOLVANE_OFFICE_SHOWN set): what a person sees once the rows are pasted.
class OfficeShown : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("TOLVANE_OFFICE_SHOWN") || !std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X server: the office_shown test runs it under xvfb-run";
  }
};

TEST_F(OfficeShown, AfterAPasteIntoALaterSheetTheOfficeShowsThatSheet) {
  TempDir dir;
  std::vector<pid_t> offices;
  KillOffices kill{offices};
  SpreadsheetStart options;
  options.profileDir = dir.File("profile");
  options.timeoutSeconds = 120;
  CalcSpreadsheet app;
  RecordingLinkHost host;
  GridStore grid = Result(2);
  cExcelLink link(app, host, grid, 3);
  ASSERT_TRUE(link.Start(options)) << Shown(host);
  offices.push_back(app.OfficePid());
  // A workbook whose file shows its first sheet, "在庫"; the rows go to "売上".
  const std::string book = dir.File("book.xls");
  app.AddWorkbook();
  app.RenameSheet(app.ActiveSheetName(), "売上");
  app.RenameSheet(app.AddSheet(), "在庫");
  app.PutValues("在庫", "A1:A1", {{T("old stock")}});
  app.SaveCopyAs(book);
  app.CloseWorkbook();
  ASSERT_TRUE(link.ListSheets(book));
  ASSERT_EQ(link.SheetList(), (std::vector<std::string>{"在庫", "売上"}));
  ExcelLinkOptions o;
  o.fileMode = kFileExisting;
  o.sheetMode = kSheetExisting;
  o.srcFile = book;
  o.srcSheet = "売上";
  ASSERT_TRUE(link.Ok(o)) << Shown(host);
  EXPECT_EQ(Show(app.ReadValues("売上", "A1:C1")), Show({{N(1), T("名前1"), N(1.5)}}));
  EXPECT_EQ(app.LastWorkbookShownSheet(), "売上");
  app.Terminate();
}

}  // namespace
