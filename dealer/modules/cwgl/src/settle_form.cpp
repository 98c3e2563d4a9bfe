/*
 * Builds and runs the window that settles a partner's selected bills, for sales, payables or
 * repair, with one class whose captions and rows depend on the ledger. The opener fills in the
 * party, the bill list and the owed amounts, then Prepare loads the partner's data and the choice
 * lists. While the user types, the discount drives the amount due and the payment, and on the
 * repair ledger the payment method drives the card fields. Settle checks the entries, asks its
 * questions, and hands one SettleInput to cwgl::Settle, which does all the writing. Afterwards it
 * refreshes the ledger window and opens the receipt before the window closes. AllocationForm is
 * the same window in another mode.
 */
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "dealer/cwgl/forms.h"
#include "dealer/amount_input.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "dealer/params.h"
#include "dealer/khgl/partners.h"
#include "dealer/session.h"
#include "vcl/dialect.h"
#include "vcl/dialogs.h"

namespace dealer::cwgl {

// Returns a reference to one shared function, so assigning to it replaces what every later
// settlement opens. Settle calls it after the money is recorded and before accept(), so the settle
// window is still there as the receipt's parent and as the source of SettleCode.
std::function<void(SettleForm*)>& SettleForm::ReceiptOpener() {
  static std::function<void(SettleForm*)> opener = [](SettleForm* settle) {
    ReceiptDialog d(settle->ledger(), settle, settle);
    d.SettleCode = settle->SettleCode;
    // The allocation window names itself, so that the receipt reads its values from it.
    if (settle->Mode == SettleMode::Allocation) d.CallerTag = settle->objectName();
    d.Prepare();
    d.ShowModal();
  };
  return opener;
}

// Rows are laid out in the order they are put, and some exist for one ledger only: L_cphm,
// card_kbh, mm and L_yck are created for Repair alone. Code that runs for the other ledgers has to
// test the pointer or the ledger first.
SettleForm::SettleForm(Ledger ledger, QWidget* parent) : vcl::Form(parent), ledger_(ledger) {
  const bool sales = ledger == Ledger::Sales, pay = ledger == Ledger::Payables, rep = ledger == Ledger::Repair;
  setObjectName(SettleFormVariable(ledger));
  setWindowTitle(Info(ledger).caption);
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int row = 0;
  // Adds one labelled row and moves `row` on. The label is returned so that the caller can hide it
  // or give it an object name.
  auto put = [&](const QString& label, QWidget* w, QWidget* beside = nullptr) {
    auto* l = new QLabel(label, this);
    g->addWidget(l, row, 0);
    g->addWidget(w, row, 1);
    if (beside) g->addWidget(beside, row, 2);
    ++row;
    return l;
  };
  auto money = [&](const char* name, const QString& label, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    put(label, e);
    return e;
  };
  L_khmc = new QLabel(this);
  L_khmc->setObjectName(pay ? "L_gys" : "L_khmc");
  put(pay ? "供应商名称:" : sales ? "收款单位:" : "结款单位:", L_khmc);
  if (rep) {
    L_cphm = new QLabel(this);
    L_cphm->setObjectName("L_cphm");
    L_cphm->setWordWrap(true);
    put("车牌号码:", L_cphm);
  }
  C_zyle_hj = new QLineEdit(this);
  C_zyle_hj->setObjectName("C_zyle_hj");
  C_zyle_hj->setReadOnly(true);
  C_syylk = new QCheckBox("使用预存款", this);
  C_syylk->setObjectName("C_syylk");
  C_syylk->setToolTip("使用预留款");
  QLabel* depositLabel = put("总预存款:", C_zyle_hj, C_syylk);
  if (!sales) {
    // Only the sales member offers the stored deposit.
    depositLabel->hide();
    C_zyle_hj->hide();
    C_syylk->hide();
  }
  C_sqje_hj = money("C_sqje_hj", "尚欠金额:", true);
  C_yh_je = money("C_yh_je", "优惠金额:", false);
  C_ysje_hj = money("C_ysje_hj", pay ? "实付金额:" : "实收金额:", true);
  C_bcjk_hj = new QLineEdit(this);
  C_bcjk_hj->setObjectName("C_bcjk_hj");
  put(pay ? "本次付款:" : "本次收款:", C_bcjk_hj,
      new QLabel(pay ? "注：实付金额是负数,本次付款按负数付款" : "注：实收金额是负数,本次收款按负数收款", this));
  jkrq = new QDateEdit(QDate::currentDate(), this);
  jkrq->setObjectName("jkrq");
  jkrq->setDisplayFormat("yyyy-MM-dd");
  put(pay ? "付款日期:" : sales ? "结款日期:" : "收款日期:", jkrq);
  jsfs = new QComboBox(this);
  jsfs->setObjectName("jsfs");
  put("结算方式:", jsfs);
  skr = new QComboBox(this);
  skr->setObjectName("skr");
  skr->setEditable(true);
  put(pay ? "付 款 人:" : rep ? "收款人:" : "收 款 人:", skr);
  bz = new QLineEdit(this);
  bz->setObjectName("bz");
  put("备 注:", bz);
  C_kfp = new QCheckBox("开发票：", this);
  C_kfp->setObjectName("C_kfp");
  fpje = new QLineEdit(this);
  fpje->setObjectName("fpje");
  fpje->setEnabled(false);
  g->addWidget(C_kfp, row, 0);
  g->addWidget(fpje, row, 1);
  ++row;
  if (pay) {
    C_kfp->hide();
    fpje->hide();
  }
  if (rep) {
    card_kbh = new QLineEdit(this);
    card_kbh->setObjectName("card_kbh");
    // The object names of these labels are needed: MethodChanged looks them up with findChild to
    // enable and disable them along with their fields.
    put("会员卡号", card_kbh)->setObjectName("L_card_kh");
    mm = new vcl::PasswordEdit(this);
    mm->setObjectName("mm");
    put("输入密码", mm)->setObjectName("L_mm");
    L_yck = new QLabel("￥0.00", this);
    L_yck->setObjectName("L_yck");
    put("卡的剩余金额:", L_yck)->setObjectName("L_info");
    connect(card_kbh, &QLineEdit::editingFinished, this, &SettleForm::CardExit);
    // Has to follow the card rows, since it touches all of them. With no method chosen yet, the
    // card fields start disabled.
    MethodChanged();
  }
  lay->addLayout(g);
  auto* bl = new QHBoxLayout;
  bl->addStretch();
  Btn_jk = vcl::NewButton(this, pay ? "Btn_fk" : "Btn_jk", pay ? "付款[F1]" : "收款[F1]", bl);
  Btn_close = vcl::NewButton(this, "Btn_close", "关闭[Esc]", bl);
  lay->addLayout(bl);

  // Typed money is taken to the fen; first, so that what reacts to leaving a box sees it so.
  for (QLineEdit* box : {C_yh_je, C_bcjk_hj}) RoundMoneyOnLeave(box);
  connect(C_yh_je, &QLineEdit::textChanged, this, &SettleForm::DiscountChanged);
  // Connected to clicked, not toggled, because DepositClicked may untick the box itself;
  // setChecked does not emit clicked, so the slot is not entered a second time.
  connect(C_syylk, &QCheckBox::clicked, this, &SettleForm::DepositClicked);
  connect(C_kfp, &QCheckBox::toggled, this, [this](bool on) {
    fpje->setEnabled(on);
    if (!on) fpje->clear();
  });
  connect(jsfs, &QComboBox::currentTextChanged, this, &SettleForm::MethodChanged);
  connect(Btn_jk, &QPushButton::clicked, this, &SettleForm::Settle);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  SetMainAction(Btn_jk);
}

// PartyName, PlateList and the amounts in C_sqje_hj and C_ysje_hj must be set before this is
// called. The payment starts as the whole debt.
void SettleForm::Prepare() {
  L_khmc->setText(PartyName);
  if (L_cphm) L_cphm->setText(PlateList);
  jkrq->setDate(QDate::currentDate());
  // The opener hands the still-owed total over exactly; the inputs show two decimals.
  SetAmount(C_sqje_hj, AmountOf(C_sqje_hj));
  SetAmount(C_ysje_hj, AmountOf(C_ysje_hj));
  SetAmount(C_bcjk_hj, AmountOf(C_sqje_hj));
  const LedgerInfo& info = Info(ledger_);
  vcl::Connection& conn = Data().Conn;
  // The repair owners' file belongs to the repair module; without it there is no deposit.
  vcl::Query q(conn);
  const QString deposit = ledger_ == Ledger::Payables ? "" : ", yck";
  try {
    q.SetSQL("select khmc, khmc_jm" + deposit + " from " + info.partnerFile + " where khmc = :n").Bind("n", PartyName);
    q.Open();
    // A partner without a file row leaves PartyInitials and StoredDeposit as they were.
    if (!q.IsEmpty()) {
      PartyInitials = q.FieldByName("khmc_jm").AsString();
      if (ledger_ != Ledger::Payables) StoredDeposit = Decimal::FromField(q.FieldByName("yck"));
      if (ledger_ == Ledger::Sales) SetAmount(C_zyle_hj, StoredDeposit);
    }
  } catch (const vcl::DbError&) {
    if (ledger_ != Ledger::Repair) throw;
  }
  FillLists();
  // Must come after FillLists, which puts back the payee text it found and would overwrite this
  // one.
  if (ledger_ == Ledger::Repair) skr->setCurrentText(Login().CurMakerName);
  (ledger_ == Ledger::Sales ? C_zyle_hj : ledger_ == Ledger::Payables ? C_sqje_hj : C_yh_je)->setFocus();
}

// Reloads both lists and restores the current choices. Clearing jsfs emits currentTextChanged, and
// with an empty method MethodChanged would wipe the card number and password; filling_ holds it
// off until the method is back, then it runs once. A method no longer in the dictionary leaves
// nothing selected, which Settle refuses.
void SettleForm::FillLists() {
  filling_ = true;
  const QString method = jsfs->currentText(), payee = skr->currentText();
  jsfs->clear();
  vcl::Query q(Data().Conn);
  q.SetSQL("select mc from DataDictionary where lb = :lb and sl = '1' order by id").Bind("lb", "结算方式");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) jsfs->addItem(q.Fields(0).AsString());
  jsfs->setCurrentIndex(jsfs->findText(method));
  FillUserCombo(skr);
  skr->setCurrentText(payee);
  filling_ = false;
  MethodChanged();
}

