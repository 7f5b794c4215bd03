// Excel workbooks, CSV folders and HTML pages as data sources: real files
// made by the tests, queried with SQL through cAdo.
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <thread>

#include "data/cAdo.h"
#include "sqltext/cText.h"
#include "support/TestSupport.h"

using namespace tolvane;
using test::S;

namespace {

constexpr const char* kCsv = "Microsoft.Jet.OLEDB.4.0,%s,,,Text";
constexpr const char* kHtml = "Microsoft.Jet.OLEDB.4.0,%s,,,HTML Import";
constexpr const char* kXls = "Microsoft.Jet.OLEDB.4.0,%s,,,Excel 8.0";
constexpr const char* kXlsx = "Microsoft.ACE.OLEDB.12.0,%s,,,Excel 12.0";

class FileSource : public test::HomeTest {
 protected:
  static std::string Descriptor(const char* form, const std::string& path) {
    std::string d = form;
    return d.replace(d.find("%s"), 2, path);
  }
  std::string Messages() const {
    std::string all;
    for (const auto& m : shown.messages) all += std::string(m) + "\n";
    return all;
  }
  // The whole result as text: header line, then rows; NULL shows as <NULL>.
  std::string Grid(cAdo& ado, const std::string& sql) {
    RecordSet set;
    if (!ado.OpenQuery(sql, set)) return "FAILED: " + Messages();
    std::string out;
    for (int f = 0; f < set.FieldCount(); ++f) out += (f ? "|" : "") + set.FieldName(f);
    out += "\n";
    for (size_t r = 0; r < set.RowCount(); ++r) {
      for (int f = 0; f < set.FieldCount(); ++f) {
        if (f) out += "|";
        out += set.IsNull(r, static_cast<size_t>(f)) ? std::string("<NULL>")
                                                     : std::string(set.Value(r, static_cast<size_t>(f)));
      }
      out += "\n";
    }
    return out;
  }
  // Files are written in UTF-8 here; the expected grids are CP932.
  void Write(const std::string& path, const std::string& bytes) { test::WriteFile(path, bytes); }
};

// ---------- CSV folders ----------

TEST_F(FileSource, CsvFolderTablesByBothNamesWithQuotingAndCodes) {
  const std::string dir = home.File("csv");
  ::mkdir(dir.c_str(), 0755);
  // Shift-JIS, with quoted commas, doubled quotes, a line break and empties.
  Write(dir + "/sales.csv", test::Sjis("コード,名前,金額,\r\n"
                              "001,\"山田, 太郎\",1200,x\r\n"
                              "002,\"言う \"\"はい\"\"\r\n次\",,\r\n"
                              "\r\n"
                              "003,,-3.5,y,extra\r\n"));
  // EUC-JP, and UTF-8 with a byte-order mark, as .txt.
  Write(dir + "/euc.txt", cText::SjisToEuc(test::Sjis("品名,数\n東京タワー,1\n")));
  Write(dir + "/bom.csv", "\xEF\xBB\xBF" "都市,人口\n大阪,2.7e6\n");
  Write(dir + "/ignored.dat", "a,b\n1,2\n");
  cAdo ado(Descriptor(kCsv, dir));
  ASSERT_TRUE(ado.Connect()) << Messages();
  EXPECT_EQ(Grid(ado, "SELECT * FROM [sales#csv]"),
            S("コード|名前|金額|F4|F5\n"
              "001|山田, 太郎|1200|x|<NULL>\n"
              "002|言う \"はい\"\r\n次|<NULL>|<NULL>|<NULL>\n"
              "003|<NULL>|-3.5|y|extra\n"));
  // A column of numbers is numeric; codes with leading zeros stay text.
  EXPECT_EQ(Grid(ado, "SELECT sum(" + S("金額") + "), typeof(" + S("コード") + ") FROM [sales.csv]"),
            S("sum(金額)|typeof(コード)\n1196.5|text\n"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM [euc#txt]"), S("品名|数\n東京タワー|1\n"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM [bom.csv]"), S("都市|人口\n大阪|2700000\n"));
  EXPECT_NE(Grid(ado, "SELECT * FROM [ignored#dat]").find("FAILED"), std::string::npos);
  // The catalog lists one table per file.
  CatalogTables tables = ado.GetConnection()->Tables();
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].name, "bom#csv");
  EXPECT_EQ(tables[0].type, "TABLE");
  EXPECT_EQ(tables[2].name, "sales#csv");
  CatalogColumns cols = ado.GetConnection()->Columns("sales#csv");
  ASSERT_EQ(cols.size(), 5u);
  EXPECT_EQ(cols[0].type, 202);  // text
  EXPECT_EQ(cols[2].type, 5);    // numbers: Double
}

TEST_F(FileSource, SourcesAreReadOnlyAndReadAgainWhenTheFileChanges) {
  const std::string dir = home.File("csv");
  ::mkdir(dir.c_str(), 0755);
  const std::string file = dir + "/t.csv";
  Write(file, "id,v\n1,a\n");
  cAdo ado(Descriptor(kCsv, dir));
  ASSERT_TRUE(ado.Connect()) << Messages();
  for (const char* sql : {"INSERT INTO [t#csv] VALUES (2, 'b')", "UPDATE [t#csv] SET v = 'z'",
                          "DELETE FROM [t.csv]", "CREATE TABLE n (x)", "DROP TABLE [t#csv]"}) {
    shown.messages.clear();
    int rows = -7;
    EXPECT_FALSE(ado.ExecuteCommand(sql, rows)) << sql;
    EXPECT_EQ(rows, -7);
    ASSERT_EQ(shown.messages.size(), 1u) << sql;
    EXPECT_NE(shown.messages[0].find(S("読み取り専用")), std::string::npos) << Messages();
  }
  EXPECT_EQ(test::ReadFile(file), "id,v\n1,a\n");
  EXPECT_EQ(Grid(ado, "SELECT * FROM [t#csv]"), "id|v\n1|a\n");
  // Edited on disk (same size, so the time stamp alone tells), then F5.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  Write(file, "id,v\n2,b\n");
  EXPECT_EQ(Grid(ado, "SELECT * FROM [t#csv]"), "id|v\n2|b\n");
  Write(dir + "/new.csv", "k\n9\n");
  EXPECT_EQ(Grid(ado, "SELECT * FROM [new.csv]"), "k\n9\n");
  // A broken edit keeps the last good data and says what is wrong.
  Write(file, "id,v\n3,\"open\n");
  shown.messages.clear();
  EXPECT_NE(Grid(ado, "SELECT * FROM [t#csv]").find("FAILED"), std::string::npos);
  Write(file, "id,v\n4,d\n");
  EXPECT_EQ(Grid(ado, "SELECT * FROM [t#csv]"), "id|v\n4|d\n");
}

// ---------- HTML ----------

TEST_F(FileSource, HtmlTablesByCaptionOrNumber) {
  const std::string page = home.File("page.html");
  Write(page,
        "<html><head><meta charset=\"utf-8\"><title>t</title></head><body>\n"
        "<table><caption> 売上 一覧 </caption>\n"
        "<tr><th>月</th><th colspan=\"2\">金額</th><th></th></tr>\n"
        "<tr><td>1月</td><td>100</td><td>  a\n  <b>b</b> </td><td></td></tr>\n"
        "<tr><td>2月<br>末</td><td>200</td><td>c</td>\n"  // an unclosed row
        "</table>\n"
        "<p>text<table border=1><tr><td>名前</td><td>内</td></tr>\n"
        "<tr><td>山田</td><td>x<table><tr><td>入れ子</td></tr><tr><td>n</td></tr></table></td></tr>\n"
        "</table></body></html>\n");
  cAdo ado(Descriptor(kHtml, page));
  ASSERT_TRUE(ado.Connect()) << Messages();
  EXPECT_EQ(Grid(ado, "SELECT * FROM [" + S("売上 一覧") + "]"),
            S("月|金額|金額_3|F4\n1月|100|a b|<NULL>\n2月 末|200|c|<NULL>\n"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM Table2"), S("名前|内\n山田|x\n"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM Table3"), S("入れ子\nn\n"));
  CatalogTables tables = ado.GetConnection()->Tables();
  ASSERT_EQ(tables.size(), 3u);
}

// ---------- Excel ----------

// A workbook with a Japanese sheet: header with an empty cell, numbers,
// dates, booleans, empty cells; a second sheet.
void MakeWorkbook(const std::string& path, bool inlineStrings) {
  lxw_workbook_options options = {};
  options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  lxw_format* date = workbook_add_format(wb);
  format_set_num_format(date, "yyyy/mm/dd");
  lxw_format* stamp = workbook_add_format(wb);
  format_set_num_format(stamp, "yyyy/mm/dd hh:mm:ss");
  lxw_worksheet* ws = workbook_add_worksheet(wb, "売上");
  // The used range starts at B2.
  worksheet_write_string(ws, 1, 1, "社員", nullptr);
  worksheet_write_string(ws, 1, 2, "金額", nullptr);
  worksheet_write_string(ws, 1, 4, "日付", nullptr);
  worksheet_write_string(ws, 1, 5, "備考", nullptr);
  worksheet_write_string(ws, 2, 1, "山田", nullptr);
  worksheet_write_number(ws, 2, 2, 1200, nullptr);
  worksheet_write_number(ws, 2, 3, 1, nullptr);
  lxw_datetime d1 = {2024, 4, 1, 0, 0, 0};
  worksheet_write_datetime(ws, 2, 4, &d1, date);
  worksheet_write_boolean(ws, 2, 5, 1, nullptr);
  worksheet_write_string(ws, 3, 1, "佐藤", nullptr);
  worksheet_write_number(ws, 3, 2, 0.1, nullptr);
  lxw_datetime d2 = {2025, 12, 31, 13, 5, 9};
  worksheet_write_datetime(ws, 3, 4, &d2, stamp);
  worksheet_write_string(ws, 3, 5, "メモ", nullptr);
  lxw_worksheet* second = workbook_add_worksheet(wb, "Sheet2");
  worksheet_write_string(second, 0, 0, "a", nullptr);
  worksheet_write_number(second, 1, 0, 3.25, nullptr);
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}


class Workbook : public FileSource {
 protected:
  // libfreexl does not read the booleans of .xls files: they are empty.
  void Expect(cAdo& ado, bool booleans = true) {
    EXPECT_EQ(Grid(ado, "SELECT * FROM [" + S("売上$") + "]"),
              S("社員|金額|F3|日付|備考\n"
                "山田|1200|1|2024-04-01|") + (booleans ? "TRUE" : "<NULL>") + S("\n"
                "佐藤|0.1|<NULL>|2025-12-31 13:05:09|メモ\n"));
    EXPECT_EQ(Grid(ado, "SELECT a * 2 FROM [Sheet2$]"), "a * 2\n6.5\n");
    CatalogTables tables = ado.GetConnection()->Tables();
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].name, "Sheet2$");
    EXPECT_EQ(tables[1].name, S("売上$"));
    EXPECT_EQ(tables[1].type, "TABLE");
    CatalogColumns cols = ado.GetConnection()->Columns(S("売上$"));
    ASSERT_EQ(cols.size(), 5u);
    EXPECT_EQ(cols[1].type, 5);    // numbers
    EXPECT_EQ(cols[3].type, 135);  // dates
    EXPECT_EQ(cols[4].type, 202);  // text
  }
};

