// The beauty bill after its checkout, on both engines: reopening gives back everything the
// checkout booked and the bill settles again; a used card sold on the bill stops it; void
// removes a held bill whole; the approval checks name, password and right; the prints lay
// out their payment lines and page length and print to PDF; and the history window runs a
// reopening through the approval dialog.
#include <gtest/gtest.h>
#include <QHeaderView>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "beauty_fixture.h"
#include "dealer/form_registry.h"
#include "dealer/fw/forms.h"
#include "dealer/fw/history_forms.h"
#include "dealer/params.h"
#include "dealer/password.h"
#include "dealer/rights.h"
#include "dealer/khgl/member_forms.h"
#include "report/preview.h"
#include "report/report.h"
#include "vcl/testing/stations.h"

namespace dealer::fw {
namespace {

// Builds bills on the fixture's database, settles, reopens or voids them, and reads the tables
// back to see what moved. SettledBill is the common start: it fills a member's bill with every
// kind of line and checks it out with the payment SettleInput works out, so a test can call
// SettleInput again to settle the same bill a second time. The walk-in pair does the same without
// card or password, and AddUser supplies the accounts the approval is tried with. The amounts
// asserted in the tests follow from SettledBill's lines, so a change there shifts expected points,
// balances and stock.
class BeautyHistoryTest : public testing::BeautyTest {
 protected:
  // A member's bill: a wash 80.00, a 10 + 2 wash card sold for 300.00, two waxes at 25.00
  // from stock and three uses of the member's counted card Z1; paid 330.00 in cash and
  // 100.00 from the stored value. Earns 43 points.
  QString SettledBill() {
    // The due amount is 80 + 10 x 30 + 2 x 25 = 430, and the two payments, 330 and 100, add up to
    // it. The two free uses of the wash card add nothing to the price, but they count among its 12
    // uses.
    const QString bill = NewMemberBill();
    AddService(bill, "S1", 80, 1);
    AddService(bill, "S3", 30, 0, "0", true, 10, 2);
    EXPECT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = bill, .quantityText = "2", .priceText = "25"}));
    // The use is only pending here: the 4 passed as what is left on Z1 drops to 1 at the checkout,
    // not when the line is added.
    EXPECT_FALSE(AddPendingUse(conn(), {.billCode = bill, .memberCode = "Z7", .itemCode = "S1", .cardCode = "Z1",
                                        .date = "2011-01-05", .usesText = "3", .left = 4}));
    EXPECT_FALSE(Checkout(conn(), SettleInput(bill)));
    return bill;
  }
  // Reads the bill's sums afresh on each call, so it has to be called after the lines are added.
  // The due amount is fixed at 430 and fits only the lines SettledBill adds.
  CheckoutInput SettleInput(const QString& bill) {
    const BillSums s = ReadBillSums(conn(), bill);
    CheckoutInput in = Input(bill, 430);
    in.productSales = s.productSales;
    in.productCost = s.productCost;
    in.pay[kCash] = 330;
    in.pay[kStoredValue] = 100;
    in.hasUses = true;
    return in;
  }
  // A walk-in bill and its checkout paid `due` in cash.
  QString NewWalkInBill() {
    return OpenBeautyBill(conn(), {.memberCode = kWalkInCode, .date = "2011-01-05", .plate = "粤X1"});
  }
  // Starts from the member's input and strips what ties it to a member: the card number and the
  // password are emptied and the code becomes the walk-in's.
  CheckoutInput WalkInInput(const QString& bill, Decimal due) {
    CheckoutInput in = Input(bill, due);
    in.cardNo.clear();
    in.memberCode = kWalkInCode;
    in.password.clear();
    return in;
  }
  // The name serves as both code and name, and the password is stored hashed because the approval
  // is given the plain text. Rights are one string of entries such as *qx2309@, joined by commas.
  void AddUser(const QString& name, const QString& password, const QString& rights, const char* enabled = "YES") {
    conn().Exec("insert into TableUsers (DM, MC, MM, SYXT_YESNO, GLY_YESNO, CJGLY_BS, QX) values (:dm, :mc, :mm, :en, "
                "'NO', '*N*', :qx)",
                {{"dm", name}, {"mc", name}, {"mm", HashPassword(password)}, {"en", enabled}, {"qx", rights}});
  }
};

