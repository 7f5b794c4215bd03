#pragma once
// How far a long task has come, and how it is told to stop. The task counts
// what it has done (rows, cells, bytes) against the whole it announced; a
// window reads both from any thread to show them, and sets the cancel mark,
// which the task checks only where stopping is safe (between rows of a
// paste, before a save replaces its file).
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Exceptions.h"

namespace tolvane {

class TaskProgress {
 public:
  TaskProgress() = default;
  TaskProgress(const TaskProgress&) = delete;
  TaskProgress& operator=(const TaskProgress&) = delete;

  // A new whole (0: unknown); the count starts again at 0.
  void Start(uint64_t total) {
    total_.store(total, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
  }
  void Add(uint64_t n) {
    done_.fetch_add(n, std::memory_order_relaxed);
    if (step_) step_();
  }
  uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
  uint64_t Total() const { return total_.load(std::memory_order_relaxed); }

  // From any thread: asks the task to stop at its next safe point.
  void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const { return cancel_.load(std::memory_order_relaxed); }
  // At a safe point: throws ECancelled once Cancel was called.
  void Check() const {
    if (Cancelled()) throw ECancelled(std::string("中止しました。"));
  }

  // Runs on the task's own thread at every Add: a window that runs a task on
  // its own thread lets its events run there (at an interval of its choice).
  void SetStep(std::function<void()> step) { step_ = std::move(step); }

 private:
  std::atomic<uint64_t> done_{0};
  std::atomic<uint64_t> total_{0};
  std::atomic<bool> cancel_{false};
  std::function<void()> step_;
};

// Tasks count in pieces of this many rows: often enough for a window that
// shows them, seldom enough to cost nothing.
inline constexpr int kProgressRows = 4096;

}  // namespace tolvane
