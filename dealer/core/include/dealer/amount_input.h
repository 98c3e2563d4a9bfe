// Amount inputs of the bill and settlement windows.
//
// The forms compute money exactly and write it back into their inputs; the inputs show
// two decimals, while the value behind them keeps its four. SetAmount shows the two-decimal
// text and remembers the exact value on the input; AmountOf gives that exact value back as
// long as the text still reads as it was set, and the typed value once the user changed
// it. An empty input counts as 0. An input with the focus that already holds the value
// keeps the text being typed.
#pragma once
#include "dealer/decimal.h"

class QLineEdit;

namespace dealer {

void SetAmount(QLineEdit* input, Decimal value);
Decimal AmountOf(const QLineEdit* input);

}  // namespace dealer
