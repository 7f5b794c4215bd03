/*
 * Runs the spreadsheet export dialog around a cExcelLink, which does the work. The dialog gathers
 * the options, and the nested Host lets the link show message boxes, keep events flowing and lock
 * the controls while it pastes. The spreadsheet application is created with the dialog and handed
 * to the link together with the host. Start launches it; Close releases it in done and again in
 * the destructor. The file and sheet radio rows enable their fields through SetFileMode and
 * SetSheetMode, which also recolour them.
 */
#include "excel/Ufrmexcellink.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

#include "common/Dialogs.h"
#include "common/LongTask.h"
#include "common/MessageBoxes.h"
#include "common/QtText.h"
#include "excel/SpreadsheetFactory.h"

namespace tolvane {
namespace {

// QFile::encodeName gives the path in the local file-name encoding rather than as UTF-16.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

const char* const kXlsFilter = "XLSﾌｧｲﾙ(*.xls)|*.xls";

// Three radio buttons in a row, the first checked, each running `clicked`;
// named prefix1..prefix3.
QHBoxLayout* RadioRow(QWidget* parent, const char* prefix, const char* const (&texts)[3],
                      QRadioButton* (&radios)[3], const std::function<void()>& clicked) {
  auto* row = new QHBoxLayout;
  for (int i = 0; i < 3; ++i) {
    radios[i] = new QRadioButton(Q(texts[i]), parent);
    radios[i]->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i + 1));
    row->addWidget(radios[i]);
    // Every radio in the row runs the same callback, which reads for itself which one is checked.
    QObject::connect(radios[i], &QRadioButton::clicked, parent, clicked);
  }
  // setChecked does not emit clicked, so the callback does not run here; the constructor applies
  // the initial state itself.
  radios[0]->setChecked(true);
  row->addStretch();
  return row;
}

}  // namespace

// The dialog's side of the link: message boxes owned by the dialog, and the
// controls and result window during the paste.
class TfrmExcel::Host : public IExcelLinkHost {
 public:
  explicit Host(TfrmExcel& d) : d_(d) {}
  void Warning(const std::string& text) override { MsgWarningOwner(text, &d_); }
  bool OkCancel(const std::string& text) override { return MsgOkCancel(text, &d_) == kIdOk; }
  void ProcessEvents() override { QCoreApplication::processEvents(); }
  // For the paste, the controls go off, the result window is hidden, and a progress dialog follows
  // the link's Progress until EndPaste.
  void BeginPaste() override {
    Enable(false);
    progress_ = std::make_unique<ProgressDialog>(&d_, Q("ｴｸｾﾙ連携"), Q("ｴｸｾﾙに貼り付け中"), Q("行"),
                                                 d_.Link().Progress());
    progress_->Attach();
  }
  void EndPaste() override {
    // The progress dialog goes before the controls come back.
    progress_.reset();
    Enable(true);
  }

 private:
  void Enable(bool on) {
    // The result window is hidden while pasting and shown again afterwards; without one, only the
    // controls change.
    if (!on && d_.resultWindow_) d_.resultWindow_->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{
             d_.grExcelFile_, d_.grExcelSheet_, d_.ckTitle_, d_.ckAutoEnd_, d_.btOk_, d_.btCancel_})
      w->setEnabled(on);
    if (on && d_.resultWindow_) d_.resultWindow_->show();
  }
  TfrmExcel& d_;
  std::unique_ptr<ProgressDialog> progress_;
};

TfrmExcel::TfrmExcel(QWidget* owner, QWidget* resultWindow, GridStore& grid, int rowEnd)
    : QDialog(owner), resultWindow_(resultWindow), app_(CreateSpreadsheet()) {
  // The host is made before the link because the link is given it by reference, as it is the
  // application.
  host_ = std::make_unique<Host>(*this);
  link_ = std::make_unique<cExcelLink>(*app_, *host_, grid, rowEnd);
  setObjectName(QStringLiteral("frmExcel"));
  setWindowTitle(Q("ｴｸｾﾙ連携"));
  BuildControls();
  // The fixed size 419 by 330 overrides the size the layout would ask for.
  setFixedSize(419, 330);
  // Sets the fields for the initial 新規ﾌｧｲﾙ choice, which disables the sheet group.
  SetFileMode();
}

