#include "data/cAdo.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

#include "data/ConnectionStop.h"
#include "data/FileSourceLoader.h"
#include "data/OdbcConnectionString.h"
#include "data/RouteModules.h"
#include "data/SqliteConnection.h"
#include "platform/Encoding.h"
#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"

namespace tolvane {
namespace {

CreateDatabaseQuestion& Question() {
  static CreateDatabaseQuestion question;
  return question;
}

enum class Route { Sqlite, FileSource, Postgres, Mysql, Odbc };

// How a type is reached: SQLite in the program, a data file read into an
// in-memory SQLite database, the servers' own client libraries, or the ODBC
// driver manager.
Route RouteOf(SourceCode code, FileSourceKind& kind) {
  switch (code) {
    case SourceCode::SQLite:
      return Route::Sqlite;
    case SourceCode::Excel97:
    case SourceCode::Excel2000:
    case SourceCode::Excel2007:
      kind = FileSourceKind::Excel;
      return Route::FileSource;
    case SourceCode::TextCsv:
      kind = FileSourceKind::Csv;
      return Route::FileSource;
    case SourceCode::Html:
      kind = FileSourceKind::Html;
      return Route::FileSource;
    case SourceCode::PostgreSql:
      return Route::Postgres;
    case SourceCode::MySql:
      return Route::Mysql;
    case SourceCode::None:
    case SourceCode::Access97:
    case SourceCode::Access2000:
    case SourceCode::Access2007:
    case SourceCode::OracleMicrosoft:
    case SourceCode::OracleOracle:
    case SourceCode::SqlServer:
    case SourceCode::Odbc:
    case SourceCode::Outlook:
      return Route::Odbc;
  }
  return Route::Odbc;
}

}  // namespace

CreateDatabaseQuestion SetCreateDatabaseQuestion(CreateDatabaseQuestion question) {
  return std::exchange(Question(), std::move(question));
}

bool CreateMissingDatabase(SourceCode code, const Descriptor& fields, MissingDatabase missing, bool& create) {
  create = false;
  FileSourceKind kind = FileSourceKind::Csv;
  if (RouteOf(code, kind) != Route::Sqlite) return true;
  const std::string& path = fields.dataSource;
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) == 0) return true;
  if (missing == MissingDatabase::Create) {
    create = true;
  } else if (missing == MissingDatabase::Ask && Question()) {
    if (!Question()(path)) return false;
    create = true;
  }
  return true;
}

std::unique_ptr<IConnection> OpenConnectionFor(SourceCode code, const std::string& typeName,
                                               const Descriptor& fields, MissingDatabase missing,
                                               ConnectionStop* stop) {
  FileSourceKind kind = FileSourceKind::Csv;
  std::unique_ptr<IConnection> connection;
  switch (RouteOf(code, kind)) {
    case Route::Sqlite: {
      bool create = false;
      if (!CreateMissingDatabase(code, fields, missing, create)) return nullptr;
      connection = std::make_unique<SqliteConnection>(create);
      connection->Open(fields.dataSource);
      break;
    }
    case Route::FileSource: {
      // A load stops (ECancelled) at the stop's cancel.
      connection = std::make_unique<SqliteConnection>(std::make_unique<FileSourceLoader>(kind));
      StopScope scope(stop, connection.get());
      connection->Open(fields.dataSource);
      break;
    }
    case Route::Postgres:
      // The connect is polled in the module: a cancel stops it at once
      // (ECancelled).
      connection.reset(LoadRoute(RouteModule::Postgres).open({fields, {}, GetLoginTimeout(), stop}));
      break;
    case Route::Mysql:
      connection.reset(LoadRoute(RouteModule::Mysql).open({fields, {}, GetLoginTimeout(), stop}));
      break;
    case Route::Odbc:
      // A server that does not answer is waited for no longer than the
      // login timeout of the settings; the driver manager's connect cannot
      // be stopped before.
      connection.reset(LoadRoute(RouteModule::Odbc)
                           .open({fields, OdbcConnectionStringFor(code, typeName, fields, GetExeDir()),
                                  GetLoginTimeout(), nullptr}));
      break;
  }
  return connection;
}

