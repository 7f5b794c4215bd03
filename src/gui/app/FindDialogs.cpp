/*
 * Builds the modeless Find and Replace dialogs. Each dialog packs its check boxes into Options
 * bits and connects its buttons to findNext and, for Replace, to replace(bool), with true meaning
 * replace all. Present shows a dialog, raises it and selects the search text; when the window is
 * not yet active, SelectOnFocus does the selecting at the field's first focus-in. Close only hides
 * a dialog, so its fields keep their contents for the next Present.
 */
#include "app/FindDialogs.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QVBoxLayout>

#include "app/PaneText.h"
#include "common/QtText.h"

namespace tolvane {
namespace {

// Selects the whole search text when the field next gains the focus: a
// window that was behind another becomes active a moment after it is asked
// to, and its activation leaves the field's text unselected.
class SelectOnFocus : public QObject {
 public:
  using QObject::QObject;
  // Fires only once: the filter removes itself and is deleted later. Returning false still lets
  // the field handle the focus event itself.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::FocusIn) {
      o->removeEventFilter(this);
      deleteLater();
      // Queued, so that selectAll runs after the focus event has been delivered. The filter's
      // parent is the field, so it goes with the field if focus never comes.
      QMetaObject::invokeMethod(o, [field = static_cast<QLineEdit*>(o)] { field->selectAll(); },
                                Qt::QueuedConnection);
    }
    return false;
  }
};

void Present(QDialog* dialog, QLineEdit* field) {
  dialog->show();
  dialog->raise();
  dialog->activateWindow();
  field->setFocus(Qt::ActiveWindowFocusReason);
  field->selectAll();
  // Focus may fail here because activation arrives later, so the selection is then redone when
  // focus does arrive.
  if (!field->hasFocus()) field->installEventFilter(new SelectOnFocus(field));
}

}  // namespace

TfrmFind::TfrmFind(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("diaFind"));
  setWindowTitle(Q("検索"));
  // Non-modal, so the editor can still be used while the dialog stays open.
  setModal(false);
  edtFind = new QLineEdit(this);
  chkWholeWord = new QCheckBox(Q("単語単位で探す(&W)"), this);
  chkMatchCase = new QCheckBox(Q("大文字と小文字を区別する(&C)"), this);
  rbUp = new QRadioButton(Q("上へ(&U)"), this);
  rbDown = new QRadioButton(Q("下へ(&D)"), this);
  rbDown->setChecked(true);
  btnFindNext = new QPushButton(Q("次を検索(&F)"), this);
  // Makes Enter in the search field trigger Find Next.
  btnFindNext->setDefault(true);
  auto* close = new QPushButton(Q("閉じる"), this);
  auto* form = new QFormLayout();
  form->addRow(Q("検索する文字列(&N)："), edtFind);
  auto* dir = new QGroupBox(Q("方向"), this);
  auto* dirLayout = new QHBoxLayout(dir);
  dirLayout->addWidget(rbUp);
  dirLayout->addWidget(rbDown);
  auto* left = new QVBoxLayout();
  left->addLayout(form);
  left->addWidget(chkWholeWord);
  left->addWidget(chkMatchCase);
  left->addWidget(dir);
  auto* right = new QVBoxLayout();
  right->addWidget(btnFindNext);
  right->addWidget(close);
  right->addStretch();
  auto* main = new QHBoxLayout(this);
  main->addLayout(left);
  main->addLayout(right);
  connect(btnFindNext, &QPushButton::clicked, this, &TfrmFind::findNext);
  // Hiding rather than closing keeps the search text, the options and the direction for the next
  // Present.
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

int TfrmFind::Options() const {
  // Neither box checked gives 0; both give kFindWholeWord | kFindMatchCase.
  return (chkWholeWord->isChecked() ? kFindWholeWord : 0) | (chkMatchCase->isChecked() ? kFindMatchCase : 0);
}

TfrmReplace::TfrmReplace(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("diaReplace"));
  setWindowTitle(Q("置換"));
  setModal(false);
  edtFind = new QLineEdit(this);
  edtReplace = new QLineEdit(this);
  chkWholeWord = new QCheckBox(Q("単語単位で探す(&W)"), this);
  chkMatchCase = new QCheckBox(Q("大文字と小文字を区別する(&C)"), this);
  btnFindNext = new QPushButton(Q("次を検索(&F)"), this);
  btnFindNext->setDefault(true);
  btnReplace = new QPushButton(Q("置換して次に(&R)"), this);
  btnReplaceAll = new QPushButton(Q("すべて置換(&A)"), this);
  auto* close = new QPushButton(Q("閉じる"), this);
  auto* form = new QFormLayout();
  form->addRow(Q("検索する文字列(&N)："), edtFind);
  form->addRow(Q("置換後の文字列(&P)："), edtReplace);
  auto* left = new QVBoxLayout();
  left->addLayout(form);
  left->addWidget(chkWholeWord);
  left->addWidget(chkMatchCase);
  left->addStretch();
  auto* right = new QVBoxLayout();
  for (QPushButton* b : {btnFindNext, btnReplace, btnReplaceAll, close}) right->addWidget(b);
  right->addStretch();
  auto* main = new QHBoxLayout(this);
  main->addLayout(left);
  main->addLayout(right);
  connect(btnFindNext, &QPushButton::clicked, this, &TfrmReplace::findNext);
  // Replace and Replace All share one signal, told apart by the flag: false replaces one
  // occurrence and moves to the next, true replaces all.
  connect(btnReplace, &QPushButton::clicked, this, [this] { emit replace(false); });
  connect(btnReplaceAll, &QPushButton::clicked, this, [this] { emit replace(true); });
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void TfrmFind::Present() { tolvane::Present(this, edtFind); }

void TfrmReplace::Present() { tolvane::Present(this, edtFind); }

int TfrmReplace::Options() const {
  return (chkWholeWord->isChecked() ? kFindWholeWord : 0) | (chkMatchCase->isChecked() ? kFindMatchCase : 0);
}

}  // namespace tolvane
