#pragma once
// The clipboard, as the core reaches it: UTF-8 text. The GUI installs the
// system clipboard; without a GUI (and in tests) an in-memory one is used.
#include <string>

namespace tolvane {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void SetText(const std::string& utf8) = 0;
  virtual std::string GetText() = 0;
};

// Installs the clipboard and returns the one it replaces; nullptr restores
// the in-memory one.
IClipboard* SetClipboard(IClipboard* clipboard);
IClipboard& Clipboard();

}  // namespace tolvane
