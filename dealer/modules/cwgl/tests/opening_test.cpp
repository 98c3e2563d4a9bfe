// Opening entries: numbering under the lock, editing that keeps what was paid, the
// repair plate rule and the entries' place in the ledgers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <thread>

#include "dealer/cwgl/opening.h"
#include "dealer/cwgl/opening_forms.h"
#include "dealer/testing/module_fixture.h"
#include "stations.h"
#include "vcl/dialect.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"

namespace dealer::cwgl {
namespace {

// The tests save opening entries through SaveOpeningEntry and through the list and entry windows,
// then read the rows back with plain SQL. The serial arithmetic is checked here without a
// database; the TEST_P cases run once per engine. The window tests put a lambda in the list's
// EntryShower hook, which drives the entry form while the list's add or edit call is still
// running. What the lambda sees is copied to locals and checked after that call returns.
TEST(OpeningNumber, SerialFollowsTheHighest) {
  EXPECT_EQ(NextOpeningCodeAfter("XJ", ""), "XJ000001");
  EXPECT_EQ(NextOpeningCodeAfter("XJ", "XJ000009"), "XJ000010");
  // Six digits is padding, not a limit: 999999 + 1 simply grows to seven digits.
  EXPECT_EQ(NextOpeningCodeAfter("XJ", "XJ999999"), "XJ1000000");
}

class OpeningTest : public testing::ModuleTest {
 protected:
  // No id is set, so saving the result inserts a row. A test that wants an edit puts the id
  // returned by the first save into the entry and saves it again.
  OpeningEntry Entry(const QString& party, Decimal amount) {
    OpeningEntry e;
    e.party = party;
    e.amount = amount;
    e.method = "挂帐";
    e.date = "2010-12-20";
    return e;
  }
  // Table and column names cannot be bound as parameters, so they are pasted into the statement;
  // only the id is bound.
  Decimal Value(const QString& table, const QString& col, qlonglong id) {
    return Decimal::FromVariant(conn().Scalar("select " + col + " from " + table + " where id = :i", {{"i", id}}));
  }
};

TEST_P(OpeningTest, NewEntriesAreOpenBillsNumberedPastTheGreatest) {
  const OpeningSaved first = SaveOpeningEntry(conn(), Ledger::Sales, Entry("甲", 120));
  EXPECT_EQ(first.code, "XJ000001");
  EXPECT_EQ(first.id, conn().Scalar("select id from Sales where car_code = 'XJ000001'").toLongLong());
  // Three columns run together: car_bs 2, sel_old 1, then the date 2010-12-20. A null in one of
  // them would make the whole text null and fail the check.
  EXPECT_EQ(conn().Scalar("select car_bs || sel_old || xsrq from Sales where id = :i", {{"i", first.id}}).toString(),
            "212010-12-20");
  // Nothing is paid on a new entry, so the amount owed equals the amount billed.
  EXPECT_EQ(Value("Sales", "C_sq", first.id), 120);
  EXPECT_EQ(Value("Sales", "C_jkje", first.id), 120);
  // A later row with a smaller number (typed in by hand) does not bring numbers back.
  conn().Exec("insert into Sales (car_code, car_bs) values ('XJ000999', '2'), ('XJ000005', '2')");
  // The hand-typed rows are 999 and then 5. The next number is 999 + 1 = 1000; counting on from
  // the newest row would give 6 instead.
  EXPECT_EQ(SaveOpeningEntry(conn(), Ledger::Sales, Entry("乙", 1)).code, "XJ001000");
  // Each ledger counts in its own series, so the first payable is 1 although sales already stand
  // at 1000.
  EXPECT_EQ(SaveOpeningEntry(conn(), Ledger::Payables, Entry("供", 1)).code, "RJ000001");
  // A repair entry can be saved with a plate and no party name.
  OpeningEntry car = Entry("", 80);
  car.plate = "京A1";
  const OpeningSaved wj = SaveOpeningEntry(conn(), Ledger::Repair, car);
  EXPECT_EQ(wj.code, "WJ000001");
  EXPECT_EQ(Value("Repair", "W_yfje", wj.id), 80) << "the repair ledger reads the amount due";
  EXPECT_EQ(conn().Scalar("select wgrq || jcrq from Repair").toString(), "2010-12-202010-12-20");
}

TEST_P(OpeningTest, EditingKeepsWhatWasPaid) {
  // The ledgers keep the paid and the owed amounts under different column names, so the loop takes
  // them from this table.
  struct Case {
    Ledger ledger;
    const char *table, *paid, *owed;
  } cases[] = {{Ledger::Sales, "Sales", "C_ysje", "C_sq"},
               {Ledger::Payables, "Storage", "C_ysje", "C_qk"},
               {Ledger::Repair, "Repair", "W_sfje", "W_sqje"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    OpeningEntry e = Entry("甲", 100);
    e.plate = "京B2";
    e.id = SaveOpeningEntry(conn(), c.ledger, e).id;
    // 30 of it was settled since.
    conn().Exec(QString("update ") + c.table + " set " + c.paid + " = 30, " + c.owed + " = 70 where id = :i",
                {{"i", e.id}});
    e.amount = 150;
    e.remark = "改";
    EXPECT_EQ(SaveOpeningEntry(conn(), c.ledger, e).id, e.id);
    EXPECT_EQ(Value(c.table, c.paid, e.id), 30);
    // The owed amount is worked out again from the new total less what was paid: 150 - 30 = 120.
    // Writing the new amount straight into it would give 150 and bill the settled 30 twice.
    EXPECT_EQ(Value(c.table, c.owed, e.id), 120);
    EXPECT_EQ(conn().Scalar(QString("select count(*) from ") + c.table).toInt(), 1) << "no second row";
    conn().Exec(QString("delete from ") + c.table);
  }
}

TEST_P(OpeningTest, ARepairPlateHasOneOpeningEntry) {
  OpeningEntry e = Entry("", 10);
  e.plate = "京A1";
  // Keeping the id makes the later save of this entry an edit of the same row.
  e.id = SaveOpeningEntry(conn(), Ledger::Repair, e).id;
  OpeningEntry again = Entry("", 20);
  again.plate = "京A1";
  try {
    SaveOpeningEntry(conn(), Ledger::Repair, again);
    ADD_FAILURE() << "a second entry of the plate was saved";
  } catch (const DuplicatePlate& d) {
    EXPECT_EQ(d.Message(), "车牌号码：京A1\r\r期初维修应收款己存在，请重新输入！");
  }
  // The check for a duplicate plate has to leave out the entry's own row, or no repair entry could
  // be edited.
  e.amount = 15;
  EXPECT_NO_THROW(SaveOpeningEntry(conn(), Ledger::Repair, e)) << "editing without changing the plate";
  // One row shows both that the refused entry wrote nothing and that the edit added nothing.
  EXPECT_EQ(conn().Scalar("select count(*) from Repair").toInt(), 1);
}

TEST_P(OpeningTest, TwoStationsEnteringAtOnceDrawDifferentNumbers) {
  constexpr int kEach = 10;
  // Each station saves over its own connection, so the numbers are contended for in the database,
  // not in the process.
  const auto failures = testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int) {
    for (int i = 0; i < kEach; ++i) SaveOpeningEntry(own, Ledger::Sales, Entry("甲", 1));
  });
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(conn().Scalar("select count(distinct car_code) from Sales").toInt(), 2 * kEach);
  // Twenty distinct codes with 20 as the greatest leave no gap. The text maximum is the numeric
  // one here because the codes have equal length.
  EXPECT_EQ(conn().Scalar("select max(car_code) from Sales").toString(), "XJ000020");
}

INSTANTIATE_TEST_SUITE_P(Engines, OpeningTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);


// ---------------------------------------------------------------- the windows

class OpeningFormTest : public OpeningTest {
 protected:
  void SetUp() override {
    OpeningTest::SetUp();
    saved_ = OpeningListForm::EntryShower();
  }
  // The hook is shared by all list forms and the test lambdas capture locals by reference, so one
  // left in place would refer to dead variables in the next test.
  void TearDown() override {
    OpeningListForm::EntryShower() = saved_;
    OpeningTest::TearDown();
  }
  std::function<void(OpeningEntryForm&)> saved_;
};

TEST_P(OpeningFormTest, EntriesInARowKeepDateAndMethodAndRefuseBadInput) {
  OpeningListForm list(Ledger::Sales);
  list.Prepare();
  QStringList said;
  OpeningListForm::EntryShower() = [&](OpeningEntryForm& f) {
    EXPECT_EQ(f.windowTitle(), "期初应收款【新增】");
    EXPECT_EQ(f.cy_fkfs->currentText(), "挂帐");
    f.cy_rq->setDate(QDate(2010, 12, 20));
    vcl::ScopedMessageAnswers answers;
    EXPECT_FALSE(f.Save());  // no name yet
    // The quote and the percent sign would upset a statement built by pasting the name in.
    f.party->setText("甲'%");
    // setText bypasses what the box does with typed keys, so Save itself has to refuse the text.
    f.jd_ysje->setText("12x");
    EXPECT_FALSE(f.Save());
    // The comma is taken as a thousands separator, and the entry is stored as 1200.5.
    f.jd_ysje->setText("1,200.5");
    EXPECT_TRUE(f.Save());
    EXPECT_TRUE(f.party->text().isEmpty()) << "the name is picked again";
    EXPECT_EQ(f.cy_rq->date(), QDate(2010, 12, 20));
    f.party->setText("乙");
    f.jd_ysje->setText("30");
    EXPECT_TRUE(f.Save());
    said = answers.Texts();
  };
  list.Add();
  EXPECT_EQ(said, (QStringList{"客户名称不能为空！", "应收金额输入错误，请重新输入！"}));
  ASSERT_EQ(list.Query_kh.RecordCount(), 2) << "the list shows the new entries";
  EXPECT_EQ(list.Query_kh.FieldByName("car_code").AsString(), "XJ000002");
  EXPECT_EQ(conn().Scalar("select xsrq || jsfs from Sales where car_code = 'XJ000002'").toString(), "2010-12-20挂帐");
  // 12005 tenths of a unit are 1200.5, written in whole numbers so that no floating-point value
  // enters the comparison.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = 'XJ000001'")),
            Decimal::FromUnits(12005 * (Decimal::kUnit / 10)));

