/*
 * Resolves each action's icon from the configured theme, and otherwise paints one. The fallback is
 * a 22×22 pixmap holding a blue rounded square with the glyph centred in bold white, so the button
 * shows its glyph and not an empty face.
 */
#include "common/Icons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace tolvane {

void InstallIconTheme() {
  QStringList paths = QIcon::themeSearchPaths();
  // The folder is appended only when absent, so repeated calls do not grow the search list.
  if (!paths.contains(QStringLiteral("/usr/share/icons"))) paths << QStringLiteral("/usr/share/icons");
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(QStringLiteral("Tango"));
}

QIcon ActionIcon(const char* themeName, const QString& glyph) {
  QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName));
  if (!icon.isNull()) return icon;
  QPixmap pm(22, 22);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(52, 101, 164));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1, 1, 20, 20), 4, 4);
  p.setPen(Qt::white);
  QFont f = p.font();
  // A glyph of two or more characters, such as "Ab", gets 9 px so it fits the 20 px square; a
  // single character gets 13 px.
  f.setPixelSize(glyph.size() > 1 ? 9 : 13);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 22, 22), Qt::AlignCenter, glyph);
  p.end();
  return QIcon(pm);
}

}  // namespace tolvane
