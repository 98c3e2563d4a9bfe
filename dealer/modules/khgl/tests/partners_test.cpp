// The customer and supplier files: the entry's checks and writes, renames reaching the
// bills, the list's search, import batches, the prepayment and member codes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <optional>

#include "dealer/form_registry.h"
#include "dealer/khgl/forms.h"
#include "dealer/function_unit.h"
#include "dealer/testing/module_fixture.h"
#include "vcl/testing/stations.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;

class PartnersTest : public ModuleTest {
 protected:
  QString One(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }
  int Count(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toInt(); }
  // Clicks 追加预存款 of a shown entry; in the input box it opens types `typed` and presses
  // Enter. The width of the box and its title, or none when no box opened.
  struct TopUpBox {
    int width = 0;
    QString title;
  };
  static std::optional<TopUpBox> TopUp(PartnerEntryForm& entry, const QString& typed) {
    std::optional<TopUpBox> seen;
    QTimer answer;  // lives only while the click runs
    answer.setSingleShot(true);
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box || box == &entry) return;
      seen = TopUpBox{box->frameGeometry().width(), box->windowTitle()};
      QLineEdit* edit = box->findChild<QLineEdit*>();
      if (!edit) return box->reject();
      QTest::keyClicks(edit, typed);
      QTest::keyClick(edit, Qt::Key_Return);
    });
    answer.start(0);
    QTest::mouseClick(entry.SB_add, Qt::LeftButton);
    return seen;
  }
};

TEST_P(PartnersTest, EditRenamesThePartnerOnItsBills) {
  conn().Exec("insert into ChinaWbM (CH_HZ, CH_WBJM) values ('乙', 'nnll'), ('方', 'yygn')");
  struct Case {
    PartnerKind kind;
    QString oldName, newName, billSql, checkSql;
  } cases[] = {
      {PartnerKind::Customer, "甲方", "乙方", "insert into Sales (car_code, khmc, lxdh) values (:c, :n, '1')",
       "select khmc || '|' || khmc_jm || '|' || lxdh from Sales where car_code = :c"},
      {PartnerKind::Supplier, "甲方", "乙方", "insert into Storage (car_code, gys, lxdh) values (:c, :n, '1')",
       "select gys || '|' || gys_jm || '|' || gys_wbjm || '|' || lxdh from Storage where car_code = :c"},
      // The same name: initials and phone still reach every bill.
      {PartnerKind::Customer, "丙", "丙", "insert into Sales (car_code, khmc, lxdh) values (:c, :n, '1')",
       "select khmc || '|' || khmc_jm || '|' || lxdh from Sales where car_code = :c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newName.toStdString());
    conn().Exec("delete from Sales");
    conn().Exec("delete from Storage");
    const qlonglong id = InsertPartner(conn(), c.kind, {{"khmc", c.oldName}});
    conn().Exec(c.billSql, {{"c", "B1"}, {"n", c.oldName}});
    conn().Exec(c.billSql, {{"c", "B2"}, {"n", "其他"}});

    PartnerEntryForm entry(c.kind);
    entry.EditId = QString::number(id);
    entry.OldName = c.oldName;
    entry.edits["khmc"]->setText(c.newName);
    entry.edits["lxdh"]->setText("13900000000");
    entry.Prepare();
    vcl::ScopedMessageAnswers answers;
    ASSERT_TRUE(entry.Save());
    EXPECT_TRUE(answers.Shown().empty());
    const QString jm = GetPinyinInitials(c.newName);
    if (c.kind == PartnerKind::Customer)
      EXPECT_EQ(One(c.checkSql, {{"c", "B1"}}), c.newName + "|" + jm + "|13900000000");
    else
      EXPECT_EQ(One(c.checkSql, {{"c", "B1"}}), c.newName + "|" + jm + "|ny|13900000000");
    EXPECT_EQ(One(c.checkSql, {{"c", "B2"}}).section('|', 0, 0), "其他");
    conn().Exec("delete from " + PartnerTable(c.kind));
  }
}

TEST_P(PartnersTest, ACreditLimitThatIsNoNumberIsRefused) {
  // Letters in 信用额度 were saved as a credit limit of 0.
  PartnerEntryForm entry(PartnerKind::Customer);
  entry.Prepare();
  entry.show();
  entry.edits["khmc"]->setText("新客户");
  QLineEdit* xyed = entry.edits["xyed"];
  xyed->setFocus();
  QTest::keyClicks(xyed, "5k");
  {
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(xyed, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), QStringList{"[信用额度]输入错误，请重新输入！"});
  }
  EXPECT_EQ(entry.focusWidget(), xyed);
  EXPECT_EQ(Count("select count(*) from Customer"), 0);
  QTest::keyClicks(xyed, "5000");  // the refused text is selected: typing replaces it
  vcl::ScopedMessageAnswers answers;
  QTest::keyClick(xyed, Qt::Key_F1);
  EXPECT_EQ(Count("select count(*) from Customer where khmc = '新客户' and xyed = 5000"), 1);
}

