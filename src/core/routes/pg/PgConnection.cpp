/*
 * Connects to PostgreSQL through libpq and runs statements and catalog queries on that connection.
 * Open starts a non-blocking connect and polls it under one deadline, looking for a cancel flag
 * between short waits. Run sends the text with the simple protocol in single-row mode and drains
 * every result through NextResult, streaming rows into a RecordSet. A server error becomes
 * EDbError with its SQLSTATE, a cancel becomes ECancelled, and a broken link closes the
 * connection. cancelMutex_ guards the connection and cancel handle against Cancel, which another
 * thread may call. PgColumnType maps a type OID and modifier to the catalog's column shape.
 */
#include "pg/PgConnection.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "data/ServerRun.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane {
namespace {

// With Result owning each PGresult, it is cleared on every path out of Run and CatalogQuery,
// including a throw from the record set.
struct ResultFree {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Columns of this type are decoded to raw bytes by ByteaBytes; every other value stays text.
constexpr Oid kByteaOid = 17;

// How long a cancelled statement may go on before its connection is given
// up: a server that does not answer a cancel does not hold the window.
constexpr auto kCancelGrace = std::chrono::seconds(3);
// How often a connect looks for a cancel while it waits on the server.
constexpr int kConnectSliceMs = 50;

// The steady clock keeps deadlines and the cancel grace unaffected by changes to the wall clock.
long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// libpq's texts end in a line feed; the messages shown do not.
std::string Chomp(const char* text) {
  // A null text becomes empty; trailing blanks are stripped along with line feeds.
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The server's message and its SQLSTATE, as every route reports errors.
// A result without a state is a broken link (08006).
std::string ErrorText(const PGresult* r, PGconn* conn, std::string& state) {
  // The first non-empty of the primary message, the result's whole message and the connection's
  // message; a detail follows on its own line, and the state ends the text as "(SQLSTATE xxxxx)".
  std::string text = Chomp(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
  if (text.empty()) text = Chomp(PQresultErrorMessage(r));
  if (text.empty()) text = Chomp(PQerrorMessage(conn));
  if (const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL)) text += "\n" + Chomp(detail);
  const char* given = PQresultErrorField(r, PG_DIAG_SQLSTATE);
  state = given ? given : "08006";
  return std::string(text) + " (SQLSTATE " + state + ")";
}

// A bytea value in the server's hex output ("\x00ff10") as its bytes.
std::string ByteaBytes(const char* text, size_t len) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  // "\x00ff10" gives three bytes; i + 1 < len drops a lone trailing digit.
  if (len >= 2 && text[0] == '\\' && text[1] == 'x') {
    out.reserve((len - 2) / 2);
    for (size_t i = 2; i + 1 < len; i += 2)
      out += static_cast<char>(nibble(text[i]) << 4 | nibble(text[i + 1]));
    return out;
  }
  // The escape format (bytea_output = escape): "\\" and "\ooo" octal.
  size_t n = 0;
  // When PQunescapeBytea returns null the value comes back empty.
  unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &n);
  if (raw) {
    out.assign(reinterpret_cast<char*>(raw), n);
    PQfreemem(raw);
  }
  return out;
}

// A conninfo value: quoted when empty or holding blanks, quotes or
// backslashes.
std::string ConninfoValue(const std::string& v) {
  // An empty value must be quoted ('') to stand as a value at all; "my pass" becomes 'my pass' and
  // a'b becomes 'a\'b'.
  bool plain = !v.empty();
  for (char c : v)
    if (c == ' ' || c == '\t' || c == '\'' || c == '\\' || c == '\n' || c == '\r') plain = false;
  if (plain) return v;
  std::string out = "'";
  for (char c : v) {
    if (c == '\'' || c == '\\') out += '\\';
    out += c;
  }
  return out + "'";
}

// Installed after connecting so that server notices are dropped instead of printed by libpq's
// default processor.
void IgnoreNotice(void*, const char*) {}

ConnParams ParseConninfo(const std::string& text, const char* what) {
  ConnParams out;
  // A blank text gives no pairs without calling libpq.
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return out;
  char* err = nullptr;
  // On failure err holds libpq's message, freed here; the `what` prefix is placed in front of it.
  // On success every known keyword comes back and only those with a value are kept.
  PQconninfoOption* opts = PQconninfoParse(std::string(text).c_str(), &err);
  if (!opts) {
    std::string message = std::string(what) + std::string(Chomp(err ? err : "out of memory"));
    PQfreemem(err);
    throw EError(message);
  }
  // libpq ends the option array with a null keyword.
  for (PQconninfoOption* o = opts; o->keyword; ++o)
    if (o->val) out.emplace_back(o->keyword, std::string(o->val));
  PQconninfoFree(opts);
  return out;
}

}  // namespace

