// Sales on two workstations at once: stock taken by both adds up, each bill gets a serial
// and a settlement of its own, and one bill completed or voided on both stations at once
// moves its stock and money once.
#include <gtest/gtest.h>

#include <set>

#include "dealer/rk/stock_edit.h"
#include "dealer/xs/sales.h"
#include "dealer/xs/side.h"
#include "vcl/testing/stations.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using testing::Part;

class SalesStationsTest : public testing::SalesTest {
 protected:
  // A sale of `qty` of `stock`, completed and paid now.
  QString CompletedSale(qlonglong stock, double qty) {
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, stock, qty, 35);
    Complete(code, BillType::Sale, Head(code, "作废客户", true));
    return code;
  }
};

const Part kFilter{"ABC-100", "机油滤清器"};

const std::vector<std::string> kBothFinished{"", ""};

TEST_P(SalesStationsTest, TwoStationsSellingOnePartTakeBothQuantitiesWithTheirOwnSerialsAndSettlements) {
  const qlonglong filter = AddStock(kFilter, 100, 20, 35);
  double left = 100;
  for (int round = 0; round < 3; ++round) {
    const QString codes[2] = {NewBill(BillType::Sale), NewBill(BillType::Sale)};
    Line(codes[0], BillType::Sale, filter, 3, 35);
    Line(codes[1], BillType::Sale, filter, 4, 35);
    const HeadInput heads[2] = {Head(codes[0], "张三汽修", true), Head(codes[1], "李四车行", true)};
    CompletionResult results[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      results[s] = CompleteBill(own, codes[s], BillType::Sale, false, heads[s], Params().cs_rkppbz, actor_);
    });
    ASSERT_EQ(failures, kBothFinished) << "round " << round;
    left -= 7;
    EXPECT_DOUBLE_EQ(Qty(filter), left) << "round " << round;
    EXPECT_NE(results[0].serial, results[1].serial) << "round " << round;
    EXPECT_FALSE(results[0].serial.isEmpty());
    EXPECT_NE(results[0].settlementCode, results[1].settlementCode) << "round " << round;
    for (int s = 0; s < 2; ++s) {
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", codes[s]), "2");
      EXPECT_DOUBLE_EQ(Num("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", codes[s]),
                       s == 0 ? 105 : 140);
    }
  }
  // Both buyers are filed once each, whichever station filed them.
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", "张三汽修"), 1);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = :c", "李四车行"), 1);
  std::set<QString> serials;
  for (const QStringList& row : conn().TextRows("select car_code_lsh from Sales")) serials.insert(row.value(0));
  EXPECT_EQ(serials.size(), 6u) << "every completion has a serial of its own";
}

// The same bill completed on both stations at once (a window left open on each): the
// stock moves once, one payment is recorded, one serial is given.
TEST_P(SalesStationsTest, OneBillCompletedOnTwoStationsAtOnceMovesItsStockAndMoneyOnce) {
  const qlonglong filter = AddStock(kFilter, 50, 20, 35);
  for (int round = 0; round < 3; ++round) {
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, filter, 5, 35);
    const HeadInput head = Head(code, "张三汽修", true);
    const double before = Qty(filter);
    CompletionResult results[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      results[s] = CompleteBill(own, code, BillType::Sale, false, head, Params().cs_rkppbz, actor_);
    });
    ASSERT_EQ(failures, kBothFinished) << "round " << round;
    // The second is told that the bill was completed under it, and writes nothing.
    ASSERT_NE(results[0].refused.isEmpty(), results[1].refused.isEmpty()) << "round " << round;
    const CompletionResult& done = results[0].refused.isEmpty() ? results[0] : results[1];
    const CompletionResult& refused = results[0].refused.isEmpty() ? results[1] : results[0];
    EXPECT_EQ(refused.refused, kChangedElsewhereMessage.arg(code));
    EXPECT_TRUE(refused.serial.isEmpty() && refused.settlementCode.isEmpty());
    EXPECT_EQ(Text("select car_code_lsh from Sales where car_code = :c", code), done.serial);
    EXPECT_DOUBLE_EQ(Qty(filter), before - 5) << "round " << round;
    EXPECT_DOUBLE_EQ(Num("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), 175)
        << "round " << round;
    EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", code), 1) << "round " << round;
  }
}

