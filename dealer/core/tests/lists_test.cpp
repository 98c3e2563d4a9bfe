/*
 * Exercises the helpers that turn text into Wubi codes, fill combo boxes and restrict bill lists
 * to one name, then the key navigation and clearing of a plain form. The database cases run per
 * engine: a test inserts rows through conn_, and the helpers that take no connection read them
 * through the data module, whose own connection SetUp opens on the same database. The form case
 * needs no database and drives real widgets with made-up key events.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

#include "dealer/testing/core_fixture.h"
#include "dealer/data_module.h"
#include "dealer/function_unit.h"
#include "vcl/testing/app.h"

namespace {

class ListsTest : public dealer::testing::AccountSetTest {
 protected:
  // wubi_ is set first so that the base SetUp already finds it; db_ is used only after that call.
  void SetUp() override {
    wubi_ = true;
    AccountSetTest::SetUp();
    dealer::Data().Conn.Open(db_->Params());
  }
  // The data module goes first, so that its connection does not outlive the database the base
  // class takes down.
  void TearDown() override {
    dealer::DestroyData();
    AccountSetTest::TearDown();
  }
  // Texts come in index order, so comparing the result checks order, duplicates and empty items as
  // well as content.
  static QStringList Items(const QComboBox& b) {
    QStringList out;
    for (int i = 0; i < b.count(); ++i) out << b.itemText(i);
    return out;
  }
};

TEST_P(ListsTest, WubiInitialsFromTheTable) {
  EXPECT_EQ(dealer::GetWubiCode("工人"), "aw");
  EXPECT_EQ(dealer::GetWubiCode("A工x"), "a");  // characters without a row add nothing
  EXPECT_EQ(dealer::GetWubiCode("'"), "");

  // The coder of the imports reads the table once and gives the same: the oldest code of
  // a character, characters outside the basic plane by their pair, nothing for a
  // character without a row or for a lone surrogate.
  conn_->Exec("insert into ChinaWbM (CH_HZ, CH_WBJM) values ('工', 'zz'), (:pair, 'qq'), ('工人', 'xx')",
              {{"pair", QString::fromUcs4(U"\U00020000")}});
  // Built after the insert because rows added later would not reach it. The newer 'zz' must lose
  // to the code that starts with a, and the two-character key 工人 must not be matched as a whole.
  const dealer::WubiCoder coder(*conn_);
  const QString pair = QString::fromUcs4(U"\U00020000");
  for (const QString& t : {QString("工人"), QString("A工x"), QString("'"), QString(), pair + "工" + pair,
                           QString(pair[0]) + "人", "人" + QString(pair[0])}) {
    EXPECT_EQ(coder.Code(t), dealer::GetWubiCode(t)) << t.toStdString();
  }
  // A fixed result beside the comparison, which would also pass if both ways were wrong alike: q
  // for the pair, a for 工, w for 人.
  EXPECT_EQ(coder.Code(pair + "工人"), "qaw");
}

TEST_P(ListsTest, FillersKeepTheOrderAndTheTypedText) {
  conn_->Exec("insert into DataDictionary (lb, mc, bh) values ('颜色', '红', '3'), ('颜色', '白', '1'), "
              "('颜色', '黑', '2'), ('其他', 'x', '1')");
  QComboBox box;
  box.setEditable(true);
  box.setEditText("typed");
  dealer::FillDictComboById(&box, "颜色", "0");
  // 红 comes first although its bh is 3: this filler follows the order of insertion, and the row of
  // 其他 stays out.
  EXPECT_EQ(Items(box), QStringList({"红", "白", "黑"}));
  EXPECT_EQ(box.currentText(), "typed");
  dealer::FillDictComboByCode(&box, "颜色", "1");
  // Now sorted by bh, 1 to 3, and the last argument "1" puts an empty item in front.
  EXPECT_EQ(Items(box), QStringList({"", "白", "黑", "红"}));
  EXPECT_EQ(box.currentIndex(), 0);  // the empty first item
  // The quote belongs to the category name. No category is called that, so the box ends up empty
  // and loses its earlier items too.
  dealer::FillDictComboByName(&box, "颜色' or '1'='1", "0");
  EXPECT_TRUE(Items(box).isEmpty());

  conn_->Exec("insert into TableUsers (DM, MC, SYXT_YESNO, CJGLY_BS) values ('2', 'b', 'YES', '*N*'), "
              "('3', 'c', 'NO', '*N*'), ('4', 'a', 'YES', '*N*')");
  dealer::FillUserCombo(&box);
  // c is left out for its 'NO', and b before a shows that the names are not sorted.
  EXPECT_EQ(Items(box), QStringList({"b", "a"}));
  conn_->Exec("insert into RepairMember (ryxm) values ('李工'), ('王工')");
  dealer::FillRepairStaffCombo(&box);
  EXPECT_EQ(Items(box), QStringList({"李工", "王工"}));
  dealer::FillRepairDictCombo(&box, "管理费比例", "1");
  EXPECT_EQ(Items(box), QStringList({"管理费比例"}));
}

TEST_P(ListsTest, BillListRestrictionBindsTheName) {
  conn_->Exec("insert into Sales (car_code, car_name, oper_name) values ('1', 'O''Hara', ''), ('2', 'x', 'O''Hara'), "
              "('3', 'x', 'y')");
  auto& l = dealer::MutableLogin();
  l.RecordFilterUser = "O'Hara";
  vcl::Query q(*conn_);
  // The condition follows "and" or "where" directly and carries a placeholder for the name, so
  // BindRecordFilter has to run after SetSQL and before Open. Row 1 matches by car_name, row 2 by
  // oper_name.
  q.SetSQL("select car_code from Sales where car_bs = '0' and" + dealer::RecordFilterSql() + " order by car_code");
  dealer::BindRecordFilter(q);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 2);
  // With no name the text after the bare "where" must still be a valid condition, one that lets
  // all three rows through.
  l.RecordFilterUser.clear();
  q.SetSQL("select car_code from Sales a where" + dealer::RecordFilterSql("a."));
  dealer::BindRecordFilter(q);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Engines, ListsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

TEST(FormHelpers, KeyNavigationAndClearing) {
  QWidget form;
  auto* v = new QVBoxLayout(&form);
  auto* a = new QLineEdit("a", &form);
  auto* grid = new QTableWidget(2, 2, &form);
  auto* b = new QLineEdit("b", &form);
  auto* combo = new QComboBox(&form);
  combo->setEditable(true);
  combo->setEditText("c");
  auto* money = new QDoubleSpinBox(&form);
  money->setValue(12.5);
  auto* date = new QDateEdit(QDate(2001, 1, 1), &form);
  auto* check = new QCheckBox(&form);
  check->setChecked(true);
  // Qt's tab order follows the creation of the widgets, not the layout: a, grid, b. Enter
  // therefore goes from a to the grid and on to b, and Left goes back.
  for (QWidget* w : std::initializer_list<QWidget*>{a, grid, b, combo, money, date, check}) v->addWidget(w);
  form.show();
  QApplication::setActiveWindow(&form);

  a->setFocus();
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  EXPECT_TRUE(dealer::FormKeyNav(&form, grid, &enter));
  EXPECT_EQ(QApplication::focusWidget(), grid);
  EXPECT_FALSE(dealer::FormKeyNav(&form, grid, &left));  // the grid keeps Left
  EXPECT_EQ(QApplication::focusWidget(), grid);
  EXPECT_TRUE(dealer::FormKeyNav(&form, grid, &enter));  // Enter acts in the grid too
  EXPECT_EQ(QApplication::focusWidget(), b);
  // The second grid may be null. Left moves here because the focus is in b, outside the grid.
  EXPECT_TRUE(dealer::FormKeyNav2Grids(&form, grid, nullptr, &left));
  EXPECT_EQ(QApplication::focusWidget(), grid);

  const QDate before = QDate::currentDate();
  dealer::ClearFormInputs(&form);
  const QDate after = QDate::currentDate();
  EXPECT_EQ(a->text(), "");
  EXPECT_EQ(b->text(), "");
  EXPECT_EQ(combo->currentText(), "");
  EXPECT_EQ(money->value(), 0);
  EXPECT_TRUE(date->date() == before || date->date() == after);  // the day the clearing saw
  EXPECT_FALSE(check->isChecked());
}

}  // namespace
