// Helpers the side windows share: named controls, the list statements' opening, the
// dictionary lists and the grids' common columns, and how a window opened through the
// form registry is run (modally, or by the tests' runner).
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <optional>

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
// What a box holds as the operations read it: a line's text, a list's current text, a date
// as "yyyy-MM-dd".
QString BoxText(const QWidget* box);
// Reads each box into its field of an entry.
template <class Entry>
void ReadBoxes(Entry& in, std::initializer_list<std::pair<QString Entry::*, const QWidget*>> boxes) {
  for (const auto& [field, box] : boxes) in.*field = BoxText(box);
}
// An opener's preset inputs, by control name.
void PresetInputs(QWidget& form, const QMap<QString, QString>& values);

// The parts-master look-up list and the lines of a bill.
const QVector<vcl::GridColumn>& PartColumns();
const QVector<vcl::GridColumn>& BillLineColumns();
// The bill list of the sales history, which the void log shows too (with who voided it).
const QVector<vcl::GridColumn>& HistoryBillColumns();

// A list under a search box that shows only while it holds rows: hidden, on `root`.
vcl::DataGrid* HiddenList(vcl::Form* form, QBoxLayout* root, const char* name, vcl::Query* query,
                          const QVector<vcl::GridColumn>& columns);
// The bar of an entry window: the main action `mainName` "<mainText>" (F1), "关闭[Esc]"
// (cancel) that closes the window, and a note at the right when one is given.
// First the main action, then "关闭[Esc]".
using EntryBar = std::pair<QPushButton*, QPushButton*>;
EntryBar AddEntryBar(vcl::Form* form, QBoxLayout* root, const char* mainName, const QString& mainText,
                     const QString& note = {});

// A bill list's line detail: "显示明细" (C_show, ticked) and the panel P_mx holding the line
// grid GridEh_dhmx with its footer. The caller places both.
QCheckBox* ShowDetailBox(QWidget* owner);
QWidget* DetailPanel(vcl::Form* form, QWidget* owner, vcl::Query* lines, const QVector<vcl::GridColumn>& columns,
                     vcl::DataGrid*& grid);
// Keeps the detail with the bill list: a new current bill refreshes it while it is shown;
// ticking "显示明细" shows the panel and runs `onShown`, unticking hides it.
void FollowDetail(QObject* context, QCheckBox* show, QWidget* panel, vcl::DataGrid* bills,
                  const std::function<void()>& refresh, const std::function<void()>& onShown);

// The first boxes of a hand-typed part line in their Tab order: code, name, model, origin,
// unit and class.
void AddPartBoxes(QWidget* owner, vcl::LabelledGrid& rows, PartLine& line);
// The dictionary lists of those boxes.
void FillPartLists(const PartLine& line);
// A manual line's entry, or nothing after saying what is missing and moving to its box.
std::optional<ManualInput> EnteredManualLine(QWidget* form, const PartLine& line);
// A parts-master row into a manual line: its retail price, class, model, origin and unit.
void ShowManualPart(const vcl::Query& row, const PartLine& line);

// The amounts of a purchase (the urgent part's fetch, its receipt) as their boxes hold them.
struct AmountBoxes {
  QLineEdit *C_pjje, *C_yh, *C_yfje, *C_sfje;
  PurchaseAmounts Read() const;
  // The payment to save: to the fen, or the exact payable when it reads as the payable to
  // the fen. A text that is no number stays as typed, for the save's check to refuse.
  QString PaidNow() const;
  // The discount to save, to the fen; a text that is no number stays as typed.
  QString Discount() const;
};
// Keeps the amounts with the fetched quantity and price, the discount and the settlement
// method; `filling` is the window's guard while it fills its boxes. A receipt follows every
// change of quantity or price; the urgent entry waits for a value. A payment or discount
// typed beyond the fen is taken to the fen, and shows so once its box is left.
void FollowAmounts(QObject* context, AmountBoxes boxes, QLineEdit* nhsl, QLineEdit* jhdj, QComboBox* jsfs,
                   bool& filling, bool receipt);

}  // namespace dealer::xs::ui
