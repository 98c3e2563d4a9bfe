// Members' top-ups: the amount checks, the numbers of a period, the save's rows and balance,
// a failed save that leaves nothing behind, cancellations, and points exchanges.
#include <gtest/gtest.h>

#include <atomic>

#include "dealer/khgl/member_lookup.h"
#include "dealer/khgl/members.h"
#include "dealer/khgl/topup.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

// Member Z7 holds card 8001 with 200 on it, the starting balance behind the sums in the tests.
// PrefixCZ begins each top-up number, followed by the bill period and a serial of at least four
// digits.
class TopUpTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().PrefixCZ = "CZ";
    MutableParams().HostId = "1";
    MutableLogin().CurOperNo = "01";
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (7, 'Z7', '8001', '粤A12345', 200)");
  }
  QString One(const QString& sql) { return conn().Scalar(sql).toString(); }
  // Compares money as Decimal, so that 200 and 200.00 count as equal however an engine prints its
  // decimals.
  Decimal Money(const QString& sql) { return Decimal::FromVariant(conn().Scalar(sql)); }
  // Member Z7 (card 8001) exchanges `points`.
  static PointsExchangeInput Exchange(Decimal points) {
    PointsExchangeInput in;
    in.memberCode = "Z7";
    in.cardNo = "8001";
    in.date = "2011-01-05";
    in.points = points;
    return in;
  }
  // 60 in cash and 40 by card cover the 100 paid; the bonus of 20 is credited without being paid
  // for, so a save raises the balance by 120.
  static TopUpInput HundredPlusTwenty() {
    TopUpInput in;
    in.memberCode = "Z7";
    in.cardNo = "8001";
    in.date = "2011-01-05";
    in.paid = 100;
    in.bonus = 20;
    in.cash = 60;
    in.bankCard = 40;
    in.sendSms = true;
    return in;
  }
};

TEST(TopUpCheckTest, AmountsMustBeGivenAndThePaymentsMustAddUp) {
  struct Case {
    const char* paid;
    const char* bonus;
    const char* cash;
    const char* card;
    TopUpWindow window;
    const char* field;
  };
  const Case cases[] = {
      {"100", "0", "60", "30", TopUpWindow::Counter, "B_rmb"},  // 10 still to pay
      {"0", "50", "0", "0", TopUpWindow::Counter, ""},          // a bonus alone at the counter
      {"0", "50", "0", "0", TopUpWindow::MemberFile, "czcs2"},  // but not in the member file
      {"0", "0", "0", "0", TopUpWindow::Counter, "czcs2"},
      {"100.50", "0", "100", "0.50", TopUpWindow::MemberFile, ""},
  };
  for (const Case& c : cases) {
    TopUpInput in;
    in.paid = Decimal::ParseOr0(c.paid);
    in.bonus = Decimal::ParseOr0(c.bonus);
    in.cash = Decimal::ParseOr0(c.cash);
    in.bankCard = Decimal::ParseOr0(c.card);
    EXPECT_EQ(CheckTopUp(in, c.window).field, c.field) << c.paid << " " << c.bonus << " " << c.cash;
  }
  // A minus typed anywhere would take money off the card: refused, naming the box.
  const std::pair<Decimal TopUpInput::*, const char*> negative[] = {
      {&TopUpInput::paid, "czcs2"},      {&TopUpInput::bonus, "zscs2"},    {&TopUpInput::cash, "B_rmb"},
      {&TopUpInput::bankCard, "B_xyk"}, {&TopUpInput::onAccount, "B_qdgz"},
  };
  // Each pass starts from a top-up that balances and pulls one amount 200 down, so cash goes to
  // -100 and onAccount to -200. Except for the bonus, the payments then no longer add up either;
  // getting the sign message shows that signs are checked before the balance. For cash the message
  // is the real proof, as B_rmb is also the box named for payments that do not add up.
  for (const auto& [amount, field] : negative) {
    TopUpInput in;
    in.paid = 100;
    in.cash = 100;
    in.*amount -= 200;
    const TopUpRefusal r = CheckTopUp(in, TopUpWindow::Counter);
    EXPECT_EQ(r.field, field);
    EXPECT_TRUE(r.message.endsWith("不能小于0！")) << r.message.toStdString();
  }
  TopUpInput minus;  // -100 paid in -100 cash balances, and is still refused
  minus.paid = -100;
  minus.cash = -100;
  EXPECT_EQ(CheckTopUp(minus, TopUpWindow::MemberFile).message, "【充值金额】不能小于0！");
  TopUpInput unbalanced;
  unbalanced.paid = 100;
  unbalanced.cash = 60;
  unbalanced.bankCard = 30;
  EXPECT_EQ(StillToPay(unbalanced), Decimal(10));
  EXPECT_EQ(CheckTopUp(unbalanced, TopUpWindow::Counter).message,
            "输入的金额不平，必需要使[目前还需支付]的金额为零才可结帐!");
}