// One station completes the bill its window added up while another adds a line to it (from
// the stock list, by hand, as an urgent part) or changes the quantity of its line: the
// completion either comes first (the change stays open, nothing of it taken or charged) or
// sees the change and is refused; what the bill charges is always what it took from stock.
// A write that comes after the completion is refused and leaves the completed bill its line.
TEST_P(SalesStationsTest, ALineWrittenWhileTheBillIsCompletedIsChargedIfAndOnlyIfItIsTaken) {
  const qlonglong filter = AddStock(kFilter, 100, 20, 35);
  enum class Write { StockLine, ManualLine, UrgentLine, NewQuantity };
  for (const Write write : {Write::StockLine, Write::ManualLine, Write::UrgentLine, Write::NewQuantity}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(::testing::Message() << "write " << int(write) << " round " << round);
      const QString code = NewBill(BillType::Sale);
      const qlonglong line = Line(code, BillType::Sale, filter, 2, 35);
      const HeadInput shown = Head(code, "张三汽修", true);
      const double before = Qty(filter);
      CompletionResult result;
      bool written = false;
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        if (s == 0) {
          result = CompleteBill(own, code, BillType::Sale, false, shown, Params().cs_rkppbz, actor_);
          return;
        }
        switch (write) {
          case Write::StockLine:
            written = AddLine(own, code, BillType::Sale, filter, Input(3, 35), 0, false, actor_) > 0;
            break;
          case Write::ManualLine:
            written = AddManualLine(own, code, BillType::Sale,
                                    {.pjmc = "手工件", .ck = "总仓库", .quantity = "1", .price = "9"}, 0, actor_) > 0;
            break;
          case Write::UrgentLine:
            written = SaveUrgentForSale(own, code, 0,
                                        {.pjbm = kFilter.pjbm, .pjmc = kFilter.pjmc, .cx = kFilter.cx, .cd = kFilter.cd,
                                         .ck = kFilter.ck, .xssl = "3", .xsdj = "35", .nhsl = "3", .jhdj = "20"},
                                        actor_) > 0;
            break;
          case Write::NewQuantity: written = EditLine(own, line, BillType::Sale, Input(5, 35), false, actor_); break;
        }
      });
      ASSERT_EQ(failures, kBothFinished);
      const double taken = before - Qty(filter);
      EXPECT_DOUBLE_EQ(taken, Num("select coalesce(sum(sxsl), 0) from SalesList where car_code = :c", code));
      if (result.refused.isEmpty()) {
        EXPECT_DOUBLE_EQ(taken, 2);
        EXPECT_DOUBLE_EQ(Num("select C_kdje from Sales where car_code = :c", code), 70);
        EXPECT_DOUBLE_EQ(Num("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), 70);
        EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '2'", code), 1);
        EXPECT_FALSE(written);
        EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
        EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = :c", code), 0);
        EXPECT_DOUBLE_EQ(Num("select xssl from SalesList where id = :c", line), 2);
      } else {
        EXPECT_EQ(result.refused, kLinesChangedElsewhereMessage.arg(code));
        EXPECT_TRUE(written);
        EXPECT_DOUBLE_EQ(taken, 0);
        EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", code), 0);
      }
    }
  }
}

// The same for a move, whose lines carry no amounts: one station saves the move its window
// read while another changes its quantity, deletes it or adds a part to it. The save either
// comes first (the change is refused or stays open, nothing of it moved) or sees the change
// and is refused; what left the first warehouse always arrived in the second.
TEST_P(SalesStationsTest, AMoveChangedWhileItIsSavedMovesOnlyWhatItsWindowShowed) {
  const qlonglong a = AddStock(kFilter, 100, 20, 35);
  enum class Write { NewQuantity, Deleted, Added };
  for (const Write write : {Write::NewQuantity, Write::Deleted, Write::Added}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(::testing::Message() << "write " << int(write) << " round " << round);
      const QString code = NewBill(BillType::Move);
      const qlonglong leaving = Line(code, BillType::Move, a, 2, 0, "二号库");
      const HeadInput shown = Head(code, "内部调仓", true);
      const double before = Qty(a);
      const double there = Num("select coalesce(sum(rksl), 0) from Stock where pjbm = :c and ck = '二号库'", kFilter.pjbm);
      CompletionResult result;
      bool written = false;
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        if (s == 0) {
          result = CompleteBill(own, code, BillType::Move, false, shown, Params().cs_rkppbz, actor_);
          return;
        }
        switch (write) {
          case Write::NewQuantity: written = EditLine(own, leaving, BillType::Move, Input(5, 0), false, actor_); break;
          case Write::Deleted: written = DeleteLine(own, leaving, BillType::Move, false); break;
          case Write::Added: written = AddLine(own, code, BillType::Move, a, Input(3, 0, "二号库"), 0, false, actor_) > 0; break;
        }
      });
      ASSERT_EQ(failures, kBothFinished);
      const double left = before - Qty(a);
      const double arrived =
          Num("select coalesce(sum(rksl), 0) from Stock where pjbm = :c and ck = '二号库'", kFilter.pjbm) - there;
      EXPECT_DOUBLE_EQ(left, arrived);
      EXPECT_DOUBLE_EQ(left, Num("select coalesce(sum(sxsl), 0) from SalesList where car_code = :c and ck = '总仓库'", code));
      if (result.refused.isEmpty()) {
        EXPECT_DOUBLE_EQ(left, 2);
        EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
        // A change of the saved lines, or a part added to them, came after and was refused.
        EXPECT_FALSE(written);
        EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
      } else {
        EXPECT_EQ(result.refused, kMoveLinesChangedElsewhereMessage.arg(code));
        EXPECT_TRUE(result.linesChanged);
        EXPECT_TRUE(written);
        EXPECT_DOUBLE_EQ(left, 0);
        EXPECT_NE(Text("select car_bs from Sales where car_code = :c", code), "2");
      }
      VoidBill(conn(), code, actor_);  // the next round's bill starts from the stock as it was
      EXPECT_DOUBLE_EQ(Qty(a), before);
    }
  }
}

