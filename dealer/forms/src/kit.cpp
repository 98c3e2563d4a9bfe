#include "dealer/forms/kit.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMetaObject>
#include <QTextEdit>

#include "dealer/function_unit.h"
#include "vcl/dialogs.h"
#include "vcl/forms.h"
#include "vcl/grid.h"

namespace dealer::forms {

QWidget* FindForm(const QString& formVariable) {
  QWidget* found = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() != formVariable) continue;
    if (w->isVisible()) return w;
    if (!found) found = w;
  }
  return found;
}

bool SetControlText(QWidget* form, const QString& control, const QString& text) {
  if (!form) return false;
  QWidget* w = form->findChild<QWidget*>(control);
  if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
  else if (auto* c = qobject_cast<QComboBox*>(w)) c->setCurrentText(text);
  else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
  else if (auto* t = qobject_cast<QTextEdit*>(w)) t->setPlainText(text);
  else return false;
  return true;
}

QString ControlText(QWidget* form, const QString& control) {
  if (!form) return {};
  QWidget* w = form->findChild<QWidget*>(control);
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return vcl::InputText(w);
}

bool RunHandler(QWidget* form, const char* handler) {
  return form && QMetaObject::invokeMethod(form, handler, Qt::DirectConnection);
}

DatePick MakeDatePick(QWidget* parent, const QString& name) {
  DatePick d;
  d.tick = new QCheckBox(parent);
  d.tick->setObjectName(name + "_check");
  d.date = new QDateEdit(QDate::currentDate(), parent);
  d.date->setObjectName(name);
  d.date->setDisplayFormat("yyyy-MM-dd");
  d.date->setCalendarPopup(true);
  return d;
}

MatchMode MakeMatchMode(QWidget* parent) {
  MatchMode m{new QRadioButton("模", parent), new QRadioButton("精", parent)};
  m.fuzzy->setObjectName("R_mh");
  m.fuzzy->setToolTip("模糊查询");
  m.fuzzy->setChecked(true);
  m.exact->setObjectName("R_jq");
  m.exact->setToolTip("精确查询");
  return m;
}

QWidget* DatePickBox(QWidget* parent, const DatePick& d) {
  auto* box = new QWidget(parent);
  auto* l = new QHBoxLayout(box);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(d.tick);
  l->addWidget(d.date, 1);
  return box;
}

void AddDateRange(QStringList& where, vcl::Params& p, const QString& column, const DatePick& from,
                  const DatePick& to) {
  AddDateRange(where, p, column, from.Checked() ? from.Text() : QString(), to.Checked() ? to.Text() : QString());
}

void AddDateRange(QStringList& where, vcl::Params& p, const QString& column, const QString& from,
                  const QString& to, const QString& paramPrefix) {
  const QString p1 = paramPrefix + "1", p2 = paramPrefix + "2";
  if (!from.isEmpty() && !to.isEmpty()) {
    where << column + " >= :" + p1 + " and " + column + " <= :" + p2;
    p.Set(p1, from).Set(p2, to);
  } else if (!from.isEmpty()) {
    where << column + " = :" + p1;
    p.Set(p1, from);
  } else if (!to.isEmpty()) {
    where << column + " <= :" + p2;
    p.Set(p2, to);
  }
}

void AddMatch(QStringList& where, vcl::Params& p, const QStringList& columns, const QString& text,
              bool exact, const QString& paramName) {
  if (text.isEmpty()) return;
  QStringList ors;
  for (const QString& c : columns)
    ors << (exact ? c + " = :" + paramName : c + " like :" + paramName + " escape '\\'");
  where << "(" + ors.join(" or ") + ")";
  p.Set(paramName, exact ? text : ContainsPattern(text));
}

QString ContainsPattern(const QString& text) { return "%" + LikeEscape(text) + "%"; }

bool ReopenKeepingRow(vcl::Query& q, vcl::DataGrid* grid) {
  if (!q.Active() || q.IsEmpty()) return false;
  const int row = grid->CurrentSourceRow();
  q.Close();
  q.Open();
  if (!q.IsEmpty()) grid->SetCurrentSourceRow(std::clamp(row, 0, q.RecordCount() - 1));
  return true;
}

