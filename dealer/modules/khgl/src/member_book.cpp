// The member book "会员档案本" and its expiry edit.
#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dealer/data_module.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/forms/kit.h"
#include "dealer/rights.h"
#include "vcl/dialect.h"

namespace dealer::khgl {

using namespace forms;

namespace {

// Money labels of the book: "￥1,234.50".
QString Yuan(Decimal v) { return "￥" + v.ToGroupedString(2); }

// The query must yield a single value, so a plain column read such as yck works as well as a
// sum(...). The parameter names in p have to match the placeholders in the text.
Decimal SumOf(const QString& sql, const vcl::Params& p) {
  return Decimal::FromVariant(Data().Conn.Scalar(sql, p));  // a sum over no rows is NULL: 0
}

// The format defaults to two decimals for money; columns that hold a number of uses pass "0" so
// that they show whole figures.
vcl::GridColumn Summed(const char* field, const char* title, const char* format = "0.00") {
  vcl::GridColumn c = Col(field, title);
  c.displayFormat = format;
  c.footerKind = vcl::FooterKind::Sum;
  return c;
}

// Goes on a column that suits a row count, such as the opening date, because the footer cell shows
// how many rows there are and not a total of the values.
vcl::GridColumn Counted(const char* field, const char* title) {
  vcl::GridColumn c = Col(field, title);
  c.footerKind = vcl::FooterKind::Count;
  return c;
}

// The Sum and Count footers set on the columns need the footer row, so it is switched on here for
// the grids of the book.
vcl::DataGrid* BookGrid(vcl::Form* form, const char* name, vcl::Query* q, const QVector<vcl::GridColumn>& cols) {
  vcl::DataGrid* g = vcl::NewDataGrid(form, name, q, cols);
  g->SetFooterVisible(true);
  return g;
}

}  // namespace

// Builds the SQL expression for the card's display name. With xmmc 'Wash', czcs 10.00 and
// taocan_mc 'Set A' it gives 'Wash/10次 (Set A)'; the integer cast drops the decimals, and a NULL
// or empty taocan_mc adds no brackets. Prepare and SearchCards both select it as xmmcN, the name
// that the grid column and LoadConsumption read.
QString CardNameSql() {
  const vcl::Dialect d(Data().Conn.engine());
  return d.Concat({"xmmc", "'/'", d.CastText("cast(czcs as integer)"), "'次'",
                   "(case when coalesce(taocan_mc, '') = '' then '' else ' (' || taocan_mc || ')' end)"});
}

// Builds the widgets and connections only; no SQL runs here. Prepare loads the data, since it
// depends on Card() and MemberCode. The grids are bound to the query members, so those must exist
// before the grids are made.
MemberBookForm::MemberBookForm(QWidget* parent)
    : vcl::Form(parent),
      Query_list(Data().Conn), Query_khda(Data().Conn), Query_czxf(Data().Conn), Query_list2(Data().Conn),
      Query_cp(Data().Conn), Query_gz(Data().Conn), Query_hs(Data().Conn) {
  setObjectName("Form_khgl_khda_book");
  setWindowTitle("会员档案本");
  auto* lay = new QVBoxLayout(this);
  AddMemberHead(this, lay, L_cardcode, L_khmc);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  lay->addWidget(PageControl1);

  // 次数卡
  auto* cards = new QWidget(PageControl1);
  auto* cl = new QVBoxLayout(cards);
  auto* crit = new QHBoxLayout;
  xmmc2 = new QLineEdit(this);
  xmmc2->setObjectName("xmmc2");
  crit->addWidget(new QLabel("服务项目:", this));
  crit->addWidget(xmmc2);
  const MatchMode mode = MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  // Radio buttons under one parent exclude each other by default. The match mode and the
  // remaining-uses choice therefore each get their own QButtonGroup; without them, picking ">0"
  // would also clear the match mode.
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(R_mh);
  modeGroup->addButton(R_jq);
  crit->addWidget(R_mh);
  crit->addWidget(R_jq);
  crit->addWidget(new QLabel("剩余次数:", this));
  auto* countGroup = new QButtonGroup(this);
  // Takes the member pointer by reference and fills it in. The search hangs on clicked, which
  // setChecked does not emit, so the default set below starts no query while the form is still
  // being built.
  auto choice = [&](QRadioButton*& r, const char* name, const char* text) {
    r = new QRadioButton(text, this);
    r->setObjectName(name);
    countGroup->addButton(r);
    crit->addWidget(r);
    connect(r, &QRadioButton::clicked, this, &MemberBookForm::SearchCards);
  };
  choice(R_2, "R_2", ">0");
  choice(R_3, "R_3", "=0");
  choice(R_1, "R_1", "全部");
  // The book opens on cards that still have uses left; used-up cards appear after a click on "=0"
  // or "全部".
  R_2->setChecked(true);
  Btn_cx = vcl::NewButton(this, "Btn_cx", "查询(Ins)", crit);
  Btn_edit = vcl::NewButton(this, "Btn_edit", "修改有效期[F1]", crit);
  crit->addStretch();
  cl->addLayout(crit);
  GridEh_list = BookGrid(this, "GridEh_list", &Query_list,
                         {vcl::Ticked(Col("sel_qx", "期限")), Counted("rq", "开卡日期"), Col("id", "编号"),
                          Col("xmmcN", "服务项目", 160), Summed("czcs", "开卡次数", "0"), Summed("zscs", "赠送次数", "0"),
                          Summed("zcs", "总次数", "0"), Summed("yycs", "消费次数", "0"), Summed("sycs", "剩余次数", "0"),
                          Col("yxrq", "有效期限"), Col("gzr", "经手人"), Col("bz", "备注"), Col("car_code", "单号"),
                          Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  cl->addWidget(GridEh_list, 2);
  L_xfmx = new QLabel(this);
  L_xfmx->setObjectName("L_xfmx");
  cl->addWidget(L_xfmx);
  GridEh_khda = BookGrid(this, "GridEh_khda", &Query_khda,
                         {Counted("rq", "开单日期"), Col("car_code", "单号", 130), Summed("xssl", "消费次数", "0"),
                          Col("gzr", "经手人"), Col("bzsm", "备注"), Col("oper_name", "操作员"),
                          Col("oper_time", "操作时间", 140)});
  cl->addWidget(GridEh_khda, 1);
  PageControl1->addTab(cards, "次数卡");

  // 充值
  auto* money = new QWidget(PageControl1);
  auto* ml = new QVBoxLayout(money);
  auto* labels = new QGridLayout;
  int n = 0;
  // Lays out four caption and value pairs per row. L_kyye is the sixth, so n is 5 and it lands in
  // row 1, columns 2 and 3.
  auto moneyLabel = [&](QLabel*& l, const char* name, const char* caption) {
    l = new QLabel(Yuan(Decimal()), this);
    l->setObjectName(name);
    labels->addWidget(new QLabel(caption, this), n / 4, (n % 4) * 2);
    labels->addWidget(l, n / 4, (n % 4) * 2 + 1);
    ++n;
  };
  moneyLabel(L_qcye, "L_qcye", "期初余额:");
  moneyLabel(L_czze, "L_czze", "(+)充值总额:");
  moneyLabel(L_zsze, "L_zsze", "(+)赠送总额:");
  moneyLabel(L_xfze, "L_xfze", "(-)消费总额:");
  moneyLabel(L_ye, "L_ye", "(=)余额:");
  moneyLabel(L_kyye, "L_kyye", "(-)可用余额:");
  moneyLabel(L_wcz, "L_wcz", "(=)误差值:");
  ml->addLayout(labels);
  ml->addWidget(new QLabel("[消费金额明细]", this));
  GridEh_czxf = BookGrid(this, "GridEh_czxf", &Query_czxf,
                         {Col("xsrq", "开单日期"), Col("car_code", "单号", 130), Col("ydh", "原单号"),
                          Summed("B_czjk", "扣卡消费"), Col("bz", "备注"), Col("cphm", "车牌号码"),
                          Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  ml->addWidget(GridEh_czxf);
  ml->addWidget(new QLabel("[充值金额明细]", this));
  vcl::GridColumn rate = Col("czzl", "打折折率");
  rate.visible = false;
  GridEh_list2 = BookGrid(this, "GridEh_list2", &Query_list2,
                          {Counted("rq", "充值日期"), Col("car_code", "单号", 130), Summed("czcs", "充值金额"),
                           Summed("zscs", "赠送金额"), Summed("zcs", "总金额"), Col("gzr", "经手人"), Col("bz", "备注"),
                           Summed("B_rmb", "现金"), Summed("B_xyk", "信用卡"), Summed("B_qdgz", "挂帐"), rate,
                           Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  ml->addWidget(GridEh_list2);
  PageControl1->addTab(money, "充值");

  // 产品
  auto* products = new QWidget(PageControl1);
  auto* pl = new QVBoxLayout(products);
  GridEh_cp = BookGrid(this, "GridEh_cp", &Query_cp,
                       {vcl::RowNumberColumn(), Col("xsrq", "日期"), Col("car_code", "单号", 130),
                        vcl::Ticked(Col("zs", "赠送")), Col("pjbm", "配件编码"), Col("pjmc", "配件名称", 140),
                        Col("dw", "单位"), Summed("xssl", "数量", "0.##"), Col("xsdj", "单价"), Summed("xsje", "金额"),
                        Col("gzr", "经手人"), Col("bzsm", "备注"), Col("oper_name", "操作员"),
                        Col("oper_time", "操作时间", 140)});
  // Counting from 0 with the row-number column first, index 8 is xsdj, the unit price. A column
  // inserted before it shifts the index, so this number has to move with the list above.
  GridEh_cp->ColumnRef(8).displayFormat = "0.00";
  GridEh_cp->ApplyColumns();
  pl->addWidget(GridEh_cp);
  PageControl1->addTab(products, "产品");

  // 挂帐
  auto* debts = new QWidget(PageControl1);
  auto* dl = new QVBoxLayout(debts);
  auto* totals = new QHBoxLayout;
  auto total = [&](QLabel*& l, const char* name, const char* caption) {
    l = new QLabel(Yuan(Decimal()), this);
    l->setObjectName(name);
    totals->addWidget(new QLabel(caption, this));
    totals->addWidget(l);
  };
  total(Lgz1, "Lgz1", "挂帐总额:");
  total(Lgz2, "Lgz2", "(-)收款总额:");
  total(Lgz3, "Lgz3", "(=)剩余总额:");
  totals->addStretch();
  dl->addLayout(totals);
  dl->addWidget(new QLabel("[挂帐明细]", this));
  GridEh_khda3 = BookGrid(this, "GridEh_khda3", &Query_gz,
                          {Counted("car_code", "单号"), Col("rq", "开单日期"), Summed("B_qdgz", "挂帐金额"),
                           Col("bz", "备注"), Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  dl->addWidget(GridEh_khda3);
  dl->addWidget(new QLabel("[收款明细]", this));
  GridEh_hsgz = BookGrid(this, "GridEh_hsgz", &Query_hs,
                         {Counted("rq", "开单日期"), Summed("B_hj", "收款金额"), Col("bz", "备注"),
                          Col("oper_name", "操作员"), Col("oper_time", "操作时间", 140)});
  dl->addWidget(GridEh_hsgz);
  PageControl1->addTab(debts, "挂帐");
  resize(1100, 680);

  connect(Btn_cx, &QPushButton::clicked, this, &MemberBookForm::SearchCards);
  connect(Btn_edit, &QPushButton::clicked, this, &MemberBookForm::EditExpiry);
  // Two signals lead to LoadConsumption: currentRowChanged covers moving between cards, and
  // modelReset covers a reloaded list. The second is needed because a selection model drops its
  // current row on a reset without emitting a signal.
  connect(GridEh_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { LoadConsumption(); });
  connect(GridEh_list->Model(), &QAbstractItemModel::modelReset, this, [this] { LoadConsumption(); });
  // Page numbers follow the order of the addTab calls: 0 cards, 1 recharge, 2 products, 3 on
  // account. Reordering the tabs means changing these tests and the one in Prepare. Query_list2 is
  // filled only here, while the account page is read again on each switch to it. The connection
  // comes after the tabs are added, so the signal from adding the first tab does not reach it.
  connect(PageControl1, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 1) {
      Query_list2.SetSQL(
          "select * from V_CustomerMember_Money_ServiceItems where Del = '0' and sel_old = '0' and kh = :kh "
          "order by id desc")
          .Bind("kh", Card());
      Query_list2.Open();
    } else if (page == 3) {
      LoadOnAccount();
    }
  });
  AddShortcut(Qt::Key_Insert, Btn_cx);
  AddShortcut(Qt::Key_F1, Btn_edit);
  SetBitBtnRight(Btn_edit, nullptr, "qx2508");
}

// The query members are destroyed before the base class deletes the child grids. A reset or row
// change raised in between would run LoadConsumption on dead queries, so both sources are
// disconnected while the members still exist.
MemberBookForm::~MemberBookForm() {
  GridEh_list->Model()->disconnect(this);
  GridEh_list->selectionModel()->disconnect(this);
}

// Ctrl+Delete is stopped here when a grid itself is the receiver. In an edit box the same keys go
// on to the base class, as do other keys in a grid.
bool MemberBookForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  if (qobject_cast<vcl::DataGrid*>(receiver) && forms::IsCtrlDelete(e))
    return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// Fills the book for the current member, so Card() and MemberCode must be set before it is called.
// The card list is first opened without the search criteria; the closing SearchCards then narrows
// it to what the boxes and radio buttons say.
void MemberBookForm::Prepare() {
  const vcl::Params card{{"kh", Card()}};
  Query_list.SetSQL("select v.*, " + CardNameSql() +
                    " as xmmcN from V_CustomerMember_ServiceList_ServiceItems v where Del = '0' and kh = :kh "
                    "order by id desc")
      .Bind(card);
  Query_list.Open();
  LoadStoredValue();
  Query_cp.SetSQL(
      "select * from V_Sales_List_union where M_kh = :kh and car_bs = '2' order by id desc")
      .Bind(card);
  Query_cp.Open();
  LoadOnAccount();
  Query_czxf.SetSQL("select * from V_Sales_Customer_All where kh = :kh and B_czjk <> 0 order by id desc").Bind(card);
  Query_czxf.Open();
  // If the recharge tab is already showing, no page change will occur to load Query_list2, so the
  // signal is sent by hand. The account tab needs no such step because LoadOnAccount has just run.
  if (PageControl1->currentIndex() == 1) emit PageControl1->currentChanged(1);
  SearchCards();
}

// Checks the stored balance against the movements. With opening 100, recharged 500, bonus 50 and
// spent 200, L_ye shows 450; a stored yck of 440 then leaves 10 in L_wcz, and 450 leaves 0. The
// recharge sums are keyed by MemberCode, the balance and the spending by card number, so both keys
// must belong to the same member.
void MemberBookForm::LoadStoredValue() {
  const vcl::Params code{{"code", MemberCode}};
  // Should several member rows share the card number, the one with the highest GuestId sorts
  // first. No row at all counts as 0.
  const Decimal a = SumOf("select yck from CustomerMember where kh = :kh order by GuestId desc", {{"kh", Card()}});
  // In CustomerMember_Money, sel_old '1' marks the opening balance and '0' the recharges. Mixing
  // the two would count the opening amount twice in L_ye.
  const Decimal b = SumOf("select sum(sycs) from CustomerMember_Money where sel_old = '1' and updm_khid = :code", code);
  const Decimal c = SumOf("select sum(czcs) from CustomerMember_Money where sel_old = '0' and updm_khid = :code", code);
  const Decimal d = SumOf("select sum(zscs) from CustomerMember_Money where sel_old = '0' and updm_khid = :code", code);
  // The detail grid leaves out rows where B_czjk is 0; the sum needs no such filter, as those rows
  // add nothing, and the two totals agree.
  const Decimal e = SumOf("select sum(B_czjk) from V_Sales_Customer_All where kh = :kh", {{"kh", Card()}});
  L_kyye->setText(Yuan(a));
  L_qcye->setText(Yuan(b));
  L_czze->setText(Yuan(c));
  L_zsze->setText(Yuan(d));
  L_xfze->setText(Yuan(e));
  L_ye->setText(Yuan(b + c + d - e));
  L_wcz->setText(Yuan(b + c + d - e - a));
}

// One view holds both sides of the account: sel_old '0' rows are amounts charged, '1' rows are
// payments received. With 800 owed and 300 paid, Lgz3 shows 500; paying more than was owed makes
// it negative.
void MemberBookForm::LoadOnAccount() {
  const vcl::Params card{{"kh", Card()}};
  Query_gz.SetSQL(
      "select * from V_Sales_Bill_History_CustomerMember where kh = :kh and sel_old = '0' and B_qdgz <> 0 "
      "order by id desc")
      .Bind(card);
  Query_gz.Open();
  // Uses the same conditions as the grid query above, so the label matches the grid's footer. A
  // change to one filter belongs in the other too.
  const Decimal owed = SumOf(
      "select sum(B_qdgz) from V_Sales_Bill_History_CustomerMember where kh = :kh and sel_old = '0' and B_qdgz <> 0", card);
  const Decimal paid =
      SumOf("select sum(B_hj) from V_Sales_Bill_History_CustomerMember where kh = :kh and sel_old = '1'", card);
  Lgz1->setText(Yuan(owed));
  Lgz2->setText(Yuan(paid));
  Lgz3->setText(Yuan(owed - paid));
  Query_hs.SetSQL("select * from V_Sales_Bill_History_CustomerMember where kh = :kh and sel_old = '1' order by id desc")
      .Bind(card);
  Query_hs.Open();
}

// Rebuilds the condition list and its parameters together from the current criteria, so that
// placeholders and bound values stay in step. The opening of Query_list is what brings the
// consumption grid up to date, through the reset signal.
void MemberBookForm::SearchCards() {
  QStringList where{"Del = '0'", "kh = :kh"};
  // Starting from a fresh set drops the values bound for an earlier search text.
  cardParams_ = vcl::Params{{"kh", Card()}};
  AddMatch(where, cardParams_, {"xmmc"}, xmmc2->text(), R_jq->isChecked(), "xmmc");
  // R_1 adds no condition. A card with a negative sycs would match neither ">0" nor "=0" and shows
  // only under "全部".
  if (R_2->isChecked()) where << "sycs > 0";
  else if (R_3->isChecked()) where << "sycs = 0";
  cardSql_ = "select v.*, " + CardNameSql() + " as xmmcN from V_CustomerMember_ServiceList_ServiceItems v where " +
             where.join(" and ") + " order by id desc";
  Query_list.SetSQL(cardSql_).Bind(cardParams_);
  Query_list.Open();
}

// Run by name from BookExpiryForm::Save, so renaming it means changing the text there as well. It
// tries to reopen the list on the same row and falls back to a full search if that fails. The
// consumption part is then reloaded explicitly for the row that ends up current.
void MemberBookForm::car_fresh() {
  if (!ReopenKeepingRow(Query_list, GridEh_list)) SearchCards();
  LoadConsumption();
}

// Shows the uses of the selected card, linked by the card's up_dm to updm_stockid. With no card in
// the list, the caption and grid are emptied so that rows of an earlier card do not linger.
void MemberBookForm::LoadConsumption() {
  if (!Query_list.Active() || Query_list.IsEmpty()) {
    L_xfmx->clear();
    Query_khda.Close();
    return;
  }
  // The grid may have no current row: -1 becomes 0, and with 5 records a row of 7 becomes 4. The
  // empty check above must stay first, because with 0 records the upper bound would be -1, below
  // the lower one, which std::clamp does not allow.
  Query_list.MoveTo(std::clamp(GridEh_list->CurrentSourceRow(), 0, Query_list.RecordCount() - 1));
  L_xfmx->setText("(" + Query_list.FieldByName("id").AsString() + ") " + Query_list.FieldByName("xmmcN").AsString());
  Query_khda.SetSQL(
      "select * from V_Xs_Xsd_Pos_Bill_Lscx_Mx3 where Del = '0' and car_bs = '2' and updm_stockid = :u order by id desc")
      .Bind("u", Query_list.FieldByName("up_dm").AsString());
  Query_khda.Open();
}

// Moves the query to the grid's row before reading, since the dialog is filled from the query's
// current record. The dialog lives on the stack and ShowModal blocks, so the book is still there
// when Save refreshes it.
void MemberBookForm::EditExpiry() {
  if (!Query_list.Active() || Query_list.IsEmpty()) return;
  Query_list.MoveTo(std::clamp(GridEh_list->CurrentSourceRow(), 0, Query_list.RecordCount() - 1));
  BookExpiryForm f(this);
  f.EditId = Query_list.FieldByName("id").AsString().toLongLong();
  // An empty yxrq, or text that is not exactly yyyy-MM-dd, gives an invalid date. The dialog then
  // opens unticked with today's date as the starting point.
  const QDate d = QDate::fromString(Query_list.FieldByName("yxrq").AsString(), "yyyy-MM-dd");
  f.xsrq.tick->setChecked(d.isValid());
  f.xsrq.date->setDate(d.isValid() ? d : QDate::currentDate());
  f.bz->setText(Query_list.FieldByName("bz").AsString());
  f.ShowModal();
}

BookExpiryForm::BookExpiryForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_khgl_khda_book_edit");
  setWindowTitle("修改次数卡有效期");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  xsrq = MakeDatePick(this, "xsrq");
  g->addWidget(new QLabel("有效日期:", this), 0, 0);
  g->addWidget(DatePickBox(this, xsrq), 0, 1);
  bz = new QLineEdit(this);
  bz->setObjectName("bz");
  g->addWidget(new QLabel("备注:", this), 1, 0);
  g->addWidget(bz, 1, 1);
  lay->addLayout(g);
  AddSaveBar(this, lay, "保存[F1]", nullptr, &Btn_save, &Btn_close);
  connect(Btn_save, &QPushButton::clicked, this, &BookExpiryForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
}

// Writes the card row given by EditId, which the caller must set first. The update comes before
// the refresh so that the book reads the new values, and the dialog closes last.
bool BookExpiryForm::Save() {
  const bool ticked = xsrq.Checked();
  // Without the tick, a null string goes into yxrq and '0' into sel_qx, so the earlier expiry date
  // is not kept. The date and the flag are written together because the grid shows both.
  Data().Conn.Exec("update CustomerMember_ServiceList set yxrq = :d, sel_qx = :q, bz = :bz where id = :id",
                   {{"d", ticked ? xsrq.Text() : QString()}, {"q", ticked ? "1" : "0"}, {"bz", bz->text()}, {"id", EditId}});
  // Finds the book by the object name set in its constructor; the two texts must stay equal. If no
  // such form is open, the refresh is skipped and the saved change stands.
  if (QWidget* book = FindForm("Form_khgl_khda_book")) RunHandler(book, "car_fresh");
  accept();
  return true;
}

}  // namespace dealer::khgl