TEST_P(TopUpTest, ATopUpWritesItsRowThePaymentAndTheNewBalanceTogether) {
  const TopUpResult r = SaveTopUp(conn(), HundredPlusTwenty());
  EXPECT_EQ(r.number, "CZ-201101050001");
  EXPECT_EQ(r.before, Decimal(200));
  EXPECT_EQ(r.after, Decimal(320));
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(320));
  EXPECT_EQ(Money("select scye from CustomerMember_Money"), Decimal(200));
  EXPECT_EQ(Money("select bcye from CustomerMember_Money"), Decimal(320));
  EXPECT_EQ(Money("select zcs from CustomerMember_Money"), Decimal(120));
  // "100" is not the amount but three flags in a row: need_send 1, from sendSms, then sel_send 0
  // and sel_old 0. Z1 is the code of the top-up row, numbered apart from the members, whose row
  // here is Z7.
  EXPECT_EQ(One("select up_dm || '/' || updm_khid || '/' || need_send || sel_send || sel_old from CustomerMember_Money"),
            "Z1/Z7/100");
  // The payment row repeats the number and code of the top-up row; cancelling must find and remove
  // both.
  EXPECT_EQ(One("select car_code || '/' || up_dm || '/' || updm_khid || '/' || ywy from Sales_Bill_History"),
            "CZ-201101050001/Z1/Z7/admin");
  EXPECT_EQ(Money("select B_rmb from Sales_Bill_History"), Decimal(60));
  EXPECT_EQ(Money("select B_xyk from Sales_Bill_History"), Decimal(40));

  EXPECT_EQ(One("select kh || '/' || khmc || '/' || Del from V_CustomerMember_Money_ServiceItems"), "8001/粤A12345/0");
  EXPECT_EQ(One("select kh from V_Sales_Bill_History_CustomerMember"), "8001");

  const TopUpResult second = SaveTopUp(conn(), HundredPlusTwenty());
  EXPECT_EQ(second.number, "CZ-201101050002");
  EXPECT_EQ(second.codeId, 2);
  EXPECT_EQ(second.before, Decimal(320));
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(440));
}

// A card number on two member rows (a set whose members came in before card numbers were
// kept unique; 200.00 on the newer row, 50.00 on the older): the old balance is the newer
// row's and both rows get the one new balance, also when two stations top the card up at once.
TEST_P(TopUpTest, ACardOnTwoRowsGetsOneNewBalanceOnBoth) {
  // The unique index would refuse a second row with 8001, so it goes first.
  conn().Exec("drop index ux_customermember_kh");
  conn().Exec("update CustomerMember set yck = 50 where up_dm = 'Z7'");
  // Z6 is the newer row because it is inserted later, although its code_id is the lower one; hence
  // the old balance is its 200 and not the 50 of Z7.
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (6, 'Z6', '8001', '粤A12345', 200)");
  const TopUpResult r = SaveTopUp(conn(), HundredPlusTwenty());
  EXPECT_EQ(r.before, Decimal(200));
  EXPECT_EQ(r.after, Decimal(320));
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(320));
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z6'"), Decimal(320));

  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    SaveTopUp(own, HundredPlusTwenty());
  });
  ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(One("select count(distinct yck) from CustomerMember where kh = '8001'"), "1");
  // 320 + 120 + 120 = 560. Had both stations read 320 before either wrote, one credit would be
  // lost and this would be 440.
  EXPECT_EQ(Money("select max(yck) from CustomerMember"), Decimal(560));
  EXPECT_EQ(Money("select max(bcye) from CustomerMember_Money"), Decimal(560));
}

