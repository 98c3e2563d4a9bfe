// Dispatch of an order's labour lines to workers and teams, with the commission rows of
// RepairItemList_Tcmx. A line's commission rows are always replaced as a whole; each step
// runs in one transaction. No widget here.
#pragma once
#include <QString>
#include <QStringList>

#include "dealer/decimal.h"
#include "vcl/data.h"

namespace dealer::repair {

struct Worker {
  QString name, team;  // ryxm, rybz
  Decimal percent;     // tcbl: 10 means 10 %
};

struct DispatchStamp {
  QString slip;  // the dispatch slip number (pg_code)
  QString date;  // "yyyy-MM-dd"
  QString user, now;
};

// One line to one worker: worker, team, ratio, slip and date on the line; one commission
// row of the line's internal amount.
void DispatchLine(vcl::Connection& conn, qlonglong lineId, const Worker& w, const DispatchStamp& s);
// Every line of the order (virtual lines too) to one worker.
void DispatchAll(vcl::Connection& conn, const QString& code, const Worker& w, const DispatchStamp& s);
// 退派: workers, teams and ratio cleared, commission rows gone; slip and date stay.
void UndoDispatch(vcl::Connection& conn, qlonglong lineId);
void UndoDispatchAll(vcl::Connection& conn, const QString& code);
// Several workers on one line: the internal amount shared evenly (rounded to cents, the
// remainder of the rounding not spread), each at the percent of the first staff row of
// that name (0 without one).
void DispatchWorkers(vcl::Connection& conn, qlonglong lineId, const QString& code, const QStringList& names,
                     Decimal base, const DispatchStamp& s);
// Several teams on one line; commission rows are not touched.
void DispatchTeams(vcl::Connection& conn, qlonglong lineId, const QStringList& teams, const DispatchStamp& s);

}  // namespace dealer::repair
