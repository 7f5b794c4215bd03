#include "data/SqliteConnection.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "data/FileSourceLoader.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {
namespace {

struct StmtFree {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFree>;


// Writes a real in the library's "%!.15g" layout from its significant
// digits (at most 15, no trailing zeros) and decimal exponent: an exponent
// of at least two digits outside 1e-4 .. 1e15, else a plain number with one
// zero kept after the point.
size_t WriteG15(bool negative, const char* digits, int n, int exp, char* out) {
  char* o = out;
  if (negative) *o++ = '-';
  if (exp < -4 || exp > 14) {
    *o++ = digits[0];
    *o++ = '.';
    if (n == 1) *o++ = '0';
    for (int i = 1; i < n; ++i) *o++ = digits[i];
    *o++ = 'e';
    *o++ = exp < 0 ? '-' : '+';
    int e = exp < 0 ? -exp : exp;
    if (e >= 100) {
      *o++ = static_cast<char>('0' + e / 100);
      e %= 100;
    }
    *o++ = static_cast<char>('0' + e / 10);
    *o++ = static_cast<char>('0' + e % 10);
  } else if (exp < 0) {
    *o++ = '0';
    *o++ = '.';
    for (int i = -1; i > exp; --i) *o++ = '0';
    for (int i = 0; i < n; ++i) *o++ = digits[i];
  } else {
    for (int i = 0; i <= exp; ++i) *o++ = i < n ? digits[i] : '0';
    *o++ = '.';
    if (n <= exp + 1) *o++ = '0';
    for (int i = exp + 1; i < n; ++i) *o++ = digits[i];
  }
  return static_cast<size_t>(o - out);
}

// Splits to_chars' scientific form "-d.ddde+XX" into its sign, digits
// (without the point) and exponent; false when it does not fit `digits`.
bool SplitScientific(const char* p, const char* end, bool& negative, char* digits, int room, int& n,
                     int& exp) {
  negative = *p == '-';
  if (negative) ++p;
  n = 0;
  for (; p < end && *p != 'e'; ++p) {
    if (*p == '.') continue;
    if (n == room) return false;
    digits[n++] = *p;
  }
  if (p == end) return false;
  ++p;
  if (*p == '+') ++p;  // from_chars takes no plus sign
  return std::from_chars(p, end, exp).ec == std::errc();
}

// A real as the library writes it ("%!.15g"). A value whose shortest exact
// form has at most 15 digits is written with those digits: the library's
// rounding gives exactly them. A longer one between 1e-4 and 1e15 (the
// common quotients and averages) is rounded to 15 digits from
// its exact decimal expansion, unless the digits after the fifteenth lie
// within three hundredths of a unit of the halfway point, where the
// library's extended-precision arithmetic could round the other way. Returns the
// length written to `out` (32 bytes), or 0 for a value left to the
// library's own conversion (subnormals and near-ties).
size_t FormatReal(double v, char* out) {
  if (v == 0) {  // -0.0 too: the library prints no sign for it
    std::memcpy(out, "0.0", 3);
    return 3;
  }
  // Subnormals are left out: their shortest form can be far from the value.
  if (!std::isnormal(v)) return 0;
  char sci[40];
  auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
  if (r.ec != std::errc()) return 0;
  bool negative = false;
  char digits[24];
  int n = 0, exp = 0;
  if (!SplitScientific(sci, r.ptr, negative, digits, 17, n, exp)) return 0;
  if (n <= 15) return WriteG15(negative, digits, n, exp, out);
  // Outside the plain range the library scales the value by powers of ten
  // first, and its result may be off by more than the margin below.
  if (exp < -4 || exp > 14) return 0;
  // Twenty significant digits, correctly rounded from the exact value.
  r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific, 19);
  if (r.ec != std::errc() || !SplitScientific(sci, r.ptr, negative, digits, 20, n, exp) || n != 20)
    return 0;
  int tail = 0;
  for (int i = 15; i < 20; ++i) tail = tail * 10 + (digits[i] - '0');
  if (tail >= 47000 && tail <= 53000) return 0;
  n = 15;
  if (tail > 50000) {
    int i = n - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {  // 9.99…9 rounds up to the next power of ten
      digits[0] = '1';
      ++exp;
    }
  }
  while (n > 1 && digits[n - 1] == '0') --n;
  return WriteG15(negative, digits, n, exp, out);
}

// Whether FormatReal writes what this library writes: checked once against
// the library's own text of a few values of every form.
bool RealsMatchLibrary(sqlite3* db) {
  static const int verdict = [db] {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT 1.25, 100.0, 0.1, -0.001, 0.0001, 1e-5, 1e14, 1e15, 123456.789, "
                           "-2.5e-300, 1e100, 99999999999999.9, 1.0e22, 3.0e-7, 1.0 / 3, -2.0 / 3, "
                           "0.1 + 0.2, 9.9999999999999999e22, 123456789.123456789, 1.0 / 7000",
                           -1, &raw, nullptr) != SQLITE_OK)
      return 0;
    Stmt st(raw);
    if (sqlite3_step(raw) != SQLITE_ROW) return 0;
    for (int c = 0; c < sqlite3_column_count(raw); ++c) {
      char mine[32];
      const size_t n = FormatReal(sqlite3_column_double(raw, c), mine);
      const auto* lib = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
      if (!n || !lib || std::string_view(mine, n) != lib) return 0;
    }
    return 1;
  }();
  return verdict == 1;
}