// A part added to a bill on one workstation while another deletes its stock row: either
// the delete comes first and the line is not written, or the line does and the delete is
// refused for the business the part has now. Never a line on a stock row that is gone. On
// PostgreSQL the first rounds hold the delete at the stock table after it has checked the
// part's business, and the line is added meanwhile.
TEST_P(SalesStationsTest, APartAddedWhileItsStockRowIsDeletedIsWrittenOnlyIfTheRowStays) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const Part part{QString("DS-%1").arg(round), "空气滤芯"};
    const qlonglong row = AddStock(part, 5, 20, 35);
    const QString code = NewBill(BillType::Sale);
    qlonglong line = -1;
    const auto deleted =
        dealer::testing::DeleteStockRowBeside(*db_, GetParam(), row, round < 2, [&](vcl::Connection& own) {
          line = AddLine(own, code, BillType::Sale, row, Input(1, 35), 0, false, actor_);
        });
    ASSERT_TRUE(deleted);
    const rk::DeleteOutcome outcome = *deleted;
    if (line == 0) {
      EXPECT_EQ(outcome, rk::DeleteOutcome::Deleted);
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
    } else {
      EXPECT_EQ(outcome, rk::DeleteOutcome::HasBusiness);
      EXPECT_EQ(Count("select count(*) from Stock where id = :c", row), 1);
    }
    EXPECT_EQ(Count("select count(*) from SalesList l where l.car_code = :c and "
                    "not exists (select 1 from Stock s where s.id = l.car_glid)",
                    code),
              0);
  }
}

