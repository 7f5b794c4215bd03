#pragma once
// The GUI's boundary between the core's UTF-8 texts and Qt's QString.
#include <QString>
#include <string>

namespace tolvane {

inline QString ToQ(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string FromQ(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}
// A fixed text of the system, written in UTF-8 in the source.
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace tolvane
