#include "data/cAdo.h"

#include <sys/stat.h>

#include <chrono>
#include <utility>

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

std::unique_ptr<IConnection> OpenConnectionFor(SourceCode code, const std::string& typeName,
                                               const Descriptor& fields, MissingDatabase missing) {
  FileSourceKind kind = FileSourceKind::Csv;
  std::unique_ptr<IConnection> connection;
  switch (RouteOf(code, kind)) {
    case Route::Sqlite: {
      const std::string& path = fields.dataSource;
      struct stat st {};
      bool create = false;
      if (!path.empty() && ::stat(std::string(path).c_str(), &st) != 0) {
        if (missing == MissingDatabase::Create) {
          create = true;
        } else if (missing == MissingDatabase::Ask && Question()) {
          if (!Question()(path)) return nullptr;
          create = true;
        }
      }
      connection = std::make_unique<SqliteConnection>(create);
      connection->Open(path);
      break;
    }
    case Route::FileSource:
      connection = std::make_unique<SqliteConnection>(std::make_unique<FileSourceLoader>(kind));
      connection->Open(fields.dataSource);
      break;
    case Route::Postgres:
      connection.reset(LoadRoute(RouteModule::Postgres).open({fields, {}, GetLoginTimeout()}));
      break;
    case Route::Mysql:
      connection.reset(LoadRoute(RouteModule::Mysql).open({fields, {}, GetLoginTimeout()}));
      break;
    case Route::Odbc:
      // A server that does not answer is waited for no longer than the
      // login timeout of the settings.
      connection.reset(LoadRoute(RouteModule::Odbc)
                           .open({fields, OdbcConnectionStringFor(code, typeName, fields, GetExeDir()),
                                  GetLoginTimeout()}));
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
    connectionString_ = ShownConnectionString(typeCode_, fields_);
    auto connection = OpenConnectionFor(typeCode_, typeName_, fields_, missing);
    if (!connection) return DbStatus::Cancel({});  // the user said no: nothing to show
    connection_ = std::move(connection);
    return {};
  } catch (const std::exception& e) {
    return DbStatus::Of(e);
  }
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