// A window that loaded a completed bill again completes it after another station took a
// further payment on it: refused, nothing recorded twice; and a bill voided under a window.
TEST_P(SalesStationsTest, AWindowWhoseBillChangedOrWentElsewhereIsRefusedWithNothingWritten) {
  const qlonglong filter = AddStock(kFilter, 20, 20, 35);
  const QString code = NewBill(BillType::Sale);
  Line(code, BillType::Sale, filter, 2, 35);
  Complete(code, BillType::Sale, Head(code, "张三汽修", false));  // on account: 70 owed
  MarkReopened(conn(), code);
  const HeadInput stale = Head(code, "张三汽修", true, true, 0);  // both windows: nothing received yet
  const CompletionResult first = Complete(code, BillType::Sale, stale, true);
  ASSERT_TRUE(first.refused.isEmpty());
  EXPECT_DOUBLE_EQ(Num("select C_ysje from Sales where car_code = :c", code), 70);
  MarkReopened(conn(), code);
  const CompletionResult second = Complete(code, BillType::Sale, stale, true);
  EXPECT_EQ(second.refused, kChangedElsewhereMessage.arg(code));
  EXPECT_DOUBLE_EQ(Num("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), 70);
  EXPECT_DOUBLE_EQ(Qty(filter), 18);

  const QString gone = NewBill(BillType::Sale);
  Line(gone, BillType::Sale, filter, 1, 35);
  const HeadInput loaded = Head(gone, "李四车行", true);
  VoidBill(conn(), gone, actor_);
  EXPECT_EQ(Complete(gone, BillType::Sale, loaded).refused, kVoidedElsewhereMessage.arg(gone));
  EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", gone), 0);
  EXPECT_DOUBLE_EQ(Qty(filter), 18);
}

// A window that still shows a bill as new holds it (on leaving, Ctrl+N, Ctrl+S, or as it
// loads another bill) after another workstation completed it: the bill stays completed, the
// line the window added since goes, and completing from that window again is refused, so
// that neither the stock nor the payment is taken twice.
TEST_P(SalesStationsTest, AHoldFromAWindowThatStillShowsTheBillNewLeavesItsCompletionAlone) {
  const qlonglong filter = AddStock(kFilter, 20, 20, 35);
  for (const bool shortHold : {false, true}) {
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, filter, 2, 35);
    const HeadInput stale = Head(code, "张三汽修", true);
    const double before = Qty(filter);
    ASSERT_TRUE(Complete(code, BillType::Sale, stale).refused.isEmpty());
    Line(code, BillType::Sale, filter, 1, 35);
    const bool held = shortHold ? ShortHoldBill(conn(), code, stale, actor_) : HoldBill(conn(), code, stale, actor_);
    EXPECT_FALSE(held) << "short hold " << shortHold;
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '2'", code), 1);
    EXPECT_EQ(Complete(code, BillType::Sale, stale).refused, kChangedElsewhereMessage.arg(code));
    EXPECT_DOUBLE_EQ(Qty(filter), before - 2) << "short hold " << shortHold;
    EXPECT_DOUBLE_EQ(Num("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), 70);
  }
  // A bill still held is held again as before.
  const QString open = NewBill(BillType::Sale);
  Line(open, BillType::Sale, filter, 1, 35);
  EXPECT_TRUE(HoldBill(conn(), open, Head(open, "李四车行", false), actor_));
  EXPECT_TRUE(ShortHoldBill(conn(), open, Head(open, "李四车行", false), actor_));
  EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", open), "1");
}

// The same window deletes or changes a line of that bill: refused, the line stays with the
// stock it took, so that stock does not come back for goods the customer paid for; a part
// it adds now is refused as well and takes nothing.
TEST_P(SalesStationsTest, AWindowThatStillShowsTheBillNewDoesNotTouchALineCompletedElsewhere) {
  const qlonglong filter = AddStock(kFilter, 20, 20, 35);
  const QString code = NewBill(BillType::Sale);
  const qlonglong line = Line(code, BillType::Sale, filter, 2, 35);
  ASSERT_TRUE(Complete(code, BillType::Sale, Head(code, "张三汽修", true)).refused.isEmpty());
  ASSERT_DOUBLE_EQ(Qty(filter), 18);
  EXPECT_FALSE(EditLine(conn(), line, BillType::Sale, Input(5, 35), false, actor_));
  EXPECT_FALSE(DeleteLine(conn(), line, BillType::Sale, false));
  EXPECT_DOUBLE_EQ(Num("select xssl from SalesList where id = :c", line), 2);
  EXPECT_DOUBLE_EQ(Qty(filter), 18);
  EXPECT_EQ(Line(code, BillType::Sale, filter, 1, 35), kBillLeftNewMode);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
  EXPECT_DOUBLE_EQ(Qty(filter), 18);
}

// A quote's and an order's lines, and a sale's paper-only ones, stay in state "0" when the
// bill is completed. A window that still shows such a bill as new after another station
// completed it (or opened it again) changes, deletes and adds nothing (from stock, by hand
// or imported), and its refused hold and its close drop none of its lines: the bill keeps
// the lines its amounts were added up from.
TEST_P(SalesStationsTest, ABillThatLeftAStaleWindowKeepsEveryLineWhenTheWindowAddsHoldsOrCloses) {
  const qlonglong filter = AddStock(kFilter, 50, 20, 35);
  const ManualInput manual{.pjmc = "手工件", .ck = "总仓库", .quantity = "1", .price = "9"};
  const QString imported = NewBill(BillType::Quote);
  Line(imported, BillType::Quote, filter, 4, 35);
  struct Case {
    BillType type;
    bool paperLine, reopened;
  };
  const Case cases[] = {{BillType::Quote, false, false}, {BillType::Order, false, false},
                        {BillType::Sale, true, false},   {BillType::Quote, false, true},
                        {BillType::Sale, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << int(c.type) << " reopened " << c.reopened);
    const QString code = NewBill(c.type);
    Line(code, c.type, filter, 2, 35);
    ASSERT_TRUE(HoldBill(conn(), code, Head(code, "王五", false), actor_));
    LineInput second = Input(1, 40);
    second.paperOnly = c.paperLine;
    ASSERT_GT(AddLine(conn(), code, c.type, filter, second, 0, false, actor_), 0);  // the stale window
    const HeadInput stale = Head(code, "王五", false);
    ASSERT_EQ(Complete(code, c.type, Head(code, "王五", true)).refused, QString());  // elsewhere
    if (c.reopened) MarkReopened(conn(), code);
    const Decimal charged = Money("select C_xsje from Sales where car_code = :c", code);
    ASSERT_EQ(Money("select sum(xsje) from SalesList where car_code = :c", code), charged);
    ASSERT_GT(Count("select count(*) from SalesList where car_code = :c and car_bs = '0'", code), 0);
    const double left = Qty(filter);
    const qlonglong open =
        conn().Scalar("select max(id) from SalesList where car_code = :c and car_bs = '0'", {{"c", code}}).toLongLong();
    const double openQty = Num("select xssl from SalesList where id = :c", open);

    EXPECT_FALSE(EditLine(conn(), open, c.type, Input(5, 35), false, actor_));
    EXPECT_FALSE(DeleteLine(conn(), open, c.type, false));
    EXPECT_DOUBLE_EQ(Num("select xssl from SalesList where id = :c", open), openQty);
    EXPECT_EQ(AddLine(conn(), code, c.type, filter, Input(3, 35), 0, false, actor_), kBillLeftNewMode);
    EXPECT_EQ(AddManualLine(conn(), code, c.type, manual, 0, actor_), kBillLeftNewMode);
    EXPECT_EQ(ImportLines(conn(), imported, code, actor_), kBillLeftNewMode);
    EXPECT_FALSE(HoldBill(conn(), code, stale, actor_));
    EXPECT_FALSE(ShortHoldBill(conn(), code, stale, actor_));
    DropUnsaved(conn(), code);

    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), c.reopened ? "3" : "2");
    EXPECT_EQ(Money("select C_xsje from Sales where car_code = :c", code), charged);
    EXPECT_EQ(Money("select sum(xsje) from SalesList where car_code = :c", code), charged);
    EXPECT_DOUBLE_EQ(Qty(filter), left);
  }

  // The window that opened a completed quote again adds to it from stock and by hand, and
  // dropping what it did not save takes only the part it typed in by hand after the lines it
  // loaded.
  const QString code = NewBill(BillType::Quote);
  Line(code, BillType::Quote, filter, 2, 35);
  ASSERT_EQ(Complete(code, BillType::Quote, Head(code, "王五", true)).refused, QString());
  MarkReopened(conn(), code);
  const qlonglong loaded = LastLineId(conn(), code);
  EXPECT_GT(Line(code, BillType::Quote, filter, 1, 35, "总仓库", true), 0);
  const qlonglong byHand = AddManualLine(conn(), code, BillType::Quote, manual, 0, actor_, true);
  EXPECT_GT(byHand, 0);
  DropUnsaved(conn(), code, loaded, true);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
  EXPECT_EQ(Count("select count(*) from SalesList where id = :c", byHand), 0);
}

// A held quote or order, with a part a stale window added, completed on one station while
// that window closes on another: either the close comes first and drops its part, and the
// completion is refused as changed, or the completion comes first and the close leaves every
// line of the completed bill. On PostgreSQL the first rounds hold both at the heads' table
// until both wait, and the completion goes first.
TEST_P(SalesStationsTest, AQuoteCompletedWhileAStaleWindowClosesKeepsTheLinesItWasCompletedWith) {
  const qlonglong filter = AddStock(kFilter, 50, 20, 35);
  for (int round = 0; round < 6; ++round) {
    const BillType type = round % 2 ? BillType::Order : BillType::Quote;
    SCOPED_TRACE(round);
    const QString code = NewBill(type);
    Line(code, type, filter, 2, 35);
    ASSERT_TRUE(HoldBill(conn(), code, Head(code, "王五", false), actor_));
    Line(code, type, filter, 1, 40);  // the stale window
    const HeadInput loaded = Head(code, "王五", false);  // another window, with that part
    CompletionResult done;
    const auto completing = [&](vcl::Connection& own) {
      done = CompleteBill(own, code, type, false, loaded, Params().cs_rkppbz, actor_);
    };
    const auto closing = [&](vcl::Connection& own) { DropUnsaved(own, code); };
    const bool staged = GetParam() == vcl::Engine::PostgreSQL && round < 2;
    const auto failures = staged ? vcl::testing::RunStationsMeetingAt(*db_, "Sales", completing, closing)
                                 : vcl::testing::RunTwoStations(*db_, GetParam(), completing, closing);
    ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2));
    if (staged) EXPECT_EQ(done.refused, QString());
    if (done.refused.isEmpty()) {
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2");
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 2);
      EXPECT_EQ(Money("select C_xsje from Sales where car_code = :c", code), Decimal::ParseOr0("110"));
    } else {
      EXPECT_EQ(done.refused, kLinesChangedElsewhereMessage.arg(code));
      EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "1");
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
    }
    EXPECT_EQ(Money("select coalesce(sum(xsje), 0) from SalesList where car_code = :c", code),
              Money("select C_xsje from Sales where car_code = :c", code));
  }
}