std::string ShownConnectionString(SourceCode code, const Descriptor& fields) {
  // The client libraries' own forms, the password masked; the rest as
  // built for every type.
  if (code == SourceCode::PostgreSql) return LoadRoute(RouteModule::Postgres).shownConnectionString(fields);
  if (code == SourceCode::MySql) return LoadRoute(RouteModule::Mysql).shownConnectionString(fields);
  return BuildConnectionString(code, fields, GetExeDir());
}

const char* OpenCallOf(SourceCode code) {
  FileSourceKind kind = FileSourceKind::Csv;
  switch (RouteOf(code, kind)) {
    case Route::Sqlite:
      return "sqlite3_open_v2";
    case Route::FileSource:
      return "";  // a reader of the file: its error names the file
    case Route::Postgres:
      return "PQconnectStartParams";
    case Route::Mysql:
      return "mysql_real_connect";
    case Route::Odbc:
      return "SQLDriverConnect";
  }
  return "SQLDriverConnect";
}

cAdo::cAdo(const std::string& descriptor) : fields_(ParseDescriptor(descriptor)) {
  typeCode_ = TypeCodeOf(fields_.provider, fields_.extendedProperties);
  typeName_ = TypeNameOf(fields_.provider, fields_.extendedProperties);
}

// A close that fails here has no one to tell: the connection is gone either way.
cAdo::~cAdo() { (void)Disconnect(); }

DbStatus cAdo::Connect(MissingDatabase missing) {
  if (IsConnected()) return {};
  try {
    std::optional<ConnectRequest> request = PrepareConnect(missing);
    if (!request) return DbStatus::Cancel({});  // the user said no: nothing to show
    Adopt(OpenRequested(*request, nullptr));
    return {};
  } catch (const std::exception& e) {
    return DbStatus::Of(e);
  }
}

std::optional<ConnectRequest> cAdo::PrepareConnect(MissingDatabase missing) {
  connectionString_ = ShownConnectionString(typeCode_, fields_);
  bool create = false;
  if (!CreateMissingDatabase(typeCode_, fields_, missing, create)) return std::nullopt;
  // Asked once, here: the open never asks.
  return ConnectRequest{typeCode_, typeName_, fields_,
                        create ? MissingDatabase::Create : MissingDatabase::Refuse};
}

std::unique_ptr<IConnection> OpenRequested(const ConnectRequest& request, ConnectionStop* stop) {
  auto connection = OpenConnectionFor(request.code, request.typeName, request.fields, request.missing, stop);
  if (!connection) throw ECancelled(std::string());
  return connection;
}

void cAdo::Adopt(std::unique_ptr<IConnection> connection) {
  if (IsConnected()) return;  // the connection given is closed with its owner
  connection_ = std::move(connection);
}

DbStatus cAdo::Disconnect() {
  if (!IsConnected()) return {};
  try {
    connection_->Close();
    return {};
  } catch (const std::exception& e) {
    return DbStatus::Of(e);
  }
}

template <typename Run>
StatementRun cAdo::Timed(const std::string& sql, Run run) {
  // Last statement and elapsed time are set before anything can fail.
  lastSql_ = sql;
  elapsed_ = 0;
  StatementRun out;
  try {
    auto t0 = std::chrono::steady_clock::now();
    out.rowsAffected = run();
    auto t1 = std::chrono::steady_clock::now();
    elapsed_ = std::chrono::duration<double>(t1 - t0).count();
    out.elapsed = elapsed_;
  } catch (const std::exception& e) {
    out.status = DbStatus::Of(e);
  }
  return out;
}

StatementRun cAdo::OpenQuery(const std::string& sql, RecordSet& dataSet) {
  return Timed(sql, [&] {
    if (!connection_) throw EError(std::string("接続が開かれていません。"));
    connection_->OpenQuery(sql, dataSet);
    return dataSet.RowsAffected();
  });
}

StatementRun cAdo::ExecuteCommand(const std::string& sql, int& rowsAffected, RecordSet* set) {
  StatementRun out = Timed(sql, [&] {
    if (!connection_) throw EError(std::string("接続が開かれていません。"));
    long long rows = 0;
    connection_->Execute(sql, rows, set);
    return rows;
  });
  if (out) rowsAffected = static_cast<int>(out.rowsAffected);
  return out;
}

}  // namespace tolvane
