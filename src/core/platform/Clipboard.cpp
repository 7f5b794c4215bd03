/*
 * A process-wide clipboard pointer, by default an in-memory one keeping the last text set.
 */
#include "platform/Clipboard.h"

#include <utility>

namespace tolvane {
namespace {

class MemoryClipboard : public IClipboard {
 public:
  void SetText(const std::string& utf8) override { text_ = utf8; }
  std::string GetText() override { return text_; }

 private:
  std::string text_;
};

MemoryClipboard memory;
IClipboard* current = &memory;

}  // namespace

IClipboard* SetClipboard(IClipboard* clipboard) {
  // Null falls back to the in-memory clipboard, so Clipboard() never dereferences null.
  return std::exchange(current, clipboard ? clipboard : &memory);
}
IClipboard& Clipboard() { return *current; }

}  // namespace tolvane
