// Automatic allocation (every listed bill, oldest first, ticks untouched) and cancelling a
// settlement (one reversal, card refunded, under the ledger lock).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "dealer/cwgl/forms.h"
#include "dealer/form_registry.h"
#include "dealer/testing/module_fixture.h"
#include "stations.h"
#include "vcl/dialogs.h"

namespace dealer::cwgl {
namespace {

// Runs on each engine of the suite and gives the sales bills and settlement input that CancelTest
// builds on as well.
class AllocationTest : public testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    // The same tag is written to jk_station in the tick test below, so those ticks belong to this
    // station. It is set after the base class has prepared its part.
    SetStationTag("station-A");
  }
  // Adds an unpaid bill and returns its record id. An amount of zero means the sale amount equals
  // the debt; AddSale("XS-1", 100, date, 111) records a sale of 111 with 100 still owed.
  qlonglong AddSale(const QString& code, Decimal owed, const QString& date, Decimal amount = 0) {
    conn().Exec("insert into Sales (car_code, car_bs, khmc, xsrq, C_xsje, C_jkje, C_yfje, C_ysje, C_sq) "
                "values (:c, '2', '甲', :d, :a, :o, :o, 0, :o)",
                {{"c", code}, {"d", date}, {"a", amount.IsZero() ? owed : amount}, {"o", owed}});
    return conn().LastInsertId();
  }
  // Table and column names are joined into the SQL and only the bill code is bound, so pass fixed
  // names here.
  Decimal Column(const QString& table, const QString& col, const QString& code) {
    return Decimal::FromVariant(
        conn().Scalar("select " + col + " from " + table + " where car_code = :c", {{"c", code}}));
  }
  Decimal Owed(const QString& code) { return Column("Sales", "C_sq", code); }
  Decimal Paid(const QString& code) { return Column("Sales", "C_ysje", code); }
  // Leaves the ledger at its default; CardSettlement overrides ledger, mode and party for repairs.
  SettleInput Allocation(const QStringList& bills, Decimal D, Decimal P) {
    SettleInput in;
    in.mode = SettleMode::Allocation;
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
};

TEST_P(AllocationTest, OldestBillFirstThenTheNextInPart) {
  // Entered in this order: the 5th owing 100, the 1st owing 200, the 2nd owing 300.
  AddSale("XS-1", 100, "2011-01-05", 111);
  // The sale amounts 111, 222 and 333 differ from the debts and from each other, so the head's
  // C_xsje_hj shows which bill it was taken from.
  AddSale("XS-2", 200, "2011-01-01", 222);
  AddSale("XS-3", 300, "2011-01-02", 333);
  // The ticks are set against the expected result: XS-3 is unticked but receives money, while XS-1
  // is ticked and receives none. That shows the allocation follows the list and not the ticks.
  conn().Exec("update Sales set jk_yesno = '1', jk_station = 'station-A' where car_code in ('XS-1', 'XS-2')");
  // The 450 clears the 200 of XS-2, dated the 1st, and the remaining 250 go to XS-3, leaving 50 of
  // its 300. Nothing is left for XS-1.
  const SettleResult r = Settle(conn(), Allocation({"XS-2", "XS-3", "XS-1"}, 600, 450));
  // Bills that got nothing are not in the result. The test stops here on a wrong size, because the
  // next lines index into the vector.
  ASSERT_EQ(r.applied.size(), 2u);
  EXPECT_EQ(r.applied[0], std::make_pair(QString("XS-2"), Decimal(200)));
  EXPECT_EQ(r.applied[1], std::make_pair(QString("XS-3"), Decimal(250)));
  EXPECT_EQ(Owed("XS-2"), 0);
  EXPECT_EQ(Owed("XS-3"), 50);
  EXPECT_EQ(Paid("XS-3"), 250);
  EXPECT_EQ(Owed("XS-1"), 100);
  EXPECT_EQ(Paid("XS-1"), 0);
  // The head is found by the bill codes joined with commas in the order they were passed in.
  EXPECT_EQ(Column("Sale_M_History", "C_xsje_hj", "XS-2,XS-3,XS-1"), 222) << "the oldest bill's sale amount";
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History_Mx").toInt(), 2);
  // The ticks stay, also on the bill the allocation settled.
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where jk_yesno = '1' and jk_station = 'station-A'").toInt(), 2);
}

TEST_P(AllocationTest, SameDateByRecordIdAndTheDiscountSettlesLikeMoney) {
  // XS-B is entered first and so has the lower id, while both the list below and the alphabet put
  // XS-A first. Only ordering by id gives the expected result.
  AddSale("XS-B", 300, "2011-01-03");
  AddSale("XS-A", 300, "2011-01-03");
  SettleInput in = Allocation({"XS-A", "XS-B"}, 600, 400);
  // Together 400 and 50 settle 450: XS-B takes 300 and XS-A 150, which leaves XS-A owing 150.
  in.Y = 50;
  const SettleResult r = Settle(conn(), in);
  ASSERT_EQ(r.applied.size(), 2u);
  EXPECT_EQ(r.applied[0], std::make_pair(QString("XS-B"), Decimal(300))) << "the lower record id first";
  EXPECT_EQ(Owed("XS-A"), 150);
  // The head keeps the codes in the order passed in, although XS-B was settled first.
  EXPECT_EQ(Column("Sale_M_History", "C_yh_je", "XS-A,XS-B"), 50);
  // A payment equal to what is owed settles the rest and is recorded whole.
  const SettleResult all = Settle(conn(), Allocation({"XS-A"}, 150, 150));
  EXPECT_EQ(all.recorded, 150);
  EXPECT_EQ(conn().Scalar("select count(*) from Sales where C_sq <> 0").toInt(), 0);
}

TEST_P(AllocationTest, TheAllocationWindowSettlesThroughTheRegistry) {
  AddSale("XS-1", 100, "2011-01-05");
  AddSale("XS-2", 200, "2011-01-01");
  // The opener is a shared hook returned by reference. It is saved here and put back after the
  // window closes, since the replacement refers to the local callerTag and must not outlive this
  // test.
  const auto saved = SettleForm::ReceiptOpener();
  QString callerTag;
  SettleForm::ReceiptOpener() = [&](SettleForm* s) {
    // Any other mode records an empty tag, so the later comparison checks the mode and the object
    // name together.
    callerTag = s->Mode == SettleMode::Allocation ? s->objectName() : "";
  };
  // Taken before RegisterForms, so the loop at the end removes just the forms this test added.
  const QStringList before = RegisteredForms();
  RegisterForms();
  bool opened = false;
  {
    AllocationForm f(Ledger::Sales);
    EXPECT_EQ(f.windowTitle(), "销售应收款 (自动摊分)");
    EXPECT_EQ(f.L_note->text(), "[注]  自动摊分是根据欠款单据的开单日期，按从旧到新的顺序收款");
    f.PartyName = "甲";
    f.BillList = "XS-2,XS-1";
    f.C_sqje_hj->setText("300");
    f.Prepare();
    f.jsfs->setCurrentText("现金");
    f.skr->setCurrentText("admin");
    f.C_bcjk_hj->setText("250");
    // Supplies the confirmation in advance, so Settle does not wait for a user.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    opened = f.Settle();
  }
  SettleForm::ReceiptOpener() = saved;
  EXPECT_TRUE(opened);
  EXPECT_EQ(callerTag, "Form_cwgl_ckysk_js_tf");
  // Of the 250 entered, XS-2 as the older bill takes 200 and XS-1 the other 50 of its 100.
  EXPECT_EQ(Owed("XS-2"), 0);
  EXPECT_EQ(Owed("XS-1"), 50);
  EXPECT_EQ(AllocationFormVariable(Ledger::Payables), "Form_cwgl_rkyfk_js_tf");
  for (Ledger l : {Ledger::Sales, Ledger::Payables, Ledger::Repair})
    EXPECT_TRUE(HasForm("T" + AllocationFormVariable(l)));
  // Other tests look at the buttons of forms not registered.
  for (const QString& form : RegisteredForms())
    if (!before.contains(form)) UnregisterForm(form);
}

// ---------------------------------------------------------------- cancelling

class CancelTest : public AllocationTest {
 protected:
  // W_sfje starts at 0 and W_sqje at the full debt; a settlement moves money from the second to
  // the first.
  void AddRepair(const QString& code, Decimal owed) {
    conn().Exec("insert into Repair (car_code, car_bs, khmc, cphm, W_yfje, W_sfje, W_sqje) values "
                "(:c, '2', '车主', '京A1', :o, 0, :o)",
                {{"c", code}, {"o", owed}});
  }
  // Pays 450 of 600 from card K1, which holds 1000. The card is left with 550, WX-1 and WX-2 are
  // paid in full, and WX-3 has 150 paid and 150 owed. The cancel tests start from these figures.
  SettleResult CardSettlement() {
    AddRepair("WX-1", 100);
    AddRepair("WX-2", 200);
    AddRepair("WX-3", 300);
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, yck, sel_nouse) values (1, 'Z1', 'K1', 1000, '0')");
    SettleInput in = Allocation({"WX-1", "WX-2", "WX-3"}, 600, 450);
    in.mode = SettleMode::Selected;
    in.ledger = Ledger::Repair;
    in.partyName = "车主";
    in.cardNo = "K1";
    return Settle(conn(), in);
  }
  // Looks the member up by card number, so it finds no row once K1 has been renumbered.
  Decimal CardValue() { return Decimal::FromVariant(conn().Scalar("select yck from CustomerMember where kh = 'K1'")); }
  // The defaulted comparison lets a test check all three bills in one expectation.
  struct RepairState {
    Decimal paid, owed;
    bool operator==(const RepairState&) const = default;
  };
  std::vector<RepairState> Bills() {
    std::vector<RepairState> out;
    for (const char* c : {"WX-1", "WX-2", "WX-3"})
      out.push_back({Column("Repair", "W_sfje", c), Column("Repair", "W_sqje", c)});
    return out;
  }
};