TEST_P(TopUpTest, SerialsPastNineThousandNineHundredAndNinetyNineCountOn) {
  // Compared as text, 9999 sorts after 10000 and the next number would be 10000 again, so the
  // serials must be compared as numbers. The row of the day before ends in letters, which must
  // neither count nor break the conversion.
  conn().Exec("insert into CustomerMember_Money (code_id, up_dm, car_code) values "
              "(1, 'Z1', 'CZ-201101059999'), (2, 'Z2', 'CZ-2011010510000'), (3, 'Z3', 'CZ-20110104abcd')");
  EXPECT_EQ(NextTopUpNumber(conn()), "CZ-2011010510001");
  conn().Exec("delete from CustomerMember_Money");
  MutableParams().BillPeriod = "";
  // With no period the number is the prefix and the serial alone, starting from 1 in an empty
  // table.
  EXPECT_EQ(NextTopUpNumber(conn()), "CZ-0001");
}

TEST_P(TopUpTest, AFailedSaveLeavesNoRowAndTheBalanceUnchanged) {
  // The view goes before the table it reads, since an engine that tracks such dependencies refuses
  // to drop the table first.
  conn().Exec("drop view V_Sales_Bill_History_CustomerMember");  // the payment insert now fails
  conn().Exec("drop table Sales_Bill_History");
  EXPECT_THROW(SaveTopUp(conn(), HundredPlusTwenty()), vcl::DbError);
  // Whatever was written before the failing insert is rolled back before the exception reaches the
  // caller, so the connection is ready for the next save.
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(One("select count(*) from CustomerMember_Money"), "0");
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(200));
}

TEST_P(TopUpTest, CancellingTakesTheTotalOffOnceAndRemovesBothRows) {
  SaveTopUp(conn(), HundredPlusTwenty());
  const TopUpResult keep = SaveTopUp(conn(), HundredPlusTwenty());
  // code_id 1 is the first of the two top-ups; the second, held in keep, has to survive its
  // cancellation.
  const qlonglong id = conn().Scalar("select id from CustomerMember_Money where code_id = 1").toLongLong();
  // Spent meanwhile down to 50: taking 120 back would leave -70 on the card. Refused whole.
  conn().Exec("update CustomerMember set yck = 50 where up_dm = 'Z7'");
  try {
    CancelTopUp(conn(), id);
    ADD_FAILURE() << "a cancellation below zero went through";
  } catch (const MemberMoneyRefused& e) {
    EXPECT_EQ(e.Message(), "【储值余额】不足，不能退充！");
  }
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(50));
  EXPECT_EQ(One("select count(*) from CustomerMember_Money"), "2");
  EXPECT_EQ(One("select count(*) from Sales_Bill_History"), "2");

  // 120 - 120 = 0 is allowed: the check refuses a balance below zero, not an empty card.
  conn().Exec("update CustomerMember set yck = 120 where up_dm = 'Z7'");  // exactly enough
  ASSERT_TRUE(CancelTopUp(conn(), id));
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(0));
  EXPECT_EQ(One("select car_code from CustomerMember_Money"), keep.number);
  EXPECT_EQ(One("select car_code from Sales_Bill_History"), keep.number);
  // A second cancellation of the same row (another workstation's) changes nothing.
  EXPECT_FALSE(CancelTopUp(conn(), id));
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(0));
}

