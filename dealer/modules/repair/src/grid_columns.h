// A list column of the workshop forms in one call.
#pragma once
#include "vcl/grid.h"

namespace dealer::repair {

inline vcl::GridColumn Col(const char* field, const char* title, int width = 90, const char* format = "",
                           bool visible = true) {
  vcl::GridColumn c;
  c.fieldName = field;
  c.title = title;
  c.width = width;
  c.displayFormat = format;
  c.visible = visible;
  return c;
}

}  // namespace dealer::repair
