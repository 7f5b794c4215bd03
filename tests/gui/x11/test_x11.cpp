// The windows as an X11 window manager sees them (run under Xvfb): the
// captions, whether a result window belongs to the editor window or has a
// taskbar entry of its own, and what a fixed dialog lets the user do.
#include <xcb/xcb.h>

#include <QMessageBox>
#include <QTest>
#include <cstdlib>
#include <algorithm>
#include <cstring>

#include "connect/Ufrmconnectlist.h"
#include "connect/Ufrmconnectsetting.h"
#include "gui/FixedDialogs.h"
#include "gui/GuiFixture.h"
#include "gui/ModalDriver.h"
#include "result/Ufrmresult.h"
#include "result/Ufrmresultsearch.h"
#include "settings/Ufrmsetting.h"

using namespace tolvane;
using test::S;

namespace {

// Returns the X connection only when Qt runs on its xcb platform; everywhere else it gives
// nullptr, which the fixture uses to skip each test, because every helper below passes this
// connection straight to xcb.
xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// Interns the atom with only_if_exists set to 0, so the server creates the name if needed; a
// failed request gives XCB_ATOM_NONE. xcb allocates the reply with malloc, so std::free releases
// it and also accepts nullptr.
xcb_atom_t Atom(const char* name) {
  xcb_connection_t* c = Connection();
  xcb_intern_atom_reply_t* r =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(r);
  return a;
}

// The 32-bit values of a property (atoms, windows, cardinals); empty when absent.
std::vector<uint32_t> Values(QWidget* w, xcb_atom_t property) {
  xcb_connection_t* c = Connection();
  std::vector<uint32_t> out;
  // The last argument counts 4-byte units, so up to 256 values are read from offset 0, whatever
  // the property's type.
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
      nullptr);
  // A missing property comes back with format 0, so only 32-bit properties fill the vector and
  // anything else stays empty.
  if (r && r->format == 32) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
    // The value length is in bytes; a WM_TRANSIENT_FOR holding one window is 4 bytes and gives one
    // value.
    out.assign(v, v + xcb_get_property_value_length(r) / 4);
  }
  std::free(r);
  return out;
}

// The caption the window manager shows.
QString NetWmName(QWidget* w) {
  xcb_connection_t* c = Connection();
  // Only UTF8_STRING is asked for; a property of another type returns no value bytes, so the name
  // stays empty instead of holding misdecoded text.
  xcb_get_property_reply_t* r = xcb_get_property_reply(
      c, xcb_get_property(c, 0, static_cast<xcb_window_t>(w->winId()), Atom("_NET_WM_NAME"), Atom("UTF8_STRING"), 0, 1024),
      nullptr);
  QString name;
  if (r) name = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
  std::free(r);
  return name;
}

// Waits for the window to be exposed and lets Qt send its pending property writes, then makes a
// round trip. Its reply arrives only after the server has handled every earlier request, so
// properties read afterwards show what Qt set.
void Settle(QWidget* w) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
  QApplication::processEvents();
  std::free(xcb_get_input_focus_reply(Connection(), xcb_get_input_focus(Connection()), nullptr));
}

class X11 : public test::Editor {
 protected:
  void SetUp() override {
    Editor::SetUp();
    // The skip comes after the base SetUp because every helper dereferences the connection.
    if (!Connection()) GTEST_SKIP() << "not on X11";
    EmptyHistory();
  }
};

TEST_F(X11, CaptionsAreExactlyTheSystemsOwn) {
  auto w = Connected();
  Settle(w.get());
  const QString title = w->windowTitle();
  EXPECT_TRUE(title.endsWith(Q("(接続中)"))) << title.toStdString();
  // The manager's caption must equal the title exactly, with nothing added or cut.
  EXPECT_EQ(NetWmName(w.get()), title);

  Run(*w, "SELECT 1 AS a");
  ASSERT_EQ(w->ResultWindows().size(), 1u);
  TfrmResult* r = w->ResultWindows()[0];
  Settle(r);
  EXPECT_EQ(NetWmName(r), ToQ("tolvane [db] - [" + home.File("gui.db") + "] "));

  // Real message boxes make an actual QMessageBox window appear. The driver reads its caption once
  // it is settled, then accepts it so MsgInfo can return.
  services.Prompter(&QtMessageBoxes());  // a real message box
  test::ModalDriver driver;
  QString boxName;
  driver.Then<QMessageBox>([&](QMessageBox* box) {
    Settle(box);
    boxName = NetWmName(box);
    box->accept();
  });
  MsgInfo(S("検索が終了しました。"));
  EXPECT_EQ(boxName, Q("確認"));
}

