// Receiving on two workstations at once: the stock received by both adds up, and one bill
// completed on both at once (a window left open on each) takes its stock and payment once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dealer/rk/receiving.h"
#include "rk_fixture.h"
#include "vcl/testing/faults.h"
#include "vcl/testing/stations.h"

namespace dealer::rk {
namespace {

class ReceivingStationsTest : public testing::ReceivingTest {
 protected:
  // The head a clerk completes with: `payable`, of which `paid` paid now in cash.
  static HeadValues CashHead(Decimal payable, Decimal paid) {
    HeadValues h;
    h.rkrq = "2026-01-05";
    h.gys = "华北配件";
    h.jsfs = "现金";
    h.C_pjje = h.C_yfje = payable;
    h.C_sfje = paid;
    return h;
  }
};

const testing::Part kFilter{"F-100", "机油滤清器"};

TEST_P(ReceivingStationsTest, TwoStationsReceivingOnePartAddUpAndOneBillIsCompletedOnce) {
  const qlonglong stock = AddStock(kFilter, 10, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  double expected = 10;
  for (int round = 0; round < 3; ++round) {
    const QString a = QString("RK-A%1").arg(round), b = QString("RK-B%1").arg(round);
    Reserve(a);
    Reserve(b);
    AddLine(a, kFilter, 3, 5);
    AddLine(b, kFilter, 4, 5);
    const QString codes[2] = {a, b};
    auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      const Decimal paid = s ? 20 : 15;
      CompleteBill(own, codes[s], BillType::Receipt, rules, CashHead(paid, paid), actor_);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    expected += 7;
    EXPECT_DOUBLE_EQ(Qty(stock), expected) << "round " << round;

    // One bill, both stations: one completes, the other is told and writes nothing.
    const QString one = QString("RK-C%1").arg(round);
    Reserve(one);
    AddLine(one, kFilter, 2, 5);
    failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
      CompleteBill(own, one, BillType::Receipt, rules, CashHead(10, 10), actor_);
    });
    const std::string refused = kCompletedElsewhereMessage.arg(one).toStdString();
    EXPECT_TRUE((failures[0].empty() && failures[1] == refused) || (failures[1].empty() && failures[0] == refused))
        << failures[0] << " / " << failures[1];
    expected += 2;
    EXPECT_DOUBLE_EQ(Qty(stock), expected) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", one), 1) << "round " << round;
  }
}

// A part new to the stock on two bills on credit (no payment, so the payables ledger does not
// put them in turn), completed at once: between them they make one stock row holding both
// quantities. On PostgreSQL the first station to have looked for the part's row waits until
// the other has looked too or waits on a lock, so that without one both would find none.
TEST_P(ReceivingStationsTest, TwoStationsReceivingAPartNewToTheStockMakeOneRowBetweenThem) {
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  const testing::Part disc{"D-300", "刹车盘"};
  const QString codes[2] = {"RK-N1", "RK-N2"};
  for (const QString& code : codes) Reserve(code);
  AddLine(codes[0], disc, 3, 50);
  AddLine(codes[1], disc, 4, 50);
  std::atomic<int> looked{0};
  SetApplyHook([&] {
    ++looked;
    if (GetParam() != vcl::Engine::PostgreSQL) return;  // SQLite writers go in turn from their start
    vcl::Connection watch;
    watch.Open(db_->Params());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (looked < 2 && std::chrono::steady_clock::now() < until &&
           watch.Scalar("select count(*) from pg_locks where not granted").toInt() == 0)
      std::this_thread::yield();
  });
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
    CompleteBill(own, codes[s], BillType::Receipt, rules, CashHead(s ? 200 : 150, 0), actor_);
  });
  SetApplyHook(nullptr);
  ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(looked, 2);
  EXPECT_EQ(Count("select count(*) from Stock where pjbm = :c", disc.pjbm), 1);
  EXPECT_DOUBLE_EQ(Num("select sum(rksl) from Stock where pjbm = :c", disc.pjbm), 7);
}

