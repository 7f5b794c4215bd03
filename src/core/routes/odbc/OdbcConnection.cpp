#include "odbc/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <langinfo.h>
#include <memory>
#include <vector>

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {
namespace {

// The process-wide ODBC environment.
SQLHENV Environment() {
  static SQLHENV env = [] {
    // The drivers' narrow entry points take the locale's character set for
    // their texts: make sure it is UTF-8.
    const char* set = std::setlocale(LC_CTYPE, nullptr);
    if (!set || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) {
      if (!std::setlocale(LC_CTYPE, "C.UTF-8")) std::setlocale(LC_CTYPE, "en_US.UTF-8");
    }
    SQLHENV h = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h)))
      throw EError(std::string("ODBC ドライバマネージャを初期化できません。"));
    SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return h;
  }();
  return env;
}

// An error after which the connection is gone: the server went away or shut
// down, or the link broke.
class ConnectionLost : public EDbError {
 public:
  using EDbError::EDbError;
};

// SQLSTATE class 08 (connection exception), PostgreSQL's shutdown states,
// and the MariaDB/MySQL client's "gone away", "lost connection", "killed"
// and shutdown errors.
bool IsConnectionLost(SQLSMALLINT type, SQLHANDLE handle) {
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLCHAR msg[8];
    SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, msg, sizeof msg, &len);
    if (!SQL_SUCCEEDED(rc)) return false;
    const std::string s(reinterpret_cast<char*>(state));
    if (s.compare(0, 2, "08") == 0 || s == "57P01" || s == "57P02" || s == "57P03") return true;
    switch (native) {
      case 1053: case 1927: case 2006: case 2013: case 4031: return true;
      default: break;
    }
  }
}

[[noreturn]] void Raise(SQLSMALLINT type, SQLHANDLE handle, const char* fallback) {
  std::string state;
  std::string text = OdbcDiagnostics(type, handle, &state);
  if (text.empty()) text = fallback;
  if (type != SQL_HANDLE_ENV && IsConnectionLost(type, handle)) throw ConnectionLost(text, state);
  throw EDbError(text, state);
}

// Runs `body`; when it finds the connection lost, the handle is released so
// that the connection shows as closed and can be opened again.
template <typename Body>
void ReleaseWhenLost(void*& dbc, Body body) {
  try {
    body();
  } catch (const ConnectionLost&) {
    if (dbc) {
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      dbc = nullptr;
    }
    throw;
  }
}

struct StmtDeleter {
  void operator()(void* h) const {
    if (h) SQLFreeHandle(SQL_HANDLE_STMT, h);
  }
};
using Stmt = std::unique_ptr<void, StmtDeleter>;

Stmt NewStatement(SQLHDBC dbc) {
  SQLHSTMT h = SQL_NULL_HSTMT;
  if (!dbc) throw EError(std::string("接続が開かれていません。"));
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h)))
    Raise(SQL_HANDLE_DBC, dbc, "SQL 文を準備できません。");
  return Stmt(h);
}

SQLCHAR* Text(std::string& s) { return reinterpret_cast<SQLCHAR*>(s.data()); }

// Runs the statement; SQL_NO_DATA (an UPDATE or DELETE that matched no row
// on some drivers) is a success.
SQLRETURN ExecDirect(SQLHSTMT stmt, const std::string& sql) {
  std::string utf8 = std::string(sql);
  SQLRETURN rc = SQLExecDirect(stmt, Text(utf8), static_cast<SQLINTEGER>(utf8.size()));
  if (rc == SQL_NO_DATA) return rc;
  if (!SQL_SUCCEEDED(rc)) Raise(SQL_HANDLE_STMT, stmt, "SQL 文を実行できません。");
  return rc;
}

