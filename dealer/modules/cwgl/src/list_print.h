// Printing a finance list through the shared print-layout window (TForm_kc_dysz), which
// takes the request as texts: the bound statement, its values, the captions and the
// column slots.
#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include "vcl/data.h"

namespace dealer::cwgl {

struct ListPrint {
  QString layoutKey;   // the saved layout's key, "打印应收款(收款)明细"
  QString title;
  QString sql;         // the list's statement without its order clause
  vcl::Params params;  // its bound values
  int rows = 0;
  QString period, total;
  QList<QPair<QString, QString>> fields;  // slot order: field, caption
};
void OpenListPrint(const ListPrint& print, QWidget* owner);

}  // namespace dealer::cwgl
