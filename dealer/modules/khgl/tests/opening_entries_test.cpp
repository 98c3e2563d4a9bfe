// A member's opening records: the card with its "期初消费" use line under codes of their own,
// the FW serials, stored value moving yck relatively and back, debts, refusals of bad
// counts and amounts, and a failure in the middle that leaves nothing behind.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <QApplication>

#include "dealer/form_registry.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/opening_entries.h"
#include "dealer/khgl/opening_form.h"
#include "vcl/dialogs.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

TEST(OpeningEntryCheckTest, RefusesMissingItemsBadNumbersAndMoreLeftThanHeld) {
  struct Case {
    const char *item, *bought, *bonus, *left, *field;
  } cases[] = {
      {"", "10", "2", "5", "xmmc"},      {"洗车", "1O", "2", "5", "czcs"}, {"洗车", "10", "-2", "5", "zscs"},
      {"洗车", "10", "2", "5.5", "sycs"}, {"洗车", "10", "2", "13", "sycs"}, {"洗车", "10", "2", "12", ""},
      {"洗车", "10", "", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckOpeningCard(c.item, c.bought, c.bonus, c.left).field, c.field) << c.bought;
  EXPECT_EQ(CheckOpeningStoredValue("0", "0", "0").message, "【充值金额】不能为0！");
  EXPECT_EQ(CheckOpeningStoredValue("abc", "0", "0").field, "czcs2");
  EXPECT_EQ(CheckOpeningStoredValue("500", "0", "600").field, "sycs2");
  EXPECT_EQ(CheckOpeningStoredValue("500", "", "300").field, "");
  EXPECT_EQ(CheckOpeningDebt("").message, "【欠款金额】不能为0！");
  EXPECT_EQ(CheckOpeningDebt("12,a").field, "zcs");
  EXPECT_EQ(CheckOpeningDebt("120.50").field, "");
}

class OpeningEntriesTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().HostId = "1";
    MutableParams().PrefixCZ = "CZ";
    MutableParams().PrefixFW = "FW";
    MutableParams().PrefixXJD = "XJD";
    MutableLogin().CurOperNo = "01";
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (7, 'Z7', '8001', '粤A12345', 200)");
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, yck) values (8, 'Z8', '8002', '粤B00001', 0)");
    conn().Exec("insert into ServiceItems (code_id, up_dm, xmbm, xmmc, je) values (3, 'Z3', 'X03', '精洗', 30)");
  }
  QString One(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }
  Decimal Num(const QString& sql, const vcl::Params& p = {}) { return Decimal::FromVariant(conn().Scalar(sql, p)); }
  // The window as the member file opens it for member Z7 (card 8001), shown.
  static void OpenForZ7(OpeningEntriesForm& f) {
    f.MemberCode = "Z7";
    f.L_cardcode->setText("8001");
    f.L_khmc->setText("粤A12345");
    f.Prepare();
    f.show();
  }
  static OpeningCard TenPlusTwoFiveLeft(const char* member = "Z7") {
    OpeningCard c;
    c.memberCode = member;
    c.itemCode = "Z3";
    c.date = "2011-01-05";
    c.bought = 10;
    c.bonus = 2;
    c.left = 5;
    c.handler = "张师傅";
    return c;
  }
};

TEST_P(OpeningEntriesTest, AnOpeningCardRecordsItsUsesAsOneLineWithCodesOfItsOwn) {
  // A use line already in the table: the opening line must not take its code.
  conn().Exec("insert into SalesServiceCustomer (code_id, up_dm, xssl) values (40, 'Z40', 1)");
  const OpeningCardResult r = SaveOpeningCard(conn(), TenPlusTwoFiveLeft());
  EXPECT_EQ(r.number, "FW1");
  vcl::Query card(conn());
  card.SetSQL("select * from CustomerMember_ServiceList where up_dm = :u").Bind("u", r.cardCode);
  card.Open();
  ASSERT_FALSE(card.Eof());
  EXPECT_EQ(Decimal::FromField(card.FieldByName("zcs")), Decimal(12));
  EXPECT_EQ(Decimal::FromField(card.FieldByName("yycs")), Decimal(7));
  EXPECT_EQ(Decimal::FromField(card.FieldByName("sycs")), Decimal(5));
  EXPECT_EQ(card.FieldByName("sel_old").AsString(), "1");
  EXPECT_EQ(card.FieldByName("sel_qx").AsString(), "0");
  vcl::Query line(conn());
  line.SetSQL("select * from SalesServiceCustomer where bzsm = '期初消费'");
  line.Open();
  ASSERT_EQ(line.RecordCount(), 1);
  EXPECT_EQ(Decimal::FromField(line.FieldByName("xssl")), Decimal(7));
  EXPECT_EQ(line.FieldByName("updm_stockid").AsString(), r.cardCode);
  EXPECT_EQ(line.FieldByName("up_dm").AsString(), "Z41");
  EXPECT_EQ(line.FieldByName("car_bs").AsString(), "2");
  EXPECT_EQ(line.FieldByName("rq2").AsString(), "2011-01");
  // The serial counts on whichever member the next card belongs to.
  EXPECT_EQ(SaveOpeningCard(conn(), TenPlusTwoFiveLeft("Z8")).number, "FW2");
  EXPECT_EQ(One("select count(*) from V_CustomerMember_ServiceList_ServiceItems where sel_old = '1' and kh = '8001'"),
            "1");
}

