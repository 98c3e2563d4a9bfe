// Collections of beauty member credit and the payment history's take-back, on both engines:
// the collection lowers the outstanding balance by its total with the discount, points and
// stored value paid stand in its split while the member's card keeps them, bad input writes
// nothing, and taking a collection back returns what an earlier build took off a card; a
// checkout's payment row is not taken back on its own.
#include <gtest/gtest.h>

#include "beauty_fixture.h"
#include "dealer/cwgl/beauty_credit.h"
#include "dealer/fw/credit.h"
#include "dealer/fw/credit_forms.h"
#include "dealer/fw/forms.h"
#include "vcl/testing/stations.h"

#include <QKeyEvent>
#include <QTest>

namespace dealer::fw {
namespace {

class BeautyCreditTest : public testing::BeautyTest {
 protected:
  void SetUp() override {
    BeautyTest::SetUp();
    // 150.00 put on account by a settled beauty bill of member Z7.
    const QString bill = NewMemberBill();
    AddService(bill, "S1", 150, 1);
    CheckoutInput in = Input(bill, 150);
    in.pay[kCash] = 0;
    in.pay[kOnAccount] = 150;
    ASSERT_FALSE(Checkout(conn(), in));
    bill_ = bill;
  }
  Decimal Outstanding() {
    cwgl::BeautyCreditFilter all;
    all.hideSettled = false;
    const cwgl::BeautyCreditSql s = cwgl::BuildBeautyCreditQuery(all);
    vcl::Query q(conn());
    q.SetSQL("select sqje from (" + s.sql + ") x where up_dm = 'Z7'").Bind(s.params);
    q.Open();
    return q.IsEmpty() ? Decimal(0) : Decimal::FromField(q.FieldByName("sqje"));
  }
  // Another settled beauty bill of Z7 that puts `amount` on account.
  void PutOnAccount(Decimal amount) {
    const QString bill = NewMemberBill();
    AddService(bill, "S1", amount, 1);
    CheckoutInput in = Input(bill, amount);
    in.pay[kCash] = 0;
    in.pay[kOnAccount] = amount;
    ASSERT_FALSE(Checkout(conn(), in));
  }
  // A collection of Z7's debt as the credit window's list shows it now.
  Collection AsListed() {
    Collection c = Base();
    c.owed = Outstanding();
    c.collectedBefore = MemberCollected(conn(), "Z7");
    return c;
  }
  // The credit window on January 2011, listing the members who owe; a second user on file
  // to collect. The forms it opens are registered before it is made (RegisterForms).
  void OpenCreditWindow(cwgl::BeautyCreditForm& w) {
    conn().Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO, CJGLY_BS, QX) values ('c1', '收银员', '', 'YES', '*N*', "
                "'')");
    w.Prepare();
    w.rq.date->setDate(QDate(2011, 1, 20));
    w.C_show->setChecked(true);
    w.Query();
    w.show();
  }
  // The collection window on Z7's debt of 150.00, shown and active, the first collector chosen.
  void ShowCollectionForm(CollectionForm& f) {
    f.MemberCode = "Z7";
    f.khmc->setText("粤A12345");
    f.je->setText("150.00");
    f.Prepare();
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(f.skr, Qt::Key_Down);
  }
  Collection Base() {
    Collection c;
    c.memberCode = "Z7";
    c.plate = "粤A12345";
    c.date = "2011-01-06";
    c.collector = "admin";
    c.owed = 150;
    return c;
  }
  QString bill_;
};

TEST_P(BeautyCreditTest, ACollectionOfCashAndDiscountLowersTheBalanceAndItsTakeBackRestoresIt) {
  ASSERT_EQ(Outstanding(), Decimal(150));
  Collection c = Base();
  c.payText[kCash] = "100";
  c.discountText = "10";
  EXPECT_EQ(CollectionRemainder(c), Decimal(40));
  qlonglong id = 0;
  ASSERT_FALSE(CollectCredit(conn(), c, &id));
  EXPECT_EQ(One("select sel_old || '/' || skr || '/' || car_code || '/' || up_dm from Sales_Bill_History where id = :i",
                {{"i", id}}),
            "1/admin//Z2");
  EXPECT_EQ(Dec("select B_rmb from Sales_Bill_History where id = :i", {{"i", id}}), Decimal(100));
  EXPECT_EQ(Dec("select B_yh from Sales_Bill_History where id = :i", {{"i", id}}), Decimal(10));
  EXPECT_EQ(Dec("select B_hj from Sales_Bill_History where id = :i", {{"i", id}}), Decimal(110));
  EXPECT_EQ(Outstanding(), Decimal(40));

  ASSERT_FALSE(TakeBackCollection(conn(), id));
  EXPECT_EQ(Outstanding(), Decimal(150));
  // The checkout's own payment row goes only with the bill's reopening.
  const qlonglong paid = conn().Scalar("select id from Sales_Bill_History where car_code = :c", {{"c", bill_}}).toLongLong();
  EXPECT_EQ(TakeBackCollection(conn(), paid).message, "单号：[" + bill_ + "]是结帐时的付款，请在美容单中退结！");
  EXPECT_EQ(Count("select count(*) from Sales_Bill_History"), 1);
}

// A collection paid with points and stored value, typed into the window: the split records
// them and the card keeps its points and stored value (they came off it before), through
// the collection and its take-back.
TEST_P(BeautyCreditTest, PointsAndStoredValuePaidInTheWindowLeaveTheCardAsItIs) {
  conn().Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO, CJGLY_BS, QX) values ('c1', '收银员', '', 'YES', '*N*', '')");
  const QString card = "select kyjf || '/' || yck from CustomerMember where up_dm = 'Z7'";
  const QString held = One(card);  // 115 usable points (15 earned by the bill), 500.00 stored value
  ASSERT_EQ(Dec("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(115));
  ASSERT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500));
  {
    CollectionForm f;
    ASSERT_NO_FATAL_FAILURE(ShowCollectionForm(f));
    TypeOver(f.kh, "8001");
    QTest::keyClick(f.kh, Qt::Key_Return);  // leaving the box finds the card
    ASSERT_TRUE(f.pay[kPoints]->isEnabled());
    TypeOver(f.pay[kPoints], "20");
    TypeOver(f.pay[kStoredValue], "30");
    EXPECT_EQ(f.sq->text(), "100.00");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QTest::keyClick(f.pay[kStoredValue], Qt::Key_F1);
    ASSERT_EQ(answers.Texts(), QStringList({"车牌号码：[粤A12345],您确定要收款吗？", "收款成功！"}));
  }
  const QString last = " from Sales_Bill_History where id = (select max(id) from Sales_Bill_History)";
  EXPECT_EQ(Dec("select B_syjf" + last), Decimal(20));
  EXPECT_EQ(Dec("select B_czjk" + last), Decimal(30));
  EXPECT_EQ(Dec("select B_hj" + last), Decimal(50));
  EXPECT_EQ(Outstanding(), Decimal(100));
  EXPECT_EQ(One(card), held);
  ASSERT_FALSE(TakeBackCollection(conn(), conn().Scalar("select max(id) from Sales_Bill_History").toLongLong()));
  EXPECT_EQ(One(card), held);
  EXPECT_EQ(Outstanding(), Decimal(150));
}