// The hold and the completion of one bill on two workstations at once: whichever comes
// first, the bill ends completed with its stock and payment taken once.
TEST_P(SalesStationsTest, AHoldMeetingTheCompletionOfItsBillLeavesItCompleted) {
  const qlonglong filter = AddStock(kFilter, 50, 20, 35);
  for (int round = 0; round < 4; ++round) {
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, filter, 3, 35);
    const HeadInput head = Head(code, "张三汽修", true);
    const double before = Qty(filter);
    CompletionResult done;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0)
        done = CompleteBill(own, code, BillType::Sale, false, head, Params().cs_rkppbz, actor_);
      else
        HoldBill(own, code, head, actor_);
    });
    ASSERT_EQ(failures, kBothFinished) << "round " << round;
    EXPECT_TRUE(done.refused.isEmpty()) << "round " << round;
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", code), "2") << "round " << round;
    EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '2'", code), 1);
    EXPECT_DOUBLE_EQ(Qty(filter), before - 3) << "round " << round;
    EXPECT_EQ(Complete(code, BillType::Sale, head).refused, kChangedElsewhereMessage.arg(code));
    EXPECT_DOUBLE_EQ(Num("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", code), 105);
  }
}

// A completed bill voided on both stations at once gives its stock back once.
TEST_P(SalesStationsTest, OneBillVoidedOnTwoStationsAtOnceGivesItsStockBackOnce) {
  const qlonglong filter = AddStock(kFilter, 30, 20, 35);
  for (int round = 0; round < 3; ++round) {
    const QString code = CompletedSale(filter, 4);
    ASSERT_DOUBLE_EQ(Qty(filter), 26);
    // A voided bill's number is given again, so its log rows are counted from here.
    const int logged = Count("select count(*) from Sales_Log where car_code = :c", code);
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
      VoidBill(own, code, actor_);
    });
    EXPECT_TRUE(failures[0].empty() || failures[1].empty()) << failures[0] << " / " << failures[1];
    EXPECT_DOUBLE_EQ(Qty(filter), 30) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Sales_Log where car_code = :c", code), logged + 1) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", code), 0);
  }
}

// A line of a completed sale or return deleted on two workstations at once (the bill open
// on each): its quantity goes back to stock once.
TEST_P(SalesStationsTest, ALineDeletedOnTwoStationsAtOnceGivesItsStockBackOnce) {
  const qlonglong filter = AddStock(kFilter, 40, 20, 35);
  for (const BillType type : {BillType::Sale, BillType::Return}) {
    const double sign = type == BillType::Sale ? 1 : -1;
    for (int round = 0; round < 3; ++round) {
      const QString code = NewBill(type);
      const qlonglong line = Line(code, type, filter, 3 * sign, 35);
      Line(code, type, filter, 1 * sign, 35);
      const double before = Qty(filter);
      Complete(code, type, Head(code, "张三汽修", true));
      ASSERT_DOUBLE_EQ(Qty(filter), before - 4 * sign);
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
        DeleteLine(own, line, type, true);
      });
      ASSERT_EQ(failures, kBothFinished) << "round " << round;
      EXPECT_DOUBLE_EQ(Qty(filter), before - 1 * sign) << "round " << round;
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
    }
  }
}

