/*
 * Builds the session settings form and acts on it. Both constructors go through Build, and the
 * numbered one then loads the stored fields. Validate first checks the fields, then checks that
 * they fit Shift-JIS, and puts the focus on the field at fault. OK stores the entry under number_
 * and closes. The test button validates, then connects a separate cAdo built from the same
 * Descriptor, storing nothing.
 */
#include "connect/Ufrmconnectsetting.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "common/ConnectWait.h"
#include "common/Dialogs.h"
#include "common/MessageBoxes.h"
#include "common/QtPlatform.h"
#include "common/QtText.h"
#include "common/WindowKinds.h"
#include "data/DataSourceTypes.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cSQL.h"

namespace tolvane {

TfrmConnectSetting::TfrmConnectSetting(QWidget* owner, cBrenmoSessions& sessions)
    : QDialog(owner), sessions_(sessions) {
  Build();
}

TfrmConnectSetting::TfrmConnectSetting(QWidget* owner, int number, cBrenmoSessions& sessions)
    : QDialog(owner), sessions_(sessions), number_(number) {
  Build();
  // Only a positive number loads fields; otherwise the form keeps its defaults of empty text and
  // the first type.
  if (number > 0) {
    SessionFields f = sessions_.GetSessionFields(number);
    edtConnectName->setText(ToQ(f.name));
    edtDataSourceName->setText(ToQ(f.dataSource));
    edtUserName->setText(ToQ(f.userId));
    edtPassword->setText(ToQ(f.password));
    int i = cboDataSourceType->findText(ToQ(f.typeName));
    // An empty or unknown type name leaves the first type selected.
    if (i >= 0 && !f.typeName.empty()) cboDataSourceType->setCurrentIndex(i);
  }
}

void TfrmConnectSetting::Build() {
  setObjectName(QStringLiteral("frmConnectSetting"));
  setWindowTitle(Q("接続設定"));
  edtConnectName = new QLineEdit(this);
  edtConnectName->setObjectName(QStringLiteral("edtConnectName"));
  cboDataSourceType = new QComboBox(this);
  cboDataSourceType->setObjectName(QStringLiteral("cboDataSourceType"));
  // The items are the DataSourceTypes names in table order, so index 0 is the first type.
  for (const auto& row : DataSourceTypes()) cboDataSourceType->addItem(QString::fromLatin1(row.name));
  cboDataSourceType->setCurrentIndex(0);
  edtDataSourceName = new QLineEdit(this);
  edtDataSourceName->setObjectName(QStringLiteral("edtDataSourceName"));
  btnRefer = new QPushButton(Q("参照..."), this);
  btnRefer->setObjectName(QStringLiteral("btnRefer"));
  edtUserName = new QLineEdit(this);
  edtUserName->setObjectName(QStringLiteral("edtUserName"));
  edtPassword = new QLineEdit(this);  // shown as typed
  edtPassword->setObjectName(QStringLiteral("edtPassword"));
  btnConnectTest = new QPushButton(Q("接続ﾃｽﾄ(&T)"), this);
  btnOk = new QPushButton(QStringLiteral("OK"), this);
  btnOk->setDefault(true);
  btnCancel = new QPushButton(Q("ｷｬﾝｾﾙ"), this);

  auto* form = new QFormLayout();
  auto label = [this](const char* text, QWidget* buddy) {
    auto* l = new QLabel(Q(text), this);
    l->setBuddy(buddy);
    return l;
  };
  form->addRow(label("接続先名(&D)：", edtConnectName), edtConnectName);
  form->addRow(label("ﾃﾞｰﾀｿｰｽ形式(&E)：", cboDataSourceType), cboDataSourceType);
  auto* source = new QHBoxLayout();
  source->addWidget(edtDataSourceName);
  source->addWidget(btnRefer);
  form->addRow(label("ﾃﾞｰﾀｿｰｽ名(&S)：", edtDataSourceName), source);
  form->addRow(label("ﾕｰｻﾞ名(&U)：", edtUserName), edtUserName);
  form->addRow(label("ﾊﾟｽﾜｰﾄﾞ(&P)：", edtPassword), edtPassword);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(btnConnectTest);
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  auto* main = new QVBoxLayout(this);
  main->addLayout(form);
  main->addLayout(buttons);
  edtConnectName->setMinimumWidth(300);
  // Comes after the layout is built, so the fixed-size constraint reaches it.
  MakeFixedDialog(this);
  setTabOrder(edtConnectName, cboDataSourceType);
  setTabOrder(cboDataSourceType, edtDataSourceName);
  setTabOrder(edtDataSourceName, btnRefer);
  setTabOrder(btnRefer, edtUserName);
  setTabOrder(edtUserName, edtPassword);
  setTabOrder(edtPassword, btnConnectTest);
  setTabOrder(btnConnectTest, btnOk);
  setTabOrder(btnOk, btnCancel);

  // Only a change the user makes sets the browse button.
  connect(cboDataSourceType, &QComboBox::activated, this, [this] { cboDataSourceTypeChange(); });
  connect(btnRefer, &QPushButton::clicked, this, [this] { btnReferClick(); });
  connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnConnectTest, &QPushButton::clicked, this, [this] { btnConnectTestClick(); });
}

