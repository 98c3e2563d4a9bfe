// The appointment list, reminders, entry and handling windows.
#include "dealer/khgl/appointment_forms.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/rights.h"
#include "dealer/session.h"
#include "report/grid_print.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

namespace {
QLineEdit* NamedEdit(QWidget* owner, const char* name) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(name);
  return e;
}
QComboBox* NamedCombo(QWidget* owner, const char* name) {
  auto* c = new QComboBox(owner);
  c->setObjectName(name);
  return c;
}
}  // namespace

// ------------------------------------------------------------------ list and reminders

AppointmentListForm::AppointmentListForm(bool reminders, QWidget* parent)
    : vcl::Form(parent), Query_khda(Data().Conn), reminders_(reminders) {
  setObjectName(reminders ? "Form_khgl_khda_reserve_tx" : "Form_khgl_khda_reserve");
  setWindowTitle(reminders ? "预约提醒" : "预约管理");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  auto tool = [&](const char* name, const QString& text) {
    QPushButton* b = AddBarButton(bar, name, text);
    b->setFlat(true);
    return b;
  };
  if (!reminders) {
    Btn_xz = tool("Btn_xz", "新增");
    Btn_xg = tool("Btn_xg", "修改");
    Btn_sc = tool("Btn_sc", "删除");
    Btn_cl = tool("Btn_cl", "处理");
  }
  Btn_dy = tool("Btn_dy", "打印");
  Btn_dc = tool("Btn_dc", "导出");
  Btn_tc = tool("Btn_tc", "退出");
  bar->addStretch();
  lay->addLayout(bar);

  auto* crit = new QGridLayout;
  vcl::LabelledGrid g(crit, this, 4);
  khmc = NamedEdit(this, "khmc");
  RefuseForbiddenChars(khmc);
  xmmc = NamedEdit(this, "xmmc");
  lxdh = NamedEdit(this, "lxdh");
  gzr = NamedCombo(this, "gzr");
  vcl::KeepRoomFor(gzr, 10);
  B_1 = vcl::NewButton(this, "B_1", "...");
  B_1->setToolTip("快捷键：Ins");
  B_3 = vcl::NewButton(this, "B_3", "...");
  auto withButton = [&](QWidget* box, QPushButton* b) {
    auto* w = new QWidget(this);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(box);
    h->addWidget(b);
    return w;
  };
  g.Add("车牌号码:", withButton(khmc, B_1));
  g.Add("服务项目:", withButton(xmmc, B_3));
  g.Add("联系电话:", lxdh);
  g.Add("经手人:", gzr);
  rq1_1 = MakeDatePick(this, "rq1_1");
  rq2_1 = MakeDatePick(this, "rq2_1");
  auto* dates = new QHBoxLayout;
  dates->addWidget(new QLabel("预约日期:", this));
  dates->addWidget(DatePickBox(this, rq1_1));
  dates->addWidget(new QLabel("至", this));
  dates->addWidget(DatePickBox(this, rq2_1));
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  dates->addWidget(R_mh);
  dates->addWidget(R_jq);
  if (!reminders) {
    R_1 = new QRadioButton("未处理", this);
    R_1->setObjectName("R_1");
    R_2 = new QRadioButton("已处理", this);
    R_2->setObjectName("R_2");
    R_3 = new QRadioButton("全部", this);
    R_3->setObjectName("R_3");
    auto* status = new QButtonGroup(this);
    for (QRadioButton* r : {R_1, R_2, R_3}) {
      status->addButton(r);
      dates->addWidget(r);
      connect(r, &QRadioButton::clicked, this, &AppointmentListForm::StatusClicked);
    }
    R_1->setChecked(true);
  }
  Btn_search = vcl::NewButton(this, "Btn_search", "查询(Ins)", dates);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空(F4)", dates);
  dates->addStretch();
  lay->addLayout(crit);
  lay->addLayout(dates);

  vcl::GridColumn date = Col("rq", "预约日期", 90);
  date.footerKind = vcl::FooterKind::Count;
  QVector<vcl::GridColumn> cols;
  if (reminders) {
    cols << date << Col("sj", "预约时间") << Col("khmc", "车牌号码") << Col("kh", "会员卡号") << Col("lxr", "联系人")
         << Col("lxdh", "联系电话", 100) << Col("gzr", "经手人") << Col("xmmc", "服务项目", 120)
         << Col("cw", "维修车间") << Col("bz", "备注", 120) << Col("oper_name", "操作员")
         << Col("oper_time", "操作时间", 140);
  } else {
    // The reason, handler and time of the handling stand twice: the first three show with
    // "已处理", the last three with the other two states.
    cols << vcl::Ticked(Col("sel_cl", "处理", 40)) << date << Col("sj", "预约时间") << Col("sjcd", "用时长度")
         << Col("jssj", "结束时间") << Col("gzr", "经手人") << Col("khmc", "车牌号码") << Col("kh", "会员卡号")
         << Col("lxdh", "联系电话", 100) << Col("xmmc", "服务项目", 120) << Col("cl_bz", "处理原因", 120)
         << Col("cl_name", "处理人") << Col("cl_time", "处理时间", 140) << Col("bz", "备注", 120)
         << Col("oper_name", "操作员") << Col("oper_time", "操作时间", 140) << Col("cl_bz", "处理原因", 120)
         << Col("cl_name", "处理人") << Col("cl_time", "处理时间", 140);
  }
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  GridEh_khda->SetFooterVisible(true);
  lay->addWidget(GridEh_khda);
  resize(1200, 620);

  connect(Btn_search, &QPushButton::clicked, this, &AppointmentListForm::Search);
  connect(Btn_qk, &QPushButton::clicked, this, &AppointmentListForm::Clear);
  connect(Btn_dy, &QPushButton::clicked, this, &AppointmentListForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, &AppointmentListForm::Export);
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  const QString tag = objectName();
  connect(B_1, &QPushButton::clicked, this,
          [this, tag] { OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = tag, .owner = this}); });
  connect(B_3, &QPushButton::clicked, this,
          [this, tag] { OpenForm({.formClass = "TForm_fw_fwxm_search", .callerTag = tag, .owner = this}); });
  DisableUntilBuilt(B_3, "TForm_fw_fwxm_search");
  AddShortcut(Qt::Key_Insert, Btn_search);
  if (!reminders) {
    connect(Btn_xz, &QPushButton::clicked, this, &AppointmentListForm::Add);
    connect(Btn_xg, &QPushButton::clicked, this, &AppointmentListForm::Edit);
    connect(Btn_sc, &QPushButton::clicked, this, &AppointmentListForm::Delete);
    connect(Btn_cl, &QPushButton::clicked, this, &AppointmentListForm::Handle);
    connect(GridEh_khda, &QAbstractItemView::doubleClicked, this, &AppointmentListForm::Edit);
    connect(GridEh_khda->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &AppointmentListForm::FollowSelectedRow);
    AddShortcut(Qt::Key_F5, Btn_cl);
  }
}