// A credit limit typed as 1000.555 was stored with its three decimals: money is kept to the
// fen, half away from zero, whether the box was left before the save or not, and an edit
// stores it so too.
TEST_P(PartnersTest, ACreditLimitIsKeptToTheFen) {
  const struct {
    const char* typed;
    bool leave;         // Enter out of the box before F1
    const char* shown;  // in the box before F1
    const char* stored;
  } cases[] = {
      {"1000.555", true, "1000.56", "1000.56"},
      {"1000.555", false, "1000.555", "1000.56"},
      {"-0.005", true, "-0.01", "-0.01"},
      {"1,234.5649", true, "1234.56", "1234.56"},
      {"0.004", true, "0.00", "0"},
      {"88.1", true, "88.1", "88.1"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const QString name = "Kehu" + QString::number(++n);
    PartnerEntryForm entry(PartnerKind::Customer);
    entry.Prepare();
    entry.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&entry));  // leaving a box needs the keyboard
    TypeOver(entry.edits["khmc"], name);
    QLineEdit* xyed = entry.edits["xyed"];
    TypeOver(xyed, c.typed);
    if (c.leave) QTest::keyClick(xyed, Qt::Key_Return);
    EXPECT_EQ(xyed->text().toStdString(), c.shown);
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(entry.focusWidget(), Qt::Key_F1);
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
    const QVariant id = conn().Scalar("select id from Customer where khmc = :n", {{"n", name}});
    ASSERT_TRUE(id.isValid());
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select xyed from Customer where id = :id", {{"id", id}})).ToString(4).toStdString(),
              Decimal::ParseOr0(c.stored).ToString(4).toStdString());
  }
  // A customer's edit.
  const QVariant id = conn().Scalar("select id from Customer where khmc = 'Kehu1'");
  PartnerEntryForm edit(PartnerKind::Customer);
  edit.EditId = id.toString();
  edit.OldName = "Kehu1";
  edit.edits["khmc"]->setText("Kehu1");
  edit.Prepare();
  edit.show();
  TypeOver(edit.edits["xyed"], "2000.005");
  vcl::ScopedMessageAnswers answers;
  QTest::keyClick(edit.edits["xyed"], Qt::Key_F1);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select xyed from Customer where id = :id", {{"id", id}})).ToString(4).toStdString(),
            "2000.0100");
}

TEST_P(PartnersTest, EntryRefusesEmptyAndTakenNamesAndAddsTheOtherFileOnce) {
  InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "老客户"}});
  InsertPartner(conn(), PartnerKind::Supplier, {{"khmc", "两边都有"}});
  struct Case {
    QString name;
    bool alsoOther;
    QString message;  // empty: saved
  } cases[] = {
      {"", false, "【客户名称】不能为空！"},
      {"老客户", false, "【客户名称】己存在，请重新输入！"},
      {"新客户", true, ""},
      {"两边都有", true, ""},
  };
  PartnerEntryForm entry(PartnerKind::Customer);
  entry.Prepare();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    vcl::ScopedMessageAnswers answers;
    entry.edits["khmc"]->setText(c.name);
    entry.gys->setChecked(c.alsoOther);
    EXPECT_EQ(entry.Save(), c.message.isEmpty());
    EXPECT_EQ(answers.Texts().join(""), c.message);
    if (c.message.isEmpty()) { EXPECT_TRUE(entry.edits["khmc"]->text().isEmpty()) << "a new entry stays open, cleared"; }
  }
  EXPECT_EQ(Count("select count(*) from Customer"), 3);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '新客户'"), 1);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '两边都有'"), 1);
  // The supplier row made from a customer has no level, credit or prepayment columns.
  PartnerEntryForm sup(PartnerKind::Supplier);
  sup.Prepare();
  sup.edits["khmc"]->setText("新供应商");
  sup.gys->setChecked(true);
  ASSERT_TRUE(sup.Save());
  EXPECT_EQ(Count("select count(*) from Customer where khmc = '新供应商' and khlb = '' and yck = 0 and xyed = 0"), 1);
}

