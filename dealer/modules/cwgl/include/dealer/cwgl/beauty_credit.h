// Beauty member credit recovery: per member and month, what was put on account (beauty
// bills, top-ups and service entries), what was collected, and what is owed, starting
// from the member's balance carried at the end of the previous month.
//
// The carry-forward writes a balance row for every member of the picked month (not only
// the rows a filtered search showed), in one transaction under the lock of the balance
// table, so code_id stays unique and a second carry-forward of the month waits and then
// replaces the rows. These rows share Sale_M_History_Balance with the sales summary's
// rows and are told apart by updm_khid.
#pragma once
#include <QString>

#include "vcl/data.h"

namespace dealer::cwgl {

struct BeautyCreditFilter {
  QString month;     // "yyyy-MM"; empty: all months and every balance row
  QString name;      // plate / name, or its initials
  QString category;  // member category
  bool exact = false;
  bool hideSettled = true;  // leave out members owing 0
};
struct BeautyCreditSql {
  QString sql;  // up_dm, khmc, kh, khlb, syjy, ysje, ssje, sqje; no order clause
  vcl::Params params;
};
BeautyCreditSql BuildBeautyCreditQuery(const BeautyCreditFilter& filter);

struct BeautyCarryInput {
  QString month;  // "yyyy-MM"
  QString day;    // SessionDate, "yyyy-MM-dd"
  QString hostDept, hostId, operNo, operName;
};
// Replaces the month's member balances by one row per member; returns the rows written.
int CarryBeautyCreditForward(vcl::Connection& conn, const BeautyCarryInput& in);
bool BeautyMonthCarried(vcl::Connection& conn, const QString& month);

}  // namespace dealer::cwgl