TEST_P(BeautyCreditTest, PointsUsedAsCashAreHeldToTheCardEnteredAndBadInputWritesNothing) {
  // Refusals write nothing.
  const QString before = Snapshot() + One("select kyjf from CustomerMember where up_dm = 'Z7'");
  struct Case {
    const char *card, *points, *stored, *cash, *collector;
    QString message;
  } cases[] = {
      {"8001", "120", "", "", "admin", "[使用积分现金]不能大于[可用现金] 115 ！"},
      {"", "5", "", "", "admin", "此会员卡号不存在,请重新输入！"},
      {"9999", "5", "", "", "admin", "此会员卡号不存在,请重新输入！"},
      {"", "", "", "abc", "admin", "金额必须是不小于0的数字！"},
      {"", "", "", "-5", "admin", "金额必须是不小于0的数字！"},
      {"", "", "", "10", "", "[收款人]不能为空！"},
  };
  for (const Case& k : cases) {
    Collection b = Base();
    b.cardNo = k.card;
    b.payText[kPoints] = k.points;
    b.payText[kStoredValue] = k.stored;
    b.payText[kCash] = k.cash;
    b.collector = k.collector;
    EXPECT_EQ(CollectCredit(conn(), b).message, k.message) << k.card << k.points << k.stored << k.cash;
  }
  EXPECT_EQ(Snapshot() + One("select kyjf from CustomerMember where up_dm = 'Z7'"), before);

  // Stored value paid needs no card: it is not compared with any card's balance.
  Collection stored = Base();
  stored.payText[kStoredValue] = "140";
  ASSERT_FALSE(CollectCredit(conn(), stored));
  EXPECT_EQ(Outstanding(), Decimal(10));
  EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500));

  // With nothing collected elsewhere since the debt was read, a total above it is written as
  // entered and leaves the member in credit.
  Collection over = Base();
  over.owed = 10;
  over.payText[kCash] = "10.01";
  ASSERT_FALSE(CollectCredit(conn(), over));
  EXPECT_EQ(Outstanding(), Decimal::ParseOr0(QStringLiteral("-0.01")));
}

