/*
 * Keeps sessions in a vector of owning pointers, plus a raw pointer to the active one that Add,
 * Replace, Remove and Clear keep pointing at a living session or at null. The connect, disconnect
 * and statement calls forward to the active session or to the one found by number. When there is
 * none, they return a failure carrying kNoSessionText. cBrenmoSessions loads section "Connect"
 * when constructed, reconnecting marked entries, and rewrites it when destroyed unless told to
 * keep it. The free helpers define the saved "name,flag;descriptor" form and check the dialog's
 * fields.
 */
#include "data/cAdoSessions.h"

#include "platform/ByteText.h"
#include "platform/Encoding.h"
#include "platform/Exceptions.h"
#include "settings/Fbrenmoini.h"

namespace tolvane {

// Linear search in list order. With repeated numbers the first match wins; -1 means no session has
// the number.
long cAdoSessions::IndexOf(int no) const {
  for (size_t i = 0; i < sessions_.size(); ++i)
    if (sessions_[i]->GetNo() == no) return static_cast<long>(i);
  return -1;
}

cAdoSession* cAdoSessions::Find(int no) const {
  long i = IndexOf(no);
  return i < 0 ? nullptr : sessions_[static_cast<size_t>(i)].get();
}

// With one session the new one simply becomes active. Otherwise SetActive keeps a current active
// session that already has this number, else takes the first session with it, e.g. list 1,2 with 1
// active, Add(3) makes the new 3 active.
void cAdoSessions::MakeActive(cAdoSession* added) {
  if (sessions_.size() == 1) active_ = added;
  else SetActive(added->GetNo());
}

void cAdoSessions::Add(int no, const std::string& name, const std::string& descriptor) {
  sessions_.push_back(std::make_unique<cAdoSession>(no, name, descriptor));
  MakeActive(sessions_.back().get());
}

void cAdoSessions::Replace(int no, const std::string& name, const std::string& descriptor) {
  long i = IndexOf(no);
  if (i < 0) return;
  auto& slot = sessions_[static_cast<size_t>(i)];
  // Cleared before the old session is destroyed, so SetActive below never reads a dangling
  // pointer.
  if (active_ == slot.get()) active_ = nullptr;
  slot.reset();  // closes its connection
  slot = std::make_unique<cAdoSession>(no, name, descriptor);
  cAdoSession* made = slot.get();
  // Made active as when adding; with several sessions of one number the
  // lookup takes the first.
  if (sessions_.size() == 1) active_ = made;
  else {
    // Forces SetActive to look the number up instead of returning early on another session of the
    // same number; the replacement (or the first of its number) becomes active.
    active_ = nullptr;
    SetActive(no);
  }
}

void cAdoSessions::Remove(int no) {
  long i = IndexOf(no);
  if (i < 0) return;
  // The pointer stays valid while other unique_ptrs shift in the erase, because the session
  // objects themselves do not move.
  cAdoSession* doomed = sessions_[static_cast<size_t>(i)].get();
  if (sessions_.size() == 1) {
    active_ = nullptr;
  } else if (active_ == doomed) {
    // The active session moves to the first one that remains: index 1 when the first is removed,
    // else index 0.
    active_ = (i == 0 ? sessions_[1] : sessions_[0]).get();
  }
  sessions_.erase(sessions_.begin() + i);
}

void cAdoSessions::Clear() {
  active_ = nullptr;
  sessions_.clear();
}

void cAdoSessions::SetActive(int no) {
  // An unknown number leaves no active session, because Find returns nullptr.
  if (active_ && active_->GetNo() == no) return;
  active_ = Find(no);
}

namespace {

DbStatus NoSession() { return DbStatus::Failure(kNoSessionText); }

}  // namespace

DbStatus cAdoSessions::ConnectActive() { return active_ ? active_->Connect() : NoSession(); }

DbStatus cAdoSessions::DisconnectActive() { return active_ ? active_->Disconnect() : NoSession(); }

DbStatus cAdoSessions::Connect(int no) {
  cAdoSession* s = Find(no);
  return s ? s->Connect() : NoSession();
}

DbStatus cAdoSessions::Disconnect(int no) {
  cAdoSession* s = Find(no);
  return s ? s->Disconnect() : NoSession();
}

bool cAdoSessions::IsConnected(int no) const {
  cAdoSession* s = Find(no);
  return s && s->IsConnected();
}

StatementRun cAdoSessions::OpenQuery(const std::string& sql, RecordSet& dataSet) {
  if (!active_) return {NoSession()};
  return active_->OpenQuery(sql, dataSet);
}

StatementRun cAdoSessions::ExecuteCommand(const std::string& sql, int& rowsAffected, RecordSet* rows) {
  if (!active_) return {NoSession()};
  return active_->ExecuteCommand(sql, rowsAffected, rows);
}

// --- cBrenmoSessions ---

cBrenmoSessions::cBrenmoSessions(bool reconnect) { Restore(reconnect); }

// Save catches only EError, so anything else is shown here, since a destructor must not throw.
// Clear runs either way and closes every connection.
cBrenmoSessions::~cBrenmoSessions() {
  try {
    if (saveOnDestroy_) Save(GetAutoConnect());
  } catch (const std::exception& e) {
    ShowException(e.what());
  }
  Clear();
}

std::string FormatSavedEntry(const std::string& name, bool reconnect,
                             const std::string& descriptor) {
  // Example: name "Main", reconnect true, descriptor "D" gives "Main,1;D".
  return name + (reconnect ? ",1;" : ",0;") + descriptor;
}

// Trace for "Main,1;D": semi=6, head "Main,1", comma=4, flag text "1", name "Main", descriptor
// "D". Without ";" the descriptor is empty.
bool ParseSavedEntry(const std::string& key, const std::string& value, SavedEntry& entry) {
  size_t semi = value.find(';');
  std::string head = value.substr(0, semi);
  size_t comma = head.find(',');
  std::string flagText = comma == std::string::npos ? std::string() : head.substr(comma + 1);
  int flag = 0;
  // A name holding "," or ";", or a key edited by hand, was not written by
  // the program.
  if (!ParseDecimal(key, entry.no) || !ParseDecimal(flagText, flag)) return false;
  entry.name = head.substr(0, comma);
  entry.reconnect = flag != 0;
  entry.descriptor = semi == std::string::npos ? std::string() : value.substr(semi + 1);
  return true;
}

std::optional<FieldProblem> ValidateSessionFields(const SessionFields& f) {
  auto problem = [](SessionField field, const char* message) {
    return std::optional<FieldProblem>(FieldProblem{field, std::string(message)});
  };
  // Checks run in the dialog's order and the first failure is returned. Oracle types need both
  // user and password; SQL Server needs only the user.
  if (f.name.empty()) return problem(SessionField::Name, "接続先名が入力されていません。");
  if (f.dataSource.empty())
    return problem(SessionField::DataSource, "ﾃﾞｰﾀｿｰｽ名が入力されていません。");
  const SourceCode code = TypeCodeOf(ProviderOf(f.typeName), ExtendedPropertiesOf(f.typeName));
  const bool oracle = code == SourceCode::OracleMicrosoft || code == SourceCode::OracleOracle;
  if ((oracle || code == SourceCode::SqlServer) && f.userId.empty())
    return problem(SessionField::UserId, "ﾕｰｻﾞｰ名が入力されていません。");
  if (oracle && f.password.empty())
    return problem(SessionField::Password, "ﾊﾟｽﾜｰﾄﾞが入力されていません。");
  // The saved form separates fields with "," and ";" and cannot hold them.
  const std::pair<const std::string*, SessionField> fields[] = {
      {&f.name, SessionField::Name},
      {&f.dataSource, SessionField::DataSource},
      {&f.userId, SessionField::UserId},
      {&f.password, SessionField::Password}};
  const char* messages[] = {"接続先名に「,」や「;」は使えません。", "ﾃﾞｰﾀｿｰｽ名に「,」や「;」は使えません。",
                            "ﾕｰｻﾞｰ名に「,」や「;」は使えません。", "ﾊﾟｽﾜｰﾄﾞに「,」や「;」は使えません。"};
  // fields and messages pair up by index.
  for (size_t i = 0; i < 4; ++i)
    if (fields[i].first->find_first_of(",;") != std::string::npos)
      return problem(fields[i].second, messages[i]);
  return std::nullopt;
}

std::optional<FieldMisfit> FindSessionFieldMisfit(const std::string& name, const std::string& dataSource,
                                                  const std::string& userId, const std::string& password) {
  const std::pair<const std::string*, SessionField> fields[] = {{&name, SessionField::Name},
                                                                {&dataSource, SessionField::DataSource},
                                                                {&userId, SessionField::UserId},
                                                                {&password, SessionField::Password}};
  // The labels as the refusals of "," and ";" name the fields.
  const char* labels[] = {"接続先名", "ﾃﾞｰﾀｿｰｽ名", "ﾕｰｻﾞｰ名", "ﾊﾟｽﾜｰﾄﾞ"};
  for (size_t i = 0; i < 4; ++i) {
    Cp932Misfit misfit;
    // Fields are tried in the order name, data source, user ID, password, and only the first
    // misfit is reported.
    if (FindCp932Misfit(*fields[i].first, misfit))
      return FieldMisfit{fields[i].second, FieldMisfitMessageUtf8(labels[i], misfit)};
  }
  return std::nullopt;
}

// Existing sessions are not cleared. Each parsed entry is added (and so made active), which is why
// ConnectActive reaches the entry just added.
void cBrenmoSessions::Restore(bool reconnect) {
  std::vector<std::string> keys;
  ReadIniSection("Connect", keys);
  unreadable_.clear();
  reconnectFailures_.clear();
  marked_.clear();
  bool reconnected = false;
  int lastReconnected = 0;
  for (const auto& key : keys) {
    std::string value = ReadConnect(key);
    SavedEntry e;
    if (!ParseSavedEntry(key, value, e)) {
      unreadable_.emplace_back(key, value);
      continue;
    }
    Add(e.no, e.name, e.descriptor);
    if (e.reconnect) marked_.push_back(e.no);
    if (!reconnect || !e.reconnect) continue;
    DbStatus status = ConnectActive();
    if (status) {
      reconnected = true;
      lastReconnected = e.no;
    } else if (!status.IsCancelled()) {
      reconnectFailures_.push_back(std::move(status));
    }
  }
  // The last session that reconnected ends up active, not the last one loaded.
  if (reconnected) SetActive(lastReconnected);
}

void cBrenmoSessions::Save(bool autoConnect) {
  // True when an unreadable entry's key names n, so sessions skip that number. Example: unreadable
  // key "2" with three sessions gives keys 1, 3, 4.
  auto reserved = [this](int n) {
    int k = 0;
    for (const auto& [key, value] : unreadable_)
      if (ParseDecimal(key, k) && k == n) return true;
    return false;
  };
  try {
    // The whole section is one write: a kill leaves the old sessions or the
    // new ones, never a part.
    SettingsEdit edit;
    // If the section cannot be erased, nothing is written and no session is disconnected.
    if (!EraseIniSection("Connect")) return;
    int position = 0;
    for (const auto& s : GetList()) {
      do ++position;
      while (reserved(position));
      WriteConnect(std::to_string(position),
                   FormatSavedEntry(s->GetName(), autoConnect && s->IsConnected(), s->GetDescriptor()));
    }
    // Unreadable entries go back under their original keys, unchanged.
    for (const auto& [key, value] : unreadable_) WriteConnect(key, value);
    edit.Commit();
  } catch (const EError& e) {
    // Nothing was saved, so nothing is closed.
    ShowException(e.what());
    return;
  }
  // Saving already shows its own failure here, so a failed close is shown
  // alongside: the destructor has no caller to hand it to.
  for (const auto& s : GetList())
    if (s->IsConnected())
      if (DbStatus closed = s->Disconnect(); !closed) ShowException(closed.Message());
}

int cBrenmoSessions::Store(int number, const std::string& name, const std::string& descriptor) {
  if (number <= 0) {
    // One past the number of the last session in the list, e.g. list 1,2,5 gives 6.
    number = GetCount() == 0 ? 1 : GetLastNo() + 1;
    Add(number, name, descriptor);
  } else {
    Replace(number, name, descriptor);
  }
  // Written at once with flag 0. Save later sets the flag from each session's connection state.
  WriteConnect(std::to_string(number), FormatSavedEntry(name, false, descriptor));
  return number;
}

void cBrenmoSessions::RemoveSaved(int number) {
  Remove(number);
  DeleteConnect(std::to_string(number));
}

std::vector<SessionRow> cBrenmoSessions::ListSessions() const {
  std::vector<SessionRow> rows;
  rows.reserve(GetList().size());
  for (const auto& s : GetList())
    rows.push_back({s->GetNo(), s->GetName(), s->IsConnected(), s->GetDataSource(),
                    s->GetTypeName(), s->GetUserId(), s->GetPassword()});
  return rows;
}

SessionFields cBrenmoSessions::GetSessionFields(int number) const {
  if (const cAdoSession* s = Find(number))
    return {s->GetName(), s->GetTypeName(), s->GetDataSource(), s->GetUserId(), s->GetPassword()};
  return {};
}

}  // namespace tolvane
