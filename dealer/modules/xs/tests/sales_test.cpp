/*
 * Checks what a sales bill does to the tables from its first line until it is completed, held or
 * voided, once on each database engine. The database tests share one path: put parts in stock,
 * reserve a bill code, write its lines, build a head, call Complete, then read the tables back
 * with plain SQL. The order matters, because the head takes its totals from lines already written
 * under the bill code. Expected serials and dates rest on the business day being 2011-01-05. The
 * tests after the suite's instantiation feed input checks, price proposals and amount arithmetic
 * with values directly and need no tables.
 */
#include <gtest/gtest.h>

#include "dealer/xs/sales.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using testing::Part;
using testing::SalesTest;

// Only code and name are given, so warehouse and model keep their defaults. Several tests count on
// that default warehouse being 总仓库, for example as the source of a move.
const Part kFilter{"ABC-100", "机油滤清器"};
const Part kPad{"BRK-200", "刹车片"};

// The plain case that the others vary: stock, bill, lines, settlement head, settlement detail and
// customer must all agree after one call of Complete.
TEST_P(SalesTest, PaidSaleMovesStockRecordsSettlementAndFilesTheBuyer) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 35);
  const qlonglong pad = AddStock(kPad, 4, 50, 90);
  const QString code = NewBill(BillType::Sale);
  Line(code, BillType::Sale, filter, 3, 35);
  Line(code, BillType::Sale, pad, 1, 90);
  // Built after the lines, since only the bill code is passed and the totals must come from the
  // database: 3 x 35 + 1 x 90 = 195. The last argument marks the bill as paid, which makes the
  // received amount equal to the payable one.
  HeadInput h = Head(code, "张三汽修", true);
  EXPECT_EQ(h.amounts.C_yfje, 195);
  EXPECT_EQ(h.amounts.C_sfje, 195);

  // The serial is the type's prefix, the day and a count of at least three digits. The settlement
  // gets a code of its own in another format, and it stays empty when no settlement is written.
  const CompletionResult r = Complete(code, BillType::Sale, h);
  EXPECT_EQ(r.serial, "XS20110105001");
  EXPECT_EQ(r.settlementCode, "XYS-20110105-001");
  EXPECT_TRUE(r.customerAdded);
  EXPECT_DOUBLE_EQ(Qty(filter), 7);
  EXPECT_DOUBLE_EQ(Qty(pad), 3);
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
  EXPECT_DOUBLE_EQ(Num("select C_ysje from Sales where car_code = :c", code), 195);
  EXPECT_DOUBLE_EQ(Num("select C_sq from Sales where car_code = :c", code), 0);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '2' and sxsl = xssl", code), 2);
  EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Sale_M_History where car_code = :c", code), 195);
  // The stored date ends in a space, and the comparison includes it.
  EXPECT_EQ(Text("select jkrq from Sale_M_History where car_code = :c", code), "2011-01-05 ");
  // A detail belongs to its head through glid, so the join finds a row only if both were written
  // and linked, with the full 195 on the detail.
  EXPECT_EQ(Count("select count(*) from Sale_M_History_Mx m join Sale_M_History h on h.id = m.glid "
                  "where m.car_code = :c and m.je = 195",
                  code),
            1);
  EXPECT_EQ(Text("select khmc_jm from Customer where khmc = :c", "张三汽修"), "ZSQX");

  // The buyer is filed once.
  const QString second = NewBill(BillType::Sale);
  Line(second, BillType::Sale, filter, 1, 35);
  EXPECT_FALSE(Complete(second, BillType::Sale, Head(second, "张三汽修", true)).customerAdded);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", "张三汽修"), 1);
}

// Complete reports the failure through initialsFailed and an empty serial. Bill and line stay as
// they were, which is why the same code can be completed later in this test without being entered
// again.
TEST_P(SalesTest, ABuyerWhoseNameHasNoInitialsStopsCompletionBeforeAnyWrite) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 35);
  const QString code = NewBill(BillType::Sale);
  Line(code, BillType::Sale, filter, 3, 35);
  // GBK has no code for the emoji, so no initials can be read for this unfiled buyer.
  const QString name = QString::fromUtf8("\xF0\x9F\x9A\x97车行");
  const CompletionResult r = Complete(code, BillType::Sale, Head(code, name, true));
  EXPECT_TRUE(r.initialsFailed);
  EXPECT_TRUE(r.serial.isEmpty());
  EXPECT_NE(Text("select car_bs from Sales where car_code = :c", code), "2");
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", code), 0);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", name), 0);

  // Once the buyer is filed (with initials typed by hand) the same name completes.
  conn().Exec("insert into Customer (khmc, khmc_jm) values (:n, 'CH')", {{"n", name}});
  // The initials now come from the Customer row and not from the name, so the CH typed there ends
  // up on the bill.
  EXPECT_FALSE(Complete(code, BillType::Sale, Head(code, name, true)).initialsFailed);
  EXPECT_EQ(Text("select khmc_jm from Sales where car_code = :c", code), "CH");
}

