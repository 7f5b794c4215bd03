/*
 * Serves the tables and columns commands: prints the catalog's table list, or one table's field
 * list, as TAB-separated rows with a header first. Arguments pass through SessionOptions like the
 * other session commands. Bare arguments are gathered as table names and only counted afterward
 * against the command. The rows are built as UTF-8 text and converted to CP932 unless --utf8 is
 * given.
 */
#include "SchemaCommand.h"

#include <cstdio>
#include <iostream>

#include "CliSession.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "schema/SchemaLists.h"
#include "schema/cAdox.h"

namespace tolvane::cli {
namespace {

int Usage(const std::string& command, const std::string& problem) {
  std::cerr << "tolvane-cli " << command << ": " << problem << "\n"
            << "usage: tolvane-cli " << command << " " << kSessionUsage << " [--utf8]"
            << (command == "columns" ? " TABLE" : "") << "\n";
  return 2;
}

// Cells are copied as they are, with no quoting, and the row ends with a newline.
void AppendRow(const ListRow& row, std::string& out) {
  for (size_t c = 0; c < row.size(); ++c) {
    if (c) out += '\t';
    out += row[c];
  }
  out += '\n';
}

}  // namespace

int SchemaCommand(const std::string& command, int argc, char** args) {
  SessionOptions session;
  std::vector<std::string> tables;
  bool utf8 = false;
  for (int i = 0; i < argc; ++i) {
    const std::string a = args[i];
    if (session.Take(argc, args, i)) {
      continue;
    } else if (a == "--utf8") {
      utf8 = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return Usage(command, "unknown option " + a);
    } else {
      tables.push_back(a);
    }
  }
  if (const std::string problem = session.UsageProblem(); !problem.empty())
    return Usage(command, problem);
  const bool columns = command == "columns";
  // For example, "columns" with no name or with two names, or "tables" with any name, is a usage
  // error.
  if (columns && tables.size() != 1) return Usage(command, "give one TABLE");
  if (!columns && !tables.empty()) return Usage(command, "takes no TABLE");
  if (!session.Settle(args, false)) return 1;

  // The catalog opens a connection of its own from the session.
  auto sessions = session.Open(false);
  if (!sessions) return 1;
  std::string out;
  // Output is only gathered here, so a catalog error stops before anything reaches standard
  // output.
  try {
    cAdox catalog(*sessions->GetActive());
    if (columns) {
      const CatalogColumns list = catalog.GetColumns(std::string(tables[0]));
      AppendRow(FieldListHeader(), out);
      for (size_t i = 0; i < list.size(); ++i) AppendRow(FieldListRow(i, list[i]), out);
    } else {
      const CatalogTables list = catalog.GetTables();
      AppendRow(TableListHeader(), out);
      for (size_t i = 0; i < list.size(); ++i) AppendRow(TableListRow(i, list[i]), out);
    }
  } catch (const std::exception& e) {
    ShowException(e.what());
    return 1;
  }
  if (!utf8) out = Utf8ToCp932(out);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  return 0;
}

}  // namespace tolvane::cli