TEST_P(CancelTest, ACardPaidSettlementIsReversedOnceAndTheCardRefunded) {
  const SettleResult r = CardSettlement();
  ASSERT_NE(r.headId, 0);
  EXPECT_EQ(CardValue(), 550);
  // A later payment of the partly paid bill must survive the cancel.
  conn().Exec("update Repair set W_sfje = W_sfje + 10, W_sqje = W_sqje - 10 where car_code = 'WX-3'");
  // The later payment put WX-3 at 160 paid and 140 owed. Taking back this settlement's 150 gives
  // 10 and 290, whereas restoring the state from before the settlement would lose the 10.
  const CancelResult c = CancelSettlement(conn(), Ledger::Repair, r.headId);
  EXPECT_TRUE(c.cancelled);
  EXPECT_EQ(c.details, 3);
  EXPECT_EQ(c.refunded, 450);
  EXPECT_EQ(CardValue(), 1000);
  EXPECT_EQ(Bills(), (std::vector<RepairState>{{0, 100}, {0, 200}, {10, 290}}));
  EXPECT_EQ(conn().Scalar("select count(*) from Repair_M_History").toInt(), 0);
  EXPECT_EQ(conn().Scalar("select count(*) from Repair_M_History_Mx").toInt(), 0);
  // Again (another station's list still showed it): nothing changes.
  const CancelResult again = CancelSettlement(conn(), Ledger::Repair, r.headId);
  EXPECT_FALSE(again.cancelled);
  EXPECT_EQ(CardValue(), 1000);
  EXPECT_EQ(Bills(), (std::vector<RepairState>{{0, 100}, {0, 200}, {10, 290}}));
}