// Order matters because a later pair wins: the descriptor's fields first, then the extended
// properties, then client_encoding last so nothing can replace it.
ConnParams PgConnectParams(const Descriptor& d) {
  ConnParams p = ServerConnParams(d, "dbname");
  // The extended properties are conninfo pairs of their own: sslmode,
  // sslrootcert, application_name, ...; they win over the fields above.
  for (auto& kv : ParseConninfo(d.extendedProperties, "拡張プロパティを接続パラメータとして読めません: "))
    p.push_back(std::move(kv));
  // Values travel as UTF-8 whatever the extended properties say.
  p.emplace_back("client_encoding", "UTF8");
  return p;
}

std::string PgShownConnectionString(const ConnParams& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out += ' ';
    out += key + "=" + (key == "password" ? std::string("****") : ConninfoValue(value));
  }
  return out;
}

// A destructor must not throw, so any failure while closing is swallowed.
PgConnection::~PgConnection() {
  try {
    Close();
  } catch (...) {
  }
}

void PgConnection::Open(const std::string& target) {
  // Timeout 0 means no deadline beyond what the conninfo itself sets.
  Open(ParseConninfo(target, "接続文字列を読めません: "), 0);
}

void PgConnection::Open(const ConnParams& params, int loginTimeoutSeconds) {
  // Opening an open connection does nothing.
  if (conn_) return;
  std::vector<std::string> keys, values;
  for (const auto& [k, v] : params) {
    // Later pairs win, as libpq takes a repeated keyword.
    keys.push_back(k);
    values.push_back(std::string(v));
  }
  // connect_timeout is appended as well, but libpq applies it to each address, so the deadline
  // below bounds the whole connect.
  if (loginTimeoutSeconds > 0) {
    keys.push_back("connect_timeout");
    values.push_back(std::to_string(loginTimeoutSeconds));
  }
  // The pointer arrays are built only after keys and values stop growing, because a reallocation
  // could move the strings that c_str points into.
  std::vector<const char*> k, v;
  for (size_t i = 0; i < keys.size(); ++i) {
    k.push_back(keys[i].c_str());
    v.push_back(values[i].c_str());
  }
  // libpq reads both arrays up to a null entry; expand_dbname 0 takes dbname literally instead of
  // as a conninfo text.
  k.push_back(nullptr);
  v.push_back(nullptr);
  PGconn* c = PQconnectStartParams(k.data(), v.data(), 0);
  if (!c) throw EDbError(std::string("データベースに接続できません。") + " (SQLSTATE 08001)", "08001");
  // The whole connect (every address, TLS, authentication) within the
  // timeout: libpq's connect_timeout counts each address on its own.
  const long long deadline = loginTimeoutSeconds > 0 ? NowMs() + loginTimeoutSeconds * 1000LL : 0;
  // libpq has the first wait after PQconnectStartParams be for writability.
  PostgresPollingStatusType st = PGRES_POLLING_WRITING;
  bool timedOut = false;
  while (st != PGRES_POLLING_OK && st != PGRES_POLLING_FAILED && PQstatus(c) != CONNECTION_BAD) {
    // A cancel (another thread's Cancel) is looked at every 50 ms.
    if (cancel_) {
      PQfinish(c);
      throw ECancelled(std::string("接続を中止しました。"));
    }
    // Each pass waits for the direction the last PQconnectPoll asked for.
    pollfd p{PQsocket(c), static_cast<short>(st == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
    int wait = kConnectSliceMs;
    if (deadline) {
      const long long left = deadline - NowMs();
      if (left <= 0) {
        timedOut = true;
        break;
      }
      // The wait is the shorter of the time left and 50 ms: with 20 ms left it waits 20 ms.
      wait = static_cast<int>(std::min<long long>(left, wait));
    }
    const int r = ::poll(&p, 1, wait);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) continue;  // the deadline and the cancel are looked at again
    // The connect advances only once the socket is ready; an interrupt or an idle slice loops back
    // to check the cancel and deadline first.
    st = PQconnectPoll(c);
  }
  // A timeout reports HYT00 with the timeout text, any other failure 08001 with libpq's message;
  // both free the half-open connection first.
  if (timedOut || PQstatus(c) != CONNECTION_OK) {
    std::string text = timedOut ? ConnectTimeoutText(loginTimeoutSeconds)
                                : std::string(Chomp(PQerrorMessage(c))) + " (SQLSTATE 08001)";
    PQfinish(c);
    throw EDbError(text, timedOut ? "HYT00" : "08001");
  }
  PQsetNoticeProcessor(c, IgnoreNotice, nullptr);
  // conn_ and cancelHandle_ are published together under the mutex, so Cancel never sees one
  // without the other.
  std::lock_guard<std::mutex> lock(cancelMutex_);
  conn_ = c;
  cancelHandle_ = PQgetCancel(c);
}

void PgConnection::Close() {
  if (!conn_) return;
  // Taking the mutex keeps a concurrent Cancel from using the cancel handle while it is freed.
  std::lock_guard<std::mutex> lock(cancelMutex_);
  if (cancelHandle_) PQfreeCancel(cancelHandle_);
  cancelHandle_ = nullptr;
  PQfinish(conn_);
  conn_ = nullptr;
}

void PgConnection::DropIfBroken() {
  if (conn_ && PQstatus(conn_) == CONNECTION_BAD) Close();
}

// libpq's own message is preferred, then the fallback; the connection is closed if broken so
// Connected() is false by the time the error is caught.
void PgConnection::RaiseConnection(const std::string& fallback) {
  std::string text = conn_ ? std::string(Chomp(PQerrorMessage(conn_))) : std::string();
  if (text.empty()) text = fallback;
  DropIfBroken();
  throw EDbError(text + " (SQLSTATE 08006)", "08006");
}

void PgConnection::Cancel() {
  // The time is stored before the flag, so NextResult never sees the flag with a stale time. The
  // flag stays set until ResetCancel, so later statements also end cancelled.
  cancelledAtMs_ = NowMs();
  cancel_ = true;
  std::lock_guard<std::mutex> lock(cancelMutex_);
  // PQcancel goes only while a statement runs; its error text is ignored, since the grace in
  // NextResult covers an unanswered cancel.
  if (running_ && cancelHandle_) {
    char err[256];
    PQcancel(cancelHandle_, err, sizeof err);
  }
}

// Waits in slices of 500 ms, or 100 ms after a cancel so the grace is checked sooner; cancelled at
// T and still busy after T + 3000 ms, the connection is closed and ECancelled raised.
PGresult* PgConnection::NextResult() {
  while (PQisBusy(conn_)) {
    pollfd p{PQsocket(conn_), POLLIN, 0};
    const int r = ::poll(&p, 1, cancel_ ? 100 : 500);
    if (r < 0 && errno != EINTR) break;
    if (r > 0 && !PQconsumeInput(conn_)) break;  // PQgetResult reports it
    if (cancel_ && NowMs() - cancelledAtMs_ > kCancelGrace.count() * 1000) {
      // The server answers neither the statement nor the cancel.
      Close();
      throw ECancelled(std::string("実行を中止しました。"));
    }
  }
  // Null once every result of the text is read, which ends Run's loop.
  return PQgetResult(conn_);
}

long long PgConnection::Run(const std::string& sql, RecordSet* set) {
  if (!conn_) throw EError(std::string("接続が開かれていません。"));
  // running_ is set only through this callback; Cancel reads it to decide whether to send
  // PQcancel.
  RunningMark running(cancelMutex_, cancel_, [this](bool on) { running_ = on; });
  const std::string utf8 = std::string(sql);
  if (!PQsendQuery(conn_, utf8.c_str())) RaiseConnection(std::string("SQL 文を実行できません。"));
  // Single-row mode has to be chosen right after sending, before the first PQgetResult.
  PQsetSingleRowMode(conn_);
  // Command counts add up across statements: an UPDATE of 2 rows then a DELETE of 3 return 5; a
  // command with no count adds 0.
  long long changed = 0;
  bool any = false, inRows = false;
  std::string error, state;
  std::vector<char> binary;
  std::vector<std::string> names;
  // Resets the set to the result's column names and notes which columns are bytea.
  auto describe = [&](const PGresult* r) {
    const int cols = PQnfields(r);
    names.clear();
    binary.assign(static_cast<size_t>(cols), 0);
    for (int c = 0; c < cols; ++c) {
      names.emplace_back(PQfname(r, c));
      binary[static_cast<size_t>(c)] = PQftype(r, c) == kByteaOid;
    }
    set->ResetUtf8(names);
  };
  // NULLs are appended apart from empty values; bytea columns are appended as decoded bytes, the
  // rest as the server's UTF-8 text.
  auto append = [&](const PGresult* r, int row) {
    const int cols = PQnfields(r);
    for (int c = 0; c < cols; ++c) {
      const size_t col = static_cast<size_t>(c);
      if (PQgetisnull(r, row, c)) {
        set->AppendNull(col);
        continue;
      }
      const char* v = PQgetvalue(r, row, c);
      const size_t n = static_cast<size_t>(PQgetlength(r, row, c));
      if (binary[col]) set->AppendBinaryValue(col, ByteaBytes(v, n));
      else set->AppendUtf8Value(col, std::string_view(v, n));
    }
    set->EndRow();
  };
  // Every result is read even after an error, since libpq takes no new command until PQgetResult
  // returns null.
  while (PGresult* raw = NextResult()) {
    Result r(raw);
    // After an error, a cancel, or with no set, rows are still read but dropped.
    const bool keep = set && error.empty() && !cancel_;
    switch (PQresultStatus(raw)) {
      // The first row of a result set describes its columns; each later row only appends.
      case PGRES_SINGLE_TUPLE:
        if (!inRows && keep) describe(raw);
        inRows = true;
        if (keep) append(raw, 0);
        break;
      // Ends a result set; a set with no rows arrives only here, so it is described here, with its
      // rows appended if any.
      case PGRES_TUPLES_OK:
        // The end of a result set (in single-row mode it holds no rows
        // unless the set had none).
        if (!inRows && keep) {
          describe(raw);
          for (int i = 0; i < PQntuples(raw); ++i) append(raw, i);
        }
        inRows = false;
        any = true;
        break;
      case PGRES_COMMAND_OK:
        changed += std::atoll(PQcmdTuples(raw));
        any = true;
        break;
      // Ending the copy with an error message makes the server fail the COPY, and its error result
      // follows.
      case PGRES_COPY_IN:
        PQputCopyEnd(conn_, "COPY FROM STDIN is not supported here");
        break;
      // Copy data is read and freed until the copy ends.
      case PGRES_COPY_OUT: {
        char* buf = nullptr;
        while (PQgetCopyData(conn_, &buf, 0) > 0) PQfreemem(buf);
        any = true;
        break;
      }
      case PGRES_EMPTY_QUERY:
        break;
      case PGRES_COPY_BOTH:
      case PGRES_BAD_RESPONSE:
      case PGRES_NONFATAL_ERROR:
      case PGRES_FATAL_ERROR:
      default:
        // Only the first error is kept; later results cannot replace it.
        if (error.empty()) error = ErrorText(raw, conn_, state);
        break;
    }
  }
  // A connection that broke without giving an error result is reported as 08006.
  if (!error.empty() || (conn_ && PQstatus(conn_) == CONNECTION_BAD)) {
    if (error.empty()) {
      state = "08006";
      error = std::string(Chomp(PQerrorMessage(conn_))) + " (SQLSTATE 08006)";
    }
    DropIfBroken();
    // Once cancelled, an error the cancel caused is reported as ECancelled instead of the server's
    // message.
    if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
    throw EDbError(error, state);
  }
  if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
  // A text that gave only empty-query results, such as blank text, is an error.
  if (!any) throw EError(std::string("実行する SQL 文がありません。"));
  return changed;
}

void PgConnection::Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows) {
  ExecuteText([&](RecordSet* set) { return Run(sql, set); }, rowsAffected, rows);
}

