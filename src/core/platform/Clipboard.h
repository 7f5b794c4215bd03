#pragma once
// The clipboard, as the core reaches it: UTF-8 text. The GUI installs the
// system clipboard; without a GUI (and in tests) an in-memory one is used.
#include <functional>
#include <memory>
#include <string>

namespace tolvane {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void SetText(const std::string& utf8) = 0;
  virtual std::string GetText() = 0;
  // For a large text made on another thread: does there, on any thread,
  // what setting the text needs (a conversion), and returns the call that
  // then sets it on the clipboard's own thread at once.
  virtual std::function<void()> PrepareText(std::string utf8) {
    auto text = std::make_shared<std::string>(std::move(utf8));
    return [this, text] { SetText(*text); };
  }
};

// Installs the clipboard and returns the one it replaces; nullptr restores
// the in-memory one.
IClipboard* SetClipboard(IClipboard* clipboard);
IClipboard& Clipboard();

}  // namespace tolvane