void TfrmConnectSetting::cboDataSourceTypeChange() {
  // BrowseOf decides from the type's name whether the browse button applies.
  btnRefer->setEnabled(BrowseOf(FromQ(cboDataSourceType->currentText())));
}

void TfrmConnectSetting::btnReferClick() {
  const std::string type = FromQ(cboDataSourceType->currentText());
  // Only the first entry of a ';'-separated extension list becomes the default extension.
  QString ext = ToQ(DefaultExtOf(type)).section(QLatin1Char(';'), 0, 0);
  auto chosen = Dialogs().OpenFile(this, QString(), QtFilter(ToQ(FilterOf(type))), ext);
  if (!chosen) return;
  // A Text(Csv) data source is the folder of the CSV files: the file picked
  // stands for its folder.
  if (type == "Text(Csv)") edtDataSourceName->setText(QFileInfo(*chosen).absolutePath());
  else edtDataSourceName->setText(*chosen);
}

// Built fresh from the controls on each call, so storing and testing both use the values on
// screen.
std::string TfrmConnectSetting::Descriptor() const {
  return MakeDescriptor(FromQ(cboDataSourceType->currentText()), FromQ(edtDataSourceName->text()),
                        FromQ(edtUserName->text()), FromQ(edtPassword->text()));
}

bool TfrmConnectSetting::Validate() {
  const SessionFields fields{FromQ(edtConnectName->text()), FromQ(cboDataSourceType->currentText()),
                             FromQ(edtDataSourceName->text()), FromQ(edtUserName->text()),
                             FromQ(edtPassword->text())};
  // Ordered by the field numbers the two checks return, so the one at fault gets the focus.
  QLineEdit* edits[] = {edtConnectName, edtDataSourceName, edtUserName, edtPassword};
  if (const auto problem = ValidateSessionFields(fields)) {
    MsgWarning(problem->message);
    edits[static_cast<int>(problem->field)]->setFocus();
    return false;
  }
  // The settings file is Shift-JIS: a character it cannot hold is refused.
  if (const auto misfit = FindSessionFieldMisfit(
          edtConnectName->text().toStdString(), edtDataSourceName->text().toStdString(),
          edtUserName->text().toStdString(), edtPassword->text().toStdString())) {
    MsgWarningOwner(misfit->messageUtf8, this);
    edits[static_cast<int>(misfit->field)]->setFocus();
    return false;
  }
  return true;
}

void TfrmConnectSetting::btnOkClick() {
  if (!Validate()) return;
  // number_ is -1 for a new session, otherwise the edited one's number; accept follows only after
  // the store.
  sessions_.Store(number_, FromQ(edtConnectName->text()), Descriptor());
  accept();
}

void TfrmConnectSetting::btnConnectTestClick() {
  if (!Validate()) return;
  // A connection built from the dialog's current values and dropped at the end of the method.
  cAdo test(Descriptor());
  // The test never creates a missing database file: it says it is missing.
  // It connects off the window's thread; a small dialog with キャンセル
  // shows that it waits, and stopping it shows nothing.
  if (Succeeded(ConnectInBackground(this, test, MissingDatabase::Refuse)))
    MsgInfo(std::string("接続に成功しました。"));
}

}  // namespace tolvane
