/*
 * Exercises the side functions of the sales module against a live database: bill searches, quote
 * import, hand-typed lines, urgent parts from recording to receipt or return, the void log, the
 * views and the histories. The fixture builds bills and form inputs, a test hands them to the
 * function under test, and the outcome is mostly read back with plain SQL on the tables, not just
 * from return values. Urgent parts share state across several tables, so many cases follow one
 * part through its sale or repair line, its urgent record, its stock row and its receiving bill.
 * Three cases run two workstations at once on separate connections. The whole suite is repeated
 * for each database engine.
 */
#include <gtest/gtest.h>

#include "dealer/rk/receiving.h"
#include "dealer/xs/side.h"
#include "dealer/repair/testing/order_stand_in.h"
#include "vcl/testing/stations.h"
#include "xs_fixture.h"

namespace dealer::xs {
namespace {

using testing::Part;

// The history test searches this name by its initials, JYLQQ, and by its first two characters, so
// a changed name needs those searches changed too.
const Part kFilter{"ABC-100", "机油滤清器"};

// Adds query runners and form builders to the shared sales fixture, which supplies the connection,
// the bill and stock helpers and actor_.
class SideTest : public testing::SalesTest {
 protected:
  // Runs the full statement with its own bound values, so a filter whose text and parameters
  // disagree shows up here as well as a wrong count.
  int Rows(const ListSql& l) {
    vcl::Query q(conn());
    q.SetSQL(l.Full()).Bind(l.params).Open();
    return q.RecordCount();
  }
  // Keeps the rows in the order the query gives them, so comparing the result with a list checks
  // the sort order too. The query must return a car_code column.
  QStringList Codes(const ListSql& l) {
    vcl::Query q(conn());
    q.SetSQL(l.Full()).Bind(l.params).Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) out << q.FieldByName("car_code").AsString();
    return out;
  }
  // A bill of `type` in `state` dated `day` for `customer`.
  QString Bill(BillType type, const QString& state, const QString& day, const QString& customer) {
    const QString code = NewBill(type);
    // The head is set by SQL instead of by completing the bill, so any state and date can be had
    // without lines or stock. khmc_jm has to be written together with khmc, because the customer
    // search also matches initials: 城东汽修厂 gives CDQXC.
    conn().Exec("update Sales set car_bs = :s, xsrq = :d, khmc = :k, khmc_jm = :jm where car_code = :c",
                {{"s", state}, {"d", day}, {"k", customer}, {"jm", GetPinyinInitials(customer)}, {"c", code}});
    return code;
  }
  // Builds the urgent form as text, the way it is typed. The supplier ghdw is left empty, and a
  // test that needs one sets it afterwards.
  UrgentInput Urgent(const QString& name, double sold, double price, double fetched, double cost) {
    UrgentInput in;
    in.pjbm = "JJ-1";
    in.pjmc = name;
    in.cx = "轿车";
    in.cd = "原厂";
    in.dw = "个";
    in.ck = "总仓库";
    in.xssl = QString::number(sold);
    in.xsdj = QString::number(price);
    in.nhsl = QString::number(fetched);
    in.jhdj = QString::number(cost);
    in.nhrq = "2011-01-05";
    PurchaseAmounts a;
    // The amounts come from the same calculation the form uses. With the last argument false the
    // paid amount follows the payable: 3 fetched at 40 give 120 for all three fields, so nothing
    // is owed.
    a.FetchChanged(Decimal::ParseOr0(in.nhsl), Decimal::ParseOr0(in.jhdj), false);
    in.C_pjje = a.C_pjje.ToPlainString();
    in.C_yfje = a.C_yfje.ToPlainString();
    in.C_sfje = a.C_sfje.ToPlainString();
    return in;
  }
  // Takes quantity and prices from the urgent input so that the receipt agrees with its record;
  // just the amount paid now is left to the test.
  ReceiptInput Receipt(const UrgentInput& u, const QString& paid) {
    ReceiptInput r;
    r.ck = u.ck;
    r.ghdw = "急件供应商";
    r.jsfs = "现金";
    r.fpzl = "普通发票";
    r.nhr = "admin";
    r.nhrq = "2011-01-05";
    r.nhsl = u.nhsl;
    r.jhdj = u.jhdj;
    r.xsdj = u.xsdj;
    // Without a discount the payable equals the goods amount. For 3 at 40 both are 120, and paying
    // 50 leaves 70 owed.
    r.C_pjje = r.C_yfje = u.C_pjje;
    r.C_sfje = paid;
    return r;
  }
  // SaveUrgentForSale returns the id of the sales line, while the receipt and the return want the
  // id of the urgent record. sales_glid ties the two together.
  qlonglong UrgentIdOf(qlonglong line) {
    return qlonglong(Num("select id from UrgentFiles where sales_glid = :c", line));
  }
};

TEST_P(SideTest, OldBillListFollowsStateDatesRecordFilterAndHiddenMark) {
  const QString held = Bill(BillType::Sale, "1", "2011-01-03", "城东汽修厂");
  const QString done = Bill(BillType::Sale, "2", "2011-01-04", "城东汽修厂");
  const QString early = Bill(BillType::Sale, "2", "2010-12-01", "李师傅");
  // Same state, day and customer as the completed sale, so a list that ignored the bill type would
  // show one bill too many.
  Bill(BillType::Quote, "2", "2011-01-04", "城东汽修厂");
  BillFilter f;
  EXPECT_EQ(Codes(OldBillList("XS", "1", f, false)), QStringList{held});
  // The later date, 2011-01-04, is expected before 2010-12-01.
  EXPECT_EQ(Codes(OldBillList("XS", "2", f, false)), (QStringList{done, early}));
  EXPECT_EQ(Rows(OldBillList("XS", "", f, false)), 0);  // every state withheld by rights

  f.dates.to = "2011-01-04";  // only the second box: everything up to that day
  // The upper limit is inclusive: the bill dated 2011-01-04 itself still counts, next to the one
  // from December.
  EXPECT_EQ(Rows(OldBillList("XS", "2", f, false)), 2);
  f.dates = {"2011-01-04", ""};  // only the first: that one day
  EXPECT_EQ(Codes(OldBillList("XS", "2", f, false)), QStringList{done});
  f.dates = {};
  f.customer = "cd";  // initials, any case
  EXPECT_EQ(Codes(OldBillList("XS", "2", f, false)), QStringList{done});
  // An exact match compares the whole of the initials, so "cd" no longer finds CDQXC. The setting
  // stays in force for the next search, which types the initials in full.
  f.match = Match::Equal;
  EXPECT_EQ(Rows(OldBillList("XS", "2", f, false)), 0);
  f.customer = "CDQXC";
  EXPECT_EQ(Rows(OldBillList("XS", "2", f, false)), 1);

  conn().Exec("update Sales set Del = '1' where car_code = :c", {{"c", done}});
  // Clears the exact match and the customer along with the dates, leaving the hidden mark as the
  // one thing that drops a bill.
  f = {};
  EXPECT_EQ(Codes(OldBillList("XS", "2", f, false)), QStringList{early});
  EXPECT_EQ(Rows(OldBillList("XS", "2", f, true)), 2);

  // A user without qx273 sees only the bills made or entered by himself.
  conn().Exec("update Sales set oper_name = 'someone' where car_code = :c", {{"c", early}});
  // Hidden bills are still asked for in the query below, so the fall from 2 rows to 1 comes from
  // the user filter alone.
  MutableLogin().RecordFilterUser = "admin";
  EXPECT_EQ(Rows(OldBillList("XS", "2", f, true)), 1);
}

TEST_P(SideTest, SearchBoxesMatchWildcardsAndQuotesAsTyped) {
  // This name holds none of the typed characters. If % or _ reached the query as a wildcard it
  // would match here too, and the list would have two bills instead of one.
  Bill(BillType::Sale, "2", "2011-01-04", "百分之百");
  const QString odd = Bill(BillType::Sale, "2", "2011-01-04", "50%_O'Neil");
  // The last string runs through all three special characters in the order in which they stand in
  // 50%_O'Neil, so escaping one must not disturb the next.
  for (const QString& typed : {QString("%"), QString("_"), QString("'"), QString("%_O'")}) {
    BillFilter f;
    f.customer = typed;
    EXPECT_EQ(Codes(OldBillList("XS", "2", f, false)), QStringList{odd}) << typed.toStdString();
  }
  // Reversed dates find nothing rather than fail.
  BillFilter reversed;
  reversed.dates = {"2011-01-05", "2011-01-01"};
  EXPECT_EQ(Rows(OldBillList("XS", "2", reversed, false)), 0);
  HistoryBillFilter history;
  history.dates = {"2011-01-05", "2011-01-01"};
  EXPECT_EQ(Rows(HistoryBillList("XS", history, true)), 0);
  VoidLogFilter v;
  // No bill has been voided and no urgent record saved in this test, so the two zero counts here
  // show that the statements run with such input.
  v.customer = "%";
  EXPECT_EQ(Rows(VoidLogList("XS", v)), 0);
  UrgentFilter u;
  u.pjmc = "_";
  EXPECT_EQ(Rows(UrgentList(u)), 0);
}

TEST_P(SideTest, QuoteImportCopiesLinesAsNewLinesOfTheTarget) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 35);
  const QString quote = NewBill(BillType::Quote);
  // Priced at 33 while the stock row says 35, so the check on the copied line can tell a price
  // taken from the quote from one looked up in stock.
  Line(quote, BillType::Quote, filter, 2, 33);
  Complete(quote, BillType::Quote, Head(quote, "城东汽修厂", true));
  Bill(BillType::Order, "1", "2011-01-05", "李师傅");
  BillFilter f;
  EXPECT_EQ(Codes(ImportSourceList("报价单", f)), QStringList{quote});  // any state, quotes only
  EXPECT_EQ(Rows(ImportSourceList("订货单", f)), 1);

  const QString sale = NewBill(BillType::Sale);
  // Returns the number of lines copied.
  EXPECT_EQ(ImportLines(conn(), quote, sale, actor_), 1);
  // The quote is completed, yet its copy starts in state 0 like a freshly entered line. Quantity,
  // price, warehouse and the link to the stock row are carried over.
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c and car_bs = '0' and xssl = 2 and xsdj = 33 "
                  "and ck = '总仓库' and car_glid = " + QString::number(filter),
                  sale),
            1);
  EXPECT_EQ(Rows(BillLinesOf(quote)), 1);  // the source is not changed

  // Completing the sale takes the imported quantity from stock once.
  Complete(sale, BillType::Sale, Head(sale, "城东汽修厂", true));
  // 10 less the 2 sold. Completing the quote earlier took nothing, or this would be 6.
  EXPECT_DOUBLE_EQ(Qty(filter), 8);

  // Lines only in the archive show but copy nothing.
  conn().Exec("insert into SalesList_bak select * from SalesList where car_code = :c", {{"c", quote}});
  // With the live row gone, the list still finds the line in SalesList_bak, but the import copies
  // from SalesList alone and reports 0.
  conn().Exec("delete from SalesList where car_code = :c", {{"c", quote}});
  EXPECT_EQ(Rows(BillLinesOf(quote)), 1);
  EXPECT_EQ(ImportLines(conn(), quote, NewBill(BillType::Sale), actor_), 0);
}