void SettleForm::changeEvent(QEvent* e) {
  vcl::Form::changeEvent(e);
  // Picks up list entries changed while another window was active. Repair is left out because the
  // refill ends in MethodChanged, which would move the focus to the card number or clear the card
  // fields on each activation.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && ledger_ != Ledger::Repair) FillLists();
}

Decimal SettleForm::Due() const { return AmountOf(C_sqje_hj) - MoneyOf(C_yh_je); }

// For example, a debt of 100.004 with a discount of 10 leaves 90.004 due, shown as 90.00. Taken as
// 90.00 the payment would leave 0.004 owed; taken as 90.004 it closes the bills.
Decimal SettleForm::Payment() const {
  // The debt handed over is exact and may carry sub-fen amounts of computed bills: the
  // amount due as shown, typed or left as put in, pays it exactly.
  return PaymentOf(C_bcjk_hj, Due());
}

// Runs on every change of the discount text and overwrites the payment, so a payment that differs
// from the amount due has to be typed after the discount.
void SettleForm::DiscountChanged() {
  const Decimal A = Due();
  SetAmount(C_ysje_hj, A);
  SetAmount(C_bcjk_hj, A);
}

// The payment is emptied on ticking and on unticking, since the amount to pay beside the deposit
// is different in each case.
void SettleForm::DepositClicked() {
  C_bcjk_hj->clear();
  if (C_syylk->isChecked() && AmountOf(C_zyle_hj).IsZero()) {
    C_syylk->setChecked(false);
    vcl::ShowInfo("此客户预留款为零不能使用！", this);
  }
}

