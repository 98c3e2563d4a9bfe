// The beauty bill form "美容开单" and its checkout.
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTabWidget>
#include <QVBoxLayout>
#include <utility>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/fw/forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "dealer/repair/forms.h"
#include "dealer/session.h"
#include "form_parts.h"

namespace dealer::fw {

namespace {

using namespace parts;

// The object name is more than a label here: Checkout finds the box to focus through findChild
// with the field name a Refusal carries, so a name changed here has to change wherever refusals
// name it. The alignment is to the right, and the text starts at 0.00 so that an untouched box
// reads as a zero amount.
QLineEdit* Amount(QWidget* owner, const char* name, bool readOnly = false) {
  auto* e = new QLineEdit("0.00", owner);
  e->setObjectName(name);
  e->setReadOnly(readOnly);
  e->setAlignment(Qt::AlignRight);
  return e;
}
// Pass sum as false for a unit price, since adding prices of different lines gives a figure that
// means nothing. Amount columns keep the default and get a total in the footer.
vcl::GridColumn Money2(const QString& field, const QString& title, bool sum = true) {
  vcl::GridColumn c = forms::Col(field, title);
  c.displayFormat = "0.00";
  if (sum) c.footerKind = vcl::FooterKind::Sum;
  return c;
}
vcl::GridColumn Counted(const QString& field, const QString& title, int width = 140) {
  vcl::GridColumn c = forms::Col(field, title, width);
  c.footerKind = vcl::FooterKind::Count;
  return c;
}
// Name under which Checkout and done look up the bill history window to run its car_dh_fresh
// handler.
const char kBillHistory[] = "Form_xs_xsd_pos_bill_lscx";

}  // namespace

// The three queries share the data module's connection and are still without SQL here; Reload
// supplies it on the first refresh. The Build calls must come before Wire, WireAmounts and
// BindKeys, because those three dereference the widgets that the Build calls create. Nothing about
// a particular bill is read yet: that is left to Prepare.
BillForm::BillForm(QWidget* parent)
    : vcl::Form(parent), Query_xm(Data().Conn), Query_xf(Data().Conn), Query_xs(Data().Conn) {
  setObjectName("Form_xs_xsd_pos");
  setWindowTitle("美容开单");
  setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint);
  auto* lay = new QVBoxLayout(this);
  BuildHead(lay);
  auto* body = new QHBoxLayout;
  BuildLists(body);
  BuildPayment(body);
  lay->addLayout(body);
  lay->addWidget(new QLabel(" 结帐方式框输入:↑表示支付余额 ↓表示支付全部", this));
  resize(1280, 800);
  Wire();
  WireAmounts();
  BindKeys();
}

// The head: card, date, number and the vehicle.
void BillForm::BuildHead(QVBoxLayout* lay) {
  auto* head = new QHBoxLayout;
  head->addWidget(new QLabel("会员卡号:", this));
  L_cardcode = new QLabel(this);
  L_cardcode->setObjectName("L_cardcode");
  L_cardcode->setMinimumWidth(90);
  head->addWidget(L_cardcode);
  head->addWidget(new QLabel("日期", this));
  xsrq = new QDateEdit(QDate::currentDate(), this);
  xsrq->setObjectName("xsrq");
  xsrq->setDisplayFormat("yyyy-MM-dd");
  head->addWidget(xsrq);
  head->addWidget(new QLabel("单号", this));
  djbh = Box(this, "djbh");
  djbh->setReadOnly(true);
  djbh->setMinimumWidth(150);  // the whole number, "LS" + host + "-" + period + serial
  head->addWidget(djbh);
  head->addWidget(new QLabel("车牌号码:", this));
  khmc = new QComboBox(this);
  khmc->setObjectName("khmc");
  khmc->setEditable(true);
  khmc->setMinimumWidth(120);
  head->addWidget(khmc);
  // This button and the next are kept in local variables only. Wire and KeyPreview fetch them
  // again by the names Btn_cx and Btn_clxz, so the names must stay the same in all three places.
  QPushButton* find = vcl::NewButton(this, "Btn_cx", "↑", head);
  find->setToolTip("查找客户(↑)");
  QPushButton* addCar = vcl::NewButton(this, "Btn_clxz", "↓", head);
  addCar->setToolTip("新增:Ctrl+A或↓");
  Btn_zhyk = vcl::NewButton(this, "Btn_zhyk", "散客转会员卡", head);
  Btn_da = vcl::NewButton(this, "Btn_da", "档案", head);
  Btn_xx = vcl::NewButton(this, "Btn_xx", "详细", head);
  L_hyjdj = new QLabel("会员价等级:", this);
  L_hyjdj->setObjectName("L_hyjdj");
  L_hyjdj->hide();
  head->addWidget(L_hyjdj);
  head->addStretch();
  lay->addLayout(head);
}

