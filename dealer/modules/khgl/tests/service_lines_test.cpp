// Service lines of a beauty bill (single service, counted card sold, package expanded once)
// and the edit of a counted-card use against the uses left, with the windows driven through
// a stand-in of the beauty bill form.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include "dealer/form_registry.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/service_line_forms.h"
#include "dealer/khgl/service_lines.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/testing/stations.h"
#include "vcl/dialogs.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

// CheckServiceLine names the box at fault in field and leaves it empty when the line is taken.
// Numbers arrive as typed text: "x" and "3o" fail to parse, while an empty price is accepted. With
// card set, a quantity of 0 passes, and it is the bought count that is refused when it is not
// whole, as with "1.5".
TEST(ServiceLineCheckTest, RefusesNoItemBadNumbersAndAZeroQuantityOfASingleService) {
  struct Case {
    const char* item;
    bool card;
    const char *qty, *bought, *price, *field;
  } cases[] = {
      {"", false, "1", "0", "30", "xmmc"},     {"精洗", false, "0", "0", "30", "sl"},
      {"精洗", false, "x", "0", "30", "sl"},    {"精洗", false, "1", "0", "3o", "dj"},
      {"精洗", true, "0", "1.5", "30", "czcs"}, {"精洗", true, "0", "0", "30", ""},  // an open count of 0 is taken
      {"精洗", false, "2", "0", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckServiceLine(c.item, c.card, c.qty, c.bought, "0", c.price).field, c.field) << c.qty << c.bought;
  EXPECT_EQ(CheckServiceLine("精洗", false, "0", "0", "0", "30").message, "【数量】不能为零！");
}

class ServiceLinesTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().HostId = "1";
    MutableLogin().CurOperNo = "01";
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc) values (7, 'Z7', '8001', '粤A12345')");
    // SaveServiceLine looks at this row: car_bs '0' lets lines in, while '2' or a missing row
    // makes it refuse.
    conn().Exec("insert into Sales (car_code, car_bs) values ('MRLS-201101050001', '0')");  // the open bill
    // P1 lists four components, of which Z9 carries Del = '1' and must be left out, so selling P1
    // writes 1 + 3 = 4 rows. P2 is a package with no components at all, for the refusal.
    for (const char* sql : {
             "insert into ServiceItems (up_dm, xmbm, xmmc, je, tcje) values ('Z1', 'X01', '精洗', 30, 5)",
             "insert into ServiceItems (up_dm, xmbm, xmmc, je) values ('Z2', 'X02', '打蜡', 80)",
             "insert into ServiceItems (up_dm, xmbm, xmmc, je) values ('Z3', 'X03', '内饰', 120)",
             "insert into ServiceItems (up_dm, xmbm, xmmc, je, sel_taocan) values ('P1', 'T01', '美容套餐', 200, '1')",
             "insert into ServiceItems (up_dm, xmbm, xmmc, je, sel_taocan) values ('P2', 'T02', '空套餐', 50, '1')",
             "insert into ServiceItems_TaoCan (updm_glid, updm_xmid, czcs, zscs) values ('P1', 'Z1', 10, 2)",
             "insert into ServiceItems_TaoCan (updm_glid, updm_xmid, czcs, zscs) values ('P1', 'Z2', 3, 0)",
             "insert into ServiceItems_TaoCan (updm_glid, updm_xmid, czcs, zscs, Del) values ('P1', 'Z9', 1, 0, '1')",
             "insert into ServiceItems_TaoCan (updm_glid, updm_xmid, czcs, zscs) values ('P1', 'Z3', 1, 1)",
         })
      conn().Exec(sql);
  }
  QString One(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }
  // Fills in what the tests share; price, counts, amount and flags are left for the caller. The
  // bill code has to match the Sales row of SetUp, since a line for a bill that is not there is
  // refused.
  static ServiceLine Line(const char* item, const char* name) {
    ServiceLine l;
    l.billCode = "MRLS-201101050001";
    l.memberCode = "Z7";
    l.date = "2011-01-05";
    l.itemCode = item;
    l.itemName = name;
    return l;
  }
};