// The card that paid was replaced at another station since: the money cannot go back to
// it, so the cancel is refused with nothing changed (not the money given back to nobody).
TEST_P(CancelTest, ASettlementPaidByACardReplacedSinceIsNotCancelledIntoNowhere) {
  const SettleResult r = CardSettlement();
  ASSERT_NE(r.headId, 0);
  // The card is renumbered over a separate connection, as another station would do it. One empty
  // string in the result means the single station ran without an error.
  const auto failures = testing::RunStations(*db_, GetParam(), 1, [](vcl::Connection& own, int) {
    own.Exec("update CustomerMember set kh = 'K2', bz = ' 换卡原卡号：K1' where kh = 'K1'");
  });
  ASSERT_EQ(failures, std::vector<std::string>{""});
  // Caught by hand instead of with EXPECT_THROW because the message has to name the missing card.
  try {
    CancelSettlement(conn(), Ledger::Repair, r.headId);
    ADD_FAILURE() << "cancelled with nowhere to refund the card";
  } catch (const vcl::DbError& e) {
    EXPECT_EQ(e.Message(), CardGoneForRefundText("K1"));
  }
  // The refused cancel must also close its transaction, or the connection could not be used
  // normally afterwards.
  EXPECT_FALSE(conn().InTransaction());
  // The replacement card keeps the 550 it took over; the 450 are not credited to it.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select yck from CustomerMember where kh = 'K2'")), 550);
  EXPECT_EQ(Bills(), (std::vector<RepairState>{{100, 0}, {200, 0}, {150, 150}}));
  EXPECT_EQ(conn().Scalar("select count(*) from Repair_M_History").toInt(), 1);
  EXPECT_EQ(conn().Scalar("select count(*) from Repair_M_History_Mx").toInt(), 3);
}

