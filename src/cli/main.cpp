// tolvane-cli: the command-line front end of the core.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "excel/SpreadsheetFactory.h"
#include "excel/cExcelLink.h"
#include "platform/ProcessSafety.h"
#include "run/SampleDatabase.h"
#include "RunCommand.h"
#include "SaveCommand.h"
#include "SchemaCommand.h"
#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "sqltext/cSQL.h"
#include "sqltext/cSQLStr.h"
#include "sqltext/cText.h"

using namespace tolvane;

#ifndef TOLVANE_VERSION
// Used when the build does not define the version.
#define TOLVANE_VERSION "0.0.0"
#endif

namespace {

// Printed to standard output for --help and to standard error after every usage problem.
constexpr const char* kUsage =
    "usage: tolvane-cli <command> [options] [FILE]\n"
    "       tolvane-cli --help | --version\n"
    "\n"
    "commands:\n"
    "  split [--dialect D] [FILE]      clean and split SQL as F5 does; one line per\n"
    "                                  statement: Q or C, a TAB, the escaped statement\n"
    "  detect FILE                     print SHIFT-JIS or EUC as guessed from the bytes\n"
    "  convert --to sjis|euc|utf8 [FILE] write the text in the requested character code\n"
    "  format [FILE]                   run the SQL formatter (words of section SQL)\n"
    "  run SESSION [--history] [--utf8] [FILE]\n"
    "                                  run SQL like F5 on the session; prints results\n"
    "                                  and monitor entries\n"
    "  save SESSION --out FILE [QUERY-FILE]\n"
    "                                  run one query and write its result to FILE as\n"
    "                                  the result window's text save does (CSV, CR\n"
    "                                  row ends, character code of SaveType)\n"
    "  tables SESSION [--utf8]         print the table list: row number, name, type\n"
    "  columns SESSION [--utf8] TABLE  print the field list of TABLE: row number,\n"
    "                                  name, type, digits, scale\n"
    "  init-sample                     on a first run (no tolvane.ini yet), make the\n"
    "                                  SQLite sample database and its saved session\n"
    "  check-office                    start LibreOffice Calc as the spreadsheet link\n"
    "                                  does (headless), make and close a workbook in\n"
    "                                  it and end it: tells whether the link works\n"
    "\n"
    "SESSION is (--session N | --descriptor TEXT) [--password-file FILE]:\n"
    "  --session N         saved session N of tolvane.ini (no other is connected)\n"
    "  --descriptor TEXT   provider,data source,user,password,extended properties;\n"
    "                      a password given here is blanked out of the process list\n"
    "                      (ps), with a warning\n"
    "  --password-file F   an empty password field of the descriptor is taken from\n"
    "                      the first line of F, or else from $TOLVANE_PASSWORD\n"
    "\n"
    "options:\n"
    "  --history           record the statements that succeed in SQLHistory.Dat\n"
    "  --utf8              write UTF-8 instead of CP932\n"
    "  --to sjis|euc|utf8  the character code convert writes\n"
    "  --dialect D         split as on a session of sqlite, postgresql or mysql\n"
    "                      (bodies, dollar quotes, DELIMITER lines); without it\n"
    "                      only the literals every dialect shares\n"
    "  -h, --help          show this text and exit\n"
    "  --version           show the version and exit\n"
    "\n"
    "FILE defaults to standard input (Shift-JIS or EUC-JP); output is CP932 unless\n"
    "--utf8 is given. Settings and history are read from tolvane.ini and\n"
    "SQLHistory.Dat in $TOLVANE_HOME, or beside the executable when its folder is\n"
    "writable and it is not installed, or else in $XDG_CONFIG_HOME/tolvane.\n"
    "\n"
    "exit status: 0 success (run: every statement succeeded), 1 failure (a file\n"
    "that cannot be read, a failed connection or statement), 2 usage error.\n"
    "See also man tolvane-cli.\n";

// With no problem only the text is printed; the status is 2 either way.
int Usage(const std::string& problem = {}) {
  if (!problem.empty()) std::cerr << "tolvane-cli: " << problem << "\n";
  std::cerr << kUsage;
  return 2;
}

// Installed by main through SetExceptionDisplay, so messages passed to ShowException are printed
// on standard error with the program's prefix. The flush puts each one out before the process
// ends.
class TerminalDisplay : public IExceptionDisplay {
 public:
  void ShowException(const std::string& message) override {
    std::fprintf(stderr, "tolvane-cli: %s\n", message.c_str());
    std::fflush(stderr);
  }
};

// Reads FILE, or standard input when no file is given, as bytes.
bool ReadInput(const std::vector<std::string>& files, std::string& text) {
  // Only the first file is read; main refuses more than one before any of these commands runs.
  return files.empty() ? cFileIO::ReadStdin(text) : cFileIO::ReadText(files[0], text);
}

// Bytes go out as they are, with no conversion and no newline added.
void WriteOut(const std::string& bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }

// Says on standard error how many characters an output's encoding could not
// hold (each was written as the geta mark).
void ReportLost(size_t lost, const char* encoding) {
  if (lost)
    std::fprintf(stderr, "tolvane-cli: %s で表せない文字 %zu 個を「〓」として書き出しました。\n",
                 encoding, lost);
}

// Writes a UTF-8 text in CP932, the output every text command writes.
void WriteOutSjis(const std::string& utf8) {
  size_t lost = 0;
  WriteOut(Utf8ToCp932(utf8, &lost));
  ReportLost(lost, "Shift-JIS");
}

// Keeps each statement on one output line. A line break becomes the two characters \n, a CR
// becomes \r and a tab \t, and a backslash is doubled, so a typed backslash-n (printed \\n) stays
// distinct from a real line break.
std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size() + 16);
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out;
}