// [1] services, [2] counted-card uses and [3] products, one above the other.
void BillForm::BuildLists(QHBoxLayout* body) {
  auto* lists = new QVBoxLayout;
  // [1] services.
  auto* g1 = new QGroupBox("[1] 开卡/非卡消费", this);
  auto* l1 = new QVBoxLayout(g1);
  // The columns dzje and bdzje are not stored fields but aliases computed in the SQL of
  // fwxm_fresh. A column renamed on one side must be renamed on the other.
  GridEh_xm = vcl::NewDataGrid(
      this, "GridEh_xm", &Query_xm,
      {vcl::Ticked(forms::Col("sel_bk", "开卡", 40)), vcl::Ticked(forms::Col("zs", "赠送", 40)),
       Counted("xmmc", "服务项目名称"), Money2("xsdj", "单价", false), forms::Col("xssl", "数量", 50),
       Money2("xsje", "金额"), Money2("dzje", "打折金额"), Money2("bdzje", "不打折金额"), forms::Col("zscs", "赠送次数"),
       forms::Col("gzr", "经手人"), forms::Col("bzsm", "备注"), forms::Col("oper_name", "操作员"),
       forms::Col("oper_time", "操作时间", 140)});
  GridEh_xm->SetFooterVisible(true);
  l1->addWidget(GridEh_xm);
  auto* b1 = new QHBoxLayout;
  Btn_xm_add = vcl::NewButton(this, "Btn_xm_add", "新增[F1]", b1);
  Btn_xm_edit = vcl::NewButton(this, "Btn_xm_edit", "修改[F2]", b1);
  Btn_xm_del = vcl::NewButton(this, "Btn_xm_del", "删除[F3]", b1);
  b1->addStretch();
  l1->addLayout(b1);
  lists->addWidget(g1);
  // [2] counted-card uses.
  auto* g2 = new QGroupBox("[2] 扣减次数卡消费", this);
  auto* l2 = new QVBoxLayout(g2);
  // xmmcN is an alias built in xf_fresh from the expression CardNameSql returns, so it exists only
  // in that query's result.
  GridEh_xf = vcl::NewDataGrid(this, "GridEh_xf", &Query_xf,
                               {Counted("xmmcN", "服务项目名称", 180), forms::Col("xssl", "消费次数"),
                                forms::Col("gzr", "经手人"), forms::Col("bzsm", "备注"), forms::Col("oper_name", "操作员"),
                                forms::Col("oper_time", "操作时间", 140)});
  GridEh_xf->SetFooterVisible(true);
  l2->addWidget(GridEh_xf);
  auto* b2 = new QHBoxLayout;
  Btn_xf_add = vcl::NewButton(this, "Btn_xf_add", "新增[F5]", b2);
  Btn_xf_edit = vcl::NewButton(this, "Btn_xf_edit", "修改[F6]", b2);
  Btn_xf_del = vcl::NewButton(this, "Btn_xf_del", "删除[F7]", b2);
  // Stays hidden for a card holder; Prepare shows it for a walk-in customer, next to the three
  // buttons it disables, to say why they are grey.
  L_skxf = new QLabel("(散客不能扣卡消费)", this);
  L_skxf->setObjectName("L_skxf");
  L_skxf->hide();
  b2->addWidget(L_skxf);
  b2->addStretch();
  l2->addLayout(b2);
  lists->addWidget(g2);
  // [3] products.
  auto* g3 = new QGroupBox("[3] 购买产品", this);
  auto* l3 = new QVBoxLayout(g3);
  vcl::GridColumn qty = forms::Col("xssl", "数量", 50);
  qty.footerKind = vcl::FooterKind::Sum;
  GridEh_xs = vcl::NewDataGrid(
      this, "GridEh_xs", &Query_xs,
      {vcl::Ticked(forms::Col("zs", "赠送", 40)), Counted("pjbm", "配件编码", 90), forms::Col("pjmc", "配件名称", 120),
       forms::Col("dw", "单位", 40), qty, Money2("xsdj", "单价", false), Money2("xsje", "金额"),
       Money2("dzje", "打折金额"), Money2("bdzje", "不打折金额"), forms::Col("gzr", "经手人"),
       forms::Col("oper_name", "操作员"), forms::Col("oper_time", "操作时间", 140)});
  GridEh_xs->SetFooterVisible(true);
  l3->addWidget(GridEh_xs);
  auto* b3 = new QHBoxLayout;
  Btn_xs_add = vcl::NewButton(this, "Btn_xs_add", "新增[F9]", b3);
  Btn_xs_edit = vcl::NewButton(this, "Btn_xs_edit", "修改[F10]", b3);
  Btn_xs_del = vcl::NewButton(this, "Btn_xs_del", "删除[F11]", b3);
  Btn_dab = vcl::NewButton(this, "Btn_dab", "档案本", b3);
  b3->addStretch();
  l3->addLayout(b3);
  lists->addWidget(g3);
  body->addLayout(lists, 3);
}

