// Pieces the finance windows share: the partner edit with its picker button, the period
// caption of a date range and the print question after saving.
#pragma once
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dealer/forms/kit.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::cwgl {

// A money column of a finance list: two decimals and a sum in the footer.
vcl::GridColumn MoneyColumn(const QString& field, const QString& title);

struct PartnerEdit {
  QLineEdit* edit;
  QPushButton* button;  // "…", opens the picker
  QWidget* box;         // both, for a layout
};
PartnerEdit MakePartnerEdit(QWidget* parent, const QString& editName, const QString& buttonName);

// "时间从:2011.01.01  至:2011.01.31", "时间:…" or "时间至:…" by the ticked ends; empty when
// neither is ticked.
QString PeriodCaption(const forms::DatePick& from, const forms::DatePick& to);

struct PrintQuestion {
  QLabel* text;
  QPushButton *direct, *preview, *none;  // Btn_1 (F1), Btn_2 (F2), Btn_3 (F3: closes)
};
// Lays out the "是否打印？" question on `form`; the caller connects direct and preview.
PrintQuestion MakePrintQuestion(vcl::Form* form, const QString& text);

}  // namespace dealer::cwgl