TEST_P(SideTest, ManualLinesPriceByBillTypeAndFileNewPartsOnce) {
  // The last two values are the quantity 2 and the price 15.5, both as typed text; the seventh is
  // the warehouse.
  ManualInput in{"SG-1", "手工件", "轿车", "原厂", "个", "底盘", "总仓库", "2", "15.5"};
  const QString sale = NewBill(BillType::Sale);
  const qlonglong id = AddManualLine(conn(), sale, BillType::Sale, in, 13, actor_);
  ASSERT_GT(id, 0);
  // On a sale the typed price goes to kddj and xsdj stays 0, while the quote below gets it in both
  // fields. The 13 passed to the call ends up in C_sl.
  EXPECT_EQ(Count("select count(*) from SalesList where id = :c and xsdj = 0 and kddj = 15.5 and car_sglr = '√' "
                  "and car_bs = '0' and C_sl = 13 and pjmc_dy = '手工件'",
                  id),
            1);
  const QString quote = NewBill(BillType::Quote);
  const qlonglong q = AddManualLine(conn(), quote, BillType::Quote, in, 0, actor_);
  EXPECT_EQ(Count("select count(*) from SalesList where id = :c and xsdj = 15.5 and kddj = 15.5", q), 1);
  // Two lines have been saved with the same part, but it is filed once.
  EXPECT_EQ(Count("select count(*) from Attributes where pjmc = '手工件'"), 1);
  // The model is part of what makes a part distinct: the same name with another cx is filed as a
  // second one.
  in.cx = "货车";
  AddManualLine(conn(), sale, BillType::Sale, in, 0, actor_);
  EXPECT_EQ(Count("select count(*) from Attributes where pjmc = '手工件'"), 2);

  // Completing a sale with a manual line moves no stock and makes none.
  Complete(sale, BillType::Sale, Head(sale, "城东汽修厂", true));
  // This test adds no stock itself, so any row found here would have been made by completing the
  // sale.
  EXPECT_EQ(Count("select count(*) from Stock"), 0);

  struct Bad {
    ManualInput in;
    ManualCheck check;
  };
  // Each input has one mistake. A number followed by a unit, such as 1元, is refused and not cut
  // down to 1.
  const Bad bad[] = {{{"X", "", "", "", "", "", "", "1", "1"}, ManualCheck::NoName},
                     {{"X", "件", "", "", "", "", "", "两个", "1"}, ManualCheck::QuantityNotNumber},
                     {{"X", "件", "", "", "", "", "", "1", "1元"}, ManualCheck::PriceNotNumber}};
  // Adding a line repeats the check by itself: bad input returns 0 and leaves the line count where
  // it was.
  const int before = Count("select count(*) from SalesList");
  for (const Bad& b : bad) {
    EXPECT_EQ(CheckManual(b.in), b.check);
    EXPECT_EQ(AddManualLine(conn(), sale, BillType::Sale, b.in, 0, actor_), 0);
  }
  EXPECT_EQ(Count("select count(*) from SalesList"), before);
}