void PgConnection::OpenQuery(const std::string& sql, RecordSet& set) {
  OpenQueryText([&](RecordSet* s) { return Run(sql, s); }, set);
}

// Runs one catalog statement with text parameters whose types the server infers; every failure is
// raised as EError naming `call`.
std::vector<std::vector<std::string>> PgConnection::CatalogQuery(
    const char* call, const char* sql, const std::vector<std::string>& params) {
  auto fail = [&](const std::string& text) -> void {
    throw EError(std::string("カタログを読めません（") + call + std::string("）。\n") + text);
  };
  if (!conn_) fail(std::string("接続が開かれていません。"));
  std::vector<std::string> utf8;
  std::vector<const char*> values;
  for (const auto& p : params) utf8.push_back(std::string(p));
  for (const auto& p : utf8) values.push_back(p.c_str());
  Result r(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), nullptr,
                        nullptr, 0));
  if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
    std::string state;
    const std::string text = r ? ErrorText(r.get(), conn_, state)
                               : std::string(Chomp(PQerrorMessage(conn_))) + " (SQLSTATE 08006)";
    DropIfBroken();
    fail(text);
  }
  std::vector<std::vector<std::string>> rows;
  // A NULL value arrives as an empty string, which Columns depends on.
  for (int i = 0; i < PQntuples(r.get()); ++i) {
    std::vector<std::string> row;
    for (int c = 0; c < PQnfields(r.get()); ++c) row.push_back(std::string(PQgetvalue(r.get(), i, c)));
    rows.push_back(std::move(row));
  }
  return rows;
}