TEST_P(BeautyCreditTest, ThePaymentHistoryListsCheckoutsAndCollectionsByBoundFilters) {
  Collection c = Base();
  c.payText[kCash] = "50";
  ASSERT_FALSE(CollectCredit(conn(), c));
  auto rows = [&](const PaymentFilter& f) {
    vcl::Params p;
    vcl::Query q(conn());
    q.SetSQL(PaymentHistorySql(f, &p)).Bind(p);
    q.Open();
    return q.RecordCount();
  };
  EXPECT_EQ(rows({}), 2);
  EXPECT_EQ(rows({.billCode = bill_, .exact = true}), 1);
  EXPECT_EQ(rows({.cardNo = "8001", .exact = true}), 2);
  EXPECT_EQ(rows({.plate = "'; delete from Sales_Bill_History; --"}), 0);
  EXPECT_EQ(rows({.dateFrom = "2011-01-06"}), 1);
  // The credit history: the checkout that put 150.00 on account; the collection history: the collection.
  EXPECT_EQ(rows({.rows = PaymentRows::Credit}), 1);
  EXPECT_EQ(rows({.rows = PaymentRows::Credit, .billCode = bill_, .exact = true}), 1);
  EXPECT_EQ(rows({.rows = PaymentRows::Collections, .dateFrom = "2011-01-06"}), 1);
  EXPECT_EQ(rows({.rows = PaymentRows::Collections, .remark = "x"}), 0);
  // The walk-in row lists the rows without a card, an empty card box included.
  EXPECT_EQ(rows({.walkIn = true}), 0);
  conn().Exec("insert into Sales_Bill_History (updm_khid, rq, sel_old, B_qdgz) values ('A0', '2011-01-07', '0', 5)");
  EXPECT_EQ(rows({.rows = PaymentRows::Credit, .walkIn = true}), 1);
}

TEST_P(BeautyCreditTest, TheCollectionHistoryOpensOnTheMonthAndNeedsTheRightToTakeBack) {
  Collection c = Base();
  c.payText[kCash] = "50";
  ASSERT_FALSE(CollectCredit(conn(), c));
  PaymentHistoryForm h(PaymentRows::Collections);
  h.K_kbh->setText("8001");
  h.R_jq->setChecked(true);
  h.MemberCode = "Z7";
  h.Prepare("2011-01-01", "2011-01-31");
  EXPECT_TRUE(h.rq1.Checked() && h.rq2.Checked());
  EXPECT_EQ(h.Query_pay.RecordCount(), 1);
  EXPECT_TRUE(h.Btn_sc->isEnabled());
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  h.TakeBack();
  EXPECT_EQ(h.Query_pay.RecordCount(), 0);  // rebuilt from the kept conditions: empty
  EXPECT_EQ(Outstanding(), Decimal(150));

  MutableLogin().CurUserRights = RightsWithout({"qx751"});
  PaymentHistoryForm denied(PaymentRows::Collections);
  EXPECT_FALSE(denied.Btn_sc->isEnabled());
}

