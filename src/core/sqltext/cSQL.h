#pragma once
// Comment removal, statement splitting and classification of SQL text.
//
// One scanner does all three passes (block comments, line comments, splitting),
// each skipping what is inside a literal, so that a ";", "--" or "/*" inside a
// quoted value or name stays where it is. The literals and the statement
// bodies it knows depend on the dialect of the session the text runs on; the
// text's encoding says how a non-ASCII character is stepped over (a CP932
// trail byte may have the value of "\\", "[", "]" or "`").
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"

namespace tolvane {

// The encoding of the text handed to the scanner. In UTF-8 every byte of a
// non-ASCII character is 0x80 or above; in CP932 the second byte of a
// double-byte character may look like ASCII.
enum class TextEncoding { Cp932, Utf8 };

// The encoding of the core's own text, which F5 and tolvane-cli hand over.
inline constexpr TextEncoding kCoreTextEncoding = TextEncoding::Utf8;

// What the scanner knows beyond the literals every dialect shares ('…' with
// '' inside, "…", `…` and […]):
// - SQLite: CREATE [TEMP] TRIGGER … BEGIN … END bodies, ended as the sqlite3
//   shell ends them (a ";", END, ";").
// - PostgreSQL: $$…$$ and $tag$…$tag$, E'…' with backslash escapes, no […]
//   (a subscript); BEGIN … END bodies of CREATE [OR REPLACE]
//   FUNCTION/PROCEDURE, counted as psql counts them.
// - MySQL: a backslash inside '…' and "…" escapes the next character; BEGIN …
//   END bodies of CREATE TRIGGER/PROCEDURE/FUNCTION/EVENT; DELIMITER lines.
enum class SqlDialect { Common, SQLite, PostgreSql, MySql };

struct SqlRules {
  SqlDialect dialect = SqlDialect::Common;
  TextEncoding encoding = kCoreTextEncoding;
};

// Removes every leading and trailing byte of value 0 to 32.
std::string Trim(std::string_view s);

// A range of bytes [begin, end).
struct ByteRange {
  size_t begin = 0;
  size_t end = 0;
  bool operator==(const ByteRange&) const = default;
};

class cSQL {
 public:
  cSQL() = default;
  explicit cSQL(std::string sql, SqlRules rules = {}) : sql_(std::move(sql)), rules_(rules) {}

  void SetSql(std::string sql) { sql_ = std::move(sql); }

  // The stored text without comments, trimmed.
  std::string GetSql(const ProgressFn& progress = {}) const;

  // Block comments first, then line comments.
  static std::string DeleteComments(std::string_view text, const ProgressFn& progress = {},
                                    const SqlRules& rules = {});

  // Removes "/* ... */" comments outside literals. The closing "*/" is
  // searched from the opening "/*" itself, so "/*/" is a whole comment. A "/*"
  // inside a "--" comment opens a comment too; a quote there is no literal.
  // If any comment is left open, the text comes back exactly as given,
  // nothing removed. `removed`, when given, receives the removed bytes.
  static std::string DeleteBlockComments(std::string_view text, const ProgressFn& progress = {},
                                         const SqlRules& rules = {},
                                         std::vector<ByteRange>* removed = nullptr);

  // Removes "--" comments outside literals together with the line feed that
  // ends them. A "--" with no line feed after it leaves the text exactly as
  // given.
  static std::string DeleteLineComments(std::string_view text, const ProgressFn& progress = {},
                                        const SqlRules& rules = {},
                                        std::vector<ByteRange>* removed = nullptr);

 private:
  std::string sql_;
  SqlRules rules_;
};

// How a cleaned text divides: every byte is in exactly one piece.
struct ScriptPiece {
  enum class Kind {
    Statement,      // sent, trimmed (possibly empty)
    Terminator,     // ";" or the delimiter a DELIMITER line set
    DelimiterLine,  // a mysql client DELIMITER line, not sent
    Dropped,        // text after the last terminator, or blanks before a DELIMITER line
  };
  Kind kind;
  ByteRange range;
};

std::vector<ScriptPiece> ScanStatements(std::string_view cleaned, const SqlRules& rules = {});

// Cuts a cleaned text at every ";" outside literals and bodies: one trimmed
// statement per ";", possibly empty. Text after the last ";" is dropped,
// unless a literal or body left open runs into it (the server then says what
// is wrong). A text without any ";" is one statement.
std::vector<std::string> SplitStatements(std::string_view cleaned, const SqlRules& rules = {});

// The trimmed range of each statement SplitStatements gives, in the same
// order: the statements without a copy of their text.
std::vector<ByteRange> StatementRanges(std::string_view cleaned, const SqlRules& rules = {});

// True when the first six bytes, upper-cased, read "SELECT".
bool IsQuery(std::string_view statement);

// The editor's text as execution takes it: every line followed by CR LF.
// Lines end at CR LF, LF or a lone CR; a final line break adds no empty line.
std::string EditorLinesText(std::string_view text);
// The same, taking the text: lines ended by CR LF already leave it as it is,
// and other line ends are widened where it lies (moved only when its room
// is too small).
std::string EditorLinesTextInPlace(std::string text);

// The editor's text as F5 runs it: cSQL(EditorLinesText(text), rules)
// .GetSql(progress), taking the text. Its room serves the line ends and the
// comment passes, so that at most one more buffer of its size is made, and
// none when it holds no comment.
std::string CleanEditorText(std::string text, const SqlRules& rules = {}, const ProgressFn& progress = {});

}  // namespace tolvane
