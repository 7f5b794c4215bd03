#pragma once
// Lets another thread stop a connection while it opens and then while it
// reads: the connection is attached here for that time, and Cancel reaches
// it through IConnection::Cancel (a connect polled by the program stops at
// once; see OpenConnectionFor). A cancel that comes before a connection is
// attached reaches it when it is. Header-only, so that a connection made
// anywhere can be attached.
#include <mutex>

#include "data/Connection.h"

namespace tolvane {

class ConnectionStop {
 public:
  // Any thread. The connection's own Cancel may wait on the network (a
  // statement's cancel), so callers that must not wait call it on a
  // thread of their own.
  void Cancel() {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
    if (target_) target_->Cancel();
  }
  bool Cancelled() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cancelled_;
  }
  void Attach(IConnection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = connection;
    if (cancelled_ && target_) target_->Cancel();
  }
  // Before the attached connection is destroyed.
  void Detach(IConnection* connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (target_ == connection) target_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  IConnection* target_ = nullptr;
  bool cancelled_ = false;
};

// Keeps a connection attached to a stop (none: nothing) for a scope.
class StopScope {
 public:
  StopScope(ConnectionStop* stop, IConnection* connection) : stop_(stop), connection_(connection) {
    if (stop_) stop_->Attach(connection_);
  }
  ~StopScope() {
    if (stop_) stop_->Detach(connection_);
  }
  StopScope(const StopScope&) = delete;
  StopScope& operator=(const StopScope&) = delete;

 private:
  ConnectionStop* stop_;
  IConnection* connection_;
};

}  // namespace tolvane