// Station B replaces card 8001 by 8002 while station A still shows 8001: A's top-up and
// exchange are refused whole, and nothing of them is written. So they are when B has given
// the number 8001 to a new member since: that member's money and points stay as they are.
TEST_P(TopUpTest, ATopUpOrExchangeOnACardReplacedElsewhereWritesNothing) {
  MutableParams().PrefixJF = "JF";
  // With 100 points at hand an exchange of 30 would be allowed, so its refusal below can come from
  // the card alone.
  conn().Exec("update CustomerMember set qcjf = 100, jf = 0, syjf = 0, kyjf = 100 where up_dm = 'Z7'");
  const qlonglong guest = conn().Scalar("select GuestId from CustomerMember where up_dm = 'Z7'").toLongLong();
  for (const bool givenAgain : {false, true}) {
    SCOPED_TRACE(givenAgain ? "8001 given to a new member" : "8001 on nobody");
    // The pass before has left Z7 on 8002, so the card is set back for the second round.
    conn().Exec("update CustomerMember set kh = '8001' where up_dm = 'Z7'");
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [&](vcl::Connection& b, int) {
      // ReplaceMemberCard reports a refusal as text. Throwing it turns it into this station's
      // failure, which the assertion after the run would show. The new member can take 8001 after
      // the replacement, when the unique index has it free.
      const QString refusal = ReplaceMemberCard(b, guest, "8001", "8002", "");
      if (!refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());
      if (givenAgain)
        b.Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck, qcjf, kyjf) values "
               "(9, 'Z9', '8001', '粤B9', 5, 7, 7)");
    });
    ASSERT_EQ(failures, std::vector<std::string>{""});

    try {
      SaveTopUp(conn(), HundredPlusTwenty());
      ADD_FAILURE() << "a top-up on a card the member no longer holds was saved";
    } catch (const MemberMoneyRefused& e) {
      EXPECT_EQ(e.Message(), CardGoneText("8001"));
    }
    QString refusal;
    // The two refuse in different ways: SaveTopUp throws MemberMoneyRefused, while
    // SavePointsExchange returns an empty number and puts the reason in refusal.
    EXPECT_TRUE(SavePointsExchange(conn(), Exchange(30), &refusal).isEmpty());
    EXPECT_EQ(refusal, CardGoneText("8001"));
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(One("select count(*) from CustomerMember_Money"), "0");
    EXPECT_EQ(One("select count(*) from Sales_Bill_History"), "0");
    EXPECT_EQ(One("select count(*) from CustomerMember_Credit"), "0");
    EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(200));
    EXPECT_EQ(Money("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(100));
    if (givenAgain) {
      // A save that went by card number alone would find Z9 here and raise the 5 to 125, so the
      // card must belong to the member code sent with it.
      EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z9'"), Decimal(5));
      EXPECT_EQ(Money("select kyjf from CustomerMember where up_dm = 'Z9'"), Decimal(7));
      // Z9 has to go before the end, where kyjf is read without a where clause and one member is
      // expected.
      conn().Exec("delete from CustomerMember where up_dm = 'Z9'");
    }
  }

  // On the new card both go through.
  TopUpInput in = HundredPlusTwenty();
  PointsExchangeInput ex = Exchange(30);
  in.cardNo = ex.cardNo = "8002";
  EXPECT_EQ(SaveTopUp(conn(), in).after, Decimal(320));
  QString refusal;
  EXPECT_FALSE(SavePointsExchange(conn(), ex, &refusal).isEmpty());
  EXPECT_EQ(Money("select kyjf from CustomerMember"), Decimal(70));
}

// The replacement and the top-up started together: whichever comes first, the money the
// top-up rows say was credited is on the member's balance.
TEST_P(TopUpTest, AReplacementMeetingATopUpNeverLosesTheMoney) {
  const qlonglong guest = conn().Scalar("select GuestId from CustomerMember where up_dm = 'Z7'").toLongLong();
  for (int round = 0; round < 5; ++round) {
    // Even rounds go from 8001 to 8002 and odd ones back, so each round starts on the card the
    // last one ended with.
    const QString from = round % 2 ? "8002" : "8001", to = round % 2 ? "8001" : "8002";
    std::atomic<int> refused{0};
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 1) {
        ReplaceMemberCard(own, guest, from, to, "");
        return;
      }
      TopUpInput in = HundredPlusTwenty();
      in.cardNo = from;
      try {
        SaveTopUp(own, in);
      } catch (const MemberMoneyRefused&) {
        // A refusal means the replacement came first, which is one of the two permitted outcomes;
        // it is counted for the failure text and does not fail the station.
        ++refused;
      }
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(One("select kh from CustomerMember"), to);
    // The credits add up over the rounds: with one refusal in five the balance is 200 + 4 x 120 =
    // 680 and the sum of zcs 480. coalesce turns the null of an empty table into 0 for the case
    // that no top-up has gone through yet.
    EXPECT_EQ(Money("select yck from CustomerMember") - Decimal(200),
              Money("select coalesce(sum(zcs), 0) from CustomerMember_Money"))
        << "round " << round << ", refused " << refused;
    EXPECT_EQ(One("select count(*) from CustomerMember_Money"), One("select count(*) from Sales_Bill_History"));
  }
}