// Both bills come to 2 x 50 = 100. Unpaid, the whole 100 stays in C_sq and no settlement is
// written; with 30 received, a settlement of 30 is written and 70 stays owed.
TEST_P(SalesTest, OnAccountAndPartPaymentsLeaveTheRestOwed) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  const QString onAccount = NewBill(BillType::Sale);
  Line(onAccount, BillType::Sale, filter, 2, 50);
  const CompletionResult r = Complete(onAccount, BillType::Sale, Head(onAccount, "李四", false));
  EXPECT_TRUE(r.settlementCode.isEmpty());
  EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", onAccount), 0);
  EXPECT_DOUBLE_EQ(Num("select C_sq from Sales where car_code = :c", onAccount), 100);

  const QString part = NewBill(BillType::Sale);
  Line(part, BillType::Sale, filter, 2, 50);
  HeadInput h = Head(part, "李四", true);
  // Only the received amount is changed and nothing is recalculated here, so the 70 still owed has
  // to be worked out inside Complete, for the settlement head and the bill alike.
  h.amounts.C_sfje = 30;
  Complete(part, BillType::Sale, h);
  EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Sale_M_History where car_code = :c", part), 30);
  EXPECT_DOUBLE_EQ(Num("select C_sqje_hj from Sale_M_History where car_code = :c", part), 70);
  EXPECT_DOUBLE_EQ(Num("select C_sq from Sales where car_code = :c", part), 70);
}

// Both heads are marked paid, and still no settlement may appear. The buyer is filed all the same,
// and only once for the two bills.
TEST_P(SalesTest, QuotesAndOrdersTouchNeitherStockNorSettlements) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  for (BillType type : {BillType::Quote, BillType::Order}) {
    const QString code = NewBill(type);
    Line(code, type, filter, 4, 50);
    const CompletionResult r = Complete(code, type, Head(code, "王五", true));
    EXPECT_TRUE(r.settlementCode.isEmpty());
    // The head reaches state 2 while its line stays at 0. Paper-only lines, which move no stock
    // either, keep the same line state on an ordinary sale.
    EXPECT_EQ(Text("select car_bs from SalesList where car_code = :c", code), "0");
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
  }
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_EQ(Count("select count(*) from Sale_M_History"), 0);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", "王五"), 1);
}

// Stock is posted by the difference from what the line had already taken. From 10, a sale of 3
// leaves 7; raised to 5 it takes 2 more and leaves 5; lowered to 1 it gives 4 back and leaves 9.
TEST_P(SalesTest, CompletingAgainMovesOnlyTheChangeAndKeepsTheSerial) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  const QString code = NewBill(BillType::Sale);
  const qlonglong line = Line(code, BillType::Sale, filter, 3, 50);
  const QString serial = Complete(code, BillType::Sale, Head(code, "赵六", false)).serial;
  EXPECT_DOUBLE_EQ(Qty(filter), 7);

  for (auto [qty, stock] : {std::pair{5.0, 5.0}, {1.0, 9.0}}) {
    LineInput in = Input(qty, 50);
    // The steps follow the life of a completed bill: change the line with the completed flag set,
    // mark the bill reopened (state 3), then complete it with the final argument true. The second
    // round starts from the result of the first.
    EditLine(conn(), line, BillType::Sale, in, true, actor_);
    MarkReopened(conn(), code);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "3");
    const CompletionResult again = Complete(code, BillType::Sale, Head(code, "赵六", false, true), true);
    // No new serial is drawn, so the result carries none; the first one stays in car_code_lsh.
    EXPECT_TRUE(again.serial.isEmpty());
    EXPECT_DOUBLE_EQ(Qty(filter), stock);
  }
  EXPECT_EQ(Text("select car_code_lsh from Sales where car_code = :c", code), serial);
  EXPECT_EQ(Text("select edit_bs from SalesList where id = :c", line), "！");
}

