#include "CliSession.h"

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"

namespace tolvane::cli {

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
      ShowException(J("セッション ") + choice.sessionText + J(" は保存されていません。"));
      return nullptr;
    }
    saved->SetActive(no);
    return saved;
  }
  auto sessions = std::make_unique<cAdoSessions>();
  sessions->Add(1, "cli", Utf8ToCp932(choice.descriptor));
  return sessions;
}

}  // namespace tolvane::cli
