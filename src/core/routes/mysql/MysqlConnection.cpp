/*
 * Talks to a MySQL server through the MariaDB C client, running SQL text and catalog queries for
 * the program. Open connects without blocking through ConnectWithin, so both a login deadline and
 * the cancel flag can end the wait. Run sends the text with multi-statements on, streams every
 * result set into a RecordSet and sums the affected rows of the other statements. Cancel may run
 * on another thread: it sets cancel_ and sends KILL QUERY for the running server thread over a
 * second connection built from the saved params. cancelMutex_ guards those params, the login
 * timeout and the running id between the two sides.
 */
#include "mysql/MysqlConnection.h"

#include <mysql.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "data/ServerRun.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "sqltext/cSQL.h"

namespace tolvane {
namespace {

// The character set number that marks binary data; fields carrying it are handed over as bytes
// instead of text.
constexpr unsigned kBinaryCharset = 63;

// How often a connect looks for a cancel while it waits on the server.
constexpr long long kConnectSliceMs = 50;

long long NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The client's errors after which the connection is gone: server gone away,
// lost connection, the server shutting down or killing the session.
bool IsConnectionLost(unsigned code) {
  switch (code) {
    case 1053: case 1927: case 2006: case 2013: case 2055: case 4031: return true;
    default: return false;
  }
}

// The client's last error with its SQLSTATE appended; the bare SQLSTATE also goes to state when
// one is given.
std::string ErrorOf(MYSQL* m, std::string* state = nullptr) {
  if (state) *state = mysql_sqlstate(m);
  return std::string(mysql_error(m)) + " (SQLSTATE " + mysql_sqlstate(m) + ")";
}

// The TLS options the extended properties may hold, by their names in the
// mariadb client.
struct TlsOption {
  const char* key;
  mysql_option option;
  bool flag;  // a 0/1 value
};
// Entries marked flag take an on/off switch passed as a my_bool; the others pass their value as a
// string.
constexpr TlsOption kTlsOptions[] = {
    {"ssl", MYSQL_OPT_SSL_ENFORCE, true},
    {"ssl-ca", MYSQL_OPT_SSL_CA, false},
    {"ssl-capath", MYSQL_OPT_SSL_CAPATH, false},
    {"ssl-cert", MYSQL_OPT_SSL_CERT, false},
    {"ssl-key", MYSQL_OPT_SSL_KEY, false},
    {"ssl-cipher", MYSQL_OPT_SSL_CIPHER, false},
    {"ssl-crl", MYSQL_OPT_SSL_CRL, false},
    {"ssl-crlpath", MYSQL_OPT_SSL_CRLPATH, false},
    {"ssl-verify-server-cert", MYSQL_OPT_SSL_VERIFY_SERVER_CERT, true},
    {"tls-version", MARIADB_OPT_TLS_VERSION, false},
};

// Matching ignores ASCII case and treats '_' as '-', so SSL_CA and ssl_ca both find ssl-ca.
// Returns null for any other key.
const TlsOption* TlsOptionNamed(std::string key) {
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c == '_') c = '-';
  }
  for (const auto& o : kTlsOptions)
    if (key == o.key) return &o;
  return nullptr;
}

// "key=value;key=value" into pairs; blank parts are skipped.
ConnParams ParsePairs(const std::string& text) {
  ConnParams out;
  size_t start = 0;
  // The loop runs while start <= size so a text without a final ';' still yields its last part.
  // "a=1;;b=2" gives a=1 and b=2, and empty text gives no pairs.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = Trim(text.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    // Only the first '=' splits, so a value may itself hold '=': k=a=b gives the key k and the
    // value a=b.
    const size_t eq = part.find('=');
    if (eq == std::string::npos)
      throw EError(std::string("拡張プロパティの「") + part + std::string("」に = がありません。"));
    out.emplace_back(Trim(part.substr(0, eq)), Trim(part.substr(eq + 1)));
  }
  return out;
}