  // Edit the current row (the newest): its values come over and the save closes.
  OpeningListForm::EntryShower() = [&](OpeningEntryForm& f) {
    EXPECT_EQ(f.party->text(), "乙");
    EXPECT_EQ(f.cy_rq->date(), QDate(2010, 12, 20));
    EXPECT_TRUE(f.SB_add->isHidden());
    f.jd_ysje->setText("40");
    EXPECT_TRUE(f.Save());
  };
  // Row 0 is the newest entry, XJ000002; Edit and Delete work on the current row.
  list.DBGridEh_kh->SetCurrentSourceRow(0);
  list.Edit();
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select C_sq from Sales where car_code = 'XJ000002'")), 40);

  // Deleting an entry with a settlement leaves the settlement.
  conn().Exec("insert into Sale_M_History (billcode, car_code, C_bcjk_hj) values ('XYS-1', 'XJ000002', 5)");
  vcl::ScopedMessageAnswers yes{vcl::MsgResult::Yes};
  list.DBGridEh_kh->SetCurrentSourceRow(0);
  EXPECT_TRUE(list.Delete());
  EXPECT_EQ(conn().Scalar("select count(*) from Sales").toInt(), 1);
  EXPECT_EQ(conn().Scalar("select count(*) from Sale_M_History").toInt(), 1);
  EXPECT_EQ(list.Query_kh.RecordCount(), 1);
}

