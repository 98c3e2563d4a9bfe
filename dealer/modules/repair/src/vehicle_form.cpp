// "车辆档案": the vehicle file form.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/dealerdesk.h"
#include "dealer/form_registry.h"
#include "dealer/repair/base_data.h"
#include "dealer/function_unit.h"
#include "dealer/controls.h"
#include "dealer/repair/base_data_forms.h"
#include "dealer/repair/history_forms.h"
#include "dealer/repair/forms.h"
#include "dealer/repair/order_form.h"
#include "dealer/repair/workshop_forms.h"
#include "dealer/rights.h"
#include "grid_columns.h"
#include "dealer/session.h"

namespace dealer::repair {

namespace {

// Builds the form that adds or edits one RepairCustomer row, and registers the module's forms by
// class name. LoadVehicle copies a row into the inputs, Record gathers them into a VehicleRecord,
// and Save passes that to SaveVehicle together with EditId, which tells an edit from a new file.
// While loading_ is set, the prefix and number boxes do not rewrite the plate. After a save,
// CallerTag picks what follows: a hand-back from this table, the member entry's plate box, or an
// emptied form for the next vehicle.
QMap<QString, VehicleHandBack>& HandBacks() {
  static QMap<QString, VehicleHandBack> table;
  return table;
}

}  // namespace

// Tick and date share one container, so the grid places them under a single label. The date box
// gets the plain name, which LoadVehicle uses as the column name, and the tick gets the same name
// plus _on, as in tbrq and tbrq_on.
TForm_wx_clda_add::TickDate AddTickDate(QWidget* owner, vcl::LabelledGrid& g, const char* name, const QString& label) {
  auto* box = new QWidget(owner);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  TForm_wx_clda_add::TickDate d{new QCheckBox(box), NewDateBox(box, name)};
  d.tick->setObjectName(QString(name) + "_on");
  row->addWidget(d.tick);
  row->addWidget(d.date, 1);
  g.Add(label, box);
  return d;
}

// The table holds one handler per caller tag: a second call with the same tag replaces the first,
// and an empty handler removes the entry.
void SetVehicleHandBack(const QString& callerTag, VehicleHandBack handBack) {
  if (handBack) HandBacks().insert(callerTag, std::move(handBack));
  else HandBacks().remove(callerTag);
}

// An unticked date reads as an empty string whatever the date box shows, so "no date" stays
// distinct from today.
QString TForm_wx_clda_add::TickDate::Text() const {
  return tick->isChecked() ? date->date().toString("yyyy-MM-dd") : QString();
}

// Only a valid yyyy-MM-dd text ticks the box. 2024-02-29 is ticked and shown, while an empty text
// or 2023-02-29 unticks it and leaves today in the date box as a starting point.
void TForm_wx_clda_add::TickDate::Set(const QString& stored) {
  const QDate d = QDate::fromString(stored, "yyyy-MM-dd");
  tick->setChecked(d.isValid());
  date->setDate(d.isValid() ? d : QDate::currentDate());
}

TForm_wx_clda_add::TForm_wx_clda_add(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_wx_clda_add");
  setWindowTitle("车辆档案[新增]");
  auto* lay = new QVBoxLayout(this);
  P_clda = new QWidget(this);
  P_clda->setObjectName("P_clda");
  lay->addWidget(P_clda);
  auto* grid = new QGridLayout(P_clda);
  vcl::LabelledGrid g(grid, P_clda, 3);
  cphm_qz = AddLabelledCombo(P_clda, g, "cphm_qz", "车牌前缀:");
  // Without editing, setCurrentText can only pick a prefix already in the list; an unknown one
  // leaves the choice unchanged.
  cphm_qz->setEditable(false);
  cphm_hm = AddLabelledEdit(P_clda, g, "cphm_hm", "号码");
  L_szmrqz = new QPushButton("[设置默认前缀]", P_clda);
  L_szmrqz->setObjectName("L_szmrqz");
  L_szmrqz->setFlat(true);
  g.Add(new QLabel(P_clda), L_szmrqz);
  cphm = AddLabelledEdit(P_clda, g, "cphm", "车牌号码:");
  cphm_jm = AddLabelledEdit(P_clda, g, "cphm_jm", "简码:");
  cphm_jm->setReadOnly(true);
  cx = AddLabelledEdit(P_clda, g, "cx", "车型:");
  cxfl = AddLabelledCombo(P_clda, g, "cxfl", "车型分类:");
  syxz = AddLabelledCombo(P_clda, g, "syxz", "使用性质:");
  cp = AddLabelledCombo(P_clda, g, "cp", "品牌:");
  csys = AddLabelledCombo(P_clda, g, "csys", "车身颜色:");
  fdjh = AddLabelledEdit(P_clda, g, "fdjh", "发动机号:");
  vinh = AddLabelledEdit(P_clda, g, "vinh", "VIN号:");
  dph = AddLabelledEdit(P_clda, g, "dph", "底盘号:");
  khmc = AddLabelledEdit(P_clda, g, "khmc", "客户/单位:");
  khmc_jm = AddLabelledEdit(P_clda, g, "khmc_jm", "拼音简码:");
  khdm = AddLabelledEdit(P_clda, g, "khdm", "客户代码:");
  dz = AddLabelledEdit(P_clda, g, "dz", "地址:");
  lxr = AddLabelledEdit(P_clda, g, "lxr", "联 系 人:");
  lxdh = AddLabelledEdit(P_clda, g, "lxdh", "联系电话:");
  yb = AddLabelledEdit(P_clda, g, "yb", "邮编:");
  khzh = AddLabelledEdit(P_clda, g, "khzh", "开户帐号:");
  khyh = AddLabelledEdit(P_clda, g, "khyh", "开户银行:");
  sh = AddLabelledEdit(P_clda, g, "sh", "税号:");
  xyed = AddLabelledEdit(P_clda, g, "xyed", "信用额度:");
  bdh = AddLabelledEdit(P_clda, g, "bdh", "保单单号:");
  tbdw = AddLabelledCombo(P_clda, g, "tbdw", "投保单位:");
  tbfs = AddLabelledCombo(P_clda, g, "tbfs", "投保方式:");
  tbrq = AddTickDate(P_clda, g, "tbrq", "投保日期:");
  txrq = AddTickDate(P_clda, g, "txrq", "保险到期日期:");
  nsrq = AddTickDate(P_clda, g, "nsrq", "车辆年审日期:");
  jxznsrq = AddTickDate(P_clda, g, "jxznsrq", "驾驶证年审日期:");
  srrq = AddTickDate(P_clda, g, "srrq", "生日提醒日期:");
  ccbh = AddLabelledEdit(P_clda, g, "ccbh", "出厂编号:");
  ccrq = AddTickDate(P_clda, g, "ccrq", "出厂日期:");
  gmrq = AddTickDate(P_clda, g, "gmrq", "购买日期:");
  rq = NewDateBox(P_clda, "rq");
  g.Add("登记日期:", rq);
  // Kept by the form but not shown, so outside the layout.
  bxdqrq = {new QCheckBox(P_clda), NewDateBox(P_clda, "bxdqrq")};
  bxdqrq.tick->setObjectName("bxdqrq_on");
  // LoadVehicle fills bxdqrq and ssqy and Record reads them, so an edit writes their stored values
  // back instead of blanking them.
  ssqy = new QLineEdit(P_clda);
  ssqy->setObjectName("ssqy");
  for (QWidget* w : {static_cast<QWidget*>(bxdqrq.tick), static_cast<QWidget*>(bxdqrq.date),
                     static_cast<QWidget*>(ssqy)})
    w->hide();
  bz = new QPlainTextEdit(P_clda);
  bz->setObjectName("bz");
  bz->setMaximumHeight(60);
  grid->addWidget(new QLabel("备注:", P_clda), g.NextRow() + 1, 0);
  grid->addWidget(bz, g.NextRow() + 1, 1, 1, 5);

  lay->addStretch();
  auto* bar = new QHBoxLayout;
  lay->addLayout(bar);
  bar->addStretch();
  Btn_bc = AddBarButton(bar, "Btn_bc", "保存[F1]");
  SetMainAction(Btn_bc);
  Btn_bcfh = AddBarButton(bar, "Btn_bcfh", "保存返回[F2]", QKeySequence(Qt::Key_F2));
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出[Esc]");

  // The short codes follow every change of text, including setText from LoadVehicle, so neither
  // the load nor Record handles them. A code typed into khmc_jm lasts only until khmc changes
  // again.
  connect(cphm, &QLineEdit::textChanged, this, [this](const QString& t) { cphm_jm->setText(GetPinyinInitials(t)); });
  connect(khmc, &QLineEdit::textChanged, this, [this](const QString& t) { khmc_jm->setText(GetPinyinInitials(t)); });
  auto compose = [this] {
    // Prefix 粤B and number 12345 give 粤B12345, replacing whatever cphm held. The flag is needed
    // because refilling the prefix list fires the same signal as a user's choice.
    if (!loading_) cphm->setText(cphm_qz->currentText() + cphm_hm->text());
  };
  connect(cphm_qz, &QComboBox::currentTextChanged, this, compose);
  connect(cphm_hm, &QLineEdit::textChanged, this, compose);
  connect(L_szmrqz, &QPushButton::clicked, this, &TForm_wx_clda_add::SetDefaultPrefix);
  connect(Btn_bc, &QPushButton::clicked, this, [this] { Save(); });
  connect(Btn_bcfh, &QPushButton::clicked, this, &TForm_wx_clda_add::SaveAndReturn);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  resize(900, 560);
  typing_ = new vcl::TypingWatch(this);
}

// Save tests readOnly_ besides the buttons being off, and reject skips the unsaved question, so a
// viewed file closes at once.
void TForm_wx_clda_add::ShowReadOnly() {
  readOnly_ = true;
  Btn_bc->setEnabled(false);
  Btn_bcfh->setEnabled(false);
}

void TForm_wx_clda_add::reject() {
  if (!readOnly_ && typing_->Dirty() && !vcl::AskLeaveUnsaved(this, [this] { return Save(); })) return;
  // The Save offered by the question may already have closed the form through accept, when a
  // hand-back or the member entry took the vehicle. The form must not be closed a second time.
  if (isVisible()) vcl::Form::reject();
}

// Runs on either side of LoadVehicle: the registered opener loads first, the list's Edit loads
// afterwards. It therefore must keep values already loaded, and resets the dates only while EditId
// is unset.
void TForm_wx_clda_add::FormShow() {
  loading_ = true;
  const std::pair<QComboBox*, const char*> dicts[] = {{csys, "车身颜色"}, {cxfl, "车型分类"}, {syxz, "使用性质"},
                                                      {cp, "厂牌"},       {tbdw, "投保单位"}, {tbfs, "投保方式"}};
  for (const auto& [box, category] : dicts) {
    // Refilling a combo can change its text, so the value loaded earlier is put back, even if the
    // dictionary does not list it.
    const QString kept = box->currentText();
    FillRepairDictCombo(box, category, QString());
    box->setEditText(kept);
  }
  cphm_qz->clear();
  cphm_qz->addItems(PlatePrefixes(Data().Conn));
  if (!EditId) {
    // The default is chosen while loading_ is still set; otherwise the bare prefix would overwrite
    // a plate handed in by the opener.
    const QString prefix = DefaultPlatePrefix(Data().Conn);
    if (!prefix.isEmpty()) cphm_qz->setCurrentText(prefix);
    for (TickDate* d : {&tbrq, &txrq, &nsrq, &ccrq, &gmrq, &jxznsrq, &srrq, &bxdqrq}) d->Set({});
    rq->setDate(QDate::currentDate());
  }
  loading_ = false;
  // The right qx350 covers the whole form, for edits as well as new files.
  if (!UserHolds("qx350")) {
    for (QWidget* w : {static_cast<QWidget*>(Btn_bc), static_cast<QWidget*>(Btn_bcfh), static_cast<QWidget*>(Btn_tc),
                       P_clda})
      w->setEnabled(false);
  }
  cphm->setFocus();
}

// An id with no row returns before EditId is set, so the form stays in adding mode. OldPlate
// remembers the stored plate because the user may change cphm before Save passes both on.
void TForm_wx_clda_add::LoadVehicle(qlonglong id) {
  vcl::Query q(Data().Conn);
  q.SetSQL("select * from RepairCustomer where id = :id").Bind("id", id).Open();
  if (q.IsEmpty()) return;
  EditId = id;
  OldPlate = q.FieldByName("cphm").AsString();
  loading_ = true;
  auto s = [&](const char* c) { return q.FieldByName(c).AsString(); };
  // Object names double as column names here, so renaming a widget breaks its loading. The full
  // plate goes into cphm alone; the prefix and number boxes are not filled from it.
  for (QLineEdit* e : {cphm, cx, fdjh, vinh, dph, khmc, khdm, dz, lxr, lxdh, yb, khzh, khyh, sh, xyed, bdh, ccbh, ssqy})
    e->setText(s(e->objectName().toLatin1().constData()));
  for (QComboBox* c : {cxfl, syxz, cp, csys, tbdw, tbfs}) c->setEditText(s(c->objectName().toLatin1().constData()));
  for (TickDate* d : {&tbrq, &txrq, &nsrq, &ccrq, &gmrq, &jxznsrq, &srrq, &bxdqrq})
    d->Set(s(d->date->objectName().toLatin1().constData()));
  // The registration date is the exception to the naming: rq shows the column car_date. It has no
  // tick, so a missing or unreadable value appears as today.
  const QDate reg = QDate::fromString(s("car_date"), "yyyy-MM-dd");
  rq->setDate(reg.isValid() ? reg : QDate::currentDate());
  bz->setPlainText(s("bz"));
  loading_ = false;
}

// Unticked dates go out as empty strings, while car_date always carries a date. The two pinyin
// codes are not copied.
VehicleRecord TForm_wx_clda_add::Record() const {
  VehicleRecord v;
  v.cphm = cphm->text(), v.cx = cx->text(), v.cxfl = cxfl->currentText(), v.syxz = syxz->currentText();
  v.cp = cp->currentText(), v.csys = csys->currentText(), v.fdjh = fdjh->text(), v.vinh = vinh->text();
  v.dph = dph->text(), v.khmc = khmc->text(), v.khdm = khdm->text(), v.dz = dz->text(), v.lxr = lxr->text();
  v.lxdh = lxdh->text(), v.yb = yb->text(), v.khzh = khzh->text(), v.khyh = khyh->text(), v.sh = sh->text();
  v.xyed = xyed->text(), v.bdh = bdh->text(), v.tbdw = tbdw->currentText(), v.tbfs = tbfs->currentText();
  v.tbrq = tbrq.Text(), v.txrq = txrq.Text(), v.nsrq = nsrq.Text(), v.jxznsrq = jxznsrq.Text();
  v.srrq = srrq.Text(), v.ccbh = ccbh->text(), v.ccrq = ccrq.Text(), v.gmrq = gmrq.Text();
  v.bxdqrq = bxdqrq.Text(), v.ssqy = ssqy->text(), v.bz = bz->toPlainText();
  v.car_date = rq->date().toString("yyyy-MM-dd");
  return v;
}

bool TForm_wx_clda_add::Save() {
  if (readOnly_) return false;
  // The credit limit is stored as typed: a text that is no number would stand there for one.
  if (!CheckTypedAmount(xyed, "信用额度", this)) return false;
  // EditId and OldPlate must still describe the loaded row at this call; they are cleared only
  // once it reports Saved, so a refused save can be corrected and repeated as the same edit.
  const VehicleSave outcome = SaveVehicle(Data().Conn, Record(), EditId, OldPlate, Login().CurUserName);
  if (outcome != VehicleSave::Saved) {
    vcl::ShowInfo(VehicleSaveMessage(outcome), this);
    if (outcome == VehicleSave::EmptyPlate) cphm->setFocus();
    return false;
  }
  // The file is saved: whatever follows adds a new one.
  typing_->Reset();
  EditId.reset();
  OldPlate.clear();
  setWindowTitle("车辆档案[新增]");
  // The handler reads from the form itself, so it has to run while the fields are still filled.
  // This path closes the form and does not call AfterSave.
  if (const auto handBack = HandBacks().value(CallerTag)) {
    handBack(*this);
    accept();
    return true;
  }
  // The member entry (which does not link this module) takes the new plate into its box.
  if (auto* plate = OpenerPlateBox(parentWidget()); plate && CallerTag == "HYGL_KHDA_1") {
    plate->setText(cphm->text());
    accept();
    return true;
  }
  // With nobody taking the vehicle, the form stays open, emptied for another one, and AfterSave
  // lets the opener refresh. The same happens after an edit.
  ClearForNext();
  if (AfterSave) AfterSave();
  return true;
}

// After a failed save the form stays open for the caller Form_wx_wxd; for others reject runs,
// which asks first if there is unsaved typing. A form that Save has already closed is no longer
// visible and is left alone.
void TForm_wx_clda_add::SaveAndReturn() {
  const bool saved = Save();
  if (isVisible() && (saved || CallerTag != "Form_wx_wxd")) reject();
}

void TForm_wx_clda_add::SetDefaultPrefix() {
  const QString prefix = cphm_qz->currentText();
  if (!vcl::AskYesNo(QStringLiteral("您确定要将 [%1] 设置为默认车牌前缀吗？").arg(prefix), this)) return;
  SetDefaultPlatePrefix(Data().Conn, prefix);
  vcl::ShowInfo("设置成功", this);
}

// The prefix is put back after the clearing, while loading_ still holds, so it stays chosen
// without being written into the emptied plate box.
void TForm_wx_clda_add::ClearForNext() {
  const QString prefix = cphm_qz->currentText();
  loading_ = true;
  ClearFormInputs(this);
  cphm_qz->setCurrentText(prefix);
  for (TickDate* d : {&tbrq, &txrq, &nsrq, &ccrq, &gmrq, &jxznsrq, &srrq, &bxdqrq}) d->Set({});
  rq->setDate(QDate::currentDate());
  loading_ = false;
  cphm->setFocus();
}

// Openers that create a form here do so on the stack, and ShowModal holds it until it closes.
// Nothing may keep a pointer to the form after that.
void RegisterForms() {
  AddDemoSeed(&SeedWorkshopDemo);
  RegisterForm("TForm_wx_clda_add", [](const OpenRequest& r) {
    TForm_wx_clda_add f(r.owner);
    f.CallerTag = r.callerTag;
    if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
    if (r.extra.contains("EditId")) f.LoadVehicle(r.extra.value("EditId").toLongLong());
    // Set after LoadVehicle, so a plate or owner passed in wins over the stored one, and before
    // FormShow, which leaves both in place.
    if (r.extra.contains("cphm")) f.cphm->setText(r.extra.value("cphm"));
    // The member entry presets the owner with what its own box holds.
    if (r.extra.contains("khmc")) f.khmc->setText(r.extra.value("khmc"));
    f.FormShow();
    if (r.extra.value("ReadOnly") == "1") f.ShowReadOnly();
    f.ShowModal();
  });
  RegisterForm("TForm_wx_clda_add_mx", [](const OpenRequest& r) {
    TForm_wx_clda_add_mx f(r.owner);
    // Each conversion sets ok afresh, so an absent or non-numeric id leaves its member untouched
    // instead of becoming 0. MemberId 12 without EditId sets only CardGuestId.
    bool ok = false;
    const qlonglong member = r.extra.value("MemberId").toLongLong(&ok);
    if (ok) f.CardGuestId = member;
    const qlonglong edit = r.extra.value("EditId").toLongLong(&ok);
    if (ok) f.EditId = edit;
    f.cphm->setText(r.extra.value("cphm"));
    f.lxr->setText(r.extra.value("lxr"));
    f.lxdh->setText(r.extra.value("lxdh"));
    f.bz->setText(r.extra.value("bz"));
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_wx_clda_excel", [](const OpenRequest& r) { OpenVehicleImport(r.owner); });
  RegisterForm("TForm_wx_clda_phsc", [](const OpenRequest& r) { OpenVehicleBatchDelete(r.owner); });
  RegisterForm("TForm_clda_search", [](const OpenRequest& r) {
    TForm_clda_search f(r.owner);
    f.CallerTag = r.callerTag;
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_wx_clda", [](const OpenRequest& r) {
    TForm_wx_clda f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
  RegisterForm("TForm_wx_clda_show", [](const OpenRequest& r) {
    TForm_wx_clda_show f(r.owner);
    f.ShowPlate = r.extra.value("ShowPlate");
    f.FormShow();
    f.ShowModal();
  });
  // These add the module's other forms, so one call to RegisterForms covers them too.
  RegisterBaseDataForms();
  RegisterOrderForms();
  RegisterWorkshopForms();
  RegisterHistoryForms();
  RegisterLineQueryForms();
  RegisterStatisticsForms();
}

}  // namespace dealer::repair