// Returns the last pair with this key, so a later setting overrides an earlier one; null when the
// key is absent.
const std::string* Param(const ConnParams& p, const char* key) {
  const std::string* found = nullptr;
  for (const auto& kv : p)
    if (kv.first == key) found = &kv.second;
  return found;
}

}  // namespace

// Every extended property must name a TLS option and is stored under its canonical name; any other
// key throws. utf8mb4 is appended last.
ConnParams MysqlConnectParams(const Descriptor& d) {
  ConnParams p = ServerConnParams(d, "database");
  for (auto& [key, value] : ParsePairs(d.extendedProperties)) {
    const TlsOption* o = TlsOptionNamed(key);
    if (!o) throw EError(std::string("拡張プロパティの「") + key + std::string("」は MySQL の接続に使えません。"));
    p.emplace_back(o->key, value);
  }
  p.emplace_back("default-character-set", "utf8mb4");
  return p;
}

// The parameters as key=value; text for display, with the password value shown as ****.
std::string MysqlShownConnectionString(const ConnParams& params) {
  std::string out;
  for (const auto& [key, value] : params)
    out += key + "=" + (key == "password" ? std::string("****") : value) + ";";
  return out;
}

// Any exception from Close is swallowed so that none leaves the destructor.
MysqlConnection::~MysqlConnection() {
  try {
    Close();
  } catch (...) {
  }
}

// Any character set given in the target is dropped and utf8mb4 is appended instead. The connection
// opens with no login timeout.
void MysqlConnection::Open(const std::string& target) {
  ConnParams p;
  for (auto& [key, value] : ParsePairs(target))
    if (key != "default-character-set") p.emplace_back(key, value);
  p.emplace_back("default-character-set", "utf8mb4");
  Open(p, 0);
}

