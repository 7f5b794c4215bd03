/*
 * Builds the SQL editor pane on QPlainTextEdit. SqlHighlighter colours keywords, numbers, comments
 * and quoted literals one line at a time, carrying an open block comment or literal into the next
 * line through the block state. LineNumberMargin is a child widget that takes its width from the
 * editor and has the editor paint it. Above kLargeText characters, Decorate switches both off, and
 * SetText can put such a text in piece by piece under a TaskProgress. The settingText_ and
 * switching_ flags keep the contentsChanged handler from switching decoration back on while a text
 * goes in or the highlighter is being swapped. Tab and Shift+Tab indent multi-line selections, and
 * dropped local files leave through filesDropped.
 */
#include "app/SqlEditor.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QRegularExpression>
#include <QTextBlock>
#include <algorithm>
#include <utility>

#include "platform/TaskProgress.h"

namespace tolvane {
namespace {

// The margin holds no layout of its own: its width hint comes from LineNumberWidth and every paint
// event goes to PaintLineNumbers.
class LineNumberMargin : public QWidget {
 public:
  explicit LineNumberMargin(SqlEditor* editor) : QWidget(editor), editor_(editor) {}
  QSize sizeHint() const override { return {editor_->LineNumberWidth(), 0}; }

 protected:
  void paintEvent(QPaintEvent* e) override { editor_->PaintLineNumbers(e); }

 private:
  SqlEditor* editor_;
};

// Built on first use. Words are upper-cased before the lookup, so keywords match in any case.
const QStringList& Keywords() {
  static const QStringList words = {
      "SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "INSERT", "INTO", "VALUES", "UPDATE", "SET",
      "DELETE", "CREATE", "TABLE", "VIEW", "INDEX", "DROP", "ALTER", "ADD", "COLUMN", "JOIN",
      "INNER", "LEFT", "RIGHT", "FULL", "OUTER", "CROSS", "ON", "USING", "AS", "GROUP", "BY",
      "ORDER", "HAVING", "UNION", "ALL", "DISTINCT", "CASE", "WHEN", "THEN", "ELSE", "END", "IS",
      "NULL", "IN", "EXISTS", "BETWEEN", "LIKE", "ASC", "DESC", "LIMIT", "OFFSET", "WITH",
      "RECURSIVE", "PRIMARY", "KEY", "FOREIGN", "REFERENCES", "DEFAULT", "UNIQUE", "CHECK",
      "CONSTRAINT", "BEGIN", "COMMIT", "ROLLBACK", "TRANSACTION", "GRANT", "REVOKE", "TRUNCATE",
      "INTERSECT", "EXCEPT", "TOP", "COUNT", "SUM", "AVG", "MIN", "MAX", "CAST", "TRUE", "FALSE"};
  return words;
}

// True when at least one URL names a local file; a null mime data or one with no URLs gives false.
bool HasLocalFiles(const QMimeData* data) {
  if (!data || !data->hasUrls()) return false;
  for (const QUrl& u : data->urls())
    if (u.isLocalFile()) return true;
  return false;
}

// Takes a drag of files for the window; false for anything else.
bool AcceptFiles(QDropEvent* e) {
  if (!HasLocalFiles(e->mimeData())) return false;
  e->acceptProposedAction();
  return true;
}

}  // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc) {}

// Block state: 1 while inside a block comment, 2 inside a string literal.
void SqlHighlighter::highlightBlock(const QString& text) {
  QTextCharFormat keyword, comment, literal, number;
  keyword.setForeground(QColor(0, 0, 160));
  keyword.setFontWeight(QFont::Bold);
  comment.setForeground(QColor(0, 128, 0));
  literal.setForeground(QColor(163, 21, 21));
  number.setForeground(QColor(128, 0, 128));
  // Static, so each pattern is compiled once and shared by every block.
  static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
  static const QRegularExpression digits(QStringLiteral("\\b[0-9]+(\\.[0-9]+)?\\b"));

  // previousBlockState is -1 for the first block or one not yet highlighted; that is taken as 0,
  // outside any comment or literal.
  int state = previousBlockState() < 0 ? 0 : previousBlockState();
  int i = 0;
  const int n = text.size();
  // Words and numbers first; comments and literals are painted over them.
  for (auto m = word.globalMatch(text); m.hasNext();) {
    auto w = m.next();
    if (Keywords().contains(w.captured().toUpper())) setFormat(w.capturedStart(), w.capturedLength(), keyword);
  }
  for (auto m = digits.globalMatch(text); m.hasNext();) {
    auto d = m.next();
    setFormat(d.capturedStart(), d.capturedLength(), number);
  }
  while (i < n) {
    if (state == 1) {
      int close = text.indexOf(QStringLiteral("*/"), i);
      int end = close < 0 ? n : close + 2;
      setFormat(i, end - i, comment);
      i = end;
      if (close >= 0) state = 0;
      continue;
    }
    if (state == 2) {
      // The literal ends at the next quote. A doubled quote, as in 'it''s', closes it and at once
      // opens a new one, so the whole run is still coloured as a literal.
      int close = text.indexOf(QLatin1Char('\''), i);
      int end = close < 0 ? n : close + 1;
      setFormat(i, end - i, literal);
      i = end;
      if (close >= 0) state = 0;
      continue;
    }
    QChar c = text[i];
    // A -- comment runs to the end of the line and sets no state, so the next line starts outside
    // it.
    if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
      setFormat(i, n - i, comment);
      break;
    }
    if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
      setFormat(i, 2, comment);
      i += 2;
      state = 1;
      continue;
    }
    if (c == QLatin1Char('\'')) {
      setFormat(i, 1, literal);
      ++i;
      state = 2;
      continue;
    }
    ++i;
  }
  // Handed to the next block. When a block's state changes, QSyntaxHighlighter highlights the
  // following block again, so an opened or closed comment recolours the lines below it.
  setCurrentBlockState(state);
}

