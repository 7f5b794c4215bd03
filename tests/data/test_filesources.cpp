// Excel workbooks, CSV folders and HTML pages as data sources: real files
// made by the tests, queried with SQL through cAdo.
#include <gsf/gsf.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <cstring>

#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "data/FileSourceLoader.h"
#include "data/cAdo.h"
#include "filesources/CsvReader.h"
#include "filesources/HtmlReader.h"
#include "filesources/SheetGrid.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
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
  // The whole result as text: header line, then rows; NULL shows as <NULL>.
  std::string Grid(cAdo& ado, const std::string& sql) {
    RecordSet set;
    if (const StatementRun run = ado.OpenQuery(sql, set); !run) return "FAILED: " + run.status.Message();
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
  ASSERT_TRUE(test::Ok(ado.Connect()));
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
  ASSERT_TRUE(test::Ok(ado.Connect()));
  for (const char* sql : {"INSERT INTO [t#csv] VALUES (2, 'b')", "UPDATE [t#csv] SET v = 'z'",
                          "DELETE FROM [t.csv]", "CREATE TABLE n (x)", "DROP TABLE [t#csv]"}) {
    int rows = -7;
    const StatementRun run = ado.ExecuteCommand(sql, rows);
    EXPECT_EQ(run.status.GetKind(), DbStatus::Kind::Failed) << sql;
    EXPECT_EQ(rows, -7);
    EXPECT_NE(run.status.Message().find(S("読み取り専用")), std::string::npos) << run.status.Message();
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
  EXPECT_NE(Grid(ado, "SELECT * FROM [t#csv]").find("FAILED"), std::string::npos);
  Write(file, "id,v\n4,d\n");
  EXPECT_EQ(Grid(ado, "SELECT * FROM [t#csv]"), "id|v\n4|d\n");
}

TEST_F(FileSource, CsvNumbersStayExactAndHeadersKeepTheirBlanks) {
  const std::string dir = home.File("csv");
  ::mkdir(dir.c_str(), 0755);
  // id: whole numbers up to the 64-bit limits; big and huge: a value a
  // double would change (20 digits, out of range) keeps the column as text.
  Write(dir + "/n.csv", " id ,big,huge,amount\n"
                        "9223372036854775807,12345678901234567890,1e400,1.5\n"
                        "-9223372036854775808,1,2,2.25\n"
                        "3,3,1e5,3\n");
  cAdo ado(Descriptor(kCsv, dir));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  EXPECT_EQ(Grid(ado, "SELECT * FROM [n#csv]"),
            " id |big|huge|amount\n"
            "9223372036854775807|12345678901234567890|1e400|1.5\n"
            "-9223372036854775808|1|2|2.25\n"
            "3|3|1e5|3\n");
  EXPECT_EQ(Grid(ado, "SELECT typeof(\" id \"), typeof(big), typeof(huge), typeof(amount), "
                      "\" id \" - 1 FROM [n#csv] WHERE \" id \" > 3"),
            "typeof(\" id \")|typeof(big)|typeof(huge)|typeof(amount)|\" id \" - 1\n"
            "integer|text|text|real|9223372036854775806\n");
  CatalogColumns cols = ado.GetConnection()->Columns("n#csv");
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[0].name, " id ");
  EXPECT_EQ(cols[1].type, 202);  // text
  EXPECT_EQ(cols[3].type, 5);    // Double
}

TEST_F(FileSource, ALargeCsvIsStoredInPartsWithTheKindsOfTheWholeFile) {
  // 150,000 rows go in three parts. What only the last rows show decides
  // each column's type for all: a fraction makes `n` a NUMBER column, a
  // number a double would change keeps `code` text, a word keeps `mixed` text.
  const std::string dir = home.File("csv");
  ::mkdir(dir.c_str(), 0755);
  std::string csv = "id,n,code,mixed\n";
  for (int i = 1; i <= 150000; ++i) {
    const std::string s = std::to_string(i);
    csv += s + "," + (i == 149999 ? "0.5" : s) + "," + (i == 150000 ? "12345678901234567890" : s) + "," +
           (i == 150000 ? S("東京") : s) + "\n";
  }
  Write(dir + "/big.csv", csv);
  cAdo ado(Descriptor(kCsv, dir));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  EXPECT_EQ(Grid(ado, "SELECT count(*), sum(id), typeof(id), typeof(n), typeof(code), typeof(mixed) "
                      "FROM [big#csv] WHERE id = 1"),
            "count(*)|sum(id)|typeof(id)|typeof(n)|typeof(code)|typeof(mixed)\n1|1|integer|integer|text|text\n");
  EXPECT_EQ(Grid(ado, "SELECT count(*), sum(id), max(n) FROM [big.csv]"),
            "count(*)|sum(id)|max(n)\n150000|11250075000|150000\n");
  EXPECT_EQ(Grid(ado, "SELECT n, code, mixed FROM [big#csv] WHERE id >= 149999"),
            S("n|code|mixed\n0.5|149999|149999\n150000|12345678901234567890|東京\n"));
  CatalogColumns cols = ado.GetConnection()->Columns("big#csv");
  ASSERT_EQ(cols.size(), 4u);
  EXPECT_EQ(cols[1].type, 5);    // Double
  EXPECT_EQ(cols[2].type, 202);  // text
}