TEST_P(BeautyHistoryTest, ReopeningGivesBackWhatTheCheckoutBookedAndTheBillSettlesAgain) {
  const QString bill = SettledBill();
  // 30 points paid with on the bill, as an earlier program wrote them, are on the member too.
  conn().Exec("update Sales set C_syjf = 30 where car_code = :c", {{"c", bill}});
  // Spending 30 points moves them from usable to used and leaves the total alone: the checkout
  // made it 143 earned and 143 usable, and now it is 143, 113 usable and 30 used.
  conn().Exec("update CustomerMember set syjf = 30, kyjf = kyjf - 30 where up_dm = 'Z7'");
  // Taken after the 30 points are written, so the comparison at the end covers them too.
  const QString before = Snapshot();
  // The member began with 500 stored and 4 uses on Z1; the checkout took 100 and 3.
  ASSERT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(400));
  ASSERT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(1));

  ReopenResult r;
  ASSERT_FALSE(ReopenBill(conn(), bill, &r));
  EXPECT_EQ(r.pointsBack, Decimal(43));
  EXPECT_EQ(r.storedValueBack, Decimal(100));
  EXPECT_EQ(r.cardsRemoved, 1);
  EXPECT_EQ(Dec("select rksl from Stock where id = :id", {{"id", wax_}}), Decimal(10));
  // The three uses return to the card as 1 + 3 = 4 left, and the used count goes down to 6, so the
  // card still totals 10.
  EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(4));
  EXPECT_EQ(Dec("select yycs from CustomerMember_ServiceList where up_dm = 'Z1'"), Decimal(6));
  // The card sold on the bill is deleted, not just emptied; settling again has to create it anew.
  EXPECT_EQ(Count("select count(*) from CustomerMember_ServiceList where car_code = :c", {{"c", bill}}), 0);
  EXPECT_EQ(Dec("select jf from CustomerMember where up_dm = 'Z7'"), Decimal(100));
  // Only the 43 points earned are taken back: 143 - 43 = 100 in total and 113 - 43 = 70 usable.
  // The 30 spent points stay spent, on the member and on the bill.
  EXPECT_EQ(Dec("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(70));
  EXPECT_EQ(Dec("select syjf from CustomerMember where up_dm = 'Z7'"), Decimal(30));
  EXPECT_EQ(Dec("select C_syjf from Sales where car_code = :c", {{"c", bill}}), Decimal(30));
  EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500));
  EXPECT_EQ(Count("select count(*) from Sales_Bill_History where car_code = :c", {{"c", bill}}), 0);
  // Three flags joined in one string: car_bs stays 1, while sel_jk, the settled flag, and sel_fp
  // are back to 0.
  EXPECT_EQ(One("select car_bs || sel_jk || sel_fp from Sales where car_code = :c", {{"c", bill}}), "100");
  // The amount due survives the reopening, while the payment columns summed next are cleared.
  EXPECT_EQ(Dec("select B_sq from Sales where car_code = :c", {{"c", bill}}), Decimal(430));
  EXPECT_EQ(Dec("select B_rmb + B_czjk + C_jkje + C_jf + C_zhje from Sales where car_code = :c", {{"c", bill}}),
            Decimal(0));
  // If the lowest and the highest flag are both 0, every line of the bill is 0, so one query
  // covers all the rows.
  EXPECT_EQ(One("select min(car_bs) || max(car_bs) from SalesList where car_code = :c", {{"c", bill}}), "00");
  EXPECT_EQ(One("select min(car_bs) || max(car_bs) from SalesServiceCustomer where car_code = :c", {{"c", bill}}), "00");
  // A reopened bill is not reopened twice.
  EXPECT_EQ(ReopenBill(conn(), bill).message, "单号：[" + bill + "]未结帐，不能退结！");

  // Settled again it books exactly what the first checkout did.
  ASSERT_FALSE(Checkout(conn(), SettleInput(bill)));
  // Equal snapshots show that nothing was left over from the first checkout and nothing was booked
  // twice.
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(Dec("select jf from CustomerMember where up_dm = 'Z7'"), Decimal(143));
  EXPECT_EQ(Dec("select kyjf from CustomerMember where up_dm = 'Z7'"), Decimal(113));
  EXPECT_EQ(Dec("select syjf from CustomerMember where up_dm = 'Z7'"), Decimal(30));
}

// One settled bill reopened on two workstations at once (the history open on each): the
// stored value, points, stock and counted-card uses come back once; the other is told.
TEST_P(BeautyHistoryTest, ABillReopenedOnTwoStationsAtOnceGivesBackOnce) {
  // Each round settles a new bill and races for it again, since a single round may happen to run
  // the two stations one after the other.
  for (int round = 0; round < 3; ++round) {
    const QString bill = SettledBill();
    // Balances are read after the checkout and compared as differences, so each round stands by
    // itself whatever the earlier ones left.
    const Decimal stored = Dec("select yck from CustomerMember where up_dm = 'Z7'");
    const Decimal points = Dec("select jf from CustomerMember where up_dm = 'Z7'");
    const Decimal wax = Dec("select rksl from Stock where id = :id", {{"id", wax_}});
    const Decimal uses = Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'");
    // One slot per station: each thread writes only its own element, so the array needs no lock.
    Refusal answers[2];
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
      answers[s] = ReopenBill(own, bill);
    });
    // One entry per station, and an empty string means it ran through without an error. A refused
    // reopening is an ordinary answer and does not show up here.
    ASSERT_EQ(failures, (std::vector<std::string>{"", ""})) << "round " << round;
    // A refusal converts to true, so unequal values mean that exactly one station reopened the
    // bill. Two equal answers would mean it was given back twice or not at all.
    ASSERT_NE(bool(answers[0]), bool(answers[1])) << "round " << round;
    EXPECT_EQ((answers[0] ? answers[0] : answers[1]).message, "单号：[" + bill + "]未结帐，不能退结！");
    // The gains are those of a single reopening: 100 stored value, 2 waxes and 3 uses back, and 43
    // points off. A second one slipping through would double them.
    EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), stored + 100) << "round " << round;
    EXPECT_EQ(Dec("select jf from CustomerMember where up_dm = 'Z7'"), points - 43) << "round " << round;
    EXPECT_EQ(Dec("select rksl from Stock where id = :id", {{"id", wax_}}), wax + 2) << "round " << round;
    EXPECT_EQ(Dec("select sycs from CustomerMember_ServiceList where up_dm = 'Z1'"), uses + 3) << "round " << round;
    // The next round sells from what is back.
    conn().Exec("delete from SalesServiceCustomer where car_code = :c", {{"c", bill}});
  }
}

