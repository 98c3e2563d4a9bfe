// The member detail "会员档案信息" and the consumption details "会员消费明细查询".
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "report/grid_print.h"

namespace dealer::khgl {

using namespace forms;

// ------------------------------------------------------------------ detail

MemberDetailForm::MemberDetailForm(QWidget* parent) : vcl::Form(parent) {
  // Builds a display-only form: the boxes are read-only and the birthday picker is disabled, so
  // nothing here writes back to the member.
  setObjectName("Form_hygl_khda_detail");
  setWindowTitle("会员档案信息");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int n = 0;
  // Places two fields per row: the fourth call has n at 3, giving row 1, columns 2 and 3.
  auto put = [&](const QString& label, QWidget* w) {
    g->addWidget(new QLabel(label, this), n / 2, (n % 2) * 2);
    g->addWidget(w, n / 2, (n % 2) * 2 + 1);
    ++n;
  };
  sr = MakeDatePick(this, "sr");
  sr.tick->setEnabled(false);
  sr.date->setEnabled(false);
  // Each key serves as object name, key in boxes and, apart from "rq", the CustomerMember column
  // that Prepare reads. A field added here therefore needs a column of that name.
  for (auto [column, label] : std::initializer_list<std::pair<const char*, const char*>>{
           {"kh", "会员卡号:"}, {"rq", "办卡日期:"}, {"khdm", "会员编号:"}, {"khlb", "会员类别:"}, {"khmc", "车牌号码:"},
           {"khlb_xs", "会员价等级:"}, {"lxr", "联系人:"}, {"xb", "性别:"}, {"lxdh", "联系电话:"}, {"lxdz", "联系地址:"},
           {"dzyx", "电子邮箱:"}, {"khly", "会员来源:"}, {"qq", "QQ:"}, {"bz", "备注:"}, {"ywy", "经手人:"},
           {"yck", "余额:"}, {"kyjf", "可用积分:"}}) {
    auto* e = new QLineEdit(this);
    e->setObjectName(column);
    e->setReadOnly(true);
    boxes.insert(column, e);
    put(label, e);
    // Slots the birthday in right after the address. The address is the tenth field, so the
    // birthday opens row 5 on the left and the later fields move on by one place.
    if (QString(column) == "lxdz") put("生日:", DatePickBox(this, sr));
  }
  lay->addLayout(g);
  gswz = new QPlainTextEdit(this);
  gswz->setObjectName("gswz");
  gswz->setReadOnly(true);
  gswz->setMaximumHeight(60);
  // This box shows gswz; the single-line box with the same caption shows bz.
  lay->addWidget(new QLabel("备注:", this));
  lay->addWidget(gswz);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  Btn_close = AddBarButton(buttons, "Btn_close", "关闭[Esc]");
  lay->addLayout(buttons);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

// The caller decides the key: from Form_xs_xsd_pos the member is found by up_dm with MemberCode,
// otherwise by GuestId with MemberId. The matching field must be set before this runs.
void MemberDetailForm::Prepare() {
  vcl::Query q(Data().Conn);
  if (CallerTag == "Form_xs_xsd_pos")
    q.SetSQL("select * from CustomerMember where up_dm = :v order by GuestId desc").Bind("v", MemberCode);
  else
    q.SetSQL("select * from CustomerMember where GuestId = :v order by GuestId desc").Bind("v", MemberId);
  q.Open();
  // Resets the birthday before the early return, so that a member who is not found shows no tick
  // and today's date.
  sr.tick->setChecked(false);
  sr.date->setDate(QDate::fromString(Params().TodayText, "yyyy-MM-dd"));
  if (q.Eof()) return;  // a member that is gone: the boxes stay empty
  for (auto it = boxes.begin(); it != boxes.end(); ++it) {
    // The box named rq takes its text from car_rq. yck and kyjf go through Money for a uniform
    // number format; the rest show the field's text as it is.
    const QString column = it.key() == "rq" ? "car_rq" : it.key();
    it.value()->setText(column == "yck" || column == "kyjf" ? Money(Decimal::FromField(q.FieldByName(column)))
                                                            : q.FieldByName(column).AsString());
  }
  gswz->setPlainText(q.FieldByName("gswz").AsString());
  const QDate birthday = QDate::fromString(q.FieldByName("sr").AsString(), "yyyy-MM-dd");
  if (birthday.isValid()) {
    sr.tick->setChecked(true);
    sr.date->setDate(birthday);
  }
}

// ------------------------------------------------------------------ consumption

namespace {
// Shared by RestoreLayout and the display settings form, which must agree on it. Layouts saved
// under another key would not be found.
constexpr auto kConsumptionLayout = "TForm_hygl_khda_xfmx$GridEh_mx1";
}

ConsumptionForm::ConsumptionForm(QWidget* parent) : vcl::Form(parent), Query_mx1(Data().Conn) {
  setObjectName("Form_hygl_khda_xfmx");
  setWindowTitle("会员消费明细查询");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印");
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出");
  Btn_xssz = AddBarButton(bar, "Btn_xssz", "显示设置");
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出");
  bar->addStretch();
  lay->addLayout(bar);
  auto* crit = new QGridLayout;
  int col = 0;
  // Each call uses up two columns of the grid, label then box, and col carries on across calls. It
  // is set back to 0 before the second row is filled.
  auto edit = [&](const char* name, const char* label, int row) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    crit->addWidget(new QLabel(label, this), row, col++);
    crit->addWidget(e, row, col++);
    return e;
  };
  K_kbh = edit("K_kbh", "会员卡号:", 0);
  // The card number cannot be edited here, because it is the fixed condition of every search.
  K_kbh->setEnabled(false);
  K_xm = edit("K_xm", "车牌号码:", 0);
  car_code = edit("car_code", "单号:", 0);
  oper_name = new QComboBox(this);
  oper_name->setObjectName("oper_name");
  oper_name->setEditable(true);
  crit->addWidget(new QLabel("操作员:", this), 0, col++);
  crit->addWidget(oper_name, 0, col++);
  col = 0;
  rq1 = MakeDatePick(this, "rq1");
  rq2 = MakeDatePick(this, "rq2");
  crit->addWidget(new QLabel("开单日期:", this), 1, col++);
  crit->addWidget(DatePickBox(this, rq1), 1, col++);
  crit->addWidget(new QLabel("至", this), 1, col++);
  crit->addWidget(DatePickBox(this, rq2), 1, col++);
  xmmc = edit("xmmc", "项目名称:", 1);
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  crit->addWidget(R_mh, 1, col++);
  crit->addWidget(R_jq, 1, col++);
  auto* row = new QHBoxLayout;
  Btn_cx = vcl::NewButton(this, "Btn_cx", "查询(Ins)", row);
  Btn_qk = vcl::NewButton(this, "Btn_qk", "清空(F4)", row);
  row->addStretch();
  lay->addLayout(crit);
  lay->addLayout(row);
  // The unit price passes false for sum, since adding up prices of different items means nothing;
  // the amount passes true.
  auto money = [](const char* f, const char* t, bool sum) {
    vcl::GridColumn c = Col(f, t);
    c.displayFormat = "0.00";
    if (sum) c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  vcl::GridColumn date = Col("xsrq", "开单日期");
  date.footerKind = vcl::FooterKind::Count;
  vcl::GridColumn qty = Col("xssl", "数量");
  qty.footerKind = vcl::FooterKind::Sum;
  GridEh_mx1 = vcl::NewDataGrid(this, "GridEh_mx1", &Query_mx1,
                                {date, Col("car_code", "单号", 130), Col("kh", "会员卡号"), Col("khmc", "车牌号码"),
                                 Col("lxr", "联系人"), Col("pjmc", "项目名称", 140), qty, money("xsdj", "单价", false),
                                 money("xsje", "金额", true), Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  GridEh_mx1->SetFooterVisible(true);
  lay->addWidget(GridEh_mx1);
  resize(1100, 600);
  connect(Btn_cx, &QPushButton::clicked, this, &ConsumptionForm::Search);
  connect(Btn_qk, &QPushButton::clicked, this, &ConsumptionForm::Clear);
  connect(Btn_dy, &QPushButton::clicked, this, &ConsumptionForm::Print);
  connect(Btn_dc, &QPushButton::clicked, this, [this] { ExportList(GridEh_mx1, this); });
  connect(Btn_xssz, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TFrm_ColSelect", .callerTag = kConsumptionLayout, .owner = this}); });
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  DisableUntilBuilt(Btn_xssz, "TFrm_ColSelect");
}

// Stops Ctrl+Delete on the detail grid; the base class handles everything else.
bool ConsumptionForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (receiver == GridEh_mx1 && forms::IsCtrlDelete(e)) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// The card number has to be in K_kbh before this runs. The criteria are cleared ahead of the first
// search, so it is not narrowed by an operator that filling the combo may have selected.
void ConsumptionForm::Prepare() {
  FillUserCombo(oper_name);
  oper_name->setCurrentIndex(-1);
  GridEh_mx1->RestoreLayout(vcl::GridLayoutFile(), kConsumptionLayout);
  Clear();
  Search();
}

// Starts from the card condition and adds the others with "and". The conditions and their values
// grow side by side in where and p, so p is bound only once both are complete. One exact or fuzzy
// setting applies to the four text criteria alike.
void ConsumptionForm::Search() {
  const bool exact = R_jq->isChecked();
  QStringList where{"kh = :kh"};
  vcl::Params p;
  p.Set("kh", K_kbh->text());
  AddMatch(where, p, {"khmc"}, K_xm->text(), exact, "khmc");
  AddMatch(where, p, {"pjmc"}, xmmc->text(), exact, "pjmc");
  AddMatch(where, p, {"car_code"}, car_code->text(), exact, "car_code");
  AddMatch(where, p, {"oper_name"}, oper_name->currentText(), exact, "oper_name");
  AddDateRange(where, p, "xsrq", rq1, rq2);
  Query_mx1.SetSQL("select * from V_Hyda_Xfmx where " + where.join(" and ") + " order by xsrq desc");
  Query_mx1.Bind(p);
  Query_mx1.Open();
  GridEh_mx1->setFocus();
}

// Leaves the card number and the match mode as they are and does not search again; the grid keeps
// its rows until the next search.
void ConsumptionForm::Clear() {
  for (QLineEdit* e : {K_xm, car_code, xmmc}) e->clear();
  oper_name->setCurrentIndex(-1);
  // The combo is editable, so it can hold typed text while its index is already -1. Setting -1
  // again changes nothing in that case, and the text has to be emptied separately.
  oper_name->setEditText(QString());
  for (DatePick* d : {&rq1, &rq2}) {
    d->date->setDate(QDate::currentDate());
    d->tick->setChecked(false);
  }
}

// Does nothing when no result is open or it has no rows. Otherwise it previews the grid under a
// title led by the card number, such as "8001 会员消费明细".
void ConsumptionForm::Print() {
  if (!Query_mx1.Active() || Query_mx1.IsEmpty()) return;
  report::PreviewGrid(*GridEh_mx1, K_kbh->text() + " 会员消费明细", this);
}

}  // namespace dealer::khgl
