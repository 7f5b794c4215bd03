/*
 * Shows the program's message boxes. QtPrompter turns each request into a modal QMessageBox and
 * maps its answer to the MsgResult numbers. The Msg* helpers fix the caption, icon and button set,
 * then pass through Prompter(), so a replaced prompter receives every box. Captions are built once
 * as function statics and kept for the program's life.
 */
#include "common/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "common/QtText.h"

namespace tolvane {
namespace {

class QtPrompter : public IPrompter {
 public:
  // Only the text is converted here; the caption is converted to QString inside ShowQ.
  int Show(const std::string& text, const std::string& caption, MsgIcon icon, MsgButtons buttons,
           QWidget* owner) override {
    return ShowQ(ToQ(text), caption, icon, buttons, owner);
  }

 private:
  int ShowQ(const QString& text, const std::string& caption, MsgIcon icon, MsgButtons buttons,
            QWidget* owner) {
    // With no owner the box takes the active window as parent; when that is null too, the box has
    // no parent.
    QMessageBox box(owner ? owner : QApplication::activeWindow());
    box.setWindowTitle(ToQ(caption));
    box.setText(text);
    switch (icon) {
      case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
      case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
      case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
      case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    QMessageBox::StandardButtons set;
    switch (buttons) {
      case kButtonsOk: set = QMessageBox::Ok; break;
      case kButtonsOkCancel: set = QMessageBox::Ok | QMessageBox::Cancel; break;
      case kButtonsYesNo: set = QMessageBox::Yes | QMessageBox::No; break;
      case kButtonsYesNoCancel: set = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    }
    box.setStandardButtons(set);
    // The box comes to the front even when the program is not active.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.raise();
    box.activateWindow();
    // exec blocks in the box's own event loop until a button is pressed or the box is closed.
    switch (box.exec()) {
      case QMessageBox::Yes: return kIdYes;
      case QMessageBox::No: return kIdNo;
      case QMessageBox::Cancel: return kIdCancel;
      // Any other result, Ok included, becomes kIdOk for boxes that have an Ok button and
      // kIdCancel otherwise.
      default: return buttons == kButtonsOk || buttons == kButtonsOkCancel ? kIdOk : kIdCancel;
    }
  }
};


const std::string& Warning() {
  static const std::string s = std::string("警告");
  return s;
}
const std::string& Confirm() {
  static const std::string s = std::string("確認");
  return s;
}

}  // namespace

// A single prompter for the whole run, created on first use; callers and the services keep
// references to it.
IPrompter& QtMessageBoxes() {
  static QtPrompter prompter;
  return prompter;
}

// A null owner lets ShowQ fall back to the active window.
int MsgWarning(const std::string& text) {
  return Prompter().Show(text, Warning(), MsgIcon::Warning, kButtonsOk, nullptr);
}
int MsgWarningOwner(const std::string& text, QWidget* owner) {
  return Prompter().Show(text, Warning(), MsgIcon::Warning, kButtonsOk, owner);
}
int MsgInfo(const std::string& text) {
  // Shows the question icon and the 確認 caption with an Ok button only.
  return Prompter().Show(text, Confirm(), MsgIcon::Question, kButtonsOk, nullptr);
}
int MsgOkCancel(const std::string& text, QWidget* owner) {
  return Prompter().Show(text, Confirm(), MsgIcon::Question, kButtonsOkCancel, owner);
}
int MsgYesNoCancel(const std::string& text, QWidget* owner) {
  return Prompter().Show(text, Confirm(), MsgIcon::Question, kButtonsYesNoCancel, owner);
}
// The one helper whose caption and icon come from the caller; a result that is neither Yes nor No
// gives kIdCancel.
int MsgYesNo(const std::string& text, const std::string& caption, MsgIcon icon) {
  return Prompter().Show(text, caption, icon, kButtonsYesNo, nullptr);
}

}  // namespace tolvane