// A member deleted on one workstation while another tops its card up: either the top-up is
// refused and the member goes, or the top-up is kept with its member; no money is left
// without the member it was paid for.
TEST_P(TopUpTest, ADeleteMeetingATopUpNeverLosesTheMoney) {
  for (int round = 0; round < 8; ++round) {
    conn().Exec("delete from CustomerMember where up_dm = 'Z7'");
    conn().Exec("delete from CustomerMember_Money");
    conn().Exec("delete from Sales_Bill_History");
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (7, 'Z7', '8001', '粤A12345', 0)");
    const qlonglong guest = conn().Scalar("select GuestId from CustomerMember where up_dm = 'Z7'").toLongLong();
    // Each variable is written by one station and read after RunStations has returned, so no lock
    // is needed.
    QString deleteRefusal;
    bool topUpRefused = false;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 1) {
        deleteRefusal = DeleteMember(own, guest);
        return;
      }
      try {
        SaveTopUp(own, HundredPlusTwenty());
      } catch (const MemberMoneyRefused&) {
        topUpRefused = true;
      }
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    const bool memberStays = One("select count(*) from CustomerMember where up_dm = 'Z7'") == "1";
    // Exactly one of the two must hold: the top-up was refused and the member is gone, or it was
    // saved and the member stays. A top-up saved for a deleted member, or refused for one that
    // stays, fails here.
    ASSERT_NE(topUpRefused, memberStays) << "round " << round;
    EXPECT_EQ(deleteRefusal.isEmpty(), !memberStays) << "round " << round;
    if (memberStays) {
      EXPECT_EQ(deleteRefusal, "本会员档案已发生充值业务，不能删除！");
      EXPECT_EQ(Money("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(120)) << "round " << round;
    }
    EXPECT_EQ(One("select count(*) from CustomerMember_Money"), memberStays ? "1" : "0") << "round " << round;
    EXPECT_EQ(One("select count(*) from Sales_Bill_History"), memberStays ? "1" : "0") << "round " << round;
  }
}

// A member deleted on one workstation while another replaces its card: neither waits on the
// other for ever; the member goes, and the replacement either came first or is told.
TEST_P(TopUpTest, ADeleteMeetingACardReplacementEndsWithTheMemberGone) {
  for (int round = 0; round < 4; ++round) {
    conn().Exec("delete from CustomerMember where up_dm = 'Z7'");
    // This member has no top-ups, so nothing gives the deletion a reason to refuse, whichever
    // station comes first.
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (7, 'Z7', '8001', '粤A12345', 0)");
    const qlonglong guest = conn().Scalar("select GuestId from CustomerMember where up_dm = 'Z7'").toLongLong();
    QString deleted, replaced;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0)
        deleted = DeleteMember(own, guest);
      else
        replaced = ReplaceMemberCard(own, guest, "8001", "8002", "");
    });
    // If the two locked the rows in opposite orders, the deadlock an engine breaks off would
    // appear here as one station's failure.
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    EXPECT_EQ(deleted, "") << "round " << round;
    EXPECT_TRUE(replaced.isEmpty() || replaced == kMemberGoneText) << replaced.toStdString();
    EXPECT_EQ(One("select count(*) from CustomerMember where up_dm = 'Z7'"), "0") << "round " << round;
  }
}

