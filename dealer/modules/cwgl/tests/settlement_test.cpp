// Settlement records: the payment walk, numbering, and whole settlements written in one
// transaction with the deposit, ticks and card kept right.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "dealer/cwgl/settlement.h"
#include "dealer/cwgl/summary.h"
#include "dealer/testing/module_fixture.h"
#include "stations.h"

namespace dealer::cwgl {
namespace {

Decimal Cents(int n) { return Decimal::FromUnits(n * (Decimal::kUnit / 100)); }

TEST(PaymentWalk, SpreadsThePaymentOverTheBillsInOrder) {
  struct Case {
    const char* name;
    std::vector<Decimal> owed;
    Decimal Y, P;
    std::vector<Decimal> applied;  // per bill reached
    Decimal recorded;              // C_bcjk_hj
  } cases[] = {
      {"part of the third", {100, 200, 300}, 0, 350, {100, 200, 50}, 350},
      {"discount completes the debt", {100, 200, 300}, 50, 550, {100, 200, 300}, 550},
      {"more than owed records the amount due", {100, 200, 300}, 0, 700, {100, 200, 300}, 600},
      {"a return after a partly paid sale stays open", {500, -100}, 0, 200, {200}, 200},
      {"a return before the sale is taken in full", {-100, 500}, 0, 200, {-100, 300}, 200},
      {"refund spread over returns", {-100, -50}, 0, -120, {-100, -20}, -120},
      {"refund ends exactly on a bill", {-100, -50}, 0, -100, {-100}, -100},
      {"refund beyond the negative debt", {-100, -50}, 0, -200, {-100, -50}, -150},
      {"nothing paid", {100}, 0, 0, {0}, 0},
      // In binary floating point 0.3 - 0.1 fell short of 0.2 and left 2.8e-17 owing.
      {"cents that binary cannot hold", {Cents(10), Cents(20), Cents(30)}, 0, Cents(30), {Cents(10), Cents(20)},
       Cents(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Decimal D;
    for (Decimal o : c.owed) D += o;
    const Decimal T = c.P + c.Y;
    std::vector<Decimal> got;
    for (const Applied& a : WalkPayment(c.owed, D, T)) got.push_back(a.amount);
    EXPECT_EQ(got, c.applied);
    EXPECT_EQ(RecordedPayment(c.P, D - c.Y, D, T), c.recorded);
  }
}

TEST(SettlementNumber, SerialFollowsTheHighest) {
  struct Case {
    const char* highest;
    const char* next;
  } cases[] = {
      {"", "XYS-20110105-001"},
      {"XYS-20110105-009", "XYS-20110105-010"},
      {"XYS-20110105-099", "XYS-20110105-100"},
      {"XYS-20110105-999", "XYS-20110105-1000"},
  };
  for (const Case& c : cases) EXPECT_EQ(NextCodeAfter("XYS", "20110105", c.highest), c.next) << c.highest;
  EXPECT_EQ(NextCodeAfter("XYS", "", ""), "XYS--001");
}

class SettlementTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    SetStationTag("station-A");
  }
  void AddSale(const QString& code, const QString& customer, Decimal owed, const QString& date = "2011-01-01") {
    conn().Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) "
                "values (:c, '2', :k, :d, :o, :o, :o, 0, :o)",
                {{"c", code}, {"k", customer}, {"d", date}, {"o", owed}});
  }
  Decimal Owed(const QString& code) {
    return Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = :c", {{"c", code}}));
  }
  Decimal Paid(const QString& code) {
    return Decimal::FromVariant(conn().Scalar("select C_ysje from Sales where car_code = :c", {{"c", code}}));
  }
  SettleInput Input(const QStringList& bills, Decimal D, Decimal P) {
    SettleInput in;
    in.partyName = "甲";
    in.bills = bills;
    in.D = D;
    in.P = P;
    in.date = "2011-01-05";
    in.method = "现金";
    in.payee = "admin";
    in.period = "20110105";
    in.maker = "admin";
    return in;
  }
  // A settlement head of `ledger` over the bills `prefix`-1, -2, … with `paid` and `discount`,
  // and a detail row a bill with what it was applied: its id and its list of bills.
  std::pair<qlonglong, QString> SharedHead(Ledger ledger, const QString& prefix, Decimal paid, Decimal discount,
                       const std::vector<Decimal>& applied) {
    const LedgerInfo& info = Info(ledger);
    conn().Exec("delete from " + info.detailTable);
    conn().Exec("delete from " + info.headTable);
    QStringList codes;
    for (size_t i = 0; i < applied.size(); ++i) codes << prefix + "-" + QString::number(i + 1);
    conn().Exec("insert into " + info.headTable + " (billcode, car_code, C_bcjk_hj, C_yh_je) values ('S-1', :l, :p, :y)",
                {{"l", codes.join(",")}, {"p", paid}, {"y", discount}});
    const qlonglong id = conn().LastInsertId();
    for (size_t i = 0; i < applied.size(); ++i)
      conn().Exec("insert into " + info.detailTable + " (glid, car_code, je) values (:g, :c, :je)",
                  {{"g", id}, {"c", codes[i]}, {"je", applied[i]}});
    return {id, codes.join(",")};
  }
};