// True for a statement that is a plain SELECT: it starts with SELECT and has
// no INTO outside brackets and quotes. The text is CP932, so the second byte
// of a double-byte character is never read as a letter.
bool IsPlainSelect(std::string_view sql) {
  auto isWord = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$';
  };
  auto same = [](std::string_view word, const char* upper) {
    if (word.size() != std::strlen(upper)) return false;
    for (size_t i = 0; i < word.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(word[i])) != upper[i]) return false;
    return true;
  };
  size_t i = 0;
  while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
  int depth = 0;
  char quote = 0;
  bool first = true;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (quote) {
      if (c == quote) quote = 0;
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth > 0) --depth;
    if (!isWord(c)) {
      if (first) return false;  // the statement does not start with a word
      ++i;
      continue;
    }
    const size_t start = i;
    while (i < sql.size() && isWord(static_cast<unsigned char>(sql[i]))) ++i;
    const std::string_view word = sql.substr(start, i - start);
    if (first) {
      if (!same(word, "SELECT")) return false;
      first = false;
    } else if (depth == 0 && same(word, "INTO")) {
      return false;
    }
  }
  return !first;
}

// The width of the buffer bound for a column: enough for most values of its
// type; longer ones are completed with SQLGetData. Some drivers pad the
// whole buffer on every fetch, so it is kept small.
SQLLEN BufferWidth(SQLSMALLINT type, SQLULEN size) {
  switch (type) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR:
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR:
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY:
      if (size > 0 && size < 32) return static_cast<SQLLEN>(size * 4 + 1 < 16 ? 16 : size * 4 + 1);
      return 128;
    default:
      return 48;  // numbers, dates and times as text
  }
}

bool SupportsBoundGetData(SQLHDBC dbc) {
  SQLUINTEGER gd = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &gd, sizeof gd, nullptr)))
    return false;
  return (gd & SQL_GD_BOUND) && (gd & SQL_GD_ANY_ORDER);
}

// Binary SQL types: fetched as bytes, never as text in some character set.
bool IsBinaryType(SQLSMALLINT type) {
  return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
}

// Reads the rest of a value longer than its first part; `value` holds the
// first part already (without a terminating zero). Text parts end in a zero
// byte, binary parts do not.
void CompleteValue(SQLHSTMT h, SQLUSMALLINT c, SQLLEN ind, std::string& value,
                   SQLSMALLINT cType = SQL_C_CHAR) {
  const size_t zero = cType == SQL_C_CHAR ? 1 : 0;
  for (;;) {
    size_t want = ind > 0 && ind != SQL_NO_TOTAL ? static_cast<size_t>(ind) + 1 : 64 * 1024;
    if (want < 1024) want = 1024;
    const size_t base = value.size();
    value.resize(base + want);
    SQLRETURN rc = SQLGetData(h, c, cType, value.data() + base, static_cast<SQLLEN>(want), &ind);
    if (rc == SQL_NO_DATA) {
      value.resize(base);
      return;
    }
    if (!SQL_SUCCEEDED(rc)) Raise(SQL_HANDLE_STMT, h, "値を取得できません。");
    size_t part = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(want))
                      ? want - zero
                      : static_cast<size_t>(ind);
    value.resize(base + part);
    if (rc == SQL_SUCCESS) return;
  }
}

// Reads one whole value with SQLGetData into `value`; false for NULL.
bool GetWholeValue(SQLHSTMT h, SQLUSMALLINT c, std::string& value,
                   SQLSMALLINT cType = SQL_C_CHAR) {
  constexpr SQLLEN kFirst = 256;
  const SQLLEN zero = cType == SQL_C_CHAR ? 1 : 0;
  char buf[kFirst];
  SQLLEN ind = 0;
  SQLRETURN rc = SQLGetData(h, c, cType, buf, kFirst, &ind);
  value.clear();
  if (rc == SQL_NO_DATA) return true;
  if (!SQL_SUCCEEDED(rc)) Raise(SQL_HANDLE_STMT, h, "値を取得できません。");
  if (ind == SQL_NULL_DATA) return false;
  // A whole value, whether or not the driver added a warning to it.
  if (ind >= 0 && ind <= kFirst - zero) {
    value.assign(buf, static_cast<size_t>(ind));
    return true;
  }
  value.assign(buf, static_cast<size_t>(kFirst - zero));
  CompleteValue(h, c, ind, value, cType);
  return true;
}

