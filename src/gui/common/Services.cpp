#include "common/Services.h"

#include "common/QtPlatform.h"

namespace tolvane {
namespace {

// The exception display and the clipboard start as the core's own (standard
// error, a clipboard in memory) until the program installs the Qt ones.
Services& Current() {
  static Services current = [] {
    Services s;
    s.exceptions = GetExceptionDisplay();
    s.prompter = &QtMessageBoxes();
    s.dialogs = &QtFileDialogs();
    s.clipboard = &tolvane::Clipboard();
    s.runModal = [](QDialog& d) { return d.exec(); };
    return s;
  }();
  return current;
}

// The core reaches the exception display and the clipboard on its own.
void Apply(const Services& s) {
  Current() = s;
  SetExceptionDisplay(s.exceptions);
  SetClipboard(s.clipboard);
}

}  // namespace

const Services& CurrentServices() { return Current(); }

void InstallQtServices() {
  static GuiExceptionDisplay display;
  static QtClipboard clipboard;
  Services s = Current();
  s.exceptions = &display;
  s.clipboard = &clipboard;
  Apply(s);
}

ScopedServices::ScopedServices() : saved_(Current()) {
  // What the core uses now, however it was set.
  saved_.exceptions = GetExceptionDisplay();
  saved_.clipboard = &tolvane::Clipboard();
}

ScopedServices::~ScopedServices() { Apply(saved_); }

ScopedServices& ScopedServices::Exceptions(IExceptionDisplay* display) {
  Services s = Current();
  s.exceptions = display;
  Apply(s);
  return *this;
}

ScopedServices& ScopedServices::Prompter(IPrompter* prompter) {
  Current().prompter = prompter;
  return *this;
}

ScopedServices& ScopedServices::Dialogs(IDialogs* dialogs) {
  Current().dialogs = dialogs;
  return *this;
}

ScopedServices& ScopedServices::Clipboard(IClipboard* clipboard) {
  Services s = Current();
  s.clipboard = clipboard;
  Apply(s);
  return *this;
}

ScopedServices& ScopedServices::RunModal(std::function<int(QDialog&)> run) {
  Current().runModal = std::move(run);
  return *this;
}

int RunModal(QDialog& dialog) { return Current().runModal(dialog); }

IPrompter& Prompter() { return *Current().prompter; }
IDialogs& Dialogs() { return *Current().dialogs; }

}  // namespace tolvane