// Completion subtracts the line's quantity from the stock row, so a return of -2 adds 2. The new
// row takes its price of 50 from the part and not the 45 given back to the buyer, while the
// settlement is negative: -2 x 45 = -90.
TEST_P(SalesTest, MissingStockRowsAreMadeFromTheLine) {
  // A return into a warehouse without the part makes a row there at the line's old price.
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  const QString ret = NewBill(BillType::Return);
  Line(ret, BillType::Return, filter, -2, 45, "退货仓");
  const CompletionResult r = Complete(ret, BillType::Return, Head(ret, "退货客户", true));
  EXPECT_EQ(r.stockRowsMade, 1);
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where ck = :c", "退货仓"), 2);
  EXPECT_DOUBLE_EQ(Num("select lsdj from Stock where ck = :c", "退货仓"), 50);
  EXPECT_EQ(Text("select hw from Stock where ck = :c", "退货仓"), "A-01");
  EXPECT_DOUBLE_EQ(Num("select C_bcjk_hj from Sale_M_History where car_code = :c", ret), -90);
  EXPECT_DOUBLE_EQ(Qty(filter), 10);

  // A sale whose stock row has gone makes a negative urgent row and a master row.
  const QString sale = NewBill(BillType::Sale);
  Line(sale, BillType::Sale, filter, 3, 55);
  // The row goes after the line was written, so the line's link points at nothing when the bill is
  // completed. The new row starts from zero and ends at 0 - 3 = -3.
  conn().Exec("delete from Stock where id = :c", {{"c", filter}});
  Complete(sale, BillType::Sale, Head(sale, "散客", true));
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where ck = '总仓库' and hw = 'JJ'"), -3);
  EXPECT_DOUBLE_EQ(Num("select lsdj from Attributes where pjbm = :c", kFilter.pjbm), 55);
  // The join succeeds only if completion also pointed the line at the new stock row.
  EXPECT_EQ(Count("select count(*) from SalesList l join Stock s on s.id = l.car_glid where l.car_code = :c", sale), 1);
}

// A move is stored as two lines: +3 linked to the row it leaves and -3 linked to the row it
// enters. Subtracting each from its own row gives 10 - 3 = 7 and 1 + 3 = 4, so the total of 11 is
// unchanged. No money is involved, even with a head marked paid.
TEST_P(SalesTest, InternalMoveWritesAPairAndShiftsStock) {
  const qlonglong a = AddStock(kFilter, 10, 20, 50);
  Part inB = kFilter;
  inB.ck = "二号库";
  const qlonglong b = AddStock(inB, 1, 20, 50);
  const QString code = NewBill(BillType::Move);
  LineInput in = Input(3, 0, "二号库");
  EXPECT_EQ(CheckLine(BillType::Move, in, 20, "总仓库", "2", false), LineCheck::Ok);
  AddLine(conn(), code, BillType::Move, a, in, 0, false, actor_);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and xssl = 3 and ck = '总仓库'", code), 1);
  EXPECT_EQ(Num("select car_glid from SalesList where car_code = :c and xssl = -3", code), b);
  HeadInput h = Head(code, "内部调仓", true);
  Complete(code, BillType::Move, h);
  EXPECT_DOUBLE_EQ(Qty(a), 7);
  EXPECT_DOUBLE_EQ(Qty(b), 4);
  EXPECT_EQ(Count("select count(*) from Sale_M_History"), 0);
}