void ExportList(vcl::DataGrid* grid, QWidget* parent) {
  if (!grid->query() || !grid->query()->Active() || grid->query()->IsEmpty()) return;
  vcl::SaveDialog dlg;
  dlg.Filter = "Microsoft Excel 文件　(*.xl*; *.xls ; *.x)|*.xls";
  QString reason;
  switch (vcl::ExportGridByDialog(*grid, dlg, parent, &reason)) {
    case vcl::ExportOutcome::Done:
      vcl::ShowInfo("数据导出成功！", parent);
      break;
    case vcl::ExportOutcome::TooLarge:
      vcl::ShowInfo(reason, parent);
      break;
    case vcl::ExportOutcome::Failed:
    case vcl::ExportOutcome::UnknownFormat:
      vcl::ShowInfo("数据导出失败,您的机器未安装Microsoft Excel！", parent);
      break;
    default:
      break;
  }
}

bool HasForbiddenChars(const QString& text) {
  return text.contains('\'') || text.contains('[') || text.contains(']');
}

namespace {
class ForbiddenCharFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* obj, QEvent* ev) override {
    if (ev->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(ev);
      const QString t = k->text();
      if (!t.isEmpty() && HasForbiddenChars(t)) {
        vcl::MsgBox("非法字符，不能输入！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning);
        auto* e = static_cast<QLineEdit*>(obj);
        QString s = e->text();
        s.remove('\'').remove('[').remove(']');
        e->setText(s);
        return true;
      }
    }
    return false;
  }
};
}  // namespace

void RefuseForbiddenChars(QLineEdit* edit) { edit->installEventFilter(new ForbiddenCharFilter(edit)); }

vcl::GridColumn Col(const QString& field, const QString& title, int width) {
  vcl::GridColumn c;
  c.fieldName = field;
  c.title = title;
  c.width = width;
  return c;
}

QWidget* Strip(QWidget* owner, std::initializer_list<QWidget*> widgets, bool stretch) {
  auto* w = new QWidget(owner);
  auto* l = new QHBoxLayout(w);
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* c : widgets) l->addWidget(c);
  if (stretch) l->addStretch();
  return w;
}

QPushButton* AddButton(QWidget* owner, QBoxLayout* row, const char* name, const QString& text) {
  return vcl::NewButton(owner, name, text, row);
}

QString Money(Decimal v) { return v.ToString(2); }

QMap<QString, QString> ListPrintExtra(const ListPrint& print) {
  QMap<QString, QString> extra;
  extra["PrintSql"] = print.sql;
  for (const auto& [name, value] : print.params.Named()) extra["PrintParam." + name] = value.toString();
  extra["PrintRowCount"] = QString::number(print.rows);
  extra["PrintLayoutKey"] = print.layoutKey;
  extra["Title"] = print.title;
  extra["PrintPeriodText"] = print.period;
  extra["PrintTotalText"] = print.total;
  extra["PrintFields"] = print.fields.join(",");
  return extra;
}

bool ListWindowKey(QWidget* receiver, QKeyEvent* e, QWidget* pgUp, QWidget* pgDn, QWidget* grid) {
  switch (e->key()) {
    case Qt::Key_PageUp:
      pgUp->setFocus();
      return true;
    case Qt::Key_PageDown:
      pgDn->setFocus();
      return true;
    case Qt::Key_Delete:
      return receiver == grid && (e->modifiers() & Qt::ControlModifier);
    default:
      return false;
  }
}

bool InGrid(const QWidget* receiver, const QWidget* grid) {
  return receiver == grid || grid->isAncestorOf(receiver);
}

bool IsCtrlDelete(const QKeyEvent* e) { return e->key() == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier); }

bool SearchBoxKey(QWidget* receiver, QKeyEvent* e, QWidget* box, QWidget* grid, const std::function<void()>& search) {
  if (receiver != box) return false;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    search();
    return true;
  }
  if (e->key() == Qt::Key_Down) {
    grid->setFocus();
    return true;
  }
  return false;
}

}  // namespace dealer::forms