bool SupportsBlockGetData(SQLHDBC dbc) {
  SQLUINTEGER gd = 0;
  if (!SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &gd, sizeof gd, nullptr)))
    return false;
  if (!((gd & SQL_GD_BLOCK) && (gd & SQL_GD_BOUND) && (gd & SQL_GD_ANY_ORDER))) return false;
  // MariaDB Connector/ODBC claims it, but SQLGetData after SQLSetPos inside a
  // block reads the block's first row and loses rows of the next fetch.
  char name[128] = {0};
  SQLSMALLINT len = 0;
  if (SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &len)) &&
      std::strncmp(name, "libmaodbc", 9) == 0)
    return false;
  return true;
}

// Columns bound row-wise to a block of rows: one driver call per block
// (about 256 KiB of buffers), or per row where the driver cannot read a
// value of a block again. A value that does not fit its buffer is read
// again whole with SQLGetData.
void FetchBound(SQLHDBC dbc, SQLHSTMT h, const std::vector<SQLLEN>& widths,
                const std::vector<bool>& binary, RecordSet& set, const std::atomic<bool>& cancel) {
  const size_t cols = widths.size();
  // One row: each column's value, then its indicator, aligned for SQLLEN.
  std::vector<size_t> valueAt(cols), indAt(cols);
  size_t rowSize = 0;
  constexpr size_t kAlign = alignof(SQLLEN);
  for (size_t c = 0; c < cols; ++c) {
    valueAt[c] = rowSize;
    rowSize += static_cast<size_t>(widths[c]);
    rowSize = (rowSize + kAlign - 1) / kAlign * kAlign;
    indAt[c] = rowSize;
    rowSize += sizeof(SQLLEN);
  }
  SQLULEN block = 1;
  if (SupportsBlockGetData(dbc)) {
    block = std::clamp<SQLULEN>(static_cast<SQLULEN>((256 * 1024) / rowSize), 1, 1024);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(h, SQL_ATTR_ROW_ARRAY_SIZE,
                                      reinterpret_cast<SQLPOINTER>(block), 0)))
      block = 1;
  }
  SQLULEN fetched = 0;
  if (block > 1) {
    SQLSetStmtAttr(h, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(rowSize), 0);
    SQLSetStmtAttr(h, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  }
  std::vector<SQLLEN> storage((rowSize * block + sizeof(SQLLEN) - 1) / sizeof(SQLLEN));
  char* buf = reinterpret_cast<char*>(storage.data());
  for (size_t c = 0; c < cols; ++c) {
    if (!SQL_SUCCEEDED(SQLBindCol(h, static_cast<SQLUSMALLINT>(c + 1),
                                  binary[c] ? SQL_C_BINARY : SQL_C_CHAR, buf + valueAt[c],
                                  widths[c], reinterpret_cast<SQLLEN*>(buf + indAt[c]))))
      Raise(SQL_HANDLE_STMT, h, "結果の列を取得できません。");
  }
  std::string value;
  for (;;) {
    if (cancel.load(std::memory_order_relaxed)) throw ECancelled(std::string("実行を中止しました。"));
    SQLRETURN rc = SQLFetch(h);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) Raise(SQL_HANDLE_STMT, h, "結果を取得できません。");
    const SQLULEN rows = block > 1 ? fetched : 1;
    for (SQLULEN r = 0; r < rows; ++r) {
      const char* row = buf + r * rowSize;
      for (size_t c = 0; c < cols; ++c) {
        SQLLEN n;
        std::memcpy(&n, row + indAt[c], sizeof n);
        if (n == SQL_NULL_DATA) {
          set.AppendNull(c);
        } else if (n >= 0 && n < widths[c]) {
          const std::string_view got(row + valueAt[c], static_cast<size_t>(n));
          if (binary[c]) set.AppendBinaryValue(c, got);
          else set.AppendUtf8Value(c, got);
        } else {
          if (block > 1 &&
              !SQL_SUCCEEDED(SQLSetPos(h, static_cast<SQLSETPOSIROW>(r + 1), SQL_POSITION,
                                       SQL_LOCK_NO_CHANGE)))
            Raise(SQL_HANDLE_STMT, h, "値を取得できません。");
          if (!GetWholeValue(h, static_cast<SQLUSMALLINT>(c + 1), value,
                             binary[c] ? SQL_C_BINARY : SQL_C_CHAR))
            set.AppendNull(c);
          else if (binary[c])
            set.AppendBinaryValue(c, value);
          else
            set.AppendUtf8Value(c, value);
        }
      }
      set.EndRow();
    }
  }
  SQLFreeStmt(h, SQL_UNBIND);
}

