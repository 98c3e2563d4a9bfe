// Amount inputs: two decimals shown, the exact value kept behind them.
#include "dealer/amount_input.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QWidget>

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

namespace {
// Whether the box still reads as SetAmount showed it.
bool ReadsAsSet(const QLineEdit* input) {
  const QString text = input->text();
  return input->property(kShown).toString() == text && !text.isEmpty();
}
}  // namespace

Decimal AmountOf(const QLineEdit* input) {
  if (ReadsAsSet(input)) return Decimal::ParseOr0(input->property(kExact).toString());
  return Decimal::ParseOr0(input->text());
}

Decimal MoneyOf(const QLineEdit* input) { return AmountOf(input).Round(2); }

Decimal TypedMoneyOf(const QLineEdit* input) { return ReadsAsSet(input) ? AmountOf(input) : MoneyOf(input); }

void RoundMoneyOnLeave(QLineEdit* input) {
  QObject::connect(input, &QLineEdit::editingFinished, input, [input] {
    if (ReadsAsSet(input)) return;  // not typed: what was set stays
    const std::optional<Decimal> typed = TypedAmount(input);
    if (typed && typed->Round(2) != *typed) SetAmount(input, typed->Round(2));
  });
}

Decimal PaymentOf(const QLineEdit* input, Decimal due) {
  const Decimal paid = MoneyOf(input);
  return paid == due.Round(2) ? due : paid;
}

void TakeOnlyNumbers(QLineEdit* input) {
  static const QRegularExpression number(R"(-?\d*(\.\d*)?)");
  input->setValidator(new QRegularExpressionValidator(number, input));
}

std::optional<Decimal> TypedAmount(const QLineEdit* input) {
  if (ReadsAsSet(input)) return Decimal::ParseOr0(input->property(kExact).toString());
  const QString typed = input->text().trimmed().remove(',');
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

bool CheckPartNumberBoxes(QWidget* form) {
  // Only the boxes that are open are saved; each must hold a number, and a price must not
  // be negative (a quantity may: returns are typed negative).
  struct Box {
    const char* name;
    const char* label;
    bool price;
  };
  static const Box boxes[] = {{"rksl", "入库数量", false}, {"jhdj", "进货单价", true},  {"ycdj", "原厂单价", true},
                              {"lsdj", "销售单价", true},  {"pfdj", "批发单价", true},  {"dbdj", "调拨单价", true},
                              {"wbdj", "外币单价", true},  {"lsdj1", "销售价A", true},  {"lsdj2", "销售价B", true},
                              {"lsdj3", "销售价C", true},  {"lsdj4", "销售价D", true},  {"kcsx", "库存上限", false},
                              {"kcxx", "库存下限", false}};
  for (const Box& b : boxes) {
    auto* box = form->findChild<QLineEdit*>(b.name);
    if (!box || !box->isEnabled()) continue;
    const std::optional<Decimal> v = TypedAmount(box);
    if (!v || (b.price && *v < 0)) {
      vcl::ShowInfo(BadAmountMessage(QString::fromUtf8(b.label)), form);
      box->setFocus();
      box->selectAll();
      return false;
    }
  }
  return true;
}

}  // namespace dealer