TEST_P(BeautyHistoryTest, ACardSoldOnTheBillAndUsedSinceStopsTheReopeningWritingNothing) {
  const QString bill = SettledBill();
  // Marks one of the card's 12 uses as spent, leaving 11. The snapshot comes after this, so it
  // would show only what the refused reopening wrote.
  conn().Exec("update CustomerMember_ServiceList set yycs = 1, sycs = 11 where car_code = :c", {{"c", bill}});
  const QString before = Snapshot();
  EXPECT_EQ(ReopenBill(conn(), bill).message, "单号：[" + bill + "]开办的次数卡已经消费，不能退结！");
  EXPECT_EQ(Snapshot(), before);
  // The settled flag is still set, so the bill can be reopened later if the card's use is taken
  // back.
  EXPECT_EQ(One("select sel_jk from Sales where car_code = :c", {{"c", bill}}), "1");
  EXPECT_EQ(ReopenBill(conn(), "LS9-NONE").message, "单号：[LS9-NONE]不存在！");
}

TEST_P(BeautyHistoryTest, AReopenedBillOfAWalkInTouchesNoMemberAndStockNotCountedStaysPut) {
  const QString bill = NewWalkInBill();
  ASSERT_FALSE(AddProductLine(conn(), {.stockId = scent_, .billCode = bill, .quantityText = "1", .priceText = "20"}));
  ASSERT_FALSE(Checkout(conn(), WalkInInput(bill, 20)));
  // Sums over all members rather than one row, so a booking against any single member by mistake
  // would change the string.
  const QString members = One("select sum(yck) || '/' || sum(jf) from CustomerMember");
  ASSERT_FALSE(ReopenBill(conn(), bill));
  EXPECT_EQ(One("select sum(yck) || '/' || sum(jf) from CustomerMember"), members);
  // The scent is sold although its stock is 0, and it stays at 0: neither the sale nor the
  // reopening counts it, otherwise it would read -1 or 1.
  EXPECT_EQ(Dec("select rksl from Stock where id = :id", {{"id", scent_}}), Decimal(0));
}

// The "不计库存" flag as the parts edit form writes it ("True"/"False"), as older rows hold it
// ("1"/"0") and as new rows leave it (""): a part not counted moves no stock at the checkout
// or the reopen, the way the repair orders treat it.
TEST_P(BeautyHistoryTest, PartsNotCountedMoveNoStockWhateverFormTheirFlagTakes) {
  const struct {
    const char* flag;
    bool counted;
  } cases[] = {{"True", false}, {"1", false}, {"False", true}, {"0", true}, {"", true}};
  // Each flag gets its own part with 10 in stock and a bill selling 3. A counted part goes 10, 7,
  // 10 and an uncounted one stays at 10. A reopening that ignored the flag would lift the
  // uncounted part to 13.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("sel_kc '") + c.flag + "'");
    conn().Exec("insert into Stock (pjbm, pjmc, dw, rksl, jhdj, lsdj, sel_kc) values ('F01', '玻璃水', '瓶', 10, 5, "
                "20, :kc)",
                {{"kc", c.flag}});
    // The part inserted last has the highest id. The row is deleted at the end of each pass, so
    // the parts sharing the code F01 never stand side by side.
    const qlonglong part = One("select max(id) from Stock").toLongLong();
    const QString stock = "select rksl from Stock where id = " + QString::number(part);
    const QString bill = NewWalkInBill();
    ASSERT_FALSE(AddProductLine(conn(), {.stockId = part, .billCode = bill, .quantityText = "3", .priceText = "20"}));
    ASSERT_FALSE(Checkout(conn(), WalkInInput(bill, 60)));
    EXPECT_EQ(Dec(stock), Decimal(c.counted ? 7 : 10));
    ASSERT_FALSE(ReopenBill(conn(), bill));
    EXPECT_EQ(Dec(stock), Decimal(10));
    conn().Exec("delete from Stock where id = :id", {{"id", part}});
  }
}

TEST_P(BeautyHistoryTest, VoidRemovesAHeldBillWholeAndRefusesASettledOne) {
  const QString held = NewMemberBill();
  AddService(held, "S1", 80, 1);
  AddWaxAndUse(held, "1");
  // A fatal failure inside the helper returns only from the helper, so the test has to stop itself
  // before voiding a bill that is only half filled.
  if (HasFatalFailure()) return;
  ASSERT_FALSE(VoidHeldBill(conn(), held));
  // Table names cannot be bound as parameters, so they are put into the text; the bill code is
  // bound.
  for (const char* table : {"Sales", "SalesList", "SalesServiceItem", "SalesServiceCustomer"})
    EXPECT_EQ(Count(QString("select count(*) from %1 where car_code = :c").arg(table), {{"c", held}}), 0) << table;
  // Lines on a held bill have not touched the stock yet, so voiding leaves it at 10. Adding the
  // quantity back here would create stock.
  EXPECT_EQ(Dec("select rksl from Stock where id = :id", {{"id", wax_}}), Decimal(10));

  const QString settled = SettledBill();
  const QString before = Snapshot();
  EXPECT_EQ(VoidHeldBill(conn(), settled).message, "单号：[" + settled + "]已结帐，不能作废！");
  EXPECT_EQ(Snapshot(), before);
}

