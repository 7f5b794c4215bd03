#include "CliSession.h"

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "sqltext/cText.h"

namespace tolvane::cli {
namespace {

// Connects the active session; a failure's reason goes to standard error.
bool Connected(cAdoSessions& list) {
  const DbStatus status = list.ConnectActive();
  if (!status && !status.IsCancelled()) ShowException(status.Message());
  return static_cast<bool>(status);
}

}  // namespace

bool ReadSqlInput(const std::string& file, std::string& sjisText) {
  std::string raw;
  if (!(file.empty() ? cFileIO::ReadStdin(raw) : cFileIO::ReadText(file, raw))) return false;
  // Shift-JIS or EUC-JP, guessed like the editor does when it opens a file.
  sjisText = cText(raw).GetText();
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
      ShowException(std::string("セッション ") + sessionText + std::string(" は保存されていません。"));
      return nullptr;
    }
    list->SetActive(no);
    if (!Connected(*list)) return nullptr;
    return list;
  }
  auto list = std::make_unique<cAdoSessions>();
  list->Add(1, "cli", std::string(descriptor));
  if (!Connected(*list)) return nullptr;
  return list;
}

bool TakeSessionOption(const std::vector<std::string>& args, size_t& i, SessionChoice& choice,
                       std::string& problem) {
  const std::string& a = args[i];
  if (a != "--session" && a != "--descriptor") return false;
  if (i + 1 >= args.size()) {
    problem = a + " needs a value";
    return true;
  }
  const bool session = a == "--session";
  (session ? choice.sessionText : choice.descriptor) = args[++i];
  (session ? choice.haveSession : choice.haveDescriptor) = true;
  return true;
}

std::string CheckSessionChoice(const SessionChoice& choice) {
  if (choice.haveSession == choice.haveDescriptor) return "give one of --session N or --descriptor TEXT";
  int no = 0;
  if (choice.haveSession && !ParseDecimal(choice.sessionText, no)) return "--session needs a session number";
  return {};
}

std::unique_ptr<cAdoSessions> OpenSessions(const SessionChoice& choice) {
  if (choice.haveSession) {
    int no = 0;
    ParseDecimal(choice.sessionText, no);
    // Only the session asked for is used; none is reconnected.
    auto saved = std::make_unique<cBrenmoSessions>(false);
    saved->KeepSavedOnDestroy();
    if (!saved->Find(no)) {
      ShowException(std::string("セッション ") + choice.sessionText + std::string(" は保存されていません。"));
      return nullptr;
    }
    saved->SetActive(no);
    return saved;
  }
  auto sessions = std::make_unique<cAdoSessions>();
  sessions->Add(1, "cli", std::string(choice.descriptor));
  return sessions;
}

}  // namespace tolvane::cli
