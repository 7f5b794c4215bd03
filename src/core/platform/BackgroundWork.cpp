#include "platform/BackgroundWork.h"

#include <condition_variable>
#include <thread>

namespace tolvane {
namespace {

std::mutex countMutex;
std::condition_variable countChanged;
int running = 0;

}  // namespace

void RunCountedThread(std::function<void()> body) {
  {
    std::lock_guard<std::mutex> lock(countMutex);
    ++running;
  }
  std::thread([body = std::move(body)]() mutable {
    try {
      body();
    } catch (...) {
      // A thread's failure has no one to tell; its starter has let it go.
    }
    body = nullptr;  // what it holds is destroyed before the count drops
    std::lock_guard<std::mutex> lock(countMutex);
    --running;
    countChanged.notify_all();
  }).detach();
}

bool WaitForLetGoWork(std::chrono::milliseconds bound) {
  std::unique_lock<std::mutex> lock(countMutex);
  return countChanged.wait_for(lock, bound, [] { return running == 0; });
}

}  // namespace tolvane