// For a data file read into memory: every change is refused while the
// statement is prepared, and remembered so that the refusal is reported as
// what it is.
int RefuseChanges(void* refused, int action, const char* a1, const char* a2, const char*,
                  const char*) {
  bool deny = false;
  switch (action) {
    case SQLITE_INSERT: case SQLITE_UPDATE: case SQLITE_DELETE:
      // The library reports its own reads of the schema tables as updates.
      deny = !(a1 && sqlite3_strnicmp(a1, "sqlite_", 7) == 0);
      break;
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW: case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE: case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER: case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW: case SQLITE_ALTER_TABLE: case SQLITE_REINDEX: case SQLITE_ANALYZE:
    case SQLITE_CREATE_VTABLE: case SQLITE_DROP_VTABLE: case SQLITE_ATTACH: case SQLITE_DETACH:
      deny = true;
      break;
    case SQLITE_PRAGMA:
      // Reading pragmas is fine; switching the read-only guard off is not.
      deny = a1 && a2 && sqlite3_stricmp(a1, "query_only") == 0;
      break;
    default:
      break;
  }
  if (deny) *static_cast<bool*>(refused) = true;
  return deny ? SQLITE_DENY : SQLITE_OK;
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

SqliteConnection::SqliteConnection(bool createMissing) : createMissing_(createMissing) {}

SqliteConnection::SqliteConnection(std::unique_ptr<FileSourceLoader> loader)
    : loader_(std::move(loader)), cancelLoad_(loader_.get()) {}

SqliteConnection::~SqliteConnection() {
  try {
    Close();
  } catch (...) {
  }
}

void SqliteConnection::Raise(int rc, const char* what) const {
  // What failed in the user's words, then the library's own text.
  std::string text = db_ ? sqlite3_errmsg(db_) : "";
  if (text.empty()) text = sqlite3_errstr(rc);
  if (text.empty()) throw EError(what);
  throw EError(std::string(what) + "\n" + text + " (SQLite " + std::to_string(rc) + ")");
}

void SqliteConnection::RaiseCatalog(const char* call) const {
  // The call named as the catalog's errors name theirs, with the library's
  // text.
  throw EError(std::string("カタログを読めません（") + call + std::string("）。\n") + std::string(sqlite3_errmsg(db_)) +
               " (SQLite " + std::to_string(sqlite3_extended_errcode(db_)) + ")");
}

// The library keeps allocation statistics under one global mutex, taken
// for every allocation, unless told otherwise before it starts; nothing here
// reads them. (Told too late, it refuses and keeps them: no harm done.)
static void LeaveOutMemoryStatistics() {
  static const bool once = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)once;
}

