/*
 * Loads a file data source into a SQLite database. Load stats the path and publishes its progress
 * for the status bar. It opens one transaction with journaling off, then hands a per-table
 * callback to the workbook, CSV-folder or HTML reader chosen by the kind. Store creates each table
 * the reader yields, with column types from ColumnType, and inserts its rows through one prepared
 * statement; the table's cells are then dropped. After the commit, the stamps taken before reading
 * are kept, and Changed compares fresh stamps with them to tell whether a reload is needed.
 */
#include "files/SourceFileLoader.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "filesources/CsvReader.h"
#include "filesources/HtmlReader.h"
#include "filesources/SourceTable.h"
#include "filesources/XlsReader.h"
#include "filesources/XlsxReader.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {
namespace {

// Doubles each double quote and wraps the whole name in double quotes, so any table or column name
// becomes one SQLite identifier: a"b becomes "a""b".
std::string Quote(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  return out + "\"";
}

// Deleter that lets unique_ptr finalize the prepared statement on every way out of Store,
// including the throws in the row loop.
struct StmtFree {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

// Runs one or more SQL statements. On failure it takes the error text from sqlite3_exec, or from
// the connection when none was given, frees it, and throws it together with the path.
void Exec(sqlite3* db, const std::string& sql, const std::string& path) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string text = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    throw EError(std::string("ファイル " + path + " を読み込めません: " + text));
  }
}

// The declared type of a column: whole numbers, numbers, dates, or text
// when mixed.
const char* ColumnType(const SourceTable& t, size_t col) {
  // When the reader gave no kinds for this column, they are gathered from its cells, and the loop
  // stops at the first row after which k.number and k.date are both false.
  ColumnKinds k;
  if (col < t.columnKinds.size()) {
    k = t.columnKinds[col];
  } else {
    const size_t rows = t.Rows();
    for (size_t r = 0; r < rows && (k.number || k.date); ++r) k.Add(t.Kind(r, col));
  }
  // A column for which k.any was never set, such as one with no cells that gave a kind, is
  // declared as text.
  if (!k.any) return "NVARCHAR";
  // INTEGER keeps every 64-bit whole number exact.
  if (k.number && k.integer) return "INTEGER";
  // NUMBER has numeric affinity: whole numbers stay integers, others reals.
  if (k.number) return "NUMBER";
  if (k.date) return "DATETIME";
  return "NVARCHAR";
}

