/*
 * Drives the vehicle form and the form for a card's vehicles through their widgets, and checks the
 * outcome in RepairCustomer and RepairCustomer_Mx on both engines. The forms are either built
 * directly or opened by name from another form. Where opening one blocks in a modal loop, a zero
 * timer queued beforehand does the typing inside that loop and must also see that the form closes.
 * Hand-backs and registered openers are shared between tests, so those that capture a test's
 * variables are removed before the variables can be missed.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTimer>

#include "dealer/cwgl/forms.h"
#include "dealer/data_module.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/form_registry.h"
#include "dealer/repair/forms.h"
#include "dealer/session.h"
#include "dealer/testing/form_fixture.h"

namespace dealer::repair {
namespace {

class VehicleFormTest : public dealer::testing::FormTest {
 protected:
  // The hand-back set by one test writes to a local string of that test, so it is cleared even if
  // the test stops early.
  void TearDown() override {
    SetVehicleHandBack("Form_clda_search", {});
    FormTest::TearDown();
  }
};

// Follows one form object through adding, editing and adding again, because the state left by one
// save decides whether the next one inserts or updates.
TEST_P(VehicleFormTest, SavesAndThenAddsTheNextVehicleEvenAfterAnEdit) {
  Data().Conn.Exec("insert into RepairCustomer_Qz (bh, mc, mr) values ('1', '京A', '0'), ('2', '沪B', '1')");
  TForm_wx_clda_add f;
  f.FormShow();
  EXPECT_EQ(f.cphm_qz->currentText(), "沪B");  // the default prefix
  f.cphm_hm->setText("12345");
  // The full plate is put together from the prefix and number boxes, and its initials follow: 沪B
  // and 12345 give 沪B12345 and HB12345.
  EXPECT_EQ(f.cphm->text(), "沪B12345");
  EXPECT_EQ(f.cphm_jm->text(), "HB12345");
  f.khmc->setText("城东汽修厂");
  f.txrq.tick->setChecked(true);
  f.txrq.date->setDate(QDate(2026, 3, 1));
  if (const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS"); !shots.isEmpty())
    f.grab().save(QDir(shots).filePath("vehicle_form.png"));
  ASSERT_TRUE(f.Save());
  // A ticked date is stored in year-month-day form, an unticked one as an empty string.
  EXPECT_EQ(Count("select count(*) from RepairCustomer where cphm = '沪B12345' and txrq = '2026-03-01' "
                  "and nsrq = '' and car_name = 'admin'"),
            1);
  EXPECT_TRUE(f.cphm->text().isEmpty());  // cleared for the next vehicle, the prefix kept
  EXPECT_EQ(f.cphm_qz->currentText(), "沪B");
  EXPECT_FALSE(f.txrq.tick->isChecked());

  // No condition is needed while the table holds a single row.
  const qlonglong id = Data().Conn.Scalar("select id from RepairCustomer").toLongLong();
  f.LoadVehicle(id);
  EXPECT_EQ(f.OldPlate, "沪B12345");
  EXPECT_TRUE(f.txrq.tick->isChecked());
  f.cphm->setText("沪B54321");
  ASSERT_TRUE(f.Save());
  // Saving an edit drops the id. If it stayed, the next save would overwrite this vehicle instead
  // of adding one, and the count below would be 1, not 2.
  EXPECT_FALSE(f.EditId.has_value());
  // A second F1 adds a file; the one edited keeps the plate saved first.
  f.cphm->setText("沪B99999");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(Count("select count(*) from RepairCustomer"), 2);
  EXPECT_EQ(Data().Conn.Scalar("select cphm from RepairCustomer where id = :id", {{"id", id}}).toString(), "沪B54321");
}

// A refused save leads to two outcomes in SaveAndReturn: with the repair order's tag the form
// stays open, with no tag it closes although nothing was saved.
TEST_P(VehicleFormTest, RefusalsAreShownAndSaveAndReturnClosesUnlessTheRepairOrderWaits) {
  TForm_wx_clda_add f;
  f.FormShow();
  f.cphm->setText("京A1");
  ASSERT_TRUE(f.Save());
  // Installed after the first save, so the recorded texts start with the duplicate plate. The two
  // after it come from the two SaveAndReturn calls on an empty plate.
  vcl::ScopedMessageAnswers answers;
  f.cphm->setText("京A1");
  EXPECT_FALSE(f.Save());
  f.cphm->clear();
  f.CallerTag = "Form_wx_wxd";
  f.show();
  f.SaveAndReturn();
  EXPECT_TRUE(f.isVisible());  // the repair order's form stays until a vehicle is saved
  f.CallerTag.clear();
  f.SaveAndReturn();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(answers.Texts(), (QStringList{" 该车牌号码已存在，请重新输入！", "【车牌号码】不能为空！", "【车牌号码】不能为空！"}));
}

TEST_P(VehicleFormTest, ACreditLimitThatIsNoNumberIsRefusedInsteadOfStoredAsTyped) {
  // "1O00" (a letter O) in 信用额度 was stored as the vehicle's credit limit, a text no sum reads.
  TForm_wx_clda_add f;
  f.FormShow();
  f.show();
  f.cphm->setText("京A77777");
  // Both values go through the same form, so the second pass also shows that a refusal leaves the
  // entry intact and ready to be corrected and saved.
  for (const char* typed : {"1O00", "1000"}) {
    SCOPED_TRACE(typed);
    dealer::testing::TypeOver(f.xyed, typed);
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(f.xyed, Qt::Key_F1);
    // The second character tells the two apart: a letter O in the first value, a zero in the
    // second.
    const bool bad = typed[1] == 'O';
    EXPECT_EQ(answers.Texts(), bad ? QStringList{"[信用额度]输入错误，请重新输入！"} : QStringList{});
    EXPECT_EQ(Count("select count(*) from RepairCustomer where cphm = '京A77777'"), bad ? 0 : 1);
    if (bad) {
      // focusWidget on the form gives the child that last took its focus, so this holds even if
      // the window is not the active one.
      EXPECT_EQ(f.focusWidget(), f.xyed);
    }
  }
  EXPECT_EQ(Data().Conn.Scalar("select xyed from RepairCustomer where cphm = '京A77777'").toString(), "1000");
}

TEST_P(VehicleFormTest, AHandBackGetsTheVehicleAndTheFormCloses) {
  QString handed;
  // The callback is found by the name that the form carries as its CallerTag, so the two strings
  // must match. It reads the plate from the form itself, which means that the form must still hold
  // it when the callback runs.
  SetVehicleHandBack("Form_clda_search", [&](const TForm_wx_clda_add& f) { handed = f.cphm->text(); });
  TForm_wx_clda_add f;
  f.CallerTag = "Form_clda_search";
  f.FormShow();
  f.show();
  f.cphm->setText("粤C7");
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(handed, "粤C7");
  EXPECT_FALSE(f.isVisible());
}

TEST_P(VehicleFormTest, WithoutTheRightTheFormIsReadOnly) {
  // The rights are replaced before the form is built, so both its constructor and FormShow see the
  // reduced set.
  MutableLogin().CurUserRights = "*qx1@";
  TForm_wx_clda_add f;
  f.FormShow();
  EXPECT_FALSE(f.P_clda->isEnabled());
  EXPECT_FALSE(f.Btn_bc->isEnabled());
  EXPECT_FALSE(f.Btn_bcfh->isEnabled());
}

// Esc on a vehicle entry with typing asks as the bills do; without typing it just closes.
TEST_P(VehicleFormTest, EscAsksBeforeTypingIsLost) {
  // Covers the three answers and the case without a question. Cancel keeps the form and its text,
  // Yes saves and closes, No closes without saving, and an untouched form closes silently.
  TForm_wx_clda_add f;
  f.FormShow();
  f.show();
  f.cphm_hm->setFocus();
  QTest::keyClicks(f.cphm_hm, "77Q");
  f.khmc->setFocus();
  QTest::keyClicks(f.khmc, "East Garage");
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Cancel};
    QTest::keyClick(f.khmc, Qt::Key_Escape);
    EXPECT_EQ(answers.Texts(), QStringList{"当前资料尚未保存，是否保存？\r\r\r是－保存  否－不保存  取消－返回"});
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(f.khmc->text(), "East Garage");
  }
  {
    // Yes answers the question about saving; Ok is there for a further message.
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Ok};
    QTest::keyClick(f.khmc, Qt::Key_Escape);
    EXPECT_FALSE(f.isVisible());
  }
  // The number was typed without choosing a prefix, so the pattern leaves the start of the plate
  // open.
  EXPECT_EQ(Count("select count(*) from RepairCustomer where cphm like '%77Q' and khmc = 'East Garage'"), 1);

  TForm_wx_clda_add untouched;
  untouched.FormShow();
  untouched.show();
  vcl::ScopedMessageAnswers none;
  QTest::keyClick(untouched.cphm, Qt::Key_Escape);
  EXPECT_FALSE(untouched.isVisible());
  EXPECT_TRUE(none.Texts().isEmpty());
  TForm_wx_clda_add leaving;
  leaving.FormShow();
  leaving.show();
  QTest::keyClicks(leaving.cphm, "X1");
  vcl::ScopedMessageAnswers no{vcl::MsgResult::No};
  QTest::keyClick(leaving.cphm, Qt::Key_Escape);
  EXPECT_FALSE(leaving.isVisible());
  // The one row is the vehicle saved through Yes; neither the untouched form nor the one left with
  // No added another.
  EXPECT_EQ(Count("select count(*) from RepairCustomer"), 1);
}

// The repair ledger's "车辆档案[F8]" (a button only: F8 has no action there) shows the file of the current row's plate, every field
// of it, for reading only: neither its keys nor its buttons nor leaving it write anything.
TEST_P(VehicleFormTest, TheRepairLedgerShowsTheRowsVehicleFileForReadingOnly) {
  RegisterForms();
  // nsrq is left empty on purpose, to check how a missing date is shown. The second order's plate,
  // 京B9, gets no vehicle file, which the last step of the test relies on.
  Data().Conn.Exec("insert into RepairCustomer (cphm, cx, khmc, lxdh, txrq, nsrq, bz, car_date) values "
                   "('京A123', '凯美瑞', '城东汽修厂', '13800000000', '2026-03-01', '', '老客户', '2025-12-01')");
  Data().Conn.Exec("insert into Repair (car_code, car_bs, khmc, cphm, cphm_jm, W_yfje, W_sqje) values "
                   "('WX-1', '2', '城东汽修厂', '京A123', 'JA123', 100, 100), "
                   "('WX-2', '2', '城东汽修厂', '京B9', 'JB9', 50, 50)");
  // Takes a snapshot of the vehicle table, ordered by id so that two snapshots can be compared
  // directly.
  const auto file = [] {
    return Data().Conn.TextRows("select cphm, cx, khmc, lxdh, txrq, nsrq, bz from RepairCustomer order by id");
  };
  const auto before = file();
  cwgl::LedgerForm ledger(cwgl::Ledger::Repair);
  ledger.show();
  // F1 goes to the widget that has the focus, or to the form if none has, and fills the grid
  // before a row is looked for.
  QTest::keyClick(ledger.focusWidget() ? ledger.focusWidget() : &ledger, Qt::Key_F1);
  vcl::DataGrid* grid = ledger.GridEh_ckjk;
  // Finds the row by its order code, so the test does not depend on the sort order, and clicks a
  // real cell to make the row current. False means that the code is not in the grid.
  auto clickRow = [&](const QString& code) {
    for (int r = 0; r < grid->Model()->rowCount(); ++r)
      if (grid->Model()->FieldValue(r, "car_code").toString() == code) {
        const QModelIndex cell = grid->model()->index(r, 2);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
        return true;
      }
    return false;
  };
  ASSERT_TRUE(clickRow("WX-1"));

  // Each flag starts at the value the checks below reject, so a callback that never ran or stopped
  // early cannot pass for a good result.
  struct Seen {
    bool opened = false, saveOn = true, saveBackOn = true, visibleAfterKeys = false, closedByEsc = false;
    QString title, cx, khmc, lxdh, bz, reg;
    bool txrqTicked = false, nsrqTicked = true;
    QDate nsrqShown;
  } seen;
  vcl::ScopedMessageAnswers answers;
  // Has to be queued before the click on the ledger's button: that click does not return while the
  // form is open, and the timer fires inside the form's own event loop.
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<TForm_wx_clda_add*>(QApplication::activeModalWidget());
    // A failed assertion leaves only this callback, not the test, which is why seen.opened is
    // checked again after the click.
    ASSERT_NE(f, nullptr);
    seen.opened = true;
    seen.title = f->windowTitle();
    seen.cx = f->cx->text(), seen.khmc = f->khmc->text(), seen.lxdh = f->lxdh->text();
    seen.bz = f->bz->toPlainText(), seen.reg = f->rq->date().toString("yyyy-MM-dd");
    seen.txrqTicked = f->txrq.tick->isChecked(), seen.nsrqTicked = f->nsrq.tick->isChecked();
    seen.nsrqShown = f->nsrq.date->date();
    seen.saveOn = f->Btn_bc->isEnabled(), seen.saveBackOn = f->Btn_bcfh->isEnabled();
    // Typing, then the save keys and a click on each save button.
    f->khmc->setFocus();
    // The typed X makes the entry differ from the stored file, so an unwanted save would show up
    // in the snapshot, and Esc would have a reason to ask.
    QTest::keyClicks(f->khmc, "X");
    for (Qt::Key k : {Qt::Key_F1, Qt::Key_F2}) QTest::keyClick(f->khmc, k);
    for (QPushButton* b : {f->Btn_bc, f->Btn_bcfh})
      QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    seen.visibleAfterKeys = f->isVisible();
    QTest::keyClick(f->khmc, Qt::Key_Escape);  // leaves without a question
    seen.closedByEsc = !f->isVisible();
    // If Esc did not close the form, it is closed here; otherwise the click that opened it would
    // never return and the test would hang.
    if (f->isVisible()) f->done(QDialog::Rejected);
  });
  QTest::mouseClick(ledger.SBtn_4, Qt::LeftButton, {}, ledger.SBtn_4->rect().center());
  ASSERT_TRUE(seen.opened);
  EXPECT_EQ(seen.title, "车辆档案[详细]");
  EXPECT_EQ(seen.cx, "凯美瑞");
  EXPECT_EQ(seen.khmc, "城东汽修厂");
  EXPECT_EQ(seen.lxdh, "13800000000");
  EXPECT_EQ(seen.bz, "老客户");
  EXPECT_EQ(seen.reg, "2025-12-01");
  EXPECT_TRUE(seen.txrqTicked);
  EXPECT_FALSE(seen.nsrqTicked);  // no date kept: today, unticked
  EXPECT_EQ(seen.nsrqShown, QDate::currentDate());
  EXPECT_FALSE(seen.saveOn);
  EXPECT_FALSE(seen.saveBackOn);
  EXPECT_TRUE(seen.visibleAfterKeys);
  EXPECT_TRUE(seen.closedByEsc);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("\n").toStdString();
  // The owner still reads 城东汽修厂 without the typed X.
  EXPECT_EQ(file(), before);

  // A plate without a file says so.
  ASSERT_TRUE(clickRow("WX-2"));
  QTest::mouseClick(ledger.SBtn_4, Qt::LeftButton, {}, ledger.SBtn_4->rect().center());
  // The same recorder has been in place since before the first click and was empty up to here, so
  // this text is the only message of the whole test.
  EXPECT_EQ(answers.Texts(), QStringList{" 该车牌号码不存在！"});
  EXPECT_EQ(file(), before);
}

// The member entry's "新增" (Down in its plate box) opens the vehicle form with the owner
// preset from that box; the saved vehicle's plate comes back into the box.
TEST_P(VehicleFormTest, TheMemberEntryAddsAVehicleWithItsOwnerPreset) {
  RegisterForms();
  khgl::MemberEntryForm entry;
  entry.Prepare();
  entry.show();
  entry.khmc->setText("城东汽修厂");  // as the vehicle picker leaves it
  QString owner;
  // Queued before the Down key, which blocks while the vehicle form is open.
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<TForm_wx_clda_add*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    owner = f->khmc->text();
    f->cphm->setFocus();
    f->cphm->selectAll();
    f->cphm->insert("京");  // the province character comes from the input method
    QTest::keyClicks(f->cphm, "A777");
    QTest::keyClick(f->cphm, Qt::Key_F1);
    // Closes the form if F1 was refused, so that the test fails on its checks instead of hanging.
    if (f->isVisible()) f->done(QDialog::Rejected);
  });
  entry.khmc->setFocus();
  QTest::keyClick(entry.khmc, Qt::Key_Down);
  EXPECT_EQ(owner, "城东汽修厂");
  // One box serves both directions: it supplied the owner and now holds the plate of the saved
  // vehicle.
  EXPECT_EQ(entry.khmc->text(), "京A777");
  EXPECT_EQ(Count("select count(*) from RepairCustomer where cphm = '京A777' and khmc = '城东汽修厂'"), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, VehicleFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair

namespace dealer::repair {
namespace {

// Tests the form that puts vehicles on a member's card. Its rows are in RepairCustomer_Mx, tied to
// the card by glid, apart from the vehicle files in RepairCustomer.
class CardVehicleFormTest : public dealer::testing::FormTest {};

TEST_P(CardVehicleFormTest, AddsThroughTheVehicleFormAndRefusesAPlateTwiceOnTheCard) {
  // The vehicle form, opened by "新增", saves the file and hands it back.
  RegisterForm("TForm_wx_clda_add", [](const OpenRequest& r) {
    // Uses the real vehicle form but saves without a modal loop, so NewVehicle returns at once.
    // The caller's tag must be passed on, since the hand-back is chosen by it.
    TForm_wx_clda_add v;
    v.CallerTag = r.callerTag;
    v.FormShow();
    v.cphm->setText(r.extra.value("cphm"));
    v.lxr->setText("张三");
    v.lxdh->setText("13800000000");
    v.Save();
  });
  vcl::ScopedMessageAnswers answers;
  {
    TForm_wx_clda_add_mx f;
    f.CardGuestId = 7;
    f.FormShow();
    f.cphm->setText("京A1");
    f.NewVehicle();
    EXPECT_EQ(f.lxr->text(), "张三");
    ASSERT_TRUE(f.Save());
    EXPECT_TRUE(f.cphm->text().isEmpty());
    // The first save cleared the plate, so it is entered again to hit the duplicate on card 7.
    f.cphm->setText("京A1");
    EXPECT_FALSE(f.Save());
  }
  UnregisterForm("TForm_wx_clda_add");
  EXPECT_EQ(Count("select count(*) from RepairCustomer where cphm = '京A1'"), 1);
  EXPECT_EQ(Count("select count(*) from RepairCustomer_Mx where glid = 7 and cphm = '京A1' and lxr = '张三'"), 1);
  ASSERT_EQ(answers.Shown().size(), 2u);
  EXPECT_EQ(answers.Shown()[0].caption, "提示");
  // The second message belongs to the refused save; the one before it was shown earlier in the
  // block.
  EXPECT_EQ(answers.Texts()[1], "此车牌号码【京A1】己存在");

  // Without a card nothing is written; an edit closes the form.
  TForm_wx_clda_add_mx none;
  none.cphm->setText("京B2");
  EXPECT_FALSE(none.Save());
  TForm_wx_clda_add_mx edit;
  edit.CardGuestId = 7;
  // The card has a single row at this point, so its id can be read without a condition. With
  // EditId set, Save changes that row and closes the form instead of clearing it for the next
  // plate.
  edit.EditId = Data().Conn.Scalar("select id from RepairCustomer_Mx").toLongLong();
  edit.show();
  edit.cphm->setText("京B2");
  ASSERT_TRUE(edit.Save());
  EXPECT_FALSE(edit.isVisible());
  EXPECT_EQ(Count("select count(*) from RepairCustomer_Mx where cphm = '京B2'"), 1);
}

// The member file reaches the form by its name: "新增" with the card, "修改" with the row.
TEST_P(CardVehicleFormTest, OpensByNameForTheCardAndForARowOfIt) {
  RegisterForms();
  vcl::ScopedMessageAnswers answers;
  // Queues the typing for the form that the next OpenForm call shows. The plate is captured by
  // value because this function has returned by the time the timer fires; shownPlate must point to
  // a string that lives until then.
  auto typeAndSave = [](const QString& plate, QString* shownPlate) {
    QTimer::singleShot(0, [plate, shownPlate] {
      auto* f = qobject_cast<TForm_wx_clda_add_mx*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      *shownPlate = f->cphm->text();
      // The province character comes from the input method, the rest from keys.
      f->cphm->selectAll();
      f->cphm->insert(plate.left(1));
      QTest::keyClicks(f->cphm, plate.mid(1));
      QTest::keyClick(f->cphm, Qt::Key_F1);
      // Ends the modal loop if the save was refused, so OpenForm can return.
      if (f->isVisible()) f->reject();
    });
  };
  QString shown;
  typeAndSave("京C3", &shown);
  EXPECT_TRUE(OpenForm({.formClass = "TForm_wx_clda_add_mx", .extra = {{"MemberId", "9"}}}));
  EXPECT_TRUE(shown.isEmpty());
  EXPECT_EQ(Count("select count(*) from RepairCustomer_Mx where glid = 9 and cphm = '京C3'"), 1);

  const QString id = Data().Conn.Scalar("select id from RepairCustomer_Mx where cphm = '京C3'").toString();
  typeAndSave("京C4", &shown);
  // EditId selects the row, while the plate and contact shown come from the request. 李四 is never
  // typed, so finding it in the table shows that the request's value was saved.
  EXPECT_TRUE(OpenForm({.formClass = "TForm_wx_clda_add_mx",
                        .extra = {{"MemberId", "9"}, {"EditId", id}, {"cphm", "京C3"}, {"lxr", "李四"}}}));
  EXPECT_EQ(shown, "京C3");
  EXPECT_EQ(Count("select count(*) from RepairCustomer_Mx where glid = 9 and cphm = '京C4' and lxr = '李四'"), 1);
  // Still one row: 京C3 was changed to 京C4, not joined by it.
  EXPECT_EQ(Count("select count(*) from RepairCustomer_Mx"), 1);
}

// In the plate box Ctrl+A selects the plate; elsewhere it opens the vehicle form.
TEST_P(CardVehicleFormTest, CtrlAInThePlateBoxSelectsTheText) {
  QStringList opened;
  RegisterForm("TForm_wx_clda_add", [&](const OpenRequest& r) { opened << r.extra.value("cphm"); });
  TForm_wx_clda_add_mx f;
  f.show();
  f.cphm->setFocus();
  QTest::keyClicks(f.cphm, "A12");
  QTest::keyClick(f.cphm, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(f.cphm->selectedText(), "A12");
  EXPECT_TRUE(opened.isEmpty());
  // Moving the focus off the plate box is what changes the meaning of Ctrl+A; the plate typed so
  // far goes along with the request.
  f.Btn_save->setFocus();
  QTest::keyClick(f.Btn_save, Qt::Key_A, Qt::ControlModifier);
  UnregisterForm("TForm_wx_clda_add");
  EXPECT_EQ(opened, QStringList{"A12"});
}

INSTANTIATE_TEST_SUITE_P(Engines, CardVehicleFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