namespace {

// Connects `m` with the settings; the whole connect ends by the deadline
// (0: none). The library's own blocking connect bounds only parts of it, so
// it runs as a non-blocking one polled here. With `stop`, the connect ends
// (false, `stopped` set) within 50 ms of the mark being set.
bool ConnectWithin(MYSQL* m, const ConnParams& p, long long deadline, bool& timedOut,
                   const std::atomic<bool>* stop = nullptr, bool* stopped = nullptr) {
  // An absent key gives an empty string, which the connect call below passes as null, or as port
  // 0, so the library falls back to its defaults.
  auto text = [&](const char* key) -> std::string {
    const std::string* v = Param(p, key);
    return v ? std::string(*v) : std::string();
  };
  const std::string host = text("host"), user = text("user"), password = text("password"),
                    database = text("database"), port = text("port");
  for (const auto& [key, value] : p) {
    const TlsOption* o = TlsOptionNamed(key);
    if (!o) continue;
    if (o->flag) {
      // Only 1, true, TRUE and on switch a flag option on; any other value, such as 0 or yes, sets
      // it off.
      my_bool on = value == "1" || value == "true" || value == "TRUE" || value == "on";
      mysql_optionsv(m, o->option, &on);
    } else {
      const std::string v = std::string(value);
      mysql_optionsv(m, o->option, v.c_str());
    }
  }
  mysql_optionsv(m, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // In non-blocking mode the _start and _cont calls return a wait status instead of blocking the
  // thread.
  mysql_options(m, MYSQL_OPT_NONBLOCK, nullptr);
  const unsigned long flags = CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
  MYSQL* ret = nullptr;
  int status = mysql_real_connect_start(
      &ret, m, host.empty() ? nullptr : host.c_str(), user.empty() ? nullptr : user.c_str(),
      password.empty() ? nullptr : password.c_str(), database.empty() ? nullptr : database.c_str(),
      port.empty() ? 0u : static_cast<unsigned>(std::strtoul(port.c_str(), nullptr, 10)), nullptr,
      flags);
  timedOut = false;
  // A nonzero status means the library waits on its socket. Each pass polls for the events it
  // asked for, then resumes the connect with those that became ready.
  while (status) {
    pollfd pfd{mysql_get_socket(m), 0, 0};
    if (status & MYSQL_WAIT_READ) pfd.events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE) pfd.events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT) pfd.events |= POLLPRI;
    // The library's own wait (MYSQL_WAIT_TIMEOUT) ends at libraryUntil.
    const long long libraryUntil =
        (status & MYSQL_WAIT_TIMEOUT) ? NowMs() + static_cast<long long>(mysql_get_timeout_value_ms(m)) : -1;
    int ready = 0;
    for (;;) {
      if (stop && *stop) {
        if (stopped) *stopped = true;
        return false;
      }
      const long long now = NowMs();
      // With a stop flag, poll waits at most 50 ms so the flag is checked again. Otherwise it
      // waits without limit (-1) unless the deadline or the library's wait is shorter. With a stop
      // flag and 30 ms left to the deadline, the wait is 30 ms.
      long long wait = stop ? kConnectSliceMs : -1;
      if (deadline) {
        const long long left = deadline - now;
        if (left <= 0) {
          timedOut = true;
          return false;
        }
        wait = wait < 0 ? left : std::min(wait, left);
      }
      if (libraryUntil >= 0) {
        const long long left = libraryUntil - now;
        if (left <= 0) {
          // The library's own wait has run out, so the connect resumes with MYSQL_WAIT_TIMEOUT and
          // the library decides what follows.
          ready = MYSQL_WAIT_TIMEOUT;
          break;
        }
        wait = wait < 0 ? left : std::min(wait, left);
      }
      const int r = ::poll(&pfd, 1, static_cast<int>(wait));
      // A signal interrupted poll, so the waits are computed again and poll runs again.
      if (r < 0 && errno == EINTR) continue;
      if (r > 0) {
        // A hangup or socket error is passed on as readable, so the library reads and meets the
        // failure itself.
        if (pfd.revents & (POLLIN | POLLHUP | POLLERR)) ready |= MYSQL_WAIT_READ;
        if (pfd.revents & POLLOUT) ready |= MYSQL_WAIT_WRITE;
        if (pfd.revents & POLLPRI) ready |= MYSQL_WAIT_EXCEPT;
      }
      // Ready events, or a poll error with ready still 0, resume the library; only a poll that
      // timed out goes round again.
      if (r != 0) break;
      // Nothing yet: the stop, the deadline and the library's wait again.
    }
    status = mysql_real_connect_cont(&ret, m, ready);
  }
  // ret holds the handle when the connect succeeded and null when it failed.
  return ret != nullptr;
}

}  // namespace

// Does nothing when already connected. The library's connect timeout is set, and the deadline also
// bounds the whole connect: 10 seconds gives a deadline 10000 ms from now, and 0 gives none.
void MysqlConnection::Open(const ConnParams& params, int loginTimeoutSeconds) {
  if (mysql_) return;
  MYSQL* m = mysql_init(nullptr);
  if (!m) throw EDbError(std::string("データベースに接続できません。") + " (SQLSTATE 08001)", "08001");
  if (loginTimeoutSeconds > 0) {
    const unsigned t = static_cast<unsigned>(loginTimeoutSeconds);
    mysql_optionsv(m, MYSQL_OPT_CONNECT_TIMEOUT, &t);
  }
  const long long deadline = loginTimeoutSeconds > 0 ? NowMs() + loginTimeoutSeconds * 1000LL : 0;
  bool timedOut = false, stopped = false;
  if (!ConnectWithin(m, params, deadline, timedOut, &cancel_, &stopped)) {
    if (stopped) {
      mysql_close(m);
      throw ECancelled(std::string("接続を中止しました。"));
    }
    // A timeout reports SQLSTATE HYT00; any other failure takes the client's SQLSTATE through
    // ErrorOf.
    std::string state = "HYT00";
    const std::string text = timedOut ? ConnectTimeoutText(loginTimeoutSeconds) : ErrorOf(m, &state);
    mysql_close(m);
    throw EDbError(text, state);
  }
  // The handle, params and timeout are stored under the lock that Cancel takes when it copies
  // params_ and loginTimeout_.
  std::lock_guard<std::mutex> lock(cancelMutex_);
  mysql_ = m;
  params_ = params;
  loginTimeout_ = loginTimeoutSeconds;
}