SqlEditor::SqlEditor(QWidget* parent)
    : QPlainTextEdit(parent), margin_(new LineNumberMargin(this)), highlighter_(new SqlHighlighter(document())) {
  connect(this, &QPlainTextEdit::blockCountChanged, this, [this] {
    // The margin widens when the line count gains a digit. This is skipped while undecorated, so
    // the left margin stays at 0.
    if (decorated_) setViewportMargins(LineNumberWidth(), 0, 0, 0);
  });
  connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& r, int dy) {
    if (!decorated_) return;
    // A scroll moves the margin's pixels along with the text; any other update repaints only the
    // strip that changed.
    if (dy) margin_->scroll(0, dy);
    else margin_->update(0, r.y(), margin_->width(), r.height());
  });
  // A text that shrank below the limit (new text, a statement from the
  // history) gets its decoration back.
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    if (!decorated_ && !settingText_ && document()->characterCount() <= kLargeText) Decorate(true);
  });
  setViewportMargins(LineNumberWidth(), 0, 0, 0);
}

void SqlEditor::SetText(const QString& text, TaskProgress* progress) {
  // Off before the text goes in, so that nothing is highlighted at all.
  if (text.size() > kLargeText) Decorate(false);
  settingText_ = true;  // the pane is emptied first: not a small text yet
  // A small text, or any text without a progress, goes in with one setPlainText.
  if (!progress || text.size() <= kLargeText) {
    setPlainText(text);
  } else {
    // Pieces of about 256 Ki characters, each ending after a line break,
    // appended with the undo record off as setPlainText does.
    constexpr qsizetype kPiece = 256 * 1024;
    setPlainText(QString());
    document()->setUndoRedoEnabled(false);
    progress->Start(static_cast<uint64_t>(text.size()));
    QTextCursor end(document());
    try {
      for (qsizetype at = 0; at < text.size();) {
        qsizetype next = std::min(text.size(), at + kPiece);
        if (next < text.size()) {
          // Searching from next - 1 lets a piece end on a line break at its last character. From 0
          // with a break at 262143, the piece is exactly 262144 characters. With no later break,
          // the rest goes in as one piece.
          const qsizetype lf = text.indexOf(QLatin1Char('\n'), next - 1);
          next = lf < 0 ? text.size() : lf + 1;
        }
        // Moving to the end each time appends after whatever the previous insert left.
        end.movePosition(QTextCursor::End);
        end.insertText(text.sliced(at, next - at));
        progress->Add(static_cast<uint64_t>(next - at));
        at = next;
        // A cancelled progress surfaces here as an exception, after the piece already added.
        progress->Check();
      }
    } catch (...) {
      // On any exception the partial text is dropped and undo is turned back on before rethrowing.
      // settingText_ is cleared only after the pane is emptied, so that emptying does not
      // redecorate it.
      setPlainText(QString());
      document()->setUndoRedoEnabled(true);
      settingText_ = false;
      throw;
    }
    document()->setUndoRedoEnabled(true);
    // The appended pieces leave the document marked modified; it is marked unmodified once the
    // text is whole.
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
  }
  settingText_ = false;
  // Only a small text is decorated here; a large one stays bare until it shrinks below the limit.
  if (text.size() <= kLargeText) Decorate(true);
}