// One move of a part between two warehouses, its halves changed, deleted and completed on
// two workstations at once: whatever order they come in, the bill keeps both halves or
// neither, and what left one warehouse arrived in the other.
TEST_P(SalesStationsTest, AMoveChangedDeletedOrCompletedOnTwoStationsAtOnceStaysWhole) {
  enum class Race { ChangeArrivingDeleteLeaving, CompleteAndChangeArriving, CompleteAndDeleteArriving };
  int n = 0;
  for (const Race race : {Race::ChangeArrivingDeleteLeaving, Race::CompleteAndChangeArriving,
                          Race::CompleteAndDeleteArriving}) {
    for (int round = 0; round < 3; ++round, ++n) {
      SCOPED_TRACE(::testing::Message() << "race " << int(race) << " round " << round);
      Part part{QString("MV-%1").arg(n), "机油滤清器"};
      const qlonglong a = AddStock(part, 10, 20, 50);
      part.ck = "二号库";
      const qlonglong b = AddStock(part, 1, 20, 50);
      const QString code = NewBill(BillType::Move);
      const qlonglong leaving = Line(code, BillType::Move, a, 3, 0, "二号库");
      const qlonglong arriving = leaving + 1;
      const HeadInput head = Head(code, "内部调仓", true);
      // The first race runs on a bill completed before and open as an old bill on both.
      const bool oldBill = race == Race::ChangeArrivingDeleteLeaving;
      if (oldBill) ASSERT_TRUE(Complete(code, BillType::Move, head).refused.isEmpty());
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        if (s == 0 && race == Race::ChangeArrivingDeleteLeaving)
          EditLine(own, arriving, BillType::Move, Input(-5, 0, "二号库"), true, actor_);
        else if (s == 0)
          CompleteBill(own, code, BillType::Move, false, head, Params().cs_rkppbz, actor_);
        else if (race == Race::ChangeArrivingDeleteLeaving)
          DeleteLine(own, leaving, BillType::Move, true);
        else if (race == Race::CompleteAndChangeArriving)
          EditLine(own, arriving, BillType::Move, Input(-5, 0, "二号库"), false, actor_);
        else
          DeleteLine(own, arriving, BillType::Move, false);
      });
      ASSERT_EQ(failures, kBothFinished);
      // Whatever is left open is completed now.
      if (Text("select car_bs from Sales where car_code = :c", code) == "2") {
        MarkReopened(conn(), code);
        Complete(code, BillType::Move, Head(code, "内部调仓", true, true), true);
      } else {
        Complete(code, BillType::Move, Head(code, "内部调仓", true));
      }
      const int lines = Count("select count(*) from SalesList where car_code = :c", code);
      EXPECT_TRUE(lines == 0 || lines == 2) << lines;
      EXPECT_DOUBLE_EQ(Num("select coalesce(sum(xssl), 0) from SalesList where car_code = :c", code), 0);
      const double moved = Num("select coalesce(sum(xssl), 0) from SalesList where car_code = :c and ck = '总仓库'", code);
      EXPECT_DOUBLE_EQ(Qty(a), 10 - moved);
      EXPECT_DOUBLE_EQ(Qty(b), 1 + moved);
    }
  }
}

// Two moves of one part into a warehouse that has no row of it, completed on two
// workstations at once: the part arrives in one row there.
TEST_P(SalesStationsTest, TwoMovesIntoAWarehouseWithoutThePartCompletedAtOnceMakeOneRow) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Part part{QString("IN-%1").arg(round), "机油滤清器"};
    const qlonglong a = AddStock(part, 10, 20, 50);
    QString codes[2];
    HeadInput heads[2];
    for (int s = 0; s < 2; ++s) {
      codes[s] = NewBill(BillType::Move);
      Line(codes[s], BillType::Move, a, 2 + s, 0, "二号库");
      heads[s] = Head(codes[s], "内部调仓", true);
    }
    CompletionResult results[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      results[s] = CompleteBill(own, codes[s], BillType::Move, false, heads[s], Params().cs_rkppbz, actor_);
    });
    ASSERT_EQ(failures, kBothFinished);
    EXPECT_TRUE(results[0].refused.isEmpty() && results[1].refused.isEmpty());
    EXPECT_EQ(Count("select count(*) from Stock where pjbm = :c and ck = '二号库'", part.pjbm), 1);
    EXPECT_DOUBLE_EQ(Num("select rksl from Stock where pjbm = :c and ck = '二号库'", part.pjbm), 5);
    EXPECT_DOUBLE_EQ(Qty(a), 5);
  }
}

// A completed sale voided on one workstation while another completes a paid sale of the
// same part: both go through, the voided bill's stock comes back and the other's goes out.
TEST_P(SalesStationsTest, AVoidMeetingThePaidCompletionOfAnotherSaleOfThePartBothGoThrough) {
  const qlonglong filter = AddStock(kFilter, 50, 20, 35);
  for (int round = 0; round < 4; ++round) {
    const QString gone = CompletedSale(filter, 2);
    const QString next = NewBill(BillType::Sale);
    Line(next, BillType::Sale, filter, 3, 35);
    const HeadInput head = Head(next, "张三汽修", true);
    const double before = Qty(filter);
    CompletionResult done;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0)
        VoidBill(own, gone, actor_);
      else
        done = CompleteBill(own, next, BillType::Sale, false, head, Params().cs_rkppbz, actor_);
    });
    ASSERT_EQ(failures, kBothFinished) << "round " << round;
    EXPECT_TRUE(done.refused.isEmpty()) << "round " << round;
    EXPECT_DOUBLE_EQ(Qty(filter), before + 2 - 3) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", gone), 0);
    EXPECT_DOUBLE_EQ(Num("select sum(C_bcjk_hj) from Sale_M_History where car_code = :c", next), 105);
  }
}

