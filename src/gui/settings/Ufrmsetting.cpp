/*
 * Builds the modal settings dialog as seven tab pages, fills every field from the stored settings,
 * and writes all of them back when the apply button is pressed. The constructor creates the
 * widgets, wires their clicks and ends by calling Load. On the first show (or on apply, whichever
 * comes first) FirstPaint gives the dialog the configured font and shows that font's name and
 * size. Apply runs FirstPaint, then RefuseMisfits, then WriteSettings inside one SettingsEdit that
 * is committed only when every set succeeded. An EError is shown and leaves the dialog open;
 * cancel rejects without writing.
 */
#include "settings/Ufrmsetting.h"

#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "common/Dialogs.h"
#include "common/MessageBoxes.h"
#include "common/QtPlatform.h"
#include "common/QtText.h"
#include "platform/Encoding.h"
#include "common/SpinEdit.h"
#include "common/WindowKinds.h"
#include "settings/Fbrenmoini.h"
#include "sqltext/cText.h"

namespace tolvane {
namespace {

// Creates an empty page owned by the tab widget, names it and appends its tab; the caller gives
// the page its layout and contents.
QWidget* Page(QTabWidget* tabs, const char* name, const char* caption) {
  auto* page = new QWidget(tabs);
  page->setObjectName(QString::fromLatin1(name));
  tabs->addTab(page, Q(caption));
  return page;
}

// Gives the page a vertical layout with a single group box and a stretch under it, so the box
// stays at the top of a tall page; the caller lays out the box's contents.
QGroupBox* Group(QWidget* page, const char* caption) {
  auto* layout = new QVBoxLayout(page);
  auto* g = new QGroupBox(Q(caption), page);
  layout->addWidget(g);
  layout->addStretch();
  return g;
}

}  // namespace

TfrmSetting::TfrmSetting(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmSetting"));
  setWindowTitle(Q("環境設定"));
  pgConfig = new QTabWidget(this);
  pgConfig->setObjectName(QStringLiteral("pgConfig"));

  {  // フォント
    QGroupBox* g = Group(Page(pgConfig, "tsFont", "フォント"), "フォント情報");
    auto* f = new QFormLayout(g);
    edFontName = new QLineEdit(g);
    edFontName->setReadOnly(true);
    // Name and size only change through btFont; the edit fields only display them and are never
    // read back (WriteSettings takes the dialog's font()).
    edFontName->setEnabled(false);
    edFontSize = new QLineEdit(g);
    edFontSize->setReadOnly(true);
    edFontSize->setEnabled(false);
    btFont = new QPushButton(Q("設定(&S)..."), g);
    f->addRow(Q("フォント名："), edFontName);
    f->addRow(Q("サイズ："), edFontSize);
    f->addRow(QString(), btFont);
  }
  {  // 保存
    QWidget* page = Page(pgConfig, "tsSave", "保存");
    auto* layout = new QVBoxLayout(page);
    auto* g1 = new QGroupBox(Q("新規保存の文字ｺｰﾄﾞ形式"), page);
    auto* l1 = new QHBoxLayout(g1);
    rbSJIS = new QRadioButton(Q("SJIS(&S)"), g1);
    rbEUC = new QRadioButton(Q("EUC(&E)"), g1);
    rbUTF8 = new QRadioButton(Q("UTF-8(&U)"), g1);
    l1->addWidget(new QLabel(Q("保存形式："), g1));
    l1->addWidget(rbSJIS);
    l1->addWidget(rbEUC);
    l1->addWidget(rbUTF8);
    l1->addStretch();
    auto* g2 = new QGroupBox(Q("保存ｵﾌﾟｼｮﾝ"), page);
    auto* l2 = new QVBoxLayout(g2);
    chkSaveBoth = new QCheckBox(Q("SJISとEUC両方で保存する。(&D)"), g2);
    l2->addWidget(chkSaveBoth);
    l2->addWidget(new QLabel(Q("※ﾌｧｲﾙ名の末尾に_SJIS、_EUCが付きます。"), g2));
    layout->addWidget(g1);
    layout->addWidget(g2);
    layout->addStretch();
  }
  {  // 接続
    QGroupBox* g = Group(Page(pgConfig, "tsConnect", "接続"), "起動時接続");
    auto* l = new QVBoxLayout(g);
    chkAutoConnect = new QCheckBox(Q("起動時に､終了時の接続設定で再接続する。(&R)"), g);
    l->addWidget(chkAutoConnect);
  }
  {  // 履歴
    QGroupBox* g = Group(Page(pgConfig, "tsHistory", "履歴"), "履歴保持数");
    auto* f = new QFormLayout(g);
    cspHistory = new SpinEdit(g);
    // Load's stored count is clamped into 20..256 by the spin field, so a value outside the range
    // is written back clamped on apply.
    cspHistory->setRange(20, 256);
    f->addRow(Q("保持数(&H)："), cspHistory);
  }
  {  // コード
    QGroupBox* g = Group(Page(pgConfig, "tsCode", "コード"), "コード設定");
    auto* f = new QFormLayout(g);
    edVariable = new QLineEdit(g);
    edMerge = new QLineEdit(g);
    edPeriod = new QLineEdit(g);
    edSiege = new QLineEdit(g);
    chkCloseSpace = new QCheckBox(Q("閉じる前に1スペース入れる(&S)"), g);
    f->addRow(Q("変数名(&N)："), edVariable);
    f->addRow(Q("文字列接続子(&C)："), edMerge);
    f->addRow(Q("終端子(&T)："), edPeriod);
    f->addRow(Q("囲い文字(&E)："), edSiege);
    f->addRow(QString(), chkCloseSpace);
  }
  {  // 結果表示
    QGroupBox* g = Group(Page(pgConfig, "tsResult", "結果表示"), "結果表示画面");
    auto* f = new QFormLayout(g);
    chkMaxRow = new QCheckBox(Q("指定件数以上ヒットした場合は警告を表示する。(&W)"), g);
    cspMaxRow = new SpinEdit(g);
    // A count of 0 means no warning, but the spin cannot show 0: that state is carried by
    // chkMaxRow being unchecked instead.
    cspMaxRow->setRange(1, 1000000000);
    lblMaxRow = new QLabel(Q("件数(&N):"), g);
    // The buddy makes the label's &N shortcut focus the spin field.
    lblMaxRow->setBuddy(cspMaxRow);
    chkNull = new QCheckBox(Q("NULL値を“<NULL>”で表示する。(&N)"), g);
    chkTaskbarSeparate = new QCheckBox(Q("タスクバーに個別表示する。(&T)"), g);
    txtCensoredWords1 = new QLineEdit(g);
    // QLineEdit counts UTF-16 units here, so this field takes a single unit and txtCensoredWords2
    // below takes two.
    txtCensoredWords1->setMaxLength(1);
    txtCensoredWords2 = new QLineEdit(g);
    txtCensoredWords2->setMaxLength(2);
    f->addRow(chkMaxRow);
    f->addRow(lblMaxRow, cspMaxRow);
    f->addRow(chkNull);
    f->addRow(chkTaskbarSeparate);
    f->addRow(Q("半角用伏字置換文字(&C)："), txtCensoredWords1);
    f->addRow(Q("全角用伏字置換文字(&D)："), txtCensoredWords2);
  }
  {  // エディター
    QGroupBox* g = Group(Page(pgConfig, "TabSheet1", "エディター"), "透過");
    auto* f = new QFormLayout(g);
    chkAlphaBlend = new QCheckBox(Q("エディター画面を透過表示する。(&B)"), g);
    cspAlphaValue = new SpinEdit(g);
    // When blending is off, 255 is both shown (Load) and stored (WriteSettings), so a value is
    // never out of this range.
    cspAlphaValue->setRange(20, 255);
    lblAlphaValue = new QLabel(Q("透過度(&V)："), g);
    lblAlphaValue->setBuddy(cspAlphaValue);
    auto* row = new QHBoxLayout();
    row->addWidget(cspAlphaValue);
    row->addWidget(new QLabel(Q("(20：薄い～255：濃い)"), g));
    f->addRow(chkAlphaBlend);
    // Puts the range hint beside the spin field in the same form row.
    f->addRow(lblAlphaValue, row);
  }

  btWrite = new QPushButton(Q("適用(&A)"), this);
  btCancel = new QPushButton(Q("キャンセル"), this);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(btWrite);
  buttons->addWidget(btCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(pgConfig);
  main->addLayout(buttons);
  pgConfig->setCurrentIndex(0);
  // Every page's tab in view whatever the font: the dialog takes the width
  // the tabs need (at least the designed one) and cannot be resized.
  pgConfig->setUsesScrollButtons(false);
  // Scroll buttons are off, so without this minimum a narrow window would clip tabs; the fixed
  // dialog then keeps at least this width.
  pgConfig->setMinimumWidth(520);
  MakeFixedDialog(this);

  // Lambdas call the plain member functions; the handlers are not declared as slots.
  connect(btFont, &QPushButton::clicked, this, [this] { btFontClick(); });
  connect(btWrite, &QPushButton::clicked, this, [this] { btWriteClick(); });
  connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(chkMaxRow, &QCheckBox::clicked, this, [this] { chkMaxRowClick(); });
  connect(chkAlphaBlend, &QCheckBox::clicked, this, [this] { chkAlphaBlendClick(); });
  // Called last because it sets every widget made above.
  Load();
}

void TfrmSetting::Load() {
  chkAutoConnect->setChecked(GetAutoConnect());
  chkSaveBoth->setChecked(GetSaveBoth());
  // A code that is neither SJIS nor UTF-8 selects EUC; e.g. an unknown stored code shows EUC
  // checked and is written back as EUC.
  const int saveCode = SaveTypeCode(GetSaveType());
  (saveCode == kCodeSjis ? rbSJIS : saveCode == kCodeUtf8 ? rbUTF8 : rbEUC)->setChecked(true);
  cspHistory->setValue(GetHistoryNum());  // the spin field clamps to its range
  edVariable->setText(ToQ(GetVariable()));
  edMerge->setText(ToQ(GetMerge()));
  edPeriod->setText(ToQ(GetPeriod()));
  edSiege->setText(ToQ(GetSiege()));
  chkCloseSpace->setChecked(GetCloseSpace());
  const int maxRow = GetMaxRow();
  // A stored count of 0 or less turns the warning off: e.g. 0 gives an unchecked box with 1 shown
  // disabled, while 500 gives a checked box with 500 enabled.
  chkMaxRow->setChecked(maxRow > 0);
  cspMaxRow->setValue(maxRow > 0 ? maxRow : 1);
  cspMaxRow->setEnabled(maxRow > 0);
  lblMaxRow->setEnabled(maxRow > 0);
  chkNull->setChecked(GetDispNull());
  chkTaskbarSeparate->setChecked(GetTaskbarSeparate());
  txtCensoredWords1->setText(ToQ(GetCensoredWords1()));
  txtCensoredWords2->setText(ToQ(GetCensoredWords2()));
  const bool alpha = GetAlphaBlend();
  chkAlphaBlend->setChecked(alpha);
  // GetAlphaValue is read only while blending is on; otherwise the field shows 255 and, like its
  // label, is disabled.
  cspAlphaValue->setValue(alpha ? GetAlphaValue() : 255);
  cspAlphaValue->setEnabled(alpha);
  lblAlphaValue->setEnabled(alpha);
}

void TfrmSetting::showEvent(QShowEvent* e) {
  // The base event runs first so the dialog is shown before its font is changed.
  QDialog::showEvent(e);
  FirstPaint();
}

void TfrmSetting::FirstPaint() {
  // The flag makes this run once, whether from the first show or from btWriteClick before any
  // show.
  if (!firstPaint_) return;
  firstPaint_ = false;
  SetFormFont(this);
  // The fields are read from font() after SetFormFont, so they show what the dialog actually uses.
  edFontName->setText(font().family());
  edFontSize->setText(QString::number(font().pointSize()));
}

void TfrmSetting::btFontClick() {
  // The setting may name a Windows face that stands for an installed one
  // here: the dialog opens on the installed face, and choosing it again
  // keeps the name the setting had.
  QFont shown = font();
  // QFontInfo reports the family the font really resolved to, which can differ from the family
  // name held in the font.
  const QString installed = QFontInfo(shown).family();
  shown.setFamily(installed);
  auto chosen = Dialogs().ChooseFont(this, shown);
  // A cancelled font dialog changes nothing.
  if (!chosen) return;
  QFont f = *chosen;
  // Example: the setting names face A, which resolves to installed face B; the dialog opens on B,
  // and choosing B again keeps A, while choosing C stores C.
  if (f.family() == installed) f.setFamily(font().family());
  setFont(f);
  edFontName->setText(f.family());
  edFontSize->setText(QString::number(f.pointSize()));
}

void TfrmSetting::chkMaxRowClick() {
  cspMaxRow->setEnabled(chkMaxRow->isChecked());
  lblMaxRow->setEnabled(chkMaxRow->isChecked());
}

void TfrmSetting::chkAlphaBlendClick() {
  cspAlphaValue->setEnabled(chkAlphaBlend->isChecked());
  lblAlphaValue->setEnabled(chkAlphaBlend->isChecked());
}

bool TfrmSetting::RefuseMisfits() {
  // tolvane.ini is Shift-JIS: a text it cannot hold is refused here, with
  // the focus on its field (its page shown).
  struct Field {
    QWidget* focus;
    QString text;
    const char* label;
  };
  // The font family is checked too, with focus on btFont since its name fields are disabled.
  const Field fields[] = {
      {edVariable, edVariable->text(), "変数名"},
      {edMerge, edMerge->text(), "文字列接続子"},
      {edPeriod, edPeriod->text(), "終端子"},
      {edSiege, edSiege->text(), "囲い文字"},
      {txtCensoredWords1, txtCensoredWords1->text(), "半角用伏字置換文字"},
      {txtCensoredWords2, txtCensoredWords2->text(), "全角用伏字置換文字"},
      {btFont, font().family(), "フォント名"},
  };
  for (const Field& f : fields) {
    Cp932Misfit misfit;
    // toStdString yields UTF-8, the form FindCp932Misfit is given here; a false result moves on to
    // the next field.
    if (!FindCp932Misfit(f.text.toStdString(), misfit)) continue;
    MsgWarningOwner(FieldMisfitMessageUtf8(f.label, misfit), this);
    // Climbs from the field through its parents; only the tab page itself has an index in
    // pgConfig, so that page is the one shown.
    for (QWidget* w = f.focus; w; w = w->parentWidget())
      if (const int i = pgConfig->indexOf(w); i >= 0) pgConfig->setCurrentIndex(i);
    f.focus->setFocus();
    // The first refused field ends the check; later fields are checked again on the next apply.
    return true;
  }
  return false;
}

void TfrmSetting::btWriteClick() {
  // Without this, applying before the dialog was ever shown would store a font the dialog never
  // received from the settings.
  FirstPaint();  // the font fields hold the dialog's font from here on
  // A number still being typed counts, clamped to its range, however Apply
  // was given (Alt+A leaves the focus in the field).
  for (QSpinBox* number : {cspHistory, cspMaxRow, cspAlphaValue}) number->interpretText();
  // Nothing is written while any field cannot be stored.
  if (RefuseMisfits()) return;
  try {
    // Every setting of the dialog is one write of the file.
    SettingsEdit edit;
    // If a set throws, Commit is skipped and the error is shown below.
    WriteSettings();
    edit.Commit();
  } catch (const EError& e) {
    ShowException(e.what());
    return;
  }
  // The dialog closes only after a successful commit; after an error it stays open with the user's
  // input.
  accept();
}

void TfrmSetting::WriteSettings() {
  SetAutoConnect(chkAutoConnect->isChecked());
  // Mirrors Load's choice: EUC is stored whenever neither SJIS nor UTF-8 is checked.
  SetSaveType(rbSJIS->isChecked() ? kCodeSjis : rbUTF8->isChecked() ? kCodeUtf8 : kCodeEuc);
  SetSaveBoth(chkSaveBoth->isChecked());
  FontSpec f;
  // The font comes from the dialog's own font(), which FirstPaint or btFontClick set; the
  // read-only name and size fields only display it.
  f.name = FromQ(font().family());
  f.size = font().pointSize();
  f.bold = font().bold();
  f.italic = font().italic();
  SetFontInfo(f);
  SetVariable(FromQ(edVariable->text()));
  SetMerge(FromQ(edMerge->text()));
  SetPeriod(FromQ(edPeriod->text()));
  SetSiege(FromQ(edSiege->text()));
  SetCloseSpace(chkCloseSpace->isChecked());
  SetHistoryNum(cspHistory->value());
  // Stores 0 when the warning is off, which Load reads back as an unchecked box.
  SetMaxRow(chkMaxRow->isChecked() ? cspMaxRow->value() : 0);
  SetDispNull(chkNull->isChecked());
  SetTaskbarSeparate(chkTaskbarSeparate->isChecked());
  SetAlphaBlend(chkAlphaBlend->isChecked());
  SetCensoredWords1(FromQ(txtCensoredWords1->text()));
  SetCensoredWords2(FromQ(txtCensoredWords2->text()));
  // Stores 255 when blending is off, matching what Load shows in that case.
  SetAlphaValue(chkAlphaBlend->isChecked() ? cspAlphaValue->value() : 255);
}

}  // namespace tolvane
