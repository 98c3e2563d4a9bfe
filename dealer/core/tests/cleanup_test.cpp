/*
 * Checks the clean-up form and the functions under it that delete history and master data. The
 * fixture seeds a few live and archived bills, their lines and some stock, with dates and
 * quantities chosen so that the surviving rows show which condition was applied. Some tests press
 * the form's buttons and so pass through its rights, question and result message. Others call the
 * cleanup functions directly to check the rows touched and what a failure leaves behind.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QPushButton>
#include <QTabBar>

#include "dealer/testing/core_fixture.h"
#include "dealer/cleanup.h"
#include "dealer/cleanup_form.h"
#include "dealer/schema_version.h"
#include "vcl/forms.h"
#include "vcl/testing/click.h"

namespace {

using dealer::TForm_sjwh_sjzlcsh;
using vcl::MsgResult;

class CleanupTest : public dealer::testing::AccountSetTest {
 protected:
  void SetUp() override {
    AccountSetTest::SetUp();
    // Rights are marks joined in one string. This set enables the buttons the tests press; the
    // rights test replaces it with a single mark.
    dealer::MutableLogin().CurUserRights = "*qx31@,*qx32@,*qx906@,*qx33@,*qx34@";
    // S1 lies inside January, S3 on its last day and S2 outside, so a range that left out its end
    // date would keep S3.
    conn_->Exec("insert into Sales (car_code, xsrq) values ('S1', '2026-01-10'), ('S2', '2026-02-10'), ('S3', '2026-01-31')");
    conn_->Exec("insert into SalesList (car_code, pjbm) values ('S1', 'A'), ('S1', 'B'), ('S2', 'C'), ('S3', 'D')");
    // The archive has one bill inside January and one dated the day before it begins.
    conn_->Exec("insert into Sales_bak (id, car_code, xsrq) values (900, 'B1', '2026-01-15'), (901, 'B2', '2025-12-31')");
    conn_->Exec("insert into SalesList_bak (id, car_code, pjbm) values (900, 'B1', 'E'), (901, 'B2', 'F')");
    // One zero, one negative and two positive quantities, so each stock condition leaves a
    // different set.
    conn_->Exec("insert into Stock (pjbm, rksl) values ('Z', 0), ('N', -2), ('P', 5), ('Q', 1)");
  }
  QStringList Codes(const QString& table) {
    vcl::Query q(*conn_);
    q.SetSQL("select car_code from " + table + " order by car_code");
    q.Open();
    QStringList out;
    for (; !q.Eof(); q.Next()) out << q.Fields(0).AsString();
    return out;
  }
  int Count(const QString& table, const QString& where = "1 = 1") {
    return conn_->Scalar("select count(*) from " + table + " where " + where).toInt();
  }
};

TEST_P(CleanupTest, HistoryGoesByDateWithItsLinesLiveAndArchived) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_sjzlcsh f(*conn_);
  f.show();
  f.FormShow();
  EXPECT_EQ(f.rq2->date(), QDate::currentDate());
  f.rq1->setDate(QDate(2026, 1, 1));
  f.rq2->setDate(QDate(2026, 1, 31));
  // One No is queued. The first click uses it up and deletes nothing; the second finds no queued
  // answer and goes through.
  answers.Push(MsgResult::No);
  vcl::testing::Click(f.Btn_ck_del);
  EXPECT_EQ(Count("Sales"), 3);
  vcl::testing::Click(f.Btn_ck_del);
  EXPECT_EQ(answers.Texts().last(), "出库历史删除成功！");
  EXPECT_EQ(Codes("Sales"), QStringList{"S2"});
  // The lines carry no date here and go by their bill's code: A and B leave with S1, D with S3,
  // and C stays with S2.
  EXPECT_EQ(Codes("SalesList"), QStringList{"S2"});
  EXPECT_EQ(Codes("Sales_bak"), QStringList{"B2"});
  EXPECT_EQ(Codes("SalesList_bak"), QStringList{"B2"});
  // This view shows archived and live rows together, so it must agree with the two tables above.
  EXPECT_EQ(Codes("V_Sales_union_all"), QStringList({"B2", "S2"}));

  // A reversed range deletes nothing.
  f.rq1->setDate(QDate(2026, 3, 1));
  f.rq2->setDate(QDate(2025, 1, 1));
  answers.Clear();
  vcl::testing::Click(f.Btn_ck_del);
  EXPECT_EQ(answers.Texts().last(), "删除日期从不能大于删除日期至，请重新选择！");
  EXPECT_EQ(Count("Sales") + Count("Sales_bak"), 2);
  // The function refuses a reversed range itself, so a caller that bypasses the form's message is
  // stopped too.
  EXPECT_THROW(dealer::cleanup::DeleteHistory(*conn_, dealer::cleanup::History::Sales, QDate(2026, 3, 1),
                                              QDate(2025, 1, 1)),
               vcl::DbError);
}

TEST_P(CleanupTest, AFailureInTheMiddleKeepsTheLines) {
  if (GetParam() == vcl::Engine::PostgreSQL) {
    // PostgreSQL triggers call a separate function, while SQLite takes the body inline. Both
    // versions refuse a delete from Sales and leave the other tables alone.
    conn_->ExecScript(
        "create function refuse() returns trigger language plpgsql as $$ begin raise exception 'refused'; end $$;"
        "create trigger refuse_sales before delete on Sales for each row execute function refuse()");
  } else {
    conn_->Exec("create trigger refuse_sales before delete on Sales begin select raise(abort, 'refused'); end");
  }
  EXPECT_THROW(dealer::cleanup::DeleteHistory(*conn_, dealer::cleanup::History::Sales, QDate(2026, 1, 1),
                                              QDate(2026, 1, 31)),
               vcl::DbError);
  // The counts equal the seeded ones: 4 live lines, 2 archived lines and 2 archived bills.
  // Whatever was deleted before the refusal has been rolled back.
  EXPECT_EQ(Count("SalesList"), 4);
  EXPECT_EQ(Count("SalesList_bak"), 2);
  EXPECT_EQ(Count("Sales_bak"), 2);
}

TEST_P(CleanupTest, EachStockActionTouchesItsRowsOnly) {
  struct Case {
    dealer::cleanup::Master what;
    const char* left;  // pjbm of the remaining rows
  };
  const Case cases[] = {
      {dealer::cleanup::Master::StockZero, "N,P,Q"},
      {dealer::cleanup::Master::StockBelowZero, "P,Q,Z"},
      {dealer::cleanup::Master::StockAboveZero, "N,Z"},
      {dealer::cleanup::Master::AllStock, ""},
  };
  for (const Case& c : cases) {
    // The previous case removed rows, so the stock is rebuilt before each one.
    conn_->Exec("delete from Stock");
    conn_->Exec("insert into Stock (pjbm, rksl) values ('Z', 0), ('N', -2), ('P', 5), ('Q', 1)");
    dealer::cleanup::ClearMaster(*conn_, c.what);
    QStringList left;
    vcl::Query q(*conn_);
    q.SetSQL("select pjbm from Stock order by pjbm");
    q.Open();
    for (; !q.Eof(); q.Next()) left << q.Fields(0).AsString();
    // An empty list joins to an empty string, which is what the AllStock case expects.
    EXPECT_EQ(left.join(','), c.left);
  }
  // The last case above emptied the table, so these two rows are its whole content.
  conn_->Exec("insert into Stock (pjbm, rksl) values ('Z', 0), ('N', -2)");
  dealer::cleanup::ClearMaster(*conn_, dealer::cleanup::Master::StockQuantitiesToZero);
  EXPECT_EQ(Count("Stock", "rksl <> 0"), 0);
  // Setting quantities to zero changes rows without deleting any: N goes from -2 to 0 and both
  // rows remain.
  EXPECT_EQ(Count("Stock"), 2);
}

TEST_P(CleanupTest, ClearingAllKeepsUsersSettingsAndTheShopsMember) {
  vcl::ScopedMessageAnswers answers;
  // The member with up_dm A0 is the one that survives; one with another code and one with an empty
  // code must go.
  conn_->Exec("insert into CustomerMember (kh, up_dm) values ('k0', 'A0'), ('k1', 'A1'), ('k2', '')");
  conn_->Exec("insert into Stock_bak (pjbm, jcrq) values ('X', '2026-01-31')");
  TForm_sjwh_sjzlcsh f(*conn_);
  f.show();
  f.FormShow();
  // The account set brings rows of its own, so the counts are taken beforehand and compared
  // afterwards instead of being written as numbers.
  const int users = Count("TableUsers"), params = Count("ParameterPrice"), dict = Count("DataDictionary");
  QTabBar* tabs = f.PageControl1->tabBar();
  // The button sits on another page of the tab control. Its parent widget identifies the page, and
  // the click on that tab brings it into view.
  vcl::testing::ClickAt(tabs, tabs->tabRect(f.PageControl1->indexOf(f.Btn_del_all->parentWidget())).center());
  // The second run meets a set that is already cleared and must succeed in the same way.
  for (int run = 0; run < 2; ++run) {
    answers.Clear();
    vcl::testing::Click(f.Btn_del_all);
    EXPECT_EQ(answers.Texts().last(), "数据已被清除，您可以重新录入数据！");
  }
  // Clear dropped the first run's boxes, so the front one is the question of the second run and
  // the last one its result.
  EXPECT_EQ(answers.Shown().front().text, "此操作将清除库中所有数据，且数据不能恢复！\r\r您确定要清除吗？？？");
  for (const char* emptied : {"Sales", "SalesList", "Sales_bak", "Stock", "Stock_bak"}) EXPECT_EQ(Count(emptied), 0) << emptied;
  EXPECT_EQ(Count("TableUsers"), users);
  EXPECT_EQ(Count("ParameterPrice"), params);
  EXPECT_EQ(Count("DataDictionary"), dict);
  EXPECT_EQ(Count("CustomerMember"), 1);
  EXPECT_EQ(Count("CustomerMember", "up_dm = 'A0'"), 1);
  // The set keeps its schema version: the next login finds nothing to upgrade.
  EXPECT_EQ(dealer::schema::StoredSchemaVersion(*conn_), dealer::schema::ProgramSchemaVersion());
}

TEST_P(CleanupTest, TheClearingButtonsAllNeedTheCleanUpRight) {
  TForm_sjwh_sjzlcsh f(*conn_);
  // With this mark alone, sales history can be deleted while purchase history and the master data
  // buttons stay disabled.
  dealer::MutableLogin().CurUserRights = "*qx31@";
  f.FormShow();
  EXPECT_TRUE(f.Btn_ck_del->isEnabled());
  EXPECT_FALSE(f.Btn_rk_del->isEnabled());
  for (QPushButton* b : {f.Btn_kc_del, f.Btn_kc_del_4, f.Btn_clda_del, f.Btn_wxxm_del, f.Btn_del_all})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  dealer::MutableLogin().CurUserRights = "*qx34@";
  // Rights are evaluated when this runs, so changing the string has no effect on the buttons until
  // then.
  f.ApplyRights();
  EXPECT_TRUE(f.Btn_kc_del_4->isEnabled());
  EXPECT_TRUE(f.Btn_gys_del->isEnabled());
  EXPECT_TRUE(f.Btn_clda_del->isEnabled());  // the vehicle file table exists
  EXPECT_TRUE(f.Btn_wxxm_del->isEnabled());   // and so does the repair item table
}

INSTANTIATE_TEST_SUITE_P(Engines, CleanupTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