// A CSV file is read a piece at a time: wherever the pieces are cut (in a
// character, a quoted line break, a doubled quote, a "\r\n", a long field),
// the table is the one the whole text gives, in every code; an unclosed
// quote names the same line.
TEST_F(FileSource, ACsvFileReadInPiecesOfAnySizeIsTheWholeText) {
  const std::string text =
      "名前,\"数, 量\",備考\r\n"
      "\"山田\r\n太郎\",12,\"言う \"\"はい\"\"\"\r\n"
      "\r\n"
      "東京都千代田区,-3.5,\"\"\r\n"
      "\"\"\"\",1e3,x\"y\r\n"
      "𠮷野家,007," + std::string(70, 'L') + "\n"
      "末尾,4,\"閉じて\"\"\"";
  struct Code {
    const char* name;
    std::string bytes;
  };
  const Code codes[] = {{"UTF-8", text},
                        {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
                        {"Shift-JIS", Utf8ToCp932(text)},
                        {"EUC-JP", Utf8ToEucJp(text)},
                        {"UTF-8 with a bad byte", text + "\n\x80"},
                        {"a cut last line", "a,b\r\n1,2\r"},
                        {"unclosed", "a,b\n1,2\n3,\"x\ny\n"}};
  const std::string path = home.File("pieces.csv");
  auto collect = [](std::vector<SourceTable>& into) {
    return [&into](SourceTable&& t) { into.push_back(std::move(t)); };
  };
  auto same = [](const std::vector<SourceTable>& a, const std::vector<SourceTable>& b) {
    if (a.size() != b.size()) return testing::AssertionFailure() << a.size() << " parts, not " << b.size();
    for (size_t p = 0; p < a.size(); ++p) {
      if (a[p].fields != b[p].fields || a[p].Rows() != b[p].Rows() || a[p].continues != b[p].continues)
        return testing::AssertionFailure() << "part " << p << " differs in shape";
      for (size_t c = 0; c < a[p].Columns(); ++c) {
        if (a[p].columnKinds[c].number != b[p].columnKinds[c].number ||
            a[p].columnKinds[c].integer != b[p].columnKinds[c].integer)
          return testing::AssertionFailure() << "kinds of column " << c;
        for (size_t r = 0; r < a[p].Rows(); ++r)
          if (a[p].Kind(r, c) != b[p].Kind(r, c) || a[p].Text(r, c) != b[p].Text(r, c))
            return testing::AssertionFailure() << "cell " << r << "," << c << ": " << a[p].Text(r, c);
      }
    }
    return testing::AssertionSuccess();
  };
  for (const Code& code : codes) {
    SCOPED_TRACE(code.name);
    Write(path, code.bytes);
    std::vector<SourceTable> whole;
    std::string wholeError;
    try {
      ReadCsvParts(code.bytes, "t#csv", path, nullptr, collect(whole), 2);
    } catch (const EError& e) {
      wholeError = e.what();
    }
    if (std::string(code.name) == "unclosed") EXPECT_NE(wholeError.find("3 行目"), std::string::npos) << wholeError;
    else ASSERT_EQ(wholeError, "");
    for (size_t piece = 1; piece <= 40; ++piece) {
      SCOPED_TRACE("pieces of " + std::to_string(piece));
      std::vector<SourceTable> pieces;
      std::string error;
      try {
        ReadCsvFileParts(path, "t#csv", nullptr, collect(pieces), 2, piece);
      } catch (const EError& e) {
        error = e.what();
      }
      ASSERT_EQ(error, wholeError);
      ASSERT_TRUE(same(pieces, whole));
    }
  }
  // The readings agree with what was written.
  Write(path, Utf8ToCp932(text));
  std::vector<SourceTable> parts;
  ReadCsvFileParts(path, "t#csv", nullptr, collect(parts), 100, 3);
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].fields, (std::vector<std::string>{"名前", "数, 量", "備考"}));
  ASSERT_EQ(parts[0].Rows(), 5u);
  EXPECT_EQ(parts[0].Text(0, 0), "山田\r\n太郎");
  EXPECT_EQ(parts[0].Text(0, 2), "言う \"はい\"");
  EXPECT_EQ(parts[0].Kind(1, 2), CellKind::Null);
  EXPECT_EQ(parts[0].Text(2, 0), "\"");
  EXPECT_EQ(parts[0].Text(2, 2), "x\"y");
  EXPECT_EQ(parts[0].Text(3, 0), "〓野家");  // Shift-JIS cannot hold 𠮷
  EXPECT_EQ(parts[0].Text(4, 2), "閉じて\"");
}