// Completion and void are all or nothing: each of their statements failing in turn leaves
// the bill, the stock and the payables as they were.
TEST_P(ReceivingStationsTest, CompletionAndVoidLeaveNothingBehindWhicheverStatementFails) {
  const qlonglong stock = AddStock(kFilter, 10, 5);
  StockRules rules;
  rules.cost = CostRule::Average;
  Reserve("RK-F");
  AddLine("RK-F", kFilter, 3, 6);
  AddLine("RK-F", {"B-200", "刹车片"}, 2, 40);  // a part not in stock: a new stock row
  const QStringList tables{"Storage", "StorageList", "Stock", "Storage_M_History", "Storage_M_History_Mx", "Supplier"};
  const auto completion = vcl::testing::FailEachStatement(*conn_, tables, [&] {
    Complete("RK-F", BillType::Receipt, rules, 50, "新供应商");
  });
  EXPECT_TRUE(completion.faults.empty()) << vcl::testing::Describe(completion);
  EXPECT_GT(completion.statements, 5);
  EXPECT_DOUBLE_EQ(Qty(stock), 13);
  const auto voiding = vcl::testing::FailEachStatement(*conn_, tables, [&] {
    VoidBill(*conn_, "RK-F", BillType::Receipt, rules);
  });
  EXPECT_TRUE(voiding.faults.empty()) << vcl::testing::Describe(voiding);
  EXPECT_DOUBLE_EQ(Qty(stock), 10);
}

// A completed receipt or return voided, or one of its lines deleted, on two workstations at
// once (the bill open on each): the stock goes back once and the payment leaves once.
TEST_P(ReceivingStationsTest, AVoidOrALineDeleteOnTwoStationsAtOnceMovesTheStockBackOnce) {
  const qlonglong stock = AddStock(kFilter, 50, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  struct Case {
    BillType type;
    const char* prefix;
    double sign;  // a return takes stock out
    bool wholeBill;
  } const cases[] = {{BillType::Receipt, "RK", 1, true},
                     {BillType::Return, "RT", -1, true},
                     {BillType::Receipt, "RK", 1, false},
                     {BillType::Return, "RT", -1, false}};
  int n = 0;
  for (const Case& k : cases) {
    for (int round = 0; round < 2; ++round) {
      const QString code = QString("%1-V%2").arg(k.prefix).arg(++n);
      Reserve(code);
      const qlonglong line = AddLine(code, kFilter, 4 * k.sign, 5);
      AddLine(code, kFilter, 1 * k.sign, 5);
      const double before = Qty(stock);
      Complete(code, k.type, rules, Decimal(k.sign > 0 ? 25 : -25));
      ASSERT_DOUBLE_EQ(Qty(stock), before + 5 * k.sign);
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
        if (k.wholeBill)
          VoidBill(own, code, k.type, rules);
        else
          DeleteLine(own, line, k.type, rules);
      });
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << code.toStdString();
      EXPECT_DOUBLE_EQ(Qty(stock), k.wholeBill ? before : before + 1 * k.sign) << code.toStdString();
      EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", code), k.wholeBill ? 0 : 1)
          << code.toStdString();
    }
  }
}

// One bill completed at once on two workstations, paid now on one and on account on the
// other (windows that both loaded it new): whichever comes first, the stock comes in once
// and the head's paid and owed amounts agree with the payment recorded.
TEST_P(ReceivingStationsTest, APaidAndAnUnpaidCompletionOfOneBillAtOnceAgreeWithThePaymentRecorded) {
  const qlonglong stock = AddStock(kFilter, 10, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const QString code = QString("RK-P%1").arg(round);
    Reserve(code);
    AddLine(code, kFilter, 5, 5);
    const double before = Qty(stock);
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      try {
        CompleteBill(own, code, BillType::Receipt, rules, CashHead(25, s == 0 ? 25 : 0), actor_);
      } catch (const vcl::DbError& e) {
        // The paid one coming second is refused whole.
        if (s != 0 || e.Message() != kCompletedElsewhereMessage.arg(code)) throw;
      }
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    EXPECT_DOUBLE_EQ(Qty(stock), before + 5);
    const double recorded =
        Num("select coalesce(sum(C_bcjk_hj), 0) from Storage_M_History where car_code = :c", code);
    EXPECT_DOUBLE_EQ(Num("select C_ysje from Storage where car_code = :c", code), recorded);
    EXPECT_DOUBLE_EQ(Num("select C_qk from Storage where car_code = :c", code), 25 - recorded);
  }
}

