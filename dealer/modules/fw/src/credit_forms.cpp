// The beauty credit windows: the collection "收款" and the payment history with "退收".
#include "dealer/list_tools.h"
#include "dealer/fw/credit_forms.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "form_parts.h"
#include "dealer/form_registry.h"
#include "dealer/forms/kit.h"
#include "dealer/function_unit.h"
#include "dealer/rights.h"
#include "report/grid_print.h"

namespace dealer::fw {

namespace {

// Books a member's payment against an owed total, and lists past payments, some of which can be
// taken back. CollectionForm holds its amounts as text; Input gathers them into one Collection,
// which feeds both the live remainder and Confirm, and CollectCredit repeats the checks on it
// before writing. PaymentHistoryForm serves three sets of rows with one class, chosen by
// PaymentRows at construction, and remembers its last criteria for reloading after a take-back.
// RegisterCreditForms shows the order both forms need: fill in the opener's values, then Prepare,
// then ShowModal.
const char kCreditList[] = "Form_cwgl_ckysk_mr";

QLabel* Shown(QWidget* owner, const char* name, const QString& text = QString()) {
  auto* l = new QLabel(text, owner);
  l->setObjectName(name);
  return l;
}

using parts::Typed;

}  // namespace

// ================================================================== collection

CollectionForm::CollectionForm(QWidget* parent) : vcl::Form(parent) {
  setObjectName("Form_xs_xsd_pos_jz_hs");
  setWindowTitle("收款");
  auto* lay = new QVBoxLayout(this);
  auto* info = new QGroupBox("收款信息", this);
  auto* ig = new QGridLayout(info);
  vcl::LabelledGrid gi(ig, info, 2);
  khmc = Shown(info, "khmc");
  je = parts::Box(info, "je");
  // The debt cannot be typed over: it comes from the opener, and Confirm lowers it when another
  // workstation has collected in the meantime.
  je->setReadOnly(true);
  jkrq = new QDateEdit(QDate::currentDate(), info);
  jkrq->setObjectName("jkrq");
  jkrq->setDisplayFormat("yyyy-MM-dd");
  skr = new QComboBox(info);
  skr->setObjectName("skr");
  gi.Add("车牌号码:", khmc);
  gi.Add("累计欠款:", je);
  gi.Add("收款日期:", jkrq);
  gi.Add("收款人:", skr);
  lay->addWidget(info);

  auto* split = new QGroupBox("结算方式", this);
  auto* sg = new QGridLayout(split);
  vcl::LabelledGrid gs(sg, split, 2);
  // The order must follow the index constants such as kPoints, because pay is indexed by them. The
  // names become object names, and CollectCredit puts the same names into a refusal's field, so
  // Confirm can find the box with findChild. After renaming a box here alone, a refusal would no
  // longer move the focus to it.
  static const char* const kNames[kPayCount] = {"B_rmb", "B_xyk", "B_qdgz", "B_syjf", "B_yhj", "B_ywjd", "B_czjk"};
  static const char* const kLabels[kPayCount] = {"现金:", "信用卡:", "挂帐:", "使用积分:", "优惠券:", "公司接待:", "充值卡:"};
  for (int i = 0; i < kPayCount; ++i) pay[i] = parts::Box(split, kNames[i], "0.00");
  kh = parts::Box(split, "kh");
  yh = parts::Box(split, "yh", "0.00");
  sq = parts::Box(split, "sq");
  sq->setReadOnly(true);
  for (int i : {kCash, kBankCard}) gs.Add(kLabels[i], pay[i]);
  gs.Add("会员卡号:", kh);
  gs.Add(kLabels[kPoints], pay[kPoints]);
  for (int i : {kCoupon, kHospitality, kStoredValue}) gs.Add(kLabels[i], pay[i]);
  gs.Add("优惠:", yh);
  gs.Add("累计欠款:", sq);
  pay[kOnAccount]->hide();  // takes part in the sums, always 0
  C_kfp = new QCheckBox("开发票：", split);
  C_kfp->setObjectName("C_kfp");
  fpje = parts::Box(split, "fpje");
  fpje->setEnabled(false);
  gs.Add(C_kfp, fpje);
  C_ssje = parts::Box(split, "C_ssje");
  L_zl = Shown(split, "L_zl", "0.00");
  gs.Add("现金付款:", C_ssje);
  gs.Add("现金找零:", L_zl);
  B_bz = parts::Box(split, "B_bz");
  gs.Add("备注:", B_bz);
  lay->addWidget(split);

  Group_card = new QGroupBox("会员卡", this);
  auto* cg = new QGridLayout(Group_card);
  vcl::LabelledGrid gc(cg, Group_card, 3);
  L_kh = Shown(Group_card, "L_kh");
  L_xm = Shown(Group_card, "L_xm");
  L_xb = Shown(Group_card, "L_xb");
  L_dh = Shown(Group_card, "L_dh");
  L_jf = Shown(Group_card, "L_jf");
  gc.Add("卡号:", L_kh);
  gc.Add("姓名:", L_xm);
  gc.Add("性别:", L_xb);
  gc.Add("联系电话:", L_dh);
  gc.Add("累计积分:", L_jf);
  gc.Add(new QLabel("(结帐后积分才生效)", Group_card), new QWidget(Group_card));
  Group_points = new QGroupBox("积分当现金", this);
  auto* pg = new QGridLayout(Group_points);
  vcl::LabelledGrid gp(pg, Group_points, 3);
  L_kyjf = Shown(Group_points, "L_kyjf", "0");
  L_kyxj = Shown(Group_points, "L_kyxj", "0");
  L_syxj = Shown(Group_points, "L_syxj", "0");
  L_syjf2 = Shown(Group_points, "L_syjf2", "0");
  L_syxj2 = Shown(Group_points, "L_syxj2", "0");
  gp.Add("可用积分:", L_kyjf);
  gp.Add("可用现金:", L_kyxj);
  gp.Add("使用现金:", L_syxj);
  gp.Add("剩余积分:", L_syjf2);
  gp.Add("剩余现金:", L_syxj2);
  lay->addWidget(Group_card);
  lay->addWidget(Group_points);
  lay->addWidget(new QLabel(" 注：[1] 要使用积分金额，请先输入会员卡号  ", this));
  parts::AddSaveCloseBar(this, lay, "确定[F1]", "取消[Esc]", &Btn_jz, &Btn_close);
  connect(Btn_jz, &QPushButton::clicked, this, &CollectionForm::Confirm);
  // Typed money is taken to the fen; first, so that the points check on leaving sees it so.
  for (QLineEdit* e : pay) RoundMoneyOnLeave(e);
  RoundMoneyOnLeave(yh);
  // textChanged also fires on setText, so amounts filled in by the arrow keys or zeroed by
  // ResetCard update the remainder as well.
  for (QLineEdit* e : pay) connect(e, &QLineEdit::textChanged, this, [this] { Recompute(); });
  connect(yh, &QLineEdit::textChanged, this, [this] { Recompute(); });
  connect(pay[kPoints], &QLineEdit::textChanged, this, [this] { PointsChanged(); });
  connect(pay[kPoints], &QLineEdit::editingFinished, this, [this] { PointsLeft(); });
  // editingFinished fires on Enter and again when the box loses focus. The looked property holds
  // the last number handled, so typing 1001, pressing Enter and then leaving the box makes one
  // lookup, not two.
  connect(kh, &QLineEdit::editingFinished, this, [this] {
    if (kh->property("looked").toString() != kh->text().trimmed()) CardEntered();
  });
  // An amount left from an earlier tick is dropped here; CollectCredit reads invoiceText only when
  // invoice is set and books 0 otherwise.
  connect(C_kfp, &QCheckBox::toggled, this, [this](bool on) {
    fpje->setEnabled(on);
    if (!on) fpje->clear();
  });
  // Change is the cash handed over minus the cash amount: 200 handed over for 168.50 shows 31.50.
  // An empty box or a plain 0 shows 0.00 instead of a negative figure.
  auto change = [this] {
    const QString t = C_ssje->text().trimmed();
    L_zl->setText(t.isEmpty() || t == "0" ? "0.00" : (Typed(C_ssje) - Typed(pay[kCash])).ToString(2));
  };
  connect(C_ssje, &QLineEdit::textChanged, this, change);
}

void CollectionForm::Prepare() {
  jkrq->setDate(QDate::currentDate());
  FillUserCombo(skr);
  // No collector is preselected, and Confirm refuses an empty one, so somebody has to be picked
  // for each collection.
  skr->setCurrentIndex(-1);
  ResetCard();
  Recompute();
  pay[kCash]->setFocus();
}

// With 300 owed, 200 in cash and a discount of 20, this shows 80.00; paying too much shows a
// negative figure. Payment text that cannot be read counts as 0 here, whereas CollectCredit
// refuses it.
void CollectionForm::Recompute() { sq->setText(CollectionRemainder(Input()).ToString(2)); }

void CollectionForm::ResetCard() {
  // Cleared first because setText on the points box below fires PointsChanged, which returns at
  // once while no card is found.
  cardFound_ = false;
  usablePoints_ = usableCash_ = 0;
  Group_card->hide();
  Group_points->hide();
  pay[kPoints]->setText("0");
  // Points can be typed only while a card is found. CollectCredit relies on a card number whenever
  // the points are not zero.
  pay[kPoints]->setEnabled(false);
  for (QLabel* l : {L_kh, L_xm, L_xb, L_dh, L_jf}) l->clear();
  for (QLabel* l : {L_kyjf, L_kyxj, L_syxj, L_syjf2, L_syxj2}) l->setText("0");
}

// Looks the typed number up and fills both card groups; returns true only when a member was found.
// An empty number just drops the card shown before.
bool CollectionForm::CardEntered() {
  const QString no = kh->text().trimmed();
  // Noted before the lookup, because the message box below takes the focus from kh and can fire
  // editingFinished again for the same number.
  kh->setProperty("looked", no);
  if (no.isEmpty()) {
    ResetCard();
    return false;
  }
  const std::optional<Member> m = MemberByCard(Data().Conn, no);
  if (!m) {
    vcl::ShowInfo("此会员卡号不存在,请重新输入！", this);
    ResetCard();
    kh->clear();
    // Matches the box just cleared, so leaving it empty starts no lookup, while typing the same
    // unknown number again does.
    kh->setProperty("looked", QString());
    kh->setFocus();
    return false;
  }
  cardFound_ = true;
  Group_card->show();
  Group_points->show();
  pay[kPoints]->setEnabled(true);
  vcl::Query q(Data().Conn);
  // If the member's row is gone by the time of this second read, sex and accumulated points stay
  // blank but the card still counts as found.
  q.SetSQL("select xb, jf from CustomerMember where GuestId = :g").Bind("g", m->guestId);
  q.Open();
  L_kh->setText(m->kh);
  L_xm->setText(m->khmc);
  L_xb->setText(q.IsEmpty() ? QString() : q.FieldByName("xb").AsString());
  L_dh->setText(m->lxdh);
  L_jf->setText(q.IsEmpty() ? QString() : Decimal::FromField(q.FieldByName("jf")).ToPlainString());
  usablePoints_ = m->kyjf;
  // Points are worth cash one for one, rounded to two decimals: 120.454 points allow 120.45.
  usableCash_ = PointsAsCash(m->kyjf);
  L_kyjf->setText(usablePoints_.ToPlainString());
  L_kyxj->setText(usableCash_.ToPlainString());
  L_syjf2->setText(usablePoints_.ToPlainString());
  L_syxj2->setText(usableCash_.ToPlainString());
  return true;
}

// Only previews the effect of the amount being typed: with 120 points usable, typing 50 shows 50
// used and 70 left. The limits are checked by PointsLeft, so the rest may be negative while
// typing.
void CollectionForm::PointsChanged() {
  if (!cardFound_) return;
  const QString t = pay[kPoints]->text().trimmed();
  if (t.isEmpty()) {
    L_syxj2->setText(usableCash_.ToPlainString());
    L_syjf2->setText(usablePoints_.ToPlainString());
    return;
  }
  const Decimal a = Typed(pay[kPoints]);
  L_syxj->setText(t);
  L_syxj2->setText((usableCash_ - a).ToPlainString());
  L_syjf2->setText((usablePoints_ - a).ToPlainString());
}

// Holds the points to two limits in turn, the card's usable cash and then the whole debt. With 80
// usable and 50 owed, 60 passes the first and fails the second. Setting the box back to 0 also
// refreshes the remainder and the point labels through textChanged.
bool CollectionForm::PointsLeft() {
  if (!cardFound_) return true;
  const Decimal a = Typed(pay[kPoints]);
  QString message;
  if (a > usableCash_)
    message = "[使用积分现金]不能大于[可用现金] " + usableCash_.ToPlainString() + " ！";
  else if (a > Typed(je))
    message = "[使用积分现金]不能大于[累计欠款] " + sq->text() + " ！";
  if (message.isEmpty()) return true;
  vcl::ShowInfo(message, this);
  pay[kPoints]->setText("0");
  pay[kPoints]->setFocus();
  return false;
}

// Amounts travel as text, so that CollectCredit can tell an unreadable entry from a zero and name
// the box it came from.
Collection CollectionForm::Input() const {
  Collection c;
  c.memberCode = MemberCode;
  c.plate = khmc->text();
  c.date = jkrq->date().toString("yyyy-MM-dd");
  c.collector = skr->currentText();
  // A number that was typed but not matched to a member is left out.
  c.cardNo = cardFound_ ? kh->text().trimmed() : QString();
  for (int i = 0; i < kPayCount; ++i) c.payText[i] = pay[i]->text();
  c.payText[kOnAccount] = "0";
  c.discountText = yh->text();
  c.invoice = C_kfp->isChecked();
  c.invoiceText = fpje->text();
  c.remark = B_bz->text();
  c.owed = Typed(je);
  c.collectedBefore = CollectedBefore;
  return c;
}

bool CollectionForm::Confirm() {
  // Taken once, before the question is asked; the same values are then booked, and the refusal
  // branch below works out the new debt from them.
  const Collection c = Input();
  if (c.collector.isEmpty()) {
    vcl::ShowInfo("[收款人]不能为空！", this);
    skr->setFocus();
    return false;
  }
  if (!vcl::AskYesNo("车牌号码：[" + c.plate + "],您确定要收款吗？", this)) return false;
  if (Refusal r = CollectCredit(Data().Conn, c)) {
    if (r.field == "je") {
      // Collected on another workstation since the owed total was read: show what is
      // still owed now, and the list behind shows it too.
      const Decimal now = MemberCollected(Data().Conn, MemberCode);
      // With 500 owed, 1000 collected when the debt was read and 1200 now, 200 came in elsewhere
      // and 300.00 is left.
      je->setText((c.owed - (now - CollectedBefore.value_or(now))).ToString(2));
      // Must move together with je. With the old figure kept, the next attempt would take the same
      // 200 off the reduced debt again.
      CollectedBefore = now;
      Recompute();
      forms::RunHandler(forms::FindForm(kCreditList), "car_fresh3");
      // je is read-only, so the focus goes to the cash box instead.
      r.field = "B_rmb";
    }
    vcl::ShowInfo(r.message, this);
    if (auto* w = findChild<QWidget*>(r.field)) w->setFocus();
    return false;
  }
  forms::RunHandler(forms::FindForm(kCreditList), "car_fresh3");
  vcl::MsgBox("收款成功！", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, " ");
  accept();
  return true;
}

bool CollectionForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  for (int i = 0; i < kPayCount; ++i) {
    if (receiver != pay[i]) continue;
    if (e->key() == Qt::Key_Down) {  // the whole debt this way
      // Every payment box is zeroed before this one takes the debt. With 300 owed and 100 in cash,
      // Down in the bank card box leaves cash 0 and card 300.
      for (QLineEdit* b : pay) b->setText("0");
      pay[i]->setText(je->text());
      return true;
    }
    // The remainder already counts what this box holds. With 300 owed, 100 in cash and nothing on
    // the card, Up in the card box enters 200.00.
    if (e->key() == Qt::Key_Up) {  // the remainder shown, in place of what the box held
      pay[i]->setText(Typed(sq).ToString(2));
      return true;
    }
    // Stored value is the last payment box, so Enter moves on to the invoice tick.
    if (i == kStoredValue && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
      C_kfp->setFocus();
      return true;
    }
  }
  if (e->key() == Qt::Key_End) {
    C_ssje->setFocus();
    return true;
  }
  // The invoice amount is enabled only while ticked; otherwise Enter skips it and goes to the cash
  // handed over.
  if (receiver == C_kfp && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)) {
    (C_kfp->isChecked() ? static_cast<QWidget*>(fpje) : C_ssje)->setFocus();
    return true;
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================== payment history

PaymentHistoryForm::PaymentHistoryForm(PaymentRows rows, QWidget* parent)
    : vcl::Form(parent), Query_pay(Data().Conn), rows_(rows) {
  // Two flags select titles, buttons, criteria and columns; with both false the form is the full
  // payment history.
  const bool credit = rows == PaymentRows::Credit, collections = rows == PaymentRows::Collections;
  setObjectName(credit ? "Form_xs_xsd_pos_bill_lscx_hsqdgz"
                : collections ? "Form_xs_xsd_pos_bill_lscx_hspay"
                              : "Form_xs_xsd_pos_bill_lscx_pay");
  setWindowTitle(credit ? "会员挂帐历史查询" : collections ? "会员挂帐回收历史查询" : "美容应收款(收款)明细");
  auto* lay = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  Btn_ckdh = AddBarButton(bar, "Btn_ckdh", "查询(Ins)", Qt::Key_Insert);
  Btn_qk = AddBarButton(bar, "Btn_qk", "清空(F4)", Qt::Key_F4);
  Btn_sc = AddBarButton(bar, "Btn_sc", "退收", rows == PaymentRows::All ? QKeySequence(Qt::Key_F3) : QKeySequence());
  // Credit rows carry sel_old '0', which TakeBackCollection refuses, so the button is hidden
  // there. The full history mixes both kinds, and a checkout payment picked in it is refused only
  // after the question.
  Btn_sc->setVisible(!credit);
  // The payment history's "打单" and hidden "打印" have no action; the credit histories print.
  Btn_jd = AddBarButton(bar, "Btn_jd", "打单");
  Btn_jd->setVisible(rows == PaymentRows::All);
  Btn_jd->setEnabled(false);
  Btn_dy = AddBarButton(bar, "Btn_dy", "打印", rows == PaymentRows::All ? QKeySequence() : QKeySequence(Qt::Key_F9));
  Btn_dy->setVisible(rows != PaymentRows::All);
  Btn_dy->setEnabled(rows != PaymentRows::All);
  Btn_dc = AddBarButton(bar, "Btn_dc", "导出", Qt::Key_F10);
  Btn_tc = AddBarButton(bar, "Btn_tc", "退出");
  bar->addStretch();
  lay->addLayout(bar);
  auto* crit = new QGridLayout;
  vcl::LabelledGrid g(crit, this, 4);
  const parts::BillSearchBoxes boxes = parts::AddBillSearchBoxes(this, g);
  K_xm = boxes.plate;
  K_kbh = boxes.card;
  K_dh = boxes.code;
  K_ydh = boxes.ref;
  K_czy = boxes.oper;
  // Only this variant builds K_bz, which is why Search and the clear button test the pointer
  // before using it.
  if (collections) {
    K_bz = parts::Box(this, "K_bz");
    g.Add("备注:", K_bz);
  }
  rq1 = forms::MakeDatePick(this, "rq1");
  rq2 = forms::MakeDatePick(this, "rq2");
  g.Add(credit ? "挂帐日期:" : "收款日期:", forms::DatePickBox(this, rq1));
  g.Add("至", forms::DatePickBox(this, rq2));
  const forms::MatchMode mode = forms::MakeMatchMode(this);
  R_mh = mode.fuzzy;
  R_jq = mode.exact;
  g.Add(R_mh, R_jq);
  lay->addLayout(crit);
  auto money = [](const char* f, const char* t) {
    vcl::GridColumn c = forms::Col(f, t);
    c.displayFormat = "0.00";
    c.footerKind = vcl::FooterKind::Sum;
    return c;
  };
  vcl::GridColumn first = forms::Col("rq", credit ? "挂帐日期" : "收款日期");
  first.footerKind = vcl::FooterKind::Count;
  const vcl::GridColumn plate = forms::Col("khmc", "车牌号码"), card = forms::Col("kh", "会员卡号");
  const vcl::GridColumn code = forms::Col("car_code", "单号", 130), ref = forms::Col("ydh", "原单号");
  const vcl::GridColumn oper = forms::Col("oper_name", "操作员"), time = forms::Col("oper_time", "操作时间", 140);
  // Shared by the collections and the full history. B_qdgz is not part of it because a collection
  // always books 0 there; the full history adds that column itself.
  const QVector<vcl::GridColumn> split{money("B_rmb", "现金"),   money("B_xyk", "信用卡"), money("B_syjf", "使用积分"),
                                       money("B_yhj", "优惠券"),  money("B_ywjd", "公司接待"), money("B_czjk", "充值卡")};
  QVector<vcl::GridColumn> cols{first};
  if (credit) {
    cols << plate << card << code << money("B_qdgz", "挂帐金额") << ref << forms::Col("bz", "备注");
  } else if (collections) {
    cols << plate << card << split << money("B_yh", "优惠") << money("B_hj", "合计")
         << vcl::Ticked(forms::Col("sel_fp", "开票")) << money("B_fpje", "发票金额") << forms::Col("skr", "收款人")
         << forms::Col("bz", "备注");
  } else {
    cols << code << ref << plate << card << forms::Col("ywy", "经手人") << split << money("B_qdgz", "挂帐")
         << money("B_yh", "优惠") << money("B_hj", "合计") << vcl::Ticked(forms::Col("sel_fp", "开票"))
         << money("B_fpje", "发票金额") << forms::Col("bz", "备注") << forms::Col("skr", "收款人");
  }
  cols << oper << time;
  GridEh_pay = vcl::NewDataGrid(this, "GridEh_pay", &Query_pay, cols);
  SortByTitle(GridEh_pay, "V_Sales_Bill_History_CustomerMember", "order by id desc");
  GridEh_pay->SetFooterVisible(true);
  lay->addWidget(GridEh_pay);
  resize(1200, 600);
  connect(Btn_ckdh, &QPushButton::clicked, this, &PaymentHistoryForm::Search);
  connect(Btn_qk, &QPushButton::clicked, this, [this] {
    for (QLineEdit* e : {K_xm, K_kbh, K_dh, K_ydh, K_bz})
      if (e) e->clear();
    K_czy->setEditText(QString());
    for (forms::DatePick* d : {&rq1, &rq2}) {
      d->date->setDate(QDate::currentDate());
      d->tick->setChecked(false);
    }
    // Clearing empties the list instead of searching again. With both ticks off, the next search
    // passes empty date bounds.
    Query_pay.Close();
    K_xm->setFocus();
  });
  connect(Btn_sc, &QPushButton::clicked, this, &PaymentHistoryForm::TakeBack);
  connect(Btn_dy, &QPushButton::clicked, this, [this] {
    if (HasRows()) report::PreviewGrid(*GridEh_pay, windowTitle(), this);
  });
  connect(Btn_dc, &QPushButton::clicked, this, [this] { forms::ExportList(GridEh_pay, this); });
  connect(Btn_tc, &QPushButton::clicked, this, &QDialog::reject);
  // The credit variant ties no button to a right. Printing gets one only for collections, as the
  // full history hides that button.
  if (!credit) {
    SetSpeedButtonRight(Btn_sc, nullptr, "qx751");
    SetSpeedButtonRight(Btn_dc, nullptr, "qx753");
    if (collections) SetSpeedButtonRight(Btn_dy, nullptr, "qx752");
  }
}

// Searches at once, so whatever the opener wants in the first list, such as the card number or
// exact matching, must be set before this call. The operator box is the exception: it is emptied
// here.
void PaymentHistoryForm::Prepare(const QString& from, const QString& to) {
  FillUserCombo(K_czy);
  K_czy->setEditText(QString());
  // The payment history opens on today's payments; the credit histories on the opener's
  // month, else on every day.
  const bool month = !from.isEmpty();
  rq1.date->setDate(month ? QDate::fromString(from, "yyyy-MM-dd") : QDate::currentDate());
  // Only from is tested, so an opener that passes it has to pass to as well.
  rq2.date->setDate(month ? QDate::fromString(to, "yyyy-MM-dd") : QDate::currentDate());
  // Without a month, the full history ticks just the lower bound, so payments dated after today
  // are listed too.
  rq1.tick->setChecked(month || rows_ == PaymentRows::All);
  rq2.tick->setChecked(month);
  Search();
}

void PaymentHistoryForm::Search() {
  // The criteria are kept as searched, so that TakeBack can rebuild the same list even if the
  // boxes have been edited since. For the walk-in member the card number is compared for equality
  // even when empty, which lists the rows without a card.
  kept_ = PaymentFilter{.rows = rows_,
                        .plate = K_xm->text().trimmed(),
                        .cardNo = K_kbh->text().trimmed(),
                        .billCode = K_dh->text().trimmed(),
                        .refNo = K_ydh->text().trimmed(),
                        .oper = K_czy->currentText().trimmed(),
                        .remark = K_bz ? K_bz->text().trimmed() : QString(),
                        .exact = R_jq->isChecked(),
                        .walkIn = MemberCode == kWalkInCode,
                        .dateFrom = rq1.Checked() ? rq1.Text() : QString(),
                        .dateTo = rq2.Checked() ? rq2.Text() : QString()};
  vcl::Params p;
  Query_pay.SetSQL(PaymentHistorySql(kept_, &p));
  Query_pay.Bind(p);
  Query_pay.Open();
  GridEh_pay->setFocus();
}

void PaymentHistoryForm::TakeBack() {
  if (!Btn_sc->isEnabled() || !HasRows()) return;
  // FieldByName reads at the query's own position, so that is moved to the grid's row first; the
  // question and the id then come from the same payment. No current row, -1, becomes the first.
  Query_pay.MoveTo(std::max(0, GridEh_pay->CurrentSourceRow()));
  if (vcl::MsgBox("车牌号码：[" + Query_pay.FieldByName("khmc").AsString() + "],您确定要退收本次收款吗？",
                  vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes)
    return;
  // A refusal, for instance when the collection has already been taken back elsewhere, leaves the
  // list as it was.
  if (Refusal r = TakeBackCollection(Data().Conn, Query_pay.FieldByName("id").AsString().toLongLong())) {
    vcl::ShowInfo(r.message, this);
    return;
  }
  // A reopened list that still has rows is enough. If reopening fails or gives no rows, the query
  // is built anew from the kept criteria.
  if (forms::ReopenKeepingRow(Query_pay, GridEh_pay) && !Query_pay.IsEmpty()) return;
  vcl::Params p;
  Query_pay.SetSQL(PaymentHistorySql(kept_, &p));
  Query_pay.Bind(p);
  Query_pay.Open();
}

bool PaymentHistoryForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  // Tested without regard to the receiver, so PageUp reaches the list from any box.
  if (e->key() == Qt::Key_PageUp) {
    GridEh_pay->setFocus();
    return true;
  }
  if (forms::IsCtrlDelete(e) && receiver == GridEh_pay) return true;
  return vcl::Form::KeyPreview(receiver, e);
}

// ================================================================== registration

void RegisterCreditForms() {
  RegisterForm("TForm_xs_xsd_pos_jz_hs", [](const OpenRequest& r) {
    CollectionForm f(r.owner);
    f.MemberCode = r.extra.value("up_dm");
    f.khmc->setText(r.extra.value("khmc"));
    // A missing or unreadable debt becomes 0.00. It has to be set before Prepare, which works out
    // the first remainder from it.
    f.je->setText(Decimal::Parse(r.extra.value("je")).value_or(Decimal(0)).ToString(2));
    // What the member had paid off when the opener's list was read; without it (an opener
    // that does not say) the owed total counts as read now.
    if (const std::optional<Decimal> before = Decimal::Parse(r.extra.value("hs_all")))
      f.CollectedBefore = *before;
    else
      f.CollectedBefore = MemberCollected(Data().Conn, f.MemberCode);
    f.Prepare();
    f.ShowModal();
  });
  struct Twin {
    const char* formClass;
    PaymentRows rows;
  };
  // One registration per class name; the lambda captures rows by value because t is gone once the
  // loop ends.
  for (const Twin t : {Twin{"TForm_xs_xsd_pos_bill_lscx_pay", PaymentRows::All},
                       Twin{"TForm_xs_xsd_pos_bill_lscx_hsqdgz", PaymentRows::Credit},
                       Twin{"TForm_xs_xsd_pos_bill_lscx_hspay", PaymentRows::Collections}})
    RegisterForm(t.formClass, [rows = t.rows](const OpenRequest& r) {
      PaymentHistoryForm f(rows, r.owner);
      if (!r.caption.isEmpty()) f.setWindowTitle(r.caption);
      f.CallerTag = r.callerTag;
      // This code only decides whether Search uses walk-in matching. Narrowing the list to one
      // member is done by the card number below.
      f.MemberCode = r.extra.value("up_dm");
      f.K_kbh->setText(r.extra.value("K_kbh"));
      // Any other value leaves the match mode as the constructor set it.
      if (r.extra.value("R_jq") == "1") f.R_jq->setChecked(true);
      f.Prepare(r.extra.value("rq1"), r.extra.value("rq2"));
      f.ShowModal();
    });
}

}  // namespace dealer::fw