// [4] payment.
void BillForm::BuildPayment(QHBoxLayout* body) {
  auto* g4 = new QGroupBox("[4] 付款结帐", this);
  auto* l4 = new QVBoxLayout(g4);
  auto* jz = new QGroupBox("结帐信息", this);
  auto* jzg = new QGridLayout(jz);
  vcl::LabelledGrid a(jzg, this);
  hjje = Amount(this, "hjje", true);
  a.Add("合计金额:", hjje);
  zl = Box(this, "zl");
  zl->setText("1.00");
  a.Add("折率:", zl);
  yh = Amount(this, "yh");
  a.Add("优惠:", yh);
  zhje = Amount(this, "zhje", true);
  // Disabled as well as read-only: the figure is output from RecomputeDue and can't take the
  // focus, whereas the total and the amount due can still be clicked into and copied.
  zhje->setEnabled(false);
  a.Add("折后金额:", zhje);
  ysje = Amount(this, "ysje", true);
  a.Add("应收金额:", ysje);
  l4->addWidget(jz);
  auto* js = new QGroupBox("结算方式", this);
  auto* jsg = new QGridLayout(js);
  vcl::LabelledGrid b(jsg, this);
  B_rmb = Amount(this, "B_rmb");
  B_xyk = Amount(this, "B_xyk");
  B_qdgz = Amount(this, "B_qdgz");
  B_syjf = Amount(this, "B_syjf");
  B_yhj = Amount(this, "B_yhj");
  B_ywjd = Amount(this, "B_ywjd");
  B_czjk = Amount(this, "B_czjk");
  const std::pair<const char*, QLineEdit*> boxes[] = {{"现金:", B_rmb},   {"信用卡:", B_xyk},  {"挂帐:", B_qdgz},
                                                       {"使用积分:", B_syjf}, {"优惠券:", B_yhj}, {"公司接待:", B_ywjd},
                                                       {"充值卡:", B_czjk}};
  for (auto [caption, box] : boxes) {
    QLabel* label = b.Add(caption, box);
    // Points are left out of the pay-everything click, and KeyPreview leaves them out of the Up
    // and Down keys in the same way. The amount typed there still counts as paid in Still.
    if (box == B_syjf) continue;
    // A click on the caption pays everything this way, as Down does.
    label->installEventFilter(this);
    // The caption carries a pointer to its own box, so one branch in eventFilter serves all six
    // captions. The value is stored as QObject* and must be read back as that type before the cast
    // to QLineEdit.
    label->setProperty("payBox", QVariant::fromValue<QObject*>(box));
  }
  sq = Amount(this, "sq", true);
  b.Add("目前还需支付:", sq);
  L_ye = new QLabel("[0000001]卡的剩余金额:", this);
  L_ye->setObjectName("L_ye");
  L_yeje = new QLabel("￥0.00", this);
  L_yeje->setObjectName("L_yeje");
  b.Add(L_ye, L_yeje);
  Btn_ck = vcl::NewButton(this, "Btn_ck", "查看");
  mm = new vcl::PasswordEdit(this);
  mm->setObjectName("mm");
  b.Add(Btn_ck, new QLabel("(扣卡金额)", this));
  b.Add("会员卡密码:", mm);
  l4->addWidget(js);
  auto* fp = new QGridLayout;
  vcl::LabelledGrid c(fp, this);
  F_sx = Amount(this, "F_sx");
  c.Add("现金付款:", F_sx);
  L_zl = new QLabel("0.00", this);
  L_zl->setObjectName("L_zl");
  c.Add("现金找零:", L_zl);
  C_fp = new QCheckBox("开发票：", this);
  C_fp->setObjectName("C_fp");
  B_fpje = Amount(this, "B_fpje");
  // Matches the unticked invoice box; the toggle handler in WireAmounts enables it. Checkout skips
  // disabled boxes when it checks typed amounts, so an invoice amount is checked only while an
  // invoice is asked for.
  B_fpje->setEnabled(false);
  c.Add(C_fp, B_fpje);
  C_jf = new QCheckBox("是否积分", this);
  C_jf->setObjectName("C_jf");
  C_jf->setChecked(true);
  C_send = new QCheckBox("发短信", this);
  C_send->setObjectName("C_send");
  c.Add(C_jf, C_send);
  l4->addLayout(fp);
  auto* by = new QGroupBox(this);
  auto* byg = new QGridLayout(by);
  vcl::LabelledGrid d(byg, this);
  cy = Box(this, "cy");
  d.Add("存油ml", cy);
  xslc = Box(this, "xslc");
  d.Add("行驶里程km", xslc);
  xcby = Box(this, "xcby");
  d.Add("下次保养km", xcby);
  byrq = forms::MakeDatePick(this, "byrq");
  byrq.tick->setText("保养回访");
  C_send2 = new QCheckBox("发短信", this);
  C_send2->setObjectName("C_send2");
  d.Add(forms::DatePickBox(this, byrq), C_send2);
  l4->addWidget(by);
  auto* b4 = new QHBoxLayout;
  Btn_jz = vcl::NewButton(this, "Btn_jz", "结帐[F8]", b4);
  Btn_zc = vcl::NewButton(this, "Btn_zc", "暂存[Esc]", b4);
  l4->addLayout(b4);
  l4->addStretch();
  body->addWidget(g4, 1);
}

void BillForm::Wire() {
  auto* find = findChild<QPushButton*>("Btn_cx");
  auto* addCar = findChild<QPushButton*>("Btn_clxz");
  connect(Btn_xm_add, &QPushButton::clicked, this, &BillForm::OpenServiceEntry);
  connect(Btn_xm_edit, &QPushButton::clicked, this, &BillForm::EditServiceLine);
  connect(GridEh_xm, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_xm_edit); });
  // DeleteLine is shared by the three lists. Each caller passes the query, its grid, the table the
  // lines are deleted from and the refresh method for that same list; these four must belong
  // together.
  connect(Btn_xm_del, &QPushButton::clicked, this,
          [this] { DeleteLine(Query_xm, GridEh_xm, "SalesServiceItem", &BillForm::fwxm_fresh); });
  connect(Btn_xf_add, &QPushButton::clicked, this, &BillForm::OpenUseEntry);
  connect(Btn_xf_edit, &QPushButton::clicked, this, &BillForm::EditUse);
  connect(GridEh_xf, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_xf_edit); });
  connect(Btn_xf_del, &QPushButton::clicked, this,
          [this] { DeleteLine(Query_xf, GridEh_xf, "SalesServiceCustomer", &BillForm::xf_fresh); });
  connect(Btn_xs_add, &QPushButton::clicked, this, &BillForm::OpenProducts);
  connect(Btn_xs_edit, &QPushButton::clicked, this, &BillForm::EditProduct);
  connect(GridEh_xs, &QAbstractItemView::doubleClicked, this, [this] { vcl::ClickIfEnabled(Btn_xs_edit); });
  connect(Btn_xs_del, &QPushButton::clicked, this,
          [this] { DeleteLine(Query_xs, GridEh_xs, "SalesList", &BillForm::car_fresh); });
  connect(Btn_da, &QPushButton::clicked, this, [this] { OpenBook(0); });
  connect(Btn_dab, &QPushButton::clicked, this, [this] { OpenBook(0); });
  connect(Btn_ck, &QPushButton::clicked, this, [this] { OpenBook(1); });
  connect(Btn_xx, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_hygl_khda_detail",
              .callerTag = "Form_xs_xsd_pos",
              .extra = {{"MemberCode", MemberCode}, {"MemberId", MemberGuestId}},
              .owner = this});
  });
  DisableUntilBuilt(Btn_xx, "TForm_hygl_khda_detail");
  connect(find, &QPushButton::clicked, this,
          [this] { OpenForm({.formClass = "TForm_clda_search", .callerTag = "HYGL_KHDA_POS", .owner = this}); });
  // The picked vehicle's plate goes into the plate box.
  repair::SetVehiclePickHandBack("HYGL_KHDA_POS", [this](const vcl::Query& chosen) {
    khmc->setEditText(chosen.FieldByName("cphm").AsString());
  });
  DisableUntilBuilt(find, "TForm_clda_search");
  connect(addCar, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_wx_clda_add",
              .callerTag = "HYGL_KHDA_POS",
              .extra = {{"cphm", khmc->currentText()}},
              .owner = this});
  });
  DisableUntilBuilt(addCar, "TForm_wx_clda_add");
  connect(Btn_zhyk, &QPushButton::clicked, this, [this] {
    OpenForm({.formClass = "TForm_xs_xsd_pos_zhyk", .extra = {{"BillCode", BillCode}}, .owner = this});
  });
  // A QLabel has no clicked signal, so the card number and the balance are made clickable through
  // eventFilter, which passes the click on to Btn_xx and Btn_ck.
  L_cardcode->installEventFilter(this);
  L_yeje->installEventFilter(this);
  connect(Btn_jz, &QPushButton::clicked, this, &BillForm::Checkout);
  // Reject ends in done, as accept and closing the window do, and done is where the bill is held
  // or dropped. No saving is needed here.
  connect(Btn_zc, &QPushButton::clicked, this, &QDialog::reject);
}