// A load that runs again for a query (the file changed) shows its progress
// to the status bar and stops on the run's cancel, keeping the data it had.
TEST_F(FileSource, ReloadShowsProgressAndStopsOnCancel) {
  const std::string dir = home.File("csv");
  ::mkdir(dir.c_str(), 0755);
  Write(dir + "/t.csv", "a,b\n1,x\n");
  cAdo ado(Descriptor(kCsv, dir));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  EXPECT_FALSE(FileSourceLoader::Current().active);
  std::string big = "a,b\n";
  for (int i = 0; i < 3'000'000; ++i) big += std::to_string(i) + ",text " + std::to_string(i) + "\n";
  Write(dir + "/t.csv", big);
  DbStatus stopped;
  std::thread run([&] {
    RecordSet set;
    stopped = ado.OpenQuery("SELECT count(*) FROM [t#csv]", set).status;
  });
  // The load publishes rows read; then the run is cancelled as Esc does.
  FileSourceLoader::Status s;
  for (int i = 0; i < 20000 && !(s = FileSourceLoader::Current()).rows; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(s.active);
  EXPECT_GT(s.rows, 0u);
  EXPECT_GE(s.percent, 0);
  ado.Cancel();
  run.join();
  EXPECT_TRUE(stopped.IsCancelled()) << stopped.Message();  // a cancel is no failure to show
  EXPECT_FALSE(FileSourceLoader::Current().active);
  ado.ResetCancel();
  // The data read before stays until a load completes; the next one does.
  Write(dir + "/t.csv", "a,b\n2,y\n");
  EXPECT_EQ(Grid(ado, "SELECT * FROM [t#csv]"), "a|b\n2|y\n");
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
  ASSERT_TRUE(test::Ok(ado.Connect()));
  EXPECT_EQ(Grid(ado, "SELECT * FROM [" + S("売上 一覧") + "]"),
            S("月|金額|金額_3|F4\n1月|100|a b|<NULL>\n2月 末|200|c|<NULL>\n"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM Table2"), S("名前|内\n山田|x\n"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM Table3"), S("入れ子\nn\n"));
  CatalogTables tables = ado.GetConnection()->Tables();
  ASSERT_EQ(tables.size(), 3u);
}

// A page is parsed as it is read, with no tree: a long table goes into its
// table in parts, rows without cells left out, an all-empty row kept as
// NULLs and its width counted; a load told to stop stops with nothing passed on.
TEST_F(FileSource, HtmlOfManyRowsIsReadAsItComesAndStopsWhenTold) {
  const std::string page = home.File("long.html");
  std::string html = "<html><body><table><tr><th>n</th><th></th><th colspan=2>名前</th></tr>\n";
  for (int i = 1; i <= 70000; ++i) {
    html += "<tr><td>" + std::to_string(i) + "</td><td></td><td>名前" + std::to_string(i % 7) + "</td></tr>\n";
    if (i % 1000 == 0) html += "<tr></tr>\n";
  }
  html += "<tr><td></td><td></td><td></td><td> </td><td></td></tr></table></body></html>\n";
  Write(page, html);
  cAdo ado(Descriptor(kHtml, page));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  EXPECT_EQ(Grid(ado, "SELECT count(*), sum(n), count(F2), count(" + S("名前") + "), max(F5) FROM Table1"),
            S("count(*)|sum(n)|count(F2)|count(名前)|max(F5)\n70001|2450035000|0|70000|<NULL>\n"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM Table1 WHERE rowid IN (1, 70000, 70001)"),
            S("n|F2|名前|名前_4|F5\n1|<NULL>|名前1|<NULL>|<NULL>\n70000|<NULL>|名前0|<NULL>|<NULL>\n"
              "<NULL>|<NULL>|<NULL>|<NULL>|<NULL>\n"));
  LoadProgress stop;
  stop.cancel = true;
  size_t passed = 0;
  EXPECT_THROW(ReadHtmlFile(page, &stop, [&](SourceTable&&) { ++passed; }), ECancelled);
  EXPECT_EQ(passed, 0u);
  // Rows of wide empty cells alone would make a table of 60,000,000 NULLs: refused, naming the table.
  std::string wide = "<table>";
  for (int i = 0; i < 60000; ++i) wide += "<tr><td colspan=1000></td></tr>";
  Write(page, wide + "</table>");
  try {
    ReadHtmlFile(page, nullptr, [&](SourceTable&&) { ++passed; });
    ADD_FAILURE() << "read";
  } catch (const EError& e) {
    EXPECT_NE(std::string(e.what()).find("の表「Table1」の使用範囲が大きすぎます (60000 行 × 1000 列)"), std::string::npos)
        << e.what();
  }
}

// Pages that declare no encoding, as many Japanese pages are saved, read in
// the code their bytes are in; a declaration, even a wrong-looking one, is the
// page's own and wins.
TEST_F(FileSource, HtmlWithoutACharsetIsReadInTheCodeOfItsBytes) {
  const std::string body = "<html><body><table><tr><th>日付</th><th>名前</th></tr>"
                           "<tr><td>2024-01-15</td><td>山田 太郎</td></tr></table></body></html>";
  struct {
    const char* file;
    std::string bytes;
  } cases[] = {
      {"utf8.html", body},
      {"bom.html", "\xEF\xBB\xBF" + body},
      {"sjis.html", cText::Encode(body, kCodeSjis, false)},
      {"euc.html", cText::Encode(body, kCodeEuc, false)},
      {"meta.html", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">" +
                        cText::Encode(body, kCodeSjis, false)},
  };
  for (const auto& c : cases) {
    Write(home.File(c.file), c.bytes);
    cAdo ado(Descriptor(kHtml, home.File(c.file)));
    ASSERT_TRUE(test::Ok(ado.Connect())) << c.file;
    EXPECT_EQ(Grid(ado, "SELECT * FROM Table1"), S("日付|名前\n2024-01-15|山田 太郎\n")) << c.file;
  }
}

TEST_F(FileSource, HtmlNestedDeeperThanTheBoundIsSaidSo) {
  // 80 tables one in another (240 elements deep) are all read; 100,000 pass
  // the parser's bound of 256 and the page is refused saying so.
  auto nested = [](int n) {
    std::string page = "<html><body>";
    for (int i = 0; i < n; ++i) page += "<table><tr><td>v";
    return page + "</body></html>";
  };
  Write(home.File("80.html"), nested(80));
  cAdo ok(Descriptor(kHtml, home.File("80.html")));
  ASSERT_TRUE(test::Ok(ok.Connect()));
  EXPECT_EQ(ok.GetConnection()->Tables().size(), 80u);
  Write(home.File("deep.html"), nested(100000));
  cAdo deep(Descriptor(kHtml, home.File("deep.html")));
  const DbStatus refused = deep.Connect();
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.Message().find("は入れ子が深すぎます (要素の深さが 256 を超えています)"), std::string::npos)
      << refused.Message();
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


// The cells of a sheet, given in any order, come out in parts that join to
// the sheet's used range: the first used row the field names, the last value
// written at a position kept, every value's text and kind as given (whole
// numbers are kept packed, so "007", "+7", "-0" and the edges of 64 bits
// must come back as written), each column's kinds those of the whole sheet.
TEST(SheetGridParts, JoinToTheUsedRangeInAnyOrder) {
  const std::vector<std::string> values = {
      "0", "-7", "120", "9223372036854775807", "-9223372036854775808", "9223372036854775808",
      "007", "+7", "-0", "1.0", "1e3", S("東京都"), "x", std::string(3u << 20, 'L')};
  struct Case {
    const char* name;
    uint32_t rows, cols;
    int order;  // 0 row order, 1 reversed, 2 shuffled with positions written twice
    size_t partRows;
  };
  const Case cases[] = {{"one row of names", 1, 4, 0, 3},       {"in order", 40, 7, 0, 3},
                        {"reversed", 40, 7, 1, 4},             {"shuffled, twice", 30, 5, 2, 7},
                        {"many pieces", 40000, 9, 0, 65536},    {"many pieces, shuffled", 9000, 9, 2, 1000}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    struct Put {
      uint32_t row, col;
      CellKind kind;
      std::string text;
    };
    std::vector<Put> puts;
    for (uint32_t r = 0; r < c.rows; ++r)
      for (uint32_t col = 0; col < c.cols; ++col) {
        if (rng() % 4 == 0) continue;  // gaps: NULL cells
        const std::string& v = values[rng() % (values.size() - (c.rows > 100 ? 1 : 0))];
        const CellKind kind = rng() % 3 == 0 ? CellKind::Text : CellKind::Number;
        puts.push_back({r + 5, col + 2, kind, v});
      }
    if (c.order == 1) std::reverse(puts.begin(), puts.end());
    if (c.order == 2) {
      std::shuffle(puts.begin(), puts.end(), rng);
      for (size_t i = 0; i < puts.size() / 3; ++i) puts.push_back({puts[i].row, puts[i].col, CellKind::Text, "again"});
    }
    SheetGrid grid;
    std::map<std::pair<uint32_t, uint32_t>, std::pair<CellKind, std::string>> last;
    uint32_t r0 = UINT32_MAX, r1 = 0, c0 = UINT32_MAX, c1 = 0;
    for (const Put& p : puts) {
      grid.Add(p.row, p.col, p.kind, p.text);
      last[{p.row, p.col}] = {p.kind, p.text};
      r0 = std::min(r0, p.row), r1 = std::max(r1, p.row), c0 = std::min(c0, p.col), c1 = std::max(c1, p.col);
    }
    std::vector<SourceTable> parts;
    grid.Build("T$", "/x.xlsx", [&](SourceTable&& t) { parts.push_back(std::move(t)); }, c.partRows);
    EXPECT_EQ(grid.Cells(), 0u);  // given up as the parts went
    ASSERT_FALSE(parts.empty());
    const size_t width = c1 - c0 + 1;
    size_t row = r0 + 1;
    std::vector<ColumnKinds> kinds(width);
    std::vector<std::string> header(width);
    for (const auto& [at, v] : last) {
      if (at.first != r0) kinds[at.second - c0].Add(v.first);
      else header[at.second - c0] = v.second;
    }
    const std::vector<std::string> fields = FieldNames(header);
    for (size_t i = 0; i < parts.size(); ++i) {
      const SourceTable& t = parts[i];
      EXPECT_EQ(t.continues, i > 0);
      ASSERT_EQ(t.Columns(), width);
      EXPECT_LE(t.Rows(), c.partRows);
      EXPECT_EQ(t.fields, fields);
      ASSERT_EQ(t.columnKinds.size(), width);
      for (size_t col = 0; col < width; ++col) {
        EXPECT_EQ(t.columnKinds[col].number, kinds[col].number);
        EXPECT_EQ(t.columnKinds[col].any, kinds[col].any);
      }
      for (size_t r = 0; r < t.Rows(); ++r, ++row)
        for (size_t col = 0; col < width; ++col) {
          auto v = last.find({static_cast<uint32_t>(row), static_cast<uint32_t>(c0 + col)});
          if (v == last.end()) {
            ASSERT_EQ(t.Kind(r, col), CellKind::Null) << row << "," << col;
          } else {
            ASSERT_EQ(t.Kind(r, col), v->second.first) << row << "," << col;
            ASSERT_EQ(t.Text(r, col), v->second.second) << row << "," << col;
          }
        }
    }
    EXPECT_EQ(row, r1 + 1u);
  }
}

// A sheet past 65,536 rows goes into its table in parts: every row arrives,
// and values only the last rows hold decide the column types for all.
TEST_F(FileSource, ALargeSheetIsStoredInPartsWithTheKindsOfTheWholeSheet) {
  const std::string path = home.File("big.xlsx");
  lxw_workbook_options options = {};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* wb = workbook_new_opt(path.c_str(), &options);
  lxw_worksheet* ws = workbook_add_worksheet(wb, "大");
  worksheet_write_string(ws, 0, 0, "id", nullptr);
  worksheet_write_string(ws, 0, 1, "n", nullptr);
  worksheet_write_string(ws, 0, 2, "mixed", nullptr);
  for (int i = 1; i <= 150000; ++i) {
    worksheet_write_number(ws, i, 0, i, nullptr);
    worksheet_write_number(ws, i, 1, i == 149999 ? 0.5 : i, nullptr);
    if (i == 150000) worksheet_write_string(ws, i, 2, "東京", nullptr);
    else worksheet_write_number(ws, i, 2, i, nullptr);
  }
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  cAdo ado(Descriptor(kXlsx, path));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  const std::string table = "[" + S("大$") + "]";
  EXPECT_EQ(Grid(ado, "SELECT count(*), sum(id), max(n) FROM " + table),
            "count(*)|sum(id)|max(n)\n150000|11250075000|150000\n");
  EXPECT_EQ(Grid(ado, "SELECT typeof(id), typeof(n), typeof(mixed) FROM " + table + " WHERE id = 1"),
            "typeof(id)|typeof(n)|typeof(mixed)\ninteger|integer|text\n");
  EXPECT_EQ(Grid(ado, "SELECT n, mixed FROM " + table + " WHERE id >= 149999"),
            S("n|mixed\n0.5|149999\n150000|東京\n"));
  CatalogColumns cols = ado.GetConnection()->Columns(S("大$"));
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(cols[1].type, 5);    // Double
  EXPECT_EQ(cols[2].type, 202);  // text
}

class Workbook : public FileSource {
 protected:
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
    ASSERT_TRUE(test::Ok(ado.Connect()));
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
    ASSERT_TRUE(test::Ok(ado.Connect()));
    Expect(ado);
  }
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t b = 0;
  while (b < text.size()) {
    size_t e = text.find('\n', b);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(b, e - b));
    b = e + 1;
  }
  return out;
}