void SqliteConnection::Open(const std::string& target) {
  if (db_) return;
  LeaveOutMemoryStatistics();
  const std::string path = std::string(target);
  if (loader_) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
      sqlite3_close(db);
      throw EError(std::string("作業用のデータベースを作成できません。"));
    }
    try {
      loader_->Load(db, path);
    } catch (...) {
      sqlite3_close(db);
      throw;
    }
    sqlite3_exec(db, "PRAGMA query_only=1", nullptr, nullptr, nullptr);
    sqlite3_extended_result_codes(db, 1);
    sqlite3_set_authorizer(db, RefuseChanges, &refused_);
    db_ = db;
    path_ = target;
    return;
  }
  if (path.empty()) throw EError(std::string("データベースファイルが指定されていません。"));
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    if (!createMissing_)
      throw EError(std::string("データベースファイル ") + target + std::string(" は存在しません。"));
  } else if (S_ISDIR(st.st_mode)) {
    throw EError(std::string("データベースファイル ") + target + std::string(" はフォルダです。"));
  }
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (createMissing_) flags |= SQLITE_OPEN_CREATE;
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw EError(std::string("データベースファイル ") + target + std::string(" を開けません: ") + std::string(text) +
                 " (SQLite " + std::to_string(rc) + ")");
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // A file that is not a database opens without complaint; reading the
  // schema tells.
  char* err = nullptr;
  if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, &err) != SQLITE_OK) {
    std::string text = err ? err : sqlite3_errmsg(db);
    const int code = sqlite3_extended_errcode(db);
    sqlite3_free(err);
    sqlite3_close(db);
    throw EError(std::string("データベースファイル ") + target + std::string(" を開けません: ") + std::string(text) +
                 " (SQLite " + std::to_string(code) + ")");
  }
  db_ = db;
  path_ = target;
}

void SqliteConnection::Close() {
  if (!db_) return;
  sqlite3* db = db_;
  db_ = nullptr;
  // Statements are always finalized by their owners; v2 never fails on
  // leftovers.
  sqlite3_close_v2(db);
}

void SqliteConnection::Refresh() {
  if (!loader_ || !db_ || !loader_->Changed(std::string(path_))) return;
  // Read the file into a fresh database; the old one stays if that fails.
  auto fresh = std::make_unique<SqliteConnection>(std::move(loader_));
  try {
    fresh->Open(path_);
  } catch (...) {
    loader_ = std::move(fresh->loader_);
    throw;
  }
  Close();
  db_ = fresh->db_;
  fresh->db_ = nullptr;
  sqlite3_set_authorizer(db_, RefuseChanges, &refused_);
  loader_ = std::move(fresh->loader_);
}

sqlite3_stmt* SqliteConnection::Prepare(const char*& tail, const char* end) {
  refused_ = false;
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, tail, static_cast<int>(end - tail), &raw, &tail);
  // Changing a view is refused by the library before the authorizer hears
  // of it; the only views of a data file are the other names of its tables.
  const bool viewChange =
      rc != SQLITE_OK && std::strstr(sqlite3_errmsg(db_), "because it is a view") != nullptr;
  const bool readOnly =
      loader_ && (refused_ || viewChange || (raw && !sqlite3_stmt_readonly(raw)));
  if (readOnly) {
    sqlite3_finalize(raw);
    throw EError(std::string("データソース ") + path_ +
                 std::string(" は読み取り専用です。ファイルを変更する SQL 文は実行できません。"));
  }
  if (rc != SQLITE_OK) Raise(rc, "SQL 文を実行できません。");
  return raw;
}