TEST_P(BeautyCreditTest, TheCollectionWindowSplitsChecksTheCardAndWritesOnConfirm) {
  conn().Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO, CJGLY_BS, QX) values ('c1', '收银员', '', 'YES', '*N*', '')");
  CollectionForm f;
  f.MemberCode = "Z7";
  f.khmc->setText("粤A12345");
  f.je->setText("150.00");
  f.Prepare();
  EXPECT_FALSE(f.Group_card->isVisibleTo(&f));
  EXPECT_FALSE(f.pay[kPoints]->isEnabled());
  f.pay[kCash]->setText("100");
  f.yh->setText("10");
  EXPECT_EQ(f.sq->text(), "40.00");
  // Up in the bank card takes the remainder; Down puts the whole debt there alone.
  QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
  ASSERT_TRUE(f.KeyPreviewForTest(f.pay[kBankCard], &up));
  EXPECT_EQ(f.pay[kBankCard]->text(), "40.00");
  EXPECT_EQ(f.sq->text(), "0.00");
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  ASSERT_TRUE(f.KeyPreviewForTest(f.pay[kBankCard], &down));
  EXPECT_EQ(f.pay[kCash]->text(), "0");
  EXPECT_EQ(f.pay[kBankCard]->text(), "150.00");
  EXPECT_EQ(f.sq->text(), "-10.00");  // the discount still counts
  f.yh->setText("0");

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  f.kh->setText("9999");
  EXPECT_FALSE(f.CardEntered());
  EXPECT_TRUE(f.kh->text().isEmpty());
  f.kh->setText("8001");
  ASSERT_TRUE(f.CardEntered());
  EXPECT_TRUE(f.pay[kPoints]->isEnabled());
  EXPECT_EQ(f.L_kyxj->text(), "115");
  f.pay[kPoints]->setText("200");
  EXPECT_FALSE(f.PointsLeft());
  EXPECT_EQ(f.pay[kPoints]->text(), "0");
  f.C_kfp->setChecked(true);
  f.fpje->setText("150");
  f.C_kfp->setChecked(false);
  EXPECT_TRUE(f.fpje->text().isEmpty());
  EXPECT_FALSE(f.Confirm());  // no collector
  ASSERT_GT(f.skr->count(), 0);
  f.skr->setCurrentIndex(0);
  ASSERT_TRUE(f.Confirm()) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(answers.Texts(), QStringList({"此会员卡号不存在,请重新输入！", "[使用积分现金]不能大于[可用现金] 115 ！",
                                          "[收款人]不能为空！", "车牌号码：[粤A12345],您确定要收款吗？", "收款成功！"}));
  EXPECT_EQ(Outstanding(), Decimal(0));
  EXPECT_EQ(One("select sel_fp from Sales_Bill_History where sel_old = '1'"), "0");

  // The payment history takes the collection back and refuses the checkout's row.
  PaymentHistoryForm h;
  h.Prepare();
  h.rq1.tick->setChecked(false);
  h.Search();
  ASSERT_EQ(h.Query_pay.RecordCount(), 2);
  answers.Clear();
  answers.Push(vcl::MsgResult::Yes);
  h.TakeBack();  // the newest row: the collection
  EXPECT_EQ(h.Query_pay.RecordCount(), 1);
  EXPECT_EQ(Outstanding(), Decimal(150));
}

// Money is collected to the fen. 100.005 typed in cash was booked as 100.01 while the rest
// shown was worked out from 100.005: 49.995 shown as 50.00, and the 50.00 put in the bank
// card by Up overpaid the debt by a fen. A discount typed so was booked with its third
// decimal. Now the rest shown is worked out from the amounts as booked, and paying it
// clears the debt.
TEST_P(BeautyCreditTest, AmountsTypedBeyondTheFenAreCollectedAsTheWindowShowsThem) {
  conn().Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO, CJGLY_BS, QX) values ('c1', '收银员', '', 'YES', '*N*', '')");
  struct Case {
    const char* cash;
    const char* discount;
    const char* rest;  // 累计欠款 shown, put in the bank card by Up
  } cases[] = {
      {"0.005", "", "149.99"}, {"1.995", "", "148.00"}, {"100.005", "", "49.99"}, {"100", "0.005", "49.99"},
      {"100.005", "1.995", "47.99"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cash) + " / " + c.discount);
    const Decimal cash = Decimal::ParseOr0(c.cash).Round(2), discount = Decimal::ParseOr0(c.discount).Round(2);
    {
      CollectionForm f;
      ASSERT_NO_FATAL_FAILURE(ShowCollectionForm(f));
      TypeOver(f.pay[kCash], c.cash);
      if (*c.discount) TypeOver(f.yh, c.discount);
      EXPECT_EQ(f.sq->text().toStdString(), c.rest);
      QTest::mouseClick(f.pay[kBankCard], Qt::LeftButton);
      QTest::keyClick(f.pay[kBankCard], Qt::Key_Up);
      EXPECT_EQ(f.pay[kBankCard]->text().toStdString(), c.rest);
      EXPECT_EQ(f.sq->text(), "0.00");
      EXPECT_EQ(Decimal::Parse(f.pay[kCash]->text()), cash) << "shown as taken once left";
      vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
      QTest::keyClick(f.pay[kBankCard], Qt::Key_F1);
      ASSERT_EQ(answers.Texts(), QStringList({"车牌号码：[粤A12345],您确定要收款吗？", "收款成功！"}));
    }
    const QString last = " from Sales_Bill_History where id = (select max(id) from Sales_Bill_History)";
    EXPECT_EQ(Dec("select B_rmb" + last), cash);
    EXPECT_EQ(Dec("select B_xyk" + last), *Decimal::Parse(QString(c.rest)));
    EXPECT_EQ(Dec("select B_yh" + last), discount);
    EXPECT_EQ(Dec("select B_hj" + last), Decimal(150));
    EXPECT_EQ(Outstanding(), Decimal(0));
    ASSERT_FALSE(TakeBackCollection(conn(), conn().Scalar("select max(id) from Sales_Bill_History").toLongLong()));
  }
}