// A part moved twice the same way on one bill, then one half of the second move changed
// or deleted, on an open bill or on a completed one opened again: its pair changes with
// it, the first move stays, and what leaves one warehouse is what arrives in the other.
TEST_P(SalesTest, ChangingOrDeletingEitherHalfOfAMoveChangesBothHalves) {
  // Leaving is the positive line in the source warehouse, Arriving the negative one in the target.
  enum class Half { Leaving, Arriving };
  struct Case {
    Half half;
    bool remove, completedFirst;
  };
  // All eight combinations of half, change or delete, and open or completed bill.
  const Case cases[] = {{Half::Leaving, false, false}, {Half::Arriving, false, false}, {Half::Leaving, true, false},
                        {Half::Arriving, true, false}, {Half::Leaving, false, true},  {Half::Arriving, false, true},
                        {Half::Leaving, true, true},   {Half::Arriving, true, true}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << n);
    // Each case gets a part code of its own, MV-0 to MV-7, so that no case sees the stock of
    // another.
    Part part{QString("MV-%1").arg(n++), "机油滤清器"};
    const qlonglong a = AddStock(part, 10, 20, 50);
    part.ck = "二号库";
    const qlonglong b = AddStock(part, 1, 20, 50);
    const QString code = NewBill(BillType::Move);
    const qlonglong first = AddLine(conn(), code, BillType::Move, a, Input(3, 0, "二号库"), 0, false, actor_);
    const qlonglong second = AddLine(conn(), code, BillType::Move, a, Input(2, 0, "二号库"), 0, false, actor_);
    // AddLine returns the id of the leaving half, and the rest of the test takes the arriving half
    // to be the next id, so this is asserted first. Part and warehouses are the same for both
    // moves, so they alone could not tell which halves belong together.
    ASSERT_EQ(MovePartner(conn(), first), first + 1);
    ASSERT_EQ(MovePartner(conn(), second + 1), second);
    if (c.completedFirst) {
      Complete(code, BillType::Move, Head(code, "内部调仓", true));
      ASSERT_DOUBLE_EQ(Qty(a), 5);
      ASSERT_DOUBLE_EQ(Qty(b), 6);
    }
    const qlonglong line = c.half == Half::Leaving ? second : second + 1;
    if (c.remove) {
      ASSERT_TRUE(DeleteLine(conn(), line, BillType::Move, c.completedFirst));
    } else {
      // The input describes the half being edited: 4 in the source warehouse or -4 in the target.
      // Either one means that the whole move is now 4.
      LineInput in = Input(c.half == Half::Leaving ? 4 : -4, 0, c.half == Half::Leaving ? "总仓库" : "二号库");
      ASSERT_TRUE(EditLine(conn(), line, BillType::Move, in, c.completedFirst, actor_));
    }
    const double moved = c.remove ? 0 : 4;
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), c.remove ? 2 : 4);
    EXPECT_DOUBLE_EQ(Num("select sum(xssl) from SalesList where car_code = :c", code), 0);
    EXPECT_DOUBLE_EQ(Num("select xssl from SalesList where id = :c", first), 3);
    EXPECT_DOUBLE_EQ(Num("select xssl from SalesList where id = :c", first + 1), -3);
    if (!c.remove) {
      EXPECT_EQ(Text("select ck from SalesList where id = :c", second), "总仓库");
      EXPECT_EQ(Text("select ck from SalesList where id = :c", second + 1), "二号库");
    }
    // Deleting brings the rows from 5 and 6 to 7 and 4 at once; a change leaves them at 5 and 6
    // for now. The sum is 11 either way.
    if (c.completedFirst) {
      // A deleted half gave its stock back together with its pair; a changed one is
      // posted by its difference when the bill is completed again.
      EXPECT_DOUBLE_EQ(Qty(a) + Qty(b), 11);
      MarkReopened(conn(), code);
      Complete(code, BillType::Move, Head(code, "内部调仓", true, true), true);
    } else {
      Complete(code, BillType::Move, Head(code, "内部调仓", true));
    }
    // Whichever half was touched, and whenever, the end is the same: a move changed to 4 leaves 3
    // and 8, a deleted one leaves 7 and 4.
    EXPECT_DOUBLE_EQ(Qty(a), 10 - 3 - moved);
    EXPECT_DOUBLE_EQ(Qty(b), 1 + 3 + moved);
  }
}

// Two lines bring a part into a warehouse that had no row of it when they were written
// (moves into it, returns to it), on two bills or on one: the first makes the row, the
// second adds to that row instead of making another.
TEST_P(SalesTest, BillsBringingAPartIntoAWarehouseWithoutItMakeOneRowThere) {
  for (const BillType type : {BillType::Move, BillType::Return}) {
    for (const bool oneBill : {false, true}) {
      SCOPED_TRACE(PrefixOf(type).toStdString() + (oneBill ? " on one bill" : " on two bills"));
      // The code differs in each of the four rounds, so every round starts with no row of its part
      // in 二号库.
      const Part part{"IN-" + PrefixOf(type) + (oneBill ? "-1" : "-2"), "机油滤清器"};
      const qlonglong a = AddStock(part, 10, 20, 50);
      // Both signs bring 3 pieces into 二号库: a move is entered as a positive quantity, a return as
      // a negative one. Only the move also takes them from the first warehouse, 10 - 3 - 3 = 4.
      const double qty = type == BillType::Move ? 3 : -3;
      QStringList codes{NewBill(type)};
      if (!oneBill) codes << NewBill(type);
      // Both lines are written before any bill is completed, so neither can be linked to a row in
      // 二号库 yet. Completing between them would test something else.
      for (int i = 0; i < 2; ++i)
        AddLine(conn(), codes[oneBill ? 0 : i], type, a, Input(qty, 0, "二号库"), 0, false, actor_);
      for (const QString& code : codes)
        ASSERT_TRUE(Complete(code, type, Head(code, "内部调仓", true)).refused.isEmpty());
      EXPECT_EQ(Count("select count(*) from Stock where pjbm = :c and ck = '二号库'", part.pjbm), 1);
      EXPECT_DOUBLE_EQ(Num("select rksl from Stock where pjbm = :c and ck = '二号库'", part.pjbm), 6);
      EXPECT_DOUBLE_EQ(Qty(a), type == BillType::Move ? 4 : 10);
      // Voided, the last bill takes back from the row it brought its part into.
      VoidBill(conn(), codes.last(), actor_);
      // A single bill holds both lines, so its void takes back 6 and leaves 0; of two bills only
      // the second is voided, which leaves 6 - 3 = 3.
      EXPECT_DOUBLE_EQ(Num("select rksl from Stock where pjbm = :c and ck = '二号库'", part.pjbm), oneBill ? 0 : 3);
    }
  }
}

