#include "CliSession.h"

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "data/DataSourceTypes.h"
#include "platform/ByteText.h"
#include "platform/Exceptions.h"
#include "platform/cFileIO.h"
#include "sqltext/cText.h"

namespace tolvane::cli {
namespace {

// The first line of a password file, as the terminal's UTF-8.
bool ReadPasswordFile(const std::string& path, std::string& password) {
  std::string bytes;
  if (!cFileIO::ReadText(path, bytes)) return false;
  password = bytes.substr(0, bytes.find_first_of("\r\n"));
  return true;
}

// A field holding "," cannot be told from the next field; `separators` are
// the characters no field may hold. `descriptor` is the text as given: a
// comma inside the last field shows as a comma past the fourth.
bool CheckFields(const std::string& descriptor, const Descriptor& d, const char* separators) {
  struct {
    const std::string& value;
    const char* message;
  } fields[] = {
      {d.provider, "ﾌﾟﾛﾊﾞｲﾀﾞに「,」や「;」は使えません。"},
      {d.dataSource, "ﾃﾞｰﾀｿｰｽ名に「,」や「;」は使えません。"},
      {d.userId, "ﾕｰｻﾞｰ名に「,」や「;」は使えません。"},
      {d.password, "ﾊﾟｽﾜｰﾄﾞに「,」や「;」は使えません。"},
      {d.extendedProperties, "拡張ﾌﾟﾛﾊﾟﾃｨに「,」や「;」は使えません。"},
  };
  size_t commas = 0;
  for (char c : descriptor) commas += c == ',';
  for (const auto& f : fields) {
    const bool extraComma = &f.value == &d.extendedProperties && commas > 4;
    if (extraComma || f.value.find_first_of(separators) != std::string::npos) {
      ShowException(f.message);
      return false;
    }
  }
  return true;
}

// Overwrites the password field of a descriptor in the process's argument
// memory (shown by ps) with "x"; the argument keeps its other fields.
void HidePassword(char* arg) {
  std::string text(arg);
  size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    start = text.find(',', start);
    if (start == std::string::npos) return;
    ++start;
  }
  size_t end = text.find(',', start);
  if (end == std::string::npos) end = text.size();
  if (end == start) return;
  std::string masked = text.substr(0, start) + "x" + text.substr(end);
  std::memcpy(arg, masked.data(), masked.size());
  std::memset(arg + masked.size(), 0, text.size() - masked.size());
}

}  // namespace

bool ReadSqlInput(const std::string& file, std::string& text) {
  std::string raw;
  // Room for the line ends the run widens in place.
  if (!(file.empty() ? cFileIO::ReadStdin(raw) : cFileIO::ReadText(file, raw, true))) return false;
  // Shift-JIS or EUC-JP, guessed like the editor does when it opens a file;
  // UTF-8 or ASCII keeps the bytes' room.
  text = cText::DecodeGuessed(std::move(raw));
  return true;
}

bool SessionOptions::Take(int argc, char** args, int& i) {
  const std::string a = args[i];
  if (a != "--session" && a != "--descriptor" && a != "--password-file") return false;
  if (i + 1 >= argc) {
    if (problem_.empty()) problem_ = a + " needs a value";
    return true;
  }
  ++i;
  if (a == "--session") {
    sessionText_ = args[i];
    haveSession_ = true;
  } else if (a == "--descriptor") {
    descriptor_ = args[i];
    descriptorArg_ = i;
    haveDescriptor_ = true;
  } else {
    passwordFile_ = args[i];
    havePasswordFile_ = true;
  }
  return true;
}

std::string SessionOptions::UsageProblem() const {
  if (!problem_.empty()) return problem_;
  if (haveSession_ == haveDescriptor_) return "give one of --session N or --descriptor TEXT";
  if (havePasswordFile_ && !haveDescriptor_) return "--password-file goes with --descriptor";
  int no = 0;
  if (haveSession_ && !ParseDecimal(sessionText_, no)) return "--session needs a session number";
  return {};
}

bool SessionOptions::Settle(char** args, bool recorded) {
  if (!haveDescriptor_) return true;
  Descriptor fields = ParseDescriptor(descriptor_);
  if (!fields.password.empty()) {
    // Other users see the arguments: the password goes from there now.
    HidePassword(args[descriptorArg_]);
    std::cerr << "tolvane-cli: warning: a password on the command line can be seen by other "
                 "users; use TOLVANE_PASSWORD or --password-file instead\n";
  } else if (havePasswordFile_) {
    if (!ReadPasswordFile(passwordFile_, fields.password)) return false;
  } else if (const char* env = std::getenv("TOLVANE_PASSWORD"); env && *env) {
    fields.password = env;
  }
  const bool fieldsOk = CheckFields(descriptor_, fields, recorded ? ",;" : ",");
  descriptor_ = fieldsOk ? fields.Join() : std::string();
  return fieldsOk;
}

std::unique_ptr<cAdoSessions> SessionOptions::Open(bool connect, MissingDatabase missing) const {
  std::unique_ptr<cAdoSessions> sessions;
  if (haveSession_) {
    int no = 0;
    ParseDecimal(sessionText_, no);
    // Only the session asked for is used; those marked for reconnection are
    // the window's business.
    auto saved = std::make_unique<cBrenmoSessions>(false);
    saved->KeepSavedOnDestroy();
    if (!saved->Find(no)) {
      ShowException(std::string("セッション ") + sessionText_ +
                    std::string(" は保存されていません。"));
      return nullptr;
    }
    saved->SetActive(no);
    sessions = std::move(saved);
  } else {
    sessions = std::make_unique<cAdoSessions>();
    sessions->Add(1, "cli", descriptor_);
  }
  if (connect) {
    // A failure's reason on standard error; a declined question has none.
    const DbStatus status = sessions->GetActive()->Connect(missing);
    if (!status) {
      if (!status.IsCancelled()) ShowException(status.Message());
      return nullptr;
    }
  }
  return sessions;
}

}  // namespace tolvane::cli