// One station completes the bill its window added up while another deletes one of its lines
// (from a window that shows the bill new) or adds one: the completion comes first (the
// delete is refused, the added line waits for the next completion) or is refused because
// the lines changed; what the bill charges is always what it received.
TEST_P(ReceivingStationsTest, ALineWrittenWhileTheBillIsCompletedIsChargedIfAndOnlyIfItIsReceived) {
  const qlonglong stock = AddStock(kFilter, 10, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  int n = 0;
  for (const bool add : {false, true}) {
    for (int round = 0; round < 4; ++round, ++n) {
      SCOPED_TRACE(::testing::Message() << (add ? "added" : "deleted") << " round " << round);
      const QString code = QString("RK-D%1").arg(n);
      Reserve(code);
      const qlonglong line = AddLine(code, kFilter, 4, 5);
      AddLine(code, kFilter, 1, 5);
      const double before = Qty(stock);
      bool refused = false;
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        if (s == 0) {
          try {
            CompleteBill(own, code, BillType::Receipt, rules, CashHead(25, 0), actor_);
          } catch (const LinesChangedElsewhere&) {
            refused = true;
          }
        } else if (add) {
          NewLine l;  // every column the line entry gives
          l.columns = {{"car_code", code}, {"C_sl", Decimal(0)}, {"pjbm", "B-200"}, {"pjmc", "刹车片"},
                       {"pjmc_jm", "SCP"}, {"pjmc_wbjm", ""},    {"ycbm", ""},      {"hhm", ""},
                       {"pjfl", "电器"},   {"cx", "轿车"},       {"cx_jm", "JC"},   {"tycx", ""},
                       {"tycx_jm", ""},    {"cd", "原厂"},       {"dw", "个"},      {"ck", "总仓库"},
                       {"hw", "A01"},      {"kcsx", Decimal(50)}, {"kcxx", Decimal(1)}, {"bz", ""},
                       {"car_name", "tester"}, {"oper_name", "tester"}, {"oper_time", "2026-01-05 10:00:00"}};
          for (const char* f : {"ycdj", "lsdj", "lsdj1", "lsdj2", "lsdj3", "lsdj4", "pfdj", "dbdj", "wbdj"})
            l.columns.Set(f, Decimal(50));
          l.columns.Set("rksl", Decimal(2)).Set("jhdj", Decimal(40));
          AddBillLine(own, l);
        } else {
          DeleteLine(own, line, BillType::Receipt, rules, false);
        }
      });
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
      const double received = Num("select coalesce(sum(rksl_old), 0) from StorageList where car_code = :c", code);
      EXPECT_DOUBLE_EQ(Qty(stock) - before, add ? 5 * !refused : received);
      if (refused) {
        EXPECT_DOUBLE_EQ(received, 0);
        EXPECT_NE(conn_->Scalar("select car_bs from Storage where car_code = :c", {{"c", code}}).toString(), "2");
      } else {
        EXPECT_EQ(Count("select count(*) from StorageList where id = :c", line), 1);
        EXPECT_DOUBLE_EQ(received, 5);
        EXPECT_DOUBLE_EQ(Num("select C_pjje from Storage where car_code = :c", code), 25);
        EXPECT_DOUBLE_EQ(Num("select coalesce(sum(jhje), 0) from StorageList where car_code = :c and car_bs = '2'", code),
                         25);
      }
    }
  }
}