// The edit window was open over an entry that another station deleted meanwhile: its save
// writes nothing, says so and closes, instead of reporting a save that never happened.
TEST_P(OpeningFormTest, AnEditOfAnEntryDeletedElsewhereIsNotShownAsSaved) {
  for (const Ledger ledger : {Ledger::Sales, Ledger::Payables, Ledger::Repair}) {
    SCOPED_TRACE(Info(ledger).billTable.toStdString());
    OpeningEntry e = Entry("甲", 100);
    e.plate = "京A1";
    SaveOpeningEntry(conn(), ledger, e);
    OpeningListForm list(ledger);
    list.show();
    list.Prepare();
    QTest::keyClick(list.focusWidget(), Qt::Key_F1);
    ASSERT_EQ(list.Query_kh.RecordCount(), 1);
    QStringList texts;
    bool rejected = false;
    OpeningListForm::EntryShower() = [&](OpeningEntryForm& f) {
      f.show();
      // The form is already open and holds the id of a row that is now gone.
      conn().Exec("delete from " + Info(ledger).billTable);  // another station
      f.jd_ysje->setFocus();
      f.jd_ysje->selectAll();
      QTest::keyClicks(f.jd_ysje, "40");
      // The answers must be in place before F1, because the save shows a message.
      vcl::ScopedMessageAnswers answers;
      QTest::keyClick(f.jd_ysje, Qt::Key_F1);
      texts = answers.Texts();
      // The result is read here, while the form still exists. Rejected tells the caller that
      // nothing was saved.
      rejected = !f.isVisible() && f.result() == QDialog::Rejected;
    };
    list.DBGridEh_kh->setFocus();
    QTest::keyClick(list.DBGridEh_kh, Qt::Key_F3);
    EXPECT_EQ(texts, QStringList{kOpeningDeletedElsewhere});
    EXPECT_TRUE(rejected);
    // An edit that finds no row must not fall back to inserting one.
    EXPECT_EQ(conn().Scalar("select count(*) from " + Info(ledger).billTable).toInt(), 0);
    EXPECT_EQ(list.Query_kh.RecordCount(), 0) << "the list no longer shows the deleted entry";
  }
}

