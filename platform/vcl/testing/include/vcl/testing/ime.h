// A stand-in for the input method framework's program "ibus" in a folder of its own: it
// lists three engines (xkb:us::eng, table:wubi-jidian86, pinyin), keeps the engine set and
// notes every call. While it lives, vcl's input methods go through it.
#pragma once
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

}  // namespace vcl::testing