// An .xlsx put together part by part.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, text] : parts) {
    zip_source_t* src = zip_source_buffer(z, text.data(), text.size(), 0);
    ASSERT_GE(zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
  }
  ASSERT_EQ(zip_close(z), 0);
}

const char* kRels =
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"r2\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/chartsheet\" Target=\"chartsheets/sheet1.xml\"/>"
    "</Relationships>";
std::string Sheet(const std::string& rows) {
  return "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" + rows +
         "</sheetData></worksheet>";
}

TEST_F(FileSource, XlsxEscapesChartSheetsEmptyIndexesElapsedTimesAndTheDateSystem) {
  const std::string path = home.File("hand.xlsx");
  WriteZip(path, {
      {"xl/workbook.xml",
       "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<workbookPr date1904=\"1\"/><sheets>"
       "<sheet name=\"a_x005F_b_x0041_\" sheetId=\"1\" r:id=\"r1\"/>"
       "<sheet name=\"Chart\" sheetId=\"2\" r:id=\"r2\"/></sheets>"
       // As Excel for Mac writes it: an extension's own workbookPr, without the date system.
       "<extLst><ext uri=\"{79F54976-1DA5-4618-B147-4CDE4B953A38}\" "
       "xmlns:x14=\"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main\">"
       "<x14:workbookPr defaultImageDpi=\"32767\"/></ext></extLst></workbook>"},
      {"xl/_rels/workbook.xml.rels", kRels},
      {"xl/styles.xml",
       "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><cellXfs>"
       "<xf numFmtId=\"0\"/><xf numFmtId=\"46\"/><xf numFmtId=\"14\"/></cellXfs></styleSheet>"},
      {"xl/sharedStrings.xml",
       "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
       "<si><t>line_x000D__x000A_next</t></si><si><t>k</t></si></sst>"},
      {"xl/worksheets/sheet1.xml",
       Sheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c><c r=\"B1\" t=\"inlineStr\"><is><t>v_x0031_</t></is></c>"
             "<c r=\"C1\" t=\"inlineStr\"><is><t>d</t></is></c></row>"
             "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" s=\"1\"><v>10.632060185185185</v></c>"
             "<c r=\"C2\" s=\"2\"><v>41175</v></c></row>"
             "<row r=\"3\"><c r=\"A3\" t=\"s\"><v></v></c><c r=\"B3\" t=\"s\"/></row>")},
      {"xl/chartsheets/sheet1.xml", "<chartsheet/>"},
  });
  cAdo ado(Descriptor(kXlsx, path));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  CatalogTables tables = ado.GetConnection()->Tables();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].name, "a_bA$");
  // The third row's cells are empty: it is outside the used range.
  // 41175 counts from 1904: 2016-09-24 (from 1900 it would be 2012-09-23).
  EXPECT_EQ(Grid(ado, "SELECT * FROM [a_bA$]"), "k|v1|d\nline\r\nnext|255:10:10|2016-09-24\n");
}