void SqlEditor::Decorate(bool on) {
  // No change returns at once, and so does a call made while a switch is under way, as happens
  // through the contentsChanged handler while the old highlighter is deleted.
  if (decorated_ == on || switching_) return;
  switching_ = true;  // removing the highlighter edits the document's formats
  decorated_ = on;
  // A highlighter is made anew rather than detached: detaching leaves it
  // connected to the document in this Qt version.
  delete std::exchange(highlighter_, nullptr);
  // A new highlighter on the document colours every block again.
  if (on) highlighter_ = new SqlHighlighter(document());
  margin_->setVisible(on);
  // With decoration off, the viewport margin goes to 0 and the text uses the full width.
  setViewportMargins(on ? LineNumberWidth() : 0, 0, 0, 0);
  switching_ = false;
}

int SqlEditor::LineNumberWidth() const {
  int digits = 1;
  // Counts the digits of the line count: 1234 lines give 4. An empty document counts as 1 line.
  for (int max = std::max(1, blockCount()); max >= 10; max /= 10) ++digits;
  // At least three digit widths plus 8 pixels, so the width holds steady below 1000 lines. For
  // 1234 lines it is 8 plus 4 times the width of '9'.
  return 8 + fontMetrics().horizontalAdvance(QLatin1Char('9')) * std::max(3, digits);
}

void SqlEditor::resizeEvent(QResizeEvent* e) {
  QPlainTextEdit::resizeEvent(e);
  QRect cr = contentsRect();
  // The margin sits at the left of the contents rectangle, over the space that setViewportMargins
  // reserves.
  margin_->setGeometry(QRect(cr.left(), cr.top(), LineNumberWidth(), cr.height()));
}

void SqlEditor::PaintLineNumbers(QPaintEvent* e) {
  QPainter p(margin_);
  p.fillRect(e->rect(), QColor(240, 240, 240));
  p.setPen(QColor(128, 128, 128));
  QTextBlock block = firstVisibleBlock();
  int number = block.blockNumber();
  // Block geometry is in document coordinates; contentOffset moves it into the viewport, which is
  // where the margin's rows line up.
  int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
  int bottom = top + qRound(blockBoundingRect(block).height());
  // Walks blocks from the first visible one until a block starts below the area to repaint. Labels
  // are number + 1 because block numbers start at 0.
  while (block.isValid() && top <= e->rect().bottom()) {
    // Hidden blocks, and blocks ending above the repaint area, get no label, but the walk still
    // counts them.
    if (block.isVisible() && bottom >= e->rect().top())
      p.drawText(0, top, margin_->width() - 4, fontMetrics().height(), Qt::AlignRight,
                 QString::number(number + 1));
    block = block.next();
    top = bottom;
    bottom = top + qRound(blockBoundingRect(block).height());
    ++number;
  }
}