// Recomputation on edits.
void BillForm::WireAmounts() {
  // Typed money is taken to the fen; first, so that the leaving checks below see it so.
  for (QLineEdit* box : {yh, B_rmb, B_xyk, B_qdgz, B_syjf, B_yhj, B_ywjd, B_czjk, F_sx, B_fpje}) RoundMoneyOnLeave(box);
  // An empty box is ignored while typing, so clearing the rate to enter another one leaves the
  // last amounts standing. Leaving the box empty puts 1.00 back, which means no discount.
  connect(zl, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!t.trimmed().isEmpty()) RecomputeDue();
  });
  connect(zl, &QLineEdit::editingFinished, this, [this] {
    if (zl->text().trimmed().isEmpty()) {
      zl->setText("1.00");
      RecomputeDue();
      RecomputeChange();
    }
  });
  connect(yh, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!t.trimmed().isEmpty()) {
      RecomputeDue();
      RecomputeChange();
    }
  });
  // The points box enters every recomputation of what is still to pay, and its own changes
  // recompute it at once like the other six.
  for (QLineEdit* box : {B_rmb, B_xyk, B_qdgz, B_syjf, B_yhj, B_ywjd, B_czjk})
    connect(box, &QLineEdit::textChanged, this, &BillForm::RecomputeStill);
  // The change depends on both the cash share of the bill and the cash handed over, so an edit to
  // either box recomputes it.
  connect(B_rmb, &QLineEdit::textChanged, this, &BillForm::RecomputeChange);
  connect(F_sx, &QLineEdit::textChanged, this, &BillForm::RecomputeChange);
  // Leaving the box checks it; a message box taking the focus from it is not leaving it.
  connect(B_czjk, &QLineEdit::editingFinished, this, [this] {
    if (!telling_) CardAmountCovered();
  });
  // All three boxes run the same handler, which looks only at C_fp. Unticking the invoice also
  // empties its amount, so a figure typed earlier can't reach the checkout with no invoice asked
  // for.
  for (QCheckBox* box : {C_fp, C_jf, C_send})
    connect(box, &QCheckBox::toggled, this, [this] {
      B_fpje->setEnabled(C_fp->isChecked());
      if (!C_fp->isChecked()) B_fpje->clear();
    });
}

void BillForm::BindKeys() {
  AddShortcut(Qt::Key_F1, Btn_xm_add);
  AddShortcut(Qt::Key_F2, Btn_xm_edit);
  AddShortcut(Qt::Key_F3, Btn_xm_del);
  AddShortcut(Qt::Key_F5, Btn_xf_add);
  AddShortcut(Qt::Key_F6, Btn_xf_edit);
  AddShortcut(Qt::Key_F7, Btn_xf_del);
  AddShortcut(Qt::Key_F8, Btn_jz);
  AddShortcut(Qt::Key_F9, Btn_xs_add);
  AddShortcut(Qt::Key_F10, Btn_xs_edit);
  AddShortcut(Qt::Key_F11, Btn_xs_del);
  for (vcl::DataGrid* g : {GridEh_xm, GridEh_xf, GridEh_xs}) {
    Keys().AddGrid(g);
    g->verticalHeader()->setVisible(true);  // the row number of each line
  }
}

// The order is a contract: Input copies box i into slot i of CheckoutInput::pay, so cash is 0,
// bank card 1 and so on up to the stored-value card at 6. Moving an entry would book money under
// another way of paying. The index is not checked and must lie between 0 and kPayCount - 1.
QLineEdit* BillForm::PayBox(int i) const {
  const std::array<QLineEdit*, kPayCount> boxes = {B_rmb, B_xyk, B_qdgz, B_syjf, B_yhj, B_ywjd, B_czjk};
  return boxes[i];
}