// Runs tolvane-cli on a data source: only its own words on standard error.
TEST_F(FileSource, LibraryMessagesNeverReachStandardError) {
  // A text node past libxml2's 10 MB bound, bytes that are not UTF-8, and
  // nesting past the HTML bound.
  const std::string huge = home.File("huge.xlsx"), badUtf8 = home.File("bad.xlsx");
  const std::string wb =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"S\" sheetId=\"1\" r:id=\"r1\"/></sheets></workbook>";
  WriteZip(huge, {{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", kRels},
                  {"xl/worksheets/sheet1.xml",
                   Sheet("<row><c t=\"inlineStr\"><is><t>" + std::string(11 << 20, 'x') + "</t></is></c></row>")}});
  WriteZip(badUtf8, {{"xl/workbook.xml", wb}, {"xl/_rels/workbook.xml.rels", kRels},
                     {"xl/worksheets/sheet1.xml", Sheet("<row><c t=\"inlineStr\"><is><t>\xFF\xFE</t></is></c></row>")}});
  std::string deep = "<html><body>";
  for (int i = 0; i < 300; ++i) deep += "<div>";
  Write(home.File("deep.html"), deep + "<table><tr><td>x</td></tr></table>\xFF</body></html>");
  struct {
    const char* form;
    std::string path;
  } cases[] = {{kXlsx, huge}, {kXlsx, badUtf8}, {kHtml, home.File("deep.html")}};
  for (const auto& c : cases) {
    auto r = test::RunProgram(TOLVANE_CLI_PATH, {"tables", "--descriptor", Descriptor(c.form, c.path)});
    EXPECT_NE(r.exitCode, 0) << c.path;
    // Our message naming the file, and no line of anyone else.
    EXPECT_NE(r.err.find("ファイル " + c.path), std::string::npos) << r.err;
    for (const std::string& line : Lines(r.err))
      EXPECT_TRUE(line.rfind("tolvane-cli: ", 0) == 0 || line.rfind("ファイル " + c.path, 0) == 0) << line;
    // libxml2 writes "<file>:<line>: parser error : ..." when left to itself.
    EXPECT_EQ(r.err.find(" error : "), std::string::npos) << r.err;
  }
}

// ---------- .xls record by record ----------

// A workbook stream put together record by record (BIFF8, or BIFF5 with
// 8-bit strings), written into a compound document with libgsf.
struct Biff {
  static std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
  static std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }
  static std::string F64(double d) {
    std::string out(8, '\0');
    std::memcpy(out.data(), &d, 8);
    return out;
  }
  static std::string Rec(unsigned type, const std::string& data) { return U16(type) + U16(static_cast<unsigned>(data.size())) + data; }
  // A BIFF8 string of one-byte characters with a 16-bit count.
  static std::string Str(const std::string& latin1) { return U16(static_cast<unsigned>(latin1.size())) + '\0' + latin1; }
  static std::string Cell(unsigned row, unsigned col, unsigned xf) { return U16(row) + U16(col) + U16(xf); }
  static std::string Bof(bool biff8, unsigned kind) {
    return Rec(0x0809, U16(biff8 ? 0x0600 : 0x0500) + U16(kind) + std::string(biff8 ? 12 : 4, '\0'));
  }
  static std::string Eof() { return Rec(0x000A, ""); }

  struct Sheet {
    std::string name;  // as its BOUNDSHEET holds it (BIFF8: count, flags, chars)
    unsigned type;     // 0 worksheet, 1 macro, 2 chart
    std::string body;  // records between BOF and EOF
    unsigned bofKind;
  };
  // Globals (without BOF, BOUNDSHEETs and EOF), then the sheets.
  static std::string Book(bool biff8, const std::string& globals, const std::vector<Sheet>& sheets) {
    size_t size = Bof(biff8, 5).size() + globals.size() + Eof().size();
    for (const auto& s : sheets) size += 4 + 6 + s.name.size();
    std::string bounds;
    size_t at = size;
    for (const auto& s : sheets) {
      bounds += Rec(0x0085, U32(static_cast<uint32_t>(at)) + '\0' + static_cast<char>(s.type) + s.name);
      at += Bof(biff8, s.bofKind).size() + s.body.size() + Eof().size();
    }
    std::string out = Bof(biff8, 5) + globals + bounds + Eof();
    for (const auto& s : sheets) out += Bof(biff8, s.bofKind) + s.body + Eof();
    return out;
  }
  static void Write(const std::string& path, const std::string& stream, const std::string& bytes) {
    gsf_init();
    GsfOutput* file = gsf_output_stdio_new(path.c_str(), nullptr);
    ASSERT_NE(file, nullptr);
    GsfOutfile* ole = gsf_outfile_msole_new(file);
    GsfOutput* child = gsf_outfile_new_child(ole, stream.c_str(), FALSE);
    ASSERT_TRUE(gsf_output_write(child, bytes.size(), reinterpret_cast<const guint8*>(bytes.data())));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(ole));
    g_object_unref(ole);
    g_object_unref(file);
  }
};