TEST_P(BeautyHistoryTest, TheApprovalWantsAnEnabledUserWithTheRightAndHisPassword) {
  // The quote and the brackets in the name show that it is matched as plain text. The other two
  // users each lack one thing: clerk has no *qx2309@, and gone has it but is disabled.
  AddUser("王'[经理]", "s3cret", "*qx2308@,*qx2309@");
  AddUser("clerk", "pw", "*qx2308@");
  AddUser("gone", "pw", "*qx2309@", "NO");
  // One message covers an unknown user, a wrong password, a disabled account and a missing right,
  // so the answer does not tell which of them it was.
  const QString wrong = "您输入的用户或密码不正确或没有权限退结";
  struct Case {
    const char *user, *password;
    QString message;
  } cases[] = {
      {"", "x", "【用户】不能为空！"},   {"clerk", "", "【密码】不能为空！"},
      {"王'[经理]", "S3CRET", wrong},    {"王'[经理]", "' or '1'='1", wrong},
      {"clerk", "pw", wrong},            {"gone", "pw", wrong},
      {"nobody", "pw", wrong},           {"王'[经理]", "s3cret", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ApproveReopening(conn(), c.user, c.password).message, c.message) << c.user << "/" << c.password;
  // Without the right test (another opener) the clerk's own password suffices.
  EXPECT_FALSE(ApproveReopening(conn(), "clerk", "pw", false));
}

TEST(BeautyBillPrintTest, PaymentLinesPrintTimeFooterAndBalancesStepDownFromTheSettlementLabel) {
  // The six amounts go in by position. The mixed case below shows the first as cash, the third as
  // stored value, the fourth as on account and the fifth as hospitality.
  const BillPrintLayout cash = LayoutBillPayments({Decimal(130), 0, 0, 0, 0, 0});
  ASSERT_EQ(cash.lines.size(), 1);
  EXPECT_EQ(cash.lines[0].text, "[现金] 130.00");
  EXPECT_EQ(cash.lines[0].offset, 20);
  // Offsets grow by 20 per printed line: with one payment at 20 the print time stands at 40 and
  // the footer at 60. With no payment the print time moves up to 20.
  EXPECT_EQ(cash.printTimeOffset, 40);
  EXPECT_EQ(cash.footerOffset, 60);
  EXPECT_EQ(cash.extraLength, 8);
  EXPECT_FALSE(cash.storedValue);

  const BillPrintLayout none = LayoutBillPayments({});
  EXPECT_TRUE(none.lines.isEmpty());
  EXPECT_EQ(none.printTimeOffset, 20);

  // Cash and stored value, then on account and hospitality: the print order, not the screen's.
  const BillPrintLayout mixed = LayoutBillPayments({Decimal(10), 0, Decimal(20), Decimal(5), Decimal(1), 0});
  QStringList texts;
  for (const BillPaymentLine& l : mixed.lines) texts << l.text + "@" + QString::number(l.offset);
  EXPECT_EQ(texts, QStringList({"[现金] 10.00@20", "[充值卡] 20.00@40", "[挂帐] 5.00@60", "[业务接待] 1.00@80"}));
  EXPECT_TRUE(mixed.storedValue);
  // The three balances stand 22 apart and are placed only because stored value is among the
  // payments.
  EXPECT_EQ(mixed.balanceOffsets, (std::array<int, 3>{154, 176, 198}));

  // 190 + extra + lines * h + cs_print_cz: the receipt is 5.3 mm longer per line.
  EXPECT_EQ(BillPageLengthMm(false, 4, 8, 25).ToString(1), "244.2");
  EXPECT_EQ((BillPageLengthMm(true, 4, 8, 25) - BillPageLengthMm(false, 4, 8, 25)).ToString(1), "21.2");
}

TEST_P(BeautyHistoryTest, BothFormsPrintTheBillToPdfWithItsLinesAndBalances) {
  const QString bill = SettledBill();
  QTemporaryDir dir;
  // The style name in the parameters decides which of the two forms is built, so the same bill
  // goes through both with the same expected texts.
  for (const char* style : {"pos58小票打印", "A4"}) {
    MutableParams().cs_mr_dyys = style;
    MutableParams().cs_print_cz = 25;
    BillPrintData d;
    ASSERT_TRUE(ReadBillPrint(conn(), bill, &d));
    report::Report rep;
    BuildBillPrint(conn(), d, &rep);
    ASSERT_EQ(rep.PageCount(), 1) << style;
    const QString all = rep.Pages()[0].Texts().join("|");
    for (const QString& want : {"单号:" + bill, QString("会员卡号:8001"), QString("*精洗"), QString("洗车卡"),
                                QString("车蜡"), QString("[现金] 330.00"), QString("[充值卡] 100.00"),
                                QString("上次余额:500.00"), QString("本次余额:400.00"), QString("实收金额: 430.00")})
      EXPECT_TRUE(all.contains(want)) << style << ": " << want.toStdString() << " in " << all.toStdString();
    // Lines are numbered on through services, products and uses: 1, 2 / 3 / 4.
    EXPECT_TRUE(all.contains("|4|")) << all.toStdString();
    const bool receipt = QString(style) == "pos58小票打印";
    // Four lines, two services, one product and one use, give 42.4 + 190 + 12 + 25 = 269.4 mm on
    // the receipt and 248.2 mm on the wide form.
    EXPECT_NEAR(rep.Pages()[0].size.height(), (receipt ? 10.6 : 5.3) * 4 + 190 + 12 + 25, 0.01) << style;
    const QString pdf = dir.filePath(QString(receipt ? "narrow" : "wide") + ".pdf");
    ASSERT_TRUE(rep.ExportToPdf(pdf));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(5) == "%PDF-");
    // When the variable names a folder, the PDFs are kept there to be looked at, since the
    // temporary folder goes away with the test. QFile::copy does not overwrite, so an older copy
    // stays in place.
    if (const QByteArray keep = qgetenv("BEAUTY_PRINT_DIR"); !keep.isEmpty())
      QFile::copy(pdf, QString::fromUtf8(keep) + "/" + QFileInfo(pdf).fileName());
  }
  // Through the installed printer routine, as the checkout's print question calls it.
  report::PrintOptions toFile;
  toFile.outputFile = dir.filePath("installed.pdf");
  // The options are shared state that the installed routine picks up when it prints. They are
  // reset after the call, so that the next block no longer prints to a file and meets the missing
  // printer.
  SetBillPrintOptions(toFile);
  InstallBillPrinter();
  ASSERT_TRUE(InstalledBillPrinter());
  InstalledBillPrinter()(bill);
  EXPECT_TRUE(QFile::exists(dir.filePath("installed.pdf")));
  SetBillPrintOptions({});
  // Without a printer: the receipts' question, and on 是 the preview, which exports a PDF.
  {
    int previews = 0;
    // Runs for the dialog that opens while the hook is in scope. The count checked afterwards
    // matters: without it, a preview that never opened would pass unnoticed.
    report::ScopedDialogHook hook([&](QDialog& dlg) {
      auto* p = dynamic_cast<report::PreviewDialog*>(&dlg);
      ASSERT_NE(p, nullptr);
      EXPECT_TRUE(p->Action("导出PDF")->isEnabled());
      ++previews;
    });
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    InstalledBillPrinter()(bill);
    EXPECT_EQ(answers.Texts(), QStringList{khgl::kNoPrinterReceiptQuestion});
    EXPECT_EQ(previews, 1);
  }
  // The installed routine outlives the test object, so it is cleared for the tests that follow.
  SetBillPrinter({});
}

