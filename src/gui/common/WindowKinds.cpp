/*
 * Applies the window kinds to Qt widgets: the flags and fixed size of a dialog, and the flags of
 * an owned window. It removes an owned window's taskbar entry through the X11 connection when the
 * xcb backend is running. It also converts between twips and pixels at the widget's logical DPI,
 * falling back to 96.
 */
#include "common/WindowKinds.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLayout>
#include <QWidget>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace tolvane {

void MakeFixedDialog(QDialog* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // With SetFixedSize the layout pins the dialog to its size hint; a dialog without a layout keeps
  // whatever size it is given.
  if (QLayout* l = dialog->layout()) l->setSizeConstraint(QLayout::SetFixedSize);
  dialog->setSizeGripEnabled(false);
}

Qt::WindowFlags OwnedWindowFlags() {
  // A dialog-type window is the one the X11 backend marks as transient for
  // its parent; the hints give it the buttons of an ordinary window.
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
}

void SkipTaskbar(QWidget* window) {
#if QT_CONFIG(xcb)
  // Under another platform plugin, or before the native window exists, nothing is done.
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->windowHandle()) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return;
  // Interns an atom by name, giving XCB_ATOM_NONE when no reply comes; the reply is allocated by
  // xcb and freed here.
  auto atom = [c](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
  };
  const xcb_atom_t state = atom("_NET_WM_STATE");
  const xcb_atom_t skip = atom("_NET_WM_STATE_SKIP_TASKBAR");
  if (state == XCB_ATOM_NONE || skip == XCB_ATOM_NONE) return;
  const auto id = static_cast<xcb_window_t>(window->winId());
  // The backend merges the states already on the window with its own when
  // it maps the window, so this one stays.
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, state, XCB_ATOM_ATOM, 0, 64), nullptr);
  bool present = false;
  if (r && r->format == 32) {
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
    // The value length is in bytes, so dividing by 4 gives the number of 32-bit atoms to scan.
    for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) present |= atoms[i] == skip;
  }
  std::free(r);
  // Appending only when the atom is absent keeps the state list free of duplicates; the flush
  // sends the request at once.
  if (!present) xcb_change_property(c, XCB_PROP_MODE_APPEND, id, state, XCB_ATOM_ATOM, 32, 1, &skip);
  xcb_flush(c);
#else
  Q_UNUSED(window);
#endif
}

int TwipsToPixels(const QWidget* widget, int twips) {
  const int dpi = widget->logicalDpiX() > 0 ? widget->logicalDpiX() : 96;
  // Adding 720, half of 1440, rounds to the nearest pixel: 100 twips at 96 dpi gives (9600 + 720)
  // / 1440 = 7.
  return static_cast<int>((static_cast<long long>(twips) * dpi + 720) / 1440);
}

int PixelsToTwips(const QWidget* widget, int pixels) {
  const int dpi = widget->logicalDpiX() > 0 ? widget->logicalDpiX() : 96;
  // Adding dpi - 1 rounds up: 1 pixel at 100 dpi is 14.4 twips and gives (1440 + 99) / 100 = 15.
  return static_cast<int>((static_cast<long long>(pixels) * 1440 + dpi - 1) / dpi);
}

}  // namespace tolvane