TEST_P(SettlementTest, WritesHeadDetailsAndBillsTogether) {
  AddSale("XS-1", "甲", 100);
  AddSale("XS-2", "甲", 200);
  AddSale("XS-3", "甲", 300);
  const SettleResult r = Settle(conn(), Input({"XS-1", "XS-2", "XS-3"}, 600, 350));
  EXPECT_EQ(r.code, "XYS-20110105-001");
  EXPECT_EQ(conn().Scalar("select C_bcjk_hj from Sale_M_History").toDouble(), 350);
  EXPECT_EQ(conn().Scalar("select C_sqje_hj from Sale_M_History").toDouble(), 600);
  EXPECT_EQ(conn().Scalar("select car_code from Sale_M_History").toString(), "XS-1,XS-2,XS-3");
  EXPECT_EQ(conn().Scalar("select jkrq from Sale_M_History").toString(), "2011-01-05 ");
  EXPECT_EQ(conn().Scalar("select sum(je) from Sale_M_History_Mx where glid = :g", {{"g", r.headId}}).toDouble(), 350);
  EXPECT_EQ(Owed("XS-1"), 0);
  EXPECT_EQ(Paid("XS-1"), 100);
  EXPECT_EQ(Owed("XS-3"), 250);
  EXPECT_EQ(Paid("XS-3") + Owed("XS-3"), 300) << "paid plus owed stays the amount payable";
  EXPECT_EQ(Settle(conn(), Input({"XS-3"}, 250, 250)).code, "XYS-20110105-002");
  EXPECT_EQ(Owed("XS-3"), 0);
}

TEST_P(SettlementTest, CentsSettleExactlyAndLeaveNoResidueOwing) {
  // Bills owing 0.1, 0.2 and 0.3 settled with 0.3: in binary floating point the second
  // bill kept 2.8e-17 owing and stayed on the receivables list showing 0.00.
  AddSale("XS-1", "甲", Cents(10));
  AddSale("XS-2", "甲", Cents(20));
  AddSale("XS-3", "甲", Cents(30));
  const SettleResult r = Settle(conn(), Input({"XS-1", "XS-2", "XS-3"}, Cents(60), Cents(30)));
  ASSERT_EQ(r.applied.size(), 2u);
  EXPECT_EQ(r.applied[1].second, Cents(20));
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where C_sq <> 0").toInt(), 1);
  EXPECT_EQ(conn().Scalar("select car_code from Sales where C_sq > 0").toString(), "XS-3");
  EXPECT_EQ(Paid("XS-2"), Cents(20));
  // The stored values are the exact decimals: an equality test in SQL finds them.
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where C_ysje = :v", {{"v", Cents(20)}}).toInt(), 1);
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where C_sq = :v", {{"v", Cents(30)}}).toInt(), 1);
  // Settling the rest, split as 0.1 + 0.2, leaves nothing owing either.
  Settle(conn(), Input({"XS-3"}, Cents(30), Cents(10)));
  Settle(conn(), Input({"XS-3"}, Cents(20), Cents(20)));
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where C_sq <> 0").toInt(), 0);
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select sum(je) from Sale_M_History_Mx")), Cents(60));
}

