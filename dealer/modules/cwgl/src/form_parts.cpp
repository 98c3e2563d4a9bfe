/*
 * Builds the widgets and texts that several finance windows have in common. The functions keep no
 * state: they create children of the given parent, which owns them, and return plain pointers for
 * the caller to connect.
 */
#include "form_parts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace dealer::cwgl {

vcl::GridColumn MoneyColumn(const QString& field, const QString& title) {
  vcl::GridColumn c = forms::Col(field, title);
  c.displayFormat = "0.00";
  c.footerKind = vcl::FooterKind::Sum;
  return c;
}

PartnerEdit MakePartnerEdit(QWidget* parent, const QString& editName, const QString& buttonName) {
  PartnerEdit p;
  p.edit = new QLineEdit(parent);
  p.edit->setObjectName(editName);
  p.button = new QPushButton("…", parent);
  p.button->setObjectName(buttonName);
  // Enter in the edit must not press the picker button, which a dialog would otherwise treat as a
  // default candidate.
  p.button->setAutoDefault(false);
  p.button->setFixedWidth(28);
  p.box = new QWidget(parent);
  auto* l = new QHBoxLayout(p.box);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(p.edit);
  l->addWidget(p.button);
  return p;
}

// Only ticked ends count; an unticked picker still holds a date, which is left out.
QString PeriodCaption(const forms::DatePick& from, const forms::DatePick& to) {
  auto dot = [](const forms::DatePick& d) { return d.date->date().toString("yyyy.MM.dd"); };
  if (from.Checked() && to.Checked()) return "时间从:" + dot(from) + "  至:" + dot(to);
  if (from.Checked()) return "时间:" + dot(from);
  if (to.Checked()) return "时间至:" + dot(to);
  return {};
}

PrintQuestion MakePrintQuestion(vcl::Form* form, const QString& text) {
  PrintQuestion q;
  form->setWindowTitle("信息提示");
  auto* lay = new QVBoxLayout(form);
  q.text = new QLabel(text, form);
  lay->addWidget(q.text);
  auto* bl = new QHBoxLayout;
  q.direct = vcl::NewButton(form, "Btn_1", "直接打印", bl);
  q.preview = vcl::NewButton(form, "Btn_2", "打印预览", bl);
  q.none = vcl::NewButton(form, "Btn_3", "不打印", bl);
  lay->addLayout(bl);
  // The lambda outlives q, so it captures this copied pointer.
  QPushButton* none = q.none;
  QObject::connect(none, &QPushButton::clicked, form, [form, none] {
    // Disabling the button first prevents a second click while the form closes.
    none->setEnabled(false);
    form->accept();
  });
  form->AddShortcut(Qt::Key_F1, q.direct);
  form->AddShortcut(Qt::Key_F2, q.preview);
  form->AddShortcut(Qt::Key_F3, q.none);
  return q;
}

}  // namespace dealer::cwgl
