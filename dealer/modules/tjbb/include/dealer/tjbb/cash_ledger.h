// "资金流水帐": every movement of money in a period as a fixed-width text cash book, in
// seven sections (sales, repair, beauty and top-up receipts, other income, purchase
// payments, other expense), each with its subtotal, and a summary with the net result.
// What a customer's stored deposit or a member's stored-value card paid brought no money in
// (the deposit's or the card's top-up did): such a payment counts 0.
#pragma once
#include <array>

#include <QString>
#include <QStringList>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::tjbb {

enum LedgerSection { kSalesIn, kRepairIn, kBeautyIn, kTopUpIn, kOtherIn, kPurchaseOut, kOtherOut, kSectionCount };

struct CashLedger {
  QStringList lines;  // the text, line by line
  std::array<Decimal, kSectionCount> totals{};
  Decimal net;         // receipts less purchase payments and other expense
  QString period;      // "时间从:2011.01.01  至:2011.01.31" and the like
  QString from{}, to{};  // the period searched
};

// Opens `q` on the rows of one section over the period, ordered by id: the date, the
// name columns (repair: plate and customer; beauty and top-ups: card and name), the
// method and the amount (beauty: the seven means; top-ups: the three).
void OpenLedgerSection(vcl::Query& q, LedgerSection section, const QString& from, const QString& to);

// Width of `s` in the columns of the fixed-pitch ledger: its length in GBK bytes (two for
// every character beyond ASCII).
int GbkWidth(QStringView s);
inline int GbkWidth(const QString& s) { return GbkWidth(QStringView(s)); }
// `s` filled with spaces to `width` GBK columns; a wider text is left as it is.
QString PadGbk(const QString& s, int width);

// Reads the period's movements (`from`..`to` "yyyy-MM-dd", empty when unchecked) and lays
// out the ledger. The totals are exact sums of the amounts as stored.
CashLedger BuildCashLedger(vcl::Connection& c, const QString& from, const QString& to);

}  // namespace dealer::tjbb
