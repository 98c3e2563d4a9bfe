// Small helpers smsdesk's windows share.
#pragma once
#include <QString>
#include <QStringList>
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
