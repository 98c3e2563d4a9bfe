#include "vcl/testing/app.h"

#include <QApplication>

namespace vcl::testing {

void QtApplicationEnvironment::SetUp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "vcl-test";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives until the program ends
}

}  // namespace vcl::testing
