// The business detail lists of a period: "美容营业明细表" (beauty payments, top-ups and
// credit collected, split by means of payment), "综合营业明细表" (the same with the completed
// sales bills and repair orders), and the "营业报表" by item and by settlement method (every
// movement of money with a subtotal per item or per method). Each is one statement over
// the bills and payment records, its period bound as values.
#pragma once
#include <QString>
#include <QStringList>

#include "dealer/tjbb/statistics.h"
#include "vcl/data.h"

namespace dealer::tjbb {

enum class DetailList {
  Beauty,    // 美容营业明细表
  ByItem,    // 营业报表(按收支统计)
  ByMethod,  // 营业报表(按结算方式统计)
  Combined,  // 综合营业明细表
};

// The result columns of a list, in grid order.
QStringList DetailListColumns(DetailList which);

// Runs the list over the period (`from`..`to` "yyyy-MM-dd", empty when that picker is
// unchecked; each row is taken by its own date) into `q`. The rows:
// - Beauty and Combined: one row per payment record (mc "美容收款", "会员充值",
//   "回收挂帐"; Combined also "销售" and "维修" for each completed bill, its amount under
//   its settlement method's column), ordered by kind and date, then a row mc "合计".
// - ByItem: per item (销售收款, 维修收款, 美容收款, 会员充值, 其他收入, 进货付款, 其他支出)
//   a heading row, its movements (outflows negative) and a "小计" row; then "合计".
// - ByMethod: the same movements per settlement method, each with its item in `sm`.
void RunDetailList(vcl::Query& q, DetailList which, const QString& from, const QString& to,
                   const BillPrefixes& prefixes);

// The period variable of the lists' templates: "start 至 end", the start, " 至 end止" or "全部".
QString DetailListPeriod(const QString& from, const QString& to);

}  // namespace dealer::tjbb