// One SQLGetData per value, for drivers that cannot read bound columns again.
void FetchUnbound(SQLHSTMT h, const std::vector<bool>& binary, RecordSet& set,
                  const std::atomic<bool>& cancel) {
  SQLSMALLINT cols = static_cast<SQLSMALLINT>(set.FieldCount());
  std::string value;
  for (;;) {
    if (cancel.load(std::memory_order_relaxed)) throw ECancelled(std::string("実行を中止しました。"));
    SQLRETURN rc = SQLFetch(h);
    if (rc == SQL_NO_DATA) break;
    if (!SQL_SUCCEEDED(rc)) Raise(SQL_HANDLE_STMT, h, "結果を取得できません。");
    for (SQLSMALLINT c = 1; c <= cols; ++c) {
      const size_t col = static_cast<size_t>(c - 1);
      if (!GetWholeValue(h, static_cast<SQLUSMALLINT>(c), value,
                         binary[col] ? SQL_C_BINARY : SQL_C_CHAR))
        set.AppendNull(col);
      else if (binary[col])
        set.AppendBinaryValue(col, value);
      else
        set.AppendUtf8Value(col, value);
    }
    set.EndRow();
  }
}

// Describes the result set of an executed statement and fetches it whole.
void ReadResult(SQLHDBC dbc, SQLHSTMT h, SQLSMALLINT cols, RecordSet& set,
                const std::atomic<bool>& cancel) {
  std::vector<std::string> names;
  std::vector<SQLLEN> widths;
  std::vector<bool> binary;
  for (SQLSMALLINT c = 1; c <= cols; ++c) {
    SQLCHAR name[512];
    SQLSMALLINT len = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeCol(h, c, name, sizeof name, &len, &type, &size, &digits,
                                      &nullable)))
      Raise(SQL_HANDLE_STMT, h, "結果の列を取得できません。");
    std::string_view n(reinterpret_cast<char*>(name),
                       std::min<size_t>(static_cast<size_t>(len), sizeof name - 1));
    names.emplace_back(n);
    widths.push_back(BufferWidth(type, size));
    binary.push_back(IsBinaryType(type));
  }
  set.ResetUtf8(names);
  if (cols > 0) {
    if (SupportsBoundGetData(dbc)) FetchBound(dbc, h, widths, binary, set, cancel);
    else FetchUnbound(h, binary, set, cancel);
  }
  set.SetActive(true);
}

}  // namespace

bool OdbcGetText(void* stmt, unsigned short column, std::string& value) {
  return GetWholeValue(static_cast<SQLHSTMT>(stmt), column, value);
}

// Publishes the statement being run to Cancel for its lifetime; a cancel
// that came before it starts ends it at once.
class RunningStatement {
 public:
  RunningStatement(OdbcConnection& c, void* stmt) : c_(c) {
    std::lock_guard<std::mutex> lock(c_.runningMutex_);
    if (c_.cancel_) throw ECancelled(std::string("実行を中止しました。"));
    c_.running_ = stmt;
  }
  ~RunningStatement() {
    std::lock_guard<std::mutex> lock(c_.runningMutex_);
    c_.running_ = nullptr;
  }
  RunningStatement(const RunningStatement&) = delete;
  RunningStatement& operator=(const RunningStatement&) = delete;

 private:
  OdbcConnection& c_;
};