void MysqlConnection::Close() {
  if (!mysql_) return;
  // Closes under cancelMutex_, the same lock Cancel and the running mark use.
  std::lock_guard<std::mutex> lock(cancelMutex_);
  mysql_close(mysql_);
  mysql_ = nullptr;
}

// The error is read before Close, because closing frees the handle the message comes from. A lost
// connection is closed, so the next Open connects again.
std::string MysqlConnection::TakeError(std::string* state) {
  const std::string text = ErrorOf(mysql_, state);
  if (IsConnectionLost(mysql_errno(mysql_))) Close();
  return text;
}

void MysqlConnection::Cancel() {
  // The flag is set first, so a connect in progress or a statement still being set up sees it even
  // when no server thread id is recorded.
  cancel_ = true;
  unsigned long id = 0;
  ConnParams params;
  int timeout = 0;
  {
    std::lock_guard<std::mutex> lock(cancelMutex_);
    id = runningThread_;
    params = params_;
    timeout = loginTimeout_;
  }
  // No statement is running, so the flag is the only thing to set.
  if (!id) return;
  // The statement's own connection is busy: the kill goes on another.
  MYSQL* k = mysql_init(nullptr);
  if (!k) return;
  bool timedOut = false;
  // The kill connection gets the login timeout, or 15 seconds when none was set. A failure to
  // connect or to kill is not reported.
  const long long deadline = NowMs() + (timeout > 0 ? timeout : 15) * 1000LL;
  if (ConnectWithin(k, params, deadline, timedOut)) {
    const std::string kill = "KILL QUERY " + std::to_string(id);
    mysql_real_query(k, kill.data(), kill.size());
  }
  mysql_close(k);
}