TEST_P(TopUpTest, TheHistoryNarrowsByPlateCardAndTickedDates) {
  // The card and plate hold % and _, the wildcards of SQL's like, to check that typed text is
  // matched literally.
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc) values (8, 'Z8', '80%1', '粤B_777')");
  TopUpInput in = HundredPlusTwenty();
  SaveTopUp(conn(), in);  // 粤A12345, 2011-01-05
  in.memberCode = "Z8";
  in.cardNo = "80%1";
  in.date = "2011-01-07";
  // The date is now 2011-01-07, yet the number is CZ-201101050002: numbers follow the bill period,
  // not the date of the row.
  SaveTopUp(conn(), in);
  conn().Exec("insert into CustomerMember_Money (code_id, up_dm, updm_khid, rq, sel_old) values "
              "(9, 'Z9', 'Z7', '2011-01-06', '1')");  // an opening entry: never listed
  struct Case {
    MoneyHistoryCriteria c;
    QStringList numbers;
  };
  // The fields are plate, card, whole match, from and to, and the newest comes first. A from date
  // alone means that one day, so the 7th is left out; a to date alone takes everything up to that
  // day. In the whole-match case "B_7" is part of the plate but not all of it, and nothing is
  // found.
  const Case cases[] = {
      {{}, {"CZ-201101050002", "CZ-201101050001"}},
      {{"A123", "", false, "", ""}, {"CZ-201101050001"}},
      {{"A123", "", true, "", ""}, {}},
      {{"", "%", false, "", ""}, {"CZ-201101050002"}},  // a wildcard typed is matched as itself
      {{"B_7", "80%1", true, "", ""}, {}},
      {{"", "", false, "2011-01-05", ""}, {"CZ-201101050001"}},
      {{"", "", false, "2011-01-05", "2011-01-07"}, {"CZ-201101050002", "CZ-201101050001"}},
      {{"", "", false, "", "2011-01-06"}, {"CZ-201101050001"}},
  };
  for (const Case& t : cases) {
    vcl::Params p;
    vcl::Query q(conn());
    q.SetSQL(MoneyHistorySql("V_CustomerMember_Money_ServiceItems", t.c, &p)).Bind(p);
    q.Open();
    QStringList numbers;
    for (; !q.Eof(); q.Next()) numbers << q.FieldByName("car_code").AsString();
    EXPECT_EQ(numbers, t.numbers) << t.c.plate.toStdString() << "|" << t.c.cardNo.toStdString() << "|"
                                  << t.c.from.toStdString() << "|" << t.c.to.toStdString();
  }
}

TEST(PointsExchangeCheckTest, PointsMustBeGivenAndNotExceedTheAvailable) {
  EXPECT_EQ(CheckPointsExchange(Decimal(0), Decimal(100)).message, "【兑换积分】不能为0！");
  EXPECT_EQ(CheckPointsExchange(Decimal(101), Decimal(100)).message, "【兑换积分】不能大于【可兑积分】！");
  EXPECT_EQ(CheckPointsExchange(Decimal(-30), Decimal(100)).message, "【兑换积分】不能小于0！");
  EXPECT_TRUE(CheckPointsExchange(Decimal(100), Decimal(100)).field.isEmpty());
}

TEST_P(TopUpTest, AnExchangeSpendsPointsOnceAndItsCancellationGivesThemBack) {
  MutableParams().PrefixJF = "JF";
  // kyjf is what can be spent: qcjf 100 + jf 50 - syjf 0 = 150.
  conn().Exec("update CustomerMember set qcjf = 100, jf = 50, syjf = 0, kyjf = 150 where up_dm = 'Z7'");
  PointsExchangeInput in = Exchange(120);
  QString refusal;
  EXPECT_EQ(SavePointsExchange(conn(), in, &refusal), "JF-201101050001");
  EXPECT_TRUE(refusal.isEmpty());
  EXPECT_EQ(Money("select syjf from CustomerMember where up_dm = 'Z7'"), Decimal(120));
  EXPECT_EQ(Money("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(30));
  EXPECT_EQ(One("select kh || '/' || car_code from V_CustomerMember_Credit"), "8001/JF-201101050001");

  // Spending the same points again (as a second station that loaded 150 would) is refused whole.
  EXPECT_TRUE(SavePointsExchange(conn(), in, &refusal).isEmpty());
  // 120 is held against the 30 in the database at the time of the save, not against the 150 a
  // window may still show.
  EXPECT_EQ(refusal, "【兑换积分】不能大于【可兑积分】！");
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(One("select count(*) from CustomerMember_Credit"), "1");
  EXPECT_EQ(Money("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(30));

  // A negative exchange would add points: refused at the save too.
  PointsExchangeInput minus = in;
  minus.points = -30;
  EXPECT_TRUE(SavePointsExchange(conn(), minus, &refusal).isEmpty());
  EXPECT_EQ(refusal, "【兑换积分】不能小于0！");
  EXPECT_EQ(Money("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(30));

  const qlonglong id = conn().Scalar("select id from CustomerMember_Credit").toLongLong();
  ASSERT_TRUE(CancelPointsExchange(conn(), id));
  // Giving the points back a second time would raise kyjf to 270.
  EXPECT_FALSE(CancelPointsExchange(conn(), id));
  EXPECT_EQ(Money("select syjf from CustomerMember where up_dm = 'Z7'"), Decimal(0));
  EXPECT_EQ(Money("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(150));
  EXPECT_EQ(One("select count(*) from CustomerMember_Credit"), "0");
}

INSTANTIATE_TEST_SUITE_P(Engines, TopUpTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