// The supplier file is held by another station while a new customer is saved with the
// supplier tick: the clerk is told, neither file gets the name (once the customer stayed
// and the next save was refused as taken), and the same save goes through afterwards.
TEST_P(PartnersTest, AnEntryMeetingAnotherStationsLockSaysSoAndWritesNeitherFile) {
  PartnerEntryForm entry(PartnerKind::Customer);
  entry.Prepare();
  entry.show();
  entry.edits["khmc"]->setText("新客户");
  entry.gys->setChecked(true);
  vcl::testing::TableHeldElsewhere other(*db_, conn(), "Supplier");
  {
    vcl::ScopedMessageAnswers answers;
    QTest::mouseClick(entry.Btn_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{kBusyErrorText});
  }
  other.Release();
  EXPECT_EQ(Count("select count(*) from Customer"), 0);
  EXPECT_EQ(Count("select count(*) from Supplier"), 0);
  EXPECT_EQ(entry.edits["khmc"]->text(), "新客户");
  vcl::ScopedMessageAnswers answers;
  QTest::mouseClick(entry.Btn_save, Qt::LeftButton);
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(Count("select count(*) from Customer where khmc = '新客户'"), 1);
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '新客户'"), 1);
}

TEST_P(PartnersTest, EntryWithoutTheRightCannotSave) {
  MutableLogin().CurUserRights = RightsWithout({"qx252"});
  PartnerEntryForm entry(PartnerKind::Customer);
  entry.Prepare();
  entry.edits["khmc"]->setText("某人");
  EXPECT_FALSE(entry.Btn_save->isEnabled());
  EXPECT_FALSE(vcl::ClickIfEnabled(entry.Btn_save));
  EXPECT_EQ(Count("select count(*) from Customer"), 0);
}

TEST_P(PartnersTest, ViewModeShowsTheFileRowAndCannotSave) {
  InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "老李"}, {"khmc_jm", "LL"}, {"lxdh", "123"}, {"car_date", "2010-03-04"}});
  struct Case {
    QString name, phone, date;
  } cases[] = {{"老李", "123", "2010-03-04"}, {"不在档案", "", "2011-01-05"}};
  for (const Case& c : cases) {
    PartnerEntryForm view(PartnerKind::Customer);
    view.ViewTag = "CKJK";
    view.edits["khmc"]->setText(c.name);
    view.Prepare();
    EXPECT_FALSE(view.Btn_save->isEnabled());
    EXPECT_FALSE(view.SB_add->isEnabled());
    EXPECT_FALSE(view.gys->isEnabled());
    EXPECT_EQ(view.edits["lxdh"]->text(), c.phone);
    EXPECT_EQ(view.edits["khmc_jm"]->text(), GetPinyinInitials(c.name));
    EXPECT_EQ(view.rq->date().toString("yyyy-MM-dd"), c.date);
  }
}