// Creates the table unless it continues an earlier part, then inserts every row of t. Cells are
// bound from t's own buffers with SQLITE_STATIC, so t must stay alive until each step has run.
void Store(sqlite3* db, const SourceTable& t, const std::string& path, LoadProgress& progress) {
  // SQLite's bound on a table's columns (2,000), said in our words.
  const int most = sqlite3_limit(db, SQLITE_LIMIT_COLUMN, -1);
  // A table that is too wide is rejected before any SQL is built, so the message names the table
  // and both counts.
  if (t.Columns() > static_cast<size_t>(most))
    FileError(path, "の表「" + t.name + "」は列が多すぎます (" + std::to_string(t.Columns()) +
                        " 列。読めるのは " + std::to_string(most) + " 列までです)。");
  std::string create = "CREATE TABLE " + Quote(t.name) + " (";
  std::string insert = "INSERT INTO " + Quote(t.name) + " VALUES (";
  // True only for columns declared INTEGER or NUMBER. Only there are whole-number cells bound as
  // int64, so a whole number in a text or date column goes in as text.
  std::vector<bool> numeric(t.Columns());
  for (size_t c = 0; c < t.Columns(); ++c) {
    if (c) {
      create += ", ";
      insert += ", ";
    }
    const char* type = ColumnType(t, c);
    numeric[c] = std::strcmp(type, "NVARCHAR") != 0 && std::strcmp(type, "DATETIME") != 0;
    create += Quote(t.fields[c]) + " " + type;
    insert += "?";
  }
  // A part that continues a table goes into the table its first part made.
  if (!t.continues) Exec(db, create + ")", path);
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK)
    throw EError(std::string("ファイル " + path + " を読み込めません: " + sqlite3_errmsg(db)));
  std::unique_ptr<sqlite3_stmt, StmtFree> st(raw);
  const size_t rows = t.Rows(), cols = t.Columns();
  for (size_t r = 0; r < rows; ++r) {
    // The cancel flag is read once every 16384 rows, where the low 14 bits are all ones: at r =
    // 16383, 32767 and so on.
    if ((r & 0x3FFF) == 0x3FFF && progress.cancel.load(std::memory_order_relaxed))
      throw ECancelled(std::string("読み込みを中止しました。"));
    for (size_t c = 0; c < cols; ++c) {
      // SQLite's bind indexes start at 1, so column 0 binds to parameter 1.
      const int i = static_cast<int>(c + 1);
      const CellKind kind = t.Kind(r, c);
      if (kind == CellKind::Null) {
        sqlite3_bind_null(raw, i);
      } else if (kind == CellKind::Integer && numeric[c]) {
        // Whole numbers go in as integers, without SQLite parsing them again.
        std::string_view v = t.Text(r, c);
        int64_t n = 0;
        // from_chars takes no leading plus sign, so the start moves one character when v[0] is
        // '+': "+42" binds 42.
        std::from_chars(v.data() + (v[0] == '+'), v.data() + v.size(), n);
        sqlite3_bind_int64(raw, i, n);
      } else {
        std::string_view v = t.Text(r, c);
        // SQLITE_STATIC means SQLite does not copy the text, which holds because t's cells outlive
        // the step below.
        sqlite3_bind_text(raw, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
      }
    }
    if (sqlite3_step(raw) != SQLITE_DONE)
      throw EError(std::string("ファイル " + path + " を読み込めません: " + sqlite3_errmsg(db)));
    // Reset lets the same statement run for the next row; the next row's bindings replace these.
    sqlite3_reset(raw);
  }
}

// Reads an Excel workbook of either format, told apart by the first bytes:
// a zip archive (.xlsx) or a compound document (.xls).
void ReadWorkbook(const std::string& path, LoadProgress* progress, const TableSink& sink) {
  // A file that cannot be opened, or one shorter than four bytes, leaves n below 4 and falls
  // through to the error below.
  unsigned char magic[4] = {0};
  size_t n = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    n = std::fread(magic, 1, 4, f);
    std::fclose(f);
  }
  if (n == 4 && magic[0] == 'P' && magic[1] == 'K' && magic[2] == 3 && magic[3] == 4)
    return ReadXlsxFile(path, progress, sink);
  if (n == 4 && magic[0] == 0xD0 && magic[1] == 0xCF && magic[2] == 0x11 && magic[3] == 0xE0)
    return ReadXlsFile(path, progress, sink);
  FileError(path, "は Excel のブック (.xls, .xlsx) ではありません。");
}

// The load in progress, for the status bar (one at a time is shown).
std::mutex currentMutex;
// Points at the published LoadProgress, or is null when none is published; read and written only
// under currentMutex, together with currentStart.
LoadProgress* current = nullptr;
std::chrono::steady_clock::time_point currentStart;

// Publishes a load as current with its start time. When Load leaves, normally or by a throw, it
// clears the entry only if no later load has replaced it.
class Publish {
 public:
  explicit Publish(LoadProgress& p) : p_(p) {
    std::lock_guard<std::mutex> lock(currentMutex);
    current = &p;
    currentStart = std::chrono::steady_clock::now();
  }
  ~Publish() {
    std::lock_guard<std::mutex> lock(currentMutex);
    if (current == &p_) current = nullptr;
  }
  Publish(const Publish&) = delete;
  Publish& operator=(const Publish&) = delete;

 private:
  LoadProgress& p_;
};

}  // namespace

SourceFileLoader::SourceFileLoader(FileSourceKind kind)
    : kind_(kind), progress_(std::make_unique<LoadProgress>()) {}

SourceFileLoader::~SourceFileLoader() = default;

void SourceFileLoader::SetCancel(bool cancel) { progress_->cancel = cancel; }

