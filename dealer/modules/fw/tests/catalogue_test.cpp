// Service-item classes and subclasses on both engines: the save's checks and messages, a
// class rename carried into its subclasses and items, a subclass moved to another class
// carrying only its own items, and the delete checks.
#include <gtest/gtest.h>

#include "beauty_fixture.h"
#include "dealer/fw/catalogue.h"
#include "dealer/fw/forms.h"
#include "dealer/fw/history_forms.h"
#include "dealer/rights.h"
#include "dealer/form_registry.h"

#include <QLabel>
#include <QTest>

namespace dealer::fw {
namespace {

// Calls the catalogue functions and their windows against a database, then reads the rows back
// with SQL, so both the answer given and what was stored are checked. Save and delete calls return
// a refusal that counts as true when they refuse, so success is written as ASSERT_FALSE. Classes
// and subclasses share DataDictionary, told apart by lb. ServiceItems holds their names in xmfl
// and xmfl2 rather than ids, so a rename has to be carried into it by text. Rows written early in
// a case are the input of its later steps, so the order of statements matters.
class ServiceClassTest : public testing::BeautyTest {
 protected:
  // Finds the row by its current name, so after a rename it must be asked for the new one. The ids
  // serve as editId for edits and as the key for deletes.
  qlonglong Id(const QString& category, const QString& name) {
    return conn().Scalar("select id from DataDictionary where lb = :lb and mc = :mc", {{"lb", category}, {"mc", name}})
        .toLongLong();
  }
};

TEST_P(ServiceClassTest, SavesCheckNumbersAndNamesWithinTheirCategoryAndWriteNothingWhenRefused) {
  // These rows are what the duplicates below collide with. Number 01 is accepted for both a class
  // and a subclass, because each level checks its numbers among its own rows.
  ASSERT_FALSE(SaveClassEntry(conn(), {.number = "01", .name = "洗车"}));
  ASSERT_FALSE(SaveClassEntry(conn(), {.number = "02", .name = "美容"}));
  ASSERT_FALSE(SaveClassEntry(conn(), {.level = ClassLevel::Subclass, .number = "01", .name = "普洗", .className = "洗车"}));
  const int rows = Count("select count(*) from DataDictionary");
  // Each entry breaks one rule and is otherwise acceptable, so the message shows which check
  // answered. Subclass number 01 is refused under 美容 although its holder is under 洗车: subclass
  // numbers are unique across classes.
  struct Case {
    ClassEntry entry;
    QString message;
  } cases[] = {
      {{.number = "", .name = "x"}, "分类编号不能为空！"},
      {{.number = "03", .name = ""}, "分类名称不能为空！"},
      {{.number = "0A", .name = "x"}, "分类编号只能是数字！"},
      {{.number = "01", .name = "x"}, "此分类编号【01】己存在"},
      {{.number = "03", .name = "美容"}, "此分类名称【美容】己存在"},
      {{.level = ClassLevel::Subclass, .number = "02", .name = "x"}, "服务项目大类名称不能为空！"},
      {{.level = ClassLevel::Subclass, .number = "", .name = "x", .className = "美容"}, "服务项目小类编号不能为空！"},
      {{.level = ClassLevel::Subclass, .number = "01", .name = "x", .className = "美容"}, "此服务项目小类编号【01】己存在"},
      // The same subclass name under another class is refused as well.
      {{.level = ClassLevel::Subclass, .number = "02", .name = "普洗", .className = "美容"},
       "此服务项目小类名称【普洗】己存在"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveClassEntry(conn(), c.entry).message, c.message) << c.message.toStdString();
  // An unchanged count shows that none of the nine refused saves added a row.
  EXPECT_EQ(Count("select count(*) from DataDictionary"), rows);
  // Names with quotes and brackets are stored as typed.
  ASSERT_FALSE(SaveClassEntry(conn(), {.number = "03", .name = "O'[镀]晶"}));
  // ClassListSql puts its values into p while it builds the text, so p must reach Bind only after
  // that call. The search is for part of a name, and its quote and bracket have to match literally
  // to find the one row.
  vcl::Params p;
  vcl::Query q(conn());
  q.SetSQL(ClassListSql(ClassLevel::Class, {.name = "'[镀"}, &p)).Bind(p);
  q.Open();
  EXPECT_EQ(q.RecordCount(), 1);
  // Editing keeps its own number and name.
  EXPECT_FALSE(SaveClassEntry(conn(), {.editId = Id(kClassCategory, "洗车"), .number = "01", .name = "洗车",
                                       .remark = "r", .oldName = "洗车"}));
}

TEST_P(ServiceClassTest, RenamesReachSubclassesAndItemsAndAMovedSubclassTakesOnlyItsOwnItems) {
  ASSERT_FALSE(SaveClassEntry(conn(), {.number = "01", .name = "A"}));
  ASSERT_FALSE(SaveClassEntry(conn(), {.number = "02", .name = "C"}));
  ASSERT_FALSE(SaveClassEntry(conn(), {.level = ClassLevel::Subclass, .number = "01", .name = "S", .className = "A"}));
  ASSERT_FALSE(SaveClassEntry(conn(), {.level = ClassLevel::Subclass, .number = "02", .name = "T", .className = "C"}));
  // S1 and S2 follow the dictionary, where S belongs to A. S3 pairs S with class C, to show what a
  // change keyed on the subclass name alone would reach.
  conn().Exec("update ServiceItems set xmfl = 'A', xmfl2 = 'S' where up_dm in ('S1', 'S2')");
  conn().Exec("update ServiceItems set xmfl = 'C', xmfl2 = 'S' where up_dm = 'S3'");  // another class, same subclass name

  // The id is looked up while the row is still called A. oldName tells the save which text to
  // replace in the subclasses and items.
  ASSERT_FALSE(SaveClassEntry(conn(), {.editId = Id(kClassCategory, "A"), .number = "01", .name = "B", .oldName = "A"}));
  EXPECT_EQ(One("select mc2 from DataDictionary where lb = :lb and mc = 'S'", {{"lb", kSubclassCategory}}), "B");
  // S1 and S2 moved from A to B; S3, in class C, is not among them.
  EXPECT_EQ(Count("select count(*) from ServiceItems where xmfl = 'B'"), 2);

  // Renames and moves in one save: S becomes S2 and goes from B to C. oldClassName is B, not A,
  // since the previous save already renamed the class. S2 is the new subclass name here, unrelated
  // to the item coded S2.
  ASSERT_FALSE(SaveClassEntry(conn(), {.level = ClassLevel::Subclass, .editId = Id(kSubclassCategory, "S"),
                                       .number = "01", .name = "S2", .className = "C", .oldName = "S",
                                       .oldClassName = "B"}));
  EXPECT_EQ(One("select xmfl || '/' || xmfl2 from ServiceItems where up_dm = 'S1'"), "C/S2");
  // The item of class C had subclass S too: it keeps its class, and follows the rename.
  EXPECT_EQ(One("select xmfl || '/' || xmfl2 from ServiceItems where up_dm = 'S3'"), "C/S2");
}

TEST_P(ServiceClassTest, DeletesAreRefusedWhileSubclassesOrPartsRecordsHoldTheName) {
  ASSERT_FALSE(SaveClassEntry(conn(), {.number = "01", .name = "A"}));
  ASSERT_FALSE(SaveClassEntry(conn(), {.level = ClassLevel::Subclass, .number = "01", .name = "S", .className = "A"}));
  // This row names the subclass in pjfl2, which is enough to block deleting S. Class A is blocked
  // separately, by S itself.
  conn().Exec("insert into AttributesList (pjfl2) values ('S')");
  EXPECT_EQ(DeleteClassEntry(conn(), ClassLevel::Class, Id(kClassCategory, "A")).message, "本分类已有项目小类，不能删除！");
  EXPECT_EQ(DeleteClassEntry(conn(), ClassLevel::Subclass, Id(kSubclassCategory, "S")).message,
            "本服务项目小类已有商品档案信息，不能删除！");
  // A row marked deleted no longer blocks, though it is still in the table.
  conn().Exec("update AttributesList set Del = '1'");
  // The subclass has to go first: while it exists, deleting its class is refused.
  EXPECT_FALSE(DeleteClassEntry(conn(), ClassLevel::Subclass, Id(kSubclassCategory, "S")));
  EXPECT_FALSE(DeleteClassEntry(conn(), ClassLevel::Class, Id(kClassCategory, "A")));
  // The category is the only condition, so zero means the rows are gone and not merely marked.
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb in ('服务一级分类', '服务二级分类')"), 0);
}

TEST_P(ServiceClassTest, TheEntryTakesDigitsOnlyAndTheListFollowsItsSaves) {
  ServiceClassListForm list(ClassLevel::Class);
  list.show();
  ServiceClassEntryForm f(ClassLevel::Class, &list);
  // Sent as single key presses, because the box filters what is typed: 1 stays, a is dropped, 2
  // stays.
  QTest::keyClicks(f.bh, "1a2");
  EXPECT_EQ(f.bh->text(), "12");
  f.mc->setText("洗车");
  vcl::ScopedMessageAnswers answers;
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(answers.Texts(), QStringList{"     保存成功!     "});
  EXPECT_TRUE(f.bh->text().isEmpty());  // a new entry stays open for the next one
  // The entry was given the list when it was made, and its save refreshed it; nothing here reopens
  // the query.
  EXPECT_EQ(list.Query_list.RecordCount(), 1);

  // The right is taken away before the window is made, and its lack disables SB_sc alone of the
  // two buttons checked.
  MutableLogin().CurUserRights = RightsWithout({"qx2604"});
  ServiceClassListForm denied(ClassLevel::Class);
  EXPECT_FALSE(denied.SB_sc->isEnabled());
  EXPECT_TRUE(denied.SB_xg->isEnabled());
}

TEST_P(ServiceClassTest, ItemsTakeTheNextNumbersAndKeepTheirNamesUnique) {
  // The fixture's items carry numbers that are no whole numbers: the first number is 1.
  EXPECT_EQ(NextItemNumber(conn()), "1");
  const ServiceItemEntry wash{.className = "洗车", .subclassName = "普洗", .name = "标准洗车", .priceText = "30"};
  QString code;
  ASSERT_FALSE(SaveServiceItem(conn(), wash, &code));
  EXPECT_EQ(code, "Z1");
  EXPECT_EQ(One("select xmbm || '/' || xmmc_jm || '/' || sel_taocan from ServiceItems where up_dm = 'Z1'"), "1/BZXC/0");
  // The next number follows the highest whole number stored, not the count of items: 10 gives 11.
  conn().Exec("update ServiceItems set xmbm = '10' where up_dm = 'Z1'");
  EXPECT_EQ(NextItemNumber(conn()), "11");

  // Marked deleted before the cases run, so that one of them can meet a name held only by a
  // deleted row.
  conn().Exec("update ServiceItems set Del = '1' where up_dm = 'S2'");
  const int rows = Count("select count(*) from ServiceItems");
  // A name of spaces alone counts as empty. The time may be left out, as wash does, but 1.5 is
  // refused because it must be whole.
  struct Case {
    ServiceItemEntry entry;
    QString message;
  } cases[] = {
      {{.className = "洗车", .subclassName = "普洗", .name = "  "}, "【项目名称】不能为空！"},
      {{.className = "洗车", .subclassName = "普洗", .name = "打[蜡]"}, "非法字符，不能输入！"},
      {{.className = "洗车", .subclassName = "普洗", .name = "O'Neil"}, "非法字符，不能输入！"},
      {{.subclassName = "普洗", .name = "x"}, "项目大类不能为空！"},
      {{.className = "洗车", .name = "x"}, "项目小类不能为空！"},
      {{.className = "洗车", .subclassName = "普洗", .name = "打蜡"}, "【项目名称】已存在，请重新输入！"},  // a deleted row
      {{.className = "洗车", .subclassName = "普洗", .name = "x", .priceText = "abc"}, "【单价】必须是数字！"},
      {{.className = "洗车", .subclassName = "普洗", .name = "x", .minutesText = "1.5"}, "【服务时间】必须是整数！"},
  };
  for (const Case& c : cases) EXPECT_EQ(SaveServiceItem(conn(), c.entry).message, c.message) << c.message.toStdString();
  EXPECT_EQ(Count("select count(*) from ServiceItems"), rows);
  // Editing keeps its own name, code and number.
  ServiceItemEntry edit = wash;
  // An editId turns the save into a change of that row. The name is unchanged, so the duplicate
  // check has to leave the row itself out.
  edit.editId = conn().Scalar("select id from ServiceItems where up_dm = 'Z1'").toLongLong();
  edit.priceText = "35";
  ASSERT_FALSE(SaveServiceItem(conn(), edit));
  // The 10 set by SQL above stays; an edit does not draw the next number, 11.
  EXPECT_EQ(One("select xmbm || '/' || up_dm from ServiceItems where up_dm = 'Z1'"), "10/Z1");
  EXPECT_EQ(Dec("select je from ServiceItems where up_dm = 'Z1'"), Decimal(35));
}

TEST_P(ServiceClassTest, PackagesHoldEachComponentOnceAndGoWithTheirContentsUnlessABillUsesThem) {
  QString pkg;
  ASSERT_FALSE(SaveServiceItem(conn(), {.className = "美容", .subclassName = "套餐", .name = "年卡套餐",
                                        .priceText = "999", .package = true},
                               &pkg));
  ASSERT_FALSE(AddPackageContent(conn(), {.packageCode = pkg, .itemCode = "S1", .opensText = "10", .bonusText = "2"}));
  // The total is the opened plus the bonus count: 10 + 2 = 12.
  EXPECT_EQ(One("select zcs from ServiceItems_TaoCan where updm_glid = :g", {{"g", pkg}}).toDouble(), 12);
  EXPECT_EQ(AddPackageContent(conn(), {.packageCode = pkg, .itemCode = "S1", .opensText = "1"}).message,
            "该服务项目已存在开单记录，请修改或删除重新录入！");
  EXPECT_EQ(AddPackageContent(conn(), {.packageCode = pkg, .itemCode = "S2", .opensText = "0"}).message,
            "【开卡次数】不能为零！");
  EXPECT_EQ(AddPackageContent(conn(), {.packageCode = pkg, .itemCode = "P1", .opensText = "1"}).message,
            "套餐不能包含套餐！");
  // The three refusals wrote nothing, so the first S1 row is the only one and needs no condition.
  // Removing it lets S1 be added again.
  RemovePackageContent(conn(), conn().Scalar("select id from ServiceItems_TaoCan").toLongLong());
  ASSERT_FALSE(AddPackageContent(conn(), {.packageCode = pkg, .itemCode = "S1", .opensText = "10"}));
  ASSERT_FALSE(AddPackageContent(conn(), {.packageCode = pkg, .itemCode = "S2", .opensText = "5"}));

  // S1 has a counted card and S3 a bill line: neither goes.
  const QString bill = NewMemberBill();
  AddService(bill, "S3", 30, 1);
  for (const char* item : {"S1", "S3"})
    EXPECT_EQ(DeleteServiceItem(conn(), conn().Scalar("select id from ServiceItems where up_dm = :u", {{"u", item}})
                                            .toLongLong())
                  .message,
              "本服务项目已发生业务，不能删除！")
        << item;
  // The package is on no bill or card, so it may go, and its two content rows must go with it.
  ASSERT_FALSE(DeleteServiceItem(conn(), conn().Scalar("select id from ServiceItems where up_dm = :u", {{"u", pkg}})
                                             .toLongLong()));
  EXPECT_EQ(Count("select count(*) from ServiceItems_TaoCan"), 0);
  EXPECT_EQ(Count("select count(*) from ServiceItems where up_dm = :u", {{"u", pkg}}), 0);
}

TEST_P(ServiceClassTest, TheItemWindowsCleanNamesAndBuildAPackageFromThePicker) {
  ServiceItemListForm list;
  list.show();
  ServiceItemEntryForm f(&list);
  EXPECT_EQ(f.xmbm->text(), "1");
  vcl::ScopedMessageAnswers answers;
  // Setting the text is enough to trigger the cleaning: the brackets are removed, the rest is kept
  // and one message is shown, so the message recorder has to exist already.
  f.xmmc->setText("镀[晶]");
  EXPECT_EQ(f.xmmc->text(), "镀晶");
  EXPECT_EQ(answers.Texts(), QStringList{"非法字符，不能输入！"});
  // A combo box that is not editable ignores setCurrentText for a name missing from its list; made
  // editable, it takes any text.
  f.xmfl->setEditable(true);
  f.xmfl->setCurrentText("美容");
  f.xmfl2->setEditable(true);
  f.xmfl2->setCurrentText("镀膜");
  f.C_taocan->setChecked(true);
  ASSERT_TRUE(f.Save());
  EXPECT_EQ(f.xmbm->text(), "2");  // ready for the next item
  ASSERT_EQ(list.Query_khda.RecordCount(), 5);
  const QString pkg = One("select up_dm from ServiceItems where xmmc = '镀晶'");

  PackageContentsForm c(&list);
  // The package code must be set before car_fresh, as the contents belong to that package.
  c.PackageCode = pkg;
  c.car_fresh();
  c.xmmc2->setText("洗");
  c.Search();
  ASSERT_EQ(c.Query_khda.RecordCount(), 2);  // 精洗 and 洗车卡; the packages are never listed
  c.czcs->setText("5");
  answers.Clear();
  ASSERT_TRUE(c.Save()) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(c.Query_list.RecordCount(), 1);
  EXPECT_EQ(c.czcs->text(), "0");
  // A save sets the count back to 0, which would be refused as zero; 3 lets the duplicate check be
  // the one that answers.
  c.czcs->setText("3");
  EXPECT_FALSE(c.Save());  // the same component again
  EXPECT_EQ(answers.Texts().last(), "该服务项目已存在开单记录，请修改或删除重新录入！");
}

// The item list's search boxes share the row: the class box, last in its row, shows a class
// name whole instead of the few pixels left over.
TEST_P(ServiceClassTest, TheItemListsClassBoxHasItsShareOfTheRow) {
  ServiceItemListForm list;
  list.show();
  // Widths are settled only once the window has been laid out and shown, so they are measured
  // after this wait.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  EXPECT_GE(list.K_xmfl->width(), list.K_xmbm->width() * 3 / 4);
  EXPECT_GE(list.K_xmfl->width(), list.K_xmfl->fontMetrics().horizontalAdvance("汽车美容护理") + 30);
}

// Esc in a new service item with a name typed asks first: 取消 keeps the typing, 否 drops it.
TEST_P(ServiceClassTest, EscInANewItemWithTypingAsks) {
  ServiceItemListForm list;
  ServiceItemEntryForm f(&list);
  vcl::ScopedMessageAnswers answers;
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QTest::keyClick(f.xmmc, Qt::Key_Escape);  // nothing typed: it closes
  EXPECT_FALSE(f.isVisible());
  EXPECT_TRUE(answers.Texts().isEmpty());
  // The same window is shown again, so its first closing must leave it usable.
  f.show();
  f.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  QTest::mouseClick(f.xmmc, Qt::LeftButton);
  QTest::keyClicks(f.xmmc, "wax");
  // The answer is queued before the key press, because the question is asked and answered while
  // that key is handled.
  answers.Push(vcl::MsgResult::Cancel);
  QTest::keyClick(f.xmmc, Qt::Key_Escape);
  ASSERT_EQ(answers.Texts().size(), 1);
  EXPECT_TRUE(answers.Texts().first().startsWith("当前资料尚未保存，是否保存？"));
  EXPECT_TRUE(f.isVisible());
  EXPECT_EQ(f.xmmc->text(), "wax");
  answers.Push(vcl::MsgResult::No);
  QTest::keyClick(f.xmmc, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  // Answering 否 closed the window without saving.
  EXPECT_EQ(Count("select count(*) from ServiceItems where xmmc = 'wax'"), 0);
}

// An account set without service items: the item picker says where they are set up. The
// demo's catalogue fills it, classes and subclasses too, and gives the quick deduction its item.
TEST_P(ServiceClassTest, TheDemoCatalogueFillsThePickerThatSaidWhereItemsAreKept) {
  conn().Exec("delete from ServiceItems");
  // Uses isHidden, not isVisible: the pickers are never shown, and a child of an unshown window is
  // not visible even when its label is meant to be seen. A missing label gives the same empty text
  // as a hidden one.
  auto hint = [](QWidget& w) {
    auto* l = w.findChild<QLabel*>("L_where_kept");
    return l && !l->isHidden() ? l->text() : QString();
  };
  {
    ItemPickerForm empty(false);
    EXPECT_TRUE(hint(empty).contains("基础资料 › 8.美容信息 › 3.服务项目档案")) << hint(empty).toStdString();
  }
  SeedBeautyDemo(conn());
  SeedBeautyDemo(conn());  // a second time adds nothing
  EXPECT_EQ(Count("select count(*) from ServiceItems"), 4);
  EXPECT_EQ(Count("select count(*) from ServiceItems where xmfl2 = '打蜡' and xmfl = '美容'"), 1);
  EXPECT_GE(Count("select count(*) from DataDictionary where lb = :lb and mc2 = '洗车'", {{"lb", kSubclassCategory}}), 2);
  // The result may be empty, so it is checked before its second part, the item's name, is read.
  const auto item = DefaultCountedItem(conn());
  ASSERT_TRUE(item);
  EXPECT_EQ(item->second, "普通洗车");
  // A new picker is made after the seeding; the earlier one was filled from an empty table and is
  // already gone.
  ItemPickerForm filled(false);
  EXPECT_EQ(hint(filled), "");
  // The list's class boxes show a class name whole.
  ServiceItemListForm list;
  list.show();
  for (QComboBox* c : {list.K_xmfl, list.K_xmfl2})
    EXPECT_GE(c->width(), c->fontMetrics().averageCharWidth() * 8) << c->objectName().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, ServiceClassTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::fw
