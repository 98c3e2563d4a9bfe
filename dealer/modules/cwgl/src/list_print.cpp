/*
 * Packs a ListPrint into one OpenRequest of texts and opens the layout window with it.
 */
#include "list_print.h"

#include "dealer/form_registry.h"

namespace dealer::cwgl {

void OpenListPrint(const ListPrint& print, QWidget* owner) {
  OpenRequest r;
  r.formClass = "TForm_kc_dysz";
  r.owner = owner;
  r.extra["PrintSql"] = print.sql;
  for (const auto& [name, value] : print.params.Named()) r.extra["PrintParam." + name] = value.toString();
  r.extra["PrintRowCount"] = QString::number(print.rows);
  r.extra["PrintPeriodText"] = print.period;
  r.extra["PrintTotalText"] = print.total;
  r.extra["PrintLayoutKey"] = print.layoutKey;
  r.extra["Title"] = print.title;
  QStringList fields;
  // Pairs join as field=caption in slot order, such as car_code=单号,khmc=客户名称, so neither part may
  // hold a comma.
  for (const auto& [field, caption] : print.fields) fields << field + "=" + caption;
  r.extra["PrintFields"] = fields.join(",");
  OpenForm(r);
}

}  // namespace dealer::cwgl
