// Grid columns of the sales windows: the partner files' column maker with a number format.
#pragma once
#include "dealer/forms/kit.h"
#include "vcl/grid.h"

namespace dealer::xs {

inline vcl::GridColumn Col(const char* field, const char* title, int width = 80, const char* format = "",
                           vcl::FooterKind footer = vcl::FooterKind::None) {
  vcl::GridColumn c = forms::Col(QString::fromUtf8(field), QString::fromUtf8(title), width);
  c.displayFormat = format;
  c.footerKind = footer;
  return c;
}

}  // namespace dealer::xs