TEST_P(SettlementTest, LedgersAndPeriodsCountApart) {
  AddSale("XS-1", "甲", 100);
  conn().Exec("insert into Storage (car_code, car_bs, gys, C_pjje, C_yfje, C_qk) values ('RK-1', '2', '乙', 50, 50, 50)");
  Settle(conn(), Input({"XS-1"}, 100, 10));
  Settle(conn(), Input({"XS-1"}, 90, 10));
  SettleInput pay = Input({"RK-1"}, 50, 50);
  pay.ledger = Ledger::Payables;
  pay.partyName = "乙";
  EXPECT_EQ(Settle(conn(), pay).code, "RYF-20110105-001");
  EXPECT_EQ(conn().Scalar("select C_qk from Storage").toDouble(), 0);
  EXPECT_EQ(conn().Scalar("select gys from Storage_M_History_Mx").toString(), "乙");
  SettleInput nextDay = Input({"XS-1"}, 80, 10);
  nextDay.period = "20110106";
  EXPECT_EQ(Settle(conn(), nextDay).code, "XYS-20110106-001");
}

TEST_P(SettlementTest, NumbersStayUniqueBeyondSerial999) {
  AddSale("XS-1", "甲", 100);
  conn().Exec("insert into Sale_M_History (billcode) values ('XYS-20110105-999'), ('XYS-20110105-998')");
  EXPECT_EQ(Settle(conn(), Input({"XS-1"}, 100, 1)).code, "XYS-20110105-1000");
  EXPECT_EQ(Settle(conn(), Input({"XS-1"}, 99, 1)).code, "XYS-20110105-1001");
  EXPECT_THROW(conn().Exec("insert into Sale_M_History (billcode) values ('XYS-20110105-1001')"), vcl::DbError);
}

TEST_P(SettlementTest, ASecondStationWaitsForTheLedgerLock) {
  AddSale("XS-1", "甲", 100);
  vcl::Connection other, waiting;
  other.Open(db_->Params());
  waiting.Open(db_->Params());
  vcl::testing::WaitBriefly(waiting);
  {
    vcl::Transaction holding(other);
    LockLedger(other, Ledger::Sales);
    EXPECT_THROW(Settle(waiting, Input({"XS-1"}, 100, 40)), vcl::DbError);
  }
  EXPECT_EQ(Owed("XS-1"), 100);
  EXPECT_EQ(Settle(waiting, Input({"XS-1"}, 100, 40)).code, "XYS-20110105-001");
  EXPECT_EQ(Owed("XS-1"), 60);
}

// A bill owes 100 and two stations each settle 60 of it at once: the second finds the debt
// changed and records nothing, so the books add up (received = applied, nothing lost).
TEST_P(SettlementTest, TwoStationsSettlingOneDebtAtOnceKeepTheBooksWhole) {
  for (const Ledger ledger : {Ledger::Sales, Ledger::Repair}) {
    SCOPED_TRACE(int(ledger));
    conn().Exec("delete from Sales");
    conn().Exec("delete from Repair");
    if (ledger == Ledger::Sales)
      AddSale("XS-1", "甲", 100);
    else
      conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, W_yfje, W_sqje) values "
                  "('XS-1', '2', '甲', '京A1', 100, 100)");
    std::atomic<int> changed{0};
    const auto failures = testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
      SettleInput in = Input({"XS-1"}, 100, 60);
      in.ledger = ledger;
      if (Settle(own, in).changed) ++changed;
    });
    EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(changed, 1);
    const LedgerInfo& info = Info(ledger);
    const Decimal received =
        Decimal::FromVariant(conn().Scalar("select coalesce(sum(C_bcjk_hj), 0) from " + info.headTable));
    const Decimal applied =
        Decimal::FromVariant(conn().Scalar("select coalesce(sum(je), 0) from " + info.detailTable));
    EXPECT_EQ(received, Decimal(60));
    EXPECT_EQ(applied, Decimal(60));
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select " + info.owedCol + " from " + info.billTable)), Decimal(40));
    conn().Exec("delete from " + info.detailTable);
    conn().Exec("delete from " + info.headTable);
  }
  // Sequentially, as the window that listed 100 would save after the other station: refused.
  AddSale("XS-2", "甲", 100);
  ASSERT_FALSE(Settle(conn(), Input({"XS-2"}, 100, 60)).changed);
  const SettleResult late = Settle(conn(), Input({"XS-2"}, 100, 60));
  EXPECT_TRUE(late.changed);
  EXPECT_EQ(late.headId, 0);
  EXPECT_EQ(Owed("XS-2"), 40);
  EXPECT_EQ(Settle(conn(), Input({"XS-2"}, 40, 60)).recorded, 40);  // listed again: the surplus is the window's
}