TEST_P(OpeningEntriesTest, DeletingAnOpeningCardKeepsItsUseLineAndTouchesNoBoughtCard) {
  const OpeningCardResult r = SaveOpeningCard(conn(), TenPlusTwoFiveLeft());
  conn().Exec("insert into CustomerMember_ServiceList (code_id, up_dm, updm_khid, sel_old) values (9, 'Z9', 'Z7', '0')");
  const qlonglong bought = conn().Scalar("select id from CustomerMember_ServiceList where up_dm = 'Z9'").toLongLong();
  EXPECT_FALSE(DeleteOpeningCard(conn(), bought));
  const qlonglong id =
      conn().Scalar("select id from CustomerMember_ServiceList where up_dm = :u", {{"u", r.cardCode}}).toLongLong();
  EXPECT_TRUE(DeleteOpeningCard(conn(), id));
  EXPECT_EQ(One("select count(*) from CustomerMember_ServiceList"), "1");
  EXPECT_EQ(One("select count(*) from SalesServiceCustomer where updm_stockid = :u", {{"u", r.cardCode}}), "1");
}

TEST_P(OpeningEntriesTest, AFailingUseLineLeavesNoCardBehind) {
  // The use table refuses the line: the card written before it must go too.
  conn().Exec("create unique index ux_test_line on SalesServiceCustomer (bzsm)");
  conn().Exec("insert into SalesServiceCustomer (code_id, up_dm, bzsm) values (1, 'Z1', '期初消费')");
  EXPECT_THROW(SaveOpeningCard(conn(), TenPlusTwoFiveLeft()), vcl::DbError);
  EXPECT_EQ(One("select count(*) from CustomerMember_ServiceList"), "0");
}

TEST_P(OpeningEntriesTest, OpeningStoredValueRaisesWhatIsLeftAndItsDeleteTakesItBack) {
  OpeningStoredValue v;
  v.memberCode = "Z7";
  v.cardNo = "8001";
  v.date = "2011-01-05";
  v.paid = 500;
  v.left = 300;
  EXPECT_EQ(SaveOpeningStoredValue(conn(), v), "CZ-201101050001");
  EXPECT_EQ(Num("select yck from CustomerMember where kh = '8001'"), Decimal(500));
  EXPECT_EQ(Num("select yycs from CustomerMember_Money"), Decimal(200));
  EXPECT_EQ(One("select sel_old || czzl from CustomerMember_Money"), "11");
  // A top-up between the two keeps its share: the balance moves relatively.
  conn().Exec("update CustomerMember set yck = yck + 50 where kh = '8001'");
  const qlonglong id = conn().Scalar("select id from CustomerMember_Money").toLongLong();
  EXPECT_TRUE(DeleteOpeningStoredValue(conn(), id));
  EXPECT_EQ(Num("select yck from CustomerMember where kh = '8001'"), Decimal(250));
  EXPECT_EQ(One("select count(*) from CustomerMember_Money"), "0");
  EXPECT_FALSE(DeleteOpeningStoredValue(conn(), id));
}

// The window was opened on card 8001, replaced at another station since: the opening
// stored value is refused with the reason, and no row records money that no balance holds.
TEST_P(OpeningEntriesTest, OpeningStoredValueOnACardReplacedElsewhereIsRefused) {
  OpeningEntriesForm f;
  OpenForZ7(f);
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [](vcl::Connection& own, int) {
    own.Exec("update CustomerMember set kh = '8009' where up_dm = 'Z7'");
  });
  ASSERT_EQ(failures, std::vector<std::string>{""});
  f.czcs2->setText("500");
  f.sycs2->setText("300");
  vcl::ScopedMessageAnswers answers;
  QTest::mouseClick(f.Btn_save2, Qt::LeftButton);
  EXPECT_EQ(answers.Texts(), QStringList{CardGoneText("8001")});
  EXPECT_EQ(One("select count(*) from CustomerMember_Money"), "0");
  EXPECT_EQ(Num("select yck from CustomerMember where up_dm = 'Z7'"), Decimal(200));
}

TEST_P(OpeningEntriesTest, OpeningDebtsBelongToTheMemberAndAreListedForAll) {
  OpeningDebt d;
  d.memberCode = "Z8";
  d.date = "2011-01-04";
  d.amount = 120.5_d;
  EXPECT_EQ(SaveOpeningDebt(conn(), d), "XJD1-201101050001");
  EXPECT_EQ(SaveOpeningDebt(conn(), d), "XJD1-201101050002");
  vcl::Query q(conn());
  q.SetSQL("select * from V_Sales_Customer where Del = '0' and sel_old = '1' and sel_jk = '1' order by id desc");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 2);
  EXPECT_EQ(q.FieldByName("updm_khid").AsString(), "Z8");
  EXPECT_EQ(Decimal::FromField(q.FieldByName("B_qdgz")), 120.5_d);
  EXPECT_TRUE(DeleteOpeningDebt(conn(), q.FieldByName("id").AsString().toLongLong()));
  EXPECT_EQ(One("select count(*) from Sales"), "1");
}

