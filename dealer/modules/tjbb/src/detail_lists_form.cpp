// The business detail lists: the windows, prints and the repair order drill-down.
#include "dealer/tjbb/detail_lists_form.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "preset_button.h"
#include "dealer/form_registry.h"
#include "dealer/khgl/forms.h"
#include "dealer/params.h"
#include "dealer/repair/order_form.h"
#include "dealer/session.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::tjbb {

namespace {

// Shows four business detail lists through one window class; the DetailList value given to the
// constructor picks the captions, the grid columns, the statement and the report template.
// Searching fills the grid's query, while printing runs the statement again on a second query and
// leaves the grid as it was. In the combined list a double click on a repair row opens its order.
// The registry entries make a window, call FormShow, then pass it to the runner held here or run
// it modally.
std::function<void(DetailListForm&)> g_runner;

struct FormDef {
  // The pointers refer to string literals, so the struct can be returned and copied freely.
  const char *formClass, *name, *caption, *templ;
};
// Beauty leaves the switch for the return at the end, which also serves any value without a case.
FormDef DefOf(DetailList w) {
  switch (w) {
    case DetailList::ByItem:
      return {"TForm_yybb_xjlsz_b1", "Form_yybb_xjlsz_b1", "营业报表(按收支统计)", "Tjbb_yybb_xjlszsz.fr3"};
    case DetailList::ByMethod:
      return {"TForm_yybb_xjlsz_b2", "Form_yybb_xjlsz_b2", "营业报表(按结算方式统计)", "Tjbb_yybb_xjlszfkfs.fr3"};
    case DetailList::Combined:
      return {"TForm_yybb_xjlsz_zhbb", "Form_yybb_xjlsz_zhbb", "综合营业明细表", "Tjbb_yymxbb_zhbb.fr3"};
    case DetailList::Beauty: break;
  }
  return {"TForm_yybb_xjlsz", "Form_yybb_xjlsz", "美容营业明细表", "Tjbb_yymxbb.fr3"};
}

// The field names must be those RunDetailList selects for the same list, or a column finds no
// data.
QVector<vcl::GridColumn> Columns(DetailList w) {
  auto col = [](const char* f, const char* t, int width, bool money) {
    vcl::GridColumn c;
    c.fieldName = f;
    c.title = t;
    c.width = width;
    if (money) c.displayFormat = "0.00";
    return c;
  };
  switch (w) {
    case DetailList::ByItem:
      return {col("kvzdate", "项目/日期", 110, false), col("car_code", "单号", 120, false), col("mc", "名称", 160, false),
              col("fkfs", "结算方式", 80, false), col("je", "金额", 90, true), col("oper_name", "操作员", 70, false)};
    case DetailList::ByMethod:
      return {col("lbmc", "结算方式", 90, false), col("kvzdate", "日期", 90, false), col("car_code", "单号", 120, false),
              col("mc", "名称", 160, false), col("je", "金额", 90, true), col("sm", "类别", 80, false)};
    case DetailList::Beauty:
    case DetailList::Combined: break;
  }
  QVector<vcl::GridColumn> c = {col("mc", "    ", 70, false), col("rq", "日期", 85, false),
                                col("car_code", "单号", 110, false), col("xmmc", "项目名称", 120, false)};
  const char* const money[][2] = {{"xj", "现金"},     {"xyk", "信用卡"},    {"qdgz", "挂帐"}, {"czjk", "充值卡"},
                                  {"yhq", "优惠券"},  {"syjf", "使用积分"}, {"gsjd", "公司接待"},
                                  {"yh", "优惠"},     {"hj", "合计"}};
  // The nine money columns follow the four text columns, which makes the 13 fields of the
  // payment-split statement.
  for (const auto& m : money) c << col(m[0], m[1], 70, true);
  return c;
}

}  // namespace

DetailListForm::DetailListForm(DetailList which, QWidget* parent)
    : vcl::Form(parent), Query_zjlsz(Data().Conn), Query_Print(Data().Conn), which_(which) {
  const FormDef d = DefOf(which);
  setObjectName(d.name);
  setWindowTitle(d.caption);
  auto* root = new QVBoxLayout(this);
  auto* bar = AddPeriodHead(this, root, rq1, rq2, "日期:", "至", [&](vcl::LabelledGrid& g) {
    if (which == DetailList::Combined) g.Add("", new QLabel("(销售、维修、美容单双击记录可查看明细)", this));
  });
  Btn_search = AddBarButton(bar, "Btn_search", "查询[Ins]", QKeySequence(Qt::Key_Insert));
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印", QKeySequence(Qt::Key_F9));
  Btn_dy->setToolTip("打印：F9");
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出", QKeySequence(Qt::Key_F10));
  Btn_dc->setToolTip("导出：F10");
  if (which == DetailList::Beauty) LSBut_bb = AddBarButton(bar, "LSBut_bb", "设计报表");
  SpeedButton2 = AddBarButton(bar, "SpeedButton2", "退出");
  SpeedButton2->setToolTip("退出：Esc");
  bar->addStretch();
  // The grid holds a pointer to Query_zjlsz and shows whatever that query has open, so a search
  // needs no call to the grid.
  GridEh_zjlsz = vcl::NewDataGrid(this, "GridEh_zjlsz", &Query_zjlsz, Columns(which));
  root->addWidget(GridEh_zjlsz, 1);
  connect(Btn_search, &QPushButton::clicked, this, &DetailListForm::Btn_searchClick);
  connect(Btn_dy, &QPushButton::clicked, this, &DetailListForm::Btn_dyClick);
  connect(Btn_dc, &QPushButton::clicked, this, &DetailListForm::Btn_dcClick);
  connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
  // The design button is made for the beauty list alone; in the others the pointer has to be null
  // for this test to hold.
  if (LSBut_bb) connect(LSBut_bb, &QPushButton::clicked, this, &DetailListForm::LSBut_bbClick);
  connect(GridEh_zjlsz, &QAbstractItemView::doubleClicked, this, [this] { GridEh_zjlszDblClick(); });
  resize(1000, 600);
}

