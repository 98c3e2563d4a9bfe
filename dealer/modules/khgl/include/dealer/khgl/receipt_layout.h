// Pieces of the receipts and bill prints laid out in code on the report engine: literal
// text, one-line memos, rules and band sections, in millimetres.
#pragma once

#include <QString>

#include "report/report.h"

namespace dealer::khgl::layout {

constexpr double kLineMm = 4.5;  // a one-line memo

// Text printed as it stands ('[' would start an expression).
inline QString Lit(const QString& s) {
  QString out = s;
  return out.replace(QLatin1Char('['), QStringLiteral("[["));
}

inline report::ReportObject Memo(double x, double y, double w, const QString& text,
                                 report::HAlign align = report::HAlign::Left, double size = 9, bool bold = false) {
  report::ReportObject o;
  o.rect = QRectF(x, y, w, kLineMm);
  o.text = text;
  o.halign = align;
  o.wrap = false;
  o.font.size = size;
  o.font.bold = bold;
  return o;
}

inline report::ReportObject Rule(double y, double w) {
  report::ReportObject o;
  o.kind = report::ReportObject::Kind::Line;
  o.line = QLineF(0, y, w, y);
  return o;
}

inline report::Section BandSection(const report::Band& b) {
  report::Section s;
  s.kind = report::Section::Kind::Band;
  s.band = b;
  return s;
}

}  // namespace dealer::khgl::layout
