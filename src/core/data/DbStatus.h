#pragma once
// What a database call came to, as a value the caller decides about: ok,
// failed with the source's message and SQLSTATE, cancelled by the user, or
// timed out. Nothing in the data layer shows a failure; the front ends do.
#include <exception>
#include <string>

#include "platform/Exceptions.h"

namespace tolvane {

// An error a database source reported, with its SQLSTATE. The message is the
// text shown to the user; it already names the state where the source gave
// one (" (SQLSTATE 42P01)").
class EDbError : public EError {
 public:
  EDbError(const std::string& message, std::string sqlState)
      : EError(message), sqlState_(std::move(sqlState)) {}
  const std::string& SqlState() const { return sqlState_; }

 private:
  std::string sqlState_;
};

class [[nodiscard]] DbStatus {
 public:
  enum class Kind { Ok, Failed, Cancelled, TimedOut };

  // Ok.
  DbStatus() = default;
  static DbStatus Failure(std::string message, std::string sqlState = {}) {
    return DbStatus(Kind::Failed, std::move(message), std::move(sqlState));
  }
  static DbStatus Cancel(std::string message) { return DbStatus(Kind::Cancelled, std::move(message), {}); }
  static DbStatus Timeout(std::string message, std::string sqlState) {
    return DbStatus(Kind::TimedOut, std::move(message), std::move(sqlState));
  }
  // The status of a raised error: ECancelled is a cancel, an EDbError whose
  // SQLSTATE is one of ODBC's timeouts (HYT00, HYT01) a timeout, anything
  // else a failure with the error's message.
  static DbStatus Of(const std::exception& e);

  Kind GetKind() const { return kind_; }
  bool IsOk() const { return kind_ == Kind::Ok; }
  bool IsCancelled() const { return kind_ == Kind::Cancelled; }
  bool IsTimedOut() const { return kind_ == Kind::TimedOut; }
  explicit operator bool() const { return IsOk(); }
  // The text shown for a failure, exactly as the source gave it; empty when ok.
  const std::string& Message() const { return message_; }
  // Empty when the source gave none (SQLite, the file sources, our own checks).
  const std::string& SqlState() const { return sqlState_; }

 private:
  DbStatus(Kind kind, std::string message, std::string sqlState)
      : kind_(kind), message_(std::move(message)), sqlState_(std::move(sqlState)) {}

  Kind kind_ = Kind::Ok;
  std::string message_;
  std::string sqlState_;
};

// What running one statement came to: its status and, when it ran, the
// seconds the run itself took and (for a command) the rows it affected as
// the source counts them (-1 when it reports none).
struct [[nodiscard]] StatementRun {
  DbStatus status;
  double elapsed = 0;
  long long rowsAffected = -1;
  explicit operator bool() const { return status.IsOk(); }
};

}  // namespace tolvane