// The paper-only line is billed at 2 x 60 = 120 but takes no stock and keeps state 0. Only the
// urgent line counts: 10 - 1 = 9.
TEST_P(SalesTest, PaperOnlyAndUrgentLines) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  const QString code = NewBill(BillType::Sale);
  LineInput paper = Input(2, 0);
  paper.billedPrice = "60";
  paper.paperOnly = true;
  const qlonglong paperLine = AddLine(conn(), code, BillType::Sale, filter, paper, 0, false, actor_);
  EXPECT_DOUBLE_EQ(Num("select jhdj from SalesList where id = :c", paperLine), 0);
  EXPECT_DOUBLE_EQ(Num("select kdje from SalesList where id = :c", paperLine), 120);
  // An urgent line finds its row by the match key, not by its link.
  const qlonglong urgent = Line(code, BillType::Sale, filter, 1, 50);
  // The location *J* marks the line as urgent, and clearing the link forces the search; completion
  // then writes the id of the row it found back to the line.
  conn().Exec("update SalesList set hw = '*J*', car_glid = 0 where id = :c", {{"c", urgent}});
  Complete(code, BillType::Sale, Head(code, "急件客户", true));
  EXPECT_DOUBLE_EQ(Qty(filter), 9);
  EXPECT_EQ(Num("select car_glid from SalesList where id = :c", urgent), filter);
  EXPECT_EQ(Text("select car_bs from SalesList where id = :c", paperLine), "0");
}

// The count grows a digit after 999 instead of starting over. One value is bound to both the bill
// code and the serial, and the second round's 999 has to win over the 009 already there.
TEST_P(SalesTest, SerialsCountPastNineAndPastNineHundredNinetyNine) {
  for (auto [existing, next] : {std::pair{"XS20110105009", "XS20110105010"}, {"XS20110105999", "XS201101051000"}}) {
    conn().Exec("insert into Sales (car_code, car_bs, car_code_lsh) values (:c, '2', :c)", {{"c", QString(existing)}});
    EXPECT_EQ(NextCompletionSerial(conn(), "XS", "20110105"), next);
  }
  // Each prefix and each day has its own count, so the XS rows above affect neither of these.
  EXPECT_EQ(NextCompletionSerial(conn(), "XT", "20110105"), "XT20110105001");
  EXPECT_EQ(NextCompletionSerial(conn(), "XS", "20110106"), "XS20110106001");
}

TEST_P(SalesTest, StockTakenInTenthsIsStoredExactly) {
  // Three sales of 0.1 from 99 once stored 98.700000000000017 (binary floating point).
  const qlonglong oil = AddStock(kFilter, 99, 20, 35);
  for (int i = 0; i < 3; ++i) {
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, oil, 0.1, 35);
    Complete(code, BillType::Sale, Head(code, "张三汽修", true));
  }
  // Compared in SQL with the exact value: a residue would not be equal.
  EXPECT_EQ(Count("select count(*) from Stock where id = :c and rksl = 98.7", oil), 1);
  EXPECT_EQ(Count("select count(*) from Sales where C_sq <> 0"), 0);
  // Each sale is 0.1 x 35 = 3.5, three of them 10.5, compared as decimals so that a rounding
  // residue would show.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select sum(C_yfje) from Sales")), 10.5_d);
}

TEST_P(SalesTest, VoidGivesStockBackAndLogsTheBill) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  const QString code = NewBill(BillType::Sale);
  Line(code, BillType::Sale, filter, 4, 50);
  Complete(code, BillType::Sale, Head(code, "作废客户", true));
  EXPECT_DOUBLE_EQ(Qty(filter), 6);
  VoidBill(conn(), code, actor_);
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", code), 0);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
  EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", code), 0);
  EXPECT_EQ(Count("select count(*) from Sale_M_History_Mx where car_code = :c", code), 0);
  EXPECT_EQ(Text("select cz_name from Sales_Log where car_code = :c", code), "admin");
  // Logged lines hang on their logged head through zf_glid, so the join proves the link as well as
  // the copy.
  EXPECT_EQ(Count("select count(*) from SalesList_Log l join Sales_Log h on h.id = l.zf_glid where l.car_code = :c",
                  code),
            1);
}