TEST_P(BeautyHistoryTest, TheListFiltersBindTheirValues) {
  const QString settled = SettledBill();
  const QString held = NewMemberBill();
  // Runs the filter the way the window does: HistorySql returns the text and fills the parameters,
  // and both must go to the same query.
  auto codes = [&](const HistoryFilter& f) {
    vcl::Params p;
    vcl::Query q(conn());
    q.SetSQL(HistorySql(f, &p)).Bind(p);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.FieldByName("car_code").AsString();
    return out;
  };
  // An empty filter means held bills only, not all bills.
  EXPECT_EQ(codes({}), QStringList{held});
  EXPECT_EQ(codes({.state = HistoryFilter::State::Settled}), QStringList{settled});
  EXPECT_EQ(codes({.state = HistoryFilter::State::All}), QStringList({held, settled}));
  // The card is 8001: exact matching finds nothing for 800, while the default matches part of the
  // number and finds both bills.
  EXPECT_EQ(codes({.state = HistoryFilter::State::All, .cardNo = "800", .exact = true}), QStringList());
  EXPECT_EQ(codes({.state = HistoryFilter::State::All, .cardNo = "800"}).size(), 2);
  EXPECT_EQ(codes({.state = HistoryFilter::State::All, .plate = "x' or '1'='1"}), QStringList());
  EXPECT_EQ(codes({.state = HistoryFilter::State::All, .dateFrom = "2011-01-06"}), QStringList());
  // The end date is included, since both bills are dated the 5th.
  EXPECT_EQ(codes({.state = HistoryFilter::State::All, .dateFrom = "2011-01-01", .dateTo = "2011-01-05"}).size(), 2);
}

TEST_P(BeautyHistoryTest, TheQueryPagesListTheirLinesAndMatchByTheirRules) {
  const QString settled = SettledBill();
  const QString held = NewMemberBill();
  AddService(held, "S3", 30, 0, "0", true, 5, 0);  // a card opened on a bill not settled yet
  // Puts every service line on one known day, so the date filter further down has a fixed result.
  conn().Exec("update SalesServiceItem set rq = '2011-01-05'");
  auto rows = [&](QueryPage page, const QueryFilter& f, const char* column) {
    vcl::Params p;
    vcl::Query q(conn());
    q.SetSQL(QuerySql(conn(), page, f, &p)).Bind(p);
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.FieldByName(column).AsString();
    return out;
  };
  // The wash card sold on the bill is a service line too, but it is left out here and listed on
  // the page of opened cards.
  EXPECT_EQ(rows(QueryPage::Services, {}, "xmmc"), QStringList{"精洗"});
  // Cards count from the moment they are on a bill, settled or not. The number shown is the uses
  // paid for: 10, without the 2 free ones.
  EXPECT_EQ(rows(QueryPage::CardsOpened, {}, "xmmcN"), QStringList({"洗车卡/5次", "洗车卡/10次"}));
  EXPECT_EQ(rows(QueryPage::CardsOpened, {.billCode = held.left(6), .exact = true}, "car_code"), QStringList());
  EXPECT_EQ(rows(QueryPage::CardsOpened, {.billCode = held, .exact = true}, "car_code"), QStringList{held});
  EXPECT_EQ(rows(QueryPage::CardsOpened, {.dateFrom = "2011-01-06"}, "car_code"), QStringList());
  EXPECT_EQ(rows(QueryPage::Uses, {}, "xmmcN"), QStringList{"精洗/10次"});
  EXPECT_EQ(rows(QueryPage::Uses, {.cardNo = "800"}, "xssl"), QStringList{"3"});
  // Part codes start with the text; names match the name or its initials.
  EXPECT_EQ(rows(QueryPage::Products, {.partCode = "C0"}, "pjmc"), QStringList{"车蜡"});
  EXPECT_EQ(rows(QueryPage::Products, {.partCode = "01"}, "pjmc"), QStringList());
  EXPECT_EQ(rows(QueryPage::Products, {.partName = "CL"}, "pjmc"), QStringList{"车蜡"});
  // A percent sign is looked for as typed; taken as a wildcard it would list every product.
  EXPECT_EQ(rows(QueryPage::Products, {.partName = "%"}, "pjmc"), QStringList());
  EXPECT_EQ(rows(QueryPage::Products, {.plate = "x' or '1'='1"}, "pjmc"), QStringList());

  const qlonglong line = conn().Scalar("select id from SalesServiceItem where car_code = :c and updm_xmid = 'S1'",
                                       {{"c", settled}}).toLongLong();
  // Returns whether a line was changed, so the unknown id below gives false. It works on a line of
  // a settled bill as well.
  EXPECT_TRUE(SetServiceLineWorker(conn(), line, "小李"));
  EXPECT_EQ(rows(QueryPage::Services, {.handler = "小李", .exact = true}, "xmmc"), QStringList{"精洗"});
  EXPECT_FALSE(SetServiceLineWorker(conn(), 999999, "小李"));
}