// The finance module's beauty credit window reaches this module's forms by their class names:
// its 收款 collects on the current row and the list shows the new balance at once; its two
// histories open on the member of the row and its month.
TEST_P(BeautyCreditTest, TheCreditWindowCollectsAndOpensTheHistoriesOfItsRow) {
  RegisterForms();
  cwgl::BeautyCreditForm w;
  OpenCreditWindow(w);
  ASSERT_EQ(w.Query_list.RecordCount(), 1);
  ASSERT_TRUE(w.Btn_jk->isEnabled() && w.Btn_ckmx->isEnabled() && w.Btn_skmx->isEnabled());
  EXPECT_EQ(Decimal::FromField(w.Query_list.FieldByName("sqje")), Decimal(150));

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  QString opened;
  testing::WhenShown("Form_xs_xsd_pos_jz_hs", [&](QWidget* f) {
    auto* c = static_cast<CollectionForm*>(f);
    opened = c->MemberCode + "|" + c->khmc->text() + "|" + c->je->text();
    c->jkrq->setDate(QDate(2011, 1, 20));  // within the window's month
    QTest::keyClick(c->skr, Qt::Key_Down);  // the first collector
    for (const auto& [box, typed] : {std::pair{c->pay[kCash], "100"}, {c->yh, "10"}}) {
      QTest::mouseClick(box, Qt::LeftButton);
      QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(box, typed);
    }
    QTest::keyClick(c->yh, Qt::Key_F1);
    if (c->isVisible()) c->reject();
  });
  w.activateWindow();
  QTest::keyClick(w.focusWidget(), Qt::Key_F1);
  EXPECT_EQ(opened, "Z7|粤A12345|150.00");
  EXPECT_EQ(answers.Texts().last(), "收款成功！") << answers.Texts().join("|").toStdString();
  ASSERT_EQ(w.Query_list.RecordCount(), 1);
  EXPECT_EQ(Decimal::FromField(w.Query_list.FieldByName("sqje")), Decimal(40));

  for (const auto& [button, form, rows] :
       {std::tuple{w.Btn_ckmx, "Form_xs_xsd_pos_bill_lscx_hsqdgz", 1}, {w.Btn_skmx, "Form_xs_xsd_pos_bill_lscx_hspay", 1}}) {
    QString seen;
    testing::WhenShown(form, [&seen](QWidget* f) {
      auto* h = static_cast<PaymentHistoryForm*>(f);
      seen = h->MemberCode + "|" + h->K_kbh->text() + "|" + h->rq1.date->date().toString("yyyy-MM-dd") + "|" +
             h->rq2.date->date().toString("yyyy-MM-dd") + "|" + QString::number(h->Query_pay.RecordCount());
      h->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(seen, QString("Z7|8001|2011-01-01|2011-01-31|%1").arg(rows)) << form;
  }
}

// A collection of an earlier build, which took 20 points and 30.00 stored value off the card
// and noted them, taken back on two workstations at once (the history open on each): the
// card gets its points and money back once, the debt comes back once, and the other station
// is told the collection is gone.
TEST_P(BeautyCreditTest, ACollectionTakenBackOnTwoStationsAtOnceReturnsThePointsAndMoneyOnce) {
  for (int round = 0; round < 3; ++round) {
    Collection c = Base();
    c.cardNo = "8001";
    c.payText[kPoints] = "20";
    c.payText[kStoredValue] = "30";
    c.payText[kCash] = "50";
    qlonglong id = 0;
    ASSERT_FALSE(CollectCredit(conn(), c, &id));
    ASSERT_EQ(Outstanding(), Decimal(50));
    conn().Exec("update CustomerMember set kyjf = kyjf - 20, yck = yck - 30 where up_dm = 'Z7'");
    conn().Exec("insert into SalesCollectionCard (history_up_dm, updm_khid, jf, yck) select up_dm, 'Z7', 20, 30 "
                "from Sales_Bill_History where id = :i",
                {{"i", id}});
    Refusal answers[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      answers[s] = TakeBackCollection(own, id);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    ASSERT_NE(bool(answers[0]), bool(answers[1])) << "round " << round;
    EXPECT_EQ((answers[0] ? answers[0] : answers[1]).message, "此收款记录已不存在！");
    EXPECT_EQ(Dec("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(115)) << "round " << round;
    EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500)) << "round " << round;
    EXPECT_EQ(Outstanding(), Decimal(150)) << "round " << round;
    EXPECT_EQ(Count("select count(*) from SalesCollectionCard"), 0);
  }
}

// The collection history left open while another station takes back a collection of an
// earlier build that took stored value off the card: its
// 退收, clicked, names the gone collection and gives nothing back a second time.
TEST_P(BeautyCreditTest, ATakeBackFromAStaleHistoryWindowGivesNothingBackTwice) {
  Collection c = Base();
  c.cardNo = "8001";
  c.payText[kStoredValue] = "40";
  qlonglong id = 0;
  ASSERT_FALSE(CollectCredit(conn(), c, &id));
  // As an earlier build wrote it: the 40.00 taken off the card and noted.
  conn().Exec("update CustomerMember set yck = yck - 40 where up_dm = 'Z7'");
  conn().Exec("insert into SalesCollectionCard (history_up_dm, updm_khid, yck) select up_dm, 'Z7', 40 "
              "from Sales_Bill_History where id = :i",
              {{"i", id}});
  PaymentHistoryForm h(PaymentRows::Collections);
  h.K_kbh->setText("8001");
  h.R_jq->setChecked(true);
  h.MemberCode = "Z7";
  h.Prepare("2011-01-01", "2011-01-31");
  h.show();
  ASSERT_EQ(h.Query_pay.RecordCount(), 1);

  vcl::Connection other;
  other.Open(db_->Params());
  ASSERT_FALSE(TakeBackCollection(other, id));
  ASSERT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500));

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  QTest::mouseClick(h.Btn_sc, Qt::LeftButton);
  EXPECT_EQ(answers.Texts(), QStringList({"车牌号码：[粤A12345],您确定要退收本次收款吗？", "此收款记录已不存在！"}));
  EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500));
  EXPECT_EQ(Outstanding(), Decimal(150));
}