TEST_P(SettlementTest, AFailureLeavesNoPartOfTheSettlement) {
  AddSale("XS-1", "甲", 100);
  conn().Exec("insert into Customer (khmc, yck) values ('甲', 80)");
  conn().Exec("update Sales set jk_yesno = '1', jk_station = 'station-A'");
  conn().Exec("alter table Sale_M_History_Mx rename to Sale_M_History_Mx_gone");
  SettleInput in = Input({"XS-1"}, 100, 20);
  in.depositUsed = 80;
  EXPECT_THROW(Settle(conn(), in), vcl::DbError);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  EXPECT_EQ(Owed("XS-1"), 100);
  EXPECT_EQ(conn().Scalar("select jk_yesno from Sales").toString(), "1");
  EXPECT_EQ(conn().Scalar("select yck from Customer").toDouble(), 80);
}

TEST_P(SettlementTest, TheDepositUsedIsTakenOffAndASurplusAdded) {
  struct Case {
    const char* name;
    Decimal yck, depositUsed, P;
    Surplus surplus;
    Decimal yckAfter;
  } cases[] = {
      {"deposit used inside the debt", 80, 80, 20, Surplus::None, 0},
      {"part of the debt paid from the deposit, change given", 80, 80, 50, Surplus::GiveChange, 0},
      {"surplus kept next to an earlier deposit", 30, 0, 150, Surplus::SaveAsDeposit, 80},
      {"deposit used and surplus kept", 80, 80, 50, Surplus::SaveAsDeposit, 30},
      {"surplus given as change", 30, 0, 150, Surplus::GiveChange, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn().Exec("delete from Sales");
    conn().Exec("delete from Customer");
    AddSale("XS-1", "甲", 100);
    conn().Exec("insert into Customer (khmc, yck) values ('甲', :y)", {{"y", c.yck}});
    SettleInput in = Input({"XS-1"}, 100, c.P);
    in.depositUsed = c.depositUsed;
    in.surplus = c.surplus;
    Settle(conn(), in);
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select yck from Customer")), c.yckAfter);
    EXPECT_EQ(Owed("XS-1"), 0);
  }
}

TEST_P(SettlementTest, ACardTopUpMadeDuringASettlementIsKept) {
  if (GetParam() != vcl::Engine::PostgreSQL) GTEST_SKIP() << "SQLite settles under the database's write lock";
  conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, W_yfje, W_sqje) values "
              "('WX-1', '2', '车主', '京A1', 100, 100)");
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, yck, sel_nouse) values (1, 'Z1', 'K1', 100, '0')");
  // Another station tops the card up and has not committed yet: the settlement has to wait
  // for it and then take its payment off the new balance.
  vcl::Connection station;
  station.Open(db_->Params());
  vcl::Transaction topUp(station);
  station.Exec("update CustomerMember set yck = yck + 50 where kh = 'K1'");
  std::atomic<bool> done{false};
  std::string failure;
  std::thread settling([&] {
    try {
      vcl::Connection own;
      own.Open(db_->Params());
      SettleInput in = Input({"WX-1"}, 100, 30);
      in.ledger = Ledger::Repair;
      in.partyName = "车主";
      in.cardNo = "K1";
      Settle(own, in);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    done = true;
  });
  // Until the settlement waits for the top-up's row lock (or ended without waiting).
  while (!done && conn().Scalar("select count(*) from pg_stat_activity where datname = current_database() "
                                "and wait_event_type = 'Lock'")
                          .toInt() == 0)
    std::this_thread::yield();
  topUp.Commit();
  settling.join();
  EXPECT_EQ(failure, "");
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from CustomerMember where kh = 'K1'").toDouble(), 120);
}