// A bill on account paid in three settlements: one shared with an earlier bill, one of its
// own and one shared with a later bill. Its void takes it out of all of them, so that no
// head keeps counting money for a bill that is gone, and the other bills keep theirs.
TEST_P(SalesTest, VoidOfABillPaidInPartsTakesItOutOfEverySettlement) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  const QString before = SaleOnAccount(filter, 80, "分次客户"), bill = SaleOnAccount(filter, 100, "分次客户"),
                after = SaleOnAccount(filter, 40, "分次客户");
  // The owed figure is what the listed bills still owe together, and the payment fills them in
  // list order. The head ids are needed further down, so a zero id counts as a failure.
  auto settle = [&](const QStringList& bills, Decimal owed, Decimal paid) {
    const cwgl::SettleResult r = cwgl::Settle(conn(), Receipt("分次客户", bills, owed, paid));
    EXPECT_NE(r.headId, 0) << bills.join(",").toStdString();
    return r.headId;
  };
  // The bill of 100 is paid off step by step: 110 covers the earlier 80 and 30 of it, its own
  // settlement takes 30 more, and the last 60 covers the remaining 40 and 20 of the later bill.
  const qlonglong first = settle({before, bill}, 180, 110);  // 80 and 30
  const qlonglong own = settle({bill}, 70, 30);
  const qlonglong last = settle({bill, after}, 80, 60);  // 40 and 20
  ASSERT_EQ(Money("select C_sq from Sales where car_code = :c", bill), 0_d);

  VoidBill(conn(), bill, actor_);
  // Each shared head keeps the other bill alone, with what it paid of that bill.
  dealer::testing::ExpectKeptForBill(conn(), cwgl::Ledger::Sales, first, before, 80);
  dealer::testing::ExpectKeptForBill(conn(), cwgl::Ledger::Sales, last, after, 20);
  // This settlement paid for the voided bill alone, so nothing is left to keep and its head goes
  // too.
  EXPECT_EQ(Count("select count(*) from Sale_M_History where id = :c", own), 0);
  EXPECT_EQ(Count("select count(*) from Sale_M_History_Mx where car_code = :c", bill), 0);
  // Every head left pays what its details still account for.
  EXPECT_EQ(dealer::testing::HeadsOffTheirDetails(conn(), cwgl::Ledger::Sales), 0);
}

// A voided bill leaves the number list of a settlement it shared with other bills clean,
// wherever it stood in it, also when two workstations void two of its bills at once.
TEST_P(SalesTest, VoidLeavesTheBillListOfASharedSettlementClean) {
  const qlonglong filter = AddStock(kFilter, 100, 20, 50);
  const auto newBill = [&] { return SaleOnAccount(filter, 50, "分次客户"); };
  // The connection is a parameter and not conn(), so the shared helpers decide which connection a
  // void runs on.
  const auto voidBill = [&](vcl::Connection& own, const QString& code) { VoidBill(own, code, actor_); };
  dealer::testing::ExpectVoidsLeaveCleanLists(conn(), cwgl::Ledger::Sales, newBill, voidBill);
  dealer::testing::ExpectTwoVoidsAtOnceLeaveTheThird(*db_, GetParam(), conn(), cwgl::Ledger::Sales, newBill,
                                                     voidBill);
}

TEST_P(SalesTest, HoldDropAndTextsStoredAsTyped) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 50);
  const QString code = NewBill(BillType::Sale);
  Line(code, BillType::Sale, filter, 1, 50);
  // The name would end the string and delete the stock if it were pasted into a statement. It has
  // to come back unchanged from the head and the line, with the one stock row still there.
  HeadInput h = Head(code, "O'Brien'); delete from Stock; --", false);
  h.bz = "备注 ' \" % _ \\";
  HoldBill(conn(), code, h, actor_);
  EXPECT_EQ(Text("select khmc from Sales where car_code = :c", code), h.khmc);
  EXPECT_EQ(Text("select bz from Sales where car_code = :c", code), h.bz);
  EXPECT_EQ(Text("select khmc_mx from SalesList where car_code = :c", code), h.khmc);
  EXPECT_EQ(Count("select count(*) from Stock"), 1);
  // Held bills survive a drop; a fresh reservation with a new line does not.
  DropUnsaved(conn(), code);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
  const QString fresh = NewBill(BillType::Sale);
  Line(fresh, BillType::Sale, filter, 1, 50);
  EXPECT_EQ(UnsavedLineCount(conn(), fresh), 1);
  // A short hold moves the head to state 1 and the line to 0, so the line no longer counts as
  // unsaved.
  ShortHoldBill(conn(), fresh, h, actor_);
  EXPECT_EQ(Text("select car_bs from SalesList where car_code = :c", fresh), "0");
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", fresh), "1");
}