TEST_F(FileSource, XlsRecordsOfEveryKind) {
  using B = Biff;
  // Styles: 0 general, 1 a date, 2 elapsed hours (built in), 3 elapsed minutes.
  std::string globals = B::Rec(0x0042, B::U16(1200)) + B::Rec(0x0022, B::U16(1)) +
                        B::Rec(0x041E, B::U16(164) + B::Str("yyyy\\-mm\\-dd")) +
                        B::Rec(0x041E, B::U16(165) + B::Str("[mm]:ss"));
  for (unsigned fmt : {0u, 164u, 46u, 165u}) globals += B::Rec(0x00E0, B::U16(0) + B::U16(fmt) + std::string(16, '\0'));
  // Shared strings; the third starts in one-byte characters and goes on in
  // a CONTINUE record as UTF-16 ("ab" then U+65E5 U+672C).
  const std::string sst = B::U32(3) + B::U32(3) + B::Str("name") + B::Str("value") + B::U16(4) + '\0' + "ab";
  globals += B::Rec(0x00FC, sst) + B::Rec(0x003C, std::string("\x01\xE5\x65\x2C\x67", 5));
  std::string cells = B::Rec(0x00FD, B::Cell(0, 0, 0) + B::U32(0)) + B::Rec(0x00FD, B::Cell(0, 1, 0) + B::U32(1));
  auto row = [&](unsigned r, const std::string& label, const std::string& value) {
    cells += B::Rec(0x0204, B::Cell(r, 0, 0) + B::Str(label)) + value;
  };
  row(1, "number", B::Rec(0x0203, B::Cell(1, 1, 0) + B::F64(0.1)));
  row(2, "rk int", B::Rec(0x027E, B::Cell(2, 1, 0) + B::U32((static_cast<uint32_t>(-1234) << 2) | 2)));
  row(3, "rk cents", B::Rec(0x027E, B::Cell(3, 1, 0) + B::U32((12345u << 2) | 3)));
  row(4, "sst", B::Rec(0x00FD, B::Cell(4, 1, 0) + B::U32(2)));
  row(5, "true", B::Rec(0x0205, B::Cell(5, 1, 0) + std::string("\x01\x00", 2)));
  row(6, "error", B::Rec(0x0205, B::Cell(6, 1, 0) + std::string("\x2A\x01", 2)));
  const std::string tail = B::U16(0) + B::U32(0) + B::U16(0);  // grbit, chn, no tokens
  row(7, "f number", B::Rec(0x0006, B::Cell(7, 1, 0) + B::F64(42.5) + tail));
  row(8, "f text", B::Rec(0x0006, B::Cell(8, 1, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + tail) +
                       B::Rec(0x04BC, std::string(10, '\0')) + B::Rec(0x0207, B::Str("cached")));
  row(9, "f bool", B::Rec(0x0006, B::Cell(9, 1, 0) + std::string("\x01\0\x01\0\0\0\xFF\xFF", 8) + tail));
  row(10, "f error", B::Rec(0x0006, B::Cell(10, 1, 0) + std::string("\x02\0\x07\0\0\0\xFF\xFF", 8) + tail));
  row(11, "f empty", B::Rec(0x0006, B::Cell(11, 1, 0) + std::string("\x03\0\0\0\0\0\xFF\xFF", 8) + tail));
  // 1904 system: serial 0 is 1904-01-01.
  row(12, "date", B::Rec(0x0203, B::Cell(12, 1, 1) + B::F64(45000)));
  row(13, "hours", B::Rec(0x0203, B::Cell(13, 1, 2) + B::F64(10.632060185185185)));
  row(14, "minutes", B::Rec(0x0203, B::Cell(14, 1, 3) + B::F64(10.632060185185185)));
  row(15, "blank", B::Rec(0x0201, B::Cell(15, 1, 0)) + B::Rec(0x00BE, B::U16(15) + B::U16(1) + B::U16(0) + B::U16(0) + B::U16(2)));
  // MULRK: columns 1 and 2 of row 16.
  row(16, "mulrk", B::Rec(0x00BD, B::U16(16) + B::U16(1) + B::U16(0) + B::U32((7u << 2) | 2) + B::U16(0) +
                                       B::U32((8u << 2) | 2) + B::U16(2)));
  // A time of day alone, in the 1904 system as in the other.
  row(17, "time", B::Rec(0x0203, B::Cell(17, 1, 1) + B::F64(0.5)));
  const std::string chartBody = B::Rec(0x1002, std::string(16, '\0'));
  const std::string book = B::Book(true, globals,
      {{std::string("\x03\x01\xC7\x30\xFC\x30\xBF\x30", 8) /* データ */, 0, cells + B::Bof(true, 0x20) + chartBody + B::Eof(), 0x10},
       {std::string("\x05\x00", 2) + "Chart", 2, chartBody, 0x20},
       {std::string("\x06\x00", 2) + "Dialog", 0, B::Rec(0x0081, B::U16(0x0010)) + B::Rec(0x0204, B::Cell(0, 0, 0) + B::Str("x")), 0x10},
       {std::string("\x05\x00", 2) + "Macro", 1, B::Rec(0x0204, B::Cell(0, 0, 0) + B::Str("y")), 0x40}});
  const std::string path = home.File("records.xls");
  // Past the last sheet, padding as Excel 95 leaves it, ending in a cut record.
  B::Write(path, "Workbook", book + std::string(7, '\0'));
  cAdo ado(Descriptor(kXls, path));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  CatalogTables tables = ado.GetConnection()->Tables();
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].name, S("データ$"));
  EXPECT_EQ(Grid(ado, "SELECT * FROM [" + S("データ$") + "]"),
            S("name|value|F3\n"
              "number|0.1|<NULL>\n"
              "rk int|-1234|<NULL>\n"
              "rk cents|123.45|<NULL>\n"
              "sst|ab日本|<NULL>\n"
              "true|TRUE|<NULL>\n"
              "error|#N/A|<NULL>\n"
              "f number|42.5|<NULL>\n"
              "f text|cached|<NULL>\n"
              "f bool|TRUE|<NULL>\n"
              "f error|#DIV/0!|<NULL>\n"
              "f empty|<NULL>|<NULL>\n"
              "date|2027-03-16|<NULL>\n"
              "hours|255:10:10|<NULL>\n"
              "minutes|15310:10|<NULL>\n"
              "blank|<NULL>|<NULL>\n"
              "mulrk|7|8\n"
              "time|12:00:00|<NULL>\n"));
}

