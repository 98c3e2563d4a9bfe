// The two top-up windows "充值": the member file's and the counter's.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "dealer/amount_input.h"
#include "dealer/card_reader.h"
#include "dealer/data_module.h"
#include "dealer/form_registry.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/params.h"
#include "dealer/session.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {

using namespace forms;

// Builds both windows on a shared body. The counter window gets an editable card number, a
// read-only plate box, the card reader button and two message labels; the member file's window
// shows card and plate in labels instead. CardNo and Plate later tell the two apart by whether
// those labels exist.
TopUpForm::TopUpForm(TopUpWindow window, QWidget* parent) : vcl::Form(parent), window_(window) {
  const bool counter = window == TopUpWindow::Counter;
  setObjectName(counter ? "Form_khgl_khda_cz_lr" : "Form_khgl_khda_cz");
  setWindowTitle("充值");
  auto* lay = new QVBoxLayout(this);
  auto* g = new QGridLayout;
  int row = 0;
  auto put = [&](const QString& label, QWidget* w) {
    g->addWidget(new QLabel(label, this), row, 0);
    g->addWidget(w, row++, 1);
  };
  auto edit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    put(label, e);
    return e;
  };
  if (counter) {
    auto* hint = new QLabel("[提示] 输入会员卡号后按回车键确认\n磁条卡直接在会员卡号位置刷卡,IC卡点击IC卡刷卡", this);
    lay->addWidget(hint);
    put("会员卡号:", NewCounterCardRow(this, &kbh, &B_1, &Btn_read));
    cphm = edit("cphm", "车牌号码:");
    cphm->setReadOnly(true);
  } else {
    L_cardcode = new QLabel(this);
    L_cardcode->setObjectName("L_cardcode");
    put("会员卡号:", L_cardcode);
    L_khmc = new QLabel(this);
    L_khmc->setObjectName("L_khmc");
    put("车牌号码:", L_khmc);
  }
  rq2 = new QDateEdit(QDate::currentDate(), this);
  rq2->setObjectName("rq2");
  rq2->setDisplayFormat("yyyy-MM-dd");
  put("充值日期:", rq2);
  czcs2 = edit("czcs2", "充值金额:");
  zscs2 = edit("zscs2", "赠送金额:");
  ywy2 = new QComboBox(this);
  ywy2->setObjectName("ywy2");
  put("经手人:", ywy2);
  bz2 = edit("bz2", "备注:");
  lay->addLayout(g);

  auto* pay = new QGridLayout;
  pay->addWidget(new QLabel("结帐方式", this), 0, 0, 1, 2);
  // Row 0 is taken by the heading above.
  int prow = 1;
  auto payEdit = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    pay->addWidget(new QLabel(label, this), prow, 0);
    pay->addWidget(e, prow++, 1);
    return e;
  };
  B_rmb = payEdit("B_rmb", "现金:");
  B_xyk = payEdit("B_xyk", "信用卡:");
  B_qdgz = payEdit("B_qdgz", "挂帐:");
  sq = payEdit("sq", "目前还需支付:");
  sq->setReadOnly(true);
  lay->addLayout(pay);
  // The boxes start at zero before any textChanged connection exists, so filling them here
  // triggers no recalculation.
  for (QLineEdit* e : {czcs2, zscs2, B_rmb, B_xyk, B_qdgz}) {
    SetAmount(e, Decimal());
    RoundMoneyOnLeave(e);
  }
  SetAmount(sq, Decimal());
  C_send = new QCheckBox("发短信", this);
  C_send->setObjectName("C_send");
  C_send->setChecked(Params().cs_dx_hycz == "1");
  lay->addWidget(C_send);
  if (counter) {
    lb_info = new QLabel(this);
    lb_info->setObjectName("lb_info");
    L_sm = new QLabel(this);
    L_sm->setObjectName("L_sm");
    lay->addWidget(lb_info);
    lay->addWidget(L_sm);
  }
  AddSaveBar(this, lay, "充值[F1]", counter ? &Btn_dk : nullptr, &Btn_save, &Btn_close);

  connect(Btn_save, &QPushButton::clicked, this, &TopUpForm::Save);
  connect(Btn_close, &QPushButton::clicked, this, &QDialog::reject);
  // The bonus box zscs2 is left out on purpose of the sum: a bonus is not paid for. With 500 to
  // top up, 200 in cash and 100 by bank card, sq shows 200 whatever the bonus is.
  for (QLineEdit* e : {czcs2, B_rmb, B_xyk, B_qdgz})
    connect(e, &QLineEdit::textChanged, this, [this] { SetAmount(sq, StillToPay()); });
  if (counter) {
    // This signal comes on Enter and also when the box loses focus, so LookUpCardNo has to cope
    // with being called repeatedly for one number.
    connect(kbh, &QLineEdit::editingFinished, this, &TopUpForm::LookUpCardNo);
    connect(B_1, &QPushButton::clicked, this, &TopUpForm::PickMember);
    connect(Btn_read, &QPushButton::clicked, this, &TopUpForm::ReadCard);
    connect(Btn_dk, &QPushButton::clicked, this, &TopUpForm::Btn_dkClick);
    AddShortcut(Qt::Key_Insert, B_1);
    // The handler captures this, so the form itself owns the registration.
    card_ = std::make_unique<CardHandlerRegistration>("Form_khgl_khda_cz_lr", [this] { Btn_dkClick(); });
  }
  FillHandlerCombo(Data().Conn, ywy2);
  resize(420, 460);
  (counter ? kbh : czcs2)->setFocus();
}