// An opening amount typed beyond the fen (12.345) was stored as typed: a fraction of a fen
// that no settlement can ever clear. A letter typed in it went into the box.
TEST_P(OpeningFormTest, AnAmountTypedBeyondTheFenIsStoredToTheFenAndALetterIsNotTaken) {
  // With nothing paid, both columns must hold the same rounded amount.
  struct Case {
    Ledger ledger;
    const char *amountCol, *owedCol;
  } ledgers[] = {{Ledger::Sales, "C_jkje", "C_sq"}, {Ledger::Payables, "C_yfje", "C_qk"},
                 {Ledger::Repair, "W_clf", "W_sqje"}};
  // The counter runs on across the loops because a plate may have only one opening entry.
  int plate = 0;
  for (const Case& l : ledgers) {
    const QString table = Info(l.ledger).billTable;
    SCOPED_TRACE(table.toStdString());
    OpeningListForm list(l.ledger);
    list.show();
    list.Prepare();
    TypeOver(list.party, "Acme");
    for (const dealer::testing::MoneyTyped& c : dealer::testing::kMoneyTypedBeyondTheFen) {
      // Return leaves the box before the save; in the other pass F1 is pressed with the cursor
      // still in it, so rounding cannot depend on the box being left.
      for (const bool leaveFirst : {true, false}) {
        SCOPED_TRACE(std::string(c.typed) + (leaveFirst ? ", left" : ", saved from the box"));
        QString shown;
        OpeningListForm::EntryShower() = [&](OpeningEntryForm& f) {
          f.show();
          QApplication::setActiveWindow(&f);
          // A failed ASSERT ends only this lambda, not the test around it.
          ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
          // The plate box pointer is null on forms without one.
          if (f.cphm) TypeOver(f.cphm, "A" + QString::number(++plate));
          TypeOver(f.jd_ysje, QString("x") + c.typed);
          EXPECT_EQ(f.jd_ysje->text(), QString(c.typed)) << "the letter is not taken";
          if (leaveFirst) {
            QTest::keyClick(f.jd_ysje, Qt::Key_Return);  // on to the next box
            shown = f.jd_ysje->text();
          }
          vcl::ScopedMessageAnswers answers;
          QTest::keyClick(f.focusWidget(), Qt::Key_F1);
          EXPECT_EQ(answers.Texts(), QStringList{});
        };
        vcl::testing::Click(list.Btn_add);
        if (leaveFirst) EXPECT_EQ(shown, QString(c.shown));
        // The greatest id is the entry just saved; Limit cuts the result to one row in the
        // engine's own syntax.
        const QString newest = " from " + table + " order by id desc";
        EXPECT_EQ(Decimal::FromVariant(conn().Scalar(vcl::Dialect(GetParam()).Limit(
                      QString("select ") + l.amountCol + newest, 1))),
                  c.taken);
        EXPECT_EQ(Decimal::FromVariant(conn().Scalar(vcl::Dialect(GetParam()).Limit(
                      QString("select ") + l.owedCol + newest, 1))),
                  c.taken);
      }
    }
  }
}

// A derived suite does not inherit its base's instantiation, so the window tests need their own to
// run.
INSTANTIATE_TEST_SUITE_P(Engines, OpeningFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