// Returns a default Status when nothing is published. percent is done over total bytes, with done
// capped at total so it stays at most 100: 300 of 1200 gives 25.
FileSourceLoader::Status SourceFileLoader::Current() {
  FileSourceLoader::Status s;
  std::lock_guard<std::mutex> lock(currentMutex);
  if (!current) return s;
  s.active = true;
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - currentStart).count();
  s.rows = current->rows.load(std::memory_order_relaxed);
  const uint64_t total = current->total.load(std::memory_order_relaxed);
  const uint64_t done = current->done.load(std::memory_order_relaxed);
  if (total > 0) s.percent = static_cast<int>(std::min<uint64_t>(done, total) * 100 / total);
  return s;
}

// A CSV source gets a stamp for the folder path and one for each file CsvFolderFiles lists; other
// kinds get one stamp. A path stat cannot read gets size -1 with zero time and inode, so it
// compares unequal to a readable one.
std::vector<SourceFileLoader::Stamp> SourceFileLoader::Stamps(const std::string& path) const {
  std::vector<Stamp> out;
  auto add = [&](const std::string& p) {
    struct stat st {};
    Stamp s;
    s.path = p;
    if (::stat(p.c_str(), &st) == 0) {
      // The time is kept in nanoseconds, so a rewrite within the same second still changes the
      // stamp.
      s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      s.size = static_cast<int64_t>(st.st_size);
      s.inode = static_cast<uint64_t>(st.st_ino);
    } else {
      s.size = -1;
    }
    out.push_back(s);
  };
  if (kind_ == FileSourceKind::Csv) {
    add(path);
    try {
      for (const auto& f : CsvFolderFiles(path)) add(f);
    } catch (const EError&) {
      // A folder that went away shows as a changed stamp of the folder.
    }
  } else {
    add(path);
  }
  return out;
}

// Compares path, time, size and inode of every stamp, in order. Stamps always returns at least the
// path's stamp and stamps_ is empty before the first successful Load, so Changed is true until
// then.
bool SourceFileLoader::Changed(const std::string& path) const { return Stamps(path) != stamps_; }

void SourceFileLoader::Load(sqlite3* db, const std::string& path) {
  if (path.empty()) throw EError(std::string("データソースのファイルが指定されていません。"));
  // The stamps are taken first: a change while reading is seen next time.
  std::vector<Stamp> stamps = Stamps(path);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) FileError(path, "は存在しません。");
    FileError(path, std::string("を開けません。(") + std::strerror(errno) + ")");
  }
  // The counters are reset before publishing, so Current never shows the previous load's counts.
  // total is the file's byte size and is the denominator of the percent.
  progress_->done = 0;
  progress_->rows = 0;
  progress_->total = static_cast<uint64_t>(st.st_size);
  progress_->base = progress_->rowBase = 0;
  Publish publish(*progress_);
  // Everything goes into one transaction. If a reader or Store throws, COMMIT is not reached and
  // stamps_ keeps its old value, so Changed still reports a change.
  Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN", path);
  auto store = [&](SourceTable&& t) {
    Store(db, t, path, *progress_);
    // A CSV table is reached as "name#csv" and as "name.csv".
    if (kind_ == FileSourceKind::Csv && !t.continues) {
      std::string dotted = t.name;
      // The view's name is the table name with its last '#' turned into a dot: data#csv gives
      // data.csv.
      dotted[dotted.rfind('#')] = '.';
      Exec(db, "CREATE VIEW " + Quote(dotted) + " AS SELECT * FROM " + Quote(t.name), path);
    }
    // Frees the stored table's cells before the reader goes on to the next table.
    t = SourceTable();  // its cells are in the database now
  };
  switch (kind_) {
    case FileSourceKind::Excel:
      ReadWorkbook(path, progress_.get(), store);
      break;
    case FileSourceKind::Csv:
      ReadCsvFolder(path, progress_.get(), store);
      break;
    case FileSourceKind::Html:
      ReadHtmlFile(path, progress_.get(), store);
      break;
  }
  Exec(db, "COMMIT", path);
  // The stamps are kept only after a successful commit.
  stamps_ = std::move(stamps);
}

}  // namespace tolvane