TfrmExcel::~TfrmExcel() {
  // Closed without done() (destroyed with its owner): still let go of the
  // application, and quit it unless rows were pasted.
  link_->Close();
}

void TfrmExcel::BuildControls() {
  auto* top = new QVBoxLayout(this);

  grRange_ = new QGroupBox(Q("出力範囲"), this);
  grRange_->setObjectName(QStringLiteral("grRange"));
  rdAll_ = new QRadioButton(Q("全体"), grRange_);
  rdAll_->setObjectName(QStringLiteral("rdAll"));
  rdAll_->setChecked(true);
  rdSelection_ = new QRadioButton(Q("選択範囲"), grRange_);
  rdSelection_->setObjectName(QStringLiteral("rdSelection"));
  auto* range = new QHBoxLayout(grRange_);
  range->addWidget(rdAll_);
  range->addWidget(rdSelection_);
  range->addStretch();
  top->addWidget(grRange_);

  grExcelFile_ = new QGroupBox(Q("ｴｸｾﾙﾌｧｲﾙ"), this);
  grExcelFile_->setObjectName(QStringLiteral("grExcelFile"));
  auto* file = new QGridLayout(grExcelFile_);
  file->addLayout(RadioRow(grExcelFile_, "rdFile", {"新規ﾌｧｲﾙ", "既存ﾌｧｲﾙ", "既存ﾌｧｲﾙ複写"},
                           rdFile_, [this] { SetFileMode(); }),
                  0, 0, 1, 3);
  edSrcFile_ = new QLineEdit(grExcelFile_);
  edSrcFile_->setObjectName(QStringLiteral("edSrcFile"));
  btSrcFile_ = new QPushButton(QStringLiteral("..."), grExcelFile_);
  btSrcFile_->setObjectName(QStringLiteral("btSrcFile"));
  edDestFile_ = new QLineEdit(grExcelFile_);
  edDestFile_->setObjectName(QStringLiteral("edDestFile"));
  btDestFile_ = new QPushButton(QStringLiteral("..."), grExcelFile_);
  btDestFile_->setObjectName(QStringLiteral("btDestFile"));
  for (QPushButton* b : {btSrcFile_, btDestFile_}) {
    // Not auto-default, so focusing a browse button does not take Enter away from OK.
    b->setAutoDefault(false);
    b->setFixedWidth(28);
  }
  file->addWidget(new QLabel(Q("既存ﾌｧｲﾙ名　："), grExcelFile_), 1, 0);
  file->addWidget(edSrcFile_, 1, 1);
  file->addWidget(btSrcFile_, 1, 2);
  file->addWidget(new QLabel(Q("複写先ﾌｧｲﾙ名："), grExcelFile_), 2, 0);
  file->addWidget(edDestFile_, 2, 1);
  file->addWidget(btDestFile_, 2, 2);
  top->addWidget(grExcelFile_);

  grExcelSheet_ = new QGroupBox(Q("ｴｸｾﾙｼｰﾄ"), this);
  grExcelSheet_->setObjectName(QStringLiteral("grExcelSheet"));
  auto* sheet = new QGridLayout(grExcelSheet_);
  sheet->addLayout(RadioRow(grExcelSheet_, "rdSheet", {"新規ｼｰﾄ", "既存ｼｰﾄ", "既存ｼｰﾄ複写"},
                            rdSheet_, [this] { SetSheetMode(); }),
                   0, 0, 1, 2);
  cbSrcSheet_ = new QComboBox(grExcelSheet_);  // choice from the list only
  cbSrcSheet_->setObjectName(QStringLiteral("cbSrcSheet"));
  edDestSheet_ = new QLineEdit(grExcelSheet_);
  edDestSheet_->setObjectName(QStringLiteral("edDestSheet"));
  sheet->addWidget(new QLabel(Q("既存ｼｰﾄ名　："), grExcelSheet_), 1, 0);
  sheet->addWidget(cbSrcSheet_, 1, 1);
  sheet->addWidget(new QLabel(Q("複写先ｼｰﾄ名："), grExcelSheet_), 2, 0);
  sheet->addWidget(edDestSheet_, 2, 1);
  top->addWidget(grExcelSheet_);

  ckTitle_ = new QCheckBox(Q("ﾀｲﾄﾙ行もｺﾋﾟｰする"), this);
  ckTitle_->setObjectName(QStringLiteral("ckTitle"));
  ckAutoEnd_ = new QCheckBox(Q("実行後にｳｨﾝﾄﾞｳを閉じる"), this);
  ckAutoEnd_->setObjectName(QStringLiteral("ckAutoEnd"));
  ckAutoEnd_->setChecked(true);
  // Kept checked but hidden; Host still enables and disables it with the rest.
  ckAutoEnd_->setVisible(false);
  btOk_ = new QPushButton(QStringLiteral("OK"), this);
  btOk_->setObjectName(QStringLiteral("btOk"));
  btOk_->setDefault(true);
  btCancel_ = new QPushButton(Q("ｷｬﾝｾﾙ"), this);
  btCancel_->setObjectName(QStringLiteral("btCancel"));
  btCancel_->setAutoDefault(false);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(ckTitle_);
  bottom->addWidget(ckAutoEnd_);
  bottom->addStretch();
  bottom->addWidget(btOk_);
  bottom->addWidget(btCancel_);
  top->addLayout(bottom);

  connect(btOk_, &QPushButton::clicked, this, [this] { btOkClick(); });
  connect(btCancel_, &QPushButton::clicked, this, [this] { btCancelClick(); });
  connect(btSrcFile_, &QPushButton::clicked, this, [this] { btSrcFileClick(); });
  connect(btDestFile_, &QPushButton::clicked, this, [this] { btDestFileClick(); });
  connect(edSrcFile_, &QLineEdit::editingFinished, this, [this] { edSrcFileExit(); });
  connect(edDestFile_, &QLineEdit::editingFinished, this, [this] { edDestFileExit(); });
}