void AppointmentListForm::Prepare() {
  if (reminders_) {
    SetSpeedButtonRight(Btn_dy, nullptr, "qx2382");
    SetSpeedButtonRight(Btn_dc, nullptr, "qx2383");
    SetXpBitBtnRight(Btn_search, nullptr, "qx2381");
  } else {
    SetSpeedButtonRight(Btn_xz, nullptr, "qx2362");
    SetSpeedButtonRight(Btn_xg, nullptr, "qx2363");
    SetSpeedButtonRight(Btn_sc, nullptr, "qx2364");
    SetSpeedButtonRight(Btn_dy, nullptr, "qx2365");
    SetSpeedButtonRight(Btn_dc, nullptr, "qx2366");
    SetXpBitBtnRight(Btn_search, nullptr, "qx2361");
  }
  SetDatesToday(false);
  FillHandlerCombo(Data().Conn, gzr, reminders_ ? "经手人" : "美容师");
  gzr->setCurrentIndex(-1);
  if (!reminders_) StatusClicked();  // "未处理": its columns, then the search
  else Search();
  khmc->setFocus();
}

void AppointmentListForm::SetDatesToday(bool tick) {
  for (DatePick* d : {&rq1_1, &rq2_1}) {
    d->date->setDate(QDate::currentDate());
    d->tick->setChecked(tick);
  }
}