TEST_F(FileSource, XlsExcel95InItsCodePage) {
  using B = Biff;
  // BIFF5: 8-bit strings in the workbook's code page, here CP932.
  const std::string globals = B::Rec(0x0042, B::U16(932));
  const std::string uriage = test::Sjis("売上"), tokyo = test::Sjis("東京");
  std::string cells = B::Rec(0x0204, B::Cell(0, 0, 0) + B::U16(static_cast<unsigned>(uriage.size())) + uriage) +
                      B::Rec(0x0204, B::Cell(1, 0, 0) + B::U16(static_cast<unsigned>(tokyo.size())) + tokyo) +
                      B::Rec(0x0006, B::Cell(2, 0, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + std::string(6, '\0')) +
                      B::Rec(0x0207, B::U16(static_cast<unsigned>(tokyo.size())) + tokyo);
  const std::string path = home.File("excel95.xls");
  B::Write(path, "Book", B::Book(false, globals, {{static_cast<char>(uriage.size()) + uriage, 0, cells, 0x10}}));
  cAdo ado(Descriptor(kXls, path));
  ASSERT_TRUE(test::Ok(ado.Connect()));
  EXPECT_EQ(Grid(ado, "SELECT * FROM [" + S("売上$") + "]"), S("売上\n東京\n東京\n"));
}

TEST_F(FileSource, XlsDamagedOrEncryptedIsNamedWithWhatIsWrong) {
  using B = Biff;
  const std::string sheet = B::Rec(0x0204, B::Cell(0, 0, 0) + B::Str("a"));
  auto book = [&](const std::string& globals, const std::string& body) {
    return B::Book(true, globals, {{std::string("\x01\x00", 2) + "S", 0, body, 0x10}});
  };
  std::string longRecord = B::U16(0x0204) + B::U16(9000) + std::string(9000, 'x');
  std::string cut = book("", sheet);
  cut.resize(cut.size() - 7);
  struct {
    const char* file;
    std::string stream, bytes;
    const char* says;
  } cases[] = {
      {"locked.xls", "Workbook", book(B::Rec(0x002F, std::string(54, '\1')), sheet), "は暗号化されています"},
      {"long.xls", "Workbook", book("", sheet + longRecord), "のレコード 0x0204 の長さ 9000 が不正です"},
      {"cut.xls", "Workbook", cut, "が途切れています"},
      {"short.xls", "Workbook", book("", B::Rec(0x0203, B::Cell(0, 0, 0))), "のレコード 0x0203 が短すぎます"},
      {"sst.xls", "Workbook", book("", B::Rec(0x00FD, B::Cell(0, 0, 0) + B::U32(5))), "共有文字列の番号 5 が範囲外です"},
      {"nobook.xls", "Other", book("", sheet), "Workbook ストリームがありません"},
      // Two cells at opposite corners would make a table of 16 million.
      {"corners.xls", "Workbook", book("", sheet + B::Rec(0x0204, B::Cell(65535, 255, 0) + B::Str("z"))),
       "のシート「S$」の使用範囲が大きすぎます (16777216 セルのうち値のあるものは 2 個です)。"},
  };
  // A compound document cut short: libgsf's complaint is part of our error.
  {
    const std::string whole = home.File("whole.xls");
    Biff::Write(whole, "Workbook", book("", sheet + std::string(5000, '\0')));
    Write(home.File("olecut.xls"), test::ReadFile(whole).substr(0, 2048));
    auto r = test::RunProgram(TOLVANE_CLI_PATH, {"tables", "--descriptor", Descriptor(kXls, home.File("olecut.xls"))});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("ファイル " + home.File("olecut.xls")), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("WARNING **"), std::string::npos) << r.err;
  }
  for (const auto& c : cases) {
    const std::string path = home.File(c.file);
    Biff::Write(path, c.stream, c.bytes);
    cAdo ado(Descriptor(kXls, path));
    const DbStatus status = ado.Connect();
    EXPECT_EQ(status.GetKind(), DbStatus::Kind::Failed) << c.file;
    EXPECT_NE(status.Message().find(S("ファイル ") + path), std::string::npos) << status.Message();
    EXPECT_NE(status.Message().find(S(c.says)), std::string::npos) << status.Message();
  }
}

