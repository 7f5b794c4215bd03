#include "CliSession.h"

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "sqltext/cText.h"

namespace tolvane::cli {

bool ReadSqlInput(const std::string& file, std::string& sjisText) {
  std::string raw;
  if (!(file.empty() ? cFileIO::ReadStdin(raw) : cFileIO::ReadText(file, raw))) return false;
  // Shift-JIS or EUC-JP, guessed like the editor does when it opens a file.
  sjisText = cText(std::move(raw)).GetSjisText();
  return true;
}

std::unique_ptr<cAdoSessions> ConnectSession(bool saved, const std::string& sessionText,
                                             const std::string& descriptor) {
  if (saved) {
    int no = 0;
    ParseDecimal(sessionText, no);
    // Only the session asked for connects.
    auto list = std::make_unique<cBrenmoSessions>(false);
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
