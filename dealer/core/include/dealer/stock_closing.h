// Month-end stock closing: every Stock row copied into Stock_bak, stamped with the closing
// date and the previous closing's date, and the two dates of the closing kept in the
// parameters (the date the books were opened, the closing day).
#pragma once
#include <QDate>
#include <QString>

#include "vcl/data.h"

namespace dealer::closing {

// The jcrq of the newest closing ("" when there is none).
QString LastClosingDate(vcl::Connection& conn);

enum class CloseResult { Closed, AlreadyClosed };
// Copies the stock stamped with `date` and `previous` in one transaction. A closing
// already stamped with `date` refuses a second one (nothing copied). `copied` gets the
// number of rows copied.
CloseResult CloseStock(vcl::Connection& conn, const QDate& date, const QString& previous, int* copied = nullptr);

// Store the dates in the newest parameter row (nothing without one); the closing date
// also marks kcjcrq_bs "1".
void SaveOpeningDate(vcl::Connection& conn, const QDate& date);
void SaveClosingDate(vcl::Connection& conn, const QDate& date);

}  // namespace dealer::closing
