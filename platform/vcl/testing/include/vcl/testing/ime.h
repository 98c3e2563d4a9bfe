// A stand-in for the input method framework's program "ibus" in a folder of its own: it
// lists three engines (xkb:us::eng, table:wubi-jidian86, pinyin), keeps the engine set and
// notes every call. While it lives, vcl's input methods go through it.
//
// FcitxStandIn: the same for Fcitx 5, reached over D-Bus: a private bus (dbus-daemon) with a
// stand-in controller in a process of its own (keyboard-us, pinyin, wbx). While it lives,
// vcl's input methods go through that bus.
#pragma once
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace vcl::testing {

class InputMethodStandIn {
 public:
  InputMethodStandIn();
  ~InputMethodStandIn();
  QStringList Calls() const;  // the arguments of each call, in order ("engine pinyin")
  void ClearCalls();

 private:
  QTemporaryDir dir_;
};

class FcitxStandIn {
 public:
  FcitxStandIn();
  ~FcitxStandIn();
  // False when there is no dbus-daemon to start (the case skips) or the stand-in failed.
  bool Started() const { return started_; }
  QString Why() const { return why_; }
  QStringList Calls() const;  // "SetCurrentIM pinyin", one a call, in order
  void ClearCalls();
  // Ends the stand-in as a crash would: the framework is gone from the bus.
  void Kill();

 private:
  QTemporaryDir dir_;
  QProcess bus_;
  QProcess standIn_;
  bool started_ = false;
  QString why_;
};

}  // namespace vcl::testing
