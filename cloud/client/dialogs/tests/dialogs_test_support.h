// Shared pieces of the dialogs' tests: the Qt application, the default skin from the
// build's bin folder, clicks on controls through the window (each first checking that the
// mouse reaches every control the dialog shows), a window that records posted messages and
// one that acts on a window a modal run shows.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <cwctype>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "clickable_controls.h"
#include "modal_keys.h"
#include "press_through_window.h"
#include "dialogs/com_skin_dialog.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"
#include "win/clipboard.h"
#include "win/ole.h"
#include "win/text.h"
#include "win/window.h"
#include "win/testing/recording.h"
#include "win/testing/wait.h"

namespace dlgtest {

// The default skin, loaded once for the process and handed to the dialogs.
inline CSkinManager& DefaultSkin() {
  static CSkinManager* skins = [] {
    auto* s = new CSkinManager();
    const char* build = std::getenv("SUITE_BINARY_DIR");
    s->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
    return s;
  }();
  return *skins;
}

inline void UseDefaultSkin() {
  EnsureUiTestApp();
  CComSkinDialog::SetSkin(&DefaultSkin());
}

// The place of a control named in failures: the dialog and the control's id.
inline std::string ControlPlace(CSkinDialog& dlg, int id) {
  return uitest::WindowName(dlg.GetHWND()) + ", control " + std::to_string(id);
}

// Shows a dialog made with Create the way the program shows its dialogs, so that a person (and
// Click) can reach its controls.
inline void Show(CSkinDialog& dlg) {
  ShowWindow(dlg.GetHWND(), SW_SHOW);
}

// A click as a person gives it: the left button down and up through the dialog's window at the
// centre of the part of the control that shows. The dialog must be shown and is first checked
// as the mouse sees it: every control it shows must take the mouse (a control something lies
// over fails here, with the dialog's name, however the test goes on), and the control clicked
// must be one a person can click: shown, enabled and not covered. A control out of reach fails
// the test and is not pressed. The dialog's own messages are handled; what the click posts to
// other windows waits in the queue for the test to take.
inline void Click(CSkinDialog& dlg, int id) {
  CUIControl* control = dlg.GetControl(id);
  ASSERT_NE(control, nullptr) << id;
  uitest::PressThroughTheWindow(dlg.GetPaintManager(), control, ControlPlace(dlg, id), NotifyClick, false);
}

// The same click given while a dialog is about to run modally (a test's hook before the run):
// the press and release wait in the queue, and the dialog's modal loop takes them as it would
// take a person's click during the run.
inline void ClickForTheModalRun(CSkinDialog& dlg, int id) {
  CUIControl* control = dlg.GetControl(id);
  ASSERT_NE(control, nullptr) << id;
  uitest::PressThroughTheWindow(dlg.GetPaintManager(), control, ControlPlace(dlg, id), NotifyClick, false, false);
}

// For a test that shows a control out of reach (hidden, disabled or covered) does nothing:
// fails unless the control is out of reach, then gives it what a person's try and a stray
// notification would: a click through the window where it lies, when it lies in a shown
// window, and its click notification.
inline void ClickOutOfReach(CSkinDialog& dlg, int id) {
  CUIControl* control = dlg.GetControl(id);
  if (!uitest::ExpectNotClickable(dlg.GetPaintManager(), control, ControlPlace(dlg, id))) return;
  const RECT r = control->GetPos();
  const SIZE client = dlg.GetPaintManager().GetClientSize();
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  if (IsWindowVisible(dlg.GetHWND()) && r.right > r.left && r.bottom > r.top && centre.x >= 0 && centre.y >= 0 &&
      centre.x < client.cx && centre.y < client.cy) {
    HWND mouse = uitest::MouseWindowOf(dlg.GetHWND(), &centre);
    ClickThroughTheWindow(mouse, centre.x, centre.y);
  }
  uitest::NotifyOutOfReach(dlg, dlg.GetPaintManager(), control, ControlPlace(dlg, id));
}

inline RECT PosOf(CSkinDialog& dlg, int id) {
  CUIControl* c = dlg.GetControl(id);
  return c != nullptr ? c->GetPos() : RECT{-1, -1, -1, -1};
}

// Pumps until the window is gone (posted closes) or the rounds run out.
inline bool PumpUntilGone(HWND hwnd, int rounds = 50) {
  for (int i = 0; i < rounds && IsWindow(hwnd); ++i) Pump();
  return !IsWindow(hwnd);
}

// One round of Qt's events and this thread's messages.
inline void PumpOnce() {
  QCoreApplication::processEvents();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// Pumps until pred() holds or the limit passes; tells whether it held.
inline bool PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  return win::testing::PumpUntil(pred, limit, PumpOnce);
}

// A double click of the left button at `at` (client coordinates, MAKELPARAM) as the mouse
// makes one: a press and release, then the double click's press and its release. What the
// window posts meanwhile waits in the queue.
inline void DoubleClick(HWND window, LPARAM at) {
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(window, WM_LBUTTONUP, 0, at);
  SendMessageW(window, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(window, WM_LBUTTONUP, 0, at);
}

// Takes the first `message` posted to `window` off the queue into `out`, unhandled; the
// messages ahead of it are handled. False when none came.
inline bool TakePosted(HWND window, UINT message, MSG* out) {
  return win::testing::TakeQueued([&](const MSG& m) { return m.message == message && m.hwnd == window; }, out);
}

// A row of a table of cases: what changes, the step that changes it, and what is expected then.
template <class Expected>
struct ChangeCase {
  const char* change;
  std::function<void()> apply;
  Expected expected;
};

// Double-clicks the middle of `row` (in `list`'s client coordinates) and takes the first
// `message` the list then posts to its parent off the queue into `out`, unhandled.
inline bool DoubleClickAndTakePosted(HWND list, const RECT& row, UINT message, MSG* out) {
  DoubleClick(list, MAKELPARAM((row.left + row.right) / 2, (row.top + row.bottom) / 2));
  return TakePosted(GetParent(list), message, out);
}

// Saves a picture of a window as <folder>/<name>.png when the environment variable `folderVar`
// names a folder; `show` shows a hidden window first (a hidden window is not painted again).
inline void SaveWindowPicture(HWND hwnd, const char* folderVar, const std::string& name, bool show) {
  const char* where = std::getenv(folderVar);
  if (where == nullptr || hwnd == nullptr) return;
  std::filesystem::create_directories(where);
  if (show) {
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  PumpUntil([] { return false; }, std::chrono::milliseconds(150));
  const QImage surface = win::SurfaceOf(hwnd);
  if (!surface.isNull()) surface.save(QString::fromStdString(std::string(where) + "/" + name + ".png"), "PNG");
}

// A data object on the clipboard with the given HGLOBAL formats (the object takes the blocks).
inline void PutOnClipboard(const std::vector<std::pair<CLIPFORMAT, HGLOBAL>>& formats) {
  IDataObject* data = win::NewDataObject();
  for (auto [format, block] : formats) {
    FORMATETC fe{};
    fe.cfFormat = format;
    fe.dwAspect = DVASPECT_CONTENT;
    fe.lindex = -1;
    fe.tymed = TYMED_HGLOBAL;
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = block;
    EXPECT_EQ(data->SetData(&fe, &m, TRUE), S_OK);
  }
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  data->Release();
}

// The "Preferred DropEffect" block of a cut (DROPEFFECT_MOVE) or a copy.
inline HGLOBAL DropEffectBlock(DWORD value) { return win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(&value), 4); }

// Presses and releases a mouse button at a point of a shown top-level window through the
// window layer, and runs this thread's messages as a program's loop does: each goes first to
// `preTranslate`, and is dispatched when that does not take it. `release` receives the button's
// up message (WM_XBUTTONUP for the extra buttons); returns whether `preTranslate` took it.
inline bool ClickThroughLoop(HWND top, QPoint at, Qt::MouseButton button, const std::function<bool(MSG&)>& preTranslate,
                             MSG* release = nullptr) {
  QWidget* widget = win::WidgetOf(top);
  EXPECT_NE(widget, nullptr);
  if (widget == nullptr) return false;
  // What the mouse meets there first: every shown skinned window, the child dialogs inside the
  // window clicked included, lets it reach each of its controls.
  uitest::ExpectEveryShownWindowTakesItsClicks("before a click on " + uitest::WindowName(top));
  const QPointF local(at), global(widget->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent up(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &up);
  const bool extra = button == Qt::BackButton || button == Qt::ForwardButton;
  const UINT upMessage = extra ? WM_XBUTTONUP : button == Qt::RightButton ? WM_RBUTTONUP : WM_LBUTTONUP;
  bool taken = false;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    const bool isUp = m.message == upMessage;
    if (isUp && release != nullptr) *release = m;
    if (preTranslate(m)) {
      taken = taken || isUp;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  return taken;
}

// Runs this thread's messages as a program's loop does: each goes first to `preTranslate`
// (none: straight to the window), and is dispatched when that does not take it.
inline void RunLoopMessages(const std::function<bool(MSG&)>& preTranslate) {
  QCoreApplication::processEvents();
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (preTranslate && preTranslate(m)) continue;
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

// A key pressed and released on a shown top-level window as the keyboard gives it: the window
// layer hands it to the window with the focus. `text` is what the key types (none for Tab,
// Enter and the like). The release goes only to a window the press left open (Esc or Enter
// may close it).
inline void PressKeyThroughLoop(HWND top, Qt::Key key, const QString& text = QString(),
                                const std::function<bool(MSG&)>& preTranslate = {},
                                Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QPointer<QWidget> widget = win::WidgetOf(top);
  EXPECT_FALSE(widget.isNull());
  if (widget.isNull()) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(widget, &press);
  RunLoopMessages(preTranslate);
  if (widget.isNull()) return;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
  QApplication::sendEvent(widget, &release);
  RunLoopMessages(preTranslate);
}

// Types a text key by key (letters, digits and the common signs) into the focused window.
inline void TypeThroughLoop(HWND top, const std::wstring& text, const std::function<bool(MSG&)>& preTranslate = {}) {
  for (wchar_t ch : text) {
    const wchar_t upper = static_cast<wchar_t>(towupper(ch));
    const Qt::Key key = (upper >= L'A' && upper <= L'Z') || (ch >= L'0' && ch <= L'9') ? static_cast<Qt::Key>(upper)
                                                                                        : Qt::Key_unknown;
    PressKeyThroughLoop(top, key, QString(QChar(static_cast<char16_t>(ch))), preTranslate);
  }
}

// A plain window that keeps the messages it receives.
class Recorder : public CWindowWnd {
 public:
  using Got = win::testing::Posted;
  LPCWSTR GetWindowClassName() const override { return L"DialogsTestRecorder"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg >= WM_USER) got.push_back(Got{msg, wParam, lParam});
    if (hook) hook(msg, wParam, lParam);
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  std::vector<Got> got;
  std::function<void(UINT, WPARAM, LPARAM)> hook;
};

// A person who acts on a window as soon as a modal run shows it. Watch, called before the run
// starts, posts a look that the run's loop takes; each look asks `find` for the window and,
// once it stands, hands it to `act` (from inside the run), else looks again the next time
// round the loop. No window after 200 looks fails the test.
class ModalWatch {
 public:
  ModalWatch() {
    EXPECT_NE(hand_.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    hand_.hook = [this](UINT msg, WPARAM, LPARAM) {
      if (msg == kLook) Look();
    };
  }
  ~ModalWatch() {
    if (hand_.GetHWND() != nullptr) DestroyWindow(hand_.GetHWND());
  }
  ModalWatch(const ModalWatch&) = delete;
  ModalWatch& operator=(const ModalWatch&) = delete;
  void Watch(std::function<HWND()> find, std::function<void(HWND)> act) {
    find_ = std::move(find);
    act_ = std::move(act);
    looks_ = 0;
    PostMessageW(hand_.GetHWND(), kLook, 0, 0);
  }

 private:
  static constexpr UINT kLook = WM_APP + 71;
  void Look() {
    if (!find_) return;
    const HWND shown = find_();
    if (shown == nullptr) {
      if (++looks_ < 200) PostMessageW(hand_.GetHWND(), kLook, 0, 0);
      else ADD_FAILURE() << "no window came on screen";
      return;
    }
    // Taken first: what `act` does may start another watch.
    find_ = nullptr;
    const std::function<void(HWND)> act = std::move(act_);
    act(shown);
  }
  Recorder hand_;
  std::function<HWND()> find_;
  std::function<void(HWND)> act_;
  int looks_ = 0;
};

// A person at the keyboard of a window a modal run shows (shared with the framework's tests).
using uitest::ModalKey;
using uitest::ModalKeys;

}  // namespace dlgtest
