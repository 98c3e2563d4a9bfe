/*
 * Checks the system parameter form from its boxes through the database to the values the program
 * works with. ShowPage loads a page from the newest row of its table, SavePage writes it back, and
 * the onSaved hook reloads the parameters, so Params() reflects a save. Tests therefore look at
 * three places: the form, the stored row through Stored, and Params(). Several tests add a second
 * connection or more, standing for other workstations on the same database. The last plain test
 * covers the helper functions for keys, ports and the match rule without a database.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QFile>
#include <QImage>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "dealer/testing/core_fixture.h"
#include "dealer/function_unit.h"
#include "dealer/password.h"
#include "dealer/system_params.h"
#include "dealer/system_params_form.h"
#include "vcl/forms.h"
#include "vcl/testing/ime.h"
#include "vcl/testing/stations.h"

#include <atomic>

namespace {

using dealer::Params;
using dealer::TForm_sjwh_xtcs;
using namespace dealer::sysparams;
using namespace dealer::literals;

class SystemParamsTest : public dealer::testing::AccountSetTest {
 protected:
  // The base fixture comes first because the form is built on its connection. The hook is set
  // before any save, or Params() would keep the old values.
  void SetUp() override {
    AccountSetTest::SetUp();
    form_ = std::make_unique<TForm_sjwh_xtcs>(*conn_);
    form_->onSaved = [this] { Refresh(); };
    Refresh();
  }
  // The form refers to the connection, so it has to go before the base fixture is torn down.
  void TearDown() override {
    form_.reset();
    AccountSetTest::TearDown();
  }
  void Refresh() { dealer::RefreshParams(*conn_, {dir_.path(), dir_.path()}); }
  // Reads one column of the newest row by id; "asc" gives the oldest row instead, for checking
  // that a save left it alone.
  QString Stored(const QString& table, const QString& column, const QString& order = "desc") {
    return conn_->Scalar("select " + column + " from " + table + " order by id " + order + " limit 1").toString();
  }
  int Rows(const QString& table) { return conn_->Scalar("select count(*) from " + table).toInt(); }

  QTemporaryDir dir_;
  std::unique_ptr<TForm_sjwh_xtcs> form_;
};

TEST_P(SystemParamsTest, EachPageSavesWhatTheProgramThenUses) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_xtcs& f = *form_;
  // Each page is loaded before any box is edited, since loading a page fills its boxes from the
  // database and would undo the edits.
  for (int p = TForm_sjwh_xtcs::Company; p <= TForm_sjwh_xtcs::Beauty; ++p) f.ShowPage(TForm_sjwh_xtcs::Page(p));

  // The quotes, semicolon and double dash would break or cut short a statement put together from
  // raw text; the name must come back character for character.
  f.Edit("gsmc")->setText("O'Brien \"汽修\"; --");  // quotes are text, nothing else
  f.Edit("lsdj_bl")->setText("2.5");
  f.Edit("xs_xsdja")->setText("0.55");
  f.Radio("R_key_ys")->setChecked(true);
  f.Edit("dy_top")->setText("7");
  f.Radio("C_wxd_hykh")->setChecked(true);
  f.Radio("dz_sswr1")->setChecked(true);
  f.Combo("cardread_port")->setCurrentText("COM4");
  const std::pair<TForm_sjwh_xtcs::Page, const char*> saves[] = {
      {TForm_sjwh_xtcs::Company, "公司信息保存成功！"},   {TForm_sjwh_xtcs::Receiving, "进货参数设置保存成功！"},
      {TForm_sjwh_xtcs::SalesPage, "销售参数设置保存成功！"}, {TForm_sjwh_xtcs::Other, "其他参数设置保存成功！"},
      {TForm_sjwh_xtcs::Print, "打印参数保存成功！"},     {TForm_sjwh_xtcs::RepairPage, "数据已保存！"},
      {TForm_sjwh_xtcs::Beauty, "数据已保存！"}};
  // The recorded texts are cleared for each page, so the comparison proves that a save shows
  // exactly one message, its own.
  for (const auto& [page, message] : saves) {
    answers.Clear();
    ASSERT_TRUE(f.SavePage(page)) << message;
    EXPECT_EQ(answers.Texts(), QStringList{QString::fromUtf8(message)});
  }
  EXPECT_EQ(Params().cs_gsmc, "O'Brien \"汽修\"; --");
  EXPECT_EQ(Params().cs_lsdj_bl, 2.5_d);
  EXPECT_EQ(Params().cs_xs_xsdja, 0.55_d);  // the sales bill's price for customers of class A
  EXPECT_EQ(Params().cs_qt_xskey, "0");
  EXPECT_EQ(Params().cs_print_top, 7);
  EXPECT_EQ(Params().cs_wxd_hykh, "1");
  EXPECT_EQ(Params().cs_wxd_cphm, "0");
  EXPECT_EQ(Params().cs_dz_sswr, "1");
  // The port is kept as its bare number: COM4 is saved as 4, and the reopened form below shows
  // COM4 again.
  EXPECT_EQ(Params().cs_iccard_port, "4");
  // The match rule of the disabled group is saved as shown.
  EXPECT_EQ(Stored("ParameterPrice", "rkppbz"), "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck and 1=1");
  // Seven saves went to three tables, yet each table still has one row: a save updates the
  // existing row and does not add another.
  for (const char* t : {"ParameterPrice", "RepairParameterPrint", "CompanyInfo"}) EXPECT_EQ(Rows(t), 1) << t;

  // Shown again, the pages show what was saved.
  TForm_sjwh_xtcs again(*conn_);
  // Setting this variable to a folder also writes a picture of each page there; without it the
  // form is not shown and the checks run just the same.
  const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  if (!shots.isEmpty()) again.show();
  for (int p = TForm_sjwh_xtcs::Company; p <= TForm_sjwh_xtcs::Beauty; ++p) {
    again.PageControl1->setCurrentIndex(p);
    again.ShowPage(TForm_sjwh_xtcs::Page(p));
    if (!shots.isEmpty()) again.grab().save(shots + QString("/system_params_%1.png").arg(p));
  }
  EXPECT_EQ(again.Edit("lsdj_bl")->text(), "2.5");
  EXPECT_TRUE(again.Radio("R_key_ys")->isChecked());
  EXPECT_TRUE(again.Radio("C_wxd_hykh")->isChecked());
  // The saved port is expected as the first entry of the list, not merely somewhere in it.
  EXPECT_EQ(again.Combo("cardread_port")->itemText(0), "COM4");
}

// The receiving page's input method is chosen from those installed on the computer.
TEST_P(SystemParamsTest, TheReceivingInputMethodIsChosenFromThoseInstalled) {
  // The form was already built in SetUp, so the input methods must be read when the page is shown
  // for this list to appear in the box.
  vcl::testing::InputMethodStandIn ibus;
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_xtcs& f = *form_;
  f.ShowPage(TForm_sjwh_xtcs::Receiving);
  QComboBox* ime = f.Combo("rklock_pjmc");
  ASSERT_EQ(ime->count(), 3);
  EXPECT_EQ(ime->itemText(1), "table:wubi-jidian86");
  ime->setCurrentIndex(1);
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Receiving));
  EXPECT_EQ(Stored("ParameterPrice", "rk_lock_pjmc"), "table:wubi-jidian86");
  EXPECT_EQ(Params().cs_rk_lock_pjmc, "table:wubi-jidian86");
}

TEST_P(SystemParamsTest, PagesShowAndSaveTheNewestRowTheProgramReads) {
  vcl::ScopedMessageAnswers answers;
  // These rows get higher ids than the fixture's, which makes them the newest. The values 'x' and
  // '3' belong to no radio button and are used for the fallback below.
  conn_->Exec("insert into ParameterPrice (lsdj_bl, xs_dy, xs_gjcx2) values ('3', 'x', '3')");
  conn_->Exec("insert into RepairParameterPrint (jcd_scfj, dz_sswr) values ('1', '2')");
  TForm_sjwh_xtcs& f = *form_;
  f.ShowPage(TForm_sjwh_xtcs::Receiving);
  EXPECT_EQ(f.Edit("lsdj_bl")->text(), "3");
  f.Edit("lsdj_bl")->setText("4");
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Receiving));
  EXPECT_EQ(Stored("ParameterPrice", "lsdj_bl"), "4");
  EXPECT_EQ(Stored("ParameterPrice", "lsdj_bl", "asc"), "1.5");  // the older row is left alone
  EXPECT_EQ(Params().cs_lsdj_bl, 4_d);

  // Values no button names select the fallback and are saved as it.
  f.ShowPage(TForm_sjwh_xtcs::SalesPage);
  EXPECT_TRUE(f.Radio("R_xs_dyyl")->isChecked());
  EXPECT_TRUE(f.Radio("R_ckgjcx_xylkc")->isChecked());
  // Saving writes what the buttons show, so the unknown values 'x' and '3' are both replaced by
  // '0' although the user touched nothing.
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::SalesPage));
  EXPECT_EQ(Stored("ParameterPrice", "xs_dy"), "0");
  EXPECT_EQ(Stored("ParameterPrice", "xs_gjcx2"), "0");

  f.ShowPage(TForm_sjwh_xtcs::Beauty);
  f.Radio("dz_sswr")->setChecked(true);
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Beauty));
  EXPECT_EQ(Stored("RepairParameterPrint", "dz_sswr"), "0");
  // Both rows held '2' before the save, so '0' in the newest and '2' in the oldest shows that just
  // one row was written.
  EXPECT_EQ(Stored("RepairParameterPrint", "dz_sswr", "asc"), "2");
  EXPECT_EQ(Params().cs_dz_sswr, "0");
}

// Two workstations with the parameter form open on the same page: each save writes the
// settings changed in its own window and leaves what the other saved meanwhile.
TEST_P(SystemParamsTest, ASaveFromAWindowOpenedEarlierKeepsWhatAnotherStationSaved) {
  vcl::ScopedMessageAnswers answers;
  // A connection of its own to the same database makes the second form behave like another
  // workstation.
  vcl::Connection other;
  other.Open(db_->Params());
  TForm_sjwh_xtcs here(*conn_), there(other);
  here.onSaved = there.onSaved = [this] { Refresh(); };
  // Opens a page as a user would, by clicking its tab, so the page is loaded through the form's
  // own events and not by a direct ShowPage call.
  auto open = [](TForm_sjwh_xtcs& f, TForm_sjwh_xtcs::Page page) {
    f.show();
    QTabBar* tabs = f.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(page).center());
    ASSERT_EQ(f.PageControl1->currentIndex(), page);
  };
  // End followed by Shift+Home selects the whole text, so the typed keys replace it. Real key
  // presses also pass through the box's key filter, which setText would skip.
  auto type = [](TForm_sjwh_xtcs& f, const char* box, const QString& text) {
    QLineEdit* e = f.Edit(box);
    QTest::mouseClick(e, Qt::LeftButton);
    QTest::keyClick(e, Qt::Key_End);
    QTest::keyClick(e, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(e, text);
    ASSERT_EQ(e->text(), text);
  };
  auto save = [](TForm_sjwh_xtcs& f, TForm_sjwh_xtcs::Page page) {
    QTest::mouseClick(f.SaveButton(page), Qt::LeftButton);
  };
  const struct {
    TForm_sjwh_xtcs::Page page;
    const char *table, *box1, *box2;
  } cases[] = {{TForm_sjwh_xtcs::Receiving, "ParameterPrice", "lsdj_bl", "ycdj_bl"},
               {TForm_sjwh_xtcs::Company, "CompanyInfo", "gsdh", "gsdz"}};
  // Both windows load the page before either saves. Then one saves 2.25 in the first box and the
  // other 1.75 in the second; a save that wrote whole pages would put the old first value back.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    open(here, c.page);
    open(there, c.page);
    type(there, c.box1, "2.25");
    save(there, c.page);
    type(here, c.box2, "1.75");
    save(here, c.page);
    EXPECT_EQ(Stored(c.table, c.box1), "2.25");
    EXPECT_EQ(Stored(c.table, c.box2), "1.75");
    // Saved again untouched, the page writes nothing over a later change of the other.
    type(there, c.box2, "3");
    save(there, c.page);
    // This window still shows 1.75 while the table holds 3. Nothing was typed here since its last
    // save, so 1.75 must not be written again; that save has to become the new base for finding
    // changes.
    save(here, c.page);
    EXPECT_EQ(Stored(c.table, c.box2), "3");
    EXPECT_EQ(Rows(c.table), 1);
    here.hide();
    there.hide();
  }
  // Both values come from the ParameterPrice round: 2.25 from its first save and 3 from the later
  // change by the other station.
  EXPECT_EQ(Params().cs_lsdj_bl, 2.25_d);
  EXPECT_EQ(Params().cs_ycdj_bl, 3_d);
}

TEST_P(SystemParamsTest, AnEmptyTableGetsItsRowFromTheFirstSave) {
  vcl::ScopedMessageAnswers answers;
  // The row inserted for an empty table carries this name in car_name, which is checked below.
  dealer::MutableLogin().CurUserName = "admin";
  for (const char* t : {"ParameterPrice", "RepairParameterPrint", "CompanyInfo"}) conn_->Exec(QString("delete from ") + t);
  TForm_sjwh_xtcs& f = *form_;
  f.ShowPage(TForm_sjwh_xtcs::Beauty);
  f.Edit("jf_je")->setText("10");
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Beauty));
  EXPECT_EQ(Rows("RepairParameterPrint"), 1);
  EXPECT_EQ(Stored("RepairParameterPrint", "jf_je"), "10");
  EXPECT_EQ(Stored("RepairParameterPrint", "car_name"), "admin");

  f.ShowPage(TForm_sjwh_xtcs::Other);  // keeps the design state
  // With no row to load, the id stays empty, which marks that the next save has to insert.
  EXPECT_TRUE(f.ParamRowId.isEmpty());
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Other));
  EXPECT_EQ(Rows("ParameterPrice"), 1);
  // Print shares ParameterPrice with the page saved just before, so this save must find the row
  // that one inserted; a second insert would make the count 2.
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Print));
  EXPECT_EQ(Rows("ParameterPrice"), 1);
  f.ShowPage(TForm_sjwh_xtcs::Company);
  // The company page marks a missing row with "0", unlike the empty id of the parameter pages;
  // code that tests for "no row yet" has to respect both forms.
  EXPECT_EQ(f.CompanyRowId, "0");
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Company));
  EXPECT_EQ(Rows("CompanyInfo"), 1);
}

TEST_P(SystemParamsTest, PasswordsAreStoredHashedAndAnEmptyBoxKeepsThem) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_xtcs& f = *form_;
  f.ShowPage(TForm_sjwh_xtcs::SalesPage);
  f.Edit("cbjmm")->setText("8888");
  f.Edit("xs_kdmm")->setText("k1");
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::SalesPage));
  // The stored texts are kept to compare later: an unchanged password must keep the very same
  // hash, not just one that still verifies.
  const QString cost = Stored("ParameterPrice", "cbjmm");
  const QString bill = Stored("ParameterPrice", "xs_kdmm");
  EXPECT_TRUE(dealer::IsPasswordHash(cost));
  EXPECT_TRUE(dealer::VerifyPassword(cost, "8888"));
  EXPECT_TRUE(dealer::VerifyPassword(bill, "k1"));
  // The program's parameters hold the hash too, so whoever checks a password must go through
  // VerifyPassword and not compare plain text.
  EXPECT_EQ(Params().cs_xs_kdmm, bill);

  f.ShowPage(TForm_sjwh_xtcs::SalesPage);
  EXPECT_TRUE(f.Edit("cbjmm")->text().isEmpty());  // the hash is never shown
  // Both password boxes are empty now. An empty box means "leave it", so the save must neither
  // clear the hash nor store a hash of empty text.
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::SalesPage));
  EXPECT_EQ(Stored("ParameterPrice", "cbjmm"), cost);
  EXPECT_EQ(Stored("ParameterPrice", "xs_kdmm"), bill);
}

TEST_P(SystemParamsTest, TextThatIsNoNumberIsRefusedAndNothingIsWritten) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_xtcs& f = *form_;
  f.ShowPage(TForm_sjwh_xtcs::Receiving);
  const QString before = Stored("ParameterPrice", "rk_kcsx");
  for (const char* bad : {"abc", "-", ".", "1.2.3", "1-2"}) {
    // A valid change on the same page as the bad one. It must not be written either, which shows
    // that the page is checked as a whole before the first write.
    f.Edit("rk_kcsx")->setText("12");
    f.Edit("lsdj_bl")->setText(bad);  // pasted, past the key filter
    answers.Clear();
    EXPECT_FALSE(f.SavePage(TForm_sjwh_xtcs::Receiving)) << bad;
    EXPECT_EQ(answers.Texts(), QStringList{"【零售单价】请输入正确的数字！"}) << bad;
    EXPECT_EQ(Stored("ParameterPrice", "rk_kcsx"), before) << bad;
  }
  // A price ratio below zero would make every price negative: refused like any bad number.
  const std::pair<TForm_sjwh_xtcs::Page, const char*> ratios[] = {
      {TForm_sjwh_xtcs::Receiving, "lsdj_bl"}, {TForm_sjwh_xtcs::Receiving, "wbdj_bl"},
      {TForm_sjwh_xtcs::SalesPage, "xs_xsdja"}, {TForm_sjwh_xtcs::SalesPage, "xs_xsdjd"}};
  // Each ratio is tried on both sides of its limit: -1.5 is refused with one message and the
  // stored value stays, while 0 is accepted.
  for (const auto& [page, name] : ratios) {
    // Showing the page again reloads its boxes, so the bad texts left by the loop above cannot
    // cause the refusal.
    f.ShowPage(page);
    const QString kept = Stored("ParameterPrice", name);
    f.Edit(name)->setText("-1.5");
    answers.Clear();
    EXPECT_FALSE(f.SavePage(page)) << name;
    ASSERT_EQ(answers.Texts().size(), 1) << name;
    EXPECT_TRUE(answers.Texts()[0].endsWith("请输入正确的数字！")) << answers.Texts()[0].toStdString();
    EXPECT_EQ(Stored("ParameterPrice", name), kept) << name;
    f.Edit(name)->setText("0");
    EXPECT_TRUE(f.SavePage(page)) << name;
  }
  f.ShowPage(TForm_sjwh_xtcs::Receiving);
  f.Edit("rk_kcsx")->setText("-1.5");  // a signed number where the page allows one
  EXPECT_TRUE(f.SavePage(TForm_sjwh_xtcs::Receiving));

  // Typed keys: the filter swallows what does not make a number.
  QLineEdit* e = f.Edit("lsdj_bl");
  e->clear();
  // Key by key: 1 is taken, the sign and a are dropped, the point and 5 are taken, the second
  // point and sign are dropped, 2 is taken, which leaves 1.52.
  QTest::keyClicks(e, "1-a.5.-2");
  EXPECT_EQ(e->text(), "1.52");
  e->clear();
  QTest::keyClicks(e, "-x-3");
  EXPECT_EQ(e->text(), "3");  // no sign in a ratio
  e = f.Edit("rk_kcsx");
  e->clear();
  // The first sign is taken because the box is empty, x is dropped, the second sign is refused and
  // 3 follows, giving -3.
  QTest::keyClicks(e, "-x-3");
  EXPECT_EQ(e->text(), "-3");
  QLineEdit* digits = f.Edit("dy_top");
  digits->clear();
  // A whole-number box drops the point as well as the sign and the letter, so 12 remains.
  QTest::keyClicks(digits, "1.-a2");
  EXPECT_EQ(digits->text(), "12");
}

TEST_P(SystemParamsTest, NumberingIsFixedOnceABillExists) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_xtcs& f = *form_;
  f.ShowPage(TForm_sjwh_xtcs::Other);
  EXPECT_TRUE(f.Radio("R_ckdh_2")->isEnabled());
  // Switching the numbering once bills exist would mix two kinds of number in one table, so a
  // single row in Sales must lock the choice.
  dealer::NewBillCode(*conn_, "Sales", "XS");  // a reserved number is a bill row
  // The lock is worked out when the page is shown, hence the second call.
  f.ShowPage(TForm_sjwh_xtcs::Other);
  EXPECT_FALSE(f.Radio("R_ckdh_2")->isEnabled());
  EXPECT_TRUE(f.Radio("R_ckdh_1")->isChecked());  // still shown and saved unchanged
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Other));
  EXPECT_EQ(Stored("ParameterPrice", "qt_dh"), "1");
}

TEST_P(SystemParamsTest, LogoPicturesUpToFourRenumberedAfterADelete) {
  vcl::ScopedMessageAnswers answers;
  TForm_sjwh_xtcs& f = *form_;
  const QString bmp = dir_.filePath("logo.bmp");
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(bmp, "BMP"));
  // The name ends in .bmp but the content is text, so the refusal below has to rest on reading the
  // picture, not on its extension.
  const QString text = dir_.filePath("note.bmp");
  {
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("not a picture");
  }
  f.ShowPage(TForm_sjwh_xtcs::Print);
  EXPECT_FALSE(f.SpeedButton2Click());
  EXPECT_EQ(answers.Texts().last(), "请选择您要上传的位图(BMP)图片！");
  // Takes the place of the file dialog. SpeedButton1Click puts the chosen path into image_path and
  // SpeedButton2Click uploads the file named there.
  f.chooseBitmap = [&] { return text; };
  f.SpeedButton1Click();
  EXPECT_FALSE(f.SpeedButton2Click());  // no picture in it
  f.chooseBitmap = [&] { return bmp; };
  f.SpeedButton1Click();
  EXPECT_EQ(f.image_path->text(), bmp);
  // The same file goes in four times: duplicates are allowed, and it is the count that stops the
  // fifth.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(f.SpeedButton2Click());
  EXPECT_FALSE(f.SpeedButton2Click());
  EXPECT_EQ(answers.Texts().last(), "最多只能上传四个图片！");
  ASSERT_EQ(f.GridEh_show->rowCount(), 4);
  EXPECT_EQ(f.GridEh_show->item(0, 1)->text(), "30");

  // Deleting one renumbers the rest, and a fourth fits again.
  f.GridEh_show->setCurrentCell(1, 0);
  answers.Push(vcl::MsgResult::Yes);
  f.Btn_delClick();
  // Pictures 1, 3 and 4 remain after the delete and become 1 to 3. Without renumbering the highest
  // would still be 4.
  EXPECT_EQ(conn_->Scalar("select max(ixh) from Image").toInt(), 3);
  EXPECT_TRUE(f.SpeedButton2Click());

  // Offsets typed in the list are written when the page is saved.
  f.GridEh_show->item(0, 3)->setText("7");
  f.GridEh_show->item(0, 4)->setText("9");
  ASSERT_TRUE(f.SavePage(TForm_sjwh_xtcs::Print));
  EXPECT_EQ(conn_->Scalar("select itop from Image order by id limit 1").toInt(), 7);
  EXPECT_EQ(conn_->Scalar("select ileft from Image order by id limit 1").toInt(), 9);
}

// Logo offsets typed on two workstations: each save writes the offsets typed in its own
// list; a text that is no number is refused and nothing of the page is written.
TEST_P(SystemParamsTest, LogoOffsetsSavedFromAListReadEarlierKeepTheOtherStations) {
  vcl::ScopedMessageAnswers answers;
  const QString bmp = dir_.filePath("logo.bmp");
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::red);
  ASSERT_TRUE(img.save(bmp, "BMP"));
  // The picture is added before either form opens, so both lists start from the same row and
  // offsets.
  ASSERT_EQ(AddPicture(*conn_, bmp), AddResult::Added);
  vcl::Connection other;
  other.Open(db_->Params());
  TForm_sjwh_xtcs here(*conn_), there(other);
  auto open = [](TForm_sjwh_xtcs& f) {
    f.show();
    QTabBar* tabs = f.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(TForm_sjwh_xtcs::Print).center());
    ASSERT_EQ(f.GridEh_show->rowCount(), 1);
  };
  // Types into a grid cell through its real editor, so that the grid notes the change as it would
  // for a user.
  auto type = [](TForm_sjwh_xtcs& f, int column, const QString& text) {
    QTableWidget* g = f.GridEh_show;
    // The key presses need a window with focus, and two forms are open.
    QApplication::setActiveWindow(&f);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(0, column)).center());
    QTest::keyClick(g, text[0].toLatin1());  // the first key opens the cell's editor
    QLineEdit* editor = nullptr;  // the open one: a closed editor may wait to be deleted
    for (auto* e : g->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor);
    // The first character was already used to open the editor, so the rest follows from index 1.
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(g->item(0, column)->text(), text);
  };
  open(here);
  open(there);
  type(there, 4, "25");
  QTest::mouseClick(there.SaveButton(TForm_sjwh_xtcs::Print), Qt::LeftButton);
  // This list was read before the other station saved 25 as the left offset. Only the top offset
  // was typed here, so the save must write 12 and leave the 25.
  type(here, 3, "12");
  QTest::mouseClick(here.SaveButton(TForm_sjwh_xtcs::Print), Qt::LeftButton);
  EXPECT_EQ(answers.Texts().last(), "打印参数保存成功！");
  EXPECT_EQ(conn_->Scalar("select itop from Image").toInt(), 12);
  EXPECT_EQ(conn_->Scalar("select ileft from Image").toInt(), 25);

  const QString position = Stored("ParameterPrice", "print_top");
  // A valid print position is changed together with a bad offset. Neither may reach the database,
  // so the list has to be checked before the page's own settings are written.
  here.Edit("dy_top")->setText("8");
  type(here, 3, "x1");
  QTest::mouseClick(here.SaveButton(TForm_sjwh_xtcs::Print), Qt::LeftButton);
  EXPECT_EQ(answers.Texts().last(), "【上边距】请输入正确的数字！");
  EXPECT_EQ(conn_->Scalar("select itop from Image").toInt(), 12);
  EXPECT_EQ(Stored("ParameterPrice", "print_top"), position);
}

// Workstations adding logo pictures at once: four are taken, numbered 1 to 4, the rest are
// refused.
TEST_P(SystemParamsTest, StationsAddingLogosAtOnceTakeFourNumbers) {
  const QString bmp = dir_.filePath("logo.bmp");
  QImage img(30, 20, QImage::Format_RGB32);
  img.fill(Qt::blue);
  ASSERT_TRUE(img.save(bmp, "BMP"));
  constexpr int kStations = 6;
  // The stations count at the same time, so plain integers could lose an increment.
  std::atomic<int> added{0}, refused{0};
  // Each station adds through the connection it is given. Any result other than Added counts as
  // refused, so the two counters add up to six when no station fails.
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), kStations, [&](vcl::Connection& c, int) {
    (AddPicture(c, bmp) == AddResult::Added ? added : refused)++;
  });
  for (const std::string& f : failures) EXPECT_EQ(f, "");
  EXPECT_EQ(added, 4);
  EXPECT_EQ(refused, kStations - 4);
  QStringList numbers;
  // Reading the numbers themselves catches what the count of four would miss: two stations that
  // both took the same number, or a gap.
  for (const QStringList& row : conn_->TextRows("select ixh from Image order by ixh")) numbers << row.value(0);
  EXPECT_EQ(numbers, QStringList({"1", "2", "3", "4"}));
}

TEST(SystemParamsKeys, SignOnlyInFront) {
  struct Case {
    KeyFilter filter;
    const char* text;
    int pos;
    char key;
    bool accepted;
  };
  // The text and cursor position are those before the key. At position 0 of "-12" even the digit 5
  // is refused, because it would land in front of the sign and give 5-12.
  const Case cases[] = {
      {KeyFilter::Decimal, "", 0, '-', true},     {KeyFilter::Decimal, "12", 0, '-', true},
      {KeyFilter::Decimal, "12", 1, '-', false},  {KeyFilter::Decimal, "12", 2, '-', false},
      {KeyFilter::Decimal, "-12", 0, '-', false}, {KeyFilter::Decimal, "-12", 0, '5', false},
      {KeyFilter::Decimal, "1.2", 3, '.', false}, {KeyFilter::Decimal, "12", 1, '.', true},
      {KeyFilter::Decimal, "12", 1, 'e', false},  {KeyFilter::UnsignedDecimal, "", 0, '-', false},
      {KeyFilter::Digits, "12", 2, '.', false},   {KeyFilter::Digits, "12", 2, '3', true},
      {KeyFilter::Any, "x", 1, '-', true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AcceptsKey(c.filter, c.text, c.pos, QChar(c.key)), c.accepted) << c.text << " " << c.pos << " " << c.key;
  EXPECT_EQ(PortToStore("COM7"), "7");
  // A port with two digits gives an empty text, the same as no port at all.
  EXPECT_EQ(PortToStore("COM10"), "");
  EXPECT_EQ(PortToStore(""), "");
  // The flags follow the order code, name, cx, cd, warehouse; the first and last are set here. The
  // closing 1=1 lets each chosen condition end in "and".
  EXPECT_EQ(MatchRule(true, false, false, false, true), "a.pjbm=b.pjbm and a.ck=b.ck and 1=1");
}

// However low the screen, each page's 保存 and 关闭 stay in view below its scrolling
// settings (the form is held to the screen's work area when shown).
TEST_P(SystemParamsTest, TheButtonsOfEveryPageStayInView) {
  TForm_sjwh_xtcs& f = *form_;
  // Asks for a height of 2000, more than a usual screen offers, so that showing the form has to
  // cut it down to the work area.
  f.resize(980, 2000);
  f.show();
  QApplication::processEvents();
  const QRect area = f.screen()->availableGeometry();
  EXPECT_LE(f.height(), area.height());
  const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS");
  for (int p = TForm_sjwh_xtcs::Company; p <= TForm_sjwh_xtcs::Beauty; ++p) {
    f.PageControl1->setCurrentIndex(p);
    // Lets the layout settle after the page change; positions read earlier could be those from
    // before it.
    QApplication::processEvents();
    for (QPushButton* b : f.PageControl1->currentWidget()->findChildren<QPushButton*>()) {
      if (b->text() != "保存" && b->text() != "关闭") continue;
      ASSERT_TRUE(b->isVisible()) << p;
      // A button's position is relative to its parent, so it is mapped to the form before being
      // compared with the form's rectangle.
      const QRect inForm(b->mapTo(&f, QPoint(0, 0)), b->size());
      EXPECT_TRUE(f.rect().contains(inForm)) << p << " " << b->objectName().toStdString();
      EXPECT_FALSE(qobject_cast<QScrollArea*>(b->parentWidget()->parentWidget())) << "not inside the scroll";
    }
    if (!shots.isEmpty()) f.grab().save(shots + QStringLiteral("/system_params_%1.png").arg(p));
  }
}

// Runs each test above that is written with TEST_P once per engine; the plain TEST for the helpers
// runs once.
INSTANTIATE_TEST_SUITE_P(Engines, SystemParamsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