std::string OdbcDiagnostics(short handleType, void* handle, std::string* firstState) {
  std::string out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    std::vector<SQLCHAR> msg(1024);
    SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, msg.data(),
                                 static_cast<SQLSMALLINT>(msg.size()), &len);
    if (rc == SQL_SUCCESS_WITH_INFO && len >= static_cast<SQLSMALLINT>(msg.size())) {
      msg.resize(static_cast<size_t>(len) + 1);
      rc = SQLGetDiagRec(handleType, handle, i, state, &native, msg.data(),
                         static_cast<SQLSMALLINT>(msg.size()), &len);
    }
    if (!SQL_SUCCEEDED(rc)) break;
    if (i == 1 && firstState) *firstState = reinterpret_cast<char*>(state);
    std::string line(reinterpret_cast<char*>(msg.data()),
                     std::min<size_t>(static_cast<size_t>(len), msg.size() - 1));
    if (!out.empty()) out += '\n';
    out += std::string(line);
    out += " (SQLSTATE ";
    out += reinterpret_cast<char*>(state);
    out += ")";
  }
  return out;
}

OdbcConnection::~OdbcConnection() {
  try {
    Close();
  } catch (...) {
  }
}

void OdbcConnection::Open(const std::string& connectionString, int loginTimeoutSeconds) {
  if (dbc_) return;
  SQLHENV env = Environment();
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)))
    Raise(SQL_HANDLE_ENV, env, "接続を準備できません。");
  if (loginTimeoutSeconds > 0) {
    // A driver that cannot honour it says so; connecting goes on regardless.
    SQLSetConnectAttr(dbc, SQL_ATTR_LOGIN_TIMEOUT,
                      reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeoutSeconds)), 0);
  }
  std::string utf8 = std::string(connectionString);
  SQLCHAR out[2048];
  SQLSMALLINT outLen = 0;
  SQLRETURN rc = SQLDriverConnect(dbc, nullptr, Text(utf8), static_cast<SQLSMALLINT>(utf8.size()),
                                  out, sizeof out, &outLen, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    std::string state;
    std::string text = OdbcDiagnostics(SQL_HANDLE_DBC, dbc, &state);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    if (text.empty()) throw EError(std::string("データベースに接続できません。"));
    throw EDbError(text, state);
  }
  dbc_ = dbc;
  // psqlODBC with UseDeclareFetch runs every statement that starts with SELECT
  // or WITH through DECLARE ... CURSOR, which the server refuses for
  // SELECT ... INTO and WITH ... INSERT/UPDATE/DELETE. It leaves a statement
  // that starts with a comment as it is: only plain SELECTs run through the
  // cursor (see SentText).
  char name[128] = {0};
  SQLSMALLINT len = 0;
  // The option may come from the connection string in any spelling or from a
  // DSN, and the comment does no harm without it: every psqlODBC connection
  // is treated alike.
  declareFetch_ = SQL_SUCCEEDED(SQLGetInfo(dbc, SQL_DRIVER_NAME, name, sizeof name, &len)) &&
                  std::strncmp(name, "psqlodbc", 8) == 0;
}

std::string OdbcConnection::SentText(const std::string& sql, bool query) const {
  if (declareFetch_ && !(query && IsPlainSelect(sql))) return "/**/" + sql;
  return sql;
}

void OdbcConnection::Close() {
  if (!dbc_) return;
  SQLHDBC dbc = dbc_;
  SQLRETURN rc = SQLDisconnect(dbc);
  if (!SQL_SUCCEEDED(rc)) {
    // Roll back an open transaction and try once more; the handle goes
    // either way, so the connection never stays half-closed.
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_ROLLBACK);
    rc = SQLDisconnect(dbc);
  }
  std::string text = SQL_SUCCEEDED(rc) ? std::string() : OdbcDiagnostics(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  dbc_ = nullptr;
  if (!SQL_SUCCEEDED(rc)) throw EError(text.empty() ? std::string("接続を閉じられません。") : text);
}

