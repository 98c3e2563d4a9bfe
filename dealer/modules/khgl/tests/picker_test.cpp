// The customer and supplier pickers: search, select, and writing the pick into the window
// named by the caller tag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>

#include "dealer/khgl/forms.h"
#include "dealer/function_unit.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::khgl {
namespace {

// Stands in for an opener: a window with the boxes a caller tag names and the price-level
// handlers of the sales bill.
class FakeOpener : public QWidget {
  Q_OBJECT
 public:
  // The window and its boxes are found by object name alone, so formVariable and the box names
  // must match exactly what the caller tag under test refers to.
  FakeOpener(const QString& formVariable, const QStringList& boxes) {
    setObjectName(formVariable);
    for (const QString& b : boxes) {
      auto* e = new QLineEdit(this);
      e->setObjectName(b);
    }
    list = new QTableView(this);
    // Only Form_rk_rkd gets a list named GridEh_gys; for any other form name it is GridEh_khmc.
    list->setObjectName(formVariable == "Form_rk_rkd" ? "GridEh_gys" : "GridEh_khmc");
    // A child of a hidden window reports isVisible() as false, so the window has to be shown or
    // the check that the picker hid the list would pass by itself.
    show();
    list->show();
  }
  // The box must be one given to the constructor: findChild returns null for any other name and
  // the call on it would crash.
  QString Text(const QString& box) const { return findChild<QLineEdit*>(box)->text(); }
  QTableView* list;
  // Keeps this value when no handler ran, which tells "no price level chosen" apart from the plain
  // XSJ.
  QString level = "unchanged";
 public slots:
  void XSJClick() { level = "XSJ"; }
  void XSJ_AClick() { level = "XSJ_A"; }
  void XSJ_BClick() { level = "XSJ_B"; }
  void XSJ_CClick() { level = "XSJ_C"; }
  void XSJ_DClick() { level = "XSJ_D"; }
};

class PickerTest : public testing::ModuleTest {
 protected:
  void AddCustomer(const QString& name, const QString& level, const QString& del = "0") {
    InsertPartner(conn(), PartnerKind::Customer,
                  {{"khmc", name}, {"khmc_jm", GetPinyinInitials(name)}, {"khlb", level}, {"lxdh", "电话" + name}});
    // The mark is set by name, so it reaches every customer of that name; tests give their
    // customers different names.
    conn().Exec("update Customer set Del = :d where khmc = :n", {{"d", del}, {"n", name}});
  }
  // Names come in the order of the query's rows, so comparing the list checks the sorting as well
  // as the matches.
  static QStringList Names(const vcl::Query& q) {
    QStringList out;
    for (int i = 0; i < q.RecordCount(); ++i) out << q.Value(i, q.FieldIndex("khmc")).toString();
    return out;
  }
};

TEST_P(PickerTest, SearchFollowsTheBoxesAndLeavesDeletedRowsOut) {
  AddCustomer("张三汽配", "A");
  AddCustomer("李四", "B");
  // Its initials begin with ZS too, so the fuzzy ZS case would list it if the deletion mark were
  // ignored.
  AddCustomer("张三旧号", "", "1");
  PartnerPicker picker(PartnerKind::Customer);
  picker.Prepare();
  EXPECT_FALSE(picker.Query_khda.Active());
  struct Case {
    QString text;
    bool exact;
    QStringList names;
  } cases[] = {
      {"ZS", false, {"张三汽配"}},  // initials only, fuzzy
      {"ZSQP", true, {"张三汽配"}}, // initials, exact
      {"张三", true, {}},
      {"四", false, {"李四"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    (c.exact ? picker.R_jq : picker.R_mh)->setChecked(true);
    // The match mode is set before the text because the text change starts the search.
    // Neighbouring cases need different texts: QLineEdit signals no change when it is given the
    // text it already holds.
    picker.khmc->setText(c.text);  // every change runs the search
    EXPECT_EQ(Names(picker.Query_khda), c.names);
  }
  picker.Clear();  // emptying the boxes lists every customer, oldest first
  EXPECT_EQ(Names(picker.Query_khda), (QStringList{"张三汽配", "李四"}));
}

TEST_P(PickerTest, SelectWithoutRowsKeepsThePickerOpen) {
  FakeOpener opener("Form_cwgl_ckysk", {"khmc"});
  PartnerPicker picker(PartnerKind::Customer);
  picker.CallerTag = "CWGL_CKYSK_1";
  EXPECT_FALSE(picker.Select()) << "before any search";
  // This leaves an open query with no rows, a different state from the query never opened above.
  picker.khmc->setText("无此人");
  EXPECT_FALSE(picker.Select()) << "on an empty result";
  EXPECT_EQ(opener.Text("khmc"), "");
}

TEST_P(PickerTest, SalesBillReceivesNameAndPhoneAndThePriceLevel) {
  struct Case {
    QString level, handler;
  } cases[] = {{"B", "XSJ_B"}, {"", "XSJ"}, {"D", "XSJ_D"}, {"b", "unchanged"}, {"E", "unchanged"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level.toStdString());
    // With one customer left, the search on an empty box finds a single row and Select has no
    // other to take.
    conn().Exec("delete from Customer");
    AddCustomer("王五", c.level);
    FakeOpener bill("Form_xs_xsd", {"khmc", "lxdh"});
    PartnerPicker picker(PartnerKind::Customer, &bill);
    picker.CallerTag = "XS_XSD_1";
    picker.Search();
    ASSERT_TRUE(picker.Select());
    EXPECT_EQ(bill.Text("khmc"), "王五");
    EXPECT_EQ(bill.Text("lxdh"), "电话王五");
    // The level is matched by case: "B" runs XSJ_B and an empty level runs XSJ, while "b" and "E"
    // run no handler and leave "unchanged".
    EXPECT_EQ(bill.level, c.handler);
    EXPECT_FALSE(bill.list->isVisible()) << "the type-ahead list is hidden";
    EXPECT_EQ(bill.findChild<QLineEdit*>("khmc")->selectedText(), "王五");
  }
}

TEST_P(PickerTest, EachTagWritesItsOwnBoxes) {
  AddCustomer("赵六", "A");
  // No where clause is needed, as 赵六 is the only customer in the file.
  conn().Exec("update Customer set lxr = '联系人', gssh = '税号', gszh = '帐号', khyh = '银行'");
  InsertPartner(conn(), PartnerKind::Supplier, {{"khmc", "供应商甲"}, {"lxdh", "8888"}});
  struct Case {
    PartnerKind kind;
    QString tag, form;
    QStringList boxes;
    QStringList expected;  // box=value
  } cases[] = {
      {PartnerKind::Customer, "WX_CLDA_ADD_1", "Form_wx_clda_add", {"khmc", "lxr", "lxdh", "sh", "khzh", "khyh"},
       {"khmc=赵六", "lxr=联系人", "lxdh=电话赵六", "sh=税号", "khzh=帐号", "khyh=银行"}},
      {PartnerKind::Customer, "WX_TJ_TJCX_1", "Form_wx_tj_tjcx", {"khmc3"}, {"khmc3=赵六"}},
      {PartnerKind::Customer, "XS_LSCX_2", "Form_xs_xsd_lscx", {"khmc", "khmc_mx"}, {"khmc=", "khmc_mx=赵六"}},
      {PartnerKind::Customer, "NO_SUCH_TAG", "Form_xs_xsd_lscx", {"khmc"}, {"khmc="}},
      {PartnerKind::Supplier, "RK_RKD_1", "Form_rk_rkd", {"gys", "lxdh"}, {"gys=供应商甲", "lxdh=8888"}},
      {PartnerKind::Supplier, "RK_RKD_JDZR", "Form_rk_rkd_jdzr", {"gys0"}, {"gys0=供应商甲"}},
      {PartnerKind::Supplier, "CWGL_RKYFK_HZ_1", "Form_cwgl_rkyfk_hz", {"khmc"}, {"khmc=供应商甲"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag.toStdString());
    FakeOpener opener(c.form, c.boxes);
    PartnerPicker picker(c.kind, &opener);
    picker.CallerTag = c.tag;
    // Nothing is typed, so the search lists the whole file; each file holds one row, and that is
    // the row selected.
    picker.Search();
    ASSERT_TRUE(picker.Select()) << "the picker closes, whatever the tag";
    QStringList got;
    // Untouched boxes are compared too: XS_LSCX_2 must give "khmc=" beside "khmc_mx=赵六", and an
    // unknown tag must leave its box empty.
    for (const QString& b : c.boxes) got << b + "=" + opener.Text(b);
    EXPECT_EQ(got, c.expected);
  }
}

TEST_P(PickerTest, KeysSelectFromTheGridAndMoveBetweenBoxAndGrid) {
  AddCustomer("孙八", "");
  FakeOpener opener("Form_cwgl_ckysk", {"khmc"});
  PartnerPicker picker(PartnerKind::Customer, &opener);
  picker.CallerTag = "CWGL_CKYSK_1";
  picker.show();
  picker.activateWindow();
  picker.Prepare();
  // Sends the key straight to the given widget, whichever has the focus, and returns after it was
  // handled. So Return can still go to the grid after PageUp moved the focus to the box.
  auto press = [](QWidget* w, int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  };
  press(picker.khmc, Qt::Key_Return);  // runs the search
  EXPECT_TRUE(picker.Query_khda.Active());
  press(picker.khmc, Qt::Key_Down);
  EXPECT_EQ(picker.focusWidget(), picker.GridEh_khda);
  press(picker.GridEh_khda, Qt::Key_PageUp);
  EXPECT_EQ(picker.focusWidget(), picker.khmc);
  press(picker.GridEh_khda, Qt::Key_Return);  // selects
  EXPECT_EQ(opener.Text("khmc"), "孙八");
  EXPECT_EQ(picker.result(), QDialog::Accepted);
}

TEST_P(PickerTest, FocusMovesToTheAmountOfTheOpeningEntries) {
  AddCustomer("钱七", "");
  // khmc is created first and "other" last, so focus on jd_ysje cannot come from simply taking the
  // first or last box.
  FakeOpener opener("Form_ysk_old_lrxg", {"khmc", "jd_ysje", "other"});
  opener.activateWindow();
  PartnerPicker picker(PartnerKind::Customer, &opener);
  picker.CallerTag = "YSK_OLD_LRXG_1";
  picker.Search();
  picker.Select();
  opener.activateWindow();
  EXPECT_EQ(opener.focusWidget(), opener.findChild<QWidget*>("jd_ysje"));
}

TEST_P(PickerTest, AddingFromThePickerListsTheNewestFirst) {
  AddCustomer("老客户", "");
  PartnerPicker picker(PartnerKind::Customer);
  picker.show();
  picker.Prepare();
  PartnerEntryForm entry(PartnerKind::Customer, &picker);
  entry.CallerTag = "Form_khda_search";
  entry.Prepare();
  entry.edits["khmc"]->setText("新客户");
  ASSERT_TRUE(entry.Save());
  // The picker was never searched here, so the save itself must have filled its list. The order is
  // the reverse of the one Clear() gives, which puts the oldest first.
  EXPECT_EQ(Names(picker.Query_khda), (QStringList{"新客户", "老客户"}));
  EXPECT_TRUE(entry.edits["khmc"]->text().isEmpty());
}

TEST_P(PickerTest, AddNeedsItsRight) {
  MutableLogin().CurUserRights = RightsWithout({"qx258"});
  PartnerPicker picker(PartnerKind::Supplier);
  picker.Prepare();
  EXPECT_FALSE(picker.Btn_xz->isEnabled());
  // The same login lacks only qx258, which governs adding suppliers, so the customer picker's
  // button must stay enabled.
  PartnerPicker customers(PartnerKind::Customer);
  customers.Prepare();
  EXPECT_TRUE(customers.Btn_xz->isEnabled());
}

// Runs each test above once per database engine, so the SQL in a new test must work on all of
// them.
INSTANTIATE_TEST_SUITE_P(Engines, PickerTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl

#include "picker_test.moc"
