#pragma once
// The SQL editor pane: plain text with a line-number margin and SQL syntax
// highlighting (neither changes the text), and the tab key indenting or
// un-indenting a block of lines.
#include <QPlainTextEdit>
#include <QSyntaxHighlighter>
#include <QUrl>

namespace tolvane {

class TaskProgress;

class SqlHighlighter : public QSyntaxHighlighter {
 public:
  explicit SqlHighlighter(QTextDocument* doc);

 protected:
  void highlightBlock(const QString& text) override;
};

class SqlEditor : public QPlainTextEdit {
  Q_OBJECT
 public:
  explicit SqlEditor(QWidget* parent = nullptr);
  // Above this many characters the pane drops syntax highlighting and the
  // line-number margin: on a text that large they cost more time than they
  // give (the figures are in bench/editor_open.sh's output).
  static constexpr int kLargeText = 2 * 1024 * 1024;
  // Replaces the whole text; a large text is put in without highlighting.
  // With `progress`, a large text goes in a piece at a time, each piece
  // counted there (characters), so that a dialog can show it and let events
  // run; once the progress is cancelled the pane is emptied and ECancelled
  // thrown.
  void SetText(const QString& text, TaskProgress* progress = nullptr);
  bool Decorated() const { return decorated_; }
  int LineNumberWidth() const;
  void PaintLineNumbers(QPaintEvent* e);
  // Indents (or with `outdent` un-indents) the lines the selection touches,
  // when the selection holds a line break; false otherwise.
  bool IndentSelection(bool outdent);

 signals:
  // Files dragged from the desktop and dropped on the pane: the pane does not
  // paste their names, the window loads the file.
  void filesDropped(const QList<QUrl>& urls);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  // Highlighting and line numbers on or off.
  void Decorate(bool on);

 private:
  QWidget* margin_;
  SqlHighlighter* highlighter_;
  bool decorated_ = true;
  bool switching_ = false;
  bool settingText_ = false;
};

}  // namespace tolvane