// The steps below work on one object and build on each other, because it remembers the discount
// and the settlement between calls. Their order matters.
TEST_P(SideTest, UrgentAmountsFollowFetchDiscountAndSettlement) {
  PurchaseAmounts a;
  // 2 × 15.5 = 31, taken as goods amount, payable and paid alike.
  a.FetchChanged(2, Decimal::ParseOr0("15.5"), false);
  EXPECT_EQ(a.C_pjje, 31);
  EXPECT_EQ(a.C_yfje, 31);
  EXPECT_EQ(a.C_sfje, 31);
  // A discount of 1 lowers the payable to 30, and the paid amount follows it.
  a.DiscountChanged(1);
  EXPECT_EQ(a.C_yfje, 30);
  EXPECT_EQ(a.C_sfje, 30);
  // With these settings nothing is paid now, so the paid amount drops to 0 while the payable stays
  // at 30.
  a.SettlementChanged(true, true);
  EXPECT_EQ(a.C_yfje, 30);
  EXPECT_EQ(a.C_sfje, 0);
  // The receipt keeps paid now and takes the discount off the payable.
  a.FetchChanged(3, 10, true);
  EXPECT_EQ(a.C_pjje, 30);
  EXPECT_EQ(a.C_yfje, 29);
  EXPECT_EQ(a.C_sfje, 0);
}

// The road of an urgent part sold on a sale: recorded, received (the part has no stock
// row: the receipt makes one at fetched - sold), then the sale completes without taking
// the quantity a second time.
TEST_P(SideTest, UrgentSaleReceivedIntoNewStockIsTakenOnce) {
  const QString sale = NewBill(BillType::Sale);
  UrgentInput in = Urgent("急件滤芯", 2, 60, 3, 40);
  in.ghdw = "新供应商";
  const qlonglong line = SaveUrgentForSale(conn(), sale, 0, in, actor_);
  ASSERT_GT(line, 0);
  // While the part is awaited its line stands in state 1 and car_glid is 0, as there is no stock
  // row to point to yet.
  EXPECT_EQ(Count("select count(*) from SalesList where id = :c and hw = '*J*' and car_bs = '1' and car_glid = 0",
                  line),
            1);
  // The two amounts agree by chance: 3 fetched at 40 and 2 sold at 60 both make 120. The date is
  // stored with a trailing space, which the comparison has to include.
  EXPECT_EQ(Count("select count(*) from UrgentFiles where sales_glid = :c and car_bs = '1' and jhje = 120 and "
                  "xsje = 120 and C_qk = 0 and nhrq = '2011-01-05 '",
                  line),
            1);
  SaveUrgentForSale(conn(), sale, 0, Urgent("急件二", 1, 10, 1, 5), actor_);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '新供应商'"), 1);
  SaveUrgentForSale(conn(), sale, 0, in, actor_);  // the same supplier again: filed once
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '新供应商'"), 1);
  // Drops the extra urgent parts that served the supplier check. Left in place, they would add to
  // the sale's cost total and to what completion handles. Later lines have higher ids, so
  // comparing ids is enough.
  conn().Exec("delete from SalesList where id > :c", {{"c", line}});
  conn().Exec("delete from UrgentFiles where sales_glid > :c", {{"c", line}});

  const ReceiptResult r = ReceiveUrgent(conn(), UrgentIdOf(line), Receipt(in, "50"), Params().cs_rkppbz, actor_);
  ASSERT_EQ(r.check, ReceiptCheck::Ok);
  EXPECT_TRUE(r.stockMade);
  EXPECT_TRUE(r.paymentWritten);
  // 3 fetched less 2 already sold: the new row starts with what is left over.
  EXPECT_DOUBLE_EQ(Qty(r.stockId), 1);
  EXPECT_EQ(Count("select count(*) from Attributes where pjmc = '急件滤芯'"), 1);
  // 3 × 40 = 120 payable and 50 paid, so 70 stays owed. The receiving bill is written already
  // completed, in state 2.
  EXPECT_EQ(Count("select count(*) from Storage where car_code = :c and car_bs = '2' and jjrk = '1' and "
                  "C_yfje = 120 and C_ysje = 50 and C_qk = 70",
                  r.storageCode),
            1);
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c and rksl = 3 and jhdj = 40", r.storageCode), 1);
  EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c and C_bcjk_hj = 50", r.storageCode), 1);
  // The receipt also moves the sales line on to state 2, records the 2 as taken in sxsl and links
  // it to the stock row just made.
  EXPECT_EQ(Count("select count(*) from SalesList where id = :c and car_bs = '2' and sxsl = 2 and car_glid = " +
                      QString::number(r.stockId),
                  line),
            1);
  // The cost of the sale counts the 2 sold at 40, not the 3 fetched.
  EXPECT_DOUBLE_EQ(Num("select C_jhje from Sales where car_code = :c", sale), 80);
  EXPECT_EQ(Text("select car_bs from UrgentFiles where sales_glid = :c", line), "2");
  // Received records can be neither received nor returned again.
  EXPECT_EQ(ReceiveUrgent(conn(), UrgentIdOf(line), Receipt(in, "0"), Params().cs_rkppbz, actor_).check,
            ReceiptCheck::AlreadyReceived);
  EXPECT_FALSE(ReturnUrgent(conn(), UrgentIdOf(line)));

  Complete(sale, BillType::Sale, Head(sale, "城东汽修厂", true));
  // Still 1: the sold quantity was left out when the row was made, so completing the sale must not
  // take it again.
  EXPECT_DOUBLE_EQ(Qty(r.stockId), 1);
  EXPECT_EQ(Count("select count(*) from Stock"), 1);
}