void SqliteConnection::Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows) {
  if (!db_) throw EError(std::string("接続が開かれていません。"));
  Refresh();
  if (!rows) {
    rowsAffected = Run(sql, nullptr);
    return;
  }
  try {
    rows->Reset({});
    rowsAffected = Run(sql, rows);
    // A command that answered with rows (PRAGMA, VALUES, WITH ... SELECT)
    // is shown as a query; one that did not leaves the set closed.
    rows->SetActive(rows->FieldCount() > 0);
  } catch (...) {
    rows->Close();
    throw;
  }
}

void SqliteConnection::OpenQuery(const std::string& sql, RecordSet& set) {
  try {
    if (!db_) throw EError(std::string("接続が開かれていません。"));
    Refresh();
    set.Reset({});
    const long long rows = Run(sql, &set);
    // No statement gave a result set (WITH ... INSERT): the caller reports a
    // command with the rows it changed.
    if (set.FieldCount() == 0) set.SetRowsAffected(rows);
    set.SetActive(true);
  } catch (...) {
    set.Close();
    throw;
  }
}

// Publishes the database a text runs on to Cancel for its lifetime; a cancel
// that came before it starts stops it here.
class SqliteConnection::Running {
 public:
  explicit Running(SqliteConnection& c) : c_(c) {
    std::lock_guard<std::mutex> lock(c_.runningMutex_);
    if (c_.cancel_) throw ECancelled(std::string("実行を中止しました。"));
    c_.running_ = c_.db_;
  }
  ~Running() {
    std::lock_guard<std::mutex> lock(c_.runningMutex_);
    c_.running_ = nullptr;
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  SqliteConnection& c_;
};

void SqliteConnection::Cancel() {
  cancel_ = true;
  // A load of the data file (again, after it changed) stops too.
  if (cancelLoad_) cancelLoad_->SetCancel(true);
  std::lock_guard<std::mutex> lock(runningMutex_);
  if (running_) sqlite3_interrupt(running_);
}

void SqliteConnection::ResetCancel() {
  cancel_ = false;
  if (cancelLoad_) cancelLoad_->SetCancel(false);
}

long long SqliteConnection::Run(const std::string& sql, RecordSet* set) {
  Running running(*this);
  try {
    return RunStatements(sql, set);
  } catch (const ECancelled&) {
    throw;
  } catch (const EError&) {
    // A statement stopped by Cancel fails with "interrupted"; after a cancel
    // any failure is the cancel's.
    if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
    throw;
  }
}

long long SqliteConnection::RunStatements(const std::string& sql, RecordSet* set) {
  const std::string utf8 = std::string(sql);
  const char* tail = utf8.c_str();
  const char* end = tail + utf8.size();
  long long rows = 0;
  bool any = false;  // an empty statement is an error, as a driver reports it
  while (tail < end) {
    // The statements of a text after a cancel do not run.
    if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
    sqlite3_stmt* raw = Prepare(tail, end);
    if (!raw) continue;  // white space or a comment
    any = true;
    Stmt st(raw);
    const sqlite3_int64 before = sqlite3_total_changes64(db_);
    const int cols = sqlite3_column_count(raw);
    int rc;
    if (set && cols > 0) {
      // The last statement that gives rows is the result.
      rc = FetchRows(raw, cols, *set);
    } else {
      while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      }
    }
    if (rc != SQLITE_DONE) Raise(sqlite3_extended_errcode(db_), "SQL 文を実行できません。");
    // A statement that changed nothing (DDL among them) counts 0 rows.
    if (sqlite3_total_changes64(db_) != before) rows += sqlite3_changes64(db_);
  }
  if (!any) throw EError(std::string("実行する SQL 文がありません。"));
  return rows;
}