TEST_P(SettlementTest, ADepositOrCardSpentMeanwhileUndoesTheSettlement) {
  // The window showed 80 of deposit; another settlement has used 50 of it since.
  AddSale("XS-1", "甲", 100);
  conn().Exec("insert into Customer (khmc, yck) values ('甲', 30)");
  SettleInput in = Input({"XS-1"}, 100, 20);
  in.depositUsed = 80;
  EXPECT_THROW(Settle(conn(), in), vcl::DbError);
  EXPECT_EQ(Owed("XS-1"), 100);
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from Customer").toDouble(), 30);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);

  // A card checked at 100 that another station has brought down to 40.
  conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, W_yfje, W_sqje) values "
              "('WX-1', '2', '车主', '京A1', 100, 100)");
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, yck, sel_nouse) values (1, 'Z1', 'K1', 40, '0')");
  SettleInput card = Input({"WX-1"}, 100, 100);
  card.ledger = Ledger::Repair;
  card.partyName = "车主";
  card.cardNo = "K1";
  EXPECT_THROW(Settle(conn(), card), vcl::DbError);
  EXPECT_DOUBLE_EQ(conn().Scalar("select W_sqje from Repair").toDouble(), 100);
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from CustomerMember").toDouble(), 40);
  card.P = 40;  // what the card still holds goes through
  Settle(conn(), card);
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from CustomerMember").toDouble(), 0);
  EXPECT_DOUBLE_EQ(conn().Scalar("select W_sqje from Repair").toDouble(), 60);
}

// The bill's number leaves the head's list with its comma, wherever it stands, and nothing
// else of the list goes: a number that begins another one stays whole.
TEST_P(SettlementTest, AVoidedBillLeavesTheListOfASharedSettlementClean) {
  struct Case {
    const char* list;
    const char* code;
    const char* left;
  } cases[] = {
      {"XS-1,XS-2,XS-3", "XS-1", "XS-2,XS-3"},
      {"XS-1,XS-2,XS-3", "XS-2", "XS-1,XS-3"},
      {"XS-1,XS-2,XS-3", "XS-3", "XS-1,XS-2"},
      {"XS-1,XS-2", "XS-1", "XS-2"},
      {"XS-2,XS-1", "XS-1", "XS-2"},
      {"XS-1", "XS-1", ""},
      {"X1,X12", "X1", "X12"},  // X12 begins with X1
      {"X12,X1", "X1", "X12"},
      {"X12,X1,X123", "X1", "X12,X123"},
      {"X1,X12", "X12", "X1"},
      {"XS-1,XS-2", "XS-9", "XS-1,XS-2"},  // not in the list
  };
  for (const Ledger ledger : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    const QString head = Info(ledger).headTable;
    for (const Case& c : cases) {
      SCOPED_TRACE(head.toStdString() + ": " + c.code + " out of " + c.list);
      conn().Exec("delete from " + head);
      conn().Exec("insert into " + head + " (billcode, car_code, C_bcjk_hj) values ('S-1', :l, 50)", {{"l", c.list}});
      const qlonglong id = conn().LastInsertId();
      TakeBillOutOfSettlement(conn(), ledger, id, c.code, 20);
      EXPECT_EQ(conn().Scalar("select car_code from " + head).toString(), c.left);
      EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_bcjk_hj from " + head)), Decimal(30));
    }
  }
}

