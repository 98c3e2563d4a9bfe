// "美容营业汇总表": what the car-beauty business took in over a period, by kind of
// business (rows) and means of payment (columns), with row, column and grand totals.
#pragma once
#include <array>

#include <QMap>
#include <QString>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::tjbb {

// Rows: 0 business receipts, 1 credit collected, 2 top-ups, 3 other income, 4 other
// expense (kept positive). Columns: 0 现金, 1 信用卡, 2 挂帐, 3 充值卡, 4 优惠券, 5 使用积分,
// 6 公司接待, 7 优惠.
struct BeautySummary {
  std::array<std::array<Decimal, 8>, 5> cells{};
  // The row's total as the screen shows it (other expense negative).
  Decimal RowTotal(int row) const;
  // The total row's cell of a payment column.
  Decimal ColumnTotal(int col) const;
  // The five row totals, each at two decimals, added up.
  Decimal GrandTotal() const;
};

// The sums of the period (`from`..`to` "yyyy-MM-dd", empty when that picker is unchecked).
BeautySummary ComputeBeautySummary(vcl::Connection& c, const QString& from, const QString& to);

// The screen's figure labels by name ("xj_1", "qdgz_3", "hj_hj" …): "0.00" texts, those
// reading "0.00" emptied but the grand total.
QMap<QString, QString> BeautyScreenLabels(const BeautySummary& s);
// The print's value labels ("SK_1" … "HJ_9") in the shortest number form, nothing blanked.
QMap<QString, QString> BeautyPrintLabels(const BeautySummary& s);
// The print's period line "统计日期: …".
QString BeautyPrintPeriod(const QString& from, const QString& to);
// The print form laid out in code: title, period, print time, "(单位:元)" and the ruled
// table of the value labels; margins `top` and `left` in millimetres.
QByteArray BeautyPrintTemplate(const QMap<QString, QString>& values, const QString& period, const QString& printTime,
                               int top, int left);

}  // namespace dealer::tjbb
