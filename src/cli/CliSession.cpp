#include "CliSession.h"

#include <cstdio>

#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "sqltext/cText.h"

namespace tolvane::cli {

bool ReadInputBytes(const std::string& file, std::string& bytes) {
  if (!file.empty()) return cFileIO::ReadText(file, bytes);
  bytes.clear();
  char buf[1 << 16];
  size_t r;
  while ((r = std::fread(buf, 1, sizeof buf, stdin)) > 0) bytes.append(buf, r);
  if (std::ferror(stdin)) {
    ShowException(J("標準入力を読み込めません。"));
    return false;
  }
  size_t zero = bytes.find('\0');
  if (zero != std::string::npos) bytes.resize(zero);
  return true;
}

bool ReadSqlInput(const std::string& file, std::string& sjisText) {
  std::string raw;
  if (!ReadInputBytes(file, raw)) return false;
  // Shift-JIS or EUC-JP, guessed like the editor does when it opens a file.
  sjisText = cText(std::move(raw)).GetSjisText();
  return true;
}

std::unique_ptr<cAdoSessions> ConnectSession(bool saved, const std::string& sessionText,
                                             const std::string& descriptor) {
  if (saved) {
    int no = 0;
    ParseDecimal(sessionText, no);
    auto list = std::make_unique<cBrenmoSessions>();
    list->KeepSavedOnDestroy();
    if (!list->Find(no)) {
      ShowException(J("セッション ") + sessionText + J(" は保存されていません。"));
      return nullptr;
    }
    list->SetActive(no);
    if (!list->ConnectActive()) return nullptr;
    return list;
  }
  auto list = std::make_unique<cAdoSessions>();
  list->Add(1, "cli", Utf8ToCp932(descriptor));
  if (!list->ConnectActive()) return nullptr;
  return list;
}

}  // namespace tolvane::cli