// Two collections paid with the same card's stored value on two workstations at once, each
// within what is owed: both are written, the debt drops by both, and the card keeps its
// stored value.
TEST_P(BeautyCreditTest, TwoCollectionsPaidFromOneCardAtOnceAreBothWrittenAndLeaveTheCard) {
  PutOnAccount(1850);  // owing 2000.00: enough for both collections of every round
  for (int round = 0; round < 3; ++round) {
    const int before = Count("select count(*) from Sales_Bill_History");
    Collection c = AsListed();
    c.cardNo = "8001";
    c.payText[kStoredValue] = "300";
    Refusal answers[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      answers[s] = CollectCredit(own, c);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    EXPECT_FALSE(answers[0]) << answers[0].message.toStdString();
    EXPECT_FALSE(answers[1]) << answers[1].message.toStdString();
    EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500)) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Sales_Bill_History"), before + 2) << "round " << round;
    EXPECT_EQ(Outstanding(), c.owed - Decimal(600)) << "round " << round;
  }
}

// Two workstations collecting the whole of the same debt at once, each from the list it
// read: one collection is written, the other is told what was collected meanwhile and
// writes nothing; a smaller second collection within what is left is written.
TEST_P(BeautyCreditTest, TwoStationsCollectingTheSameDebtAtOnceBookItOnce) {
  for (int round = 0; round < 3; ++round) {
    const int before = Count("select count(*) from Sales_Bill_History");
    Collection c = AsListed();
    ASSERT_EQ(c.owed, Decimal(150)) << "round " << round;
    c.payText[kCash] = "150";
    Refusal answers[2];
    qlonglong ids[2] = {0, 0};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      answers[s] = CollectCredit(own, c, &ids[s]);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    ASSERT_NE(bool(answers[0]), bool(answers[1])) << "round " << round;
    const Refusal& refused = answers[0] ? answers[0] : answers[1];
    EXPECT_EQ(refused.message, "此会员的挂帐已在其他工作站收款 150.00，尚欠 0.00，本次未收款，请核对后重新收款！");
    EXPECT_EQ(refused.field, "je");
    EXPECT_EQ(Outstanding(), Decimal(0)) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Sales_Bill_History"), before + 1) << "round " << round;
    ASSERT_FALSE(TakeBackCollection(conn(), ids[0] ? ids[0] : ids[1]));
  }
  // Within what is left after the other station's collection, a stale list still collects.
  Collection first = AsListed(), second = first;
  first.payText[kCash] = "50";
  second.payText[kBankCard] = "100";
  ASSERT_FALSE(CollectCredit(conn(), first));
  ASSERT_FALSE(CollectCredit(conn(), second));
  EXPECT_EQ(Outstanding(), Decimal(0));
  second.payText[kBankCard] = "0.01";
  EXPECT_EQ(CollectCredit(conn(), second).message,
            "此会员的挂帐已在其他工作站收款 150.00，尚欠 0.00，本次未收款，请核对后重新收款！");
}