// Deleting card_ through its unique_ptr needs the complete CardHandlerRegistration type at this
// point.
TopUpForm::~TopUpForm() = default;

// Creates the card number box and its two buttons in one row and hands them back through the
// pointers, none of which may be null. The row is returned for the caller to place in its own
// layout.
QWidget* NewCounterCardRow(QWidget* form, QLineEdit** kbh, QPushButton** picker, QPushButton** read) {
  *kbh = new QLineEdit(form);
  (*kbh)->setObjectName("kbh");
  auto* row = new QWidget(form);
  auto* l = new QHBoxLayout(row);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(*kbh);
  *picker = vcl::NewButton(form, "B_1", "…", l);
  (*picker)->setToolTip("查找_快捷键：Ins");
  *read = vcl::NewButton(form, "Btn_read", "IC卡刷卡", l);
  return row;
}

// Goes below zero when too much is entered: 100 to top up with 120 in cash gives -20. CheckTopUp
// applies the same formula and accepts nothing but exactly zero.
Decimal TopUpForm::StillToPay() const { return MoneyOf(czcs2) - MoneyOf(B_rmb) - MoneyOf(B_xyk) - MoneyOf(B_qdgz); }

QString TopUpForm::CardNo() const { return L_cardcode ? L_cardcode->text() : kbh->text().trimmed(); }
QString TopUpForm::Plate() const { return L_khmc ? L_khmc->text() : cphm->text(); }

bool TopUpForm::KeyPreview(QWidget* receiver, QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  if (enter && receiver == bz2) {
    B_rmb->setFocus();
    return true;
  }
  if (enter && receiver == B_qdgz) {
    vcl::ClickIfEnabled(Btn_save);
    return true;
  }
  // Down and Up act only in the three payment boxes; elsewhere these keys reach the base form.
  for (QLineEdit* p : {B_rmb, B_xyk, B_qdgz}) {
    if (receiver != p) continue;
    if (e->key() == Qt::Key_Down) {  // the whole amount into this payment
      // All three are emptied first so that the total ends up in one place: with 300 to top up and
      // 100 in cash, Down in the bank card box gives cash 0, bank card 300 and nothing left to
      // pay.
      for (QLineEdit* o : {B_rmb, B_xyk, B_qdgz}) SetAmount(o, Decimal());
      SetAmount(p, MoneyOf(czcs2));
      return true;
    }
    if (e->key() == Qt::Key_Up) {  // the amount still to pay, as shown
      // Replaces the content of the box and does not add to it. With 300 to top up and 100 in
      // cash, Up in an empty bank card box enters 200.
      SetAmount(p, StillToPay());
      return true;
    }
  }
  return vcl::Form::KeyPreview(receiver, e);
}

// Touches kbh and cphm, which only the counter window creates. The member code stored here is
// saved with the card number, and SaveTopUp refuses the top-up if the two no longer belong
// together.
void TopUpForm::LoadMember(const MemberHit& m) {
  MemberCode = m.upDm;
  cphm->setText(m.khmc);
  kbh->setText(m.kh);
}

void TopUpForm::LookUpCardNo() {
  const QString no = kbh->text().trimmed();
  // The "loaded" property holds the card number whose member is in the window. Leaving the box
  // with that number unchanged costs no query, while a different number is looked up.
  if (no.isEmpty() || (!MemberCode.isEmpty() && no == kbh->property("loaded").toString())) return;
  const auto m = MemberByCardNo(Data().Conn, no);
  if (!m) {
    vcl::ShowInfo("【会员卡号】" + no + "不存在，请重新输入！", this);
    kbh->setFocus();
    return;
  }
  LoadMember(*m);
  // Marked before the focus moves: leaving the box can emit editingFinished again, and the check
  // at the top then returns at once.
  kbh->setProperty("loaded", m->kh);
  Btn_save->setFocus();
}

void TopUpForm::PickMember() {
  const QString before = MemberCode;
  OpenForm({.formClass = "TForm_khgl_khda_search", .callerTag = "Form_khgl_khda_cz_lr", .owner = this});
  // The picker wrote the member it picked; closed without a pick, the box keeps what it had.
  if (MemberCode != before) kbh->setProperty("loaded", kbh->text());
}

void TopUpForm::ReadCard() { WaitForCard(this, "Form_khgl_khda_cz_lr"); }

// Puts together the widgets that the shared card handling works on. Its load function also sets
// the "loaded" mark, so a member read from a card is not looked up a second time when the box
// loses focus.
CounterMemberBox TopUpForm::Box() {
  return {kbh, lb_info, L_sm, cphm, [this](const MemberHit& m) {
            LoadMember(m);
            kbh->setProperty("loaded", m.kh);
          }};
}