// The relations a user works with, as the ODBC catalog listed them: by
// schema and name, partitions among them, the system schemas left out.
namespace {
// Partitioned tables are listed as TABLE alongside plain ones.
constexpr const char* kRelationType =
    "CASE c.relkind WHEN 'r' THEN 'TABLE' WHEN 'p' THEN 'TABLE' WHEN 'v' THEN 'VIEW' "
    "WHEN 'm' THEN 'MATVIEW' WHEN 'f' THEN 'FOREIGN TABLE' END";
// The backslash makes '_' literal in LIKE, so only names beginning "pg_toast" and "pg_temp_" are
// excluded.
constexpr const char* kUserRelations =
    "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
    "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
    "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%' ";
}  // namespace

// The schema is not returned, so one name in two schemas appears twice.
CatalogTables PgConnection::Tables() {
  const std::string sql = std::string("SELECT c.relname, ") + kRelationType + " AS t " + kUserRelations +
                          "ORDER BY n.nspname, c.relname";
  CatalogTables out;
  for (auto& row : CatalogQuery("pg_catalog", sql.c_str(), {}))
    out.push_back({std::move(row[0]), std::move(row[1])});
  return out;
}

CatalogColumns PgConnection::Columns(const std::string& table) {
  // A name in several schemas: the one the search path finds, else the
  // first schema by name. A domain counts as its base type.
  const std::string sql =
      std::string("SELECT c.oid, a.attname, "
                  "CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END, "
                  "CASE WHEN t.typtype = 'd' THEN t.typtypmod ELSE a.atttypmod END ") +
      "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
      "LEFT JOIN pg_catalog.pg_type t ON t.oid = a.atttypid "
      "WHERE c.relname = $1 AND c.relkind IN ('r', 'p', 'v', 'm', 'f') "
      "ORDER BY pg_catalog.pg_table_is_visible(c.oid) DESC, n.nspname, c.oid, a.attnum";
  const auto rows = CatalogQuery("pg_attribute", sql.c_str(), {table});
  // No rows means no relation of a listed kind has that name.
  if (rows.empty())
    throw EError(std::string("カタログを読めません（pg_attribute）。\n") + std::string("テーブル「") + table +
                 std::string("」はカタログにありません。"));
  CatalogColumns out;
  for (const auto& row : rows) {
    // Only the first relation's rows are used: visible on the search path first, then by schema
    // name, so with "a" and "public" both holding the name, a public on the path wins; a change of
    // oid ends the loop.
    if (row[0] != rows[0][0]) break;
    // The left join gives one row with an empty name for a relation without columns.
    if (row[1].empty()) continue;  // a table without columns
    CatalogColumn c = PgColumnType(static_cast<unsigned>(std::strtoul(row[2].c_str(), nullptr, 10)),
                                   std::atoi(row[3].c_str()));
    c.name = row[1];
    out.push_back(std::move(c));
  }
  return out;
}