void AppointmentListForm::StatusClicked() {
  const bool handled = R_2->isChecked();
  SetDatesToday(!R_1->isChecked());
  // Logical column numbers of the list's grid, as laid out in the constructor.
  enum { kItem = 9, kReason1 = 10, kHandler1 = 11, kTime1 = 12, kOperTime = 15, kReason2 = 16, kHandler2 = 17,
         kTime2 = 18 };
  for (int c : {kItem, kReason1, kHandler1, kTime1}) GridEh_khda->ColumnRef(c).visible = handled;
  for (int c : {kOperTime, kReason2, kHandler2, kTime2}) GridEh_khda->ColumnRef(c).visible = !handled;
  GridEh_khda->ApplyColumns();
  Search();
}

void AppointmentListForm::Run(const AppointmentCriteria& c) {
  vcl::Params p;
  Query_khda.SetSQL(AppointmentListSql(c, &p));
  Query_khda.Bind(p);
  Query_khda.Open();
  FollowSelectedRow();
}

void AppointmentListForm::Search() {
  AppointmentCriteria c;
  c.kind = ReserveKind;
  c.plate = khmc->text();
  c.item = xmmc->text();
  c.phone = lxdh->text();
  c.handler = gzr->currentText();
  c.exact = R_jq->isChecked();
  c.from = rq1_1.Checked() ? rq1_1.Text() : QString();
  c.to = rq2_1.Checked() ? rq2_1.Text() : QString();
  c.reminders = reminders_;
  if (!reminders_)
    c.status = R_1->isChecked()   ? AppointmentCriteria::Status::Open
               : R_2->isChecked() ? AppointmentCriteria::Status::Handled
                                  : AppointmentCriteria::Status::All;
  Run(c);
}

void AppointmentListForm::car_fresh() {
  if (ReopenKeepingRow(Query_khda, GridEh_khda)) {
    FollowSelectedRow();
    return;
  }
  AppointmentCriteria c;
  c.kind = ReserveKind;
  c.status = AppointmentCriteria::Status::All;
  Run(c);
}

void AppointmentListForm::Clear() {
  ClearFormInputs(this);
  SetDatesToday(false);
  if (R_1 && !R_1->isChecked() && !R_2->isChecked() && !R_3->isChecked()) R_1->setChecked(true);
}

bool AppointmentListForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (e->key() == Qt::Key_F4) {
    for (QLineEdit* box : {khmc, xmmc, lxdh}) box->clear();
    gzr->setCurrentIndex(-1);
    rq1_1.date->setDate(QDate::currentDate());
    rq2_1.date->setDate(QDate::currentDate());
    khmc->setFocus();
    return true;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && receiver == GridEh_khda && !reminders_) {
    Edit();
    return true;
  }
  return ListWindowKey(receiver, e, khmc, GridEh_khda, GridEh_khda) || vcl::Form::KeyPreview(receiver, e);
}

bool AppointmentListForm::CurrentRow() {
  if (!HasRows()) return false;
  Query_khda.MoveTo(std::max(0, GridEh_khda->CurrentSourceRow()));
  return true;
}

void AppointmentListForm::FollowSelectedRow() {
  if (!Btn_cl) return;
  const bool handled = CurrentRow() && Query_khda.FieldByName("sel_cl").AsString() == "1";
  Btn_cl->setText(handled ? "取消" : "处理");
}

