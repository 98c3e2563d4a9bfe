// Typing into a window's boxes by keys, as the clerk does, for the tests of the windows.
#pragma once
#include <QLineEdit>
#include <QTest>

#include "dealer/decimal.h"

namespace dealer::testing {

// Types `text` over what the box holds: the focus, select all, Backspace, then the keys.
inline void TypeOver(QLineEdit* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, text);
}

// Money typed beyond the fen into a payment box, as the box shows it once left and as the
// window takes it: to the fen, half away from zero.
struct MoneyTyped {
  const char* typed;  // null: the payment as the window put it in
  const char* shown;
  Decimal taken;
};
inline const MoneyTyped kMoneyTypedBeyondTheFen[] = {
    {"0.005", "0.01", 0.01_d}, {"5.555", "5.56", 5.56_d}, {"1.995", "2.00", 2_d}, {"100.005", "100.01", 100.01_d}};

// Payments of an amount due of 9.332 (4 × 2.333, shown 9.33): the payment as put in, or typed
// as the amount shown, pays the due exactly; another amount is taken to the fen.
inline const MoneyTyped kPaymentsOfASubFenDue[] = {
    {nullptr, "9.33", 9.332_d}, {"9.33", "9.33", 9.332_d}, {"9.335", "9.34", 9.34_d}, {"9.3", "9.3", 9.3_d}};

}  // namespace dealer::testing
