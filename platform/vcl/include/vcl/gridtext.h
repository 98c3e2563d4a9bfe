// Text forms of grid values, shared by the grid, its footer and the exports.
#pragma once
#include <QString>
#include <QVariant>

namespace vcl {
// NULL -> ""; floating point numbers with the given decimals, or up to 15 significant
// digits when decimals < 0; dates "yyyy-MM-dd", date-times "yyyy-MM-dd hh:mm:ss".
QString ValueText(const QVariant& v, int decimals);
QString NumberText(double d, int decimals);
}  // namespace vcl
