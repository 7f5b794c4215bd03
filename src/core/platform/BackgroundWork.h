#pragma once
// Work on a thread of its own that whoever started it may stop waiting for:
// a connect that waits on a server, a catalog read. The starter (a window)
// waits with its events running and takes the work's value once it is done;
// or it lets the work go at once: the work is told to stop (on a thread of
// its own, since telling a driver may itself wait on the network) and ends
// on its own thread, where whatever it made is destroyed; nothing of it
// reaches the starter any more. The work must end by itself (a login
// timeout bounds a connect); the program waits for the works it let go
// before it ends (WaitForLetGoWork).
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/TaskProgress.h"

namespace tolvane {

// What a window waiting for a work needs of it, whatever the work gives.
class BackgroundWait {
 public:
  virtual ~BackgroundWait() = default;
  // Calls `wake` once, from the work's thread, when the work has ended, or
  // at once when it has already; never after LetGo. `wake` must only post.
  virtual void WhenFinished(std::function<void()> wake) = 0;
  virtual bool Finished() const = 0;
  // Stops waiting: see the top of this file. Nothing happens after Take.
  virtual void LetGo() = 0;
  // The work's progress, which it may count; LetGo cancels it.
  virtual TaskProgress& Progress() = 0;
};

// Runs `body` on a thread of its own that WaitForLetGoWork counts.
void RunCountedThread(std::function<void()> body);

// Waits until every thread of RunCountedThread has ended, at most `bound`;
// false when some still run then.
bool WaitForLetGoWork(std::chrono::milliseconds bound);

template <typename T>
class BackgroundWork final : public BackgroundWait {
 public:
  // Starts `work` at once; `stop` tells it to stop, from another thread
  // (nothing: the work just runs to its end).
  BackgroundWork(std::function<T(TaskProgress&)> work, std::function<void()> stop)
      : state_(std::make_shared<State>()) {
    state_->stop = std::move(stop);
    RunCountedThread([s = state_, work = std::move(work)]() mutable {
      std::optional<T> value;
      std::exception_ptr failure;
      try {
        value.emplace(work(s->progress));
      } catch (...) {
        failure = std::current_exception();
      }
      work = nullptr;  // what it holds goes here, on this thread
      std::unique_lock<std::mutex> lock(s->mutex);
      s->finished = true;
      if (s->letGo) {
        lock.unlock();
        return;  // the value and the failure are destroyed here
      }
      s->value = std::move(value);
      s->failure = failure;
      if (s->wake) s->wake();
    });
  }
  ~BackgroundWork() override { LetGo(); }
  BackgroundWork(const BackgroundWork&) = delete;
  BackgroundWork& operator=(const BackgroundWork&) = delete;

  void WhenFinished(std::function<void()> wake) override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->letGo) return;
    if (state_->finished) wake();
    else state_->wake = std::move(wake);
  }
  bool Finished() const override {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->finished;
  }
  TaskProgress& Progress() override { return state_->progress; }

  // Once Finished: the work's value; its failure is thrown again here.
  T Take() {
    std::optional<T> value;
    std::exception_ptr failure;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      state_->letGo = true;  // taken: nothing is left to let go
      state_->wake = nullptr;
      value = std::move(state_->value);
      state_->value.reset();
      failure = state_->failure;
    }
    if (failure) std::rethrow_exception(failure);
    return std::move(*value);
  }

  void LetGo() override {
    std::shared_ptr<std::optional<T>> orphan;
    std::function<void()> stop;
    bool running = false;
    {
      std::lock_guard<std::mutex> lock(state_->mutex);
      if (state_->letGo) return;
      state_->letGo = true;
      state_->wake = nullptr;
      running = !state_->finished;
      stop = std::move(state_->stop);
      state_->stop = nullptr;
      if (state_->value) {
        orphan = std::make_shared<std::optional<T>>(std::move(state_->value));
        state_->value.reset();
      }
    }
    state_->progress.Cancel();
    // The stop, and a value that came just before the user stopped waiting,
    // go to a thread of their own: telling a driver to stop and closing a
    // connection may wait on the network.
    RunCountedThread([running, stop = std::move(stop), orphan = std::move(orphan)]() mutable {
      if (running && stop) stop();
      stop = nullptr;
      orphan.reset();
    });
  }

 private:
  struct State {
    std::mutex mutex;
    bool finished = false;
    bool letGo = false;
    std::optional<T> value;
    std::exception_ptr failure;
    std::function<void()> wake;
    std::function<void()> stop;
    TaskProgress progress;
  };
  std::shared_ptr<State> state_;
};

}  // namespace tolvane