class BeautyHistoryWindowTest : public BeautyHistoryTest {
 protected:
  // The database has to be set up before the forms are registered, and the print routine is
  // cleared before the database goes down.
  void SetUp() override {
    BeautyHistoryTest::SetUp();
    RegisterForms();
  }
  void TearDown() override {
    SetBillPrinter({});
    BeautyHistoryTest::TearDown();
  }
};

TEST_P(BeautyHistoryWindowTest, TheHistoryReopensASettledBillOnlyAfterApproval) {
  AddUser("boss", "pw", "*qx2309@");
  const QString bill = SettledBill();
  BillHistoryForm h;
  // The tag is set before Prepare, which chooses the starting filter from it. The state and both
  // dates are then widened by hand, and the list must be read again before the bill can be found.
  h.CallerTag = "WXD_LSCX";  // settled bills of today: the bill date is the 5th
  h.Prepare();
  h.R_qb->setChecked(true);
  h.rq1.tick->setChecked(false);
  h.rq2.tick->setChecked(false);
  h.Btn_ckdhClick();
  ASSERT_TRUE(h.SelectBill(bill));
  EXPECT_TRUE(h.Btn_jz->isEnabled());
  EXPECT_TRUE(h.Btn_jd->isEnabled());
  EXPECT_FALSE(h.Btn_sc->isEnabled());
  EXPECT_EQ(h.Query_dhmx.RecordCount(), 1);
  // The two service rows are the wash and the card sold; the card's use is in its own list.
  EXPECT_EQ(h.Query_fwmx.RecordCount(), 2);
  EXPECT_EQ(h.Query_xf.RecordCount(), 1);
  h.show();
  if (const QByteArray keep = qgetenv("BEAUTY_PRINT_DIR"); !keep.isEmpty())
    h.grab().save(QString::fromUtf8(keep) + "/history.png");

  // A wrong password keeps the dialog open and the bill settled.
  ReopenApprovalForm a(&h);
  a.CallerTag = "Form_xs_xsd_pos_bill_lscx";
  a.soft_user->setEditText("boss");
  a.soft_pwd->setText("nope");
  {
    vcl::ScopedMessageAnswers answers;
    // Confirm is called directly, so no modal loop runs; its return value tells whether the dialog
    // would close.
    EXPECT_FALSE(a.Confirm());
    EXPECT_EQ(answers.Texts(), QStringList{"您输入的用户或密码不正确或没有权限退结"});
  }
  // Only the password is emptied after a failure. The user name stays, which is why just the
  // password is entered again.
  EXPECT_TRUE(a.soft_pwd->text().isEmpty());
  EXPECT_EQ(One("select sel_jk from Sales where car_code = :c", {{"c", bill}}), "1");
  a.soft_pwd->setText("pw");
  {
    vcl::ScopedMessageAnswers answers;
    EXPECT_TRUE(a.Confirm());
    EXPECT_EQ(answers.Texts(), QStringList{"退结成功,原单据退结到未结帐状态！"});
  }
  EXPECT_TRUE(h.ReopenApproved.isEmpty());
  EXPECT_EQ(One("select sel_jk from Sales where car_code = :c", {{"c", bill}}), "0");
  EXPECT_EQ(Dec("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(500));
  // The list follows: the bill is held now, so void and edit apply to it.
  ASSERT_TRUE(h.SelectBill(bill));
  // The buttons follow the row's state: reopening is for settled bills and void for held ones, so
  // the two are swapped after the approval.
  EXPECT_FALSE(h.Btn_jz->isEnabled());
  EXPECT_TRUE(h.Btn_sc->isEnabled());
  {
    // Void asks before it acts, and Yes answers that question. The success message is the last
    // text, after the question.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    h.Btn_scClick();
    EXPECT_EQ(answers.Texts().last(), "作废成功！");
  }
  EXPECT_EQ(Count("select count(*) from Sales where car_code = :c", {{"c", bill}}), 0);
}

TEST_P(BeautyHistoryWindowTest, AUserWithoutTheVoidRightNeverGetsVoid) {
  // The rights are put in place before the form is created. The bill is held, so only the missing
  // right can keep void disabled, and the edit button staying enabled shows that the rest still
  // works.
  MutableLogin().CurUserRights = RightsWithout({"qx2304"});
  const QString held = NewMemberBill();
  BillHistoryForm h;
  h.Prepare();
  ASSERT_TRUE(h.SelectBill(held));
  EXPECT_FALSE(h.Btn_sc->isEnabled());
  EXPECT_TRUE(h.Btn_xg->isEnabled());
}

TEST_P(BeautyHistoryWindowTest, ATitleClickReadsTheBillsAgainAndTheRowStateFollows) {
  const QString first = NewMemberBill();
  BillHistoryForm h;
  h.Prepare();
  h.R_qb->setChecked(true);  // every bill of any day
  for (forms::DatePick* d : {&h.rq1, &h.rq2}) d->tick->setChecked(false);
  h.Btn_ckdhClick();
  ASSERT_EQ(h.Query_dh.RecordCount(), 1);
  // Another bill, and the first settled at another counter, after the list was read.
  const QString late = NewMemberBill();
  conn().Exec("update Sales set sel_jk = '1' where car_code = :c", {{"c", first}});
  // Emitting the header's signal has the effect of a click on that column's title.
  emit h.GridEh_dh->horizontalHeader()->sectionClicked(h.GridEh_dh->FindColumn("car_code"));
  // Two rows instead of one show that the click queried the database again rather than reordering
  // what was loaded.
  ASSERT_EQ(h.Query_dh.RecordCount(), 2);
  QStringList shown;
  for (int r = 0; r < 2; ++r) shown << h.GridEh_dh->Model()->FieldValue(r, "car_code").toString();
  EXPECT_EQ(shown, (QStringList{std::min(first, late), std::max(first, late)}));
  // The grid is sorted, so the row on screen has to be mapped to the row of the source before it
  // can be selected.
  h.GridEh_dh->SetCurrentSourceRow(h.GridEh_dh->Model()->SourceRow(shown.indexOf(first)));
  EXPECT_FALSE(h.Btn_sc->isEnabled());  // settled now: no void
  EXPECT_TRUE(h.Btn_jz->isEnabled());
  // The product lines sort their own rows.
  h.C_mx->setChecked(true);
  h.SelectBill(late);
  EXPECT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = late, .quantityText = "3", .priceText = "25"}));
  EXPECT_FALSE(AddProductLine(conn(), {.stockId = wax_, .billCode = late, .quantityText = "1", .priceText = "25"}));
  // Both lines were added after the bill was selected, so finding two of them shows that this
  // click reads again too. Ascending order puts quantity 1 before 3.
  emit h.GridEh_dhmx->horizontalHeader()->sectionClicked(h.GridEh_dhmx->FindColumn("xssl"));
  ASSERT_EQ(h.Query_dhmx.RecordCount(), 2);
  EXPECT_EQ(h.GridEh_dhmx->Model()->FieldValue(0, "xssl").toDouble(), 1.0);
}