TEST_P(ServiceLinesTest, APackageAtQuantityTwoWritesItsRowAndEachComponentOnce) {
  ServiceLine l = Line("P1", "美容套餐");
  l.package = true;
  l.quantity = 2;
  l.price = 200;
  l.amount = LineAmount(l);
  l.expiry = "2011-12-31";
  int rows = 0;
  EXPECT_TRUE(SaveServiceLine(conn(), l, &rows).field.isEmpty());
  EXPECT_EQ(rows, 4);
  vcl::Query q(conn());
  q.SetSQL("select * from V_Xs_Xsd_Pos_Bill_Lscx_Mx1 where car_code = 'MRLS-201101050001' order by id");
  q.Open();
  ASSERT_EQ(q.RecordCount(), 4);
  EXPECT_EQ(q.FieldByName("xmmc").AsString(), "美容套餐");
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xssl")), Decimal(2));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xsje")), Decimal(400));
  EXPECT_EQ(q.FieldByName("sel_bk").AsString() + q.FieldByName("sel_qx").AsString(), "00");
  q.Next();
  EXPECT_EQ(q.FieldByName("xmmc").AsString(), "精洗");
  EXPECT_EQ(Decimal::FromField(q.FieldByName("zcs")), Decimal(12));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xssl")), Decimal(10));
  EXPECT_EQ(q.FieldByName("sel_bk").AsString() + q.FieldByName("sel_qx").AsString(), "11");
  EXPECT_EQ(q.FieldByName("taocan_updm").AsString() + q.FieldByName("taocan_mc").AsString(), "P1美容套餐");
  q.Last();
  EXPECT_EQ(q.FieldByName("xmmc").AsString(), "内饰");
  // Four different values show that rows written in one save each take a code_id of their own.
  EXPECT_EQ(One("select count(distinct code_id) from SalesServiceItem"), "4");
}

TEST_P(ServiceLinesTest, APackageWithoutContentsIsRefusedWithNothingWritten) {
  ServiceLine l = Line("P2", "空套餐");
  l.package = true;
  l.quantity = 1;
  const EntryRefusal r = SaveServiceLine(conn(), l);
  EXPECT_EQ(r.message, "套餐【空套餐】没有套餐明细，不能保存！");
  EXPECT_EQ(One("select count(*) from SalesServiceItem"), "0");
}

// The bill was checked out at another station (or deleted there) after its window opened:
// from that window a service line is neither added to the paid bill nor taken off it.
TEST_P(ServiceLinesTest, ALineForABillCheckedOutOrDeletedElsewhereIsRefused) {
  ServiceLine l = Line("Z1", "精洗");
  l.quantity = 1;
  l.price = l.amount = 30;
  ASSERT_TRUE(SaveServiceLine(conn(), l).field.isEmpty());
  const qlonglong line = conn().Scalar("select id from SalesServiceItem").toLongLong();
  for (const char* elsewhere : {"update Sales set car_bs = '2'", "delete from Sales"}) {
    SCOPED_TRACE(elsewhere);
    // The change runs on a connection of its own, as another workstation would make it, so conn()
    // meets it as someone else's finished work. RunStations returns one text per station, empty
    // for one that ended without failing.
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [&](vcl::Connection& own, int) {
      own.Exec(elsewhere);
    });
    ASSERT_EQ(failures, std::vector<std::string>{""});
    const EntryRefusal r = SaveServiceLine(conn(), l);
    EXPECT_EQ(r.message, kBillClosedText);
    EXPECT_EQ(r.field, "xmmc");
    // A refusal has to end the transaction it began; left open, it would keep its locks and take
    // in whatever this connection writes next.
    EXPECT_FALSE(conn().InTransaction());
    EXPECT_EQ(One("select count(*) from SalesServiceItem"), "1");
    if (QString(elsewhere).startsWith("update")) {
      EXPECT_FALSE(DeleteServiceLine(conn(), line));
      EXPECT_FALSE(conn().InTransaction());
      EXPECT_EQ(One("select count(*) from SalesServiceItem"), "1");
    }
  }
}

