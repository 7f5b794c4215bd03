#include "common/Dialogs.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QFontDialog>
#include <QRegularExpression>
#include <QStringList>

namespace tolvane {
namespace {

// File names are case-sensitive here, but a filter's "*.MDB" should find
// "a.mdb" too.
void CaseInsensitive(QFileDialog& d) { d.setFilter(d.filter() & ~QDir::CaseSensitive); }

// Qt's own dialog (where the desktop offers none of its own): the size, type
// and date columns of its detail view are widened to their texts whenever a
// folder has been read, so that "28 バイト" or "CSV ドキュメント" are never cut.
void Prepare(QFileDialog& d) {
  CaseInsensitive(d);
  auto* details = d.findChild<QTreeView*>(QStringLiteral("treeView"));
  auto* files = d.findChild<QFileSystemModel*>();
  if (!details || !files) return;
  QObject::connect(files, &QFileSystemModel::directoryLoaded, details, [details] {
    for (int column = 1; column < details->header()->count(); ++column) details->resizeColumnToContents(column);
  });
}

class QtDialogs : public IDialogs {
 public:
  std::optional<QString> OpenFile(QWidget* owner, const QString& dir, const QString& filter,
                                  const QString& defaultSuffix) override {
    QFileDialog d(owner, QString(), dir, filter);
    Prepare(d);
    d.setAcceptMode(QFileDialog::AcceptOpen);
    d.setFileMode(QFileDialog::ExistingFile);
    if (!defaultSuffix.isEmpty()) d.setDefaultSuffix(defaultSuffix);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first();
  }
  std::optional<QString> SaveFile(QWidget* owner, const QString& fileName, const QString& dir,
                                  const QString& filter, const QString& defaultSuffix,
                                  bool confirmOverwrite) override {
    QFileDialog d(owner, QString(), dir, filter);
    Prepare(d);
    d.setAcceptMode(QFileDialog::AcceptSave);
    d.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!defaultSuffix.isEmpty()) d.setDefaultSuffix(defaultSuffix);
    if (!fileName.isEmpty()) d.selectFile(fileName);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty()) return std::nullopt;
    return d.selectedFiles().first();
  }
  std::optional<QFont> ChooseFont(QWidget* owner, const QFont& initial) override {
    bool ok = false;
    QFont f = QFontDialog::getFont(&ok, initial, owner);
    if (!ok) return std::nullopt;
    return f;
  }
};


}  // namespace

IDialogs& QtFileDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}

QString QtFilter(const QString& windowsFilter) {
  const QStringList parts = windowsFilter.split(QLatin1Char('|'));
  static const QRegularExpression listInName(QStringLiteral("\\s*\\(([^()]*)\\)\\s*$"));
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].isEmpty()) continue;
    QString name = parts[i];
    // The spelling the name shows is kept for a pattern it already lists.
    QStringList shown;
    const QRegularExpressionMatch m = listInName.match(name);
    if (m.hasMatch()) {
      shown = m.captured(1).split(QRegularExpression(QStringLiteral("[,; ]+")), Qt::SkipEmptyParts);
      name.truncate(m.capturedStart());
    }
    QStringList patterns;
    for (QString p : parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      p = p.trimmed();
      for (const QString& s : shown)
        if (s.compare(p, Qt::CaseInsensitive) == 0) p = s;
      if (p == QStringLiteral("*.*")) p = QStringLiteral("*");
      if (!patterns.contains(p, Qt::CaseInsensitive)) patterns << p;
    }
    out << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
  }
  return out.join(QStringLiteral(";;"));
}

}  // namespace tolvane