// Clearing the card number for other methods matters beyond the display: Settle passes on whatever
// card_kbh holds, and cwgl::Settle takes the payment off the card whenever a number is given,
// without looking at the method.
void SettleForm::MethodChanged() {
  if (ledger_ != Ledger::Repair || filling_) return;
  const bool card = jsfs->currentText() == "充值卡";
  for (QWidget* w : {static_cast<QWidget*>(card_kbh), static_cast<QWidget*>(mm), static_cast<QWidget*>(L_yck)}) {
    w->setEnabled(card);
    if (QWidget* label = findChild<QWidget*>(w == card_kbh ? "L_card_kh" : w == mm ? "L_mm" : "L_info"))
      label->setEnabled(card);
  }
  if (card) {
    card_kbh->setFocus();
  } else {
    card_kbh->clear();
    mm->clear();
    L_yck->setText("￥0.00");
  }
}

// For display only. CheckCard reads the balance again when the settlement is made.
void SettleForm::CardExit() {
  Decimal left;
  if (!card_kbh->text().isEmpty()) {
    vcl::Connection& conn = Data().Conn;
    left = Decimal::FromVariant(conn.Scalar(
        vcl::Dialect(conn.engine()).Limit("select yck from CustomerMember where kh = :kh order by GuestId desc", 1),
        {{"kh", card_kbh->text()}}));
  }
  L_yck->setText("￥" + forms::Money(left));
}