// With a stock row at hand the receipt adds all that was fetched, and the sale takes its part on
// completion: 10 + 3 = 13, then 13 - 2 = 11. For a new row the sold quantity is left out at the
// receipt instead; either way the stock changes by fetched less sold.
TEST_P(SideTest, UrgentReceiptIntoExistingStockAddsFetchedAndSaleTakesSold) {
  const qlonglong stock = AddStock({"JJ-1", "急件滤芯"}, 10, 30);
  const QString sale = NewBill(BillType::Sale);
  const UrgentInput in = Urgent("急件滤芯", 2, 60, 3, 40);
  const qlonglong line = SaveUrgentForSale(conn(), sale, 0, in, actor_);
  const ReceiptResult r = ReceiveUrgent(conn(), UrgentIdOf(line), Receipt(in, "0"), Params().cs_rkppbz, actor_);
  EXPECT_EQ(r.stockId, stock);
  EXPECT_FALSE(r.stockMade);
  EXPECT_FALSE(r.paymentWritten);  // nothing paid: no payment row
  EXPECT_DOUBLE_EQ(Qty(stock), 13);
  // The cost is replaced by the price of this receipt. An average of 10 at 30 and 3 at 40 would be
  // about 32.3.
  EXPECT_DOUBLE_EQ(Num("select jhdj from Stock where id = :c", stock), 40);
  Complete(sale, BillType::Sale, Head(sale, "城东汽修厂", true));
  EXPECT_DOUBLE_EQ(Qty(stock), 11);
}

TEST_P(SideTest, ReceiptChecksStopBeforeAnyWrite) {
  const QString sale = NewBill(BillType::Sale);
  const UrgentInput in = Urgent("急件滤芯", 2, 60, 3, 40);
  const qlonglong id = UrgentIdOf(SaveUrgentForSale(conn(), sale, 0, in, actor_));
  // Each case spoils one field of an otherwise good receipt, so the answer can be traced to that
  // field.
  struct Case {
    std::function<void(ReceiptInput&)> spoil;
    ReceiptCheck check;
  };
  const Case cases[] = {{[](ReceiptInput& r) { r.ck.clear(); }, ReceiptCheck::NoWarehouse},
                        {[](ReceiptInput& r) { r.ghdw.clear(); }, ReceiptCheck::NoSupplier},
                        {[](ReceiptInput& r) { r.jsfs.clear(); }, ReceiptCheck::NoSettlement},
                        {[](ReceiptInput& r) { r.fpzl.clear(); }, ReceiptCheck::NoInvoiceKind},
                        {[](ReceiptInput& r) { r.nhsl = "三个"; }, ReceiptCheck::NotNumber}};
  for (const Case& c : cases) {
    ReceiptInput r = Receipt(in, "0");
    c.spoil(r);
    // The same record serves all cases. That works because a refused receipt leaves it in state 1,
    // still open to be received.
    EXPECT_EQ(ReceiveUrgent(conn(), id, r, Params().cs_rkppbz, actor_).check, c.check);
  }
  EXPECT_EQ(Count("select count(*) from Storage"), 0);
  EXPECT_EQ(Count("select count(*) from Stock"), 0);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '急件供应商'"), 0);
  EXPECT_EQ(Text("select car_bs from UrgentFiles where id = :c", id), "1");
  // A bad number in the urgent form writes nothing either.
  UrgentInput bad = in;
  bad.xssl = "2个";
  // Returns 0 for the bad quantity; the one record counted next is the good one saved at the
  // start.
  EXPECT_EQ(SaveUrgentForSale(conn(), sale, 0, bad, actor_), 0);
  EXPECT_EQ(Count("select count(*) from UrgentFiles"), 1);
  // The return deletes only the record.
  EXPECT_TRUE(ReturnUrgent(conn(), id));
  EXPECT_EQ(Count("select count(*) from UrgentFiles"), 0);
  // The sales line outlives its urgent record, so the part is still on the sale after the return.
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", sale), 1);
}

// The urgent save and the receipt are all or nothing: a statement failing late (its table
// gone) leaves no line, record, supplier, receiving bill, payment or stock change behind.
TEST_P(SideTest, AFailingStepLeavesNothingOfAnUrgentSaveOrReceipt) {
  const QString sale = NewBill(BillType::Sale);
  UrgentInput in = Urgent("急件滤芯", 2, 60, 3, 40);
  in.ghdw = "新供应商";
  // Renaming the table makes the save fail at its urgent record. The name is put back before the
  // checks, since the second half of the test needs the table.
  conn().Exec("alter table UrgentFiles rename to UrgentFiles_away");
  EXPECT_THROW(SaveUrgentForSale(conn(), sale, 0, in, actor_), vcl::DbError);
  conn().Exec("alter table UrgentFiles_away rename to UrgentFiles");
  EXPECT_EQ(Count("select count(*) from SalesList"), 0);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '新供应商'"), 0);

  const qlonglong stock = AddStock({"JJ-1", "急件滤芯"}, 10, 30);
  const qlonglong id = UrgentIdOf(SaveUrgentForSale(conn(), sale, 0, in, actor_));
  // The payment of 50 matters: with nothing paid no row goes to Storage_M_History, and the missing
  // table would not make the receipt fail.
  ReceiptInput r = Receipt(in, "50");
  r.ghdw = "另一供应商";
  conn().Exec("alter table Storage_M_History rename to Storage_M_History_away");
  EXPECT_THROW(ReceiveUrgent(conn(), id, r, Params().cs_rkppbz, actor_), vcl::DbError);
  conn().Exec("alter table Storage_M_History_away rename to Storage_M_History");
  // Back at 10, so the 3 fetched were undone together with the bill, its lines and the new
  // supplier.
  EXPECT_DOUBLE_EQ(Qty(stock), 10);
  EXPECT_EQ(Count("select count(*) from Storage"), 0);
  EXPECT_EQ(Count("select count(*) from StorageList"), 0);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '另一供应商'"), 0);
  EXPECT_EQ(Text("select car_bs from UrgentFiles where id = :c", id), "1");
  // And the receipt goes through once the table is back.
  EXPECT_EQ(ReceiveUrgent(conn(), id, r, Params().cs_rkppbz, actor_).check, ReceiptCheck::Ok);
  EXPECT_DOUBLE_EQ(Qty(stock), 13);
}

