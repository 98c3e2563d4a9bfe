// Stored layouts of the list prints (table PrintEstablish): per layout key the list title
// and the printed columns with their left positions and display masks. Saving replaces
// the key's rows in one transaction; loading matches stored rows to the offered columns
// by caption only (the field name always comes from the list that prints).
#pragma once
#include <QString>
#include <QVector>

#include "vcl/data.h"

namespace dealer {

struct PrintColumn {
  QString field;    // dyzd: column of the list's statement
  QString caption;  // dyzdmc
  QString left{};   // zbj: left position in report units, digits
  QString mask{};   // xsws: display mask such as "0.00", may be empty
  bool ticked = false;
};

struct PrintLayout {
  QString title;
  QVector<PrintColumn> columns;  // the offered columns, in slot order
};

// Preset left positions of the slots (12 on portrait, 22 on landscape).
QString PresetLeft(int slot);

// The offered columns ticked and positioned from the layout stored under `key`, and its
// title; `offered` as given (with `title`) when nothing is stored.
PrintLayout LoadPrintLayout(vcl::Connection& conn, const QString& key, const QString& title,
                            QVector<PrintColumn> offered);

// Stores the ticked columns of `layout` under `key`, replacing what was stored.
void SavePrintLayout(vcl::Connection& conn, const QString& key, const PrintLayout& layout);

}  // namespace dealer