int CmdSplit(const std::vector<std::string>& files, SqlDialect dialect) {
  std::string text;
  if (!ReadInput(files, text)) return 1;
  // The statements end up in WriteOutSjis, which takes UTF-8, so the split rules are set for UTF-8
  // text.
  const SqlRules rules{dialect, TextEncoding::Utf8};
  cSQL sql(EditorLinesText(cText(text).GetText()), rules);
  std::string out;
  for (const auto& st : SplitStatements(sql.GetSql(), rules)) {
    // Each line starts with Q when IsQuery takes the statement for a query, and with C otherwise.
    out += IsQuery(st) ? "Q\t" : "C\t";
    out += Escape(st);
    out += '\n';
  }
  WriteOutSjis(out);
  return 0;
}

int CmdDetect(const std::vector<std::string>& files) {
  std::string text;
  if (!ReadInput(files, text)) return 1;
  const int code = cText::DetectCharCode(text);
  // Any code other than UTF-8 or EUC is printed as SHIFT-JIS.
  std::puts(code == kCodeUtf8 ? "UTF-8" : code == kCodeEuc ? "EUC" : "SHIFT-JIS");
  return 0;
}

int CmdConvert(const std::string& to, const std::vector<std::string>& files) {
  std::string text;
  if (!ReadInput(files, text)) return 1;
  const cText buffer(text);
  // main has already checked `to`, so the last branch means utf8.
  const int code = to == "sjis" ? kCodeSjis : to == "euc" ? kCodeEuc : kCodeUtf8;
  size_t lost = 0;
  WriteOut(cText::Encode(buffer.GetText(), code, buffer.HasBom(), &lost));
  ReportLost(lost, code == kCodeSjis ? "Shift-JIS" : "EUC-JP");
  return 0;
}

int CmdCheckOffice() {
  std::unique_ptr<ISpreadsheet> app = LoadCalcSpreadsheet();
  SpreadsheetStart start;
  start.profileDir = SpreadsheetProfileDir();
  // Calc runs without a window and with the profile folder that SpreadsheetProfileDir gives.
  start.headless = true;
  try {
    app->Start(start);
    app->AddWorkbook();
    // The sheet count is read while the workbook is open; it is the answer printed as proof that
    // the link works.
    const size_t sheets = app->SheetNames().size();
    app->CloseWorkbook();
    app->Quit();
    std::cout << "LibreOffice Calc answered: a new workbook has " << sheets << " sheet"
              << (sheets == 1 ? "" : "s") << "\n";
    return 0;
  } catch (const ESpreadsheetError& e) {
    // A missing Calc with no detail gets the plain missing message; every other failure gets the
    // message built from the error.
    ShowException(e.kind() == ESpreadsheetError::kMissing && e.detail().empty()
                      ? MissingSpreadsheetMessage()
                      : SpreadsheetFailureMessage(e));
    // Quit is tried so that a Calc that did start does not stay running. An error from it is
    // dropped, which keeps the first message and status 1.
    try {
      app->Quit();
    } catch (const ESpreadsheetError&) {
    }
    return 1;
  }
}

