// Data grid of the dealership lists: a table view bound to an open Query, with title-click
// sorting on the client side, a footer line with statistics, row colours, column layouts
// kept in "SaveGrid.ini" (one section per grid) and export to files.
//
// Layout file format, one section per grid: one key per column named
// "<grid name>.<field name>" whose value is seven whole numbers "position,width,marker,
// visible,sort index,drop-down rows,drop-down width" (marker 0 none, 1 down = ascending,
// 2 up = descending), and the key "(Default)" = "row height,row lines".
#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVector>
#include <functional>

#include "vcl/data.h"

namespace vcl {

enum class FooterKind { None, StaticText, FieldValue, Average, Count, Sum };
enum class SortMarker { None = 0, Down = 1, Up = 2 };  // Down: ascending

struct GridColumn {
  QString fieldName;
  QString title;
  int width = 80;
  bool visible = true;
  bool readOnly = false;  // editable when the grid is editable
  int decimals = -1;  // numbers shown with this many decimals; -1: as stored
  QString displayFormat{};  // number format such as "0.00" or "#" (see FormatFloat); wins over decimals
  FooterKind footerKind = FooterKind::None;
  QString footerField{};  // empty: the column's own field
  QString footerValue{};  // the text of a StaticText footer
  QString footerFormat{};  // number format of a Sum or Average footer; empty: displayFormat
  SortMarker marker = SortMarker::None;
  int sortIndex = 0;
  int dropDownRows = 7;
  int dropDownWidth = 0;
  // A tick column: shown as a check box, ticked for "1", "√", "是", "Y", "YES" or true
  // (exports keep the stored text).
  bool tick = false;
  // The column's own text colour and weight (invalid, false: the grid's); a row style
  // (SetRowStyle) wins over the colour and adds its bold.
  QColor foreground{};
  bool bold = false;
  // A row-number column: each row shows its position in the grid from 1, whatever the
  // sort; its field is not read from the query, and a title click on it sorts nothing.
  bool rowNumber = false;
};
inline GridColumn Ticked(GridColumn c) {
  c.tick = true;
  return c;
}
// The lists' row-number column ("序号", field car_xh), counting the rows in the footer.
inline GridColumn RowNumberColumn(const QString& fieldName = QStringLiteral("car_xh"),
                                  const QString& title = QStringLiteral("序号"), int width = 40) {
  GridColumn c;
  c.fieldName = fieldName;
  c.title = title;
  c.width = width;
  c.readOnly = true;
  c.footerKind = FooterKind::Count;
  c.rowNumber = true;
  return c;
}
// Whether a stored value ticks a tick column.
bool IsTicked(const QVariant& value);

// Cell edits kept by the grid until the form writes them (one entry per edited row).
struct RowChange {
  int sourceRow;
  QVector<std::pair<QString, QVariant>> values;  // field name, new value
};

struct RowStyle {
  QColor background;  // invalid: the grid's own
  QColor foreground;
  bool bold = false;
};

// Rows of a Query in the grid's sort order; column i shows GridColumn i.
class QueryModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit QueryModel(QObject* parent = nullptr);
  ~QueryModel() override;
  void SetQuery(Query* q);
  Query* query() const { return query_; }
  void SetColumns(const QVector<GridColumn>* columns);
  void Reload();  // re-reads the query (drops the sort order)

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation o, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Editing: cells of columns that are not read-only, while the model is editable.
  void SetEditable(bool on) { editable_ = on; }
  bool Editable() const { return editable_; }
  bool HasChanges() const { return !edits_.isEmpty(); }
  QVector<RowChange> Changes() const;  // in query row order
  void CancelChanges();
  void AcceptChanges() { edits_.clear(); }  // after the form wrote them
  QVariant OriginalValue(int sourceRow, const QString& field) const;

  // Value of a field in a displayed row (an edit when there is one); invalid when the
  // field is unknown.
  QVariant FieldValue(int row, const QString& field) const;
  int SourceRow(int row) const;  // row of the query
  int ViewRow(int sourceRow) const;
  void SortBy(const QString& field, bool ascending);
  void SetRowStyle(std::function<RowStyle(int sourceRow)> f) { rowStyle_ = std::move(f); }
  QString DisplayText(int row, int column) const;
  // The value a displayed cell stands for: its field's, or the row's number from 1.
  QVariant CellValue(int row, int column) const;

 private:
  Query* query_ = nullptr;
  int observer_ = 0;
  const QVector<GridColumn>* columns_ = nullptr;
  QVector<int> order_;
  std::function<RowStyle(int)> rowStyle_;
  bool editable_ = false;
  QMap<int, QVector<std::pair<QString, QVariant>>> edits_;  // by query row
};

class DataGrid : public QTableView {
  Q_OBJECT
 public:
  explicit DataGrid(QWidget* parent = nullptr);
  ~DataGrid() override;

  // Binds the grid to a query; without columns set, one column per field is made.
  void SetQuery(Query* q);
  Query* query() const { return model_->query(); }
  QueryModel* Model() const { return model_; }
  void SetColumns(const QVector<GridColumn>& columns);
  // The columns in display order, with their current widths and visibility.
  QVector<GridColumn> Columns() const;
  const GridColumn& Column(int logical) const { return columns_[logical]; }
  GridColumn& ColumnRef(int logical) { return columns_[logical]; }
  int ColumnCount() const { return columns_.size(); }
  int FindColumn(const QString& fieldName) const;  // logical index or -1
  void ApplyColumns();  // after changing columns through ColumnRef

  // Title click sorting (on by default): Down marker -> ascending, otherwise descending.
  // A form that re-reads its query on a title click turns this off, handles TitleClicked
  // (re-open the query, then SortByTitleClick) so that the sort follows the new rows.
  void SetTitleSort(bool on) { titleSort_ = on; }
  void SortByColumn(int logical, bool ascending);
  void SortByTitleClick(int logical);