// Fills the window for one bill. BillCode, CardNo, MemberCode, MemberGuestId, PlateNo,
// MemberPriceLevel and HeldBillId are read here, so the caller must set them before the call.
void BillForm::Prepare() {
  if (Params().cs_dx_hyxf == "1") C_send->setChecked(true);
  if (Params().cs_dx_dqby == "1") C_send2->setChecked(true);
  // An empty card number marks a walk-in customer. Without a card there is nothing to deduct uses
  // from and no balance to pay with, so the counted-card buttons, the balance and the stored-value
  // box are all switched off. Disabling B_czjk also makes CardAmountCovered pass at once.
  const bool walkIn = CardNo.isEmpty();
  if (!walkIn) {
    L_ye->setText("[" + CardNo + "]卡的剩余金额:");
  } else {
    for (QPushButton* b : {Btn_xf_add, Btn_xf_edit, Btn_xf_del}) b->setEnabled(false);
    L_skxf->show();
    L_ye->hide();
    L_yeje->hide();
    B_czjk->setEnabled(false);
  }
  djbh->setText(BillCode);
  // Must come before the member lookup and ShowCardBalance, which both read the card number from
  // this label and not from CardNo.
  L_cardcode->setText(CardNo);
  if (const std::optional<Member> m = MemberByCard(Data().Conn, L_cardcode->text())) MemberCategory = m->khlb;
  ShowCardBalance();
  // Only a new bill gets defaults. For a held bill the block is skipped, so a rate and follow-up
  // date already in the boxes are not overwritten by the member category's rate.
  if (HeldBillId.isEmpty()) {
    byrq.date->setDate(QDate::currentDate());
    byrq.tick->setChecked(false);
    // The newest dictionary row for the category wins when there are several. With no row, or no
    // category, the rate stays at the 1.00 set in BuildPayment.
    const QVariant rate = Data().Conn.Scalar(
        "select sl from DataDictionary where lb = '外销客户类别' and mc = :mc order by id desc limit 1",
        {{"mc", MemberCategory}});
    if (rate.isValid() && !MemberCategory.isEmpty()) zl->setText(Decimal::FromVariant(rate).ToString(2));
  }
  car_fresh();
  fwxm_fresh();
  xf_fresh();
  // The text is saved first because clearing the list wipes it, and adding items to an empty combo
  // box selects the first one. Setting the edit text last keeps a plate that was already entered,
  // or falls back to PlateNo, instead of showing whichever plate heads the list.
  const QString shown = khmc->currentText();
  khmc->clear();
  khmc->addItems(MemberPlates(Data().Conn, MemberGuestId.toLongLong(), PlateNo));
  khmc->setEditText(shown.isEmpty() ? PlateNo : shown);
  L_hyjdj->setText("会员价等级：" + MemberPriceLevel);
  // This test goes by the member code, whereas the walk-in test above goes by the card number. A
  // customer with a member code but no card therefore can't use this button, yet is still barred
  // from card uses.
  Btn_zhyk->setEnabled(MemberCode == kWalkInCode);
  B_rmb->setFocus();
}

// When ReopenKeepingRow returns true the work is done, and sql and BillCode are not looked at.
// They are applied only when it returns false, so passing a different sql later has no effect on a
// query that reopens successfully.
void BillForm::Reload(vcl::Query& q, vcl::DataGrid* grid, const QString& sql) {
  if (forms::ReopenKeepingRow(q, grid)) return;
  q.SetSQL(sql).Bind("c", BillCode);
  q.Open();
}

// Each line's amount goes wholly into one of two columns. A line of 80.00 with sel_bdz '1' shows
// 80.00 under bdzje and 0 under dzje; with another value, or null, it is the other way round,
// since the case falls to its else branch. The discount rate is meant for the dzje side.
void BillForm::fwxm_fresh() {
  Reload(Query_xm, GridEh_xm,
         "select v.*, case when v.sel_bdz = '1' then v.xsje else 0 end as bdzje, "
         "case when v.sel_bdz = '1' then 0 else v.xsje end as dzje from V_Xs_Xsd_Pos_Bill_Lscx_Mx1 v "
         "where v.car_code = :c and v.car_bs = '0' order by v.id");
  Recompute();
}

void BillForm::xf_fresh() {
  const QString name = CardNameSql(Data().Conn, "v");
  Reload(Query_xf, GridEh_xf,
         "select v.*, " + name + " as xmmcN from V_Xs_Xsd_Pos_Bill_Lscx_Mx3 v where v.car_code = :c and "
         "v.car_bs = '0' and v.Del = '0' order by v.id");
  Recompute();
}

// Uses the same split into dzje and bdzje as the services, so that both lists add up alike in the
// footers.
void BillForm::car_fresh() {
  Reload(Query_xs, GridEh_xs,
         "select l.*, case when l.sel_bdz = '1' then l.xsje else 0 end as bdzje, "
         "case when l.sel_bdz = '1' then 0 else l.xsje end as dzje from SalesList l where l.car_code = :c order by l.id");
  Recompute();
}

// Runs after every list refresh. The sums are read from the database, not from the grids, so they
// don't depend on which of the three lists has been reloaded so far. The gross total is the four
// parts added with no discount; the product totals are kept as plain text for Input to parse.
void BillForm::Recompute() {
  const BillSums s = ReadBillSums(Data().Conn, BillCode);
  ProductSalesTotal = s.productSales.ToPlainString();
  ProductCostTotal = s.productCost.ToPlainString();
  hjje->setText(forms::Money(s.serviceDiscountable + s.serviceExcluded + s.productDiscountable + s.productExcluded));
  RecomputeDue();
}

// Works out the amount due from the bill's sums, the rate and the reduction. The sums that may be
// discounted and those that may not are passed separately, and a rate that can't be parsed counts
// as 1. It reads the sums again itself because edits to the rate and the reduction call it
// directly, without Recompute.
void BillForm::RecomputeDue() {
  const BillSums s = ReadBillSums(Data().Conn, BillCode);
  const std::optional<Decimal> rate = Decimal::Parse(zl->text().trimmed());
  const Totals t = ComputeTotals(s.serviceDiscountable + s.productDiscountable, s.serviceExcluded + s.productExcluded,
                                 rate ? *rate : Decimal(1), MoneyOf(yh), Params().cs_dz_sswr);
  // The results are kept as decimals because Still, PayAll and Input calculate with them; the
  // boxes below only display them.
  discounted_ = t.discounted;
  due_ = t.due;
  zhje->setText(forms::Money(t.discounted));
  ysje->setText(forms::Money(t.due));
  RecomputeStill();
}

