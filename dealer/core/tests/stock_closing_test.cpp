/*
 * Drives the month-end stock closing form against a database on each engine: a closing copies the
 * rows of Stock into Stock_bak, stamped with the chosen date, and the two save buttons write dates
 * into ParameterPrice. The tests call FormShow first, which loads the previous closing date and
 * sets the buttons by the user's rights, then call the click handlers. Questions are answered from
 * the queue in ScopedMessageAnswers, which also records the texts shown.
 */
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

#include "dealer/testing/core_fixture.h"
#include "dealer/stock_closing.h"
#include "dealer/stock_closing_form.h"
#include "vcl/forms.h"

namespace {

using dealer::TForm_sjwh_kcymjc;
using vcl::MsgResult;

class StockClosingTest : public dealer::testing::AccountSetTest {
 protected:
  void SetUp() override {
    AccountSetTest::SetUp();
    // The last test keeps just the first of these rights: saving stays on and closing goes off, so
    // closing hangs on *qx27@.
    dealer::MutableLogin().CurUserRights = "*qx26@,*qx27@";
    // Quantities of 3, 0 and -1 in two warehouses: a closing that skipped empty or negative stock
    // would copy fewer than three rows.
    conn_->Exec("insert into Stock (pjbm, pjmc, ck, rksl, jhdj, lsdj) values "
                "('A1', '机油', '总库', 3, 12.5, 20), ('B2', '滤芯', '总库', 0, 8, 10), ('C3', '刹车片', '二库', -1, 30, 45)");
  }
  int Copies(const QString& where = "1 = 1") { return conn_->Scalar("select count(*) from Stock_bak where " + where).toInt(); }
};

TEST_P(StockClosingTest, ClosingCopiesEveryStockRowOnceADate) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_kcymjc f(*conn_);
  f.FormShow();
  EXPECT_TRUE(f.Btn_jc->isEnabled());
  EXPECT_EQ(f.scjcrq->text(), "");
  f.kcjcrq->setDate(QDate(2026, 1, 31));
  // Answering No must leave Stock_bak empty, so the question has to come before anything is
  // copied.
  answers.Push(MsgResult::No);
  EXPECT_FALSE(f.Btn_jcClick());
  EXPECT_EQ(Copies(), 0);

  ASSERT_TRUE(f.Btn_jcClick());
  EXPECT_EQ(answers.Texts().last(), "库存月末结存成功！");
  EXPECT_EQ(Copies("jcrq = '2026-01-31' and jcrq_sc = ''"), 3);  // every row, whatever its quantity
  EXPECT_EQ(conn_->Scalar("select lsdj from Stock_bak where pjbm = 'A1'").toDouble(), 20);

  // The same stamp again is refused, whatever today is.
  answers.Clear();
  EXPECT_FALSE(f.Btn_jcClick());
  EXPECT_EQ(answers.Texts(), QStringList{"今日库存己经结存，不能再次结存！"});
  EXPECT_EQ(Copies(), 3);
  EXPECT_EQ(dealer::closing::CloseStock(*conn_, QDate(2026, 1, 31), ""), dealer::closing::CloseResult::AlreadyClosed);

  // Another date closes again; the previous date shown is the one read on showing.
  f.kcjcrq->setDate(QDate(2026, 2, 28));
  ASSERT_TRUE(f.Btn_jcClick());
  // The previous date jcrq_sc is empty here too, because f read it when shown, before the January
  // closing.
  EXPECT_EQ(Copies("jcrq = '2026-02-28' and jcrq_sc = ''"), 3);
  TForm_sjwh_kcymjc again(*conn_);
  again.FormShow();
  EXPECT_EQ(again.scjcrq->text(), "2026-02-28");
}

TEST_P(StockClosingTest, DatesAreSavedIntoTheNewestParameterRow) {
  vcl::ScopedMessageAnswers answers;
  const QString oldest = conn_->Scalar("select kcjcrq from ParameterPrice order by id asc limit 1").toString();
  // The higher id makes this the newest row, the one both saves must hit; the first row's date is
  // compared with oldest.
  conn_->Exec("insert into ParameterPrice (kcjcrq) values ('2020-01-05')");
  int refreshed = 0;
  TForm_sjwh_kcymjc f(*conn_);
  f.onSaved = [&] { ++refreshed; };
  f.FormShow();
  f.cqjzrq->setDate(QDate(2025, 7, 1));
  f.kcjcrq->setDate(QDate(2026, 1, 25));
  f.Btn_save0Click();
  f.Btn_save1Click();
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(conn_->Scalar("select cqjzrq from ParameterPrice order by id desc limit 1").toString(), "2025-07-01");
  EXPECT_EQ(conn_->Scalar("select kcjcrq from ParameterPrice order by id desc limit 1").toString(), "2026-01-25");
  EXPECT_EQ(conn_->Scalar("select kcjcrq_bs from ParameterPrice order by id desc limit 1").toString(), "1");
  EXPECT_EQ(conn_->Scalar("select kcjcrq from ParameterPrice order by id asc limit 1").toString(), oldest);
  EXPECT_TRUE(answers.Texts().isEmpty());  // no message

  conn_->Exec("delete from ParameterPrice");
  f.Btn_save1Click();  // nothing to change
  EXPECT_EQ(conn_->Scalar("select count(*) from ParameterPrice").toInt(), 0);
}

TEST_P(StockClosingTest, WithoutTheRightsTheButtonsAreOff) {
  dealer::MutableLogin().CurUserRights = "*qx26@";
  TForm_sjwh_kcymjc f(*conn_);
  f.FormShow();
  EXPECT_TRUE(f.Btn_save0->isEnabled());
  EXPECT_FALSE(f.Btn_jc->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Engines, StockClosingTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
