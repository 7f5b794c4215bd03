#pragma once
// What a shown query hands to its result window, as a value: the rows and
// what the window says about the run. The window is made from this and the
// settings it is given, and never reads a session or the settings file.
#include <string>
#include <string_view>

#include "data/RecordSet.h"

namespace tolvane {

struct QueryResult {
  RecordSet records;
  std::string sql;           // the statement as it ran
  double elapsed = 0;        // seconds of the run itself
  std::string dateTimeText;  // as the statement's monitor entry writes it
  std::string sessionName;   // of the session it ran on
  std::string dataSource;
};

// The program-code page's form (MakeSqlCode).
struct SqlCodeStyle {
  std::string variable, merge, period, siege;
  bool closeSpace = false;
};

// The settings a result window is made with.
struct ResultWindowSettings {
  bool taskbarSeparate = false;  // a taskbar entry of its own, no owner window
  bool dispNull = false;         // NULLs read kNullText
  SqlCodeStyle code;
};

// "tolvane [name] - [data source] ": the window's caption, ending in a space.
std::string ResultCaption(const QueryResult& result);

// The memo's first text: the statement with every line break (CR LF, LF or
// CR alone) as one space and every tab gone, cut to its first 64 bytes;
// a character the cut would split is left out whole.
std::string ResultMemoText(std::string_view sql);

}  // namespace tolvane
