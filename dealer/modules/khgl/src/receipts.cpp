// Top-up receipt arithmetic.
#include "dealer/khgl/receipts.h"

namespace dealer::khgl {

// Payments of zero are left out and the rest close up. On the narrow receipt, cash 100 and on
// account 50 give offsets 20 and 40, print time 60, footer 80 and lineValue 6.
TopUpReceiptLayout LayoutTopUpPayments(Decimal cash, Decimal bankCard, Decimal onAccount, bool receipt58) {
  const int step = receipt58 ? 20 : 22;
  struct Payment {
    const char* name;
    const char* title;
    Decimal amount;
  };
  TopUpReceiptLayout l;
  int k = 0;
  for (const Payment& p : {Payment{"rmb", "[现金] ", cash}, Payment{"xyk", "[信用卡] ", bankCard},
                           Payment{"qdgz", "[挂帐] ", onAccount}}) {
    if (p.amount.IsZero()) continue;
    ++k;
    l.lines.append({p.name, QString::fromUtf8(p.title) + p.amount.ToString(2), k * step});
  }
  l.printTimeOffset = (k + 1) * step;
  l.footerOffset = (k + 2) * step;
  l.lineValue = 2 * (k + 1);
  return l;
}

// Three rows with lineValue 6 and no extra give 15.9 + 111 = 126.9 mm.
Decimal TopUpPageLengthMm(int detailRows, int lineValue, Decimal extraMm) {
  const Decimal rowMm = Decimal::FromUnits(Decimal::kUnit * 53 / 10);  // 5.3 mm a detail row
  return Decimal(detailRows) * rowMm + Decimal(lineValue + 105) + extraMm;
}

}  // namespace dealer::khgl