// Amount due less all seven payment boxes, points included. With 100.00 due, 60.00 in cash and
// 30.00 by bank card it gives 10.00; with 120.00 entered it gives -20.00, so a negative result
// means too much has been entered.
Decimal BillForm::Still() const {
  Decimal paid;
  for (int i = 0; i < kPayCount; ++i) paid += MoneyOf(PayBox(i));
  return due_ - paid;
}

void BillForm::RecomputeStill() { sq->setText(forms::Money(Still())); }

// Cash handed over less the cash share of the bill: 200.00 against 150.00 shows 50.00. An empty or
// zero box shows 0.00, not a negative figure, because nothing has been counted out yet. A sum that
// is too small does show as negative: 100.00 against 150.00 gives -50.00.
void BillForm::RecomputeChange() {
  const QString tendered = F_sx->text().trimmed();
  if (tendered.isEmpty() || MoneyOf(F_sx).IsZero()) L_zl->setText("0.00");
  else L_zl->setText(forms::Money(MoneyOf(F_sx) - MoneyOf(B_rmb)));
}

// All boxes are zeroed first, the points box too, so whatever was split before is gone and the
// chosen box alone carries due_.
void BillForm::PayAll(QLineEdit* box) {
  for (int i = 0; i < kPayCount; ++i) PayBox(i)->setText("0.00");
  box->setText(forms::Money(due_));
}

// Tops the box up by what is missing and leaves the others alone. With 100.00 due, 50.00 elsewhere
// and 20.00 here, 30.00 is open and the box becomes 50.00. After an overpayment the open amount is
// negative, so the box shrinks: 60.00 here and 50.00 elsewhere also ends at 50.00.
void BillForm::PayRest(QLineEdit* box) { box->setText(forms::Money(MoneyOf(box) + Still())); }

// Sees a key before the receiving widget does; returning true uses the key up. The order of the
// tests matters, since the payment boxes and the plate box give Up and Down different meanings.
// Keys not handled here go on to the base class.
bool BillForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  auto* box = qobject_cast<QLineEdit*>(receiver);
  bool payBox = false;
  for (int i = 0; i < kPayCount; ++i) payBox = payBox || (box && box == PayBox(i) && box != B_syjf);
  if (payBox && e->key() == Qt::Key_Down) {
    PayAll(box);
    return true;
  }
  if (payBox && e->key() == Qt::Key_Up) {
    PayRest(box);
    return true;
  }
  if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
    // The Enter order of the payment side.
    const QList<QWidget*> order = {zl, yh, B_rmb, B_xyk, B_qdgz, B_yhj, B_ywjd, B_syjf, B_czjk, mm, C_fp};
    const int at = order.indexOf(receiver);
    // C_fp is last in the list, so it fails this test and falls through to the next branch, where
    // the following stop depends on whether an invoice is wanted.
    if (at >= 0 && at + 1 < order.size()) {
      order[at + 1]->setFocus();
      return true;
    }
    // With the invoice ticked, Enter goes to the invoice amount first and from there to the cash
    // handed over; otherwise it skips the disabled amount box. From the cash box it reaches the
    // checkout button.
    if (receiver == C_fp || receiver == C_jf || receiver == C_send) {
      (C_fp->isChecked() ? static_cast<QWidget*>(B_fpje) : F_sx)->setFocus();
      return true;
    }
    if (receiver == B_fpje) {
      F_sx->setFocus();
      return true;
    }
    if (receiver == F_sx) {
      Btn_jz->setFocus();
      return true;
    }
  }
  if (e->key() == Qt::Key_PageDown) {
    GridEh_xs->setFocus();
    return true;
  }
  // The plate box: Up finds a vehicle, Down (or Ctrl+A) files a new one.
  const bool plate = receiver == khmc || receiver == khmc->lineEdit();
  if (plate && e->modifiers() == Qt::NoModifier && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
    vcl::ClickIfEnabled(findChild<QPushButton*>(e->key() == Qt::Key_Up ? "Btn_cx" : "Btn_clxz"));
    return true;
  }
  if (plate && e->key() == Qt::Key_A && e->modifiers() == Qt::ControlModifier) {
    vcl::ClickIfEnabled(findChild<QPushButton*>("Btn_clxz"));
    return true;
  }
  if (receiver == GridEh_xs && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    vcl::ClickIfEnabled(Btn_xs_edit);
    return true;
  }
  if (forms::IsCtrlDelete(e)) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

bool BillForm::eventFilter(QObject* obj, QEvent* ev) {
  if (ev->type() == QEvent::MouseButtonRelease && obj == L_cardcode) {
    vcl::ClickIfEnabled(Btn_xx);
    return true;
  }
  if (ev->type() == QEvent::MouseButtonRelease && obj == L_yeje) {
    vcl::ClickIfEnabled(Btn_ck);
    return true;
  }
  if (ev->type() == QEvent::MouseButtonRelease) {
    // An object without the payBox property yields a null pointer, so a click on anything else
    // drops through to the base class.
    if (auto* box = qobject_cast<QLineEdit*>(obj->property("payBox").value<QObject*>())) {
      PayAll(box);
      (box == B_czjk ? static_cast<QWidget*>(mm) : box)->setFocus();
      return true;
    }
  }
  return vcl::Form::eventFilter(obj, ev);
}

