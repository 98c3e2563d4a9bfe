// Text forms of grid values, shared by the grid, its footer and the exports.
#pragma once
#include <QString>
#include <QVariant>

namespace vcl {
// True for values held as numbers (not numbers written as text).
bool IsNumberValue(const QVariant& v);
// NULL -> ""; floating point numbers with the given decimals, or up to 15 significant
// digits when decimals < 0; dates "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss".
QString ValueText(const QVariant& v, int decimals);
QString NumberText(double d, int decimals);
// Number formats as the forms write them: "0.00", "#", "#,##0.00", "0.0%"-free patterns
// with up to three sections "positive;negative;zero". '0' is a digit that is always
// shown, '#' one shown only when needed (so "#" shows nothing for zero), ',' asks for
// thousands separators, '.' places the decimal point; other characters before and after
// the digits are kept as they stand.
QString FormatFloat(const QString& format, double value);
}  // namespace vcl