TEST_P(PartnersTest, ListSearchHidesInternalNamesAndMatchesInitials) {
  for (const char* n : {"拆装", "内部调仓", "张三汽配", "李四"}) InsertPartner(conn(), PartnerKind::Customer, {{"khmc", n}, {"khmc_jm", GetPinyinInitials(n)}});
  PartnerListForm list(PartnerKind::Customer);
  EXPECT_FALSE(list.Query_khda.Active()) << "no query runs on opening";
  struct Case {
    QString text;
    bool exact;
    QStringList names;  // newest first
  } cases[] = {
      {"", false, {"李四", "张三汽配"}},
      {"ZS", false, {"张三汽配"}},
      {"ZSQP", true, {"张三汽配"}},
      {"张三", true, {}},
      {"%", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    list.khmc->setText(c.text);
    (c.exact ? list.R_jq : list.R_mh)->setChecked(true);
    list.Search();
    QStringList got;
    for (int i = 0; i < list.Query_khda.RecordCount(); ++i) got << list.Query_khda.Value(i, list.Query_khda.FieldIndex("khmc")).toString();
    EXPECT_EQ(got, c.names);
  }
}

TEST_P(PartnersTest, BothListsShowAWholePhoneNumber) {
  // The supplier list cut "02088880001" to "0208888...".
  for (PartnerKind kind : {PartnerKind::Customer, PartnerKind::Supplier}) {
    PartnerListForm list(kind);
    list.show();
    const int phone = list.GridEh_khda->FindColumn("lxdh");
    ASSERT_GE(phone, 0);
    EXPECT_GT(list.GridEh_khda->columnWidth(phone), list.GridEh_khda->fontMetrics().horizontalAdvance("02088880001") + 8)
        << int(kind);
  }
}

// The level box of the customer list stood squeezed to its arrow beside the wide search edits.
// In the list and in the entry form, made as narrow as they go, it shows each level, and a
// short typed one, whole, inside the window.
TEST_P(PartnersTest, TheCustomerLevelBoxShowsItsLevelsWhole) {
  PartnerListForm list(PartnerKind::Customer);
  PartnerEntryForm entry(PartnerKind::Customer);
  entry.Prepare();
  for (QWidget* form : {static_cast<QWidget*>(&list), static_cast<QWidget*>(&entry)}) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    form->resize(form->minimumSizeHint());  // as narrow as the window may be made
    QApplication::processEvents();
    auto* box = form->findChild<QComboBox*>("khlb");
    ASSERT_NE(box, nullptr);
    SCOPED_TRACE(form->objectName().toStdString());
    const QRect inForm(box->mapTo(form, QPoint(0, 0)), box->size());
    EXPECT_TRUE(form->rect().contains(inForm));
    QLineEdit* text = box->lineEdit();
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    shown << "VIP";
    for (const QString& level : shown) {
      box->setEditText(level);
      EXPECT_GT(text->width(), text->fontMetrics().horizontalAdvance(level) + 4) << level.toStdString();
    }
  }
}

TEST_P(PartnersTest, PrintHandsTheBoundSearchAndTheFileColumnsToTheLayoutWindow) {
  InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "张三汽配"}, {"khmc_jm", "ZSQP"}, {"yck", 12.5}});
  InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "张三修理"}, {"khmc_jm", "ZSXL"}, {"yck", 30}});
  InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "李四"}, {"khmc_jm", "LS"}, {"yck", 100}});
  InsertPartner(conn(), PartnerKind::Supplier, {{"khmc", "张三配件"}, {"khmc_jm", "ZSPJ"}});
  InsertPartner(conn(), PartnerKind::Supplier, {{"khmc", "王五"}, {"khmc_jm", "WW"}});
  struct Case {
    PartnerKind kind;
    QString layoutKey, title, total, fields;
    int rows;
  } cases[] = {
      {PartnerKind::Customer, "打印客户档案", "客户档案", "预存款合计:42.50 (元)",
       "khmc=客户名称,lxr=联系人,lxdh=联系电话,gsdz=公司地址,yck=预存款,xyed=信用额度,khlb=级别,gabz=备注,car_date=登记日期",
       2},
      {PartnerKind::Supplier, "打印供应商档案", "供应商档案", "",
       "khmc=供应商名称,lxr=联系人,lxdh=联系电话,gsdz=公司地址,gabz=备注,car_date=登记日期", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.toStdString());
    QList<OpenRequest> printed;
    RegisterForm("TForm_kc_dysz", [&printed](const OpenRequest& r) { printed << r; });
    {
      PartnerListForm list(c.kind);
      list.show();
      QTest::keyClicks(list.khmc, "ZS");  // the initials
      QTest::mouseClick(list.Btn_search, Qt::LeftButton);
      ASSERT_EQ(list.Query_khda.RecordCount(), c.rows);
      ASSERT_TRUE(list.Btn_print->isEnabled());
      QTest::mouseClick(list.Btn_print, Qt::LeftButton);
    }
    UnregisterForm("TForm_kc_dysz");
    ASSERT_EQ(printed.size(), 1);
    const QMap<QString, QString>& extra = printed[0].extra;
    EXPECT_EQ(extra.value("PrintLayoutKey"), c.layoutKey);
    EXPECT_EQ(extra.value("Title"), c.title);
    EXPECT_EQ(extra.value("PrintTotalText"), c.total);
    EXPECT_EQ(extra.value("PrintFields"), c.fields);
    EXPECT_EQ(extra.value("PrintRowCount"), QString::number(c.rows));
    EXPECT_FALSE(extra.value("PrintSql").contains("ZS")) << "the typed text travels bound";
    // The handed statement with its values lists the rows the search found.
    vcl::Query q(conn());
    q.SetSQL(extra.value("PrintSql"));
    for (auto it = extra.begin(); it != extra.end(); ++it)
      if (it.key().startsWith("PrintParam.")) q.Bind(it.key().mid(11), it.value());
    q.Open();
    EXPECT_EQ(q.RecordCount(), c.rows);
  }
}

