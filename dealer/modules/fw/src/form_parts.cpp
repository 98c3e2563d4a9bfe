// Small pieces the car-beauty windows share.
#include "form_parts.h"

#include "dealer/data_module.h"
#include "dealer/form_registry.h"

namespace dealer::fw::parts {

// Builds the named controls of the beauty windows and carries out the small steps those windows
// share. The object name given to a box or combo is also its address: Refuse looks up the control
// to focus by the name in Refusal::field, so a renamed control must be renamed in the refusals
// too. ShowMember and OpenUseEdit pass data on, the first from a member into a window, the second
// from a query row to the edit form.
QLineEdit* Box(QWidget* owner, const char* name, const QString& text, bool readOnly) {
  auto* e = new QLineEdit(text, owner);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  return e;
}

QComboBox* Combo(QWidget* owner, const char* name, bool editable) {
  auto* c = new QComboBox(owner);
  c->setObjectName(name);
  c->setEditable(editable);
  return c;
}

QLabel* Note(QWidget* owner, const char* name) {
  auto* l = new QLabel(owner);
  l->setObjectName(name);
  l->setStyleSheet("color: red");
  return l;
}

BillSearchBoxes AddBillSearchBoxes(QWidget* owner, vcl::LabelledGrid& g) {
  BillSearchBoxes b{Box(owner, "K_xm"), Box(owner, "K_kbh"), Box(owner, "K_dh"), Box(owner, "K_ydh"),
                    Combo(owner, "K_czy", true)};
  g.Add("车牌号码:", b.plate);
  g.Add("会员卡号:", b.card);
  g.Add("单号:", b.code);
  g.Add("原单号:", b.ref);
  g.Add("操作员:", b.oper);
  return b;
}

void AddSaveCloseBar(vcl::Form* form, QBoxLayout* lay, const QString& saveText, const QString& closeText,
                     QPushButton** save, QPushButton** close) {
  auto* bar = new QHBoxLayout;
  *save = form->AddBarButton(bar, "Btn_save", saveText);
  *close = form->AddBarButton(bar, "Btn_close", closeText);
  lay->addLayout(bar);
  form->SetMainAction(*save);
  QObject::connect(*close, &QPushButton::clicked, form, &QDialog::reject);
}

// Every comma is dropped wherever it stands, so "1,5" counts as 15; the text in the box itself
// stays as typed.
Decimal Typed(const QLineEdit* e) { return Decimal::ParseOr0(e->text().trimmed().remove(',')); }

bool Refuse(QWidget* form, const Refusal& r, vcl::MsgIcon icon) {
  vcl::MsgBox(r.message, vcl::MsgButtons::Ok, icon, form, r.caption);
  // The focus moves after the message box has closed, so the cursor ends up in the refused
  // control.
  if (auto* w = form->findChild<QWidget*>(r.field)) w->setFocus();
  return false;
}

void ShowMember(const Member& m, bool reloadPlates, MemberFields fields, QComboBox* plates, QLineEdit* card) {
  if (reloadPlates) {
    plates->clear();
    plates->addItems(MemberPlates(Data().Conn, m.guestId, m.khmc));
  }
  *fields.code = m.upDm;
  *fields.guestId = QString::number(m.guestId);
  *fields.priceLevel = m.priceLevel;
  // Must follow the refill: a combo selects the first item added to it, so with plates A and B and
  // a member whose khmc is B, the box would otherwise show A.
  plates->setEditText(m.khmc);
  card->setText(m.kh);
}

void OpenUseEdit(const vcl::Query& q, const QString& callerTag, QWidget* owner) {
  OpenForm({.formClass = "TForm_khgl_khda_fw_list_kd",
            .callerTag = callerTag,
            .extra = {{"ServiceListCode", q.FieldByName("updm_stockid").AsString()},
                      {"EditId", q.FieldByName("id").AsString()},
                      {"xmmc", q.FieldByName("xmmc").AsString()},
                      {"sl", Decimal::FromField(q.FieldByName("xssl")).ToPlainString()},
                      {"gzr", q.FieldByName("gzr").AsString()},
                      {"gw", q.FieldByName("gw").AsString()},
                      {"fjh", q.FieldByName("fjh").AsString()},
                      {"bzsm", q.FieldByName("bzsm").AsString()}},
            .owner = owner});
}

}  // namespace dealer::fw::parts
