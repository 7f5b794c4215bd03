/*
 * Makes a first-run sample on demand: when no settings file is found, it creates a fresh SQLite
 * sample database next to the program, fills it from a fixed script, saves a session for it and
 * makes sure an empty SQL history exists. Each failure is shown to the user as it happens, so
 * callers only get true or false.
 */
#include "run/SampleDatabase.h"

#include <sys/stat.h>
#include <unistd.h>

#include "data/cAdo.h"
#include "data/cAdoSessions.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "settings/Fbrenmoini.h"
#include "settings/Fpath.h"
#include "platform/cFileIO.h"

namespace tolvane {

bool CreateSampleIfFirstRun(bool* created) {
  // Cleared first, so every early return, including the nothing-to-do one, leaves it false.
  if (created) *created = false;
  struct stat st {};
  // Any successful stat of the settings file counts as "not the first run".
  if (::stat(GetIniFileName().c_str(), &st) == 0) return true;
  const std::string db = ExeDirFile("sample.db");
  ::unlink(db.c_str());
  // The same descriptor is used to connect and to save the session, so the saved entry reopens
  // this file.
  const std::string descriptor = "{SQLite3 ODBC Driver}," + std::string(db) + ",,,";
  cAdo ado(descriptor);
  // The sample is ours to make: nobody is asked.
  // Its callers only learn yes or no: the reason is shown here.
  auto failed = [](const DbStatus& status) {
    if (status) return false;
    ShowException(status.Message());
    return true;
  };
  // A failed connect stops here before any statement runs.
  if (failed(ado.Connect(MissingDatabase::Create))) return false;
  const char* script[] = {
      "CREATE TABLE 社員 (社員番号 INTEGER PRIMARY KEY, 氏名 TEXT NOT NULL, 部署番号 INTEGER, "
      "入社日 TEXT, 給与 INTEGER, 備考 TEXT)",
      "CREATE TABLE 部署 (部署番号 INTEGER PRIMARY KEY, 部署名 TEXT NOT NULL, 所在地 TEXT)",
      "INSERT INTO 部署 VALUES (10, '総務部', '東京'), (20, '営業部', '大阪'), "
      "(30, '開発部', '福岡'), (40, '企画部', NULL)",
      "INSERT INTO 社員 VALUES "
      "(1001, '山田 太郎', 10, '2015-04-01', 420000, NULL), "
      "(1002, '佐藤 花子', 20, '2016-10-01', 380000, '大阪支店から異動'), "
      "(1003, '鈴木 一郎', 30, '2018-04-01', 450000, NULL), "
      "(1004, '高橋 美咲', 30, '2020-04-01', 360000, 'ﾃﾚﾜｰｸ'), "
      "(1005, '田中 健', 20, '2021-07-15', NULL, '試用期間中'), "
      "(1006, '伊藤 さくら', NULL, '2024-04-01', 300000, NULL)",
      "CREATE TABLE 商品 (商品コード TEXT PRIMARY KEY, 商品名 TEXT, 単価 REAL, 在庫数 INTEGER)",
      "INSERT INTO 商品 VALUES ('A-001', 'ボールペン（黒）', 120.0, 350), "
      "('A-002', 'ノート A4', 180.5, 120), ('B-010', '電卓', 1980.0, NULL), "
      "('C-100', '付箋 75×75', 240.0, 0)",
  };
  // Each statement stops the whole setup on its first failure, so the database may keep the tables
  // made before it.
  for (const char* sql : script) {
    int rows = 0;
    if (failed(ado.ExecuteCommand(std::string(sql), rows).status)) return false;
  }
  (void)failed(ado.Disconnect());
  WriteConnect("1", FormatSavedEntry(std::string("サンプル"), true, descriptor));
  // An empty history, so that the first start has one to read.
  const std::string history = ExeDirFile("SQLHistory.Dat");
  // An existing history file is left as it is.
  if (::stat(history.c_str(), &st) != 0) {
    try {
      cFileIO::WritePrivateFileAtomic(history, "");
    } catch (const EError& e) {
      ShowException(e.what());
      return false;
    }
  }
  // Set only once every step has succeeded.
  if (created) *created = true;
  return true;
}

}  // namespace tolvane
