/*
 * Polls a condition while running the Qt event loop, so that pending events can make it come true.
 */
#include "vcl/testing/wait.h"

#include <QApplication>
#include <QElapsedTimer>

namespace vcl::testing {

bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limit.count()) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

}  // namespace vcl::testing
