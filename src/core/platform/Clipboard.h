#pragma once
// The clipboard, as the core reaches it: text in CP932, or in UTF-8 for a
// text holding characters CP932 cannot hold. The GUI installs the system
// clipboard; without a GUI (and in tests) an in-memory one is used.
#include <string>

namespace tolvane {

class IClipboard {
 public:
  virtual ~IClipboard() = default;
  virtual void SetText(const std::string& cp932) = 0;
  virtual std::string GetText() = 0;
  // A clipboard that holds Unicode takes the text as it is; the default
  // keeps its CP932 form.
  virtual void SetUtf8Text(const std::string& utf8);
  virtual std::string GetUtf8Text();
};

// Installs the clipboard; nullptr restores the in-memory one.
void SetClipboard(IClipboard* clipboard);
IClipboard& Clipboard();

}  // namespace tolvane