// One bill voided on one workstation while another completes it, for a move, a sale and a
// quote: whichever comes first, the void takes back what the completion moved (or the
// completion finds the bill voided and writes nothing), and the bill is logged once and gone.
// On PostgreSQL two last rounds make them meet, each way round: the completion holding its
// head while it waits at the stock table, the void holding its head while it waits at the
// void log. A void that took the head's row for reading, and asked for the heads' table
// only to delete it, would wait there on the completion of a new bill (which holds that
// table for its serial) while the completion waits on the row.
TEST_P(SalesStationsTest, AVoidAndACompletionOfOneBillAtOnceLeaveNothingOfTheBill) {
  for (const BillType type : {BillType::Move, BillType::Sale, BillType::Quote}) {
    for (int round = 0; round < 6; ++round) {
      SCOPED_TRACE(PrefixOf(type).toStdString() + " round " + std::to_string(round));
      const bool staged = round >= 4;
      if (staged && GetParam() != vcl::Engine::PostgreSQL) break;  // SQLite runs them one after the other
      const Part part{QString("VC-%1-%2").arg(PrefixOf(type)).arg(round), "机油滤清器"};
      const qlonglong a = AddStock(part, 10, 20, 50);
      const QString code = NewBill(type);
      const bool move = type == BillType::Move;
      Line(code, type, a, 3, move ? 0 : 35, move ? "二号库" : "总仓库");
      const HeadInput head = Head(code, move ? "内部调仓" : "张三汽修", true);
      // A voided bill's number is free again: the rounds' bills may share it.
      const int logged = Count("select count(*) from Sales_Log where car_code = :c", code);
      CompletionResult done;
      auto voiding = [&](vcl::Connection& own) { VoidBill(own, code, actor_); };
      auto completing = [&](vcl::Connection& own) {
        done = CompleteBill(own, code, type, false, head, Params().cs_rkppbz, actor_);
      };
      const auto failures =
          !staged      ? vcl::testing::RunTwoStations(*db_, GetParam(), voiding, completing)
          : round == 4 ? vcl::testing::RunStationsMeetingAt(*db_, "Stock", completing, voiding)
                       : vcl::testing::RunStationsMeetingAt(*db_, "Sales_Log", voiding, completing);
      ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2));
      // Completed first (its serial given) or refused as voided, nothing else.
      if (round == 4) EXPECT_EQ(done.refused, QString());
      if (round == 5) EXPECT_EQ(done.refused, kVoidedElsewhereMessage.arg(code));
      EXPECT_EQ(done.refused.isEmpty(), !done.serial.isEmpty()) << done.refused.toStdString();
      if (!done.refused.isEmpty()) {
        EXPECT_EQ(done.refused, kVoidedElsewhereMessage.arg(code));
      }
      EXPECT_DOUBLE_EQ(Qty(a), 10);
      EXPECT_DOUBLE_EQ(Num("select coalesce(sum(rksl), 0) from Stock where pjbm = :c and ck = '二号库'", part.pjbm), 0);
      EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", code), 0);
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 0);
      EXPECT_EQ(Count("select count(*) from Sale_M_History where car_code = :c", code), 0);
      EXPECT_EQ(Count("select count(*) from Sales_Log where car_code = :c", code), logged + 1);
      // The log keeps the bill as the void found it: completed when the completion came first.
      EXPECT_EQ(Text("select car_bs from Sales_Log where id = (select max(id) from Sales_Log where car_code = :c)", code) ==
                    "2",
                done.refused.isEmpty());
    }
  }
}

// A bill on account, paid in part by a settlement it shares with another bill, is voided on
// one workstation while finance settles the rest of it with a third bill on another. The
// settlement comes first and the void takes the bill out of both heads, or the void comes
// first and the settlement finds the debt changed and writes nothing. Either way no head
// counts money for the voided bill and the other bills keep what they were paid. On
// PostgreSQL the last two rounds make them meet at the ledger, each way round.
TEST_P(SalesStationsTest, AVoidMeetingASettlementOfTheSameBillLeavesNoMoneyForIt) {
  const qlonglong filter = AddStock(kFilter, 100, 20, 35);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    const QString before = SaleOnAccount(filter, 80, "分次客户"), bill = SaleOnAccount(filter, 100, "分次客户"),
                  after = SaleOnAccount(filter, 40, "分次客户");
    ASSERT_NE(cwgl::Settle(conn(), Receipt("分次客户", {before, bill}, 180, 110)).headId, 0);  // 80 and 30
    const bool staged = round >= 2 && GetParam() == vcl::Engine::PostgreSQL;
    cwgl::SettleResult settled;
    auto voiding = [&](vcl::Connection& own) { VoidBill(own, bill, actor_); };
    auto settling = [&](vcl::Connection& own) {
      settled = cwgl::Settle(own, Receipt("分次客户", {bill, after}, 110, 90));
    };
    ASSERT_TRUE(dealer::testing::RunVoidBesideSettlement(*db_, GetParam(), cwgl::Ledger::Sales, staged, round == 2,
                                                         voiding, settling));
    // Settled first (70 of the bill, 20 of the other) or refused whole for the changed debt.
    EXPECT_NE(settled.headId != 0, settled.changed);
    if (staged) EXPECT_EQ(settled.headId != 0, round == 3);
    const Decimal afterPaid = settled.headId != 0 ? Decimal(20) : Decimal(0);
    EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", bill), 0);
    EXPECT_EQ(Count("select count(*) from Sale_M_History_Mx where car_code = :c", bill), 0);
    EXPECT_EQ(Money("select C_ysje from Sales where car_code = :c", before), 80_d);
    EXPECT_EQ(Money("select coalesce(sum(je), 0) from Sale_M_History_Mx where car_code = :c", before), 80_d);
    EXPECT_EQ(Money("select C_ysje from Sales where car_code = :c", after), afterPaid);
    EXPECT_EQ(Money("select coalesce(sum(je), 0) from Sale_M_History_Mx where car_code = :c", after), afterPaid);
    EXPECT_EQ(dealer::testing::HeadsOffTheirDetails(conn(), cwgl::Ledger::Sales), 0);
  }
}

