// "经营报告": the owner's one-page figures of a period (sales, repair and beauty income and
// profit, purchase spending), the stock, and the open receivables and payables.
#pragma once
#include <QString>

#include "dealer/decimal.h"
#include "dealer/tjbb/statistics.h"
#include "vcl/data.h"

namespace dealer::tjbb {

struct BusinessFigures {
  // Period figures (each on its own date column).
  Decimal xssr, xsml;  // sales income and gross profit: completed sales, returns, transfers
  Decimal wxsr, wxml;  // repair income and gross profit: completed repair orders
  Decimal mrsr;        // beauty income: checked-out beauty bills
  Decimal jhzc;        // purchase spending: completed receipts, returns, transfers in
  // The stock, whatever the period.
  Decimal kcsl, kcze;
  // Open balances of the month after each ledger's last month-end closing.
  Decimal qmys, qmwxys, qmyf;
};

// Every figure of the report for the period `from`..`to` ("yyyy-MM-dd", empty when that
// picker is unchecked: only `from` is that day, only `to` everything up to it).
BusinessFigures ComputeBusinessReport(vcl::Connection& c, const QString& from, const QString& to,
                                      const BillPrefixes& prefixes);

// The open balance of one ledger: the balance carried forward at the last closing, plus
// the completed bills of the ledger's types in the month after it, less what that month's
// settlements took off the debt (money and discount). A ledger never carried forward has
// no closing: its balance is then all its completed bills less all its settlements. The
// beauty members' month balances in the sales carry-forward table are not the customers'.
enum class OpenLedger { SalesReceivable, RepairReceivable, Payable };
Decimal OpenBalance(vcl::Connection& c, OpenLedger ledger, const BillPrefixes& prefixes);

// Money as the report shows it: "￥0.00", the sign before the currency ("-￥5.00").
QString MoneyText(Decimal d);

}  // namespace dealer::tjbb