bool TfrmExcel::Start() {
  SpreadsheetStart options;
  options.profileDir = SpreadsheetProfileDir();
  options.headless = SpreadsheetHeadless();
  // The office takes seconds to start: keep the windows painted meanwhile.
  options.waiting = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
  // A wait cursor is shown while the application starts and is restored before the result is
  // returned.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = link_->Start(options);
  QApplication::restoreOverrideCursor();
  return ok;
}

void TfrmExcel::SetFieldColor(QWidget* field) {
  // An enabled field is white, a disabled one has the button face colour.
  QPalette pal = field->palette();
  // isEnabledTo counts a disabled parent group box, so fields inside the disabled sheet group also
  // turn grey.
  pal.setColor(QPalette::Base,
               field->isEnabledTo(this) ? QColor(Qt::white) : pal.color(QPalette::Button));
  field->setPalette(pal);
}

void TfrmExcel::SetFileMode() {
  const bool existing = rdFile_[1]->isChecked(), copy = rdFile_[2]->isChecked();
  edSrcFile_->setEnabled(existing || copy);
  btSrcFile_->setEnabled(existing || copy);
  edDestFile_->setEnabled(copy);
  btDestFile_->setEnabled(copy);
  grExcelSheet_->setEnabled(existing || copy);
  // A new file has no sheets, so the sheet choice returns to 新規ｼｰﾄ before SetSheetMode applies it.
  if (!existing && !copy) rdSheet_[0]->setChecked(true);
  SetSheetMode();
}