template <typename Body>
void OdbcConnection::Cancellable(Body body) {
  try {
    // A lost connection is closed first, so that it shows as closed and can
    // be opened again, whatever the run does with the error.
    ReleaseWhenLost(dbc_, body);
  } catch (const ECancelled&) {
    throw;
  } catch (const EError&) {
    // The driver's own words for an interrupted statement vary; after a
    // cancel every failure is the cancel.
    if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
    throw;
  }
}

void OdbcConnection::Cancel() {
  cancel_ = true;
  std::lock_guard<std::mutex> lock(runningMutex_);
  if (running_) SQLCancel(running_);
}

void OdbcConnection::Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows) {
  try {
    Cancellable([&] { ExecuteImpl(sql, rowsAffected, rows); });
  } catch (...) {
    if (rows) rows->Close();
    throw;
  }
}

void OdbcConnection::ExecuteImpl(const std::string& sql, long long& rowsAffected, RecordSet* rows) {
  Stmt stmt = NewStatement(static_cast<SQLHDBC>(dbc_));
  RunningStatement running(*this, stmt.get());
  SQLRETURN rc = ExecDirect(stmt.get(), SentText(sql, false));
  if (rc == SQL_NO_DATA) {
    rowsAffected = 0;
    return;
  }
  SQLSMALLINT cols = 0;
  if (SQL_SUCCEEDED(SQLNumResultCols(stmt.get(), &cols)) && cols > 0) {
    if (rows) {
      // A statement run as a command that answers with rows: its rows are
      // the caller's to show.
      ReadResult(static_cast<SQLHDBC>(dbc_), stmt.get(), cols, *rows, cancel_);
      rowsAffected = static_cast<long long>(rows->RowCount());
      return;
    }
    // Otherwise it is run to its end; its rows are not wanted.
    for (;;) {
      if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
      rc = SQLFetch(stmt.get());
      if (rc == SQL_NO_DATA) break;
      if (!SQL_SUCCEEDED(rc)) Raise(SQL_HANDLE_STMT, stmt.get(), "SQL 文を実行できません。");
    }
  }
  // Some drivers leave the count unwritten after SQL_SUCCESS_WITH_INFO.
  SQLLEN count = -1;
  if (!SQL_SUCCEEDED(SQLRowCount(stmt.get(), &count))) count = -1;
  rowsAffected = count;
}

void OdbcConnection::OpenQuery(const std::string& sql, RecordSet& set) {
  try {
    Cancellable([&] { Fetch(sql, set); });
  } catch (...) {
    set.Close();  // never leave a half-filled set behind
    throw;
  }
}

void OdbcConnection::Fetch(const std::string& sql, RecordSet& set) {
  Stmt stmt = NewStatement(static_cast<SQLHDBC>(dbc_));
  SQLHSTMT h = stmt.get();
  RunningStatement running(*this, h);
  set.Reset({});
  SQLRETURN rc = ExecDirect(h, SentText(sql, true));
  SQLSMALLINT cols = 0;
  if (rc != SQL_NO_DATA && !SQL_SUCCEEDED(SQLNumResultCols(h, &cols)))
    Raise(SQL_HANDLE_STMT, h, "結果の列を取得できません。");
  ReadResult(static_cast<SQLHDBC>(dbc_), h, cols, set, cancel_);
  if (cols == 0) {
    // No result set (SELECT ... INTO): the caller reports the rows affected.
    SQLLEN count = -1;
    if (rc == SQL_NO_DATA) count = 0;
    else if (!SQL_SUCCEEDED(SQLRowCount(h, &count))) count = -1;
    set.SetRowsAffected(count);
  }
}

std::string OdbcConnection::CurrentCatalog() const {
  if (!dbc_) return {};
  SQLCHAR name[512];
  SQLINTEGER len = 0;
  if (!SQL_SUCCEEDED(SQLGetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_CURRENT_CATALOG, name,
                                       sizeof name, &len)))
    return {};
  return std::string(std::string_view(reinterpret_cast<char*>(name),
                                      std::min<size_t>(static_cast<size_t>(len), sizeof name - 1)));
}

}  // namespace tolvane