TEST_F(Workbook, XlsxWithSharedAndInlineStrings) {
  for (bool inlineStrings : {false, true}) {
    const std::string path = home.File(inlineStrings ? "inline.xlsx" : "shared.xlsx");
    MakeWorkbook(path, inlineStrings);
    cAdo ado(Descriptor(kXlsx, path));
    ASSERT_TRUE(ado.Connect()) << Messages();
    Expect(ado);
  }
}

TEST_F(Workbook, XlsMadeByLibreOffice) {
  const char* soffice = "/usr/bin/soffice";
  if (::access(soffice, X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  MakeWorkbook(home.File("book.xlsx"), false);
  // A private profile, so that a LibreOffice running elsewhere does not meet this one.
  auto r = test::RunProgram(soffice, {"-env:UserInstallation=file://" + home.File("lo-profile"),
                                      "--headless", "--convert-to", "xls", "--outdir", home.path(),
                                      home.File("book.xlsx")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The same workbook as Excel 97 and as Excel 2000 (both .xls).
  for (const char* form : {kXls, "Microsoft.Jet.OLEDB.4.0,%s,,,Excel 97"}) {
    cAdo ado(Descriptor(form, home.File("book.xls")));
    ASSERT_TRUE(ado.Connect()) << Messages();
    Expect(ado, false);
  }
}

// ---------- Bad files ----------

TEST_F(FileSource, BadFilesAreNamedWithWhatIsWrong) {
  const std::string dir = home.File("bad");
  ::mkdir(dir.c_str(), 0755);
  Write(home.File("text.xlsx"), "just text, not a workbook");
  MakeWorkbook(home.File("good.xlsx"), false);
  std::string zip = test::ReadFile(home.File("good.xlsx"));
  Write(home.File("cut.xlsx"), zip.substr(0, zip.size() / 2));
  Write(home.File("notable.html"), "<html><body><p>no tables here</p></body></html>");
  Write(dir + "/open.csv", "a,b\n1,2\n3,\"never\nclosed\n4,5\n");
  struct {
    const char* form;
    std::string path;
    const char* says;
  } cases[] = {
      {kXlsx, home.File("text.xlsx"), "は Excel のブック (.xls, .xlsx) ではありません。"},
      {kXlsx, home.File("cut.xlsx"), "は壊れています"},
      {kXls, home.File("none.xls"), "は存在しません。"},
      {kHtml, home.File("notable.html"), "は表 (<table>) を含んでいません。"},
      {kCsv, dir, "の 3 行目で引用符 (\") が閉じていません。"},
      {kCsv, home.File("text.xlsx"), "はフォルダではありません。"},
  };
  for (const auto& c : cases) {
    shown.messages.clear();
    cAdo ado(Descriptor(c.form, c.path));
    EXPECT_FALSE(ado.Connect()) << c.path;
    ASSERT_EQ(shown.messages.size(), 1u) << c.path;
    const std::string& m = shown.messages[0];
    EXPECT_NE(m.find(S("ファイル ") + c.path.substr(0, c.path.rfind('/'))), std::string::npos) << Messages();
    EXPECT_NE(m.find(S(c.says)), std::string::npos) << Messages();
  }
}

}  // namespace