int CmdFormat(const std::vector<std::string>& files) {
  std::string text;
  if (!ReadInput(files, text)) return 1;
  const FormatWords words = GetFormatWords();
  // The formatter's two word lists come from the settings, which is why format is among the
  // commands that check the settings file.
  cSQLStr formatter(cText(text).GetText(), words.after, words.both);
  WriteOutSjis(formatter.GetResult());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Called before anything else so that it covers the whole run.
  KeepOutOfCoreDumps();
  TerminalDisplay display;
  // From here on every error message goes through TerminalDisplay.
  SetExceptionDisplay(&display);
  if (argc < 2) return Usage();
  std::string cmd = argv[1];
  // Help counts as success: the text goes to standard output and the status is 0.
  if (cmd == "-h" || cmd == "--help" || cmd == "help") {
    std::cout << kUsage;
    return 0;
  }
  if (cmd == "--version") {
    std::cout << "tolvane-cli (tolvane) " << TOLVANE_VERSION << "\n";
    return 0;
  }
  // Settings that cannot be used (unreadable, or open to other users) stop
  // every command that reads them; the reason has been shown.
  const bool usesSettings = cmd == "init-sample" || cmd == "run" || cmd == "format" ||
                            cmd == "save" || cmd == "tables" || cmd == "columns";
  // split, detect, convert and check-office do not read settings, so they run even when the
  // settings file has a problem.
  if (usesSettings && !SettingsFileProblem().empty()) return 1;
  if (cmd == "init-sample") {
    if (argc > 2) return Usage("init-sample takes no arguments");
    bool created = false;
    // A successful call that made nothing exits 0 without a message.
    if (!CreateSampleIfFirstRun(&created)) return 1;
    if (created) std::cerr << "tolvane-cli: sample database made in " << GetExeDir() << "\n";
    return 0;
  }
  if (cmd == "run" || cmd == "save") {
    // argv + 2 skips the program name and the command, so these commands see only their own
    // arguments. An exception that escapes them is shown and gives status 1.
    try {
      return cmd == "run" ? cli::RunCommand(argc - 2, argv + 2)
                          : cli::SaveCommand(argc - 2, argv + 2);
    } catch (const std::exception& e) {
      ShowException(e.what());
      return 1;
    }
  }
  if (cmd == "check-office") {
    if (argc > 2) return Usage("check-office takes no arguments");
    return CmdCheckOffice();
  }
  // tables and columns get their arguments the same way and report their own errors.
  if (cmd == "tables" || cmd == "columns") return cli::SchemaCommand(cmd, argc - 2, argv + 2);
  std::vector<std::string> files;
  std::string to;
  std::string dialect;
  bool haveDialect = false;
  // The remaining commands share one loop. --dialect is taken only for split and --to only for
  // convert, so for other commands they fall to the unknown-option branch: "format --to sjis" is a
  // usage error.
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dialect" && cmd == "split") {
      if (i + 1 >= argc) return Usage("--dialect needs sqlite, postgresql or mysql");
      dialect = argv[++i];
      haveDialect = true;
    } else if (a.rfind("--dialect=", 0) == 0 && cmd == "split") {
      // 10 is the length of "--dialect=", so "--dialect=mysql" gives "mysql"; the 5 used for
      // "--to=" below works the same way.
      dialect = a.substr(10);
      haveDialect = true;
    } else if (a == "--to" && cmd == "convert") {
      if (i + 1 >= argc) return Usage("--to needs sjis, euc or utf8");
      to = argv[++i];
    } else if (a.rfind("--to=", 0) == 0 && cmd == "convert") {
      to = a.substr(5);
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else {
      files.push_back(a);
    }
  }
  if (files.size() > 1) return Usage("only one FILE may be given");
  try {
    if (cmd == "split") {
      // Without --dialect the split keeps to Common. A given value that matches none, including
      // the empty one from "--dialect=", is a usage error.
      SqlDialect d = SqlDialect::Common;
      if (dialect == "sqlite") d = SqlDialect::SQLite;
      else if (dialect == "postgresql") d = SqlDialect::PostgreSql;
      else if (dialect == "mysql") d = SqlDialect::MySql;
      else if (haveDialect) return Usage("--dialect needs sqlite, postgresql or mysql");
      return CmdSplit(files, d);
    }
    if (cmd == "detect") {
      // detect reads only a named file, never standard input.
      if (files.empty()) return Usage("detect needs a FILE");
      return CmdDetect(files);
    }
    if (cmd == "convert") {
      // A missing --to leaves `to` empty and fails this check.
      if (to != "sjis" && to != "euc" && to != "utf8") return Usage("convert needs --to sjis, euc or utf8");
      return CmdConvert(to, files);
    }
    if (cmd == "format") return CmdFormat(files);
  } catch (const std::exception& e) {
    ShowException(e.what());
    return 1;
  }
  // Any other command ends here, after the shared loop, so "tolvane-cli foo -x" reports the
  // unknown option rather than the command.
  return Usage("unknown command " + cmd);
}