// A bill leaving a settlement that also covered other bills, on each ledger, paid from a card
// or not: with a discount it takes its part of what was paid, by what was applied to it
// against the other bills (to the cent, the last bill the rest, never more than was paid),
// and the rest of what was applied to it leaves the discount, so paid plus discount stays
// what the other bills were applied; without one what was applied leaves the paid amount.
// The call returns the part that left the paid amount, what a card gets back.
TEST_P(SettlementTest, ABillLeavingASharedSettlementTakesItsPartOfWhatWasPaid) {
  const auto money = [](const char* t) { return Decimal::Parse(QString(t)).value(); };
  struct Case {
    const char* what;
    Decimal paid, discount;
    std::vector<Decimal> applied;  // the first bill leaves
    Decimal paidLeft, discountLeft;
  } cases[] = {
      {"a discount beyond what was paid", 50, 150, {100, 100}, 25, 75},
      {"the last bill takes the rest", 25, 75, {100}, 0, 0},
      {"to the cent", money("299.99"), money("0.01"), {100, 100, 100}, money("199.99"), money("0.01")},
      {"by what was applied", 90, 30, {30, 60, 30}, money("67.5"), money("22.5")},
      // Only the return is left: all that was paid goes back, the discount holds the return.
      {"a refund among the bills gives no more than was paid", 80, 20, {150, -50}, 0, -50},
      {"no discount", 160, 0, {100, 60}, 60, 0},
      {"a refund settlement", -50, -150, {-100, -100}, -25, -75},
  };
  for (const Ledger ledger : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    const LedgerInfo& info = Info(ledger);
    for (const bool card : {false, true}) {
      if (card && ledger != Ledger::Repair) continue;
      for (const Case& c : cases) {
        SCOPED_TRACE(info.headTable.toStdString() + (card ? " from a card: " : ": ") + c.what);
        const auto [id, list] = SharedHead(ledger, "B", c.paid, c.discount, c.applied);
        if (card) conn().Exec("update Repair_M_History set card_kbh = 'K1'");
        vcl::Transaction t(conn());
        LockLedger(conn(), ledger);
        EXPECT_EQ(TakeBillOutOfSettlement(conn(), ledger, id, "B-1", c.applied[0]), c.paid - c.paidLeft);
        t.Commit();
        EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_bcjk_hj from " + info.headTable)), c.paidLeft);
        EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_yh_je from " + info.headTable)), c.discountLeft);
        EXPECT_EQ(conn().Scalar("select car_code from " + info.headTable).toString(), list.section(',', 1));
      }
    }
  }
}

// Bills leaving a discounted settlement one after another, in every order, charges and
// returns mixed: after each void the head's paid amount plus discount is what the bills still
// in it have applied, the money that left it is what the card got back (never more in all than
// it paid, so a cancel of the rest gives back exactly what is still paid), and paid and
// discount keep the settlement's side while the bills still in it do. Once only the other side
// is left (returns of a payment), everything paid has come back and the discount holds them.
TEST_P(SettlementTest, VoidsInAnyOrderKeepTheHeadWhole) {
  const auto money = [](const char* t) { return Decimal::Parse(QString(t)).value(); };
  struct Case {
    const char* what;
    Decimal paid, discount;
    std::vector<Decimal> applied;
  } cases[] = {
      {"a charge and a return", 80, 20, {150, -50}},
      {"two charges and a return", 100, 20, {100, -30, 50}},
      {"a return among charges", 90, 20, {60, -40, 90}},
      {"a discount beyond a bill", 50, 150, {100, 100}},
      {"a refund with a charge among", -80, -20, {-150, 50}},
      {"amounts below the cent", money("99.99"), money("0.01"), {money("99.994"), money("0.006")}},
      {"thirds", 100, money("0.01"), {money("33.3367"), money("33.3367"), money("33.3366")}},
  };
  for (const bool card : {false, true}) {
    const Ledger ledger = card ? Ledger::Repair : Ledger::Sales;
    const LedgerInfo& info = Info(ledger);
    for (const Case& c : cases) {
      const Decimal side = c.paid + c.discount < 0 ? Decimal(-1) : Decimal(1);
      std::vector<int> order(c.applied.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);
      do {
        QStringList steps;
        for (const int i : order) steps << QString::number(i + 1);
        SCOPED_TRACE(std::string(card ? "card, " : "cash, ") + c.what + ", voided in the order " +
                     steps.join(" ").toStdString());
        const auto [id, list] = SharedHead(ledger, "B", c.paid, c.discount, c.applied);
        if (card) conn().Exec("update Repair_M_History set card_kbh = 'K1'");
        Decimal back = 0, left = 0;
        for (const Decimal a : c.applied) left += a;
        for (const int i : order) {
          const QString code = "B-" + QString::number(i + 1);
          const Decimal before = Decimal::FromVariant(conn().Scalar("select C_bcjk_hj from " + info.headTable));
          vcl::Transaction t(conn());
          LockLedger(conn(), ledger);
          const Decimal returned = TakeBillOutOfSettlement(conn(), ledger, id, code, c.applied[i]);
          conn().Exec("delete from " + info.detailTable + " where car_code = :c", {{"c", code}});
          t.Commit();
          const Decimal paid = Decimal::FromVariant(conn().Scalar("select C_bcjk_hj from " + info.headTable));
          const Decimal discount = Decimal::FromVariant(conn().Scalar("select C_yh_je from " + info.headTable));
          const Decimal share = before - paid;  // what left the paid amount
          EXPECT_EQ(returned, share) << "what left the paid amount, after " << code.toStdString();
          back += share;
          left -= c.applied[i];
          EXPECT_EQ(paid + discount, left) << "after " << code.toStdString();
          EXPECT_GE(share * side, Decimal(0)) << "after " << code.toStdString();
          EXPECT_LE(back * side, c.paid * side) << "after " << code.toStdString();
          if (left * side >= 0) {
            EXPECT_GE(paid * side, Decimal(0)) << "after " << code.toStdString();
            EXPECT_GE(discount * side, Decimal(0)) << "after " << code.toStdString();
          } else {
            EXPECT_EQ(paid, Decimal(0)) << "after " << code.toStdString();
          }
        }
        EXPECT_EQ(back, c.paid);
        EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_yh_je from " + info.headTable)), Decimal(0));
      } while (std::next_permutation(order.begin(), order.end()));
    }
  }
}

