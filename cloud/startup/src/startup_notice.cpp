// The start-up error before the entry point: no skin and no window of ours exist yet, so
// it is a plain message box of the toolkit, after the line on standard error.
#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <cstdio>

#include "startup/static_init.h"
#include "win/text.h"

namespace startup {

void ShowStartupError(const wchar_t* text, const wchar_t* caption) {
  std::fprintf(stderr, "%s: %s\n", win::WideToUtf8(caption).c_str(), win::WideToUtf8(text).c_str());
  if (QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "skydesk";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // the process ends right after the box
  }
  QMessageBox::critical(nullptr, QString::fromWCharArray(caption), QString::fromWCharArray(text));
}

}  // namespace startup