TEST_P(PartnersTest, BatchDeleteAsksTwiceAndRemovesOnlyTheBatch) {
  InsertPartner(conn(), PartnerKind::Supplier, {{"khmc", "甲"}});
  conn().Exec("update Supplier set drph = 'P1'");
  InsertPartner(conn(), PartnerKind::Supplier, {{"khmc", "乙"}});
  BatchDeleteForm f(PartnerKind::Supplier);
  {
    vcl::ScopedMessageAnswers answers;
    f.drph->setText("  ");
    EXPECT_FALSE(f.Run());
    EXPECT_EQ(answers.Texts(), QStringList{"导入批号不能为空！"});
  }
  f.drph->setText("P1");
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    EXPECT_FALSE(f.Run());
    EXPECT_EQ(Count("select count(*) from Supplier"), 2);
  }
  vcl::ScopedMessageAnswers answers;
  EXPECT_TRUE(f.Run());
  EXPECT_EQ(answers.Texts().last(), "     删除成功     ");
  EXPECT_EQ(answers.Shown().back().caption, "提示");
  EXPECT_EQ(One("select khmc from Supplier"), "乙");
}

// The program's name follows every title, and the box asking for the top-up cut its title
// "追加预存款" short: it is as wide as that whole title needs.
TEST_P(PartnersTest, TheTopUpBoxIsWideEnoughForItsShownTitle) {
  const QString saved = QGuiApplication::applicationDisplayName();
  QGuiApplication::setApplicationDisplayName("Sorvane汽车4S管理系统V12");
  PartnerEntryForm fresh(PartnerKind::Customer);
  fresh.Prepare();
  fresh.show();
  const std::optional<TopUpBox> box = TopUp(fresh, "10");
  QGuiApplication::setApplicationDisplayName(saved);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->title, "追加预存款");
  EXPECT_GE(box->width, std::min(vcl::MessageBoxMinimumWidth("追加预存款 \u2014 Sorvane汽车4S管理系统V12"),
                                 QGuiApplication::primaryScreen()->availableGeometry().width() - 16));
  EXPECT_EQ(fresh.edits["yck"]->text(), "10.00");
}

TEST_P(PartnersTest, APrepaymentIsCreditedToTheFenAsItShows) {
  // 50.555 added to a customer's file was stored as 50.555 and shown as 50.56, so the file
  // held half a fen other than the clerk saw (a new entry, saved from the box, held 50.56).
  const qlonglong id = InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "老王"}, {"yck", 0.0}});
  PartnerEntryForm edit(PartnerKind::Customer);
  edit.EditId = QString::number(id);
  edit.edits["yck"]->setText("0.00");
  edit.Prepare();
  edit.show();
  struct Step {
    const char* typed;
    const char* shown;
  } steps[] = {{"50.555", "50.56"}, {"-0.005", "50.55"}, {"0.004", "50.55"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.typed);
    ASSERT_TRUE(TopUp(edit, s.typed));
    EXPECT_EQ(edit.edits["yck"]->text(), s.shown);
    EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select yck from Customer where id = :id", {{"id", id}})),
              Decimal::ParseOr0(s.shown));
  }
}

