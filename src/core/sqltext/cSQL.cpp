#include "sqltext/cSQL.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>

#include <sys/mman.h>
#include <unistd.h>

#include "platform/ByteText.h"
#include "platform/Encoding.h"

namespace tolvane {
namespace {

constexpr size_t npos = std::string_view::npos;

inline bool IsBlank(unsigned char c) { return c <= 32; }
inline bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool IsAsciiWordByte(unsigned char c) {
  return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_';
}

// The length of the character at i: the step every scan below takes, so that
// no byte inside a multi-byte character is ever read as a marker.
size_t CharLength(std::string_view s, size_t i, TextEncoding encoding) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  if (c < 0x80) return 1;
  if (encoding == TextEncoding::Cp932) {
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    if (lead && i + 1 < s.size()) {
      const unsigned char t = static_cast<unsigned char>(s[i + 1]);
      if (t >= 0x40 && t <= 0xFC && t != 0x7F) return 2;
    }
    return 1;
  }
  uint32_t cp;
  return DecodeUtf8(s, i, cp);
}

// Upper-case ASCII comparison of a word with a keyword.
bool WordIs(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    char c = word[k];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[k]) return false;
  }
  return true;
}

bool WordIsAny(std::string_view word, std::initializer_list<std::string_view> keywords) {
  for (auto k : keywords)
    if (WordIs(word, k)) return true;
  return false;
}

using ByteTable = std::array<bool, 128>;

