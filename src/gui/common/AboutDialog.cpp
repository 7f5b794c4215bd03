/*
 * Builds the version box's text once, in the constructor, from the program version and the
 * versions of Qt, the ODBC driver manager, the C library and the compiler. It shows the text in a
 * label above an OK button, and InfoText returns the same text.
 */
#include "common/AboutDialog.h"

#include <gnu/libc-version.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "common/QtText.h"
#include "common/WindowKinds.h"
#include "data/RouteModules.h"

#ifndef TOLVANE_VERSION
#define TOLVANE_VERSION "0.0.0"
#endif

namespace tolvane {
namespace {

QString DriverManagerVersion() {
  const std::string version = OdbcDriverManagerVersion();
  // An empty string from OdbcDriverManagerVersion is shown as "不明" rather than as a blank.
  return version.empty() ? Q("不明") : ToQ(version);
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmAbout"));
  setWindowTitle(Q("バージョン情報"));
  // __VERSION__ is the compiler's version string, fixed when this file is built.
  info_ = Q("tolvane %1\nSQL 実行ツール\n\nQt %2\nunixODBC ドライバマネージャ %3\nGNU C ライブラリ %4 (iconv)\nコンパイラ GCC %5")
              .arg(QStringLiteral(TOLVANE_VERSION), QString::fromLatin1(qVersion()),
                   DriverManagerVersion(), QString::fromLatin1(gnu_get_libc_version()),
                   QStringLiteral(__VERSION__));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(info_, this);
  label->setObjectName(QStringLiteral("lblInfo"));
  // Making the label selectable lets the versions be copied out of the box.
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(label);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  MakeFixedDialog(this);
}

}  // namespace tolvane
