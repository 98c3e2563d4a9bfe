// Hands a list's statement, with its bound values, to the print-layout form.
#pragma once
#include <QString>
#include <QStringList>

#include "dealer/form_registry.h"
#include "vcl/data.h"

namespace dealer::repair {

struct ListPrintTexts {
  QString sql;  // the last search's statement, values bound by name
  vcl::Params params;
  int rows = 0;
  QString layoutKey, title, period, total;
  QStringList fields;  // "field=caption"
  QString formClass = QStringLiteral("TForm_kc_dysz");  // or the all-columns "TForm_kc_dysz_all"
};

inline void OpenListPrintForm(const ListPrintTexts& t, QWidget* owner) {
  OpenRequest r;
  r.formClass = t.formClass;
  r.owner = owner;
  r.extra["PrintSql"] = t.sql;
  for (const auto& [name, value] : t.params.Named()) r.extra["PrintParam." + name] = value.toString();
  r.extra["PrintRowCount"] = QString::number(t.rows);
  r.extra["PrintLayoutKey"] = t.layoutKey;
  r.extra["Title"] = t.title;
  r.extra["PrintPeriodText"] = t.period;
  r.extra["PrintTotalText"] = t.total;
  r.extra["PrintFields"] = t.fields.join(",");
  OpenForm(r);
}

}  // namespace dealer::repair
