// Helpers the side windows share: named controls, the list statements' opening, the
// dictionary lists and the grids' common columns, and how a window opened through the
// form registry is run (modally, or by the tests' runner).
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include "columns.h"
#include "dealer/xs/side_forms.h"

namespace dealer::xs::ui {

// Shows `f` modally, or hands it to the runner of SetSideFormRunner.
void Run(vcl::Form& f);

QLineEdit* Edit(QWidget* owner, const char* name);
QComboBox* Combo(QWidget* owner, const char* name, bool editable = true);
QRadioButton* Radio(QWidget* owner, const char* name, const char* text);
TickedDate Dated(QWidget* owner, const char* name, const char* label);
void OpenList(vcl::Query& q, const ListSql& l);
// The value sl of a dictionary entry, or `fallback` when there is none.
QString DictionaryValue(const QString& category, const QString& name, const QString& fallback);
// The warehouse list: the dictionary's warehouses, then the default warehouse, chosen.
void FillWarehouses(QComboBox* ck);
void Clear(std::initializer_list<QComboBox*> boxes);
inline QString Text(const QComboBox* c) { return c->currentText(); }
inline bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }
// An opener's preset inputs, by control name.
void PresetInputs(QWidget& form, const QMap<QString, QString>& values);

// The parts-master look-up list and the lines of a bill.
const QVector<vcl::GridColumn>& PartColumns();
const QVector<vcl::GridColumn>& BillLineColumns();

}  // namespace dealer::xs::ui