TEST_P(PartnersTest, PrepaymentOfANewEntryIsReplacedAndOfAnEditedOneAddedAtOnce) {
  PartnerEntryForm fresh(PartnerKind::Customer);
  fresh.Prepare();
  fresh.show();
  ASSERT_TRUE(TopUp(fresh, "50"));
  ASSERT_TRUE(TopUp(fresh, "30"));
  EXPECT_EQ(fresh.edits["yck"]->text(), "30.00");
  ASSERT_TRUE(TopUp(fresh, ""));  // an empty answer changes nothing
  EXPECT_EQ(fresh.edits["yck"]->text(), "30.00");

  const qlonglong id = InsertPartner(conn(), PartnerKind::Customer, {{"khmc", "老王"}, {"yck", 100.0}});
  PartnerEntryForm edit(PartnerKind::Customer);
  edit.EditId = QString::number(id);
  edit.edits["yck"]->setText("100.00");
  edit.Prepare();
  edit.show();
  ASSERT_TRUE(TopUp(edit, "25.5"));
  EXPECT_EQ(edit.edits["yck"]->text(), "125.50");
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from Customer").toDouble(), 125.5) << "stored without a save";
  vcl::ScopedMessageAnswers answers;
  ASSERT_TRUE(TopUp(edit, "abc"));
  EXPECT_EQ(answers.Texts(), QStringList{"输入格式不正确，只能输入数字！"});
  // A settlement elsewhere used 40 of it while the form was open: the next top-up adds to
  // what is stored, and saving the form does not put the shown amount back.
  conn().Exec("update Customer set yck = yck - 40");
  ASSERT_TRUE(TopUp(edit, "10"));
  EXPECT_EQ(edit.edits["yck"]->text(), "95.50");
  conn().Exec("update Customer set yck = yck - 5");
  edit.OldName = "老王";
  edit.edits["khmc"]->setText("老王");
  ASSERT_TRUE(edit.Save());
  EXPECT_DOUBLE_EQ(conn().Scalar("select yck from Customer").toDouble(), 90.5);

  // The customer deleted at another station while the form stays open: the clerk is told
  // that nothing was added, and the box keeps what it showed.
  PartnerEntryForm stale(PartnerKind::Customer);
  stale.EditId = QString::number(id);
  stale.edits["yck"]->setText("90.50");
  stale.Prepare();
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [&](vcl::Connection& other, int) {
    DeletePartner(other, PartnerKind::Customer, QString::number(id));
  });
  ASSERT_EQ(failures, std::vector<std::string>{""});
  answers.Clear();
  stale.show();
  ASSERT_NE(stale.SB_add, nullptr);
  ASSERT_TRUE(TopUp(stale, "20"));
  EXPECT_EQ(answers.Texts(), QStringList{"此客户档案已不存在（可能已在其他工作站删除），预存款未追加！"});
  EXPECT_EQ(stale.edits["yck"]->text(), "90.50");
}

TEST_P(PartnersTest, MemberCodesCountOnFromTheHighest) {
  {
    vcl::Transaction t(conn());
    const MemberCode first = NextMemberCode(conn());
    EXPECT_EQ(first.codeId, 1);
    EXPECT_EQ(first.upDm, "Z1");
    t.Commit();
  }
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh) values (14, 'Z14', 'K'), (0, 'A0', 'K0')");
  vcl::Transaction t(conn());
  EXPECT_EQ(NextMemberCode(conn()).upDm, "Z15");
  t.Commit();
  // Available points follow opening, earned and used points.
  conn().Exec("update CustomerMember set qcjf = 10, jf = 5.5, syjf = 3 where up_dm = 'Z14'");
  RecomputeAvailablePoints(conn(), conn().Scalar("select GuestId from CustomerMember where up_dm = 'Z14'").toLongLong());
  EXPECT_DOUBLE_EQ(conn().Scalar("select kyjf from CustomerMember where up_dm = 'Z14'").toDouble(), 12.5);
  // The code is a key of other tables: the database refuses a second Z15.
  conn().Exec("insert into CustomerMember (code_id, up_dm, kh) values (15, 'Z15', 'K15')");
  EXPECT_THROW(conn().Exec("insert into CustomerMember (code_id, up_dm, kh) values (15, 'Z15', 'K16')"), vcl::DbError);
}

INSTANTIATE_TEST_SUITE_P(Engines, PartnersTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
