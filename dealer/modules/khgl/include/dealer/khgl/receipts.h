// The arithmetic of the top-up receipts: which payment lines print, where they and the
// lines under them stand, and how long the page is.
//
// A top-up paid 100 in cash on the 58 mm receipt: one line "[现金] 100.00" one step (20
// units) under the settlement label, the print time two steps under it, the footer three;
// line value 4, so one detail row makes a page of 5.3 + 4 + 105 + cs_print_cz mm.
#pragma once

#include <QList>
#include <QString>

#include "dealer/decimal.h"

namespace dealer::khgl {

// The print style that selects the 58 mm receipt; every other style the full-width form.
inline const QString kReceipt58Style = QStringLiteral("pos58小票打印");
inline bool UsesReceipt58(const QString& printStyle) { return printStyle == kReceipt58Style; }

struct ReceiptPaymentLine {
  QString name;  // "rmb", "xyk", "qdgz"
  QString text;  // "[现金] 100.00"
  int offset = 0;  // layout units under the settlement label
};

struct TopUpReceiptLayout {
  QList<ReceiptPaymentLine> lines;  // cash, bank card, on account; only those not 0
  int printTimeOffset = 0;
  int footerOffset = 0;
  int lineValue = 0;  // 2 x (shown lines + 1)
};

// Steps: 20 units on the 58 mm receipt, 22 on the full-width form.
TopUpReceiptLayout LayoutTopUpPayments(Decimal cash, Decimal bankCard, Decimal onAccount, bool receipt58);

// Page length in millimetres: detail rows x 5.3 + (line value + 105) + the extra length.
Decimal TopUpPageLengthMm(int detailRows, int lineValue, Decimal extraMm);
// The points receipts: the extra length + 70.
inline Decimal PointsPageLengthMm(Decimal extraMm) { return extraMm + Decimal(70); }

}  // namespace dealer::khgl