int SqliteConnection::FetchRows(sqlite3_stmt* raw, int cols, RecordSet& set) {
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(cols));
  for (int c = 0; c < cols; ++c) {
    const char* n = sqlite3_column_name(raw, c);
    names.emplace_back(n ? n : "");
  }
  set.ResetUtf8(names);  // a name CP932 cannot hold keeps its original
  const bool ownReals = RealsMatchLibrary(db_);
  char num[40];
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    for (int c = 0; c < cols; ++c) {
      const size_t col = static_cast<size_t>(c);
      switch (sqlite3_column_type(raw, c)) {
        case SQLITE_NULL:
          set.AppendNull(col);
          break;
        case SQLITE_INTEGER: {
          auto r = std::to_chars(num, num + sizeof num, sqlite3_column_int64(raw, c));
          set.AppendValue(col, std::string_view(num, static_cast<size_t>(r.ptr - num)));
          break;
        }
        case SQLITE_FLOAT: {
          // The library's own text form of a real, as the shell prints it,
          // written here without the library's general formatter.
          if (ownReals) {
            const size_t len = FormatReal(sqlite3_column_double(raw, c), num);
            if (len) {
              set.AppendValue(col, std::string_view(num, len));
              break;
            }
          }
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
          set.AppendValue(col, std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(raw, c))));
          break;
        }
        case SQLITE_BLOB: {
          const auto* p = static_cast<const char*>(sqlite3_column_blob(raw, c));
          const int n = sqlite3_column_bytes(raw, c);
          set.AppendBinaryValue(col, std::string_view(p ? p : "", static_cast<size_t>(n)));
          break;
        }
        default: {
          const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(raw, c));
          const int n = sqlite3_column_bytes(raw, c);
          if (!p) set.AppendNull(col);
          else set.AppendUtf8Value(col, std::string_view(p, static_cast<size_t>(n)));
        }
      }
    }
    set.EndRow();
  }
  return rc;
}

CatalogTables SqliteConnection::Tables() {
  if (!db_) throw EError(std::string("接続が開かれていません。"));
  Refresh();
  // Ordered as ODBC's SQLTables orders: by type, then by name.
  const char* sql = loader_
      ? "SELECT name, type FROM sqlite_schema WHERE type = 'table' ORDER BY name"
      : "SELECT name, type FROM sqlite_schema WHERE type IN ('table', 'view') "
        "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY type, name";
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr);
  if (rc != SQLITE_OK) RaiseCatalog("sqlite_schema");
  Stmt st(raw);
  CatalogTables out;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
    out.push_back({std::string(name ? name : ""), Upper(type ? type : "")});
  }
  if (rc != SQLITE_DONE) RaiseCatalog("sqlite_schema");
  return out;
}

CatalogColumns SqliteConnection::Columns(const std::string& table) {
  if (!db_) throw EError(std::string("接続が開かれていません。"));
  Refresh();
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db_, "SELECT name, type FROM pragma_table_xinfo(?1)", -1, &raw, nullptr);
  if (rc != SQLITE_OK) RaiseCatalog("PRAGMA table_xinfo");
  Stmt st(raw);
  const std::string name = std::string(table);
  sqlite3_bind_text(raw, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
  CatalogColumns out;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    const auto* n = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
    CatalogColumn c = SqliteColumnType(t ? t : "");
    c.name = std::string(n ? n : "");
    out.push_back(std::move(c));
  }
  if (rc != SQLITE_DONE) RaiseCatalog("PRAGMA table_xinfo");
  if (out.empty())
    throw EError(std::string("カタログを読めません（PRAGMA table_xinfo）。\n") + std::string("テーブル「") + table +
                 std::string("」はカタログにありません。"));
  return out;
}