TEST_P(ServiceLinesTest, SingleServicesAndCardsSoldCarryTheirCountsAndAmounts) {
  ServiceLine single = Line("Z1", "精洗");
  single.quantity = 3;
  single.price = 30;
  single.amount = LineAmount(single);
  single.commission = 15;
  single.gift = true;
  SaveServiceLine(conn(), single);
  ServiceLine card = Line("Z2", "打蜡");
  card.openCard = true;
  card.bought = 5;
  card.bonus = 1;
  card.quantity = 0;
  card.price = 80;
  // With openCard set the amount follows bought, not quantity: 5 x 80 = 400 although quantity is
  // 0. The bonus use adds nothing to the price.
  card.amount = LineAmount(card);
  SaveServiceLine(conn(), card);
  EXPECT_EQ(card.amount, Decimal(400));
  vcl::Query q(conn());
  q.SetSQL("select * from SalesServiceItem order by id");
  q.Open();
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xssl")), Decimal(3));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xsje")), Decimal(90));
  EXPECT_EQ(Decimal::FromField(q.FieldByName("tcje")), Decimal(15));
  EXPECT_EQ(q.FieldByName("zs").AsString() + q.FieldByName("sel_bk").AsString(), "10");
  q.Next();
  EXPECT_EQ(Decimal::FromField(q.FieldByName("xssl")), Decimal(5));
  // 5 bought + 1 bonus; xssl keeps the 5 bought alone.
  EXPECT_EQ(Decimal::FromField(q.FieldByName("zcs")), Decimal(6));
  EXPECT_EQ(q.FieldByName("sel_bk").AsString(), "1");
  EXPECT_TRUE(DeleteServiceLine(conn(), q.FieldByName("id").AsString().toLongLong()));
  EXPECT_EQ(One("select count(*) from SalesServiceItem"), "1");
}

// Adds a counted card and one use of it standing on the open bill. The card C1 has 3 uses left (10
// - 7), and the bill's use of 1 leaves 2 (3 - 1); the card row itself still says 3 because the use
// has not been checked out.
class UseEditTest : public ServiceLinesTest {
 protected:
  void SetUp() override {
    ServiceLinesTest::SetUp();
    conn().Exec("insert into CustomerMember_ServiceList (up_dm, updm_khid, updm_xmid, zcs, yycs, sycs) "
                "values ('C1', 'Z7', 'Z1', 10, 7, 3)");
    conn().Exec("insert into SalesServiceCustomer (up_dm, updm_stockid, car_code, xssl, scsl, sysl) "
                "values ('U1', 'C1', 'MRLS-201101050001', 1, 3, 2)");
    line_ = conn().Scalar("select id from SalesServiceCustomer").toLongLong();
  }
  // uses is text, as typed in the window, so that a value such as "x" can be passed. The default
  // card is the one set up above; "C9" in the tests matches no card.
  UseEdit Edit(const char* uses, const char* card = "C1") {
    UseEdit e;
    e.lineId = line_;
    e.cardCode = card;
    e.uses = uses;
    e.handler = "张师傅";
    e.bed = "1号床";
    return e;
  }
  qlonglong line_ = 0;
};

TEST_P(UseEditTest, UsesBeyondThoseLeftAreRefusedAndASaveRecomputesWhatRemains) {
  // The limit is the card's 3 uses left, not the 2 noted on the line.
  EXPECT_EQ(SaveUseEdit(conn(), Edit("4")).message, "[消费次数]不能大于[剩余次数] 3次，请重新输入！");
  EXPECT_EQ(One("select gzr from SalesServiceCustomer"), "");
  EXPECT_EQ(SaveUseEdit(conn(), Edit("x")).field, "sl");
  EXPECT_TRUE(SaveUseEdit(conn(), Edit("3")).field.isEmpty());
  // sysl is worked out anew on the save: 3 left on the card - 3 used = 0.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select sysl from SalesServiceCustomer")), Decimal(0));
  EXPECT_EQ(One("select gzr || fjh from SalesServiceCustomer"), "张师傅1号床");
  // A line whose card is gone takes no uses but 0.
  EXPECT_FALSE(SaveUseEdit(conn(), Edit("1", "C9")).field.isEmpty());
  EXPECT_TRUE(SaveUseEdit(conn(), Edit("0", "C9")).field.isEmpty());
}