TEST_P(SettlementTest, TicksBelongToTheStationThatSetThem) {
  AddSale("XS-1", "甲", 100);
  AddSale("XS-2", "甲", 100);
  const qlonglong id1 = conn().Scalar("select id from Sales where car_code = 'XS-1'").toLongLong();
  const qlonglong id2 = conn().Scalar("select id from Sales where car_code = 'XS-2'").toLongLong();
  ASSERT_TRUE(SetTick(conn(), Ledger::Sales, id1, true));
  SetStationTag("station-B");
  EXPECT_FALSE(SetTick(conn(), Ledger::Sales, id1, true)) << "held by station A";
  EXPECT_FALSE(SetTick(conn(), Ledger::Sales, id1, false));
  ASSERT_TRUE(SetTick(conn(), Ledger::Sales, id2, true));
  // B's settlement clears B's ticks only.
  Settle(conn(), Input({"XS-2"}, 100, 100));
  EXPECT_EQ(conn().Scalar("select jk_yesno from Sales where id = :i", {{"i", id1}}).toString(), "1");
  EXPECT_EQ(conn().Scalar("select jk_yesno from Sales where id = :i", {{"i", id2}}).toString(), "0");
  SetStationTag("station-A");
  EXPECT_EQ(ClearSettlementSelection(conn(), Ledger::Sales), 1);
}

TEST_P(SettlementTest, BillsSettledElsewhereAreLeftAlone) {
  AddSale("XS-1", "甲", 100);
  conn().Exec("update Sales set C_sq = 0, C_ysje = 100");
  const SettleResult r = Settle(conn(), Input({"XS-1"}, 100, 100));
  EXPECT_EQ(r.headId, 0);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  EXPECT_EQ(Paid("XS-1"), 100);
}