// The arguments to ColumnShape are the type, size, digits and scale the header lists; a modifier
// of -1 means none declared.
CatalogColumn PgColumnType(unsigned oid, int typmod) {
  // The field list's type codes.
  enum {
    kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kCurrency = 6, kBoolean = 11,
    kBigInt = 20, kGuid = 72, kChar = 129, kNumeric = 131, kDBDate = 133,
    kDBTime = 134, kDBTimeStamp = 135, kVarChar = 200, kLongVarChar = 201, kLongVarBinary = 205,
  };
  // The sizes the ODBC catalog gave for unbounded and unknown texts.
  constexpr int kLongText = 8190, kOtherText = 255;
  const auto set = ColumnShape;
  // varchar(50) stores typmod 54, giving 50 characters; no modifier gives 0, which varchar turns
  // into 255.
  const int chars = typmod >= 4 ? typmod - 4 : 0;  // varchar(n), char(n)
  // An unset precision counts as 6: timestamp gives digits 26, timestamp(3) 23 and timestamp(0)
  // 19.
  const int fraction = typmod >= 0 ? typmod : 6;   // time(p), timestamp(p)
  switch (oid) {
    case 16: return set(kBoolean, 1, 1, 0);
    case 17: return set(kLongVarBinary, 0, 0, 0);
    case 18: return set(kChar, 1, 0, 0);                 // "char"
    case 19: return set(kVarChar, 63, 0, 0);             // name
    case 20: return set(kBigInt, 8, 19, 0);
    case 21: return set(kSmallInt, 2, 5, 0);
    case 23: return set(kInteger, 4, 10, 0);
    case 26: return set(kInteger, 4, 10, 0);             // oid
    case 25: return set(kLongVarChar, kLongText, 0, 0);  // text
    case 1560: case 1562: return set(kVarChar, typmod > 0 ? typmod : kOtherText, 0, 0);  // bit(n)
    case 700: return set(kSingle, 4, 9, 0);
    case 701: return set(kDouble, 8, 17, 0);
    case 790: return set(kCurrency, 8, 19, 2);           // money
    case 1042: return set(kChar, chars, 0, 0);           // char(n)
    case 1043: return set(kVarChar, chars ? chars : kOtherText, 0, 0);
    case 1082: return set(kDBDate, 6, 10, 0);
    case 1083: case 1266: return set(kDBTime, 8, 0, fraction);
    case 1114: case 1184: return set(kDBTimeStamp, 16, fraction > 0 ? 20 + fraction : 19, fraction);
    case 1700:
      // numeric(p,s); an unconstrained numeric has neither.
      if (typmod < 4) return set(kNumeric, 0, 0, 0);
      // numeric(10,2) stores typmod ((10 << 16) | 2) + 4, unpacked here to precision 10 and scale
      // 2.
      return set(kNumeric, 0, ((typmod - 4) >> 16) & 0xffff, (typmod - 4) & 0xffff);
    case 2950: return set(kGuid, 16, 37, 0);            // uuid
    // Any other type is shown as text of 255 characters.
    default: return set(kVarChar, kOtherText, 0, 0);
  }
}

}  // namespace tolvane