// The credit window's list read before another workstation collected part of the debt: its
// 收款 opens on the old owed total, the whole of it is refused and the window then shows
// what is still owed, in the collection form and in the list; that amount is collected.
TEST_P(BeautyCreditTest, ACollectionFromAStaleListTakesOnlyWhatIsStillOwed) {
  RegisterForms();
  cwgl::BeautyCreditForm w;
  OpenCreditWindow(w);
  w.activateWindow();
  ASSERT_EQ(w.Query_list.RecordCount(), 1);
  ASSERT_EQ(Decimal::FromField(w.Query_list.FieldByName("sqje")), Decimal(150));

  vcl::Connection other;
  other.Open(db_->Params());
  Collection elsewhere = Base();
  elsewhere.payText[kCash] = "50";
  ASSERT_FALSE(CollectCredit(other, elsewhere));

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Ok, vcl::MsgResult::Yes};
  QStringList owedShown;
  testing::WhenShown("Form_xs_xsd_pos_jz_hs", [&](QWidget* f) {
    auto* c = static_cast<CollectionForm*>(f);
    c->jkrq->setDate(QDate(2011, 1, 20));
    QTest::keyClick(c->skr, Qt::Key_Down);  // the first collector
    for (int attempt = 0; attempt < 2; ++attempt) {
      owedShown << c->je->text();
      QTest::mouseClick(c->pay[kCash], Qt::LeftButton);
      QTest::keyClick(c->pay[kCash], Qt::Key_Down);  // the whole owed total in cash
      QTest::keyClick(c->pay[kCash], Qt::Key_F1);
      if (!c->isVisible()) return;
      owedShown << Decimal::FromField(w.Query_list.FieldByName("sqje")).ToString(2);  // the list behind
    }
    c->reject();
  });
  QTest::keyClick(w.focusWidget(), Qt::Key_F1);
  EXPECT_EQ(owedShown, QStringList({"150.00", "100.00", "100.00"}));
  EXPECT_EQ(answers.Texts(),
            QStringList({"车牌号码：[粤A12345],您确定要收款吗？",
                         "此会员的挂帐已在其他工作站收款 50.00，尚欠 100.00，本次未收款，请核对后重新收款！",
                         "车牌号码：[粤A12345],您确定要收款吗？", "收款成功！"}));
  EXPECT_EQ(Outstanding(), Decimal(0));
  EXPECT_EQ(Dec("select sum(B_hj) from Sales_Bill_History where sel_old = '1'"), Decimal(150));
  EXPECT_EQ(w.Query_list.RecordCount(), 0);  // nothing owed: no longer listed
}

INSTANTIATE_TEST_SUITE_P(Engines, BeautyCreditTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
