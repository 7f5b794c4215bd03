#pragma once
// Sessions: numbered, named connections, held in order with one of them
// active.
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "data/cAdo.h"
#include "platform/ByteText.h"

namespace tolvane {

class cAdoSession : public cAdo {
 public:
  cAdoSession(int no, std::string name, const std::string& descriptor)
      : cAdo(descriptor), no_(no), name_(std::move(name)) {}
  int GetNo() const { return no_; }
  const std::string& GetName() const { return name_; }
  // Expires when this session is destroyed (removed, replaced or cleared):
  // windows that keep a session check it before every use.
  std::weak_ptr<const void> AliveToken() const { return alive_; }

 private:
  int no_;
  std::string name_;
  std::shared_ptr<const void> alive_ = std::make_shared<char>(0);
};

// What a session list call without its session says.
inline constexpr const char* kNoSessionText = "接続が開かれていません。";

class cAdoSessions {
 public:
  cAdoSessions() = default;
  virtual ~cAdoSessions() { Clear(); }
  cAdoSessions(const cAdoSessions&) = delete;
  cAdoSessions& operator=(const cAdoSessions&) = delete;

  void Add(int no, const std::string& name, const std::string& descriptor);
  void Replace(int no, const std::string& name, const std::string& descriptor);
  void Remove(int no);
  void Clear();

  int GetCount() const { return static_cast<int>(sessions_.size()); }
  const std::vector<std::unique_ptr<cAdoSession>>& GetList() const { return sessions_; }
  cAdoSession* Find(int no) const;

  cAdoSession* GetActive() const { return active_; }
  void SetActive(int no);
  int GetActiveNo() const { return active_ ? active_->GetNo() : -1; }
  int GetFirstNo() const { return sessions_.empty() ? -1 : sessions_.front()->GetNo(); }
  int GetLastNo() const { return sessions_.empty() ? -1 : sessions_.back()->GetNo(); }

  // Without the session (no active one, no such number) these fail with
  // kNoSessionText.
  DbStatus ConnectActive();
  DbStatus Connect(int no);
  DbStatus DisconnectActive();
  DbStatus Disconnect(int no);
  bool IsActiveConnected() const { return active_ && active_->IsConnected(); }
  bool IsConnected(int no) const;

  StatementRun OpenQuery(const std::string& sql, RecordSet& dataSet);
  StatementRun ExecuteCommand(const std::string& sql, int& rowsAffected, RecordSet* rows = nullptr);
  std::string GetLastSql() const { return active_ ? active_->GetLastSql() : std::string(); }
  double GetElapsed() const { return active_ ? active_->GetElapsed() : 0.0; }
  std::string GetDescriptor(const cAdoSession* session) const {
    return session ? session->GetDescriptor() : std::string();
  }

 private:
  long IndexOf(int no) const;
  void MakeActive(cAdoSession* added);

  std::vector<std::unique_ptr<cAdoSession>> sessions_;
  cAdoSession* active_ = nullptr;
};

// One session as the session selector and the connection list show it.
// The windows keep `number` with the row they show it in.
struct SessionRow {
  int number = 0;
  std::string name;
  bool connected = false;
  std::string dataSource;
  std::string typeName;
  std::string userId;
  std::string password;

  // "number:name", the selector's item.
  std::string SelectorText() const { return std::to_string(number) + ":" + name; }
  // "接続中" for a connected session, else empty: the list's connection column.
  std::string StateText() const { return connected ? "接続中" : ""; }
};

// The fields that the connection settings dialog shows for one session.
struct SessionFields {
  std::string name, typeName, dataSource, userId, password;
};

// Which field a refusal of the connection settings is about.
enum class SessionField { Name, DataSource, UserId, Password };
struct FieldProblem {
  SessionField field;
  std::string message;  // as shown to the user
};
// The first reason the fields cannot make a session, in the order the dialog
// checks them: required fields, then the separators "," and ";" that the saved
// form cannot hold. Nothing when they are fine.
std::optional<FieldProblem> ValidateSessionFields(const SessionFields& fields);
// The first of name, data source, user ID and password (as typed, UTF-8)
// holding a character Shift-JIS cannot hold: the settings file could not
// keep it. The message is UTF-8 and names the field and the character.
struct FieldMisfit {
  SessionField field;
  std::string messageUtf8;
};
std::optional<FieldMisfit> FindSessionFieldMisfit(const std::string& name, const std::string& dataSource,
                                                  const std::string& userId, const std::string& password);

// A saved session as section "Connect" holds it: key = its number, value =
// "name,flag;descriptor" with flag 1 for a session to reconnect at start.
std::string FormatSavedEntry(const std::string& name, bool reconnect, const std::string& descriptor);
struct SavedEntry {
  int no = 0;
  std::string name;
  bool reconnect = false;
  std::string descriptor;
};
// False for an entry the program did not write (a key or flag that is not a
// number); such entries are kept as they stand but not loaded.
bool ParseSavedEntry(const std::string& key, const std::string& value, SavedEntry& entry);

// cAdoSessions kept in section "Connect" of the settings file: restored when
// made, saved when destroyed.
class cBrenmoSessions : public cAdoSessions {
 public:
  // Restores the saved sessions, reconnecting those marked for it unless
  // `reconnect` is false.
  explicit cBrenmoSessions(bool reconnect = true);
  // Saves with the AutoConnect setting, then destroys every session.
  ~cBrenmoSessions() override;

  void Restore(bool reconnect = true);
  // The failures of the reconnections Restore tried, in order; the list is
  // left empty. The window shows them once it is built.
  std::vector<DbStatus> TakeReconnectFailures() { return std::move(reconnectFailures_); }
  // The numbers of the sessions the last Restore found marked for
  // reconnection, in order, whether or not it reconnected them: a window
  // that restores without reconnecting connects these itself.
  const std::vector<int>& MarkedForReconnect() const { return marked_; }
  // Leaves section "Connect" untouched at destruction (a command-line run
  // must not change what the editor saved); sessions are still closed.
  void KeepSavedOnDestroy() { saveOnDestroy_ = false; }
  // Rewrites section "Connect" numbered 1, 2, ... in list order with one
  // write; connected sessions are disconnected and marked for reconnection
  // when autoConnect. Entries that could not be read at start are kept as
  // they were (their numbers are not given to sessions).
  void Save(bool autoConnect);

  // Adds a session (number 0 or less: the next number) or replaces the one of
  // that number, and writes its saved entry at once, not marked for
  // reconnection. Returns the session's number.
  int Store(int number, const std::string& name, const std::string& descriptor);
  // Removes the session and its saved entry.
  void RemoveSaved(int number);

  // One row per session, in list order.
  std::vector<SessionRow> ListSessions() const;
  // The fields of the first session with that number; empty ones when none
  // has it.
  SessionFields GetSessionFields(int number) const;

 private:
  bool saveOnDestroy_ = true;
  // Entries of section "Connect" that could not be read: key and value.
  std::vector<std::pair<std::string, std::string>> unreadable_;
  std::vector<DbStatus> reconnectFailures_;
  std::vector<int> marked_;
};


}  // namespace tolvane