// One urgent record received on one workstation while another returns it: either the
// receipt goes through, with its stock, bill and payment, and the return is refused, or the
// record is returned and nothing is received; never both.
TEST_P(SideTest, AnUrgentRecordReceivedAndReturnedAtOnceIsEitherReceivedOrReturned) {
  const qlonglong stock = AddStock({"JJ-1", "急件滤芯"}, 10, 30);
  int received = 0, returned = 0;
  for (int round = 0; round < 12; ++round) {
    const QString sale = NewBill(BillType::Sale);
    const UrgentInput in = Urgent("急件滤芯", 2, 60, 3, 40);
    const qlonglong id = UrgentIdOf(SaveUrgentForSale(conn(), sale, 0, in, actor_));
    // Stock and receiving bills pile up over the rounds, so each round measures from its own
    // starting point.
    const double before = Qty(stock);
    const int bills = Count("select count(*) from Storage");
    ReceiptResult receipt;
    bool back = false;
    // Each station works on its own connection and writes its own result variable, so the two
    // share nothing but the database. The returned list has one text per station, empty when that
    // station raised no error.
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0)
        receipt = ReceiveUrgent(own, id, Receipt(in, "50"), Params().cs_rkppbz, actor_);
      else
        back = ReturnUrgent(own, id);
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    const bool took = receipt.check == ReceiptCheck::Ok;
    // Comparing the two flags for inequality rules out both double success and double refusal.
    ASSERT_NE(took, back) << "round " << round << ": exactly one of receipt and return";
    received += took;
    returned += back;
    // A received record stays in the table in its new state, while a returned one is deleted.
    EXPECT_EQ(Count("select count(*) from UrgentFiles where id = :c", id), took ? 1 : 0) << "round " << round;
    EXPECT_DOUBLE_EQ(Qty(stock), took ? before + 3 : before) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Storage"), took ? bills + 1 : bills) << "round " << round;
    EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", receipt.storageCode), took ? 1 : 0);
  }
  // Who wins a round is left to timing, so the split is not checked, just that each of the 12
  // rounds had one winner.
  EXPECT_EQ(received + returned, 12);
}

// A sale carrying an urgent part completed on one workstation while another receives the
// part: both go through, and the part's stock is what was fetched less what was sold, once.
TEST_P(SideTest, AnUrgentPartReceivedWhileItsSaleIsCompletedIsTakenOnce) {
  for (const bool inStock : {false, true}) {
    for (int round = 0; round < 6; ++round) {
      // A round with a new part leaves a stock row behind. Without this delete the next round
      // would run as the case with stock.
      conn().Exec("delete from Stock where pjbm = 'JJ-1'");
      if (inStock) AddStock({"JJ-1", "急件滤芯"}, 10, 30);
      const QString sale = NewBill(BillType::Sale);
      const UrgentInput in = Urgent("急件滤芯", 2, 60, 3, 40);
      const qlonglong id = UrgentIdOf(SaveUrgentForSale(conn(), sale, 0, in, actor_));
      const HeadInput head = Head(sale, "城东汽修厂", true);
      ReceiptResult receipt;
      CompletionResult completion;
      const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
        if (s == 0)
          receipt = ReceiveUrgent(own, id, Receipt(in, "0"), Params().cs_rkppbz, actor_);
        else
          completion = CompleteBill(own, sale, BillType::Sale, false, head, Params().cs_rkppbz, actor_);
      });
      const std::string at = (inStock ? "in stock, round " : "new part, round ") + std::to_string(round);
      ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << at;
      ASSERT_EQ(receipt.check, ReceiptCheck::Ok) << at;
      ASSERT_TRUE(completion.refused.isEmpty()) << at;
      // In stock: 10 + 3 - 2 = 11; new part: 0 + 3 - 2 = 1. Summing by part code, with the row
      // count checked next, also reveals a second row made by the other station.
      EXPECT_DOUBLE_EQ(Num("select sum(rksl) from Stock where pjbm = 'JJ-1'"), (inStock ? 10 : 0) + 3 - 2) << at;
      EXPECT_EQ(Count("select count(*) from Stock where pjbm = 'JJ-1'"), 1) << at;
    }
  }
}

// An urgent part paid for on receipt while another workstation completes a paid receiving
// bill of the same part: both go through, with both payments and both quantities.
TEST_P(SideTest, AnUrgentReceiptAndAPaidReceivingBillAtOnceBothGoThrough) {
  for (int round = 0; round < 6; ++round) {
    conn().Exec("delete from Stock where pjbm = 'JJ-1'");
    AddStock({"JJ-1", "急件滤芯"}, 10, 30);
    const QString sale = NewBill(BillType::Sale);
    const UrgentInput in = Urgent("急件滤芯", 2, 60, 3, 40);
    const qlonglong id = UrgentIdOf(SaveUrgentForSale(conn(), sale, 0, in, actor_));
    // Receiving bills of earlier rounds stay in the table, so each round needs a number of its
    // own: RK-S0, RK-S1 and so on.
    const QString bill = QString("RK-S%1").arg(round);
    conn().Exec("insert into Storage (car_code, car_bs) values (:c, '0')", {{"c", bill}});
    conn().Exec("insert into StorageList (car_code, car_bs, pjbm, pjmc, ck, rksl, jhdj) "
                "values (:c, '0', 'JJ-1', '急件滤芯', '总仓库', 5, 30)",
                {{"c", bill}});
    const int payments = Count("select count(*) from Storage_M_History");
    ReceiptResult receipt;
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      if (s == 0) {
        receipt = ReceiveUrgent(own, id, Receipt(in, "50"), Params().cs_rkppbz, actor_);
        return;
      }
      rk::HeadValues h;
      h.rkrq = "2011-01-05";
      h.gys = "华北配件";
      h.jsfs = "现金";
      // The bill's line is 5 at 30, so 150 paid in full. The amount is not zero, so this station
      // writes a payment as well.
      h.C_pjje = h.C_yfje = h.C_sfje = 150;
      rk::CompleteBill(own, bill, rk::BillType::Receipt, rk::StockRules{}, h, {actor_.user, actor_.now, actor_.period});
    });
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    ASSERT_EQ(receipt.check, ReceiptCheck::Ok) << "round " << round;
    // 10 in stock, 3 from the urgent receipt and 5 from the bill make 18. The sale is not
    // completed here, so its 2 are not taken off.
    EXPECT_DOUBLE_EQ(Num("select sum(rksl) from Stock where pjbm = 'JJ-1'"), 10 + 3 + 5) << "round " << round;
    // One payment of 50 from the urgent receipt and one of 150 from the bill.
    EXPECT_EQ(Count("select count(*) from Storage_M_History"), payments + 2) << "round " << round;
  }
}

TEST_P(SideTest, LineDeleteAndVoidRemoveTheirUrgentRecords) {
  const QString sale = NewBill(BillType::Sale);
  const qlonglong a = SaveUrgentForSale(conn(), sale, 0, Urgent("急件一", 1, 10, 1, 5), actor_);
  SaveUrgentForSale(conn(), sale, 0, Urgent("急件二", 1, 10, 1, 5), actor_);
  const QString other = NewBill(BillType::Sale);
  SaveUrgentForSale(conn(), other, 0, Urgent("急件三", 1, 10, 1, 5), actor_);
  // Deleting a line takes the urgent record of that line alone; voiding then clears what is left
  // of the bill. The third record, on another sale, must survive both.
  DeleteLine(conn(), a, BillType::Sale, false);
  EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = :c", sale), 1);
  VoidBill(conn(), sale, actor_);
  EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = :c", sale), 0);
  EXPECT_EQ(Count("select count(*) from UrgentFiles"), 1);
}

