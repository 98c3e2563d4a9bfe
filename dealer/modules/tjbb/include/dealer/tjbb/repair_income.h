// "维修收入成本明细表" and "维修收入成本汇总表": what settled repair orders earned and cost,
// one line per order, and the same lines grouped by settlement method. Each search also
// keeps its lines as the user's print rows of that report (table Print_Wxsrcb).
#pragma once
#include <array>

#include <QString>
#include <QStringList>
#include <QVector>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::tjbb {

// The nine amounts of an order, in column order: labour fee, labour cost, material fee,
// material cost, other income, other cost, discounts, gross profit, total income.
using RepairAmounts = std::array<Decimal, 9>;

struct RepairIncomeFilter {
  QString from{}, to{};  // completion date "yyyy-MM-dd", empty when that picker is unchecked
  QString khmc{};        // as typed; only blanks: no customer condition
  QString prefix = QStringLiteral("WX");
};

// One settled order with its amounts worked out from the order's columns.
struct RepairIncomeLine {
  QString car_code, khmc, cx, cphm, jsfs, status;
  RepairAmounts amounts{};
};

// The orders of the filter, completed ones only, in completion-date order.
QVector<RepairIncomeLine> ReadRepairIncome(vcl::Connection& c, const RepairIncomeFilter& f);

// The amounts of one order from its columns (labour fee and after discount, material fee
// and after discount, the other fees, the extra discount and the costs).
struct RepairOrderFigures {
  Decimal gsf{}, gsyh{}, clf{}, clyh{}, qtfy{}, glf{}, wjfy{}, sj{}, yhje{}, rgcb{}, clcb{}, qtcb{};
};
RepairAmounts RepairIncomeAmounts(const RepairOrderFigures& o);

// The report as the grid shows it: row 0 the titles, then the lines (cells as shown).
// Every line also goes into the user's print rows of the report (the rows of the user's
// previous search of that report are replaced, in one transaction).
enum class RepairIncomeReport { Detail, Summary };
QVector<QStringList> BuildRepairIncome(vcl::Connection& c, RepairIncomeReport report, const RepairIncomeFilter& f,
                                       const QString& user);
// The name Print_Wxsrcb rows of a report carry in `report`.
QString RepairIncomeKey(RepairIncomeReport report);
// The caption of the summary's last group: orders whose settlement method is not in the
// dictionary.
inline const QString kOtherMethods = QStringLiteral("其他结算方式");

}  // namespace dealer::tjbb
