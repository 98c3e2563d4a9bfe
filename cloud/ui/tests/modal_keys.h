// A person at the keyboard of a window that a modal run shows: each key goes through the window
// as the keyboard gives it and the run's own loop takes it.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/window_wnd.h"
#include "win/window.h"

namespace uitest {

// One key of a person's script at a modal window: the key, and what must hold once the run
// has taken it (none: nothing is waited for). A key that ends the run waits for the window to
// be gone, through a handle kept apart from the window's object. With Shift or Ctrl that key is
// held down from before the key until the run has taken it, as a person does.
struct ModalKey {
  const char* what;
  Qt::Key key;
  std::function<bool()> then;
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  QString text;  // what the key types, for an edit that reads the typed characters
};

// Press, called before the run starts, waits (from inside the run, one look each time round its
// loop) until `ready` holds, then presses each key in turn through the window and waits for its
// outcome before the next (looking on a timer of its own): the press and the release go to the
// window with the focus as the keyboard gives them, and the run's own loop takes them; once the
// last key's state came, `after` runs (a click that ends the run, say). A state that has not come
// after 20 seconds fails the test with its name and closes the window, so that the run ends.
class ModalKeys {
 public:
  ModalKeys() {
    EXPECT_NE(hand_.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    hand_.look = [this] { Look(); };
  }
  ~ModalKeys() {
    ReleaseModifiers();
    if (hand_.GetHWND() != nullptr) DestroyWindow(hand_.GetHWND());
  }
  ModalKeys(const ModalKeys&) = delete;
  ModalKeys& operator=(const ModalKeys&) = delete;
  void Press(std::function<HWND()> window, std::function<bool()> ready, std::vector<ModalKey> keys,
             std::function<void()> after = {}) {
    window_ = std::move(window);
    after_ = std::move(after);
    waiting_ = std::move(ready);
    waitingFor_ = "the window ready for keys";
    keys_ = std::move(keys);
    next_ = 0;
    since_ = std::chrono::steady_clock::now();
    // A timer, not a posted message: the window's own timers (its listings) come only while
    // nothing is posted.
    SetTimer(hand_.GetHWND(), kLook, 5, nullptr);
  }

 private:
  static constexpr UINT_PTR kLook = 72;
  class Hand : public CWindowWnd {
   public:
    LPCWSTR GetWindowClassName() const override { return L"ModalKeysHand"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
      if (msg == WM_TIMER && wParam == kLook && look) look();
      return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }
    std::function<void()> look;
  };
  static void Send(QWidget* widget, QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers,
                   const QString& text = QString()) {
    QKeyEvent e(type, key, modifiers, text);
    QApplication::sendEvent(widget, &e);
  }
  // The modifier keys a person holds for a key, with their virtual keys.
  struct Modifier {
    Qt::KeyboardModifier flag;
    Qt::Key key;
    int vk;
  };
  static constexpr Modifier kModifiers[] = {{Qt::ShiftModifier, Qt::Key_Shift, VK_SHIFT},
                                            {Qt::ControlModifier, Qt::Key_Control, VK_CONTROL}};
  // The held modifiers come up once the run has taken the key (the loop reads the keyboard's
  // state when it takes the key: the timer comes only after the key's messages), even when the
  // key ended the window: a held Shift or Ctrl would reach later tests.
  void ReleaseModifiers() {
    if (held_ == Qt::NoModifier) return;
    const Qt::KeyboardModifiers held = std::exchange(held_, Qt::NoModifier);
    QPointer<QWidget> widget = window_ ? win::WidgetOf(window_()) : nullptr;
    for (const Modifier& m : kModifiers) {
      if ((held & m.flag) == 0) continue;
      if (!widget.isNull()) Send(widget, QEvent::KeyRelease, m.key, Qt::NoModifier);
      else win::PressKey(m.vk, false);
    }
  }
  void Look() {
    ReleaseModifiers();
    if (waiting_ && !waiting_()) {
      if (std::chrono::steady_clock::now() < since_ + std::chrono::seconds(20)) return;
      KillTimer(hand_.GetHWND(), kLook);
      ADD_FAILURE() << "never came: " << waitingFor_;
      if (IsWindow(window_())) PostMessageW(window_(), WM_CLOSE, 0, 0);
      return;
    }
    if (next_ == keys_.size()) {
      KillTimer(hand_.GetHWND(), kLook);
      if (after_) std::exchange(after_, nullptr)();
      return;
    }
    const ModalKey& key = keys_[next_++];
    since_ = std::chrono::steady_clock::now();
    waiting_ = key.then;
    waitingFor_ = key.what;
    QPointer<QWidget> widget = win::WidgetOf(window_());
    EXPECT_FALSE(widget.isNull()) << key.what;
    if (widget.isNull()) return;
    Qt::KeyboardModifiers down = Qt::NoModifier;
    for (const Modifier& m : kModifiers) {
      if ((key.modifiers & m.flag) == 0) continue;
      down |= m.flag;
      Send(widget, QEvent::KeyPress, m.key, down);
    }
    Send(widget, QEvent::KeyPress, key.key, key.modifiers, key.text);
    if (!widget.isNull()) Send(widget, QEvent::KeyRelease, key.key, key.modifiers, key.text);
    held_ = down;
  }
  Hand hand_;
  std::function<HWND()> window_;
  std::function<bool()> waiting_;
  std::string waitingFor_;
  std::vector<ModalKey> keys_;
  std::function<void()> after_;
  size_t next_ = 0;
  Qt::KeyboardModifiers held_ = Qt::NoModifier;
  std::chrono::steady_clock::time_point since_;
};

}  // namespace uitest