TEST_P(SideTest, RepairUrgentPartsTakeStockOrMakeItAndGetTheirSlip) {
  repair::testing::StandInOrder order;
  // The order needs its head in Repair, because a save for an order without one is refused.
  conn().Exec("insert into Repair (car_code, car_bs) values (:c, '0')", {{"c", order.code}});
  const qlonglong stock = AddStock({"JJ-1", "急件滤芯"}, 5, 30);
  const qlonglong first = SaveUrgentForRepair(conn(), order, Urgent("急件滤芯", 2, 60, 2, 40), Params().cs_rkppbz, actor_);
  ASSERT_GT(first, 0);
  // 5 - 2 = 3 straight after saving. A repair takes the part at once, where a sale waits until it
  // is completed.
  EXPECT_DOUBLE_EQ(Qty(stock), 3);
  EXPECT_TRUE(order.slip.startsWith("LL"));
  EXPECT_EQ(order.materialFreshes, 1);
  // The line is issued from the start, in state 2 with its full quantity in sxsl, and carries the
  // slip number that was put into the order.
  EXPECT_EQ(Count("select count(*) from RepairSalesList where id = :c and car_bs = '2' and sxsl = 2 and hw = '*J*' "
                  "and car_glid = '" + QString::number(stock) + "' and ll_code = '" + order.slip + "'",
                  first),
            1);
  // The second save takes one more, 3 - 1 = 2, and must leave the line saved before it as it was.
  const qlonglong second = SaveUrgentForRepair(conn(), order, Urgent("急件滤芯", 1, 60, 1, 40), Params().cs_rkppbz, actor_);
  EXPECT_DOUBLE_EQ(Qty(stock), 2);
  EXPECT_EQ(Count("select count(*) from RepairSalesList where id = :c and sxsl = 1", second), 1);
  EXPECT_EQ(Count("select count(*) from RepairSalesList where id = :c and sxsl = 2", first), 1);

  // A part with no stock row gets one at minus the quantity; the receipt brings it up.
  UrgentInput other = Urgent("新急件", 2, 60, 3, 40);
  other.pjbm = "JJ-9";
  const qlonglong made = SaveUrgentForRepair(conn(), order, other, Params().cs_rkppbz, actor_);
  // A row made this way is recognised by the fixed values the save gives it: hw JJ, upper limit 50
  // and lower limit 1.
  const qlonglong row = qlonglong(Num("select id from Stock where pjbm = 'JJ-9' and hw = 'JJ' and kcsx = 50 and kcxx = 1"));
  ASSERT_GT(row, 0);
  EXPECT_DOUBLE_EQ(Qty(row), -2);
  EXPECT_EQ(Text("select car_glid from RepairSalesList where id = :c", made), QString::number(row));
  const qlonglong urgent = qlonglong(Num("select id from UrgentFiles where pjbm = 'JJ-9'"));
  EXPECT_EQ(Text("select car_code from UrgentFiles where id = :c", urgent), order.code);
  const ReceiptResult r = ReceiveUrgent(conn(), urgent, Receipt(other, "0"), Params().cs_rkppbz, actor_);
  EXPECT_EQ(r.stockId, row);
  // -2 + 3 = 1. The issue was already booked, so the receipt adds the whole fetched quantity to
  // the row that exists.
  EXPECT_DOUBLE_EQ(Qty(row), 1);

  // A returned quantity takes a "TL" slip.
  const QString issue = order.slip;
  // A negative quantity is a return. Its slip number replaces the issue slip held by the order.
  SaveUrgentForRepair(conn(), order, Urgent("急件滤芯", -1, 60, 0, 40), Params().cs_rkppbz, actor_);
  EXPECT_TRUE(order.slip.startsWith("TL"));
  EXPECT_NE(order.slip, issue);
}

// A save that fails after its slip number was drawn rolls the number back: the order must not
// keep it, or its next line would go out under a number another station draws again.
TEST_P(SideTest, ARepairUrgentPartThatFailsLeavesTheOrderWithoutASlipNumber) {
  repair::testing::StandInOrder order;
  conn().Exec("insert into Repair (car_code, car_bs) values (:c, '0')", {{"c", order.code}});
  AddStock({"JJ-1", "急件滤芯"}, 5, 30);
  // The trigger refuses the insert while the table stays in place. PostgreSQL needs a function for
  // the trigger to call, so two statements go in as a script; the other engine takes the refusal
  // inside the trigger itself.
  if (GetParam() == vcl::Engine::PostgreSQL) {
    conn().ExecScript(
        "create function refuse() returns trigger language plpgsql as $$ begin raise exception 'refused'; end $$;"
        "create trigger refuse_urgent before insert on UrgentFiles for each row execute function refuse()");
  } else {
    conn().Exec("create trigger refuse_urgent before insert on UrgentFiles begin select raise(abort, 'refused'); end");
  }
  EXPECT_THROW(SaveUrgentForRepair(conn(), order, Urgent("急件滤芯", 2, 60, 2, 40), Params().cs_rkppbz, actor_),
               vcl::DbError);
  // Rolling back the database does not reach the order object in memory, so the save has to clear
  // the number there itself.
  EXPECT_EQ(order.slip, "");
  EXPECT_EQ(Count("select count(*) from RepairSalesList"), 0);
  // PostgreSQL wants the table named when a trigger is dropped.
  conn().Exec("drop trigger refuse_urgent" + QString(GetParam() == vcl::Engine::PostgreSQL ? " on UrgentFiles" : ""));

  // The next save draws the number afresh; another order's line then gets the one after it.
  ASSERT_GT(SaveUrgentForRepair(conn(), order, Urgent("急件滤芯", 1, 60, 1, 40), Params().cs_rkppbz, actor_), 0);
  EXPECT_TRUE(order.slip.startsWith("LL"));
  repair::testing::StandInOrder other;
  // The two orders need different codes, or their lines would belong to the same order.
  other.code = order.code + "9";
  conn().Exec("insert into Repair (car_code, car_bs) values (:c, '0')", {{"c", other.code}});
  ASSERT_GT(SaveUrgentForRepair(conn(), other, Urgent("急件滤芯", 1, 60, 1, 40), Params().cs_rkppbz, actor_), 0);
  EXPECT_NE(other.slip, order.slip);
  // Two saved lines with two different slip numbers: neither order was given the other's.
  EXPECT_EQ(Count("select count(distinct ll_code) from RepairSalesList"), 2);
}