TEST_P(SalesTest, LookupMatchesCodeModelAndInitialsAndHidesStoppedRows) {
  AddStock({"ABC-1", "机油滤清器", "总仓库", "GL8商务"}, 1, 1);
  AddStock({"ABC-2", "空气滤清器", "总仓库", "凯美瑞"}, 1, 1);
  AddStock({"XABC-3", "火花塞", "二号库", "GL8商务"}, 1, 1);
  const qlonglong stopped = AddStock({"ABC-4", "机油泵", "总仓库", "GL8商务"}, 1, 1);
  conn().Exec("update Stock set isstop = '1' where id = :c", {{"c", stopped}});
  conn().Exec("update Stock set cx_jm = 'GL8SW' where cx = 'GL8商务'");
  // Runs one lookup and returns the codes found, in code order. The match mode is 1 for the start
  // of the text, 2 for its end and 3 for anywhere; a model setting of 1 makes the text after a
  // comma a filter on the car model.
  auto codes = [this](SearchBy by, const QString& text, const QString& how, const QString& model = "1") {
    LookupSettings s;
    s.codeMatch = s.nameMatch = how;
    s.modelAfterComma = model;
    s.order = "配件编码";
    vcl::Params p;
    const QString sql = StockSearchSql(by, text, s, conn().engine(), &p);
    QStringList out;
    // An empty search text gives no SQL at all, which stands for no result and must not be opened
    // as a query.
    if (sql.isEmpty()) return out;
    vcl::Query q(conn());
    q.SetSQL(sql);
    q.Bind(p);
    q.Open();
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName("pjbm").AsString();
    return out;
  };
  // ABC-4 also fits both terms and is missing only because it is stopped.
  EXPECT_EQ(codes(SearchBy::Code, "ABC,GL8", "1"), QStringList({"ABC-1"}));
  EXPECT_EQ(codes(SearchBy::Code, "ABC,", "1"), QStringList({"ABC-1", "ABC-2"}));
  EXPECT_EQ(codes(SearchBy::Code, "ABC", "3"), QStringList({"ABC-1", "ABC-2", "XABC-3"}));
  EXPECT_EQ(codes(SearchBy::Code, "-2", "2"), QStringList({"ABC-2"}));
  EXPECT_EQ(codes(SearchBy::Code, "ABC,GL8", "1", "0"), QStringList());  // the comma is part of the code
  EXPECT_EQ(codes(SearchBy::Code, "", "1"), QStringList());
  // A lone comma leaves an empty code term, which matches every code.
  for (const char* how : {"1", "2", "3"})
    EXPECT_EQ(codes(SearchBy::Code, ",", how), QStringList({"ABC-1", "ABC-2", "XABC-3"})) << how;
  EXPECT_EQ(codes(SearchBy::Name, "JYL", "1"), QStringList({"ABC-1"}));
  EXPECT_EQ(codes(SearchBy::Name, "滤清", "3"), QStringList({"ABC-1", "ABC-2"}));
  EXPECT_EQ(codes(SearchBy::Model, "gl8sw", "1"), QStringList({"ABC-1", "XABC-3"}));  // any case
  EXPECT_EQ(codes(SearchBy::Model, "GL8", "1"), QStringList({"ABC-1", "XABC-3"}));
  EXPECT_EQ(codes(SearchBy::Warehouse, "二号库", "1"), QStringList({"XABC-3"}));
  vcl::Params p;
  // The conditions must hold together: ABC-2 fits the code but not the model, and the count stays
  // at 2.
  CombinedSearch c;
  c.code = "ABC";
  c.model = "GL8";
  c.quantity = 1;
  vcl::Query q(conn());
  q.SetSQL(CombinedSearchSql(c, LookupSettings{}, conn().engine(), &p));
  q.Bind(p);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
}