TEST_P(BeautyHistoryWindowTest, TheCommissionReportSumsSettledServiceLinesAndHandsItsPeriodOver) {
  conn().Exec("delete from CA_Data_SalesMan");
  // 王一 is entered twice as a handler and must still give one row with his sum counted once. 赵五 has
  // another kind and must not appear.
  conn().Exec("insert into CA_Data_SalesMan (lx, bh, mc) values ('经手人', '1', '王一'), ('经手人', '2', '王二'), "
              "('经手人', '3', '李三'), ('经手人', '4', '王一'), ('美容师', '5', '赵五')");
  const QString settled = NewMemberBill(), held = NewMemberBill();
  conn().Exec("update Sales set sel_jk = '1' where car_code = :c", {{"c", settled}});
  auto line = [&](const QString& bill, const char* worker, const char* day, const char* tcje, const char* card) {
    conn().Exec("insert into SalesServiceItem (car_code, updm_khid, updm_xmid, rq, xssl, gzr, tcje, sel_bk) values "
                "(:c, 'Z7', 'S1', :d, 1, :g, :t, :bk)",
                {{"c", bill}, {"d", day}, {"g", worker}, {"t", tcje}, {"bk", card}});
  };
  line(settled, "王一", "2011-01-05", "12.5", "0");
  line(settled, "王一", "2011-01-06", "7.5", "0");
  line(settled, "王一", "2011-01-05", "100", "1");  // a counted card sold: no commission
  line(held, "王二", "2011-01-05", "30", "0");      // not settled
  line(settled, "赵五", "2011-01-05", "9", "0");    // not a handler
  CommissionReportForm f;
  f.FormShow();  // today: every handler, no sum
  // Four handler entries give three rows. The count is checked here because the map built below is
  // keyed by name and would hide a duplicate.
  ASSERT_EQ(f.Query_list.RecordCount(), 3);
  auto sums = [&] {
    QMap<QString, QString> out;
    for (int r = 0; r < f.Query_list.RecordCount(); ++r) {
      // A handler without commission has a null sum, shown as an empty string to keep it apart
      // from a real zero.
      const QVariant v = f.Query_list.Value(r, 1);
      out.insert(f.Query_list.Value(r, 0).toString(), v.isNull() ? "" : QString::number(v.toDouble()));
    }
    return out;
  };
  EXPECT_EQ(sums(), (QMap<QString, QString>{{"王一", ""}, {"王二", ""}, {"李三", ""}}));
  struct Case {
    const char *from, *to, *handler;
    bool exact;
    QMap<QString, QString> expected;
  } cases[] = {
      {"2011-01-01", "2011-01-31", "", false, {{"王一", "20"}, {"王二", ""}, {"李三", ""}}},
      {"2011-01-05", nullptr, "", false, {{"王一", "12.5"}, {"王二", ""}, {"李三", ""}}},  // that day only
      {nullptr, "2011-01-05", "王", false, {{"王一", "12.5"}, {"王二", ""}}},
      {nullptr, nullptr, "王", true, {}},
      {nullptr, nullptr, "王一", true, {{"王一", "20"}}},
      {nullptr, nullptr, "%", false, {}},  // as typed
  };
  // With both dates the range is inclusive and 王一 gets 12.5 + 7.5 = 20. With one date only that
  // day counts, giving 12.5, and with none all days count.
  for (const Case& c : cases) {
    f.rq1.tick->setChecked(c.from != nullptr);
    f.rq2.tick->setChecked(c.to != nullptr);
    // An unticked date keeps the value of the case before, so these cases also show that the tick
    // alone decides whether a date is used.
    if (c.from) f.rq1.date->setDate(QDate::fromString(c.from, "yyyy-MM-dd"));
    if (c.to) f.rq2.date->setDate(QDate::fromString(c.to, "yyyy-MM-dd"));
    f.ywy->setEditText(QString::fromUtf8(c.handler));
    (c.exact ? f.R_jq : f.R_mh)->setChecked(true);
    f.Btn_cxClick();
    EXPECT_EQ(sums(), c.expected) << c.from << " " << c.to << " " << c.handler;
  }
  if (const QByteArray keep = qgetenv("BEAUTY_PRINT_DIR"); !keep.isEmpty()) {
    f.rq1.tick->setChecked(true);
    f.rq2.tick->setChecked(true);
    f.rq1.date->setDate(QDate(2011, 1, 1));
    f.rq2.date->setDate(QDate(2011, 1, 31));
    f.ywy->setEditText(QString());
    f.Btn_cxClick();
    f.show();
    f.grab().save(QString::fromUtf8(keep) + "/commission.png");
  }
  // The drill-down: the selected handler and both dates, ticked or not.
  OpenRequest seen;
  // Takes the place of the real window and keeps the request it is opened with. It refers to a
  // local variable, so it has to be unregistered before the test ends.
  RegisterForm("TForm_xs_xsd_pos_bill_lscx_mx", [&](const OpenRequest& r) { seen = r; });
  f.ywy->setEditText("王一");
  f.rq1.date->setDate(QDate(2011, 1, 1));
  f.rq1.tick->setChecked(true);
  f.rq2.date->setDate(QDate(2011, 1, 31));
  f.rq2.tick->setChecked(false);
  f.Btn_cxClick();
  f.Btn_mxClick();
  UnregisterForm("TForm_xs_xsd_pos_bill_lscx_mx");
  EXPECT_EQ(seen.callerTag, "Form_bb_tc");
  EXPECT_EQ(seen.page, 0);
  // The end date is handed over although its tick is off, and the worker comes from the selected
  // row.
  EXPECT_EQ(seen.extra, (QMap<QString, QString>{{"rq1", "2011-01-01"}, {"rq2", "2011-01-31"}, {"gzr", "王一"}}));
}