bool SqlEditor::IndentSelection(bool outdent) {
  QTextCursor cur = textCursor();
  const QString all = toPlainText();
  const int s = cur.selectionStart(), j = cur.selectionEnd();
  // With no line break in the selection (none, or within one line) it returns false, and
  // keyPressEvent lets Tab type a tab.
  if (!all.mid(s, j - s).contains(QLatin1Char('\n'))) return false;
  // From the start of the first line to the end of the last (a selection
  // that ends just after a line break does not take the next line).
  int b = all.lastIndexOf(QLatin1Char('\n'), s - 1);
  // b is the start of the first line: just after the LF before s, or 0. In "ab\ncd\nef" with s =
  // 4, the LF at 2 gives b = 3.
  b = s == 0 || b < 0 ? 0 : b + 1;
  int e;
  // A selection ending just after an LF stops there. Otherwise the range runs through the LF that
  // ends j's line, or to the end of the text. In the example, with j = 7, there is no later LF, so
  // e = 8 and the range is "cd\nef".
  if (j > 0 && all[j - 1] == QLatin1Char('\n')) {
    e = j;
  } else {
    int next = all.indexOf(QLatin1Char('\n'), j);
    e = next < 0 ? all.size() : next + 1;
  }
  QString x = all.mid(b, e - b);
  if (outdent) {
    // Removes only a tab at the start of a line; lines that start with spaces or with no tab are
    // left as they are.
    x.replace(QStringLiteral("\n\t"), QStringLiteral("\n"));
    if (x.startsWith(QLatin1Char('\t'))) x.remove(0, 1);
  } else {
    // "cd\nef" becomes "\tcd\n\tef".
    x.replace(QStringLiteral("\n"), QStringLiteral("\n\t"));
    x.prepend(QLatin1Char('\t'));
    // When the range ends with an LF, the tab added after it would belong to the line below and is
    // dropped.
    if (x.endsWith(QStringLiteral("\n\t"))) x.chop(1);
  }
  // One edit block, so a single undo restores all the lines.
  cur.beginEditBlock();
  cur.setPosition(b);
  cur.setPosition(e, QTextCursor::KeepAnchor);
  cur.insertText(x);
  cur.endEditBlock();
  // The changed lines are selected again, so a second Tab or Shift+Tab acts on the same lines.
  cur.setPosition(b);
  cur.setPosition(b + x.size(), QTextCursor::KeepAnchor);
  setTextCursor(cur);
  return true;
}

void SqlEditor::keyPressEvent(QKeyEvent* e) {
  if ((e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab) &&
      IndentSelection(e->key() == Qt::Key_Backtab || (e->modifiers() & Qt::ShiftModifier))) {
    e->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(e);
}

void SqlEditor::dragEnterEvent(QDragEnterEvent* e) {
  // Drags of local files are taken by the pane; any other drag, such as dragged text, keeps the
  // standard editing behaviour.
  if (!AcceptFiles(e)) QPlainTextEdit::dragEnterEvent(e);
}

void SqlEditor::dragMoveEvent(QDragMoveEvent* e) {
  if (!AcceptFiles(e)) QPlainTextEdit::dragMoveEvent(e);
}

void SqlEditor::dropEvent(QDropEvent* e) {
  // The URLs are passed on rather than inserted as text; the window decides what to load.
  if (AcceptFiles(e)) emit filesDropped(e->mimeData()->urls());
  else QPlainTextEdit::dropEvent(e);
}

}  // namespace tolvane
