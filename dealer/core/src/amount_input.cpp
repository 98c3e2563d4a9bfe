// Amount inputs: two decimals shown, the exact value kept behind them.
#include "dealer/amount_input.h"

#include <QLineEdit>

#include "vcl/forms.h"

namespace dealer {
namespace {
// Dynamic properties of the input: the exact value and the text it was shown as.
constexpr const char* kExact = "dealer_amount_exact";
constexpr const char* kShown = "dealer_amount_shown";
}  // namespace

void SetAmount(QLineEdit* input, Decimal value) {
  // An input being typed in keeps its text while it holds the value: "1" must not turn
  // into "1.00" under the cursor before the "5" of "15" arrives.
  if (input->hasFocus() && !input->text().isEmpty() && AmountOf(input) == value) return;
  const QString shown = value.ToString(2);
  input->setProperty(kExact, value.ToPlainString());
  input->setProperty(kShown, shown);
  input->setText(shown);
}

Decimal AmountOf(const QLineEdit* input) {
  const QString text = input->text();
  if (input->property(kShown).toString() == text && !text.isEmpty())
    return Decimal::ParseOr0(input->property(kExact).toString());
  return Decimal::ParseOr0(text);
}

std::optional<Decimal> TypedAmount(const QLineEdit* input) {
  const QString text = input->text();
  if (input->property(kShown).toString() == text && !text.isEmpty())
    return Decimal::ParseOr0(input->property(kExact).toString());
  const QString typed = text.trimmed().remove(',');
  if (typed.isEmpty()) return Decimal();
  return Decimal::Parse(typed);
}

QString BadAmountMessage(const QString& label) { return "[" + label + "]输入错误，请重新输入！"; }

bool CheckTypedAmount(QLineEdit* input, const QString& label, QWidget* parent) {
  if (TypedAmount(input)) return true;
  vcl::ShowInfo(BadAmountMessage(label), parent);
  input->setFocus();
  input->selectAll();
  return false;
}

}  // namespace dealer
