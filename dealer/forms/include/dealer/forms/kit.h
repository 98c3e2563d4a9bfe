// Pieces the list and entry windows of every business module share: the form registry of
// open windows by their global form variable, writing into an opener's controls, date
// pickers with a tick box, a match-mode pair, list export, grid columns, the keys of the
// list windows, money as the forms show it and the SQL of a "contains or equals" criterion.
#pragma once
#include <QCheckBox>
#include <QDateEdit>
#include <QMap>
#include <QRadioButton>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <initializer_list>

#include "dealer/decimal.h"
#include "vcl/data.h"
#include "vcl/grid.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;

namespace vcl {
class DataGrid;
}

namespace dealer::forms {

// The open window whose objectName is the given global form variable ("Form_xs_xsd"), or
// nullptr. Windows set their objectName to their form variable so that the windows they
// open can write back into them.
QWidget* FindForm(const QString& formVariable);
// Sets the text of a control of a form (line edit, combo box, label); false when the
// form has no such control.
bool SetControlText(QWidget* form, const QString& control, const QString& text);
QString ControlText(QWidget* form, const QString& control);
// Runs a handler of the form (a slot or invokable method) by name; false when it has none.
bool RunHandler(QWidget* form, const char* handler);

// A date picker with its tick box, "yyyy-MM-dd".
struct DatePick {
  QDateEdit* date = nullptr;
  QCheckBox* tick = nullptr;
  bool Checked() const { return tick->isChecked(); }
  QString Text() const { return date->date().toString("yyyy-MM-dd"); }
};
DatePick MakeDatePick(QWidget* parent, const QString& name);
// The tick box and the picker side by side, for a layout.
QWidget* DatePickBox(QWidget* parent, const DatePick& d);

// The match-mode pair "模" (fuzzy, chosen) and "精" (exact), R_mh and R_jq, with their hints.
struct MatchMode {
  QRadioButton *fuzzy, *exact;
};
MatchMode MakeMatchMode(QWidget* parent);

// Adds "<column> between / = / <=" to `where` for a date range: both ticked: between,
// inclusive; only the first: that day; only the second: up to that day.
void AddDateRange(QStringList& where, vcl::Params& p, const QString& column, const DatePick& from,
                  const DatePick& to);
// The same with the ends as "yyyy-MM-dd" texts (empty: unticked), bound as
// :<paramPrefix>1 and :<paramPrefix>2.
void AddDateRange(QStringList& where, vcl::Params& p, const QString& column, const QString& from,
                  const QString& to, const QString& paramPrefix = "d");
// "%text%" for LIKE ... ESCAPE '\\' with the wildcards of the text escaped.
QString ContainsPattern(const QString& text);
// One criterion over one or more columns joined by "or": equality in exact mode, else
// "contains". Nothing is added for an empty text.
void AddMatch(QStringList& where, vcl::Params& p, const QStringList& columns, const QString& text,
              bool exact, const QString& paramName);

// Reopens a list that is open and holds rows and returns to the same row number (the last
// row when the list became shorter); false, doing nothing, when it is closed or empty.
bool ReopenKeepingRow(vcl::Query& q, vcl::DataGrid* grid);

// Exports the grid through the save dialog and reports the outcome as the lists do.
void ExportList(vcl::DataGrid* grid, QWidget* parent);

// The characters refused in name, contact and phone boxes.
bool HasForbiddenChars(const QString& text);
// Installs the refusal on a line edit: typing ', [ or ] shows "非法字符，不能输入！" and
// the characters are removed.
void RefuseForbiddenChars(class QLineEdit* edit);

// The keys the list and entry windows share: PgUp focuses `pgUp`, PgDn `pgDn`, Ctrl+Delete in
// `grid` does nothing. True when the key was taken.
bool ListWindowKey(QWidget* receiver, class QKeyEvent* e, QWidget* pgUp, QWidget* pgDn, QWidget* grid);
// Whether a key pressed in `receiver` was pressed in `grid` (the grid or one of its parts).
bool InGrid(const QWidget* receiver, const QWidget* grid);
// Ctrl+Delete, which the lists take so that it deletes no row.
bool IsCtrlDelete(const class QKeyEvent* e);
// A catalogue search box: Enter in `box` runs `search`, Down moves to the catalogue `grid`.
bool SearchBoxKey(QWidget* receiver, class QKeyEvent* e, QWidget* box, QWidget* grid,
                  const std::function<void()>& search);

// A grid column with its field, title and width.
vcl::GridColumn Col(const QString& field, const QString& title, int width = 80);

// The widgets side by side in a borderless strip owned by `owner`, with a stretch after them
// when `stretch` is set; for a radio group that must be exclusive within its own strip.
QWidget* Strip(QWidget* owner, std::initializer_list<QWidget*> widgets, bool stretch = false);

// A push button named and captioned, added to a row of buttons.
QPushButton* AddButton(QWidget* owner, QBoxLayout* row, const char* name, const QString& text);

// Money as the forms show it: "0.00", rounded half away from zero.
QString Money(Decimal v);

// What a list hands to the print-layout window ("TForm_kc_dysz", or "TForm_kc_dysz_all"
// with every column) to print its rows: the last search's statement with its bound values,
// the captions and the column slots.
struct ListPrint {
  QString sql;  // the last search's statement, values bound by name
  vcl::Params params;
  int rows = 0;
  QString layoutKey;  // the saved layout's key, "打印车辆档案"
  QString title, period, total;
  QStringList fields;  // slot order: "field=caption"
};
// The request as the print-layout window reads it from `OpenRequest::extra`:
// OpenForm({.formClass = "TForm_kc_dysz", .extra = ListPrintExtra(print), .owner = this}).
QMap<QString, QString> ListPrintExtra(const ListPrint& print);

}  // namespace dealer::forms