// The window's line was checked out at another station (its use taken off the card), or
// deleted there, since the window listed it: the edit is refused and the line stays as the
// checkout left it.
TEST_P(UseEditTest, AUseCheckedOutOrDeletedElsewhereIsNotEdited) {
  const auto elsewhere = [&](const QString& sql) {
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [&](vcl::Connection& own, int) { own.Exec(sql); });
    ASSERT_EQ(failures, std::vector<std::string>{""});
  };
  // It is the use line's own car_bs that changes here; the Sales row still says '0', so
  // SaveUseEdit must look at the line and not just at its bill.
  elsewhere("update SalesServiceCustomer set car_bs = '2'");
  EntryRefusal r = SaveUseEdit(conn(), Edit("3"));
  EXPECT_EQ(r.message, kUseGoneText);
  EXPECT_EQ(r.field, "sl");
  EXPECT_FALSE(conn().InTransaction());
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select xssl from SalesServiceCustomer")), Decimal(1));
  EXPECT_EQ(One("select gzr from SalesServiceCustomer"), "");
  elsewhere("delete from SalesServiceCustomer");
  r = SaveUseEdit(conn(), Edit("2"));
  EXPECT_EQ(r.message, kUseGoneText);
}

// A stand-in of the beauty bill windows: it counts the refreshes the two windows run on it.
class StandInBill : public QDialog {
  Q_OBJECT
 public:
  // The windows find their opener by its object name: no pointer is handed over in the edit test,
  // just callerTag.
  explicit StandInBill(const QString& variable) { setObjectName(variable); }
  int services = 0, uses = 0, cardUses = 0;
 public slots:
  // The windows know nothing of this class and reach these slots by name, which needs Q_OBJECT and
  // the moc include at the end. Renaming a slot would leave its counter at 0.
  void fwxm_fresh() { ++services; }
  void xf_fresh() { ++uses; }
  void car_fresh3() { ++cardUses; }
};

TEST_P(ServiceLinesTest, TheEntryWindowFollowsItsItemAndRefreshesTheBillWhenItCloses) {
  StandInBill bill("Form_xs_xsd_pos");
  bill.show();
  ServiceLineForm f(&bill);
  f.BillCode = "MRLS-201101050001";
  f.MemberCode = "Z7";
  f.Prepare();
  f.show();
  ASSERT_EQ(f.Query_khda.RecordCount(), 5);  // by name: 内饰 打蜡 空套餐 精洗 美容套餐
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok, vcl::MsgResult::Ok, vcl::MsgResult::Ok,
                                    vcl::MsgResult::Ok, vcl::MsgResult::Ok, vcl::MsgResult::Ok};
  // A counted card of 打蜡: the amount follows open count x price.
  f.GridEh_khda->SetCurrentSourceRow(1);
  EXPECT_EQ(f.xmmc->text(), "打蜡");
  f.C_bk->setChecked(true);
  EXPECT_FALSE(f.sl->isEnabled());
  f.czcs->setText("5");
  // setText does not emit textEdited, which Qt sends for a user's typing alone, so the signal is
  // raised by hand to have the amount worked out: 5 x 80.
  emit f.czcs->textEdited("5");
  EXPECT_EQ(f.je->text(), "400.00");
  EXPECT_TRUE(f.Save());
  // The same item again at once: the quantity is 0 after a save.
  f.C_bk->setChecked(false);
  f.sl->setText("0");
  EXPECT_FALSE(f.Save());
  EXPECT_EQ(answers.Texts().last(), "【数量】不能为零！");
  // The package of three at quantity 2, then the empty package refused.
  f.GridEh_khda->SetCurrentSourceRow(4);
  EXPECT_EQ(f.L_sl->text(), "套餐数量:");
  EXPECT_FALSE(f.C_bk->isEnabled());
  f.sl->setText("2");
  EXPECT_TRUE(f.Save());
  f.GridEh_khda->SetCurrentSourceRow(2);
  f.sl->setText("1");
  EXPECT_FALSE(f.Save());
  EXPECT_EQ(answers.Texts().last(), "套餐【空套餐】没有套餐明细，不能保存！");
  // 1 counted card + 4 rows of the package; the two refused saves added none.
  EXPECT_EQ(f.Query_list.RecordCount(), 5);
  // The bill's lines numbered from 1 in the "序号" column, their count in its footer.
  const int number = f.GridEh_list->FindColumn("car_xh");
  ASSERT_EQ(number, 0);
  EXPECT_EQ(f.GridEh_list->Model()->headerData(number, Qt::Horizontal, Qt::DisplayRole).toString(), "序号");
  for (int r = 0; r < 5; ++r) EXPECT_EQ(f.GridEh_list->Model()->DisplayText(r, number), QString::number(r + 1));
  EXPECT_EQ(f.GridEh_list->FooterText(number), "5");
  EXPECT_FALSE(f.Btn_xg->isEnabled());  // the line edit comes with the beauty windows
  f.reject();
  // One refresh in all, run on closing, although two saves went through.
  EXPECT_EQ(bill.services, 1);
}