TEST_P(SideTest, ManualMaterialMovesNoStockAndPricesByBillingRule) {
  repair::testing::StandInOrder order;
  conn().Exec("insert into Repair (car_code, car_bs) values (:c, '0')", {{"c", order.code}});
  // Has the same code and name as the manual line, so a save that looked up stock would change
  // this quantity.
  const qlonglong stock = AddStock({"SG-1", "手工料"}, 5, 30);
  ManualInput in{"SG-1", "手工料", "轿车", "原厂", "个", "", "总仓库", "2", "12"};
  const qlonglong billing = SaveManualMaterial(conn(), order, in, true, actor_);
  // With the flag true the price goes to kddj and xsdj stays 0; with false, below, xsdj gets the
  // 12. The hand-typed mark is 1 here, while lines on a sale carry √.
  EXPECT_EQ(Count("select count(*) from RepairSalesList where id = :c and car_kdd = '1' and xsdj = 0 and kddj = 12 "
                  "and car_sglr = '1' and hw = '*J*'",
                  billing),
            1);
  const qlonglong priced = SaveManualMaterial(conn(), order, in, false, actor_);
  EXPECT_EQ(Count("select count(*) from RepairSalesList where id = :c and car_kdd = '0' and xsdj = 12", priced), 1);
  EXPECT_DOUBLE_EQ(Qty(stock), 5);
  EXPECT_EQ(Count("select count(*) from Attributes where pjmc = '手工料'"), 1);
  // The order's material list is refreshed once for each saved line.
  EXPECT_EQ(order.materialFreshes, 2);
}

// An urgent part or a manual material line for a repair order that another workstation
// voided or settled while the dialog was open: nothing is written and no stock is taken,
// unless the window has the settled order open for change.
TEST_P(SideTest, RepairSideLinesAreRefusedForAnOrderVoidedOrSettledElsewhere) {
  const qlonglong stock = AddStock({"JJ-1", "急件滤芯"}, 5, 30);
  const ManualInput manual{"SG-1", "手工料", "轿车", "原厂", "个", "", "总仓库", "2", "12"};
  struct Case {
    const char* state;  // the head's car_bs; empty: no head (voided)
    bool openForChange, saved;
  };
  // Keep the refused cases first. UrgentFiles is not emptied between cases, and the check that it
  // holds nothing for the order works because no earlier case has saved a record.
  for (const Case c : {Case{"", false, false}, Case{"2", false, false}, Case{"3", false, false},
                       Case{"2", true, true}, Case{"1", false, true}}) {
    const QString what = QString("state '%1', open for change %2").arg(c.state).arg(c.openForChange);
    // Clears the head and lines of the case before, so that the state comes from this case alone
    // and the line counts start at 0.
    conn().Exec("delete from Repair");
    conn().Exec("delete from RepairSalesList");
    repair::testing::StandInOrder order;
    // This mark tells the save that the window has the settled order open for change, which lifts
    // the refusal for state 2.
    if (c.openForChange) order.mark = "！";
    if (*c.state) conn().Exec("insert into Repair (car_code, car_bs) values (:c, :s)", {{"c", order.code}, {"s", c.state}});
    // Read anew for each case, because the saved ones use up stock: 5, then 3, then 1.
    const double before = Qty(stock);
    const qlonglong urgent =
        SaveUrgentForRepair(conn(), order, Urgent("急件滤芯", 2, 60, 2, 40), Params().cs_rkppbz, actor_);
    const qlonglong line = SaveManualMaterial(conn(), order, manual, false, actor_);
    if (c.saved) {
      EXPECT_GT(urgent, 0) << what.toStdString();
      EXPECT_GT(line, 0) << what.toStdString();
      // Two lines are saved but just the urgent part takes stock; the manual line moves none.
      EXPECT_DOUBLE_EQ(Qty(stock), before - 2) << what.toStdString();
      EXPECT_EQ(Count("select count(*) from RepairSalesList"), 2) << what.toStdString();
    } else {
      EXPECT_EQ(urgent, kOrderClosedElsewhere) << what.toStdString();
      EXPECT_EQ(line, kOrderClosedElsewhere) << what.toStdString();
      EXPECT_DOUBLE_EQ(Qty(stock), before) << what.toStdString();
      EXPECT_EQ(Count("select count(*) from RepairSalesList"), 0) << what.toStdString();
      EXPECT_EQ(Count("select count(*) from UrgentFiles where car_code = :c", order.code), 0) << what.toStdString();
    }
  }
}

TEST_P(SideTest, VoidLogKeepsEveryListedColumnAndDeletesOneEntryWhole) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 35);
  QStringList codes;
  for (int i = 0; i < 2; ++i) {
    const QString code = NewBill(BillType::Sale);
    Line(code, BillType::Sale, filter, 1, 35);
    // Set by SQL to a value of its own, so the log can be checked for having copied this column
    // too.
    conn().Exec("update SalesList set pjbm_dy = '打印码' where car_code = :c", {{"c", code}});
    // The first sale is paid and the second left owing, which is what the Owing filter below tells
    // apart.
    HeadInput h = Head(code, "城东汽修厂", i == 0);
    Complete(code, BillType::Sale, h);
    VoidBill(conn(), code, actor_);
    codes << code;
  }
  const QString reserved = NewBill(BillType::Sale);
  VoidBill(conn(), reserved, actor_);  // logged, never listed
  VoidLogFilter f;
  // The entry logged later is listed first.
  EXPECT_EQ(Codes(VoidLogList("XS", f)), (QStringList{codes[1], codes[0]}));
  f.paid = VoidLogFilter::Paid::Owing;
  EXPECT_EQ(Codes(VoidLogList("XS", f)), QStringList{codes[1]});
  EXPECT_EQ(Text("select lxdh from Sales_Log where car_code = :c", codes[0]), "13800000000");
  EXPECT_EQ(Text("select khmc_jm from Sales_Log where car_code = :c", codes[0]), "CDQXC");

  // The log lines hang on the entry's id through zf_glid. A bill number alone would not do, since
  // a voided number can be given to a later bill.
  const qlonglong entry = qlonglong(Num("select id from Sales_Log where car_code = :c", codes[0]));
  EXPECT_EQ(Rows(VoidLogLines(entry, codes[0])), 1);
  EXPECT_EQ(Count("select count(*) from SalesList_Log where zf_glid = :c and pjbm_dy = '打印码' and ck = '总仓库' "
                  "and sfhsp = '0' and oper_name = 'admin' and xsje = 35",
                  entry),
            1);
  DeleteVoidLogEntry(conn(), entry);
  EXPECT_EQ(Count("select count(*) from SalesList_Log where zf_glid = :c", entry), 0);
  // The other entry stays whole (a voided number is given again, so both may carry it).
  EXPECT_EQ(Count("select count(*) from Sales_Log where car_bs = '2'"), 1);
  EXPECT_EQ(Count("select count(*) from SalesList_Log l join Sales_Log h on h.id = l.zf_glid"), 1);
  // Each sale took 1 and its voiding put it back; deleting the log entry must not move stock
  // again.
  EXPECT_DOUBLE_EQ(Qty(filter), 10);
}

