#include "vcl/testing/ime.h"

#include <QFile>

#include "vcl/ime.h"

namespace vcl::testing {

InputMethodStandIn::InputMethodStandIn() {
  const QString program = dir_.filePath("ibus");
  QFile f(program);
  if (f.open(QIODevice::WriteOnly)) {
    f.write(QString("#!/bin/sh\n"
                    "echo \"$*\" >> '%1'\n"
                    "case \"$1\" in\n"
                    "  list-engine) printf 'language: English\\n  xkb:us::eng - English (US)\\n"
                    "language: Chinese\\n  table:wubi-jidian86 - 极点五笔\\n  pinyin - 智能拼音\\n' ;;\n"
                    "  engine) if [ -z \"$2\" ]; then cat '%2' 2>/dev/null || echo xkb:us::eng; "
                    "else echo \"$2\" > '%2'; fi ;;\n"
                    "esac\n")
                .arg(dir_.filePath("calls.log"), dir_.filePath("engine"))
                .toUtf8());
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  SetInputMethodProgram(program);
}

InputMethodStandIn::~InputMethodStandIn() { SetInputMethodProgram({}); }

QStringList InputMethodStandIn::Calls() const {
  QFile f(dir_.filePath("calls.log"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
}

void InputMethodStandIn::ClearCalls() { QFile::remove(dir_.filePath("calls.log")); }

}  // namespace vcl::testing