  // Footer line.
  void SetFooterVisible(bool on);
  bool FooterVisible() const { return footerVisible_; }
  QString FooterText(int logical) const;
  void SetRowStyle(std::function<RowStyle(int sourceRow)> f);

  // Settings that the grid settings dialog changes.
  // The first n columns (in display order) stay in place while the rest scroll sideways.
  int FrozenColumns() const { return frozen_; }
  void SetFrozenColumns(int n);
  // Left edge of a column in the viewport as drawn (frozen columns do not scroll).
  int ColumnDrawX(int logical) const;
  QTableView* FrozenView() const { return frozenView_; }
  bool FitToWidth() const { return fit_; }
  void SetFitToWidth(bool on);
  // Multi-line titles: a title "销售|数量" shows "销售" above "数量", and neighbouring
  // columns whose titles start alike share the upper cells.
  bool MultiLineTitles() const { return multiLineTitles_; }
  void SetMultiLineTitles(bool on);
  // Header area of a column's title at a level (from 0), merged cells included; empty
  // when the title has no such level.
  QRect TitleCellRect(int logical, int level) const;
  int RowLines() const { return rowLines_; }
  void SetRowLines(int n) { rowLines_ = n; }
  int RowHeight() const;
  void SetRowHeight(int px);

  // Layout in an INI file (see the top of this header).
  void SaveLayout(const QString& iniFile, const QString& section) const;
  void RestoreLayout(const QString& iniFile, const QString& section);
  static void EraseLayout(const QString& iniFile, const QString& section);

  // The row under the cursor of the bound query follows the grid's current row.
  int CurrentSourceRow() const;
  // Makes a query row current (for refreshes that return to the same row).
  void SetCurrentSourceRow(int sourceRow);

  // Editing in the grid (off by default): see QueryModel.
  void SetEditable(bool on);
  bool Editable() const { return model_->Editable(); }

 signals:
  void TitleClicked(int logical);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void updateGeometries() override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

 private:
  void OnTitleClick(int logical);
  void SyncFromQuery();
  void UpdateFooter();
  int FooterHeight() const;
  void UpdateFrozen();
  bool IsFrozen(int logical) const;
  QTableView* frozenView_ = nullptr;
  QueryModel* model_;
  QVector<GridColumn> columns_;
  QWidget* footer_;
  bool titleSort_ = true;
  bool footerVisible_ = false;
  int frozen_ = 0;
  bool fit_ = false;
  bool multiLineTitles_ = false;
  int rowLines_ = 1;
  friend class GridFooter;
};

class Form;
// A grid named `name` in `form` with `columns`, showing `query`; the form's key navigation
// leaves the grid its own Left and Up keys.
DataGrid* NewDataGrid(Form* form, const QString& name, Query* query, const QVector<GridColumn>& columns);

// "SaveGrid.ini" in the program's folder.
QString GridLayoutFile();

// Shows a drop-down list (a child of the form that no layout holds) over the form, just
// below `box`, `height` pixels high and as wide as its visible columns (at least as wide
// as the box), raised above the controls it covers, so that nothing of the form moves or
// shrinks. It stays inside the form: where it would pass the right edge it moves left, and
// where it would pass the bottom it opens above the box instead.
void ShowDropDown(QAbstractItemView* list, QWidget* box, int height);

// ---------------------------------------------------------------- export

enum class ExportFormat { Xls = 1, Text = 2, Html = 3, Rtf = 4, Csv = 5 };

// The save-dialog filter of grid exports; entry n (from 1) is ExportFormat n.
QString ExportFilter();
// Format of a filter index (1 to 5); false for any other index.
bool ExportFormatForIndex(int filterIndex, ExportFormat* out);
QString ExportExtension(ExportFormat f);  // "xls", "txt", "htm", "rtf", "csv"
// Appends "." and the extension unless the name's last three characters already are the
// extension (compared without case).
QString WithExportExtension(const QString& fileName, ExportFormat f);

// The cells of a grid as exports and printouts take them: visible columns in display order
// from firstColumn (1-based), every row in display order, titles (the field name when a
// column has none), widths in pixels, raw values and texts as shown.
struct GridTable {
  QVector<int> columns;  // logical indexes
  QStringList titles;
  QVector<int> widths;
  QVector<QVector<QVariant>> values;
  QVector<QStringList> texts;
};
GridTable CollectGridTable(const DataGrid& grid, int firstColumn = 1);

// Writes all rows of the grid in display order, visible columns only, titles first.
// ExportFormat::Xls writes the workbook the file is named for: an Excel 97-2003 workbook
// (BIFF8, vcl/xls.h) for "*.xls", the Office Open XML workbook for "*.xlsx"; text is
// tab-separated and CSV comma-separated, both UTF-8 with a byte-order mark.
// Throws std::runtime_error on failure (a grid beyond the .xls limits: XlsTooLarge).
void ExportGrid(const DataGrid& grid, const QString& path, ExportFormat format);
// Workbook with bold titles in row 1, columns from firstColumn (1-based) to the last
// visible one, column widths of pixels / 7, all values written as text.
void ExportGridToWorkbook(const DataGrid& grid, const QString& path, int firstColumn = 1);
// Workbook of plain texts: cells[r][c] written as text at row r, column c of one sheet
// named `sheet` (empty texts leave their cell empty); an Excel 97-2003 workbook unless the
// path names an ".xlsx". Throws std::runtime_error on failure.
void WriteTextsToWorkbook(const QVector<QStringList>& cells, const QString& path, const QString& sheet);

}  // namespace vcl
