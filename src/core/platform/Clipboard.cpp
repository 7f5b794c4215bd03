#include "platform/Clipboard.h"

#include "platform/Encoding.h"

namespace tolvane {

void IClipboard::SetUtf8Text(const std::string& utf8) { SetText(Utf8ToCp932(utf8)); }
std::string IClipboard::GetUtf8Text() { return Cp932ToUtf8(GetText()); }

namespace {

// Holds what was put on it, in the form it came in.
class MemoryClipboard : public IClipboard {
 public:
  void SetText(const std::string& cp932) override {
    text_ = cp932;
    utf8_ = false;
  }
  std::string GetText() override { return utf8_ ? Utf8ToCp932(text_) : text_; }
  void SetUtf8Text(const std::string& utf8) override {
    text_ = utf8;
    utf8_ = true;
  }
  std::string GetUtf8Text() override { return utf8_ ? text_ : Cp932ToUtf8(text_); }

 private:
  std::string text_;
  bool utf8_ = false;
};

MemoryClipboard memory;
IClipboard* current = &memory;

}  // namespace

void SetClipboard(IClipboard* clipboard) { current = clipboard ? clipboard : &memory; }
IClipboard& Clipboard() { return *current; }

}  // namespace tolvane
