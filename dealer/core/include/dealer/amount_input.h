// Amount inputs of the bill and settlement windows.
//
// The forms compute money exactly and write it back into their inputs; the inputs show
// two decimals, while the value behind them keeps its four. SetAmount shows the two-decimal
// text and remembers the exact value on the input; AmountOf gives that exact value back as
// long as the text still reads as it was set, and the typed value once the user changed
// it. An empty input counts as 0. An input with the focus that already holds the value
// keeps the text being typed.
//
// AmountOf reads a box while it is being typed in, where a half-typed or bad text counts as
// 0. Before anything is saved, every typed money or quantity box goes through
// CheckTypedAmount: a text that is no number (thousands commas and blanks aside) is refused
// with "[<label>]输入错误，请重新输入！" and the box gets the focus.
//
// Money is paid to the fen. A box of money is read with MoneyOf, which takes a typed amount
// of more decimals rounded to the fen (half away from zero: "100.005" is 100.01) in every sum,
// check and save of its window, and RoundMoneyOnLeave shows that amount once the box is left.
// So the amount a window shows as still to pay is the amount that balances when it is typed
// into a payment box: a top-up of 100.005 asks 100.01 and is paid and credited 100.01.
// A computed amount due may carry sub-fen amounts (4 x 2.333 is 9.332, shown as 9.33): a
// payment box is read with PaymentOf, so that paying the amount due as shown pays it exactly.
#pragma once
#include <optional>

#include "dealer/decimal.h"

class QLineEdit;
class QString;
class QWidget;

namespace dealer {

void SetAmount(QLineEdit* input, Decimal value);
Decimal AmountOf(const QLineEdit* input);
// AmountOf rounded to the fen.
Decimal MoneyOf(const QLineEdit* input);
// Leaving the box puts a number typed with more than two decimals back as MoneyOf takes it.
// A value set with SetAmount that the user did not change is left as it was set.
void RoundMoneyOnLeave(QLineEdit* input);
// A box over a stored figure the user may change (a cost saved with a record): the figure
// as set while the box still reads as it was shown, else the typed amount to the fen. So a
// figure stored with more decimals is saved back untouched, and a typed one to the fen.
Decimal TypedMoneyOf(const QLineEdit* input);
// A payment box against the exact amount due: MoneyOf, or `due` itself when the payment reads
// as `due` to the fen.
Decimal PaymentOf(const QLineEdit* input, Decimal due);

// The box takes only keys that keep it a number (a minus first, digits, one point): a letter
// typed by mistake is never read as 0.
void TakeOnlyNumbers(QLineEdit* input);

// The value of a typed box: empty is 0, a text that is no number is nullopt.
std::optional<Decimal> TypedAmount(const QLineEdit* input);
// The message a box refuses a text with that is no number.
QString BadAmountMessage(const QString& label);
// False, with the message shown over parent and the focus on the box, when the box holds a
// text that is no number; label is the box's name without brackets, e.g. "本次收款".
bool CheckTypedAmount(QLineEdit* input, const QString& label, QWidget* parent);
// The same for the enabled quantity, price and stock limit boxes of a part form, found by
// their column names (rksl, jhdj, lsdj, ..., kcsx, kcxx); a price must not be negative either.
bool CheckPartNumberBoxes(QWidget* form);

}  // namespace dealer