void TfrmExcel::SetSheetMode() {
  cbSrcSheet_->setEnabled(rdSheet_[1]->isChecked() || rdSheet_[2]->isChecked());
  edDestSheet_->setEnabled(rdSheet_[2]->isChecked());
  for (QWidget* w :
       std::initializer_list<QWidget*>{edSrcFile_, edDestFile_, cbSrcSheet_, edDestSheet_})
    SetFieldColor(w);
}

ExcelLinkOptions TfrmExcel::ReadOptions() const {
  ExcelLinkOptions o;
  o.allRows = rdAll_->isChecked();
  // The copy radio is tested first, then existing; with neither checked, the mode reads as new.
  o.fileMode = rdFile_[2]->isChecked()   ? kFileCopy
               : rdFile_[1]->isChecked() ? kFileExisting
                                         : kFileNew;
  o.sheetMode = rdSheet_[2]->isChecked()   ? kSheetCopy
                : rdSheet_[1]->isChecked() ? kSheetExisting
                                           : kSheetNew;
  o.srcFile = NativePath(edSrcFile_->text());
  o.destFile = NativePath(edDestFile_->text());
  o.srcSheet = FromQ(cbSrcSheet_->currentText());
  o.destSheet = FromQ(edDestSheet_->text());
  o.title = ckTitle_->isChecked();
  return o;
}

void TfrmExcel::ListSheets() {
  // Nothing is read while the link is closing.
  if (link_->Closing()) return;
  // When the read fails, the combo keeps its previous list.
  if (!link_->ListSheets(NativePath(edSrcFile_->text()))) return;
  cbSrcSheet_->clear();
  for (const std::string& name : link_->SheetList()) cbSrcSheet_->addItem(ToQ(name));
  // No sheet is preselected after a fresh list.
  cbSrcSheet_->setCurrentIndex(-1);
}

void TfrmExcel::btSrcFileClick() {
  auto chosen = Dialogs().OpenFile(this, QFileInfo(edSrcFile_->text()).path(),
                                   QtFilter(Q(kXlsFilter)), QStringLiteral("XLS"));
  // The list is read again also when the user picks nothing.
  if (chosen) edSrcFile_->setText(*chosen);
  ListSheets();
}

void TfrmExcel::edSrcFileExit() { ListSheets(); }

void TfrmExcel::btDestFileClick() {
  auto chosen = Dialogs().SaveFile(this, edDestFile_->text(), QFileInfo(edDestFile_->text()).path(),
                                   QtFilter(Q(kXlsFilter)), QStringLiteral("XLS"), false);
  // The dialog asks its own question before replacing, below.
  if (chosen &&
      (!QFileInfo::exists(*chosen) ||
       MsgOkCancel(FromQ(*chosen) + std::string("は既に存在します。") + "\n" + std::string("上書きしますか？"), this) ==
           kIdOk))
    edDestFile_->setText(*chosen);
  // The name is checked even when the dialog was cancelled or the overwrite was refused.
  edDestFileExit();
}

void TfrmExcel::edDestFileExit() {
  if (link_->Closing()) return;
  link_->CheckFileName(NativePath(edDestFile_->text()));
}

void TfrmExcel::btOkClick() {
  // The dialog stays open when the link refuses the options.
  if (link_->Ok(ReadOptions())) accept();
}

void TfrmExcel::btCancelClick() {
  // The link is told of the cancel before the dialog closes; Escape below uses its own call.
  link_->Cancel();
  reject();
}

void TfrmExcel::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    link_->Escape();
    reject();
    return;
  }
  QDialog::keyPressEvent(e);
}

void TfrmExcel::done(int result) {
  // Close runs before the base done; the destructor calls it again when the dialog is destroyed.
  link_->Close();
  QDialog::done(result);
}

}  // namespace tolvane
