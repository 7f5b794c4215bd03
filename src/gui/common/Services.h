#pragma once
// The services through which the windows reach the desktop: the exception
// display, message boxes, file and font dialogs, the clipboard and the way a
// modal dialog is run. The program uses the Qt ones; a test replaces any of
// them for its own lifetime with a ScopedServices, which puts back what was
// there when it ends, however the test ends.
#include <QDialog>
#include <functional>

#include "common/Dialogs.h"
#include "common/MessageBoxes.h"
#include "platform/Clipboard.h"
#include "platform/Exceptions.h"

namespace tolvane {

struct Services {
  IExceptionDisplay* exceptions = nullptr;
  IPrompter* prompter = nullptr;
  IDialogs* dialogs = nullptr;
  IClipboard* clipboard = nullptr;
  // Shows a modal dialog and returns its result code.
  std::function<int(QDialog&)> runModal;
};

// The services in use.
const Services& CurrentServices();

// Makes the Qt services current: message boxes, Qt's file dialogs, the
// system clipboard, exceptions shown in a message box, QDialog::exec.
void InstallQtServices();

// Replaces services until it is destroyed; each setter replaces one and
// returns the scope for chaining.
class ScopedServices {
 public:
  ScopedServices();
  ~ScopedServices();
  ScopedServices(const ScopedServices&) = delete;
  ScopedServices& operator=(const ScopedServices&) = delete;

  ScopedServices& Exceptions(IExceptionDisplay* display);
  ScopedServices& Prompter(IPrompter* prompter);
  ScopedServices& Dialogs(IDialogs* dialogs);
  ScopedServices& Clipboard(IClipboard* clipboard);
  ScopedServices& RunModal(std::function<int(QDialog&)> run);

 private:
  Services saved_;
};

// Runs a modal dialog through the current services.
int RunModal(QDialog& dialog);

}  // namespace tolvane