long long MysqlConnection::Run(const std::string& sql, RecordSet* set) {
  if (!mysql_) throw EError(std::string("接続が開かれていません。"));
  // The callback sets runningThread_ to this connection's server thread id when on and to 0 when
  // off; Cancel reads this id to choose what to kill.
  RunningMark running(cancelMutex_, cancel_, [this](bool on) {
    runningThread_ = on ? mysql_thread_id(mysql_) : 0;
  });
  const std::string utf8 = std::string(sql);
  if (mysql_real_query(mysql_, utf8.data(), utf8.size())) {
    std::string state;
    const std::string text = TakeError(&state);
    // A failure after a cancel is reported as cancelled, because KILL QUERY makes the running
    // query fail.
    if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
    throw EDbError(text, state);
  }
  long long changed = 0;
  std::string error, state;
  // How a column's bytes reach the set: as UTF-8 text, as raw bytes, or as the number a BIT value
  // holds.
  enum Kind : char { kText, kBinary, kBit };
  std::vector<Kind> kinds;
  std::vector<std::string> names;
  std::string bits;
  // One pass for each result of the multi-statement text. A result set is streamed, a statement
  // without one adds its affected rows, and the first error is kept while the loop goes on to the
  // next result.
  for (;;) {
    // mysql_use_result streams rows from the server instead of storing them, so every row must be
    // fetched before the next result can be read.
    if (MYSQL_RES* res = mysql_use_result(mysql_)) {
      const unsigned cols = mysql_num_fields(res);
      const MYSQL_FIELD* fields = mysql_fetch_fields(res);
      // Nothing is kept without a set or once a cancel has come, but the rows are still fetched to
      // the end.
      const bool keep = set && !cancel_;
      if (keep) {
        names.clear();
        kinds.clear();
        for (unsigned c = 0; c < cols; ++c) {
          const MYSQL_FIELD& f = fields[c];
          names.emplace_back(f.name, f.name_length);
          Kind k = kText;
          if (f.type == MYSQL_TYPE_BIT) k = kBit;
          else if (f.charsetnr == kBinaryCharset &&
                   (f.type == MYSQL_TYPE_TINY_BLOB || f.type == MYSQL_TYPE_MEDIUM_BLOB ||
                    f.type == MYSQL_TYPE_LONG_BLOB || f.type == MYSQL_TYPE_BLOB ||
                    f.type == MYSQL_TYPE_STRING || f.type == MYSQL_TYPE_VAR_STRING ||
                    f.type == MYSQL_TYPE_VARCHAR || f.type == MYSQL_TYPE_GEOMETRY))
            k = kBinary;
          kinds.push_back(k);
        }
        set->ResetUtf8(names);
      }
      while (MYSQL_ROW row = mysql_fetch_row(res)) {
        if (!keep || cancel_) continue;  // read to the end, kept or not
        const unsigned long* lengths = mysql_fetch_lengths(res);
        for (unsigned c = 0; c < cols; ++c) {
          if (!row[c]) {
            set->AppendNull(c);
            continue;
          }
          const std::string_view v(row[c], lengths[c]);
          switch (kinds[c]) {
            case kText: set->AppendUtf8Value(c, v); break;
            case kBinary: set->AppendBinaryValue(c, v); break;
            case kBit: {
              // A BIT value as its number, as BIT + 0 gives it.
              unsigned long long n = 0;
              // The bytes are read as a big-endian number: 0x01 0x02 gives 258.
              for (unsigned char b : v) n = n << 8 | b;
              bits = std::to_string(n);
              set->AppendValue(c, bits);
              break;
            }
          }
        }
        set->EndRow();
      }
      // An error met while fetching shows only after the rows end; only the first error is kept.
      if (mysql_errno(mysql_) && error.empty()) error = ErrorOf(mysql_, &state);
      mysql_free_result(res);
    } else if (mysql_field_count(mysql_) == 0) {
      const my_ulonglong n = mysql_affected_rows(mysql_);
      // A count of (my_ulonglong)-1, the client's value for an error, is not added.
      if (n != static_cast<my_ulonglong>(-1)) changed += static_cast<long long>(n);
    } else if (error.empty()) {
      error = ErrorOf(mysql_, &state);
    }
    // After a lost connection no further result can be read, so the loop stops.
    if (!error.empty() && IsConnectionLost(mysql_errno(mysql_))) break;
    // mysql_next_result gives -1 when no results remain, 0 when another follows, and more than 0
    // on an error.
    const int next = mysql_next_result(mysql_);
    if (next == -1) break;
    if (next > 0) {
      if (error.empty()) error = ErrorOf(mysql_, &state);
      break;
    }
  }
  if (!error.empty()) {
    if (IsConnectionLost(mysql_errno(mysql_))) Close();
    if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
    throw EDbError(error, state);
  }
  // A cancel that came in time throws even when every statement succeeded, so a cancelled run
  // never returns its count.
  if (cancel_) throw ECancelled(std::string("実行を中止しました。"));
  return changed;
}

void MysqlConnection::Execute(const std::string& sql, long long& rowsAffected, RecordSet* rows) {
  ExecuteText([&](RecordSet* set) { return Run(sql, set); }, rowsAffected, rows);
}

void MysqlConnection::OpenQuery(const std::string& sql, RecordSet& set) {
  OpenQueryText([&](RecordSet* s) { return Run(sql, s); }, set);
}

void MysqlConnection::RaiseCatalog(const char* call, const std::string& text) {
  throw EError(std::string("カタログを読めません（") + call + std::string("）。\n") + text);
}

