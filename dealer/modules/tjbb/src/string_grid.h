// The plain string grids of the owner's reports: a table of texts whose first row holds
// the titles, shown in a read-only grid with whole-row selection and exported cell by cell
// to an Excel workbook.
#pragma once
#include <QStringList>
#include <QTableWidget>
#include <QVector>

namespace dealer::tjbb {

// A grid named `name` with one fixed title row (the header) and whole-row selection.
QTableWidget* NewStringGrid(QWidget* parent, const char* name);
// Shows `cells` (row 0 the titles) with the column widths in pixels.
void FillStringGrid(QTableWidget* grid, const QVector<QStringList>& cells, const QVector<int>& widths);
// The grid's cells, title row first, as FillStringGrid got them.
QVector<QStringList> StringGridCells(const QTableWidget* grid);
// Writes every cell, row r and column c into the workbook's sheet "sheet1" at (r + 1, c + 1)
// as text. False when the file cannot be written.
bool WriteCellsWorkbook(const QVector<QStringList>& cells, const QString& path);
// "导出": asks for the file (the save dialog's Excel filter), writes the grid and says how
// it went ("数据成功导出到Excel！" or "Excel文件保存失败"); nothing when cancelled.
void ExportStringGrid(const QTableWidget* grid, QWidget* parent);

}  // namespace dealer::tjbb
