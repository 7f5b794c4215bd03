/*
 * Parses the save command's arguments, reads the query text, opens the session and runs the one
 * query, writing its result as CSV in the character code that the SaveType setting names.
 * SessionOptions is driven in a fixed order: Take for each argument, then UsageProblem, Settle and
 * Open. The statement check comes after Open because the split dialect comes from the active
 * session's type code. Usage problems give 2; read, connect, query and write failures give 1.
 */
#include "SaveCommand.h"

#include <iostream>
#include <memory>

#include "CliSession.h"
#include "data/RecordSet.h"
#include "platform/ByteText.h"
#include "platform/Exceptions.h"
#include "data/cAdoSessions.h"
#include "result/ResultText.h"
#include "run/SqlRunner.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cSQL.h"
#include "sqltext/cText.h"

namespace tolvane::cli {
namespace {

const std::string kSaveUsage =
    std::string("usage: tolvane-cli save ") + kSessionUsage + " --out FILE [QUERY-FILE]\n";

int Usage(const std::string& problem) {
  std::cerr << "tolvane-cli save: " << problem << "\n" << kSaveUsage;
  return 2;
}

}  // namespace

int SaveCommand(int argc, char** args) {
  SessionOptions session;
  std::string out, file;
  bool haveOut = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = args[i];
    // Session options go to Take first, so the catch-all for dashes below never sees them.
    if (session.Take(argc, args, i)) {
      continue;
    } else if (a == "--out") {
      if (i + 1 >= argc) return Usage(a + " needs a value");
      out = args[++i];
      haveOut = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage("unknown option " + a);
    } else if (file.empty()) {
      file = a;
    } else {
      return Usage("only one QUERY-FILE may be given");
    }
  }
  if (const std::string problem = session.UsageProblem(); !problem.empty()) return Usage(problem);
  // An empty value, as in --out "", counts as missing.
  if (!haveOut || out.empty()) return Usage("--out FILE is required");
  if (!session.Settle(args, false)) return 1;

  std::string text;
  if (!ReadSqlInput(file, text)) return 1;

  std::unique_ptr<cAdoSessions> sessions = session.Open(true);
  if (!sessions) return 1;
  // Cleaned and split as F5 does on this session; exactly one statement, and
  // a query. Text after the last terminator, which F5 drops, counts here as a
  // second one. Nothing has run yet.
  const SqlRules rules{DialectOf(sessions->GetActive()->GetTypeCode())};
  const std::string cleaned = cSQL(EditorLinesText(text), rules).GetSql();
  std::vector<std::string> statements;
  bool trailing = false;
  for (const auto& piece : ScanStatements(cleaned, rules)) {
    std::string part = Trim(cleaned.substr(piece.range.begin, piece.range.end - piece.range.begin));
    if (piece.kind == ScriptPiece::Kind::Statement && !part.empty()) statements.push_back(std::move(part));
    else if (piece.kind == ScriptPiece::Kind::Dropped && !part.empty()) trailing = true;
  }
  // For example, "SELECT 1; SELECT 2;" gives two statements, "SELECT 1; x" leaves trailing text,
  // and an UPDATE is no query: all three exit with status 2.
  if (statements.size() != 1 || trailing || !IsQuery(statements[0]))
    return Usage("QUERY-FILE must hold exactly one query (a SELECT statement)");

  RecordSet set;
  if (const StatementRun run = sessions->OpenQuery(statements[0], set); !run) {
    ShowException(run.status.Message());
    return 1;
  }
  size_t misfits = 0;
  const int saveType = GetSaveType();
  // NULL cells are written as kNullText only when GetDispNull is set, otherwise as empty text;
  // misfits counts the values the save code could not hold.
  const std::string csv =
      GetCsvText(set, GetDispNull() ? std::string(kNullText) : std::string(), saveType, &misfits);
  if (!WriteResultText(out, csv, saveType)) return 1;
  // As the window says after such a save.
  if (misfits > 0)
    std::cerr << "tolvane-cli save: " << misfits << " value(s) hold characters "
              << (SaveTypeCode(saveType) == kCodeEuc ? "EUC-JP" : "Shift-JIS")
              << " cannot hold, written as the geta mark\n";
  return 0;
}

}  // namespace tolvane::cli