// One card number may have several member rows. A single stopped row refuses the card, the
// password may match any row in use, and the balance is that of the row with the highest GuestId.
bool SettleForm::CheckCard() {
  const QString kh = card_kbh->text();
  if (kh.isEmpty()) {
    vcl::ShowInfo("【会员卡号】不能为空！", this);
    card_kbh->setFocus();
    return false;
  }
  vcl::Query q(Data().Conn);
  q.SetSQL("select mm, sel_nouse, yck from CustomerMember where kh = :kh order by GuestId desc").Bind("kh", kh);
  q.Open();
  if (q.IsEmpty()) {
    vcl::ShowInfo("【会员卡号】" + kh + "不存在，请重新输入！", this);
    card_kbh->setFocus();
    return false;
  }
  bool stopped = false, passwordOk = false;
  // Read before the loop, while the query still stands on its first row.
  const Decimal newestYck = Decimal::FromField(q.FieldByName("yck"));
  for (q.First(); !q.Eof(); q.Next()) {
    const bool inUse = q.FieldByName("sel_nouse").AsString() != "1";
    stopped = stopped || !inUse;
    if (inUse && khgl::MemberPasswordMatches(q.FieldByName("mm").AsString(), mm->text())) passwordOk = true;
  }
  if (stopped) {
    vcl::ShowInfo("【会员卡号】" + kh + "已停用或禁用，请重新输入！", this);
    card_kbh->setFocus();
    return false;
  }
  if (!passwordOk) {
    vcl::MsgBox("密码不正确，请重新输入", vcl::MsgButtons::Ok, vcl::MsgIcon::Information, this, kAppTitle);
    mm->clear();
    mm->setFocus();
    return false;
  }
  // An early answer for the user. The balance can still change before the write, so cwgl::Settle
  // tests it again in its update.
  if (Payment() > newestYck) {
    vcl::ShowInfo("卡余额不足，请充值后重新结算", this);
    C_bcjk_hj->setFocus();
    return false;
  }
  return true;
}