TEST_F(X11, AResultWindowBelongsToTheEditorUnlessTaskbarSeparate) {
  auto w = Connected();
  Settle(w.get());
  const xcb_atom_t state = Atom("_NET_WM_STATE"), skip = Atom("_NET_WM_STATE_SKIP_TASKBAR");
  // Both settings run on one editor; each Run adds a result window, so back() is the one just
  // made.
  for (bool separate : {false, true}) {
    SCOPED_TRACE(separate ? "TaskbarSeparate on" : "TaskbarSeparate off");
    SetTaskbarSeparate(separate);
    Run(*w, "SELECT 1 AS a");
    TfrmResult* r = w->ResultWindows().back();
    Settle(r);
    const auto transientFor = Values(r, XCB_ATOM_WM_TRANSIENT_FOR);
    const auto states = Values(r, state);
    const bool skips = std::find(states.begin(), states.end(), skip) != states.end();
    if (separate) {
      EXPECT_TRUE(transientFor.empty());
      EXPECT_FALSE(skips);
    } else {
      // Without TaskbarSeparate the result window is transient for the editor's own X window and
      // asks to be left off the taskbar.
      ASSERT_EQ(transientFor.size(), 1u);
      EXPECT_EQ(transientFor[0], static_cast<uint32_t>(w->winId()));
      EXPECT_TRUE(skips);
      // Still a window of its own kind: it can be minimised and maximised.
      const auto motif = Values(r, Atom("_MOTIF_WM_HINTS"));
      // When bit 0 of the flags is clear, the hints give no function list and the manager offers
      // every function, so there is nothing to check.
      if (!motif.empty() && (motif[0] & 1)) {  // functions given
        EXPECT_TRUE(motif[1] & (1 | 8)) << motif[1];   // all, or minimise
        EXPECT_TRUE(motif[1] & (1 | 16)) << motif[1];  // all, or maximise
      }
    }
  }
}

TEST_F(X11, FixedDialogsOfferNeitherResizingNorMinimiseNorMaximise) {
  cBrenmoSessions sessions;
  sessions.KeepSavedOnDestroy();
  auto w = Connected();
  auto fixed = test::FixedDialogs(w.get(), sessions);
  for (auto& d : fixed) {
    SCOPED_TRACE(d->objectName().toStdString());
    d->show();
    Settle(d.get());
    const auto motif = Values(d.get(), Atom("_MOTIF_WM_HINTS"));
    // The Motif hints start with flags, functions and decorations, so three values are needed
    // before functions can be read.
    ASSERT_GE(motif.size(), 3u);
    ASSERT_TRUE(motif[0] & 1) << "no functions given: the window manager offers all";
    const uint32_t functions = motif[1];
    EXPECT_FALSE(functions & 1);   // not "all"
    EXPECT_FALSE(functions & 8);   // minimise
    EXPECT_FALSE(functions & 16);  // maximise
    EXPECT_TRUE(functions & 32);   // close
    // WM_NORMAL_HINTS: minimum size equals maximum size, so no resizing.
    const auto hints = Values(d.get(), XCB_ATOM_WM_NORMAL_HINTS);
    // WM_NORMAL_HINTS is laid out by ICCCM: flags first, minimum width and height at 5 and 6,
    // maximum width and height at 7 and 8.
    ASSERT_GE(hints.size(), 9u);
    EXPECT_TRUE(hints[0] & (16 | 32));  // PMinSize | PMaxSize
    EXPECT_EQ(hints[5], hints[7]);
    EXPECT_EQ(hints[6], hints[8]);
    // Hiding each dialog before the next is shown keeps one dialog on screen at a time.
    d->hide();
  }
}

}  // namespace