// A pass over a script of many megabytes writes a buffer as large as its
// input. Asking for huge pages spares a page fault per 4 KiB of it, which
// costs more than the scan itself on a virtual machine. Only a hint.
void PreferHugePages(std::string& buffer) {
  constexpr size_t kHuge = size_t{2} << 20;
  if (buffer.capacity() < 2 * kHuge) return;
  const auto begin = reinterpret_cast<uintptr_t>(buffer.data());
  const uintptr_t first = (begin + kHuge - 1) & ~(uintptr_t{kHuge} - 1);
  const uintptr_t last = (begin + buffer.capacity()) & ~(uintptr_t{kHuge} - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// What the three passes share: the dialect's literals and the step over
// characters. Positions are those of the pass's input; `removedEnd_` and
// `before_` let a pass that removes comments see what its output holds just
// before a literal's opener.
class Scanner {
 protected:
  Scanner(std::string_view text, const SqlRules& rules)
      : t_(text), n_(text.size()), rules_(rules),
        pg_(rules.dialect == SqlDialect::PostgreSql), my_(rules.dialect == SqlDialect::MySql) {}

  void MarkOpeners(ByteTable& table) const {
    for (unsigned char c : {'\'', '"', '`'}) table[c] = true;
    if (!pg_) table['['] = true;
    if (pg_) table['$'] = true;
  }

  size_t Step(size_t i) {
    const size_t len = CharLength(t_, i, rules_.encoding);
    if (static_cast<unsigned char>(t_[i]) >= 0x80) nonAsciiEnd_ = i + len;
    return i + len;
  }

  // Whether the character written just before position p is a letter, a
  // digit, "_" or a non-ASCII character.
  bool IdentBefore(size_t p) const {
    if (p == removedEnd_) return before_.ident;
    if (p == 0) return false;
    if (nonAsciiEnd_ == p) return true;
    return IsAsciiWordByte(static_cast<unsigned char>(t_[p - 1]));
  }
  // Whether the character before p is an "E" that starts a word (E'…').
  bool LoneEBefore(size_t p) const {
    if (p == removedEnd_) return before_.loneE;
    if (p == 0 || nonAsciiEnd_ == p) return false;
    const char c = t_[p - 1];
    return (c == 'E' || c == 'e') && !IdentBefore(p - 1);
  }
  // Notes a removal of the bytes from `start` (in the output just after what
  // was written before it) to `end`.
  void Removed(size_t start, size_t end) {
    before_ = {IdentBefore(start), LoneEBefore(start)};
    removedEnd_ = end;
  }

  // The end of the literal that opens at i (just past its closer, or the end
  // of the text when it is never closed), or npos when none opens there.
  size_t LiteralEnd(size_t i) {
    switch (t_[i]) {
      case '\'': return Quoted(i + 1, '\'', my_ || (pg_ && LoneEBefore(i)));
      case '"': return Quoted(i + 1, '"', my_);
      case '`': return Quoted(i + 1, '`', false);
      case '[': return pg_ ? npos : Quoted(i + 1, ']', false);
      case '$': return pg_ ? Dollar(i) : npos;
      default: return npos;
    }
  }

  // A doubled closer stays inside; with `escapes` a backslash takes the next
  // character with it.
  size_t Quoted(size_t i, char close, bool escapes) {
    // Without escapes, a closer that is never the second byte of a CP932
    // character is found by a plain search.
    if (!escapes && (close == '\'' || close == '"' || rules_.encoding == TextEncoding::Utf8)) {
      for (;;) {
        const void* hit = std::memchr(t_.data() + i, close, n_ - i);
        if (!hit) break;
        i = static_cast<size_t>(static_cast<const char*>(hit) - t_.data());
        if (i + 1 < n_ && t_[i + 1] == close) {
          i += 2;
          continue;
        }
        return i + 1;
      }
      literalOpen_ = true;
      return n_;
    }
    while (i < n_) {
      const char c = t_[i];
      if (c == close) {
        if (i + 1 < n_ && t_[i + 1] == close) {
          i += 2;
          continue;
        }
        return i + 1;
      }
      if (escapes && c == '\\' && ++i >= n_) break;
      i = Step(i);
    }
    literalOpen_ = true;
    return n_;
  }

  bool TagByte(size_t j, bool first) const {
    const unsigned char c = static_cast<unsigned char>(t_[j]);
    return c >= 0x80 || IsAsciiLetter(c) || c == '_' || (!first && c >= '0' && c <= '9');
  }

  // $tag$ … $tag$: a "$" not preceded by a word character, an optional
  // identifier and "$"; the literal ends at the same tag.
  size_t Dollar(size_t i) {
    if (IdentBefore(i)) return npos;
    size_t j = i + 1;
    if (j < n_ && TagByte(j, true)) {
      j = Step(j);
      while (j < n_ && TagByte(j, false)) j = Step(j);
    }
    if (j >= n_ || t_[j] != '$') return npos;
    const size_t tagLen = j + 1 - i;
    const size_t from = j + 1;
    const void* hit = memmem(t_.data() + from, n_ - from, t_.data() + i, tagLen);
    if (!hit) {
      literalOpen_ = true;
      return n_;
    }
    return static_cast<size_t>(static_cast<const char*>(hit) - t_.data()) + tagLen;
  }

  std::string_view t_;
  size_t n_;
  SqlRules rules_;
  bool pg_, my_;
  bool literalOpen_ = false;
  size_t nonAsciiEnd_ = npos;
  size_t removedEnd_ = npos;
  struct {
    bool ident = false;
    bool loneE = false;
  } before_;
};

// One comment-removal pass. Removing a comment can join the byte before it
// with the byte after it into a new opening marker (‹a/ /*x*/* b */› becomes
// ‹a/* b */›), so an opening is looked for across what has already been
// written: the result is the same as searching the whole text again after
// every removal, at linear cost.
class CommentPass : Scanner {
 public:
  enum class Kind { Block, Line };
  // `room` is a buffer whose room the output may take (its bytes are not
  // kept): a pass over a large text then needs no buffer of its own.
  CommentPass(std::string_view text, const SqlRules& rules, Kind kind, std::vector<ByteRange>* removed,
              std::string room = {})
      : Scanner(text, rules), kind_(kind), removed_(removed), out_(std::move(room)) {
    out_.clear();
    MarkOpeners(special_);
    special_['*'] = true;
    if (kind == Kind::Block) {
      special_['-'] = true;
      special_['\n'] = true;
    } else {
      special_['-'] = true;
      special_['/'] = true;
    }
  }

  // True when comments were removed: the text without them is Output().
  // Otherwise the text stays as given (none there, or one left open) and
  // nothing was written.
  bool Run(const ProgressFn& progress) {
    ProgressTicker tick(progress);
    size_t i = 0;
    while (i < n_) {
      tick.At(i);
      const size_t limit = std::min(n_, i + kProgressInterval);
      while (i < limit) {
        const unsigned char c = static_cast<unsigned char>(t_[i]);
        if (c >= 0x80) {
          i = Step(i);
          continue;
        }
        if (!special_[c]) {
          ++i;
          continue;
        }
        const size_t next = kind_ == Kind::Block ? BlockByte(i) : LineByte(i);
        if (next == npos) return Undo();
        i = next;
      }
    }
    if (run_ == 0) return false;  // nothing removed
    Flush(n_);
    // A joined opening's first byte lies before the comments removed after
    // it was written: the removed ranges come in text order, adjacent ones
    // merged.
    if (removed_ && !removed_->empty()) {
      std::sort(removed_->begin(), removed_->end(),
                [](const ByteRange& a, const ByteRange& b) { return a.begin < b.begin; });
      size_t k = 0;
      for (size_t j = 1; j < removed_->size(); ++j) {
        if ((*removed_)[j].begin == (*removed_)[k].end) (*removed_)[k].end = (*removed_)[j].end;
        else (*removed_)[++k] = (*removed_)[j];
      }
      removed_->resize(k + 1);
    }
    return true;
  }

  // The output of a Run that removed comments; after one that did not, the
  // room given, empty.
  std::string TakeOutput() { return std::move(out_); }

 private:
  // In the block pass, "--" starts a region whose quotes are no literals (the
  // line pass removes it later); a "/*" inside it still opens a comment.
  size_t BlockByte(size_t i) {
    const char c = t_[i];
    if (c == '*') return LastOut(i) == '/' ? RemoveFrom(i, "*/") : i + 1;
    if (c == '-') {
      if (!inRegion_ && LastOut(i) == '-') inRegion_ = true;
      return i + 1;
    }
    if (c == '\n') {
      inRegion_ = false;
      return i + 1;
    }
    return Literal(i);
  }

  // In the line pass, a "/*" left by the block pass (one that was never
  // closed there) starts a region whose quotes are no literals; "--" inside
  // it still opens a comment.
  size_t LineByte(size_t i) {
    const char c = t_[i];
    if (c == '-') return LastOut(i) == '-' ? RemoveFrom(i, "\n") : i + 1;
    if (c == '*') {
      if (!inRegion_ && LastOut(i) == '/' && OutPos(i) - 1 != regionClose_) inRegion_ = true;
      return i + 1;
    }
    if (c == '/') {
      if (inRegion_ && LastOut(i) == '*') {
        inRegion_ = false;
        regionClose_ = OutPos(i);
      }
      return i + 1;
    }
    return Literal(i);
  }

  size_t Literal(size_t i) {
    if (inRegion_) return i + 1;
    const size_t e = LiteralEnd(i);
    return e == npos ? i + 1 : e;
  }

  // The position byte i takes in the output.
  size_t OutPos(size_t i) const { return out_.size() + (i - run_); }
  // The byte written last before byte i.
  char LastOut(size_t i) const {
    if (i > run_) return t_[i - 1];
    return out_.empty() ? '\0' : out_.back();
  }

  void Flush(size_t i) {
    // The output is made at the first removal: a text without comments is
    // never copied.
    if (out_.capacity() < n_) {
      out_.reserve(n_);
      PreferHugePages(out_);
    }
    out_.append(t_.data() + run_, i - run_);
    if (removed_)
      for (size_t k = run_; k < i; ++k) src_.push_back(k);
    run_ = i;
  }

  // The opening marker ends at i; its first byte is the last one written.
  // The closing marker is searched from i on.
  size_t RemoveFrom(size_t i, std::string_view close) {
    const size_t c = t_.find(close, i);
    if (c == npos) return npos;
    // Right after a removal the opening's first byte was written before it.
    const bool joined = i == run_;
    Flush(i);
    out_.pop_back();
    const size_t end = c + close.size();
    if (removed_) {
      const size_t first = src_.back();
      src_.pop_back();
      if (joined) {
        removed_->push_back({first, first + 1});
        removed_->push_back({i, end});
      } else {
        removed_->push_back({i - 1, end});
      }
    }
    if (joined) {
      before_ = {};
      removedEnd_ = end;
    } else {
      Removed(i - 1, end);
    }
    run_ = end;
    return end;
  }

  bool Undo() {
    if (removed_) removed_->clear();
    out_.clear();
    return false;
  }

  Kind kind_;
  std::vector<ByteRange>* removed_;
  ByteTable special_{};
  std::string out_;
  std::vector<size_t> src_;  // the input position of each output byte, when `removed_` is asked for
  size_t run_ = 0;           // the input not yet copied starts here
  bool inRegion_ = false;
  size_t regionClose_ = npos;  // the output position of the "/" that closed the last region
};

}  // namespace

namespace {

// Splitting a cleaned text into statements. Besides the literals it follows
// the statement's first words: inside the body of a trigger or routine a ";"
// does not end the statement. Comments a pass left in place (one was never
// closed) are regions whose quotes are no literals; a ";" there still ends a
// statement.
class SplitPass : Scanner {
 public:
  SplitPass(std::string_view text, const SqlRules& rules) : Scanner(text, rules) {
    MarkOpeners(plain_);
    for (unsigned char c : {'-', '*', '/', '\n', ';'}) plain_[c] = true;
    words_ = plain_;
    for (int c = 0; c < 128; ++c)
      if (IsAsciiWordByte(static_cast<unsigned char>(c)) || c == '(' || c == ')') words_[c] = true;
    trigger_ = words_;
    for (int c = 33; c < 127; ++c) trigger_[c] = true;
    sqlite_ = rules.dialect == SqlDialect::SQLite;
    SetState(State::Start);
  }

  // The pieces, or only the statements' trimmed texts or ranges.
  void Collect(std::vector<ScriptPiece>* pieces, std::vector<std::string>* statements,
               std::vector<ByteRange>* ranges = nullptr) {
    pieces_ = pieces;
    statementTexts_ = statements;
    statementRanges_ = ranges;
  }

  void Run() {
    size_t i = 0;
    if (my_) i = DelimiterLines(0);
    while (i < n_) {
      const unsigned char c = static_cast<unsigned char>(t_[i]);
      if (c >= 0x80) {
        if (state_ != State::Plain) OtherToken();
        i = Step(i);
        continue;
      }
      if (!table_[c]) {
        ++i;
        continue;
      }
      i = Byte(i);
    }
    Finish();
  }

 private:
  enum class State { Start, Explain, Head, Definer, Plain, Trigger, Routine };
  enum class Region { None, Block, Line };

  void SetState(State s) {
    state_ = s;
    const ByteTable& base = s == State::Plain ? plain_ : s == State::Trigger ? trigger_ : words_;
    table_ = base;
    if (delimiter_ != ";") {
      table_[';'] = false;
      const unsigned char d = static_cast<unsigned char>(delimiter_[0]);
      if (d < 0x80) table_[d] = true;
    }
  }

  size_t Byte(size_t i) {
    const char c = t_[i];
    if (IsTerminatorAt(i)) {
      if (!Suppressed()) return EndStatement(i, delimiter_.size());
      suppressed_ = true;
      return i + 1;
    }
    if (region_ != Region::None) return RegionByte(i);
    switch (c) {
      case '\n': return my_ ? DelimiterLines(i + 1) : i + 1;
      case '-':
        if (i > 0 && t_[i - 1] == '-') region_ = Region::Line;
        else OtherToken();
        return i + 1;
      case '*':
        if (i > 0 && t_[i - 1] == '/' && i - 1 != regionClose_) {
          region_ = Region::Block;
          blockReturn_ = Region::None;
        } else {
          OtherToken();
        }
        return i + 1;
      case '(':
        ++paren_;
        OtherToken();
        return i + 1;
      case ')':
        if (paren_ > 0) --paren_;
        OtherToken();
        return i + 1;
      default: break;
    }
    if (const size_t e = LiteralEnd(i); e != npos) {
      LiteralToken();
      return e;
    }
    if (IsAsciiWordByte(static_cast<unsigned char>(c))) return WordAt(i);
    OtherToken();
    return i + 1;
  }

  // Inside a comment region only its end and line ends matter.
  size_t RegionByte(size_t i) {
    const char c = t_[i];
    if (region_ == Region::Line) {
      if (c == '\n') {
        region_ = Region::None;
        return my_ ? DelimiterLines(i + 1) : i + 1;
      }
      if (c == '*' && t_[i - 1] == '/') {
        region_ = Region::Block;
        blockReturn_ = Region::Line;
      }
      return i + 1;
    }
    if (c == '/' && t_[i - 1] == '*') {
      region_ = blockReturn_;
      regionClose_ = i;
    }
    return i + 1;
  }

  bool IsTerminatorAt(size_t i) const {
    if (delimiter_.size() == 1) return t_[i] == delimiter_[0];
    return t_.compare(i, delimiter_.size(), delimiter_) == 0;
  }

  // A ";" inside a body does not end the statement; a delimiter set by a
  // DELIMITER line always does, as in the mysql client.
  bool Suppressed() {
    if (delimiter_ != ";") return false;
    if (state_ == State::Trigger) {
      if (trigger_state_ == 2) return false;
      trigger_state_ = 1;
      return true;
    }
    return state_ == State::Routine && depth_ > 0;
  }

  size_t EndStatement(size_t i, size_t len) {
    Emit({ScriptPiece::Kind::Statement, {start_, i}});
    Emit({ScriptPiece::Kind::Terminator, {i, i + len}});
    ++statements_;
    start_ = i + len;
    ResetStatement();
    return i + len;
  }

  void Emit(const ScriptPiece& piece) {
    if (pieces_) pieces_->push_back(piece);
    if (piece.kind != ScriptPiece::Kind::Statement) return;
    if (statementTexts_)
      statementTexts_->push_back(Trim(t_.substr(piece.range.begin, piece.range.end - piece.range.begin)));
    if (statementRanges_) {
      ByteRange r = piece.range;
      while (r.begin < r.end && IsBlank(static_cast<unsigned char>(t_[r.begin]))) ++r.begin;
      while (r.end > r.begin && IsBlank(static_cast<unsigned char>(t_[r.end - 1]))) --r.end;
      statementRanges_->push_back(r);
    }
  }

  void ResetStatement() {
    depth_ = 0;
    paren_ = 0;
    trigger_state_ = 0;
    headWords_ = 0;
    suppressed_ = false;
    SetState(State::Start);
  }

  // Any token but a word or a ";".
  void OtherToken() {
    switch (state_) {
      case State::Start:
      case State::Head: SetState(State::Plain); break;
      case State::Trigger: trigger_state_ = 0; break;
      case State::Explain:
      case State::Definer:
      case State::Plain:
      case State::Routine: break;
    }
  }
  void LiteralToken() { OtherToken(); }

  size_t WordAt(size_t i) {
    const bool partOfWord = IdentBefore(i);
    size_t e = i;
    while (e < n_) {
      const unsigned char c = static_cast<unsigned char>(t_[e]);
      if (c >= 0x80) e = Step(e);
      else if (IsAsciiWordByte(c)) ++e;
      else break;
    }
    if (partOfWord) return e;
    Word(t_.substr(i, e - i), e);
    return wordEnd_ > e ? wordEnd_ : e;
  }

  // The word after position p (after blanks), or an empty one.
  std::string_view NextWord(size_t p) const {
    while (p < n_ && IsBlank(static_cast<unsigned char>(t_[p]))) ++p;
    size_t e = p;
    while (e < n_ && IsAsciiWordByte(static_cast<unsigned char>(t_[e]))) ++e;
    return t_.substr(p, e - p);
  }

  void Word(std::string_view w, size_t end) {
    wordEnd_ = 0;
    switch (state_) {
      case State::Start:
        if (WordIs(w, "CREATE")) SetState(State::Head);
        else if (sqlite_ && WordIs(w, "EXPLAIN")) SetState(State::Explain);
        else SetState(State::Plain);
        return;
      case State::Explain:
        if (WordIs(w, "CREATE")) SetState(State::Head);
        return;
      case State::Head: HeadWord(w); return;
      case State::Definer:
        if (WordIsAny(w, {"TRIGGER", "PROCEDURE", "FUNCTION", "EVENT"})) SetState(State::Routine);
        else if (++headWords_ > 3) SetState(State::Plain);
        return;
      case State::Trigger:
        trigger_state_ = WordIs(w, "END") && trigger_state_ == 1 ? 2 : 0;
        return;
      case State::Routine: RoutineWord(w, end); return;
      case State::Plain: return;
    }
  }

  void HeadWord(std::string_view w) {
    if (sqlite_) {
      if (WordIs(w, "TRIGGER")) SetState(State::Trigger);
      else if (!WordIsAny(w, {"TEMP", "TEMPORARY"})) SetState(State::Plain);
      return;
    }
    if (pg_) {
      // CREATE [OR REPLACE] FUNCTION|PROCEDURE, word for word.
      if (headWords_ == 0 && WordIs(w, "OR")) headWords_ = 1;
      else if (headWords_ == 1 && WordIs(w, "REPLACE")) headWords_ = 2;
      else if (headWords_ != 1 && WordIsAny(w, {"FUNCTION", "PROCEDURE"})) SetState(State::Routine);
      else SetState(State::Plain);
      return;
    }
    if (my_) {
      if (WordIsAny(w, {"TRIGGER", "PROCEDURE", "FUNCTION", "EVENT"})) SetState(State::Routine);
      else if (WordIs(w, "DEFINER")) SetState(State::Definer);
      else if (!WordIsAny(w, {"OR", "REPLACE", "AGGREGATE"})) SetState(State::Plain);
      return;
    }
    SetState(State::Plain);
  }

  // BEGIN opens a body; CASE inside one opens a level that END closes. On
  // MySQL, END IF / LOOP / WHILE / REPEAT / FOR close blocks that were never
  // counted, and END CASE closes the CASE.
  void RoutineWord(std::string_view w, size_t end) {
    if (paren_ > 0) return;
    if (WordIs(w, "BEGIN")) {
      ++depth_;
    } else if (WordIs(w, "CASE")) {
      if (depth_ > 0) ++depth_;
    } else if (WordIs(w, "END")) {
      if (my_) {
        const std::string_view next = NextWord(end);
        if (WordIsAny(next, {"IF", "LOOP", "WHILE", "REPEAT", "FOR"})) {
          wordEnd_ = static_cast<size_t>(next.data() + next.size() - t_.data());
          return;
        }
        if (WordIs(next, "CASE")) wordEnd_ = static_cast<size_t>(next.data() + next.size() - t_.data());
      }
      if (depth_ > 0) --depth_;
    }
  }

  // mysql client DELIMITER lines starting at p (a line's start): each ends
  // the statement written before it and sets the delimiter. Returns where
  // scanning goes on.
  size_t DelimiterLines(size_t p) {
    while (p < n_ && (state_ != State::Routine || depth_ == 0)) {
      size_t k = p;
      while (k < n_ && (t_[k] == ' ' || t_[k] == '\t')) ++k;
      if (n_ - k < 10 || !WordIs(t_.substr(k, 9), "DELIMITER") || (t_[k + 9] != ' ' && t_[k + 9] != '\t'))
        return p;
      k += 9;
      while (k < n_ && (t_[k] == ' ' || t_[k] == '\t')) ++k;
      size_t e = k;
      while (e < n_ && !IsBlank(static_cast<unsigned char>(t_[e]))) ++e;
      const std::string_view token = t_.substr(k, e - k);
      // The mysql client keeps at most 15 bytes and refuses a backslash.
      if (token.empty() || token.size() > 15 || token.find('\\') != npos) return p;
      const size_t lf = t_.find('\n', e);
      const size_t lineEnd = lf == npos ? n_ : lf + 1;
      if (p > start_) {
        const bool blank = Trim(t_.substr(start_, p - start_)).empty();
        Emit({blank ? ScriptPiece::Kind::Dropped : ScriptPiece::Kind::Statement, {start_, p}});
        if (!blank) ++statements_;
      }
      Emit({ScriptPiece::Kind::DelimiterLine, {p, lineEnd}});
      delimiter_ = std::string(token);
      start_ = lineEnd;
      ResetStatement();
      p = lineEnd;
    }
    return p;
  }

  void Finish() {
    if (start_ == n_ && statements_ > 0) return;
    const std::string_view tail = t_.substr(start_);
    // Without any terminator the whole text is one statement. Otherwise the
    // tail is dropped, unless a literal or a body left open runs into it.
    const bool send = statements_ == 0 || ((literalOpen_ || suppressed_) && !Trim(tail).empty());
    Emit({send ? ScriptPiece::Kind::Statement : ScriptPiece::Kind::Dropped, {start_, n_}});
  }

  ByteTable plain_{}, words_{}, trigger_{}, table_{};
  bool sqlite_ = false;
  State state_ = State::Start;
  Region region_ = Region::None;
  Region blockReturn_ = Region::None;
  size_t regionClose_ = npos;
  std::string delimiter_ = ";";
  std::vector<ScriptPiece>* pieces_ = nullptr;
  std::vector<std::string>* statementTexts_ = nullptr;
  std::vector<ByteRange>* statementRanges_ = nullptr;
  size_t start_ = 0;
  int statements_ = 0;
  int depth_ = 0;
  int paren_ = 0;
  int trigger_state_ = 0;  // SQLite: 1 after a ";", 2 after "; END"
  int headWords_ = 0;
  bool suppressed_ = false;
  size_t wordEnd_ = 0;
};

}  // namespace

std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && IsBlank(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

namespace {

// Trimmed in place: the text may be tens of megabytes.
void TrimInPlace(std::string& text) {
  size_t e = text.size();
  while (e > 0 && IsBlank(static_cast<unsigned char>(text[e - 1]))) --e;
  text.resize(e);
  size_t b = 0;
  while (b < e && IsBlank(static_cast<unsigned char>(text[b]))) ++b;
  text.erase(0, b);
}

std::string DeleteOneKind(std::string_view text, const ProgressFn& progress, const SqlRules& rules,
                          CommentPass::Kind kind, std::vector<ByteRange>* removed) {
  CommentPass pass(text, rules, kind, removed);
  return pass.Run(progress) ? pass.TakeOutput() : std::string(text);
}

}  // namespace

std::string cSQL::GetSql(const ProgressFn& progress) const {
  std::string text = DeleteComments(sql_, progress, rules_);
  TrimInPlace(text);
  return text;
}

std::string cSQL::DeleteComments(std::string_view text, const ProgressFn& progress, const SqlRules& rules) {
  return DeleteLineComments(DeleteBlockComments(text, progress, rules), progress, rules);
}

std::string cSQL::DeleteBlockComments(std::string_view text, const ProgressFn& progress, const SqlRules& rules,
                                      std::vector<ByteRange>* removed) {
  return DeleteOneKind(text, progress, rules, CommentPass::Kind::Block, removed);
}

std::string cSQL::DeleteLineComments(std::string_view text, const ProgressFn& progress, const SqlRules& rules,
                                     std::vector<ByteRange>* removed) {
  return DeleteOneKind(text, progress, rules, CommentPass::Kind::Line, removed);
}

std::string CleanEditorText(std::string text, const SqlRules& rules, const ProgressFn& progress) {
  text = EditorLinesTextInPlace(std::move(text));
  // Each pass writes into the room the text before it left (made at the
  // first pass that removes anything), or leaves the text where it is.
  std::string room;
  for (const auto kind : {CommentPass::Kind::Block, CommentPass::Kind::Line}) {
    CommentPass pass(text, rules, kind, nullptr, std::move(room));
    if (pass.Run(progress)) {
      room = std::move(text);
      text = pass.TakeOutput();
    } else {
      room = pass.TakeOutput();
    }
  }
  TrimInPlace(text);
  return text;
}

std::vector<ScriptPiece> ScanStatements(std::string_view cleaned, const SqlRules& rules) {
  std::vector<ScriptPiece> pieces;
  SplitPass pass(cleaned, rules);
  pass.Collect(&pieces, nullptr);
  pass.Run();
  return pieces;
}

namespace {

// At most one statement per ";" and the tail: room for them at once.
size_t MostStatements(std::string_view cleaned) {
  size_t semicolons = 0;
  for (const char* p = cleaned.data(); (p = static_cast<const char*>(std::memchr(
                                             p, ';', cleaned.data() + cleaned.size() - p))) != nullptr;
       ++p)
    ++semicolons;
  return semicolons + 1;
}

}  // namespace

std::vector<std::string> SplitStatements(std::string_view cleaned, const SqlRules& rules) {
  std::vector<std::string> list;
  list.reserve(MostStatements(cleaned));
  SplitPass pass(cleaned, rules);
  pass.Collect(nullptr, &list);
  pass.Run();
  return list;
}

std::vector<ByteRange> StatementRanges(std::string_view cleaned, const SqlRules& rules) {
  std::vector<ByteRange> list;
  list.reserve(MostStatements(cleaned));
  SplitPass pass(cleaned, rules);
  pass.Collect(nullptr, nullptr, &list);
  pass.Run();
  return list;
}
bool IsQuery(std::string_view statement) {
  static constexpr char kSelect[] = "SELECT";
  if (statement.size() < 6) return false;
  for (size_t i = 0; i < 6; ++i) {
    char c = statement[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kSelect[i]) return false;
  }
  return true;
}

std::string EditorLinesTextInPlace(std::string text) {
  // Each LF without a CR before it and each CR without an LF after it takes
  // one more byte, a last line without a break two.
  const size_t n = text.size();
  size_t more = 0;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + n - p)));
       ++p)
    if (p == text.data() || p[-1] != '\r') ++more;
  for (const char* p = text.data(); (p = static_cast<const char*>(std::memchr(p, '\r', text.data() + n - p)));
       ++p)
    if (p + 1 == text.data() + n || p[1] != '\n') ++more;
  const bool unended = n > 0 && text[n - 1] != '\n' && text[n - 1] != '\r';
  if (unended) more += 2;
  if (more == 0) return text;
  // Widened in place from the end: every byte moves to a place at or after
  // its own, so none is overwritten before it is read.
  text.resize(n + more);
  char* d = text.data();
  size_t to = n + more;
  if (unended) {
    d[--to] = '\n';
    d[--to] = '\r';
  }
  size_t i = n;
  while (i > 0) {
    // The line content back to the previous break, moved as one block.
    size_t b = i;
    while (b > 0 && d[b - 1] != '\n' && d[b - 1] != '\r') --b;
    to -= i - b;
    std::memmove(d + to, d + b, i - b);
    i = b;
    if (i == 0) break;
    // The break before it, whatever its form, becomes CR LF.
    if (d[i - 1] == '\n' && i >= 2 && d[i - 2] == '\r') i -= 2;
    else i -= 1;
    d[--to] = '\n';
    d[--to] = '\r';
  }
  return text;
}

std::string EditorLinesText(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 2);
  out.assign(text);
  return EditorLinesTextInPlace(std::move(out));
}

}  // namespace tolvane