CatalogTables MysqlConnection::Tables() {
  const char* call = "information_schema.TABLES";
  if (!mysql_) RaiseCatalog(call, std::string("接続が開かれていません。"));
  // Named and ordered as the ODBC catalog listed them: by name.
  const char* sql =
      "SELECT TABLE_NAME, CASE TABLE_TYPE WHEN 'BASE TABLE' THEN 'TABLE' ELSE TABLE_TYPE END "
      "FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() ORDER BY TABLE_NAME";
  // Every failure throws through RaiseCatalog with the call named; TakeError also closes a lost
  // connection.
  if (mysql_query(mysql_, sql)) RaiseCatalog(call, TakeError());
  MYSQL_RES* res = mysql_store_result(mysql_);
  if (!res) RaiseCatalog(call, TakeError());
  CatalogTables out;
  // A null cell becomes an empty string.
  while (MYSQL_ROW row = mysql_fetch_row(res))
    out.push_back({std::string(row[0] ? row[0] : ""), std::string(row[1] ? row[1] : "")});
  mysql_free_result(res);
  return out;
}

CatalogColumns MysqlConnection::Columns(const std::string& table) {
  const char* call = "mysql_fetch_fields";
  if (!mysql_) RaiseCatalog(call, std::string("接続が開かれていません。"));
  // The server describes the columns of a query that reads no row.
  std::string name = std::string(table), quoted = "`";
  // The name is quoted with backticks and each backtick in it doubled, so a`b becomes `a``b`.
  for (char c : name) {
    if (c == '`') quoted += '`';
    quoted += c;
  }
  // LIMIT 0 gives the columns' metadata without reading any row.
  const std::string sql = "SELECT * FROM " + quoted + "` LIMIT 0";
  if (mysql_real_query(mysql_, sql.data(), sql.size())) {
    // The code is read before TakeError, which may close the connection.
    const unsigned code = mysql_errno(mysql_);
    const std::string text = TakeError();
    if (code == 1146 || code == 1103)  // no such table, a name no table can have
      RaiseCatalog(call, std::string("テーブル「") + table + std::string("」はカタログにありません。\n") + text);
    RaiseCatalog(call, text);
  }
  MYSQL_RES* res = mysql_store_result(mysql_);
  if (!res) RaiseCatalog(call, TakeError());
  CatalogColumns out;
  const unsigned cols = mysql_num_fields(res);
  const MYSQL_FIELD* fields = mysql_fetch_fields(res);
  for (unsigned c = 0; c < cols; ++c) {
    const MYSQL_FIELD& f = fields[c];
    // The number of bytes per character in the column's character set, or 1 when it is unknown; it
    // turns byte lengths into character counts.
    unsigned maxLen = 1;
    if (const MARIADB_CHARSET_INFO* info = mariadb_get_charset_by_nr(f.charsetnr))
      maxLen = info->char_maxlen ? info->char_maxlen : 1;
    CatalogColumn col = MysqlColumnType(static_cast<int>(f.type), f.length, f.decimals, f.flags,
                                        f.charsetnr, maxLen);
    col.name = std::string(std::string_view(f.name, f.name_length));
    out.push_back(std::move(col));
  }
  mysql_free_result(res);
  return out;
}