CatalogColumn SqliteColumnType(const std::string& declared) {
  // ADO's type codes, as the field list names them.
  enum {
    kSmallInt = 2, kInteger = 3, kDouble = 5, kDecimal = 14, kTinyInt = 16, kBigInt = 20,
    kBoolean = 11, kNumeric = 131, kDBDate = 133, kDBTime = 134, kDBTimeStamp = 135,
    kChar = 129, kWChar = 130, kVarChar = 200, kVarWChar = 202, kLongVarWChar = 203,
    kLongVarBinary = 205,
  };
  CatalogColumn c;
  std::string t = Upper(declared);
  // "NUMERIC(10, 2)": the base name and the numbers in the parentheses.
  int args[2] = {0, 0};
  int nargs = 0;
  const size_t open = t.find('(');
  if (open != std::string::npos) {
    const char* p = t.c_str() + open + 1;
    while (*p && nargs < 2) {
      while (*p == ' ') ++p;
      int v = 0;
      auto r = std::from_chars(p, t.c_str() + t.size(), v);
      if (r.ec != std::errc()) break;
      args[nargs++] = v;
      p = r.ptr;
      while (*p == ' ') ++p;
      if (*p == ',') ++p;
    }
    t = t.substr(0, open);
  }
  while (!t.empty() && t.back() == ' ') t.pop_back();
  auto set = [&](int type, int64_t size, int precision, int scale) {
    c.type = type;
    c.definedSize = size;
    c.precision = precision;
    c.numericScale = scale;
    return c;
  };
  if (t.empty()) return set(kVarWChar, 0, 0, 0);
  if (t == "INTEGER" || t == "INT" || t == "MEDIUMINT") return set(kInteger, 4, 10, 0);
  if (t == "BIGINT" || t == "INT8" || t == "UNSIGNED BIG INT") return set(kBigInt, 8, 19, 0);
  if (t == "SMALLINT" || t == "INT2") return set(kSmallInt, 2, 5, 0);
  if (t == "TINYINT") return set(kTinyInt, 1, 3, 0);
  if (t == "REAL" || t == "DOUBLE" || t == "DOUBLE PRECISION" || t == "FLOAT" || t == "NUMBER")
    return set(kDouble, 8, 15, 0);
  if (t == "NUMERIC") return set(kNumeric, 0, nargs ? args[0] : 0, nargs > 1 ? args[1] : 0);
  if (t == "DECIMAL") return set(kDecimal, 0, nargs ? args[0] : 0, nargs > 1 ? args[1] : 0);
  if (t == "BOOLEAN" || t == "BOOL" || t == "BIT") return set(kBoolean, 1, 1, 0);
  if (t == "DATE") return set(kDBDate, 6, 10, 0);
  if (t == "TIME") return set(kDBTime, 6, 8, 0);
  if (t == "DATETIME" || t == "TIMESTAMP") return set(kDBTimeStamp, 16, 19, 0);
  if (t == "VARCHAR" || t == "VARYING CHARACTER" || t == "CHARACTER VARYING")
    return set(nargs ? kVarChar : kVarWChar, nargs ? args[0] : 0, 0, 0);
  if (t == "NVARCHAR" || t == "NATIVE CHARACTER VARYING") return set(kVarWChar, nargs ? args[0] : 0, 0, 0);
  if (t == "CHAR" || t == "CHARACTER") return set(kChar, nargs ? args[0] : 0, 0, 0);
  if (t == "NCHAR" || t == "NATIVE CHARACTER") return set(kWChar, nargs ? args[0] : 0, 0, 0);
  if (t == "TEXT" || t == "CLOB") return set(kLongVarWChar, 0, 0, 0);
  if (t == "BLOB") return set(kLongVarBinary, 0, 0, 0);
  // Anything else by the affinity SQLite gives it.
  if (t.find("INT") != std::string::npos) return set(kInteger, 4, 10, 0);
  if (t.find("CHAR") != std::string::npos || t.find("CLOB") != std::string::npos ||
      t.find("TEXT") != std::string::npos)
    return set(kVarWChar, nargs ? args[0] : 0, 0, 0);
  if (t.find("BLOB") != std::string::npos) return set(kLongVarBinary, 0, 0, 0);
  if (t.find("REAL") != std::string::npos || t.find("FLOA") != std::string::npos ||
      t.find("DOUB") != std::string::npos)
    return set(kDouble, 8, 15, 0);
  return set(kNumeric, 0, nargs ? args[0] : 0, nargs > 1 ? args[1] : 0);
}

}  // namespace tolvane