void TopUpForm::Btn_dkClick() { Box().HandleCard(); }

// A port failure or a missing card returns early, before the wait dialog is closed. A known or an
// unknown card closes it; only a known one replaces the member in the window.
void CounterMemberBox::HandleCard() const {
  const MemberCardRead r = ReadMemberCard(Data().Conn);
  if (r.kind == MemberCardRead::Kind::PortFailure) {
    lb_info->setText(kCardPortFailureText);
    return;
  }
  if (r.kind == MemberCardRead::Kind::NoCard) return;
  lb_info->clear();
  if (r.kind == MemberCardRead::Kind::UnknownCard) {
    L_sm->setText("此【会员卡号】" + kbh->text() + "不存在，请重新输入！");
    kbh->setFocus();
  } else {
    load(r.member);
    L_sm->clear();
  }
  CloseCardWaitDialog();
  after->setFocus();
}

// An unset property reads as an empty string, so an empty box also matches before anything was
// loaded. The result alone therefore does not prove that a member is present.
bool CounterMemberBox::HoldsLoadedCard() const {
  return kbh->text().trimmed() == kbh->property("loaded").toString();
}

// Looks the number up again in the database and loads what it finds. On a refusal it shows the
// reason, returns to the card box and leaves the loaded member as it was.
bool CounterMemberBox::LoadForSave(QWidget* form) const {
  MemberHit hit;
  if (const QString refusal = CheckCounterCardNo(Data().Conn, kbh->text().trimmed(), &hit); !refusal.isEmpty()) {
    vcl::ShowInfo(refusal, form);
    kbh->setFocus();
    return false;
  }
  load(hit);
  return true;
}

// Checks the input, asks for confirmation, writes, and then offers the receipt. Returns true only
// once the top-up is stored, and closes the window in that case.
bool TopUpForm::Save() {
  vcl::Connection& conn = Data().Conn;
  // Amounts must read as numbers before anything else is asked.
  for (QLineEdit* e : {czcs2, zscs2, B_rmb, B_xyk, B_qdgz}) {
    const QString t = e->text().trimmed();
    // An empty box passes; only text that does not parse as a number is refused.
    if (!t.isEmpty() && !Decimal::Parse(t)) {
      vcl::ShowInfo("金额必须是数字！", this);
      e->setFocus();
      e->selectAll();
      return false;
    }
  }
  // Comes before the input is collected, since loading a member changes both MemberCode and the
  // card number copied below.
  if (window_ == TopUpWindow::Counter && !Box().EnsureLoaded(this, !cphm->text().isEmpty())) return false;
  TopUpInput in;
  in.memberCode = MemberCode;
  in.cardNo = CardNo();
  in.date = rq2->date().toString("yyyy-MM-dd");
  in.paid = MoneyOf(czcs2);
  in.bonus = MoneyOf(zscs2);
  in.cash = MoneyOf(B_rmb);
  in.bankCard = MoneyOf(B_xyk);
  in.onAccount = MoneyOf(B_qdgz);
  in.handler = ywy2->currentText();
  in.remark = bz2->text();
  in.sendSms = C_send->isChecked();
  if (const TopUpRefusal r = CheckTopUp(in, window_); !r.message.isEmpty()) {
    vcl::ShowInfo(r.message, this);
    // The refusal names its box by object name, "czcs2" for instance; cash is the fallback when no
    // name matches.
    QLineEdit* field = B_rmb;
    for (QLineEdit* e : {czcs2, zscs2, B_rmb, B_xyk, B_qdgz})
      if (e->objectName() == r.field) field = e;
    field->setFocus();
    return false;
  }
  if (!vcl::AskYesNo("您确定要充值吗？", this)) return false;
  Btn_save->setEnabled(false);
  TopUpResult result;
  bool saved = false;
  try {
    result = SaveTopUp(conn, in);
    saved = true;
  } catch (const std::exception& ex) {
    // SaveTopUp writes inside one transaction and commits last, so an exception on the way leaves
    // no rows behind. The refusal text was stored as UTF-8 by toStdString and is decoded the same
    // way here.
    vcl::ShowInfo(QString("充值失败，没有写入任何数据：%1").arg(QString::fromUtf8(ex.what())), this);
  }
  // Runs before the result is tested, so the member file is refreshed after a failed attempt too.
  if (window_ == TopUpWindow::MemberFile) {
    if (QWidget* file = FindForm("Form_hygl_khda")) RunHandler(file, "car_fresh");
    czcs2->setFocus();
  }
  if (!saved) return false;
  // The top-up is already committed here; answering no only skips the receipt.
  if (vcl::AskYesNo("充值成功，确定要打印吗？", this)) {
    ReceiptData d;
    d.number = result.number;
    d.date = in.date;
    d.cashier = Login().CurOperName;  // the clerk's name, not the user code
    d.cardNo = in.cardNo;
    d.plate = Plate();
    d.paid = in.paid;
    d.cash = in.cash;
    d.bankCard = in.bankCard;
    d.onAccount = in.onAccount;
    PrintTopUpReceipt(conn, d, this);
  }
  accept();
  return true;
}

}  // namespace dealer::khgl