// A completed move voided on one workstation while another completes a move of the same
// part: both go through. The void gives back into the part's row what it took, and the
// completion, holding the heads' table for its serial, takes from that row after it.
TEST_P(SalesStationsTest, AVoidMeetingTheCompletionOfAnotherMoveOfThePartBothGoThrough) {
  const qlonglong a = AddStock(kFilter, 50, 20, 35);
  double arrived = 0;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const bool staged = round >= 4;
    if (staged && GetParam() != vcl::Engine::PostgreSQL) break;
    const QString gone = NewBill(BillType::Move);
    Line(gone, BillType::Move, a, 2, 0, "二号库");
    ASSERT_EQ(Complete(gone, BillType::Move, Head(gone, "内部调仓", true)).refused, QString());
    const QString next = NewBill(BillType::Move);
    Line(next, BillType::Move, a, 3, 0, "二号库");
    const HeadInput head = Head(next, "内部调仓", true);
    const double before = Qty(a);
    CompletionResult done;
    auto voiding = [&](vcl::Connection& own) { VoidBill(own, gone, actor_); };
    auto completing = [&](vcl::Connection& own) {
      done = CompleteBill(own, next, BillType::Move, false, head, Params().cs_rkppbz, actor_);
    };
    const auto failures =
        !staged      ? vcl::testing::RunTwoStations(*db_, GetParam(), voiding, completing)
        : round == 4 ? vcl::testing::RunStationsMeetingAt(*db_, "Sales_Log", voiding, completing)
                     : vcl::testing::RunStationsMeetingAt(*db_, "Stock", completing, voiding);
    ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2));
    EXPECT_EQ(done.refused, QString());
    EXPECT_DOUBLE_EQ(Qty(a), before + 2 - 3);
    EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", gone), 0);
    EXPECT_EQ(Text("select car_bs from Sales where car_code = :c", next), "2");
    arrived += 3;
    EXPECT_DOUBLE_EQ(Num("select sum(rksl) from Stock where pjbm = :c and ck = '二号库'", kFilter.pjbm), arrived);
  }
}

// A window that still shows a bill as new drops the part it added (it closes) while another
// station completes the bill with that part in it: either the drop comes first and the
// completion is refused as changed, or the completion takes the part from stock and the drop
// leaves the completed line alone. A bill opened again there (with a part added there) is not
// the stale window's to drop from at all. Never stock taken for a line that then goes,
// nor a bill completed at amounts whose lines went without taking their stock. On PostgreSQL
// the first round of each kind holds the completion at its stock update until the drop has
// run or waits.
TEST_P(SalesStationsTest, UnsavedLinesDroppedWhileTheBillIsCompletedElsewhereGoWholeOrStay) {
  const qlonglong filter = AddStock(kFilter, 100, 20, 35);
  for (int round = 0; round < 8; ++round) {
    // Rounds 0-3: a completed bill opened again there; 4-7: a held bill completed there.
    const bool oldBill = round < 4;
    SCOPED_TRACE(round);
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, filter, 2, 35);
    if (oldBill) {
      ASSERT_TRUE(Complete(code, BillType::Sale, Head(code, "张三汽修", false)).refused.isEmpty());
      MarkReopened(conn(), code);
      // The window that still shows the bill as new may add nothing to it now; the one that
      // opened it again adds the part.
      ASSERT_EQ(Line(code, BillType::Sale, filter, 1, 35), kBillLeftNewMode);
      ASSERT_GT(Line(code, BillType::Sale, filter, 1, 35, "总仓库", true), 0);
    } else {
      ASSERT_TRUE(HoldBill(conn(), code, Head(code, "张三汽修", false), actor_));
      Line(code, BillType::Sale, filter, 1, 35);  // from the window that still shows the bill as new
    }
    const HeadInput loaded = Head(code, "张三汽修", false, oldBill, 0);  // the other window, with that part
    const double before = Qty(filter);
    CompletionResult done;
    const auto completing = [&](vcl::Connection& own) {
      done = CompleteBill(own, code, BillType::Sale, oldBill, loaded, Params().cs_rkppbz, actor_);
    };
    const auto dropping = [&](vcl::Connection& own) { DropUnsaved(own, code); };
    const bool staged = GetParam() == vcl::Engine::PostgreSQL && round % 4 == 0;
    const auto failures = staged ? vcl::testing::RunStationsMeetingAt(*db_, "Stock", completing, dropping)
                                 : vcl::testing::RunTwoStations(*db_, GetParam(), completing, dropping);
    ASSERT_EQ(failures, std::vector<std::string>(staged ? 3 : 2));
    if (oldBill) EXPECT_EQ(done.refused, QString()) << "the stale window's drop leaves a bill opened again alone";
    if (done.refused.isEmpty()) {
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '2'", code), 2);
      EXPECT_DOUBLE_EQ(Qty(filter), before - (oldBill ? 1 : 3));  // a held bill's lines all leave now
    } else {
      EXPECT_EQ(done.refused, kLinesChangedElsewhereMessage.arg(code));
      EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", code), 1);
      EXPECT_DOUBLE_EQ(Qty(filter), before);
    }
    // What the bill's lines say they took is what went from stock.
    EXPECT_DOUBLE_EQ(100 - Qty(filter), Num("select coalesce(sum(sxsl), 0) from SalesList where pjbm = :c", kFilter.pjbm));
    EXPECT_DOUBLE_EQ(Num("select C_xsje from Sales where car_code = :c", code),
                     Num("select coalesce(sum(xsje), 0) from SalesList where car_code = :c", code));
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, SalesStationsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