void BillForm::DeleteLine(vcl::Query& q, vcl::DataGrid* grid, const char* table, void (BillForm::*fresh)()) {
  if (!q.Active() || q.IsEmpty()) return;
  // The query's current record is moved to the grid's selected row, as the id is read from the
  // query. With no row selected the index is raised to 0, which exists because an empty query has
  // already returned.
  q.MoveTo(std::max(0, grid->CurrentSourceRow()));
  if (vcl::MsgBox("您确定要删除此记录吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) != vcl::MsgResult::Yes)
    return;
  // A false result means the line was not deleted. The refresh below runs either way, so the list
  // then shows what the table really holds.
  if (!DeleteOpenLine(Data().Conn, table, q.FieldByName("id").AsLargeInt())) vcl::ShowInfo(kLineNotDeletedText, this);
  (this->*fresh)();
}

// The refresh runs whatever came of the entry form, as its result is not examined. It also
// recomputes the totals through Recompute.
void BillForm::OpenServiceEntry() {
  OpenForm({.formClass = "TForm_khgl_khda_fw_lr_add",
            .billCode = BillCode,
            .extra = {{"BillCode", BillCode},
                      {"MemberCode", MemberCode},
                      {"L_cardcode", L_cardcode->text()},
                      {"L_khmc", khmc->currentText()}},
            .owner = this});
  fwxm_fresh();
}

void BillForm::EditServiceLine() {
  if (!Query_xm.Active() || Query_xm.IsEmpty()) return;
  Query_xm.MoveTo(std::max(0, GridEh_xm->CurrentSourceRow()));
  OpenForm({.formClass = "TForm_fw_fwxm_kdxg", .extra = {{"ServiceLineId", Query_xm.FieldByName("id").AsString()}},
            .owner = this});
}

void BillForm::OpenUseEntry() {
  // Repeats the walk-in rule from Prepare, so the method does nothing without a card even if it is
  // reached by some way other than the disabled button.
  if (CardNo.isEmpty()) return;
  OpenForm({.formClass = "TForm_xs_xsd_pos_xf_card",
            .page = 0,
            .extra = {{"BillCode", BillCode},
                      {"MemberCode", MemberCode},
                      {"L_cardcode", L_cardcode->text()},
                      {"L_khmc", khmc->currentText()}},
            .owner = this});
  xf_fresh();
}

void BillForm::EditUse() {
  if (!Query_xf.Active() || Query_xf.IsEmpty()) return;
  Query_xf.MoveTo(std::max(0, GridEh_xf->CurrentSourceRow()));
  OpenUseEdit(Query_xf, QString(), this);
}

void BillForm::OpenProducts() {
  OpenForm({.formClass = "TForm_kc_kccx_list_kd",
            .billCode = BillCode,
            .extra = {{"BillCode", BillCode}, {"MemberPriceLevel", MemberPriceLevel}, {"MemberCode", MemberCode}},
            .owner = this});
  car_fresh();
}

void BillForm::EditProduct() {
  if (!Query_xs.Active() || Query_xs.IsEmpty()) return;
  Query_xs.MoveTo(std::max(0, GridEh_xs->CurrentSourceRow()));
  OpenForm({.formClass = "TForm_xs_xsd_pos_edit",
            .callerTag = "Form_xs_xsd_pos",
            .extra = {{"LineId", Query_xs.FieldByName("id").AsString()}},
            .owner = this});
}

// The page chooses where the book opens: the two archive buttons pass 0 and the balance button
// passes 1.
void BillForm::OpenBook(int page) {
  OpenForm({.formClass = "TForm_khgl_khda_book",
            .page = page,
            .extra = {{"MemberCode", MemberCode}, {"L_cardcode", L_cardcode->text()}, {"L_khmc", khmc->currentText()}},
            .owner = this});
}

// Takes one snapshot of the window, so the checks and the booking in Checkout all work on the same
// values even if a box changes while a question is on the screen. Amounts come from due_ and
// discounted_ where those exist, not from their displayed text.
CheckoutInput BillForm::Input() const {
  CheckoutInput in;
  in.billCode = BillCode;
  in.cardNo = L_cardcode->text();
  in.memberCode = MemberCode;
  in.refNo = RefNo;
  in.date = xsrq->date().toString("yyyy-MM-dd");
  in.plate = khmc->currentText();
  in.rateText = zl->text();
  in.gross = Typed(hjje);
  in.discounted = discounted_;
  in.reduction = MoneyOf(yh);
  in.due = due_;
  for (int i = 0; i < kPayCount; ++i) in.pay[i] = MoneyOf(PayBox(i));
  in.password = mm->text();
  in.invoice = C_fp->isChecked();
  in.invoiceAmount = MoneyOf(B_fpje);
  in.earnPoints = C_jf->isChecked();
  in.smsConsumption = C_send->isChecked();
  in.smsFollowUp = C_send2->isChecked();
  in.cashTendered = MoneyOf(F_sx);
  in.change = Decimal::ParseOr0(L_zl->text());
  // An empty text stands for no follow-up, as the date box holds a date even when it is not
  // ticked. The same rule applies in done.
  in.followUp = byrq.Checked() ? byrq.Text() : QString();
  in.oil = cy->text();
  in.mileage = xslc->text();
  in.nextService = xcby->text();
  in.productSales = Decimal::ParseOr0(ProductSalesTotal);
  in.productCost = Decimal::ParseOr0(ProductCostTotal);
  in.hasUses = Query_xf.Active() && !Query_xf.IsEmpty();
  in.jfJe = Params().cs_jf_je;
  in.jfJf = Params().cs_jf_jf;
  return in;
}

// A card with no member behind it counts as balance 0, so CardAmountCovered then refuses any
// positive card amount.
void BillForm::ShowCardBalance() {
  const std::optional<Member> m = MemberByCard(Data().Conn, L_cardcode->text());
  CardBalance = m ? m->yck : Decimal(0);
  L_yeje->setText("￥" + forms::Money(CardBalance));
}

bool BillForm::CardAmountCovered() {
  if (!B_czjk->isEnabled()) return true;
  // The balance as it stands now: another workstation may have topped the card up or spent
  // from it since the window showed it.
  ShowCardBalance();
  if (MoneyOf(B_czjk) <= CardBalance) return true;
  // The old value is put back rather than false, because Checkout calls this with telling_ already
  // true. Resetting it to false would wake the leaving check of B_czjk while the checkout's own
  // messages are still to come.
  const bool wasTelling = std::exchange(telling_, true);
  vcl::ShowInfo("[使用充值卡金额]不能大于[卡余额]，请重新输入", this);
  telling_ = wasTelling;
  B_czjk->setFocus();
  return false;
}

// Returns true only when the bill was checked out and the window accepted. It goes from cheap
// checks to the booking: typed amounts, card balance, the two database checks, the cashier's
// confirmation, then fw::Checkout. The opening test turns away a second F8 or click while a
// message of this form is showing or a booking is under way.
bool BillForm::Checkout() {
  if (!Btn_jz->isEnabled() || telling_) return false;
  // The checkout's boxes take the focus from the payment boxes: their leaving checks stay quiet.
  telling_ = true;
  // The guard clears the flag on every way out, including the early returns and an exception; a
  // flag left true would block any further checkout.
  const auto done = qScopeGuard([this] { telling_ = false; });
  // A typed amount that is no number is refused rather than checked out as 0.
  const std::pair<QLineEdit*, const char*> typed[] = {
      {zl, "折率"},       {yh, "优惠"},         {B_rmb, "现金"},       {B_xyk, "信用卡"},   {B_qdgz, "挂帐"},
      {B_syjf, "使用积分"}, {B_yhj, "优惠券"},    {B_ywjd, "公司接待"}, {B_czjk, "充值卡"}, {F_sx, "现金付款"},
      {B_fpje, "开发票"}};
  for (const auto& [box, label] : typed)
    if (box->isEnabled() && !CheckTypedAmount(box, QString::fromUtf8(label), this)) return false;
  if (!CardAmountCovered()) return false;
  const CheckoutInput in = Input();
  // Shows the reason and sends the cashier to the box at fault, whose object name is r.field. A
  // rejected password is cleared so that it is typed afresh. It always returns false, which lets
  // the callers below return its result directly.
  auto refuse = [this](const Refusal& r) {
    vcl::MsgBox(r.message, vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, r.caption);
    if (r.field == "mm") mm->clear();
    if (auto* w = findChild<QWidget*>(r.field)) w->setFocus();
    return false;
  };
  if (Refusal r = CheckCheckout(Data().Conn, in)) return refuse(r);
  if (Refusal r = CheckCountedUses(Data().Conn, BillCode, in.date)) return refuse(r);
  if (vcl::MsgBox("单号：[" + BillCode + "]，您确定要结帐吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) !=
      vcl::MsgResult::Yes)
    return false;
  // Disabled before the booking starts, so the same bill can't be sent twice.
  Btn_jz->setEnabled(false);
  // A database error leaves the button disabled and the form open, the bill still open.
  const Refusal r = fw::Checkout(Data().Conn, in);
  if (r) {
    Btn_jz->setEnabled(true);  // nothing was written: the counter can mend the bill
    // The lists and amounts as they stand now (another workstation may have changed them).
    car_fresh();
    fwxm_fresh();
    xf_fresh();
    ShowCardBalance();
    return refuse(r);
  }
  if (CallerTag != "Form_windows") forms::RunHandler(forms::FindForm(kBillHistory), "car_dh_fresh");
  // Must be set before accept, which runs done: done reads it to tell a finished bill from one put
  // aside, and without it would try to drop the bill as empty and announce that it is held and
  // unpaid.
  CheckedOut = "OK";
  // Without an installed printer the function object is empty and the question is not asked. The
  // bill is already booked at this point, so declining to print changes nothing about it.
  if (const BillPrinter& print = InstalledBillPrinter();
      print && vcl::MsgBox("结帐成功，确定要打印吗？", vcl::MsgButtons::YesNo, vcl::MsgIcon::Question, this) ==
                   vcl::MsgResult::Yes)
    print(BillCode);
  accept();
  return true;
}

BillForm::~BillForm() { repair::SetVehiclePickHandBack("HYGL_KHDA_POS", {}); }

// Every way of closing the dialog passes through here, after a checkout as well as after Esc or
// the hold button.
void BillForm::done(int result) {
  // A bill left with nothing on it is not kept as a held bill.
  if (CheckedOut.isEmpty() && DropEmptyBill(Data().Conn, BillCode)) {
    if (CallerTag != "Form_windows") forms::RunHandler(forms::FindForm(kBillHistory), "car_dh_fresh");
    vcl::Form::done(result);
    return;
  }
  HeldHead h;
  h.gross = Typed(hjje);
  // Falls back to 1 just as RecomputeDue does, so the rate held with the bill is the one its
  // amounts were worked out with.
  h.rate = Decimal::Parse(zl->text().trimmed()).value_or(Decimal(1));
  h.plate = khmc->currentText();
  h.oil = cy->text();
  h.mileage = xslc->text();
  h.nextService = xcby->text();
  h.followUp = byrq.Checked() ? byrq.Text() : QString();
  const bool held = SaveHeldHead(Data().Conn, BillCode, h);
  // The cashier is told only about a bill that is not checked out, and the text depends on whether
  // the head was really saved.
  if (CheckedOut.isEmpty()) vcl::ShowInfo(held ? QStringLiteral("单据己暂存，但尚未结帐！") : kHeadNotHeldText, this);
  if (CallerTag != "Form_windows") forms::RunHandler(forms::FindForm(kBillHistory), "car_dh_fresh");
  vcl::Form::done(result);
}

}  // namespace dealer::fw