TEST_P(SettlementTest, SummariesAndTheCarryForwardFollowTheLedgerAfterEveryKindOfPayment) {
  // The summaries and the carry-forward read the settlement heads, the ledger reads the
  // bills: closing = opening + bills - settlements must give what the bills still owe. A
  // payment from the deposit once recorded only the money in the head, so the summary
  // owed the deposit used once more than the ledger and the next month opened too high.
  struct Case {
    const char* name;
    Decimal yck, depositUsed, Y, P;
    Surplus surplus;
    bool cancel;
    Decimal owed;  // what the three bills still owe afterwards
  } cases[] = {
      {"deposit and money inside the debt", Cents(5150), Cents(5150), 0, 100, Surplus::None, false, Cents(19850)},
      {"deposit and money covering the debt", 80, 80, 0, 300, Surplus::GiveChange, false, 0},
      {"deposit, discount and money", 30, 30, 10, 100, Surplus::None, false, 210},
      {"a discount and money", 0, 0, 10, 340, Surplus::None, false, 0},
      {"an overpayment kept as deposit", 0, 0, 0, 400, Surplus::SaveAsDeposit, false, 0},
      {"a deposit payment cancelled", Cents(5150), Cents(5150), 0, 100, Surplus::None, true, 350},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* t : {"Sales", "Customer", "Sale_M_History", "Sale_M_History_Mx", "Sale_M_History_Balance"})
      conn().Exec(QString("delete from ") + t);
    conn().Exec("insert into Customer (khmc, khmc_jm, Del, yck) values ('甲', 'J', '0', :y)", {{"y", c.yck}});
    AddSale("XS-1", "甲", 100, "2011-01-01");
    AddSale("XS-2", "甲", 200, "2011-01-02");
    AddSale("XS-3", "甲", 50, "2011-01-03");
    SettleInput in = Input({"XS-1", "XS-2", "XS-3"}, 350, c.P);
    in.mode = SettleMode::Allocation;
    in.Y = c.Y;
    in.depositUsed = c.depositUsed;
    in.surplus = c.surplus;
    const SettleResult r = Settle(conn(), in);
    if (c.cancel) {
      ASSERT_TRUE(CancelSettlement(conn(), Ledger::Sales, r.headId).cancelled);
    }
    const Decimal ledger = Decimal::FromVariant(conn().Scalar("select sum(C_sq) from Sales where khmc = '甲'"));
    ASSERT_EQ(ledger, c.owed);
    // The head and its discount are what the bills lost.
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select coalesce(sum(C_bcjk_hj + C_yh_je), 0) from Sale_M_History")),
              Decimal(350) - ledger);

    const SummarySql whole = BuildSummaryQuery(Ledger::Sales, {});
    SummaryFilter january;
    january.month = "2011-01";
    const SummarySql month = BuildSummaryQuery(Ledger::Sales, january);
    for (const SummarySql* s : {&whole, &month})
      EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select sqje from (" + s->sql + ") t where khmc = '甲'", s->params)),
                ledger);
    CarryForwardInput carry;
    carry.month = "2011-01";
    carry.carryDate = "2011-01-31";
    carry.operName = "admin";
    CarryForward(conn(), Ledger::Sales, carry);
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select je from Sale_M_History_Balance where rq = '2011-01' and khmc = '甲'")),
              ledger);
    SummaryFilter february;
    february.month = "2011-02";
    const SummarySql next = BuildSummaryQuery(Ledger::Sales, february);
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select syjy from (" + next.sql + ") t where khmc = '甲'", next.params)),
              ledger)
        << "the next month opens at what the ledger owes";
  }
}

TEST_P(SettlementTest, ANegativePaymentDoesNotSettleAPositiveDebt) {
  // -50 on a bill owing 180 read as a refund covering the debt and settled it in full.
  AddSale("XS-1", "甲", 180);
  for (Ledger l : {Ledger::Sales, Ledger::Payables}) {
    SettleInput in = Input({"XS-1"}, 180, -50);
    in.ledger = l;
    if (l == Ledger::Payables) {
      conn().Exec("insert into Storage (car_code, car_bs, gys, rkrq, C_pjje, C_yfje, C_ysje, C_qk) "
                  "values ('XS-1', '2', '甲', '2011-01-01', 180, 180, 0, 180)");
    }
    try {
      Settle(conn(), in);
      ADD_FAILURE() << "a negative payment against a positive debt was taken";
    } catch (const vcl::DbError& e) {
      EXPECT_EQ(e.Message(), NegativePaymentRefusal(l));
    }
  }
  EXPECT_EQ(Owed("XS-1"), 180);
  EXPECT_EQ(conn().Scalar("select C_qk from Storage").toDouble(), 180);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 0);
  EXPECT_EQ(conn().Scalar("select count(*) from Storage_M_History").toInt(), 0);
  // A negative debt (a return) is still paid back with a negative amount.
  conn().Exec("delete from Sales");
  AddSale("XT-1", "甲", -80);
  Settle(conn(), Input({"XT-1"}, -80, -80));
  EXPECT_EQ(Owed("XT-1"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, SettlementTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