TEST_P(CancelTest, ASettlementOfTheRepairOrderItselfAlsoEmptiesItsCardColumns) {
  AddRepair("WX-9", 100);
  // Needs no "where", as the table holds a single order at this point.
  conn().Exec("update Repair set card_kbh = 'K9', card_khmc = '车主', card_scye = '50', W_sfje = 100, W_sqje = 0");
  // The head is written directly, with the order's own code and an empty card number. The order
  // names card K9, but the settlement itself names none.
  conn().Exec("insert into Repair_M_History (billcode, car_code, C_bcjk_hj, sel_hs, card_kbh) "
              "values ('WYS-1', 'WX-9', 100, '0', '')");
  // Has to be read before the next insert, which would change the last id.
  const qlonglong head = conn().LastInsertId();
  conn().Exec("insert into Repair_M_History_Mx (glid, car_code, je) values (:g, 'WX-9', 100)", {{"g", head}});
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh, yck, sel_nouse) values (1, 'Z1', 'K1', 7, '0')");
  EXPECT_TRUE(CancelSettlement(conn(), Ledger::Repair, head).cancelled);
  // Both card texts become empty and the balance 0, which joined with bars reads "||0".
  EXPECT_EQ(conn().Scalar("select card_kbh || '|' || card_khmc || '|' || card_scye from Repair").toString(), "||0");
  EXPECT_EQ(Column("Repair", "W_sqje", "WX-9"), 100);
  // Member K1 is there as a witness: its 7 would change if the cancel refunded a card that the
  // settlement does not name.
  EXPECT_EQ(CardValue(), 7) << "a settlement without a card number changes no member";
}

TEST_P(CancelTest, AFailureLeavesTheSettlementWhole) {
  const SettleResult r = CardSettlement();
  // Renaming the detail table makes the cancel fail with a database error. Card, bills and head
  // must then stand as CardSettlement left them, whatever the cancel had done before the error.
  conn().Exec("alter table Repair_M_History_Mx rename to Repair_M_History_Mx_gone");
  EXPECT_THROW(CancelSettlement(conn(), Ledger::Repair, r.headId), vcl::DbError);
  // The name is put back before the checks, so the schema is whole again.
  conn().Exec("alter table Repair_M_History_Mx_gone rename to Repair_M_History_Mx");
  EXPECT_EQ(CardValue(), 550);
  EXPECT_EQ(Bills(), (std::vector<RepairState>{{100, 0}, {200, 0}, {150, 150}}));
  EXPECT_EQ(conn().Scalar("select count(*) from Repair_M_History").toInt(), 1);
}

TEST_P(CancelTest, TwoStationsCancellingAtOnceReverseOnce) {
  const SettleResult r = CardSettlement();
  // Atomic because both stations count from their own threads.
  std::atomic<int> cancelled{0};
  const auto failures = testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    if (CancelSettlement(own, Ledger::Repair, r.headId).cancelled) ++cancelled;
  });
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  // One station reverses the settlement and the other finds it gone, without an error. A second
  // refund would show as 1450 on the card instead of 1000.
  EXPECT_EQ(cancelled.load(), 1);
  EXPECT_EQ(CardValue(), 1000);
  EXPECT_EQ(Bills(), (std::vector<RepairState>{{0, 100}, {0, 200}, {0, 300}}));
}

// TEST_P bodies run only through such a line. CancelTest inherits the fixture but not its
// instantiation, so it needs one of its own.
INSTANTIATE_TEST_SUITE_P(Engines, AllocationTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, CancelTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
