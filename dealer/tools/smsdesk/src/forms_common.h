// Small helpers smsdesk's windows share.
#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

#include "vcl/forms.h"

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QPushButton;
class QTableWidget;
class QWidget;

namespace smsdesk {

// A message box captioned MsgTitle with the information icon.
void Info(QWidget* parent, const QString& text);
// The refusal of a save whose row another station deleted meanwhile; `what` names the row
// ("此短信用语").
QString DeletedElsewhereText(const QString& what);
// Runs the save `write`, which returns "" once it wrote and otherwise what to tell the
// clerk (nothing was written then). True when written; else the clerk is told why, also
// when the database refused the write (another station holding the table), and the window
// keeps what was typed.
bool Saved(QWidget* parent, const std::function<QString()>& write);
// A yes/no question; true for yes.
bool Ask(QWidget* parent, const QString& text, vcl::MsgIcon icon, const QString& caption);
// A read-only grid of whole rows with these column titles.
QTableWidget* NewGrid(QWidget* parent, const QString& name, const QStringList& headers);
// Replaces the grid's rows and makes `current` (kept within the rows) the current row.
void FillGrid(QTableWidget* grid, const std::vector<QStringList>& rows, int current);
QHBoxLayout* ToolBar(QBoxLayout* outer);
// The head of the list windows: a row of tool buttons, each (object name, text), ending in
// the drop-down of "1.精确查询" (checkable) and "2.关闭 (Esc)"; under it the filter row.
struct ListHead {
  std::vector<QPushButton*> buttons;  // in the order given
  QAction* exact;
  QHBoxLayout* filters;
};
ListHead NewListHead(vcl::Form* form, QBoxLayout* outer, const std::vector<std::pair<QString, QString>>& buttons);

}  // namespace smsdesk
