// Keys of the whole desktop for the forms (RegisterHotKey of a form, and a form that keeps
// the keyboard to itself).
//
// GlobalHotKey: a combination that reaches the program whatever window has the focus, ours
// or another program's. On X it is a grab on the root window, which no other client can
// have while we hold it; a combination another client holds (or another hot key of this
// program) is not registered. Without an X display (offscreen) it is the program's own key
// presses: the combination typed into any of its windows.
//
// KeyboardHold: while its window is shown, the keyboard belongs to the program (an active
// grab on X): the desktop's shortcuts and other programs' hot keys do not fire, every key
// goes to our windows. Given back when the window hides or goes; the X server gives it back
// itself if the program dies. Without an X display there is no desktop to keep out and it
// holds nothing.
#pragma once
#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <cstdint>

class QTimer;
class QWidget;

namespace vcl {

class GlobalHotKey : public QObject {
  Q_OBJECT
 public:
  // Modifiers: Shift, Control, Alt and Meta (the Windows key); others are ignored.
  explicit GlobalHotKey(QKeyCombination key, QObject* parent = nullptr);
  ~GlobalHotKey() override;

  QKeyCombination key() const { return key_; }
  // False when the combination was taken (by another client or another hot key of ours).
  bool registered() const { return registered_; }
  // True when it is a grab on the X root window (else the program's own key presses).
  bool onDisplay() const { return grabbed_; }

  // Whether a key press of ours is this hot key (for the offscreen fallback).
  bool Matches(int key, Qt::KeyboardModifiers mods) const;

 signals:
  // Once per press (a held key does not repeat it), from the event loop.
  void activated();

 private:
  friend class HotKeyHub;
  void Fire();

  QKeyCombination key_;
  bool registered_ = false;
  bool grabbed_ = false;
  bool down_ = false;
  uint8_t keycode_ = 0;
  uint16_t xmods_ = 0;
  uint16_t numLock_ = 0;
};

class KeyboardHold : public QObject {
  Q_OBJECT
 public:
  explicit KeyboardHold(QWidget* window);
  ~KeyboardHold() override;
  // True while the X server gives us the keyboard.
  bool held() const { return held_; }

 signals:
  void heldChanged(bool held);

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void Take();
  void Release();

  QPointer<QWidget> window_;
  QTimer* retry_;
  bool held_ = false;
};

}  // namespace vcl
