// List columns and search-panel pieces of the workshop forms.
#pragma once
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include "vcl/forms.h"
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

// A bill number column is as wide as a whole number ("WX-20270101-0001").
constexpr int kBillNumberWidth = 150;
inline vcl::GridColumn& FitBillNumber(vcl::GridColumn& c) {
  if (c.fieldName == "car_code") c.width = kBillNumberWidth;
  return c;
}

// Columns written as "field|title|kind": kind "c" counts the rows in the footer, "s" is
// money ("0.00") summed in the footer, "n" a plain number summed, "m" money without a sum,
// "t" a tick column.
inline QVector<vcl::GridColumn> ColumnsOf(const QStringList& columns) {
  QVector<vcl::GridColumn> cols;
  for (const QString& s : columns) {
    const QStringList p = s.split('|');
    vcl::GridColumn c;
    c.fieldName = p[0];
    c.title = p.value(1);
    const QString kind = p.value(2);
    if (kind == "c") c.footerKind = vcl::FooterKind::Count;
    if (kind == "s" || kind == "m") c.displayFormat = "0.00";
    if (kind == "s" || kind == "n") c.footerKind = vcl::FooterKind::Sum;
    if (kind == "t") c = vcl::Ticked(c);
    cols << FitBillNumber(c);
  }
  return cols;
}

// A drop-down list named `name`, laid after its label; editable unless said otherwise.
inline QComboBox* AddLabelledCombo(QWidget* owner, vcl::LabelledGrid& g, const char* name, const QString& label,
                                   bool editable = true) {
  auto* c = new QComboBox(owner);
  c->setObjectName(name);
  c->setEditable(editable);
  g.Add(label, c);
  return c;
}

// A search box with a "..." button beside it (the customer picker), laid after its label.
inline QLineEdit* AddPickerEdit(QWidget* owner, vcl::LabelledGrid& g, const char* name, const QString& label,
                                QPushButton** button) {
  auto* box = new QWidget(owner);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* edit = new QLineEdit(box);
  edit->setObjectName(name);
  *button = new QPushButton("...", box);
  (*button)->setObjectName(QString("Btn_") + name);
  (*button)->setFixedWidth(28);
  row->addWidget(edit, 1);
  row->addWidget(*button);
  g.Add(label, box);
  return edit;
}

}  // namespace dealer::repair