TEST_P(BeautyHistoryWindowTest, TheQueryWindowOpensOnItsPageAndTheCommissionReportsPeriod) {
  SettledBill();
  conn().Exec("update Sales set xsrq = '2011-01-05'");
  // Opened from the menu: today's lines only (the bill is of 2011).
  BeautyQueryForm f;
  f.ShowPage(0);
  EXPECT_EQ(f.PageAt(0).query->RecordCount(), 0);
  // Opened by the commission report: its period and worker stay.
  BeautyQueryForm c;
  // The same tag the commission report sends. With it ShowPage keeps the dates already set;
  // without it the page starts on today, as above.
  c.CallerTag = "Form_bb_tc";
  for (forms::DatePick* d : {&c.PageAt(0).from, &c.PageAt(0).to}) {
    d->date->setDate(QDate(2011, 1, 1));
    d->tick->setChecked(true);
  }
  c.PageAt(0).to.date->setDate(QDate(2011, 1, 31));
  c.ShowPage(0);
  EXPECT_EQ(c.PageAt(0).query->RecordCount(), 1);
  c.PageAt(0).handler->setEditText("nobody");
  c.Search(0);
  EXPECT_EQ(c.PageAt(0).query->RecordCount(), 0);
  // Page 3's reprint answers the receipt's variables from the line, counts left empty.
  DeductReceipt r;
  r.item = "精洗/10次";
  r.uses = Decimal(3);
  // With the counts blanked, cs answers with an empty text, while zcs still gives the 3 uses of
  // the line.
  r.blankCounts = true;
  report::Report rep;
  LoadDeductReceipt(r, &rep);
  QVariant cs, zcs;
  rep.OnGetValue("cs", cs);
  rep.OnGetValue("zcs", zcs);
  EXPECT_EQ(cs.toString(), "");
  EXPECT_EQ(zcs.toString(), "3");
}

// Parameterized tests run only when instantiated, here once per engine. The window suite needs its
// own line although it derives from the first, and it does not repeat the inherited suite's tests.
INSTANTIATE_TEST_SUITE_P(Engines, BeautyHistoryTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, BeautyHistoryWindowTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