// A workbook as LibreOffice writes it: a Japanese sheet name, formulas of
// every result kind, a date and an elapsed time, and a second sheet.
const char* kFods = R"FODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:styles>
<number:date-style style:name="Nd"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
<number:time-style style:name="Ne" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
<style:style style:name="cd" style:family="table-cell" style:data-style-name="Nd"/>
<style:style style:name="ce" style:family="table-cell" style:data-style-name="Ne"/>
</office:styles>
<office:body><office:spreadsheet>
<table:table table:name="売上データ">
<table:table-row><table:table-cell office:value-type="string"><text:p>名前</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>数</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>倍</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>敬称</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>大</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>商</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>日付</text:p></table:table-cell><table:table-cell office:value-type="string"><text:p>経過</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="string"><text:p>山田</text:p></table:table-cell><table:table-cell office:value-type="float" office:value="1.5"/><table:table-cell table:formula="of:=[.B2]*2"/><table:table-cell table:formula="of:=[.A2]&amp;&quot;様&quot;"/><table:table-cell table:formula="of:=[.B2]&gt;1"/><table:table-cell table:formula="of:=1/0"/><table:table-cell table:style-name="cd" office:value-type="date" office:date-value="2024-04-01"/><table:table-cell table:style-name="ce" office:value-type="time" office:time-value="PT255H10M10S"/></table:table-row>
</table:table>
<table:table table:name="Sheet2"><table:table-row><table:table-cell office:value-type="string"><text:p>a</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell office:value-type="float" office:value="3.25"/></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)FODS";


// Saved as .xls (Excel 97) and .xlsx by LibreOffice, in the 1900 and the 1904
// date systems, each read here and compared cell by cell with the CSV
// LibreOffice itself makes of the same file.
TEST_F(Workbook, LibreOfficeBooksReadAsLibreOfficeShowsThem) {
  const char* soffice = "/usr/bin/soffice";
  if (::access(soffice, X_OK) != 0) GTEST_SKIP() << "LibreOffice is not installed";
  std::string fods = kFods;
  Write(home.File("book.fods"), fods);
  const std::string body = "<office:spreadsheet>";
  Write(home.File("b1904.fods"),
        fods.insert(fods.find(body) + body.size(),
                    "<table:calculation-settings><table:null-date table:date-value=\"1904-01-01\"/>"
                    "</table:calculation-settings>"));
  const std::string profile = "-env:UserInstallation=file://" + home.File("lo-profile");
  auto office = [&](const std::string& filter, const std::string& out, std::vector<std::string> files) {
    std::vector<std::string> args = {profile, "--headless", "--convert-to", filter, "--outdir", out};
    args.insert(args.end(), files.begin(), files.end());
    auto r = test::RunProgram(soffice, args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
  };
  const std::vector<std::string> books = {"book", "b1904"};
  // Every sheet as its own CSV file, shown as LibreOffice shows it.
  const std::string csv = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1";
  for (const std::string ext : {"xls", "xlsx"}) {
    const std::string dir = home.File(ext), csvDir = home.File(ext + "-csv");
    office(ext == "xls" ? "xls:MS Excel 97" : "xlsx:Calc MS Excel 2007 XML", dir,
           {home.File("book.fods"), home.File("b1904.fods")});
    office(csv, csvDir, {dir + "/book." + ext, dir + "/b1904." + ext});
    for (const auto& book : books) {
      cAdo ado(Descriptor(kXlsx, dir + "/" + book + "." + ext));
      ASSERT_TRUE(test::Ok(ado.Connect()));
      ASSERT_EQ(ado.GetConnection()->Tables().size(), 2u);
      for (const std::string sheet : {"売上データ", "Sheet2"}) {
        const std::string theirs = test::ReadFile(csvDir + "/" + book + "-" + sheet + ".csv");
        std::string ours = Grid(ado, "SELECT * FROM [" + sheet + "$]");
        for (std::string* t : {&ours}) {
          size_t at;
          while ((at = t->find("<NULL>")) != std::string::npos) t->replace(at, 6, "");
          for (char& c : *t)
            if (c == '|') c = ',';
        }
        std::vector<std::string> a = Lines(ours), b = Lines(theirs);
        ASSERT_EQ(a.size(), b.size()) << ext << " " << book << " " << sheet << "\n" << ours << "\n" << theirs;
        for (size_t i = 0; i < a.size(); ++i) {
          std::string expected = b[i];
          // LibreOffice shows a boolean formula result read back from .xls as 1.
          if (ext == "xls" && expected.find(",1,#DIV/0!") != std::string::npos)
            expected.replace(expected.find(",1,#DIV/0!"), 2, ",TRUE");
          EXPECT_EQ(a[i], expected) << ext << " " << book << " " << sheet << " line " << i + 1;
        }
      }
    }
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
  ::mkdir(home.File("nul").c_str(), 0755);
  Write(home.File("nul") + "/utf16.csv", std::string("a\0,\0b\0\n\0", 8));
  {  // A sheet wider than a table can be (a workbook may have 16,384 columns).
    lxw_workbook* wb = workbook_new(home.File("wide.xlsx").c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Sheet1");
    worksheet_write_string(ws, 0, 0, "a", nullptr);
    worksheet_write_string(ws, 0, 2000, "b", nullptr);
    ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
  }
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
      {kCsv, home.File("nul"), "はテキストファイルではありません (NUL バイトを含んでいます)。"},
      {kXlsx, home.File("wide.xlsx"), "の表「Sheet1$」は列が多すぎます (2001 列。読めるのは 2000 列までです)。"},
  };
  for (const auto& c : cases) {
    cAdo ado(Descriptor(c.form, c.path));
    const DbStatus status = ado.Connect();
    EXPECT_EQ(status.GetKind(), DbStatus::Kind::Failed) << c.path;
    const std::string& m = status.Message();
    EXPECT_NE(m.find(S("ファイル ") + c.path.substr(0, c.path.rfind('/'))), std::string::npos) << m;
    EXPECT_NE(m.find(S(c.says)), std::string::npos) << m;
  }
}

}  // namespace