// Child widgets are deleted by the base class, after the members are gone. Without this call the
// grid would still point at a destroyed query for that time.
DetailListForm::~DetailListForm() { GridEh_zjlsz->SetQuery(nullptr); }

QString DetailListForm::TemplateName() const { return DefOf(which_).templ; }

void DetailListForm::FormShow() {
  // The two business reports start on the day the program started, the others today.
  const QDate session = QDate::fromString(Params().TodayText, "yyyy-MM-dd");
  const bool fromSession = which_ == DetailList::ByItem || which_ == DetailList::ByMethod;
  // A session day that cannot be parsed falls back to today. No search is started, so the grid
  // stays empty until the button is pressed.
  const QDate start = fromSession && session.isValid() ? session : QDate::currentDate();
  SetStartDay(rq1, rq2, start);
}

void DetailListForm::Btn_searchClick() {
  Query_zjlsz.Close();
  // Pickers and bill prefixes are read at each search, so changes to them take effect without
  // reopening the window.
  RunDetailList(Query_zjlsz, which_, rq1.Text(), rq2.Text(), BillPrefixes::FromParams());
}

void DetailListForm::Btn_dcClick() {
  if (HasRows()) forms::ExportList(GridEh_zjlsz, this);
}

// Answers the variables a report template asks for. The lists by item and by method use the kvz_
// names and the other two the wy_ names, with "rq" common to all. Names are compared in lower
// case; an unknown one returns false and leaves value untouched.
bool DetailListForm::GetValue(const QString& name, QVariant& value) const {
  const bool kvz = which_ == DetailList::ByItem || which_ == DetailList::ByMethod;
  const QString n = name.toLower();
  if (n == (kvz ? "kvz_title" : "wy_bt")) value = Params().cs_gsmc;
  else if (n == (kvz ? "kvz_name" : "wy_name")) value = Login().CurOperName;
  else if (n == (kvz ? "kvz_no" : "wy_no")) value = Login().CurOperNo;
  else if (n == "rq") value = DetailListPeriod(rq1.Text(), rq2.Text());
  else return false;
  return true;
}

void DetailListForm::Btn_dyClick() {
  // Tests the grid's rows, so a search must have found something before a print can start.
  if (!HasRows()) return;
  if (vcl::MsgBox("您确定要打印吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) != vcl::MsgResult::Yes) return;
  // The print takes the pickers as they are now.
  RunDetailList(Query_Print, which_, rq1.Text(), rq2.Text(), BillPrefixes::FromParams());
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  rep.OnGetValue = [this](const QString& name, QVariant& value) { GetValue(name, value); };
  // Query_Print is already open here, and the template reaches its rows under the name FR_DataSet.
  // The callback's result is dropped, so a variable GetValue doesn't know keeps the value it came
  // with.
  rep.SetDataSet("FR_DataSet", Query_Print);
  if (!repair::ShowRepairReport(rep, TemplateName(), repair::PrintMode::Preview, this))
    vcl::ShowInfo("没有安装打印机或安装打印机驱动错误！", this);
#endif
}

// Opens the list's own template in the designer; in a build without the report library the click
// does nothing.
void DetailListForm::LSBut_bbClick() {
#ifdef DEALER_HAVE_REPORT
  report::Report rep;
  rep.LoadFromFile(report::TemplatePath(TemplateName()));
  rep.DesignReport(this);
#endif
}

void DetailListForm::GridEh_zjlszDblClick() {
  if (which_ != DetailList::Combined || !HasRows()) return;
  const int row = GridEh_zjlsz->CurrentSourceRow();
  // A negative row means that no record is current, and it must not be used as an index below.
  if (row < 0) return;
  const QString code = Query_zjlsz.Value(row, Query_zjlsz.FieldIndex("car_code")).toString();
  const QString wx = BillPrefixes::FromParams().wx;
  // The list mixes several kinds of bill, and the number alone decides here: it must contain the
  // repair prefix, at any position.
  if (!code.contains(wx)) return;
  OpenForm({.formClass = "TForm_wx_wxd", .billPrefix = wx, .billCode = code, .callerTag = "Form_wx_wxd_lscx_ck2",
            .extra = {{"LoadedBillState", "2"}}, .owner = this});
}

void SetDetailListRunner(std::function<void(DetailListForm&)> runner) { g_runner = std::move(runner); }

void RegisterDetailListForms() {
  // Each lambda captures w by value, because it runs long after the loop variable is gone.
  for (DetailList w : {DetailList::Beauty, DetailList::ByItem, DetailList::ByMethod, DetailList::Combined})
    RegisterForm(DefOf(w).formClass, [w](const OpenRequest& r) {
      // The window ends with this call, so a runner must finish its work with it before returning.
      DetailListForm f(w, r.owner);
      f.FormShow();
      if (g_runner) g_runner(f);
      else f.ShowModal();
    });
}

}  // namespace dealer::tjbb
