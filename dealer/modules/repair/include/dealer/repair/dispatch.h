// Dispatch of an order's labour lines to workers and teams, with the commission rows of
// RepairItemList_Tcmx. A line's commission rows are always replaced as a whole; each step
// runs in one transaction, under the lock of the lines it writes. A step on a line (or an
// order) deleted on another workstation writes nothing and returns false. No widget here.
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
bool DispatchLine(vcl::Connection& conn, qlonglong lineId, const Worker& w, const DispatchStamp& s);
// Every line of the order (virtual lines too) to one worker; false when it has none left.
bool DispatchAll(vcl::Connection& conn, const QString& code, const Worker& w, const DispatchStamp& s);
// 退派: workers, teams and ratio cleared, commission rows gone; slip and date stay.
bool UndoDispatch(vcl::Connection& conn, qlonglong lineId);
bool UndoDispatchAll(vcl::Connection& conn, const QString& code);
// Several workers on one line: the internal amount shared evenly (rounded to cents, the
// remainder of the rounding not spread), each at the percent of the first staff row of
// that name (0 without one).
bool DispatchWorkers(vcl::Connection& conn, qlonglong lineId, const QString& code, const QStringList& names,
                     Decimal base, const DispatchStamp& s);
// Several teams on one line; commission rows are not touched.
bool DispatchTeams(vcl::Connection& conn, qlonglong lineId, const QStringList& teams, const DispatchStamp& s);
// Whether the labour line is still on file, or the order still has labour lines; the form
// asks before it draws a slip number for a dispatch.
bool LabourLineOnFile(vcl::Connection& conn, qlonglong lineId);
bool OrderHasLabourLines(vcl::Connection& conn, const QString& code);

}  // namespace dealer::repair