TEST_P(SideTest, ViewsJoinLinesToTheirHeads) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 35);
  const QString code = NewBill(BillType::Sale);
  Line(code, BillType::Sale, filter, 2, 35);
  Complete(code, BillType::Sale, Head(code, "城东汽修厂", true));
  // The repair side is written by SQL so that the combined view has one row from each source: one
  // sale line and one repair line make the 2 expected below.
  conn().Exec("insert into Repair (car_code, car_bs, khmc, wgrq) values ('WX-1', '2', '修车客户', '2011-01-05')");
  conn().Exec("insert into RepairSalesList (car_code, pjbm, pjmc, xssl, xsdj) values ('WX-1', 'R-1', '修理件', 1, 9)");
  EXPECT_EQ(Count("select count(*) from V_Sales where car_code = :c and car_bs = '2' and khmc = '城东汽修厂' and "
                  "xsje = 70 and Del = '0'",
                  code),
            1);
  EXPECT_EQ(Count("select count(*) from V_Sales_All"), 2);
  EXPECT_EQ(Text("select khmc from V_Sales_All where car_code = 'WX-1'"), "修车客户");
  // 2 sold at 35 less 2 bought at 20: 70 - 40 = 30.
  EXPECT_DOUBLE_EQ(Num("select C_lr from V_SalesList_union where car_code = :c", code), 30);
  EXPECT_EQ(Count("select count(*) from V_Sales_union_all where car_code = :c", code), 1);
}

TEST_P(SideTest, HistoryAndCombinedListsFollowKindsStatesAndTheHiddenRule) {
  const qlonglong filter = AddStock(kFilter, 10, 20, 35);
  // Makes a completed bill of the given type and day with one filter at 35. The day is set in the
  // head input because completing the bill writes the head.
  auto completed = [&](BillType type, const QString& day) {
    const QString code = NewBill(type);
    Line(code, type, filter, 1, 35);
    HeadInput h = Head(code, "城东汽修厂", true);
    h.xsrq = day;
    Complete(code, type, h);
    return code;
  };
  const QString sale = completed(BillType::Sale, "2011-01-05");
  const QString ret = completed(BillType::Return, "2011-01-04");
  const QString transfer = completed(BillType::Transfer, "2011-01-05");
  const QString held = NewBill(BillType::Sale);
  Line(held, BillType::Sale, filter, 1, 35);
  conn().Exec("insert into Repair (car_code, car_bs, khmc) values ('WX-20110105-001', '1', '修车客户')");
  conn().Exec("insert into RepairSalesList (car_code, pjbm, pjmc, xssl) values ('WX-20110105-001', 'R', '修理件', 1)");

  HistoryBillFilter b;
  EXPECT_EQ(Codes(HistoryBillList("XS", b, false)), QStringList{sale});
  // This list takes sales and returns but no transfers, and the return of 01-04 is expected before
  // the sale of 01-05. The held sale is missing from both lists, as it was not completed.
  EXPECT_EQ(Codes(HistoryBillList("CKLS", b, false)), (QStringList{ret, sale}));
  b.dates.to = "2011-01-04";
  EXPECT_EQ(Codes(HistoryBillList("CKLS", b, false)), QStringList{ret});
  b = {};
  HistoryLineFilter l;
  l.pjmc = "JYLQQ";  // initials of the part name
  EXPECT_EQ(Rows(HistoryLineList("CKLS", l, false)), 2);
  l.match = Match::Equal;
  // The leading part of the name would do for a partial match; an exact match wants all of it.
  l.pjmc = "机油";
  EXPECT_EQ(Rows(HistoryLineList("CKLS", l, false)), 0);

  // The combined query: no kind lists sales, returns and transfers (repair lines in any
  // state); chosen kinds narrow it.
  EXPECT_EQ(Rows(CombinedBillList({}, b, false)), 3);
  EXPECT_EQ(Codes(CombinedBillList({"调拨"}, b, false)), QStringList{transfer});
  HistoryLineFilter all;
  // The lines of the sale, the return and the transfer, plus the repair line although its order is
  // still in state 1. The held sale's line is left out.
  EXPECT_EQ(Rows(CombinedLineList({}, all, false)), 4);
  EXPECT_EQ(Codes(CombinedLineList({"维修"}, all, false)), QStringList{"WX-20110105-001"});

  // Hidden bills show only to a user who may see them.
  conn().Exec("update Sales set Del = '1' where car_code = :c", {{"c", sale}});
  EXPECT_EQ(Rows(CombinedBillList({"销售"}, b, false)), 0);
  EXPECT_EQ(Rows(CombinedBillList({"销售"}, b, true)), 1);
  EXPECT_EQ(Rows(CombinedLineList({"销售"}, all, false)), 0);
  // Asking for hidden bills does not give the right to see them: with the last argument false the
  // list stays empty.
  b.hidden = HiddenChoice::Hidden;
  EXPECT_EQ(Rows(HistoryBillList("XS", b, false)), 0);
  EXPECT_EQ(Rows(HistoryBillList("XS", b, true)), 1);

  // Deleting a completed bill's records reaches its archive copy and leaves stock alone.
  conn().Exec("insert into Sales_bak select * from Sales where car_code = :c", {{"c", ret}});
  conn().Exec("insert into SalesList_bak select * from SalesList where car_code = :c", {{"c", ret}});
  const double before = Qty(filter);
  DeleteCompletedBill(conn(), ret);
  DeleteCompletedBill(conn(), held);  // not completed: stays
  EXPECT_EQ(Count("select count(*) from V_Sales_union_all where car_code = :c", ret), 0);
  EXPECT_EQ(Count("select count(*) from V_SalesList_union where car_code = :c", ret), 0);
  EXPECT_EQ(Count("select count(*) from SalesList where car_code = :c", held), 1);
  // The deleted return had put one filter back into stock. That stays, because removing the record
  // does not undo the movement.
  EXPECT_DOUBLE_EQ(Qty(filter), before);
}

// Runs each test above once per engine and puts the engine into the test's name. GetParam() in the
// tests gives the engine of the current run.
INSTANTIATE_TEST_SUITE_P(Engines, SideTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::xs
