// The list helpers the query forms share: title-click sorting of a grid's query
// (`SortQueryByColumn`) and the type-ahead list (`LookupList`, the look-up grid that
// `FillLookupGrid` fills) offering the stored values that match what is typed into a
// search box.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <utility>

#include "vcl/data.h"
#include "vcl/grid.h"

class QKeyEvent;
class QLineEdit;

namespace vcl {
class Form;
}

namespace dealer {

// Re-sorts a list on a title click: a closed query first gets a statement reading every
// column of `table` with no row ("where 1=2"); every occurrence of `defaultOrder` is taken
// out of the statement (compared without case; the grid orders the rows from now on), the
// query is read again with the values bound to it, and the grid sorts the rows on the
// client by the clicked column (ascending unless it was ascending already). `table` and
// `defaultOrder` are fixed texts of the calling form, never input. Nothing is reported.
void SortQueryByColumn(const QString& table, vcl::Query& query, vcl::DataGrid* grid, int logical,
                       const QString& defaultOrder);

// Sends the title clicks of `grid` (over the query it shows) through SortQueryByColumn;
// `after` runs after each sort (forms that keep detail panes for the current row reload
// them there).
void SortByTitle(vcl::DataGrid* grid, const QString& table, const QString& defaultOrder,
                 std::function<void()> after = {});

// Where a pick list looks its values up: the distinct values of `column` in `table` whose
// `column` or initials column (empty: `column` + "_jm") contains the typed text as typed
// ("%" and "_" match themselves), optionally only among rows whose `keyColumn` equals
// `keyValue`. All names are fixed texts of the code; the text and the key are bound.
struct LookupSource {
  QString table;
  QString column;
  QString initialsColumn{};
  QString keyColumn{};
  QString keyValue{};
  QString title{};  // the list's column title; empty: "客户名称"
};

// The statement and bound values of a look-up for `text` (exposed for benchmarks and tests).
struct LookupSql {
  QString sql;
  vcl::Params params;
};
LookupSql LookupStatement(const LookupSource& source, const QString& text);

// A frameless list that floats over its form just below a search box. Each
// edit of the box's text fills it (FillLookupGrid): an empty text or no match hides it,
// matches show it and leave the focus in the box. Down in the box enters the list while it
// is visible; Enter in the box hides it; Enter or a double-click in the list copies the
// value into the box, hides the list and calls `onPick`; Esc hides the visible list, and
// the keypad's 0 in the list returns to the box. The form hands every key to KeyPreview
// first, so that its own Esc closes the form only while the list is hidden.
class LookupList : public QObject {
 public:
  // `gridName` names the list's grid (forms whose Part names it otherwise pass that name).
  LookupList(vcl::Form* form, QLineEdit* box, LookupSource source, int height = 250,
                   const QString& gridName = QStringLiteral("GridEh_info"));
  ~LookupList() override;

  vcl::Query Query_info;
  vcl::DataGrid* GridEh_info;
  std::function<void()> onPick;
  // While set (and returning true), edits of the box do not open the list.
  std::function<bool()> suppressed;

  bool IsVisible() const;
  void Hide();
  // Fills the list for the box's current text and shows or hides it; true when shown.
  bool FillLookupGrid();
  // The current row's value into the box; false when the list has no row.
  bool Pick();
  bool KeyPreview(QWidget* receiver, QKeyEvent* event);

 private:
  vcl::Form* form_;
  QLineEdit* box_;
  LookupSource source_;
  int height_;
};

// One edited grid row: its id with its changed columns and their texts.
struct RowEdit {
  qlonglong id = 0;
  QVector<std::pair<QString, QString>> values;  // column, new text
};
// The pending edits of a grid over `query`, each row named by the query's "id" field.
QVector<RowEdit> GridEdits(const vcl::QueryModel& model, const vcl::Query& query);
// Writes `edits` to `table` in one transaction, matching rows by id. Only the columns in
// `writable` are written; any other (the id, a category) is passed over.
void SaveRowEdits(vcl::Connection& conn, const QString& table, const QStringList& writable,
                  const QVector<RowEdit>& edits);

}  // namespace dealer
