// Title-click sorting of list queries and the floating pick list of the search boxes.
#include "dealer/list_tools.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <stdexcept>

#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "vcl/forms.h"

namespace dealer {

namespace {

// Table, view and column names come from the code; a name that is no plain identifier
// would change the statement, so it is refused before any text is built from it.
const QString& Checked(const QString& name) {
  // Static, so the pattern is compiled once. "khmc_jm" passes; "1a", "a b" and an empty name
  // throw.
  static const QRegularExpression plain("^[A-Za-z_][A-Za-z0-9_]*$");
  if (!plain.match(name).hasMatch()) throw std::invalid_argument("not a plain name: " + name.toStdString());
  return name;
}

}  // namespace

// ---------------------------------------------------------------- title-click sorting

void SortQueryByColumn(const QString& table, vcl::Query& query, vcl::DataGrid* grid, int logical,
                       const QString& defaultOrder) {
  // Leaves without touching the query when there is no grid, the index is outside its columns, or
  // the click was on the row-number column.
  if (!grid || logical < 0 || logical >= grid->ColumnCount() || grid->Column(logical).rowNumber) return;
  // A query that is not active gets a statement whose condition is never true, so Open below
  // yields the table's columns without rows.
  if (!query.Active()) query.SetSQL("select * from " + Checked(table) + " where 1=2");
  QString sql = query.SQL();
  // Cuts out the order clause wherever it occurs, in upper or lower case. The blank put in its
  // place keeps the words on both sides apart.
  if (!defaultOrder.isEmpty()) sql.replace(defaultOrder, " ", Qt::CaseInsensitive);
  // The same rows again (another workstation may have changed them), at the same record.
  const int keep = grid->CurrentSourceRow();
  query.ChangeSQL(sql);
  query.Open();
  // The new result may be shorter: with keep = 7 and 5 records left, no record is set.
  if (keep >= 0 && keep < query.RecordCount()) grid->SetCurrentSourceRow(keep);
  grid->SortByTitleClick(logical);
}

void SortByTitle(vcl::DataGrid* grid, const QString& table, const QString& defaultOrder, std::function<void()> after) {
  // The handler below calls SortByTitleClick itself once the rows have been read again, so the
  // grid's own sorting on a click is switched off.
  grid->SetTitleSort(false);
  // The grid is also the context object, so the connection ends with it. Its query is looked up at
  // each click, and the strings are captured by value because they must outlive this call.
  QObject::connect(grid, &vcl::DataGrid::TitleClicked, grid, [grid, table, defaultOrder, after](int logical) {
    if (!grid->query()) return;
    SortQueryByColumn(table, *grid->query(), grid, logical, defaultOrder);
    if (after) after();
  });
}

// ---------------------------------------------------------------- the pick list

LookupSql LookupStatement(const LookupSource& s, const QString& text) {
  const QString column = Checked(s.column);
  // Without an initials column the name is derived from the column: "khmc" gives "khmc_jm".
  const QString initials = Checked(s.initialsColumn.isEmpty() ? s.column + "_jm" : s.initialsColumn);
  // Both tests share the parameter :t. The parentheses keep the key condition added below in force
  // for either of them, and the backslash named as escape character has to be the one LikeEscape
  // puts in.
  QString where = "(" + column + " like :t escape '\\' or " + initials + " like :t escape '\\')";
  LookupSql out;
  out.params.Set("t", "%" + LikeEscape(text) + "%");
  if (!s.keyColumn.isEmpty()) {
    where += " and " + Checked(s.keyColumn) + " = :k";
    out.params.Set("k", s.keyValue);
  }
  // Names that occur in several rows appear once. The column is the single result field, which
  // Pick reads as field 0.
  out.sql = "select distinct " + column + " from " + Checked(s.table) + " where " + where + " order by " + column;
  return out;
}

LookupList::LookupList(vcl::Form* form, QLineEdit* box, LookupSource source, int height,
                                   const QString& gridName)
    : QObject(form), Query_info(Data().Conn), form_(form), box_(box), source_(std::move(source)), height_(height) {
  // The statement is checked once here, so that a wrong name fails where the list is made.
  LookupStatement(source_, QString());
  vcl::GridColumn c;
  c.fieldName = source_.column;
  c.title = source_.title.isEmpty() ? QStringLiteral("客户名称") : source_.title;
  // At least 160 wide, also under a narrower box.
  c.width = std::max(box->width(), 160);
  GridEh_info = vcl::NewDataGrid(form, gridName, &Query_info, {c});
  GridEh_info->setFrameShape(QFrame::Box);
  GridEh_info->horizontalHeader()->hide();
  GridEh_info->horizontalHeader()->setStretchLastSection(true);
  GridEh_info->hide();
  // textEdited is sent for the user's typing but not for setText, so the text that Pick puts into
  // the box does not open the list again.
  connect(box_, &QLineEdit::textEdited, this, [this] {
    if (suppressed && suppressed()) return;
    FillLookupGrid();
  });
  connect(GridEh_info, &QAbstractItemView::doubleClicked, this, [this] { Pick(); });
}

// The grid reads from Query_info, a member of this object, so it must let go of the query before
// that is destroyed.
LookupList::~LookupList() { GridEh_info->SetQuery(nullptr); }

bool LookupList::IsVisible() const { return GridEh_info->isVisible(); }

void LookupList::Hide() { GridEh_info->hide(); }

// Returns true when the list has been shown. An empty box or a result without rows hides it and
// returns false.
bool LookupList::FillLookupGrid() {
  const QString text = box_->text();
  if (text.isEmpty()) {
    Hide();
    return false;
  }
  const LookupSql s = LookupStatement(source_, text);
  Query_info.SetSQL(s.sql);
  Query_info.Bind(s.params).Open();
  if (Query_info.IsEmpty()) {
    Hide();
    return false;
  }
  // No taller than its rows need, so that a short list covers little of the form.
  const int rows = GridEh_info->Model()->rowCount();
  // For example, 3 rows of 24 pixels, a frame of 1 and no footer need 72 + 2 + 0 + 4 = 78; with
  // height_ = 200 the list is then 78 high.
  const int needed = rows * GridEh_info->verticalHeader()->defaultSectionSize() + 2 * GridEh_info->frameWidth() +
                     (GridEh_info->FooterVisible() ? GridEh_info->RowHeight() : 0) + 4;
  vcl::ShowDropDown(GridEh_info, box_, std::min(height_, needed));
  // The box keeps the keyboard, so typing can go on while the list is open.
  box_->setFocus();
  return true;
}

bool LookupList::Pick() {
  if (!Query_info.Active() || Query_info.IsEmpty()) return false;
  // A negative current row becomes 0, the first record. The test for an empty result has to stand
  // before this, as the upper bound would otherwise be -1.
  const int row = std::clamp(GridEh_info->CurrentSourceRow(), 0, Query_info.RecordCount() - 1);
  box_->setText(Query_info.Value(row, 0).toString());
  Hide();
  box_->setFocus();
  // Called last, so the callback finds the text set and the list hidden.
  if (onPick) onPick();
  return true;
}

// Returns true when the key is used up here. While the list is hidden every key passes through
// untouched.
bool LookupList::KeyPreview(QWidget* receiver, QKeyEvent* event) {
  if (!IsVisible()) return false;
  const int key = event->key();
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  if (receiver == box_) {
    if (key == Qt::Key_Down) {
      GridEh_info->setFocus();
      // Row 0 of the model is what the user sees on top; it is translated because
      // SetCurrentSourceRow counts in the query's order, which sorting can make different.
      if (!GridEh_info->currentIndex().isValid()) GridEh_info->SetCurrentSourceRow(GridEh_info->Model()->SourceRow(0));
      return true;
    }
    if (enter) Hide();  // and Enter goes on as usual
  } else if (receiver == GridEh_info) {
    if (enter) return Pick();
    // The 0 of the keypad leads back to the box; the one in the main key row does not.
    if (key == Qt::Key_0 && (event->modifiers() & Qt::KeypadModifier)) {
      box_->setFocus();
      return true;
    }
  }
  // Stands outside the receiver branches, so Esc closes the list wherever the focus is.
  if (key == Qt::Key_Escape) {
    Hide();
    box_->setFocus();
    return true;
  }
  return false;
}

QVector<RowEdit> GridEdits(const vcl::QueryModel& model, const vcl::Query& query) {
  QVector<RowEdit> edits;
  const int id = query.FieldIndex("id");
  for (const vcl::RowChange& ch : model.Changes()) {
    RowEdit& edit = edits.emplace_back();
    // The change holds a row number, not an id, so the query must still hold the same rows in
    // which the changes were made.
    edit.id = query.Value(ch.sourceRow, id).toLongLong();
    for (const auto& [field, value] : ch.values) edit.values.append({field, value.toString()});
  }
  return edits;
}

void SaveRowEdits(vcl::Connection& conn, const QString& table, const QStringList& writable,
                  const QVector<RowEdit>& edits) {
  // All edits share one transaction: an exception from any update leaves before Commit is reached.
  vcl::Transaction tx(conn);
  for (const RowEdit& edit : edits)
    for (const auto& [field, value] : edit.values) {
      // The field name becomes part of the statement text, where a bound parameter cannot stand.
      // Names not listed in writable are passed over without an error.
      if (!writable.contains(field)) continue;
      conn.Exec(QStringLiteral("update %1 set %2 = :v where id = :id").arg(table, field),
                {{"v", value}, {"id", edit.id}});
    }
  tx.Commit();
}

}  // namespace dealer
