// Typing into a window's boxes by keys, as the clerk does, for the tests of the windows.
#pragma once
#include <QLineEdit>
#include <QTest>

namespace dealer::testing {

// Types `text` over what the box holds: the focus, select all, Backspace, then the keys.
inline void TypeOver(QLineEdit* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, text);
}

}  // namespace dealer::testing