void AppointmentListForm::Add() {
  AppointmentEntryForm f(this);
  f.ReserveKind = ReserveKind;
  f.setWindowTitle("预约管理[新增]");
  f.Prepare();
  f.ShowModal();
}

void AppointmentListForm::Edit() {
  if (!HoldsRight(Login().CurUserRights, "qx2363") || !CurrentRow()) return;
  AppointmentEntryForm f(this);
  f.ReserveKind = ReserveKind;
  f.setWindowTitle("预约管理[修改]");
  f.FillFrom(Query_khda);
  f.Prepare();
  f.ShowModal();
}

void AppointmentListForm::Delete() {
  if (!CurrentRow()) return;
  if (vcl::MsgBox("您确定要删除此条记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) !=
      vcl::MsgResult::Yes)
    return;
  try {
    DeleteAppointment(Data().Conn, Query_khda.FieldByName("id").AsString().toLongLong());
  } catch (const vcl::DbError& ex) {
    vcl::ShowInfo(ex.Message(), this);
    return;
  }
  car_fresh();
}

void AppointmentListForm::Handle() {
  if (!CurrentRow()) return;
  const qlonglong id = Query_khda.FieldByName("id").AsString().toLongLong();
  const QString what = Query_khda.FieldByName("khmc").AsString() + " (" + Query_khda.FieldByName("rq").AsString() +
                       " " + Query_khda.FieldByName("sj").AsString() + ")";
  if (Query_khda.FieldByName("sel_cl").AsString() != "1") {
    AppointmentHandleForm f(id, what, this);
    f.ShowModal();
    return;
  }
  if (!vcl::AskYesNo("您确定要取消 " + what + " 预约处理吗？", this)) return;
  try {
    UnhandleAppointment(Data().Conn, id);
  } catch (const vcl::DbError& ex) {
    vcl::ShowInfo(ex.Message(), this);
    return;
  }
  vcl::MsgBox("     取消_预约处理成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  car_fresh();
}

void AppointmentListForm::Print() {
  if (!HasRows()) return;  // the reminders print as the list does, rather than a button that does nothing
  report::PreviewGrid(*GridEh_khda, windowTitle(), this);
}

void AppointmentListForm::Export() {
  if (HasRows()) ExportList(GridEh_khda, this);
}

// ------------------------------------------------------------------ entry

AppointmentEntryForm::AppointmentEntryForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_khgl_khda_reserve_add");
  setWindowTitle("预约管理[新增]");
  auto* lay = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this, 2);
  khmc = NamedEdit(this, "khmc");
  RefuseForbiddenChars(khmc);
  B_1 = vcl::NewButton(this, "B_1", "...");
  auto* plateRow = new QWidget(this);
  auto* h = new QHBoxLayout(plateRow);
  h->setContentsMargins(0, 0, 0, 0);
  h->addWidget(khmc);
  h->addWidget(B_1);
  g.Add("车牌号码:", plateRow);
  lxdh = NamedEdit(this, "lxdh");
  g.Add("联系电话:", lxdh);
  xmmc = NamedEdit(this, "xmmc");
  SpeedButton1 = vcl::NewButton(this, "SpeedButton1", "...");
  auto* itemRow = new QWidget(this);
  auto* hi = new QHBoxLayout(itemRow);
  hi->setContentsMargins(0, 0, 0, 0);
  hi->addWidget(xmmc);
  hi->addWidget(SpeedButton1);
  g.Add("服务项目:", itemRow);
  gzr = NamedCombo(this, "gzr");
  g.Add("经手人:", gzr);
  rq = new QDateEdit(QDate::currentDate(), this);
  rq->setObjectName("rq");
  rq->setDisplayFormat("yyyy-MM-dd");
  g.Add("预约日期:", rq);
  sj = new QTimeEdit(this);
  sj->setObjectName("sj");
  sj->setDisplayFormat("HH:mm:ss");
  g.Add("预约时间:", sj);
  sjcd = NamedEdit(this, "sjcd");
  auto* lengthRow = new QWidget(this);
  auto* hl = new QHBoxLayout(lengthRow);
  hl->setContentsMargins(0, 0, 0, 0);
  hl->addWidget(sjcd);
  hl->addWidget(new QLabel("(分钟)", this));
  g.Add("用时长度:", lengthRow);
  jssj = new QTimeEdit(this);
  jssj->setObjectName("jssj");
  jssj->setDisplayFormat("HH:mm:ss");
  g.Add("结束时间:", jssj);
  bz = NamedEdit(this, "bz");
  g.Add("备注:", bz);
  lay->addLayout(grid);
  AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(Btn_save, &QPushButton::clicked, this, &AppointmentEntryForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  connect(sj, &QTimeEdit::timeChanged, this, &AppointmentEntryForm::RecomputeEnd);
  connect(sjcd, &QLineEdit::textChanged, this, &AppointmentEntryForm::RecomputeEnd);
  connect(B_1, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = "Form_khgl_khda_reserve_add", .owner = this});
  });
  connect(SpeedButton1, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_fw_fwxm_search", .callerTag = "Form_khgl_khda_reserve_add", .owner = this});
  });
  DisableUntilBuilt(SpeedButton1, "TForm_fw_fwxm_search");
}