// The window as a clerk uses it: an item found and chosen, a card with a bad count refused
// and then saved, stored value saved and deleted, each list following.
TEST_P(OpeningEntriesTest, TheClerkEntersAndDeletesOpeningRecordsInTheWindow) {
  conn().Exec("insert into ServiceItems (code_id, up_dm, xmbm, xmmc, sel_taocan) values (4, 'Z4', 'T01', '套餐A', '1')");
  OpeningEntriesForm f;
  OpenForZ7(f);
  ASSERT_EQ(f.Query_xm.RecordCount(), 1);  // packages are not offered
  EXPECT_EQ(f.xmmc->text(), "精洗");
  EXPECT_EQ(f.ServiceItemId, "Z3");
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok, vcl::MsgResult::Ok, vcl::MsgResult::Ok,
                                    vcl::MsgResult::Ok, vcl::MsgResult::Yes};
  f.czcs->setText("十");
  EXPECT_FALSE(f.SaveCard());
  EXPECT_EQ(answers.Texts().value(0), "【开卡次数】必须是整数！");
  f.czcs->setText("10");
  f.zscs->setText("2");
  f.sycs->setText("5");
  EXPECT_TRUE(f.SaveCard());
  EXPECT_EQ(answers.Texts().value(1), "保存成功  ");
  ASSERT_EQ(f.Query_list.RecordCount(), 1);
  EXPECT_EQ(f.Query_list.FieldByName("xmmcN").AsString(), "精洗/10次");
  EXPECT_EQ(f.czcs->text(), "0");

  f.czcs2->setText("500");
  f.sycs2->setText("300");
  EXPECT_TRUE(f.SaveStoredValue());
  ASSERT_EQ(f.Query_list2.RecordCount(), 1);
  EXPECT_EQ(Num("select yck from CustomerMember where kh = '8001'"), Decimal(500));
  f.zcs->setText("88");
  EXPECT_TRUE(f.SaveDebt());
  EXPECT_EQ(f.Query_khda3.RecordCount(), 1);
  f.DeleteStoredValue();
  EXPECT_EQ(Num("select yck from CustomerMember where kh = '8001'"), Decimal(200));
  EXPECT_TRUE(f.Query_list2.IsEmpty());
}

// Another station holds the tables while the clerk saves each page: the clerk is told the
// save did not happen (once it said nothing, and the entry looked taken), nothing is
// written, the typed values stay, and the same click saves once the other station is done.
TEST_P(OpeningEntriesTest, ASaveMeetingAnotherStationsLockSaysSoAndTheRetrySaves) {
  OpeningEntriesForm f;
  OpenForZ7(f);
  struct Page {
    QPushButton* save;
    QLineEdit* amount;
    const char* typed;
    const char* table;  // the table the other station holds, and the rows counted
  } pages[] = {{f.Btn_save, f.czcs, "10", "CustomerMember_ServiceList"},
               {f.Btn_save2, f.czcs2, "500", "CustomerMember_Money"},
               {f.Btn_save3, f.zcs, "88.00", "Sales"}};
  for (const Page& p : pages) {
    SCOPED_TRACE(p.table);
    p.amount->setText(p.typed);
    if (p.amount == f.czcs2) f.sycs2->setText("500");
    vcl::testing::TableHeldElsewhere other(*db_, conn(), p.table);
    {
      vcl::ScopedMessageAnswers answers;
      QTest::mouseClick(p.save, Qt::LeftButton);
      EXPECT_EQ(answers.Texts(), QStringList{kBusyErrorText});
    }
    other.Release();
    EXPECT_EQ(One(QString("select count(*) from %1").arg(p.table)), "0");
    EXPECT_EQ(p.amount->text(), p.typed) << "the entry stays for another try";
    vcl::ScopedMessageAnswers answers;
    QTest::mouseClick(p.save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{"保存成功  "});
    EXPECT_EQ(One(QString("select count(*) from %1").arg(p.table)), "1");
  }
  EXPECT_EQ(Num("select yck from CustomerMember where kh = '8001'"), Decimal(700));
}

TEST_P(OpeningEntriesTest, TheMemberFilesButtonOpensTheWindowForItsMember) {
  RegisterForms();
  QString card;
  QTimer::singleShot(0, [&card] {
    auto* w = qobject_cast<OpeningEntriesForm*>(QApplication::activeModalWidget());
    ASSERT_NE(w, nullptr);
    card = w->L_cardcode->text() + "/" + w->MemberCode;
    w->reject();
  });
  EXPECT_TRUE(OpenForm({.formClass = "TForm_khgl_khda_fw_qclr_add",
                        .extra = {{"MemberCode", "Z7"}, {"L_cardcode", "8001"}, {"L_khmc", "粤A12345"}}}));
  EXPECT_EQ(card, "8001/Z7");
}

INSTANTIATE_TEST_SUITE_P(Engines, OpeningEntriesTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