TEST_P(ServiceLinesTest, TheWalkInMemberSellsNoCountedCards) {
  ServiceLineForm f;
  f.MemberCode = "A0";
  f.Prepare();
  // Packages lock C_bk for a member too, so the rows that prove the walk-in rule are the single
  // services, such as 打蜡, where Z7 could tick it.
  for (int row = 0; row < f.Query_khda.RecordCount(); ++row) {
    f.GridEh_khda->SetCurrentSourceRow(row);
    EXPECT_FALSE(f.C_bk->isEnabled()) << row;
  }
}

TEST_P(UseEditTest, TheEditRefusesTooManyUsesThenSavesAndRefreshesItsOpener) {
  RegisterForms();
  StandInBill card("Form_xs_xsd_pos_xf_card"), bill("Form_xs_xsd_pos");
  for (const char* caller : {"Form_xs_xsd_pos_xf_card", ""}) {
    // OpenForm runs the window modally and does not return until it closes. The steps are
    // therefore queued first and run inside the window's own event loop, where it is the active
    // modal widget; the save that succeeds closes it.
    QTimer::singleShot(0, [] {
      auto* f = qobject_cast<UseEditForm*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      EXPECT_EQ(f->gzr->currentText(), "李师傅");
      vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok};
      f->sl->setText("4");
      EXPECT_FALSE(f->Save());
      EXPECT_EQ(answers.Texts().value(0), "[消费次数]不能大于[剩余次数] 3次，请重新输入！");
      f->sl->setText("2");
      EXPECT_TRUE(f->Save());
    });
    // callerTag names the window to refresh: the card window gets car_fresh3, and an empty tag
    // falls back to Form_xs_xsd_pos and its xf_fresh.
    OpenForm({.formClass = "TForm_khgl_khda_fw_list_kd",
              .callerTag = caller,
              .extra = {{"ServiceListCode", "C1"}, {"EditId", QString::number(line_)}, {"xmmc", "精洗"},
                        {"sl", "1"}, {"gzr", "李师傅"}}});
  }
  EXPECT_EQ(card.cardUses, 1);
  EXPECT_EQ(bill.uses, 1);
  // Both passes saved 2 uses, and each worked from the card's 3, so 1 remains; taking them off
  // twice would give -1.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select sysl from SalesServiceCustomer")), Decimal(1));
  EXPECT_EQ(One("select gzr from SalesServiceCustomer"), "李师傅");
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceLinesTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
// A derived fixture is a suite of its own: without this line its tests would not run, and those of
// ServiceLinesTest are not repeated under it.
INSTANTIATE_TEST_SUITE_P(Engines, UseEditTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl

#include "service_lines_test.moc"