void AppointmentEntryForm::FillFrom(const vcl::Query& row) {
  EditId = row.FieldByName("id").AsString();
  rq->setDate(QDate::fromString(row.FieldByName("rq").AsString(), "yyyy-MM-dd"));
  MemberCard = row.FieldByName("kh").AsString();
  MemberCode = row.FieldByName("updm_khid").AsString();
  ServiceItemId = row.FieldByName("updm_xmid").AsString();
  sj->setTime(QTime::fromString(row.FieldByName("sj").AsString(), "hh:mm:ss"));
  sjcd->setText(row.FieldByName("sjcd").AsString());
  jssj->setTime(QTime::fromString(row.FieldByName("jssj").AsString(), "hh:mm:ss"));
  khmc->setText(row.FieldByName("khmc").AsString());
  lxdh->setText(row.FieldByName("lxdh").AsString());
  xmmc->setText(row.FieldByName("xmmc").AsString());
  editHandler_ = row.FieldByName("gzr").AsString();
  bz->setText(row.FieldByName("bz").AsString());
}

void AppointmentEntryForm::Prepare() {
  if (EditId.isEmpty()) {
    rq->setDate(QDate::currentDate());
    sj->setTime(QTime::currentTime());
  }
  FillHandlerCombo(Data().Conn, gzr);
  if (!EditId.isEmpty()) {
    gzr->addItem(editHandler_);
    gzr->setCurrentIndex(gzr->count() - 1);
  }
  RecomputeEnd();
}

void AppointmentEntryForm::RecomputeEnd() {
  if (sjcd->text().trimmed().isEmpty()) return;
  const QString end = EndTime(sj->time().toString("hh:mm:ss"), sjcd->text());
  if (!end.isEmpty()) jssj->setTime(QTime::fromString(end, "hh:mm:ss"));
}

bool AppointmentEntryForm::Save() {
  Appointment a;
  a.id = EditId.toLongLong();
  a.kind = ReserveKind;
  a.date = rq->date().toString("yyyy-MM-dd");
  a.start = sj->time().toString("hh:mm:ss");
  a.length = sjcd->text().trimmed();
  a.end = jssj->time().toString("hh:mm:ss");
  a.memberCard = MemberCard;
  a.memberCode = MemberCode;
  a.itemCode = ServiceItemId;
  a.plate = khmc->text().trimmed();
  a.phone = lxdh->text().trimmed();
  a.item = xmmc->text().trimmed();
  a.handler = gzr->currentText().trimmed();
  a.remark = bz->text();
  if (const AppointmentRefusal r = CheckAppointment(a); !r.field.isEmpty()) {
    vcl::ShowInfo(r.message, this);
    if (auto* w = findChild<QWidget*>(r.field)) w->setFocus();
    return false;
  }
  try {
    SaveAppointment(Data().Conn, a);
  } catch (const vcl::DbError& e) {
    // Rolled back: the clerk is told, and the window stays open as it was for another save.
    vcl::ShowInfo(e.Message(), this);
    return false;
  }
  ClearFormInputs(this);
  MemberCard.clear();
  ServiceItemId.clear();
  MemberCode.clear();
  sj->setFocus();
  RunHandler(FindForm("Form_khgl_khda_reserve"), "car_fresh");
  if (!EditId.isEmpty()) accept();
  return true;
}

