#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "rk_fixture.h"
#include "vcl/dialect.h"

namespace dealer::rk {
namespace {

using testing::Part;

const Part kFilter{"F-100", "机油滤清器"};
const Part kPad{"B-200", "刹车片"};
const Part kPlug{"S-300", "火花塞"};

StockRules Rules(CostRule cost, const QString& key = {}) {
  StockRules r;
  r.cost = cost;
  if (!key.isEmpty()) r.key = MatchKeyColumns(key);
  return r;
}

TEST(StockRulesTest, SettingsNameTheKeyAndTheCostRule) {
  EXPECT_EQ(MatchKeyColumns("a.pjbm=b.pjbm and a.pjmc=b.pjmc and 1=1"), QStringList({"pjbm", "pjmc"}));
  EXPECT_EQ(MatchKeyColumns("a.ck=b.ck and a.cd = b.cd and  1=1"), QStringList({"cd", "ck"}));
  EXPECT_EQ(MatchKeyColumns(""), QStringList({"pjbm", "pjmc", "cx", "cd", "ck"}));
  EXPECT_EQ(MatchKeyColumns(" 1=1"), QStringList({"pjbm", "pjmc", "cx", "cd", "ck"}));
  EXPECT_EQ(CostRuleOf("JJRK"), CostRule::Average);
  EXPECT_EQ(CostRuleOf("GBJJ"), CostRule::FirstCost);
  EXPECT_EQ(CostRuleOf("HRWZ"), CostRule::LatestCost);
  EXPECT_EQ(CostRuleOf("FJJRK"), CostRule::PerCost);
  EXPECT_EQ(CostRuleOf("other"), CostRule::PerCost);
  EXPECT_EQ(BillTypeOf("RK"), BillType::Receipt);
  EXPECT_EQ(BillTypeOf("DH"), BillType::Order);
  EXPECT_EQ(BillTypeOf("RD"), BillType::TransferIn);
  EXPECT_EQ(BillTypeOf("RT"), BillType::Return);
}

class ReceivingOps : public testing::ReceivingTest {};

// 10 in stock at 5.00 (retail 8), one line of the given type, quantity and cost.
TEST_P(ReceivingOps, CostRules) {
  struct Case {
    const char* name;
    CostRule rule;
    BillType type;
    double stockQty, qty, cost;
    double wantQty, wantCost, wantRetail;
    int wantRows;
  };
  const Case cases[] = {
      {"average", CostRule::Average, BillType::Receipt, 10, 10, 7, 20, 6, 12, 1},
      {"average, return adds absolute values", CostRule::Average, BillType::Return, 10, -2, 8, 8, 5.5, 8, 1},
      {"average, divisor 0 counts 1, cost 0 keeps", CostRule::Average, BillType::Receipt, 0, 0, 7, 0, 5, 12, 1},
      {"first cost stays", CostRule::FirstCost, BillType::Receipt, 10, 10, 7, 20, 5, 12, 1},
      {"latest cost on a receipt", CostRule::LatestCost, BillType::Receipt, 10, 10, 7, 20, 7, 12, 1},
      {"latest cost, transfer keeps cost and prices", CostRule::LatestCost, BillType::TransferIn, 10, 10, 7, 20, 5, 8, 1},
      {"per cost, same cost raises", CostRule::PerCost, BillType::Receipt, 10, 10, 5, 20, 5, 12, 1},
      {"per cost, new cost makes a row", CostRule::PerCost, BillType::Receipt, 10, 10, 7, 10, 5, 8, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn_->Exec("delete from Stock");
    const qlonglong s = AddStock(kFilter, c.stockQty, 5, 8);
    const QString code = QString("RK-%1").arg(&c - cases);
    Reserve(code);
    AddLine(code, kFilter, c.qty, c.cost, 12);
    Complete(code, c.type, Rules(c.rule));
    EXPECT_DOUBLE_EQ(Qty(s), c.wantQty);
    EXPECT_DOUBLE_EQ(Num("select rksl_tm from Stock where id = :c", s), c.wantQty);
    EXPECT_DOUBLE_EQ(Cost(s), c.wantCost);
    EXPECT_DOUBLE_EQ(Num("select lsdj from Stock where id = :c", s), c.wantRetail);
    EXPECT_EQ(Count("select count(*) from Stock"), c.wantRows);
  }
}

// A part on stock in warehouse "B"; the line receives it into warehouse "A".
TEST_P(ReceivingOps, TenthsReceivedAddUpExactly) {
  // Relative updates in binary floating point left 99.30000000000001 after three 0.1s.
  const qlonglong s = AddStock(kFilter, 99, 5);
  for (int i = 0; i < 3; ++i) {
    const QString code = QString("RK-T%1").arg(i);
    Reserve(code);
    AddLine(code, kFilter, 0.1, 5);
    Complete(code, BillType::Receipt, Rules(CostRule::Average));
  }
  EXPECT_EQ(Count("select count(*) from Stock where id = :c and rksl = 99.3 and rksl_tm = 99.3 and jhdj = 5", s), 1);
}

TEST_P(ReceivingOps, MatchKeys) {
  struct Case {
    const char* key;
    Part line;
    bool raisesB;
  };
  const Part inA{kFilter.pjbm, kFilter.pjmc, kFilter.cx, kFilter.cd, "A"};
  const Case cases[] = {
      {"a.pjbm=b.pjbm and a.pjmc=b.pjmc and 1=1", inA, true},
      {"a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck", inA, false},
      {"a.pjbm=b.pjbm and 1=1", {kFilter.pjbm, "另一个名字", kFilter.cx, kFilter.cd, "A"}, true},
      {"a.pjbm=b.pjbm and a.cx=b.cx and 1=1", {kFilter.pjbm, kFilter.pjmc, "客车", kFilter.cd, "B"}, false},
      {"a.pjmc=b.pjmc and a.cd=b.cd and 1=1", {"X-1", kFilter.pjmc, kFilter.cx, kFilter.cd, "A"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    conn_->Exec("delete from Stock");
    const qlonglong b = AddStock({kFilter.pjbm, kFilter.pjmc, kFilter.cx, kFilter.cd, "B"}, 4, 5);
    const QString code = QString("RK-%1").arg(&c - cases);
    Reserve(code);
    AddLine(code, c.line, 3, 5);
    Complete(code, BillType::Receipt, Rules(CostRule::FirstCost, c.key));
    EXPECT_DOUBLE_EQ(Qty(b), c.raisesB ? 7 : 4);
    EXPECT_EQ(Count("select count(*) from Stock"), c.raisesB ? 1 : 2);
    if (!c.raisesB) {
      EXPECT_DOUBLE_EQ(Num("select rksl from Stock where id <> :c", b), 3);
    }
  }
}

// 10 in stock at 5.00; a completed line of 5 at 5.00 (stock 15) is changed to 8 at the
// given cost.
TEST_P(ReceivingOps, ChangingAnAppliedLine) {
  struct Case {
    const char* name;
    CostRule rule;
    BillType type;
    bool completed;
    double newCost;
    double wantQty, wantCost;  // of the first stock row
    double otherRowQty;        // -1: no other row
  };
  const Case cases[] = {
      // Unit costs keep four decimals: 114 / 18 = 6.3333.
      {"average", CostRule::Average, BillType::Receipt, true, 8, 18, 6.3333, -1},
      {"first cost", CostRule::FirstCost, BillType::Receipt, true, 8, 18, 5, -1},
      {"latest cost", CostRule::LatestCost, BillType::TransferIn, true, 8, 18, 8, -1},
      {"per cost, same cost", CostRule::PerCost, BillType::Receipt, true, 5, 18, 5, -1},
      {"per cost, new cost moves to its row", CostRule::PerCost, BillType::Receipt, true, 8, 10, 5, 8},
      {"held line moves nothing", CostRule::Average, BillType::Receipt, false, 8, 10, 5, -1},
      {"order moves nothing", CostRule::Average, BillType::Order, true, 8, 10, 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    conn_->Exec("delete from Stock");
    const qlonglong s = AddStock(kFilter, 10, 5);
    const QString code = QString("RK-%1").arg(&c - cases);
    Reserve(code);
    const qlonglong line = AddLine(code, kFilter, 5, 5);
    if (c.completed) Complete(code, c.type, Rules(c.rule));
    if (c.type == BillType::Order || !c.completed) conn_->Exec("update Stock set rksl = 10");
    ChangeAppliedLine(*conn_, line, c.type, Rules(c.rule), 8, Decimal::FromDouble(c.newCost));
    EXPECT_DOUBLE_EQ(Qty(s), c.wantQty);
    EXPECT_DOUBLE_EQ(Cost(s), c.wantCost);
    EXPECT_EQ(Count("select count(*) from Stock"), c.otherRowQty < 0 ? 1 : 2);
    if (c.otherRowQty >= 0) {
      EXPECT_DOUBLE_EQ(Num("select rksl from Stock where id <> :c", s), c.otherRowQty);
    }
    const double applied = !c.completed ? 0 : c.type == BillType::Order ? 5 : 8;
    EXPECT_DOUBLE_EQ(Num("select rksl_old from StorageList where id = :c", line), applied);
  }
}

TEST_P(ReceivingOps, ReceiptOfThreePartsPaidInFull) {
  const qlonglong filter = AddStock(kFilter, 10, 5);
  const qlonglong pad = AddStock(kPad, 2, 40);
  Reserve("RK-20260105-001");
  AddLine("RK-20260105-001", kFilter, 10, 5);
  AddLine("RK-20260105-001", kPad, 4, 40);
  AddLine("RK-20260105-001", kPlug, 6, 12.5);
  const CompletionResult r = Complete("RK-20260105-001", BillType::Receipt, Rules(CostRule::PerCost), 285);

  EXPECT_EQ(r.stockRowsRaised, 2);
  EXPECT_EQ(r.stockRowsMade, 1);
  EXPECT_DOUBLE_EQ(Qty(filter), 20);
  EXPECT_DOUBLE_EQ(Qty(pad), 6);
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where pjbm = 'S-300'"), 6);
  EXPECT_DOUBLE_EQ(Num("select jhdj from Stock where pjbm = 'S-300'"), 12.5);

  // Head and lines completed; the applied quantity is recorded on every line.
  vcl::Query h(*conn_);
  h.SetSQL("select * from Storage where car_code = 'RK-20260105-001'");
  h.Open();
  ASSERT_EQ(h.RecordCount(), 1);
  EXPECT_EQ(h.FieldByName("car_bs").AsString(), "2");
  EXPECT_DOUBLE_EQ(h.FieldByName("C_pjje").AsFloat(), 285);
  EXPECT_DOUBLE_EQ(h.FieldByName("C_ysje").AsFloat(), 285);
  EXPECT_DOUBLE_EQ(h.FieldByName("C_qk").AsFloat(), 0);
  EXPECT_EQ(h.FieldByName("oper_name2").AsString(), "tester");
  EXPECT_EQ(Count("select count(*) from StorageList where car_bs = '2' and rksl_old = rksl and rksl_tm = rksl "
                  "and rkrq = '2026-01-05'"),
            3);

  // One payment row and one detail row pointing to it.
  EXPECT_EQ(r.settlementCode, "RYF-20260105-001");
  vcl::Query m(*conn_);
  m.SetSQL("select m.id, m.C_bcjk_hj, m.C_ysje_hj, x.glid, x.je from Storage_M_History m "
           "join Storage_M_History_Mx x on x.car_code = m.car_code where m.car_code = 'RK-20260105-001'");
  m.Open();
  ASSERT_EQ(m.RecordCount(), 1);
  EXPECT_EQ(m.FieldByName("glid").AsLargeInt(), m.FieldByName("id").AsLargeInt());
  EXPECT_DOUBLE_EQ(m.FieldByName("C_bcjk_hj").AsFloat(), 285);
  EXPECT_DOUBLE_EQ(m.FieldByName("je").AsFloat(), 285);
  EXPECT_TRUE(r.supplierAdded);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '华北配件'"), 1);

  // A second completion of the same period takes the next serial; the supplier stays single.
  Reserve("RK-20260105-002");
  AddLine("RK-20260105-002", kPad, 1, 40);
  EXPECT_EQ(Complete("RK-20260105-002", BillType::Receipt, Rules(CostRule::PerCost), 40).settlementCode,
            "RYF-20260105-002");
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '华北配件'"), 1);
}

TEST_P(ReceivingOps, OnAccountOrdersAndReturns) {
  const qlonglong filter = AddStock(kFilter, 10, 5);
  // On account: all owed, no payment rows.
  Reserve("RK-1");
  AddLine("RK-1", kFilter, 2, 5);
  Complete("RK-1", BillType::Receipt, Rules(CostRule::PerCost), 0);
  EXPECT_DOUBLE_EQ(Num("select C_qk from Storage where car_code = 'RK-1'"), 10);
  EXPECT_EQ(Count("select count(*) from Storage_M_History"), 0);

  // An order moves nothing and writes no payment, but the supplier is filed.
  Reserve("DH-1");
  AddLine("DH-1", kFilter, 50, 5);
  const CompletionResult order = Complete("DH-1", BillType::Order, Rules(CostRule::PerCost), 250, "新供应商");
  EXPECT_DOUBLE_EQ(Qty(filter), 12);
  EXPECT_EQ(Count("select count(*) from Stock"), 1);
  EXPECT_EQ(Count("select count(*) from Storage_M_History"), 0);
  EXPECT_TRUE(order.settlementCode.isEmpty());
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '新供应商'"), 1);
  EXPECT_EQ(conn_->Scalar("select car_bs from Storage where car_code = 'DH-1'").toString(), "2");

  // A return lowers the stock and pays back a negative amount; a part never on stock
  // gets a row with a negative quantity.
  Reserve("RT-1");
  AddLine("RT-1", kFilter, -3, 5);
  AddLine("RT-1", kPlug, -2, 12);
  Complete("RT-1", BillType::Return, Rules(CostRule::PerCost), -39);
  EXPECT_DOUBLE_EQ(Qty(filter), 9);
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where pjbm = 'S-300'"), -2);
  EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Storage_M_History where car_code = 'RT-1'"), -39);
}

TEST_P(ReceivingOps, CompletingAgainMovesOnlyTheDifference) {
  const qlonglong filter = AddStock(kFilter, 10, 5);
  Reserve("RK-1");
  const qlonglong line = AddLine("RK-1", kFilter, 5, 5);
  Complete("RK-1", BillType::Receipt, Rules(CostRule::Average));
  EXPECT_DOUBLE_EQ(Qty(filter), 15);

  // Loaded, held again and one line raised from 5 to 8; a new line added.
  conn_->Exec("update StorageList set rksl = 8, car_bs = '1' where id = :c", {{"c", line}});
  AddLine("RK-1", kPad, 1, 40);
  Complete("RK-1", BillType::Receipt, Rules(CostRule::Average));
  EXPECT_DOUBLE_EQ(Qty(filter), 18);
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where pjbm = 'B-200'"), 1);
  EXPECT_EQ(Count("select count(*) from Stock"), 2);

  // Nothing changed: nothing moves.
  Complete("RK-1", BillType::Receipt, Rules(CostRule::Average));
  EXPECT_DOUBLE_EQ(Qty(filter), 18);
  EXPECT_DOUBLE_EQ(Cost(filter), 5);
}

// A bill completed on account and partly settled by finance since, opened again with a line
// raised and completed again: what was settled stays paid, and the bill owes its new
// payable less that.
TEST_P(ReceivingOps, CompletingAgainKeepsWhatWasPaidSince) {
  AddStock(kFilter, 10, 5);
  Reserve("RK-1");
  const qlonglong line = AddLine("RK-1", kFilter, 5, 5);
  Complete("RK-1", BillType::Receipt, Rules(CostRule::FirstCost));
  EXPECT_DOUBLE_EQ(Num("select C_qk from Storage where car_code = 'RK-1'"), 25);
  conn_->Exec("update Storage set C_ysje = 10, C_qk = 15 where car_code = 'RK-1'");  // settled in part

  conn_->Exec("update StorageList set rksl = 8 where id = :c", {{"c", line}});
  Complete("RK-1", BillType::Receipt, Rules(CostRule::FirstCost));
  EXPECT_DOUBLE_EQ(Num("select C_yfje from Storage where car_code = 'RK-1'"), 40);
  EXPECT_DOUBLE_EQ(Num("select C_ysje from Storage where car_code = 'RK-1'"), 10);
  EXPECT_DOUBLE_EQ(Num("select C_qk from Storage where car_code = 'RK-1'"), 30);
}

TEST_P(ReceivingOps, LineCarriesPictureAndTextsToTheStockRow) {
  const qlonglong filter = AddStock(kFilter, 1, 5);
  conn_->Exec("update Stock set photo = :p, isbmp = 0, pjfl = '旧分类' where id = :c",
              {{"p", QByteArray("\xff\xd8jpeg")}, {"c", filter}});
  Reserve("RK-1");
  AddLine("RK-1", kFilter, 1, 5);
  Complete("RK-1", BillType::Receipt, Rules(CostRule::PerCost));
  EXPECT_TRUE(conn_->Scalar("select photo from Stock where id = :c", {{"c", filter}}).isNull());
  EXPECT_EQ(Num("select isbmp from Stock where id = :c", filter), 2);
  EXPECT_EQ(conn_->Scalar("select pjfl from Stock where id = :c", {{"c", filter}}).toString(), "电器");
}

// Under the per-cost rule two lines of one key but different costs go to two rows,
// never both to one and again to a new row.
TEST_P(ReceivingOps, PerCostLinesOfOneKeyGoToTheirOwnRows) {
  const StockRules rules = Rules(CostRule::PerCost, "a.pjbm=b.pjbm and a.pjmc=b.pjmc and 1=1");
  const qlonglong at5 = AddStock(kFilter, 10, 5);
  Reserve("RK-1");
  AddLine("RK-1", kFilter, 2, 5);
  AddLine("RK-1", {kFilter.pjbm, kFilter.pjmc, kFilter.cx, kFilter.cd, "A"}, 3, 7);
  Complete("RK-1", BillType::Receipt, rules);
  EXPECT_DOUBLE_EQ(Qty(at5), 12);
  EXPECT_DOUBLE_EQ(Num("select sum(rksl) from Stock"), 15);
}

TEST_P(ReceivingOps, VoidTakesBackWhatWasApplied) {
  const qlonglong filter = AddStock(kFilter, 10, 5);
  Reserve("RK-1");
  AddLine("RK-1", kFilter, 10, 7);
  AddLine("RK-1", kPlug, 4, 3);
  Complete("RK-1", BillType::Receipt, Rules(CostRule::Average), 82);
  EXPECT_DOUBLE_EQ(Qty(filter), 20);
  EXPECT_DOUBLE_EQ(Cost(filter), 6);

  // A payment of the ledger that covered this bill and another one.
  Reserve("RK-2");
  conn_->Exec("insert into Storage_M_History (billcode, car_code, C_bcjk_hj) values ('RYF-X', 'RK-2,RK-1', 100)");
  const qlonglong shared = conn_->LastInsertId();
  conn_->Exec("insert into Storage_M_History_Mx (glid, car_code, je) values (:g, 'RK-2', 60), (:g, 'RK-1', 40)",
              {{"g", shared}});

  VoidBill(*conn_, "RK-1", BillType::Receipt, Rules(CostRule::Average));
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_DOUBLE_EQ(Cost(filter), 5);
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where pjbm = 'S-300'"), 0);  // the row it made stays
  EXPECT_EQ(Count("select count(*) from Storage where car_code = 'RK-1'"), 0);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = 'RK-1'"), 0);
  EXPECT_EQ(Count("select count(*) from Storage_M_History_Mx where car_code = 'RK-1'"), 0);
  EXPECT_EQ(conn_->Scalar("select car_code from Storage_M_History where id = :c", {{"c", shared}}).toString(),
            "RK-2");
  EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Storage_M_History where id = :c", shared), 60);
  // The bill's own payment (made at completion) went with it; the shared one stays.
  EXPECT_EQ(Count("select count(*) from Storage_M_History"), 1);
}

// A receipt on account paid in three payments: one shared with an earlier receipt, one of
// its own and one shared with a later receipt. Its void takes it out of all of them, so that
// no payment keeps counting money for a receipt that is gone, and the others keep theirs.
TEST_P(ReceivingOps, VoidOfABillPaidInPartsTakesItOutOfEveryPayment) {
  ReceiptOnAccount("RK-1", 80);
  ReceiptOnAccount("RK-2", 100);
  ReceiptOnAccount("RK-3", 40);
  auto pay = [&](const QStringList& bills, Decimal owed, Decimal paid) {
    const cwgl::SettleResult r = cwgl::Settle(*conn_, Payment(bills, owed, paid));
    EXPECT_NE(r.headId, 0) << bills.join(",").toStdString();
    return r.headId;
  };
  const qlonglong first = pay({"RK-1", "RK-2"}, 180, 110);  // 80 and 30
  const qlonglong own = pay({"RK-2"}, 70, 30);
  const qlonglong last = pay({"RK-2", "RK-3"}, 80, 60);  // 40 and 20

  VoidBill(*conn_, "RK-2", BillType::Receipt, {});
  // Each shared payment keeps the other receipt alone, with what it paid of that receipt.
  dealer::testing::ExpectKeptForBill(*conn_, cwgl::Ledger::Payables, first, "RK-1", 80);
  dealer::testing::ExpectKeptForBill(*conn_, cwgl::Ledger::Payables, last, "RK-3", 20);
  EXPECT_EQ(Count("select count(*) from Storage_M_History where id = :c", own), 0);
  EXPECT_EQ(Count("select count(*) from Storage_M_History_Mx where car_code = 'RK-2'"), 0);
  // Every payment left pays what its details still account for.
  EXPECT_EQ(dealer::testing::HeadsOffTheirDetails(*conn_, cwgl::Ledger::Payables), 0);
}

// A voided receipt leaves the number list of a payment it shared with other receipts
// clean, wherever it stood in it, also when two workstations void two of its receipts at
// once.
TEST_P(ReceivingOps, VoidLeavesTheBillListOfASharedPaymentClean) {
  int serial = 0;
  const auto newBill = [&] {
    const QString code = QString("RK-V%1").arg(++serial, 3, 10, QChar('0'));
    ReceiptOnAccount(code, 50);
    return code;
  };
  const auto voidBill = [&](vcl::Connection& own, const QString& code) {
    VoidBill(own, code, BillType::Receipt, {});
  };
  dealer::testing::ExpectVoidsLeaveCleanLists(*conn_, cwgl::Ledger::Payables, newBill, voidBill);
  dealer::testing::ExpectTwoVoidsAtOnceLeaveTheThird(*db_, GetParam(), *conn_, cwgl::Ledger::Payables, newBill,
                                                     voidBill);
}

TEST_P(ReceivingOps, VoidOfHeldBillAndLineDeletes) {
  const qlonglong filter = AddStock(kFilter, 10, 5);
  Reserve("RK-1");
  AddLine("RK-1", kFilter, 4, 5);
  conn_->Exec("update Storage set car_bs = '1'");
  conn_->Exec("update StorageList set car_bs = '1'");
  VoidBill(*conn_, "RK-1", BillType::Receipt, Rules(CostRule::PerCost));
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_EQ(Count("select count(*) from Storage"), 0);

  Reserve("RK-2");
  const qlonglong applied = AddLine("RK-2", kFilter, 4, 5);
  Complete("RK-2", BillType::Receipt, Rules(CostRule::PerCost));
  const qlonglong fresh = AddLine("RK-2", kPad, 9, 40);
  EXPECT_DOUBLE_EQ(Qty(filter), 14);
  DeleteLine(*conn_, fresh, BillType::Receipt, Rules(CostRule::PerCost));
  EXPECT_DOUBLE_EQ(Qty(filter), 14);
  DeleteLine(*conn_, applied, BillType::Receipt, Rules(CostRule::PerCost));
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_EQ(Count("select count(*) from StorageList"), 0);
}

TEST_P(ReceivingOps, LatestCostTakenBackToTheNewestOtherLine) {
  const StockRules rules = Rules(CostRule::LatestCost);
  const qlonglong filter = AddStock(kFilter, 0, 5);
  Reserve("RK-1");
  AddLine("RK-1", kFilter, 1, 6);
  Complete("RK-1", BillType::Receipt, rules);
  Reserve("RK-2");
  const qlonglong line = AddLine("RK-2", kFilter, 1, 9);
  Complete("RK-2", BillType::Receipt, rules);
  EXPECT_DOUBLE_EQ(Cost(filter), 9);
  DeleteLine(*conn_, line, BillType::Receipt, rules);
  EXPECT_DOUBLE_EQ(Cost(filter), 6);
  // No other line left: the cost stays as it is rather than dropping to 0.
  VoidBill(*conn_, "RK-1", BillType::Receipt, rules);
  EXPECT_DOUBLE_EQ(Cost(filter), 6);
  EXPECT_DOUBLE_EQ(Qty(filter), 0);
}

TEST_P(ReceivingOps, FailedCompletionChangesNothing) {
  const qlonglong filter = AddStock(kFilter, 10, 5);
  Reserve("RK-1");
  AddLine("RK-1", kFilter, 3, 5);
  AddLine("RK-1", kPlug, 3, 5);
  conn_->Exec("drop table Storage_M_History_Mx");  // the payment detail cannot be written
  EXPECT_THROW(Complete("RK-1", BillType::Receipt, Rules(CostRule::PerCost), 30), vcl::DbError);
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_EQ(Count("select count(*) from Stock"), 1);
  EXPECT_EQ(Count("select count(*) from Storage_M_History"), 0);
  EXPECT_EQ(conn_->Scalar("select car_bs from Storage").toString(), "0");
  EXPECT_EQ(Count("select count(*) from StorageList where car_bs = '0' and rksl_old = 0"), 2);
}

// Another workstation completes a receipt of the same part after this one has looked up
// the stock row and before it writes: it waits for this one's stock lock, and both
// quantities arrive.
TEST_P(ReceivingOps, TwoWorkstationsReceivingThePartAddUp) {
  const qlonglong filter = AddStock(kFilter, 10, 5);
  Reserve("RK-A");
  AddLine("RK-A", kFilter, 3, 5);
  Reserve("RK-B");
  AddLine("RK-B", kFilter, 4, 5);

  std::thread other;
  const vcl::ConnectionParams params = db_->Params();
  SetApplyHook([&] {
    SetApplyHook({});
    other = std::thread([params, this] {
      vcl::Connection c;
      c.Open(params);
      HeadValues h;
      h.gys = "华北配件";
      h.C_pjje = h.C_yfje = 20;
      CompleteBill(c, "RK-B", BillType::Receipt, Rules(CostRule::Average), h, actor_);
    });
    // On PostgreSQL this one goes on once the other waits on a lock; on SQLite the other
    // waits for the write lock this one took at its start.
    if (GetParam() != vcl::Engine::PostgreSQL) return;
    vcl::Connection watch;
    watch.Open(params);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < until &&
           watch.Scalar("select count(*) from pg_locks where not granted").toInt() == 0)
      std::this_thread::yield();
  });
  Complete("RK-A", BillType::Receipt, Rules(CostRule::Average));
  if (other.joinable()) other.join();
  EXPECT_DOUBLE_EQ(Qty(filter), 17);
  EXPECT_DOUBLE_EQ(Cost(filter), 5);
  EXPECT_EQ(Count("select count(*) from Stock"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, ReceivingOps, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