// Turns the client's field type, length, decimals, flags and character set into a type code and
// three figures for ColumnShape. Text lengths are counted in characters and binary lengths in
// bytes.
CatalogColumn MysqlColumnType(int fieldType, unsigned long length, unsigned decimals, unsigned flags,
                              unsigned charsetNr, unsigned charMaxLen) {
  enum {
    kSmallInt = 2, kInteger = 3, kSingle = 4, kDouble = 5, kBoolean = 11, kDecimal = 14,
    kTinyInt = 16, kUnsignedTinyInt = 17, kUnsignedSmallInt = 18, kUnsignedInt = 19, kBigInt = 20,
    kUnsignedBigInt = 21, kBinary = 128, kWChar = 130, kDBDate = 133, kDBTime = 134,
    kDBTimeStamp = 135, kVarWChar = 202, kLongVarWChar = 203, kVarBinary = 204,
    kLongVarBinary = 205,
  };
  const auto set = ColumnShape;
  const bool isUnsigned = flags & UNSIGNED_FLAG;
  const bool binary = charsetNr == kBinaryCharset;
  // Characters from bytes; the largest length (LONGTEXT, JSON) is kept as
  // it is, as the server caps it.
  const int64_t chars = length == 0xFFFFFFFFul
                            ? static_cast<int64_t>(length)
                            : static_cast<int64_t>(length / (charMaxLen ? charMaxLen : 1));
  // Fractional seconds range from 0 to 6; any larger decimals value is taken as no fraction.
  const int fraction = decimals <= 6 ? static_cast<int>(decimals) : 0;
  switch (static_cast<enum_field_types>(fieldType)) {
    case MYSQL_TYPE_TINY:
      return isUnsigned ? set(kUnsignedTinyInt, 1, 3, 0) : set(kTinyInt, 1, 3, 0);
    case MYSQL_TYPE_SHORT:
      return isUnsigned ? set(kUnsignedSmallInt, 2, 5, 0) : set(kSmallInt, 2, 5, 0);
    case MYSQL_TYPE_INT24:
      return isUnsigned ? set(kUnsignedInt, 4, 8, 0) : set(kInteger, 4, 7, 0);
    case MYSQL_TYPE_LONG:
      return isUnsigned ? set(kUnsignedInt, 4, 10, 0) : set(kInteger, 4, 10, 0);
    case MYSQL_TYPE_LONGLONG:
      return isUnsigned ? set(kUnsignedBigInt, 8, 20, 0) : set(kBigInt, 8, 19, 0);
    case MYSQL_TYPE_YEAR:
      return set(kSmallInt, 2, 4, 0);
    case MYSQL_TYPE_FLOAT:
      return set(kSingle, 4, 7, 0);
    case MYSQL_TYPE_DOUBLE:
      return set(kDouble, 8, 15, 0);
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: {
      // The length counts the digits, a point and a sign.
      long long digits = static_cast<long long>(length) - (decimals ? 1 : 0) - (isUnsigned ? 0 : 1);
      return set(kDecimal, 0, static_cast<int>(digits > 0 ? digits : 0), static_cast<int>(decimals));
    }
    case MYSQL_TYPE_BIT:
      // BIT(1) is a boolean; a wider BIT is bytes, rounded up: BIT(12) gives 2.
      if (length == 1) return set(kBoolean, 1, 1, 0);
      return set(kBinary, static_cast<int64_t>((length + 7) / 8), 0, 0);
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return set(kDBDate, 6, 10, 0);
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return set(kDBTime, 6, 8, fraction);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      // DATETIME(3) gives 23, which is 19 plus a point and three digits; with no fraction it gives
      // 19.
      return set(kDBTimeStamp, 16, fraction ? 20 + fraction : 19, fraction);
    case MYSQL_TYPE_STRING:
      // With the binary character set the length is already in bytes, so it is kept as it is.
      if (binary) return set(kBinary, static_cast<int64_t>(length), 0, 0);
      return set(kWChar, chars, 0, 0);  // CHAR, ENUM and SET
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
      if (binary) return set(kVarBinary, static_cast<int64_t>(length), 0, 0);
      return set(kVarWChar, chars, 0, 0);
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_GEOMETRY:
      if (binary) return set(kLongVarBinary, static_cast<int64_t>(length), 0, 0);
      return set(kLongVarWChar, chars, 0, 0);
    case MYSQL_TYPE_JSON:
      return set(kLongVarWChar, chars, 0, 0);
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
      return set(kVarWChar, chars, 0, 0);
    default:
      return set(kVarWChar, chars, 0, 0);
  }
}

}  // namespace tolvane