// ------------------------------------------------------------------ handling

AppointmentHandleForm::AppointmentHandleForm(qlonglong id, const QString& title, QWidget* parent)
    : vcl::Form(parent), id_(id) {
  setObjectName("Form_khgl_khda_reserve_cl");
  setWindowTitle("预约处理");
  auto* lay = new QVBoxLayout(this);
  L_title = new QLabel(title, this);
  L_title->setObjectName("L_title");
  lay->addWidget(L_title);
  auto* grid = new QGridLayout;
  vcl::LabelledGrid g(grid, this);
  sel_clbz = NamedCombo(this, "sel_clbz");
  vcl::Query q(Data().Conn);
  q.SetSQL("select mc from DataDictionary where lb = :lb order by mc").Bind("lb", "预约处理原因");
  q.Open();
  for (; !q.Eof(); q.Next()) sel_clbz->addItem(q.FieldByName("mc").AsString());
  sel_clbz->setCurrentIndex(-1);
  g.Add("选择原因:", sel_clbz);
  cl_bz = new QPlainTextEdit(this);
  cl_bz->setObjectName("cl_bz");
  cl_bz->setMaximumHeight(80);
  g.Add("处理原因:", cl_bz);
  lay->addLayout(grid);
  AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(sel_clbz, &QComboBox::activated, this, [this](int i) { cl_bz->setPlainText(sel_clbz->itemText(i)); });
  connect(Btn_save, &QPushButton::clicked, this, &AppointmentHandleForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  sel_clbz->setFocus();
}

bool AppointmentHandleForm::Save() {
  const QString reason = cl_bz->toPlainText().trimmed();
  if (reason.isEmpty()) {
    vcl::ShowInfo("处理原因不能为空！", this);
    cl_bz->setFocus();
    return false;
  }
  try {
    HandleAppointment(Data().Conn, id_, reason);
  } catch (const vcl::DbError& ex) {
    vcl::ShowInfo(ex.Message(), this);
    return false;
  }
  vcl::MsgBox("     预约处理成功     ", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, "提示");
  RunHandler(FindForm("Form_khgl_khda_reserve"), "car_fresh");
  accept();
  return true;
}

// ------------------------------------------------------------------ registration

void RegisterAppointmentForms() {
  auto list = [](bool reminders) {
    return [reminders](const OpenRequest& r) {
      AppointmentListForm f(reminders, r.owner);
      f.ReserveKind = r.extra.value("ReserveType", "预约");
      f.Prepare();
      f.ShowModal();
    };
  };
  RegisterForm("TForm_khgl_khda_reserve", list(false));
  RegisterForm("TForm_khgl_khda_reserve_tx", list(true));
  RegisterForm("TForm_khgl_khda_reserve_add", [](const OpenRequest& r) {
    AppointmentEntryForm f(r.owner);
    f.ReserveKind = r.extra.value("ReserveType", "预约");
    f.MemberCard = r.extra.value("MemberCard");
    f.MemberCode = r.extra.value("MemberCode");
    f.Prepare();
    if (r.extra.contains("khmc")) f.khmc->setText(r.extra.value("khmc"));
    if (r.extra.contains("lxdh")) f.lxdh->setText(r.extra.value("lxdh"));
    f.ShowModal();
  });
}

}  // namespace dealer::khgl