// Returns true only when a settlement was recorded. A refused entry, a "no" or a database error
// leaves the window open with its values; bills that changed or are already settled close it,
// because its amounts no longer fit.
bool SettleForm::Settle() {
  const bool pay = ledger_ == Ledger::Payables;
  if (jsfs->currentText().isEmpty()) {
    vcl::ShowInfo("[结算方式]不能为空！", this);
    jsfs->setFocus();
    return false;
  }
  if (skr->currentText().isEmpty()) {
    vcl::ShowInfo(pay ? "[付款人]不能为空！" : "[收款人]不能为空！", this);
    skr->setFocus();
    return false;
  }
  if (!CheckTypedAmount(C_yh_je, "优惠金额", this) ||
      !CheckTypedAmount(C_bcjk_hj, pay ? "本次付款" : "本次收款", this) ||
      (C_kfp->isChecked() && !CheckTypedAmount(fpje, "发票金额", this)))
    return false;
  // cwgl::Settle refuses the same case by throwing; testing here puts the cursor back in the
  // field. A negative debt, as from returns, may be paid with a negative amount.
  if (Payment() < 0 && AmountOf(C_sqje_hj) > 0) {
    vcl::ShowInfo(NegativePaymentRefusal(ledger_), this);
    C_bcjk_hj->setFocus();
    C_bcjk_hj->selectAll();
    return false;
  }
  if (ledger_ == Ledger::Repair && jsfs->currentText() == "充值卡" && !CheckCard()) return false;

  SettleInput in;
  in.ledger = ledger_;
  in.mode = Mode;
  in.partyName = PartyName;
  in.partyInitials = PartyInitials;
  // An empty BillList gives an empty list rather than one empty code; cwgl::Settle then finds no
  // bills and returns no head.
  in.bills = BillList.split(',', Qt::SkipEmptyParts);
  in.plateList = PlateList;
  in.D = AmountOf(C_sqje_hj);
  in.Y = MoneyOf(C_yh_je);
  in.P = Payment();
  if (AmountOf(C_bcjk_hj) != in.P) SetAmount(C_bcjk_hj, in.P);  // shown as taken, on the receipt too
  // The deposit is used whole, never in part; what exceeds the debt becomes the surplus asked
  // about below.
  in.depositUsed = ledger_ == Ledger::Sales && C_syylk->isChecked() ? StoredDeposit : Decimal();
  in.date = jkrq->date().toString("yyyy-MM-dd");
  in.method = jsfs->currentText();
  in.payee = skr->currentText();
  in.remark = bz->text();
  in.invoice = C_kfp->isChecked();
  in.invoiceAmount = fpje->text();
  if (card_kbh) in.cardNo = card_kbh->text();
  in.period = Params().BillPeriod;
  in.maker = Login().CurMakerName;
  const Decimal T = in.P + in.Y + in.depositUsed;

  const QString amount = "￥" + forms::Money(in.P);
  const QString ask = pay ? "本次付款【" + amount + "】您确定要付款吗？" : "本次收款【" + amount + "】您确定要收款吗？";
  if (vcl::MsgBox(ask, vcl::MsgButtons::YesNo, vcl::MsgIcon::Warning, this) != vcl::MsgResult::Yes) return false;
  // With a debt of 500, a deposit of 800 and no payment, T is 800 and the surplus 300. Saved as
  // deposit, the stored balance changes by 300 - 800 = -500; given as change, by -800. T >= 0
  // keeps refunds out: -300 against a debt of -500 is greater, yet only a part payment.
  if (ledger_ == Ledger::Sales && T >= 0 && T > in.D) {
    // Asked before anything is written, so that the settlement is one transaction.
    const QString q = "[本次收款]大于[实收金额]，余额为:" + (T - in.D).ToPlainString() +
                      "元，选择找钱方式?\r\r是—找零     否—保存为预存款";
    in.surplus = vcl::MsgBox(q, vcl::MsgButtons::YesNo, vcl::MsgIcon::Information, this) == vcl::MsgResult::Yes
                     ? Surplus::GiveChange
                     : Surplus::SaveAsDeposit;
  }
  SettleResult r;
  try {
    // The qualification is needed, as a plain Settle would name this member function.
    r = cwgl::Settle(Data().Conn, in);
  } catch (const vcl::DbError& e) {
    // Nothing of the settlement stays; the window stays open.
    vcl::MsgBox(e.Message(), vcl::MsgButtons::Ok, vcl::MsgIcon::Error, this, kAppTitle);
    return false;
  }
  QWidget* ledgerForm = forms::FindForm(LedgerFormVariable(ledger_));
  // Tested before headId, which is not set in this case either; the other way round the user would
  // be told that nothing is owed.
  if (r.changed) {
    vcl::MsgBox("所选单据的欠款已在其他工作站改变，本次未记录任何款项，请重新结算！", vcl::MsgButtons::Ok,
                vcl::MsgIcon::Warning, this, kAppTitle);
    forms::RunHandler(ledgerForm, "car_fresh");
    reject();
    return false;
  }
  if (r.headId == 0) {
    // Another station settled the bills meanwhile: nothing was recorded, so no receipt.
    vcl::MsgBox("所选单据已无欠款，本次未记录任何款项！", vcl::MsgButtons::Ok, vcl::MsgIcon::Warning, this, kAppTitle);
    forms::RunHandler(ledgerForm, "car_fresh");
    reject();
    return false;
  }
  // Set before the receipt opens, because the opener copies it into the dialog.
  SettleCode = r.code;
  forms::SetControlText(ledgerForm, "L_je", "");
  forms::RunHandler(ledgerForm, "car_fresh");
  ReceiptOpener()(this);
  accept();
  return true;
}

QString AllocationFormVariable(Ledger ledger) { return SettleFormVariable(ledger) + "_tf"; }

// The mode makes cwgl::Settle take the bills by date and leave the ticks alone. Bills owing 300,
// 200 and 400, oldest first, with 400 paid get 300 and 100, and the third is untouched.
AllocationForm::AllocationForm(Ledger ledger, QWidget* parent) : SettleForm(ledger, parent) {
  Mode = SettleMode::Allocation;
  // Replaces the name set by the base constructor; ReceiptOpener passes it on as CallerTag.
  setObjectName(AllocationFormVariable(ledger));
  if (ledger != Ledger::Repair) setWindowTitle(Info(ledger).caption + " (自动摊分)");
  L_note = new QLabel(ledger == Ledger::Payables ? "[注]  自动摊分是根据欠款单据的开单日期，按从旧到新的顺序付款"
                                                 : "[注]  自动摊分是根据欠款单据的开单日期，按从旧到新的顺序收款",
                      this);
  L_note->setObjectName("L_note");
  L_note->setWordWrap(true);
  // Relies on the base constructor having installed a QVBoxLayout; index 0 puts the note above the
  // input grid.
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, L_note);
}

}  // namespace dealer::cwgl
