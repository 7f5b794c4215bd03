#pragma once
// File and font dialogs, behind an interface that tests replace.
#include <QFont>
#include <QString>
#include <optional>

class QWidget;

namespace tolvane {

class IDialogs {
 public:
  virtual ~IDialogs() = default;
  // filter in Qt's form ("Name (*.a *.b);;All Files (*)"); empty for none.
  virtual std::optional<QString> OpenFile(QWidget* owner, const QString& dir, const QString& filter,
                                          const QString& defaultSuffix) = 0;
  // With `confirmOverwrite` the dialog asks before a chosen file that exists
  // is replaced (the dialog's own question); every save dialog that writes a
  // user's file passes true.
  virtual std::optional<QString> SaveFile(QWidget* owner, const QString& fileName,
                                          const QString& dir, const QString& filter,
                                          const QString& defaultSuffix,
                                          bool confirmOverwrite) = 0;
  virtual std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) = 0;
};

// The dialogs in use (see common/Services.h), and Qt's own.
IDialogs& Dialogs();
IDialogs& QtFileDialogs();

// "Name|patterns|Name|patterns" (patterns separated by ";") in Qt's form:
// each name with its patterns in parentheses once (a list already written
// in the name is replaced), a pattern repeated in another letter case given
// once; the dialogs match patterns without regard to case.
QString QtFilter(const QString& windowsFilter);

}  // namespace tolvane