// A completed receipt voided on one workstation while another completes a paid receipt of
// the same part: both go through, the voided quantity leaves and the other's comes in. On
// PostgreSQL a last round makes them meet at the payables ledger, the completion first: a
// void that changed the stock before taking the ledger would wait on the completion while
// the completion waits on its stock.
TEST_P(ReceivingStationsTest, AVoidMeetingThePaidCompletionOfAnotherBillOfThePartBothGoThrough) {
  const qlonglong stock = AddStock(kFilter, 10, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  for (int round = 0; round < 5; ++round) {
    const bool staged = round == 4;
    if (staged && GetParam() != vcl::Engine::PostgreSQL) break;  // SQLite runs them one after the other
    const QString gone = QString("RK-G%1").arg(round), next = QString("RK-N%1").arg(round);
    Reserve(gone);
    AddLine(gone, kFilter, 4, 5);
    Complete(gone, BillType::Receipt, rules, 20);
    Reserve(next);
    AddLine(next, kFilter, 3, 5);
    const double before = Qty(stock);
    auto voiding = [&](vcl::Connection& own) { VoidBill(own, gone, BillType::Receipt, rules); };
    auto completing = [&](vcl::Connection& own) {
      CompleteBill(own, next, BillType::Receipt, rules, CashHead(15, 15), actor_);
    };
    const auto failures =
        staged ? vcl::testing::RunStationsMeetingAt(*db_, "Storage_M_History", completing, voiding)
               : vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
                   s == 0 ? voiding(own) : completing(own);
                 });
    ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2)) << "round " << round;
    EXPECT_DOUBLE_EQ(Qty(stock), before - 4 + 3) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", gone), 0);
    EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", next), 1);
  }
}

// One bill voided on one workstation while another completes it: the void comes second
// and takes back what the completion received, or first, and the completion finds no lines
// left to receive. On PostgreSQL two last rounds make them meet, each way round, at the
// stock table and at the bills' heads: a void that locked the lines before the head would
// deadlock with the completion there.
TEST_P(ReceivingStationsTest, AVoidAndACompletionOfOneBillAtOnceLeaveNothingOfTheBill) {
  const qlonglong stock = AddStock(kFilter, 10, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(::testing::Message() << "round " << round);
    const bool staged = round >= 4;
    if (staged && GetParam() != vcl::Engine::PostgreSQL) break;  // SQLite runs them one after the other
    const QString code = QString("RK-VC%1").arg(round);
    Reserve(code);
    AddLine(code, kFilter, 4, 5);
    const double before = Qty(stock);
    auto voiding = [&](vcl::Connection& own) { VoidBill(own, code, BillType::Receipt, rules); };
    auto completing = [&](vcl::Connection& own) {
      try {
        CompleteBill(own, code, BillType::Receipt, rules, CashHead(20, 0), actor_);
      } catch (const LinesChangedElsewhere&) {  // voided first
      }
    };
    const auto failures =
        !staged      ? vcl::testing::RunTwoStations(*db_, GetParam(), voiding, completing)
        : round == 4 ? vcl::testing::RunStationsMeetingAt(*db_, "Stock", completing, voiding)
                     : vcl::testing::RunStationsMeetingAt(*db_, "Storage", voiding, completing);
    ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2));
    EXPECT_DOUBLE_EQ(Qty(stock), before);
    EXPECT_EQ(Count("select count(*) from Storage where car_code = :c", code), 0);
    EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c", code), 0);
    EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", code), 0);
  }
}

