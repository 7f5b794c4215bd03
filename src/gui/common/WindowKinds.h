#pragma once
// The kinds of top-level window the system uses, and what each means to the
// window system.
#include <QWidget>

class QDialog;
class QWidget;

namespace tolvane {

// A dialog whose size the design fixes: title bar with the system menu and
// the close button only (no minimise, no maximise), and a size that is the
// one its layout asks for, which the user cannot change.
void MakeFixedDialog(QDialog* dialog);

// Flags of a window that belongs to another (its parent widget): the window
// system keeps it with its owner (on X11: transient for the owner) and it
// still has the title bar buttons of a main window.
Qt::WindowFlags OwnedWindowFlags();

// Gives an owned window no taskbar entry of its own. Call while the window
// is not mapped yet (from its show event); elsewhere than on X11 the owner
// relation alone does it.
void SkipTaskbar(QWidget* window);

// Twips (1/1440 inch) to pixels and back at the resolution of the screen
// the widget is on.
int TwipsToPixels(const QWidget* widget, int twips);
int PixelsToTwips(const QWidget* widget, int pixels);

}  // namespace tolvane
