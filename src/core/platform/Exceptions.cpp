/*
 * Holds the installed exception display in a file-local pointer that starts at a display writing
 * each message plus a newline to standard error; ShowException forwards to whichever is installed.
 */
#include "platform/Exceptions.h"

#include <cstdio>
#include <utility>

namespace tolvane {
namespace {

class StderrDisplay : public IExceptionDisplay {
 public:
  void ShowException(const std::string& message) override {
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
  }
};

StderrDisplay defaultDisplay;
IExceptionDisplay* current = &defaultDisplay;

}  // namespace

IExceptionDisplay* SetExceptionDisplay(IExceptionDisplay* display) {
  // A null argument falls back to the default display, so current is never null and ShowException
  // needs no check.
  return std::exchange(current, display ? display : &defaultDisplay);
}

IExceptionDisplay* GetExceptionDisplay() { return current; }

void ShowException(const std::string& message) { current->ShowException(message); }

}  // namespace tolvane