// A receipt on account, paid in part by a payment it shares with another receipt, is voided
// on one workstation while finance pays the rest of it with a third receipt on another.
// The payment comes first and the void takes the receipt out of both, or the void comes
// first and the payment finds the debt changed and writes nothing. Either way no payment
// counts money for the voided receipt and the others keep what they were paid. On
// PostgreSQL the last two rounds make them meet at the ledger, each way round.
TEST_P(ReceivingStationsTest, AVoidMeetingAPaymentOfTheSameBillLeavesNoMoneyForIt) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const QString before = QString("RK-P%1").arg(round), bill = QString("RK-V%1").arg(round),
                  after = QString("RK-Q%1").arg(round);
    ReceiptOnAccount(before, 80);
    ReceiptOnAccount(bill, 100);
    ReceiptOnAccount(after, 40);
    ASSERT_NE(cwgl::Settle(*conn_, Payment({before, bill}, 180, 110)).headId, 0);  // 80 and 30
    const bool staged = round >= 2 && GetParam() == vcl::Engine::PostgreSQL;
    cwgl::SettleResult paid;
    auto voiding = [&](vcl::Connection& own) { VoidBill(own, bill, BillType::Receipt, {}); };
    auto paying = [&](vcl::Connection& own) { paid = cwgl::Settle(own, Payment({bill, after}, 110, 90)); };
    ASSERT_TRUE(dealer::testing::RunVoidBesideSettlement(*db_, GetParam(), cwgl::Ledger::Payables, staged,
                                                         round == 2, voiding, paying));
    // Paid first (70 of the receipt, 20 of the other) or refused whole for the changed debt.
    EXPECT_NE(paid.headId != 0, paid.changed);
    if (staged) EXPECT_EQ(paid.headId != 0, round == 3);
    auto money = [&](const QString& sql, const QString& code) {
      return Decimal::FromVariant(conn_->Scalar(sql, {{"c", code}}));
    };
    const Decimal afterPaid = paid.headId != 0 ? Decimal(20) : Decimal(0);
    EXPECT_EQ(Count("select count(*) from Storage where car_code = :c", bill), 0);
    EXPECT_EQ(Count("select count(*) from Storage_M_History_Mx where car_code = :c", bill), 0);
    for (const auto& [code, expected] : {std::pair{before, Decimal(80)}, std::pair{after, afterPaid}}) {
      EXPECT_EQ(money("select C_ysje from Storage where car_code = :c", code), expected);
      EXPECT_EQ(money("select coalesce(sum(je), 0) from Storage_M_History_Mx where car_code = :c", code), expected);
    }
    EXPECT_EQ(dealer::testing::HeadsOffTheirDetails(*conn_, cwgl::Ledger::Payables), 0);
  }
}

// A held bill is completed with its payment on one workstation while a window on another,
// which loaded it held, holds it again (Ctrl+S, or on leaving it). The bill stays completed,
// head and lines: held again, the window could complete it, and pay it, a second time.
// Round 0 holds after the completion; the others run both at once.
TEST_P(ReceivingStationsTest, AHoldMeetingTheCompletionOfItsBillLeavesTheBillCompleted) {
  const qlonglong stock = AddStock(kFilter, 10, 5);
  StockRules rules;
  rules.cost = CostRule::FirstCost;
  double expected = 10;
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const QString code = QString("RK-H%1").arg(round);
    Reserve(code);
    AddLine(code, kFilter, 2, 5);
    AddLine(code, {"B-200", "刹车片"}, 1, 40);
    HoldBill(*conn_, code, HoldKind::Plain, CashHead(50, 0), 0, actor_);
    const HoldKind kind = round % 2 ? HoldKind::Leaving : HoldKind::Plain;
    auto complete = [&](vcl::Connection& own) {
      CompleteBill(own, code, BillType::Receipt, rules, CashHead(50, 50), actor_);
    };
    bool held = true;
    auto hold = [&](vcl::Connection& own) { held = HoldBill(own, code, kind, CashHead(50, 50), 0, actor_); };
    if (round == 0) {
      complete(*conn_);
      hold(*conn_);
      EXPECT_FALSE(held);
    } else {
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        s == 0 ? complete(own) : hold(own);
      });
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""}));
    }
    EXPECT_EQ(conn_->Scalar("select car_bs from Storage where car_code = :c", {{"c", code}}).toString(), "2");
    EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c and car_bs <> '2'", code), 0);
    // The holding window then completes it with the payment it shows: refused, so the
    // stock comes in once and the payment is recorded once.
    EXPECT_THROW(complete(*conn_), vcl::DbError);
    expected += 2;
    EXPECT_DOUBLE_EQ(Qty(stock), expected);
    EXPECT_DOUBLE_EQ(Num("select sum(rksl) from Stock where pjbm = 'B-200'"), round + 1);
    EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", code), 1);
    EXPECT_DOUBLE_EQ(Num("select sum(je) from Storage_M_History_Mx where car_code = :c", code), 50);
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReceivingStationsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
