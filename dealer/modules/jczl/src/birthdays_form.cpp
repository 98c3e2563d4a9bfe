// "会员生日提醒": the members' birthday search.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/jczl/forms.h"
#include "dealer/programs.h"
#include "dealer/reminders.h"

namespace dealer::jczl {

// Runs the members' birthday search as a modal dialog over CustomerMember. FormShow sets both
// dates to today and calls Search, which builds the SQL from the boxes and reopens Query_khda, the
// query GridEh_khda shows. Printing, export and the SMS button work from that open query, so they
// cover the last search run and not criteria typed since. RegisterBirthdays ties the dialog to its
// form name and calls FormShow before ShowModal.
TForm_khgl_khda_srtx::TForm_khgl_khda_srtx(QWidget* parent) : vcl::Form(parent), Query_khda(Data().Conn) {
  setObjectName("Form_khgl_khda_srtx");
  setWindowTitle("会员生日提醒");
  auto* lay = new QVBoxLayout(this);
  auto* crit = new QGridLayout;
  lay->addLayout(crit);
  vcl::LabelledGrid fields(crit, this, 5);
  khmc = AddLabelledEdit(this, fields, "khmc", "车牌号码:");
  kh = AddLabelledEdit(this, fields, "kh", "会员卡号:");
  lxdh = AddLabelledEdit(this, fields, "lxdh", "联系电话:");
  lxr = AddLabelledEdit(this, fields, "lxr", "联系人:");
  xb = new QComboBox(this);
  xb->setObjectName("xb");
  xb->addItems({"", "男", "女"});
  fields.Add("性别:", xb);
  auto* row = new QHBoxLayout;
  lay->addLayout(row);
  R_mh = new QRadioButton("模", this);
  R_jq = new QRadioButton("精", this);
  R_mh->setChecked(true);
  row->addWidget(R_mh);
  row->addWidget(R_jq);
  row->addWidget(new QLabel("生日日期:", this));
  // Adds a tick box and a month-day editor to the row. The tick goes out through the reference and
  // the editor is returned, so rq1_on and rq2_on are set by these calls.
  auto date = [&](const char* name, QCheckBox*& tick) {
    tick = new QCheckBox(this);
    tick->setChecked(true);
    row->addWidget(tick);
    auto* d = new QDateEdit(this);
    d->setObjectName(name);
    d->setDisplayFormat("MM-dd");
    row->addWidget(d);
    return d;
  };
  rq1_1 = date("rq1_1", rq1_on);
  row->addWidget(new QLabel("至", this));
  rq2_1 = date("rq2_1", rq2_on);
  Btn_search = AddBarButton(row, "Btn_search", "查询(Ins)", QKeySequence(Qt::Key_Insert));
  Btn_qk = AddBarButton(row, "Btn_qk", "清空(F4)");
  Btn_xg = AddBarButton(row, "Btn_xg", "发短信");
  Btn_dy = AddBarButton(row, "Btn_dy", "打印");
  Btn_dc = AddBarButton(row, "Btn_dc", "导出");
  Btn_tc = AddBarButton(row, "Btn_tc", "退出");
  row->addStretch();
  auto col = [](const char* f, const char* t) {
    vcl::GridColumn c;
    c.fieldName = f;
    c.title = t;
    c.width = 90;
    return c;
  };
  QVector<vcl::GridColumn> cols = {col("car_rq", "登记日期"), col("khdm", "顾客编号"), col("khmc", "车牌号码"),
                                   col("kh", "会员卡号"),     col("xb", "性别"),       col("sr", "生日"),
                                   col("lxr", "联系人"),      col("lxdh", "联系电话"), col("lxdz", "联系地址"),
                                   col("bz", "备注"),         col("oper_name", "操作员"), col("oper_time", "操作时间")};
  cols[0].footerKind = vcl::FooterKind::Count;
  GridEh_khda = vcl::NewDataGrid(this, "GridEh_khda", &Query_khda, cols);
  lay->addWidget(GridEh_khda, 1);
  resize(1000, 520);
  connect(Btn_search, &QPushButton::clicked, this, &TForm_khgl_khda_srtx::Search);
  // Dates and ticks are set after the clearing so that they end up at today and ticked. The list
  // itself is not searched again here.
  connect(Btn_qk, &QPushButton::clicked, this, [this] {
    ClearFormInputs(this);
    rq1_1->setDate(QDate::currentDate());
    rq2_1->setDate(QDate::currentDate());
    rq1_on->setChecked(true);
    rq2_on->setChecked(true);
  });
  // "发短信" hands the mobile numbers of the members listed to the SMS platform.
  connect(Btn_xg, &QPushButton::clicked, this, [this] { SendSmsTo(MobileNumbers(), this); });
  connect(Btn_dy, &QPushButton::clicked, this, [this] { PrintList(this, Query_khda, *GridEh_khda); });
  connect(Btn_dc, &QPushButton::clicked, this, [this] { ExportList(this, Query_khda, *GridEh_khda); });
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
}

// Query_khda is a member and is destroyed before the child widgets, so the grid must let go of it
// first.
TForm_khgl_khda_srtx::~TForm_khgl_khda_srtx() { GridEh_khda->SetQuery(nullptr); }

// With both ends at today, the first list holds the members whose birthday is today.
void TForm_khgl_khda_srtx::FormShow() {
  rq1_1->setDate(QDate::currentDate());
  rq2_1->setDate(QDate::currentDate());
  rq1_on->setChecked(true);
  rq2_on->setChecked(true);
  Search();
  khmc->setFocus();
}

void TForm_khgl_khda_srtx::Search() {
  const bool exact = R_jq->isChecked();
  QString sql = "select * from CustomerMember where Del = '0' and up_dm <> 'A0'";
  vcl::Params p;
  // An empty box adds no condition. The column name goes into the SQL text and must stay a literal
  // from this code, while the typed text is bound. For kh with "12", 模 gives "kh like :c_kh" with
  // %12%, and 精 gives "kh = :c_kh" with 12.
  auto crit = [&](const QString& column, const QString& text) {
    if (text.isEmpty()) return;
    sql += QStringLiteral(" and %1 %2 :c_%1").arg(column, exact ? "=" : "like");
    p.Set("c_" + column, exact ? text : "%" + text + "%");
  };
  crit("khmc", khmc->text());
  crit("kh", kh->text());
  crit("lxdh", lxdh->text());
  crit("lxr", lxr->text());
  crit("xb", xb->currentText());
  // Only month and day are passed on, 5 March as "03-05", so the year held by the editor has no
  // effect. An unticked end is passed as an empty string.
  const BirthdayCondition b = BirthdaySpan("sr", rq1_on->isChecked() ? rq1_1->date().toString("MM-dd") : QString(),
                                           rq2_on->isChecked() ? rq2_1->date().toString("MM-dd") : QString());
  sql += " and " + b.sql;
  // The span's own parameters join the same set, so their names must not clash with the c_ names
  // above.
  for (const auto& [n, v] : b.params.Named()) p.Set(n, v);
  Query_khda.SetSQL(sql + " order by GuestId desc").Bind(p).Open();
}

// Numbers that fail IsSmsNumber are left out, and a number shared by two members appears twice.
// Without the lxdh column the list is empty.
QStringList TForm_khgl_khda_srtx::MobileNumbers() const {
  // The members' contact number (its box says "11位数字,发短信号码"), in list order.
  QStringList out;
  const int column = Query_khda.FieldIndex("lxdh");
  if (column < 0) return out;
  for (int row = 0; row < Query_khda.RecordCount(); ++row) {
    const QString number = Query_khda.Value(row, column).toString();
    if (IsSmsNumber(number)) out << number;
  }
  return out;
}

void RegisterBirthdays() {
  RegisterForm("TForm_khgl_khda_srtx", [](const OpenRequest& r) {
    TForm_khgl_khda_srtx f(r.owner);
    f.FormShow();
    f.ShowModal();
  });
}

}  // namespace dealer::jczl