// Every database test runs on both engines, so SQL written in them must be valid on each.
INSTANTIATE_TEST_SUITE_P(Engines, SalesTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

// ---------------------------------------------------------------- without a database

TEST(SalesLineCheck, RefusesWhatTheDialogsRefuse) {
  // Quantity and price are text because the check also judges what cannot be read as a number. The
  // floor setting decides on a price below cost: 0 lets it pass, 1 asks, 2 refuses.
  struct Case {
    BillType type;
    const char* qty;
    const char* price;
    bool paper;
    const char* target;
    const char* floor;
    LineCheck expected;
  };
  const Case cases[] = {
      {BillType::Sale, "", "10", false, "A", "2", LineCheck::NoQuantity},
      {BillType::Sale, "0", "10", false, "A", "2", LineCheck::NoQuantity},
      {BillType::Sale, "abc", "10", false, "A", "2", LineCheck::NoQuantity},
      {BillType::Sale, "2", "1x", false, "A", "2", LineCheck::PriceNotNumber},
      {BillType::Return, "5", "10", false, "A", "2", LineCheck::ReturnNotNegative},
      {BillType::Return, "-5", "10", false, "A", "2", LineCheck::Ok},
      {BillType::Return, "-5", "10", false, "", "2", LineCheck::NoReturnWarehouse},
      {BillType::Sale, "2", "20", false, "A", "2", LineCheck::Ok},          // at cost passes
      {BillType::Sale, "2", "19.99", false, "A", "2", LineCheck::BelowCostRefused},
      {BillType::Transfer, "2", "19.99", false, "A", "1", LineCheck::BelowCostAsk},
      {BillType::Sale, "2", "-5", false, "A", "2", LineCheck::BelowCostRefused},
      {BillType::Sale, "2", "19.99", false, "A", "0", LineCheck::Ok},
      {BillType::Sale, "2", "0", true, "A", "2", LineCheck::Ok},            // paper-only
      {BillType::Quote, "2", "1", false, "A", "2", LineCheck::Ok},
      {BillType::Move, "3", "0", false, "", "2", LineCheck::NoMoveTarget},
      {BillType::Move, "3", "0", false, "A", "2", LineCheck::MoveTargetIsSource},
  };
  for (const Case& c : cases) {
    LineInput in;
    in.quantity = c.qty;
    in.salePrice = in.billedPrice = c.price;
    in.paperOnly = c.paper;
    in.targetWarehouse = c.target;
    // Cost is 20 and the source warehouse is A for every case, so 20 passes, 19.99 is below cost,
    // and a move to A has its source as target. Returns and quotes pass below cost even with floor
    // 2.
    EXPECT_EQ(CheckLine(c.type, in, 20, "A", c.floor, false), c.expected) << c.qty << " " << c.price;
  }
  LineInput below;
  below.quantity = "1";
  below.salePrice = "5";
  // The last argument says that the below-cost question was already answered, so a price of 5
  // against a cost of 20 passes where floor 1 would ask.
  EXPECT_EQ(CheckLine(BillType::Sale, below, 20, "A", "1", false, true), LineCheck::Ok);
  EXPECT_EQ(LineCheckMessage(LineCheck::NoQuantity, false), "数量不能为空或为零！");
  EXPECT_EQ(LineCheckMessage(LineCheck::NoQuantity, true), "数量不能为空！");
}

// Rule 1 proposes lsdj and rule 3 pfdj, but a last price given for the buyer goes before the rule,
// separately for sale and billed price. An unknown rule yields no proposal at all for XSJ, while
// XSJ_B takes lsdj2 without regard to the rule.
TEST(SalesPrices, FollowLevelRuleAndType) {
  StockPrices s;
  s.lsdj = 100;
  s.lsdj2 = 80;
  s.pfdj = 90;
  s.dbdj = 70;
  PriceSettings p;
  p.rule = "1";
  EXPECT_EQ(ProposePrices(BillType::Sale, "XSJ", s, "", "", p)->sale, 100);
  auto last = ProposePrices(BillType::Sale, "XSJ", s, "95", "96", p);
  EXPECT_EQ(last->sale, 95);
  EXPECT_EQ(last->billed, 96);
  p.rule = "3";
  EXPECT_EQ(ProposePrices(BillType::Sale, "XSJ", s, "", "", p)->sale, 90);
  p.rule = "9";
  EXPECT_FALSE(ProposePrices(BillType::Sale, "XSJ", s, "", "", p).has_value());
  EXPECT_EQ(ProposePrices(BillType::Sale, "XSJ_B", s, "", "", p)->sale, 80);
  p.byRatio = "1";
  // The ratio applies to lsdj, 100 x 0.7 = 70, and not to lsdj2, which would give 56.
  p.ratio[1] = 0.7_d;
  EXPECT_EQ(ProposePrices(BillType::Sale, "XSJ_B", s, "", "", p)->billed, 70);
  EXPECT_EQ(ProposePrices(BillType::Transfer, "XSJ_B", s, "", "", p)->sale, 70);
  EXPECT_EQ(ProposePrices(BillType::Move, "XSJ", s, "", "", p)->sale, 0);
  EXPECT_EQ(ProposedQuantity(BillType::Return), -1);
}

TEST(SalesAmounts, OldBillTakesWhatWasReceivedIntoAccount) {
  Amounts a;
  // The discount is a factor, so 1 means none.
  a.C_yhl = 1;
  // Of 150 payable, 100 was received before, so unpaid leaves 50 owed. Switching to paid then
  // takes in only those 50, not the full 150.
  a.Refresh({80, 150, 150, 0}, true, "0", 100);
  EXPECT_EQ(a.C_ysje, 100);
  EXPECT_EQ(a.C_sq, 50);
  EXPECT_EQ(a.C_sfje, 0);
  a.Recalculate(true, "1", 100);
  EXPECT_EQ(a.C_sfje, 50);
  EXPECT_EQ(a.C_sq, 0);
  // Tax, discount and freight.
  Amounts b;
  b.C_sl = 10;
  b.C_yhl = 0.9_d;
  b.C_ysf = 5;
  // Tax and discount are both reckoned on the 200 of goods: 10 percent adds 20, the factor 0.9
  // takes off 20, and freight adds 5, which makes 205.
  b.Refresh({0, 200, 200, 0}, false, "1", 0);
  EXPECT_EQ(b.C_bhse, 20);
  EXPECT_EQ(b.C_yh, 20);
  EXPECT_EQ(b.C_yfje, 205);
  EXPECT_EQ(b.BilledPayable, 205);
  EXPECT_EQ(b.C_sfje, 205);
}

}  // namespace
}  // namespace dealer::xs
