// Other income and expense: numbers under the lock, the saved entry's own id, edits,
// batch deletes and the receipt.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QTemporaryDir>
#include <thread>

#include "dealer/cwgl/income.h"
#include "dealer/function_unit.h"
#include "dealer/testing/module_fixture.h"
#include "dealer/testing/typing.h"
#include "stations.h"
#include "vcl/dialogs.h"
#ifdef DEALER_HAVE_REPORT
#include "report/report.h"
#endif

namespace dealer::cwgl {
namespace {

// Entries are saved both directly through SaveIncomeEntry and through the windows, and then read
// back from IncomeExpend by the id that the save returned.
class IncomeTest : public testing::ModuleTest {
 protected:
  // The id is left at its default, which makes the save an insert. Tests that edit set the id
  // first.
  IncomeEntry Entry(const QString& item, Decimal amount) {
    IncomeEntry e;
    e.item = item;
    e.amount = amount;
    e.date = "2011-01-05";
    e.method = "现金";
    return e;
  }
  QString Code(qlonglong id) {
    return conn().Scalar("select billcode from IncomeExpend where id = :i", {{"i", id}}).toString();
  }
};

TEST_P(IncomeTest, NumbersRunPast999AndEachSaveKeepsItsOwnId) {
  EXPECT_EQ(Code(SaveIncomeEntry(conn(), EntryKind::Income, Entry("废品", 10), "20110105", "admin")), "SR-20110105-001");
  // 999 is inserted before 998, so the newest row does not hold the highest number. The next one
  // must follow 999.
  conn().Exec("insert into IncomeExpend (billcode, lb) values ('SR-20110105-999', '收入'), ('SR-20110105-998', '收入')");
  const qlonglong id = SaveIncomeEntry(conn(), EntryKind::Income, Entry("废品", 10), "20110105", "admin");
  EXPECT_EQ(Code(id), "SR-20110105-1000");
  // Numbers are compared as numbers: as text "999" sorts after "1000", and 1000 would be given out
  // twice.
  EXPECT_EQ(Code(SaveIncomeEntry(conn(), EntryKind::Income, Entry("废品", 1), "20110105", "admin")),
            "SR-20110105-1001");
  // Expenses count on their own under ZC. An empty period leaves its place between the dashes
  // empty.
  EXPECT_EQ(Code(SaveIncomeEntry(conn(), EntryKind::Expense, Entry("水电", 7), "", "admin")), "ZC--001");
  EXPECT_EQ(conn().Scalar("select zcje from IncomeExpend where lb = '支出'").toDouble(), 7);
  EXPECT_EQ(conn().Scalar("select srje from IncomeExpend where lb = '支出'").toDouble(), 0);
}

TEST_P(IncomeTest, TwoStationsSavingAtOnceGetTheirOwnNumbersAndIds) {
  // The outer vector has its full size before the threads start, and each thread appends to its
  // own list only, so no lock is needed.
  std::vector<std::vector<qlonglong>> ids(2);
  const auto failures = testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& own, int s) {
    for (int i = 0; i < 10; ++i)
      ids[s].push_back(SaveIncomeEntry(own, EntryKind::Income, Entry(QString::number(s), i), "20110105", "u"));
  });
  EXPECT_EQ(failures, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(conn().Scalar("select count(distinct billcode) from IncomeExpend").toInt(), 20);
  // The item holds the station's index. An id picked up from the other station's insert would show
  // the wrong one.
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(conn().Scalar("select xmmc from IncomeExpend where id = :i", {{"i", ids[s][i]}}).toString(),
                QString::number(s));
}

TEST_P(IncomeTest, AnExpenseEditKeepsItsOperatorAndBatchesDeleteAlone) {
  IncomeEntry e = Entry("水电", 7);
  e.id = SaveIncomeEntry(conn(), EntryKind::Expense, e, "20110105", "张三");
  e.amount = 9;
  // With the id set, the save updates the row. An expense keeps the operator who entered it while
  // its amount changes; the income edit below takes over the name of whoever edits.
  SaveIncomeEntry(conn(), EntryKind::Expense, e, "20110105", "李四");
  EXPECT_EQ(conn().Scalar("select car_name from IncomeExpend where id = :i", {{"i", e.id}}).toString(), "张三");
  EXPECT_EQ(conn().Scalar("select zcje from IncomeExpend where id = :i", {{"i", e.id}}).toDouble(), 9);
  IncomeEntry in = Entry("废品", 1);
  in.id = SaveIncomeEntry(conn(), EntryKind::Income, in, "20110105", "张三");
  SaveIncomeEntry(conn(), EntryKind::Income, in, "20110105", "李四");
  EXPECT_EQ(conn().Scalar("select car_name from IncomeExpend where id = :i", {{"i", in.id}}).toString(), "李四");

  conn().Exec("insert into IncomeExpend (lb, drph) values ('收入', 'B1'), ('收入', 'B1'), ('支出', 'B1'), ('收入', 'B2')");
  // Kind and batch must both match: the expense in B1 and the income in B2 remain, which are the 2
  // counted next.
  EXPECT_EQ(DeleteImportBatch(conn(), EntryKind::Income, "B1"), 2);
  EXPECT_EQ(conn().Scalar("select count(*) from IncomeExpend where drph <> ''").toInt(), 2);
}

TEST_P(IncomeTest, AnEntryTypedWithANegativeAmountOrAnUnknownMethodIsRefused) {
  // -50 with the method "abc" typed by hand was saved with "保存成功".
  struct Case {
    const char* amount;
    const char* method;
    QString message;
    bool saved;
  } cases[] = {
      {"-50", "现金", "[收入金额]输入错误，请重新输入！", false},
      {"1,2x", "现金", "[收入金额]输入错误，请重新输入！", false},
      {"50", "abc", "[支付方式]输入错误，请重新输入！", false},
      {"1,250.50", "现金", "", true},
  };
  // After a save the window asks whether to print. The static hook is replaced by one that does
  // nothing and is put back after the loop.
  const auto saved = IncomeEntryForm::PrintAsker();
  IncomeEntryForm::PrintAsker() = [](EntryKind, qlonglong, QWidget*) {};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.amount) + " " + c.method);
    IncomeEntryForm f(EntryKind::Income, nullptr);
    f.show();
    f.xmmc->setCurrentText("废品");
    QLineEdit* method = f.zffs->lineEdit();
    method->setFocus();
    // A method from the list is selected, while an unknown one is typed key by key, the way it
    // could get past the list.
    if (f.zffs->findText(c.method) >= 0)
      f.zffs->setCurrentIndex(f.zffs->findText(c.method));  // chosen from the list
    else
      QTest::keyClicks(method, c.method);  // typed by hand
    f.amount->setFocus();
    QTest::keyClicks(f.amount, c.amount);
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(f.amount, Qt::Key_F1);
    // When nothing is shown, value(0) is an empty text, which is what the good case expects.
    EXPECT_EQ(answers.Texts().value(0), c.message);
    if (!c.saved) {
      // After a refusal the focus goes to the input at fault. For the method that may be the combo
      // box or the line edit inside it.
      QWidget* focus = f.focusWidget();
      if (c.message.contains("支付方式"))
        EXPECT_TRUE(focus == f.zffs || focus == method);
      else
        EXPECT_EQ(focus, f.amount);
    }
  }
  IncomeEntryForm::PrintAsker() = saved;
  EXPECT_EQ(conn().Scalar("select count(*) from IncomeExpend").toInt(), 1);
  // 1,250.50 is accepted with its grouping comma and stored as 1250.50, which is 12505000 units of
  // a ten-thousandth.
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select srje from IncomeExpend")), Decimal::FromUnits(12505000));
  EXPECT_EQ(conn().Scalar("select zffs from IncomeExpend").toString(), "现金");
}

// An amount typed beyond the fen (5.555) was saved as typed. It is taken to the fen, shown so
// once the box is left, and saved so also when F1 is pressed in the box.
TEST_P(IncomeTest, AnAmountTypedBeyondTheFenIsSavedToTheFen) {
  const auto saved = IncomeEntryForm::PrintAsker();
  IncomeEntryForm::PrintAsker() = [](EntryKind, qlonglong, QWidget*) {};
  for (const EntryKind kind : {EntryKind::Income, EntryKind::Expense})
    for (const bool leave : {true, false})
      for (const auto& c : dealer::testing::kMoneyTypedBeyondTheFen) {
        SCOPED_TRACE(::testing::Message() << (kind == EntryKind::Income ? "income " : "expense ") << c.typed
                                          << (leave ? " left" : " saved from the box"));
        IncomeEntryForm f(kind, nullptr);
        f.show();
        f.activateWindow();
        // Focus changes are dependable only in an active window, and the rounding on leaving the
        // box hangs on them.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        f.xmmc->setCurrentText("废品");
        f.zffs->setCurrentIndex(f.zffs->findText("现金"));
        dealer::testing::TypeOver(f.amount, c.typed);
        // Leaving the box rounds the text before the save. In the other branch F1 is pressed with
        // the raw text still in it, so the save has to round by itself.
        if (leave) {
          QTest::keyClick(f.amount, Qt::Key_Tab);
          ASSERT_NE(f.focusWidget(), f.amount);
          EXPECT_EQ(f.amount->text(), c.shown);
        }
        vcl::ScopedMessageAnswers answers;
        QTest::keyClick(f.focusWidget(), Qt::Key_F1);
        EXPECT_EQ(answers.Texts().value(0), "");
        const char* column = kind == EntryKind::Income ? "srje" : "zcje";
        // The entry just saved has the highest id, which picks it out of the rows of the earlier
        // rounds.
        EXPECT_EQ(Decimal::FromVariant(conn().Scalar(QString("select %1 from IncomeExpend where id = "
                                                             "(select max(id) from IncomeExpend)")
                                                         .arg(column))),
                  c.taken);
      }
  IncomeEntryForm::PrintAsker() = saved;
  // Two kinds, two ways of saving and four typed amounts make 16 entries.
  EXPECT_EQ(conn().Scalar("select count(*) from IncomeExpend").toInt(), 16);
}

// The list's buttons read their whole captions, each with its key, and show them whole.
// The edit window was open over an entry that another station deleted meanwhile: its save
// writes nothing, says so and closes, instead of reporting a save that never happened.
TEST_P(IncomeTest, AnEditOfAnEntryDeletedElsewhereIsNotShownAsSaved) {
  SaveIncomeEntry(conn(), EntryKind::Income, Entry("废品", 10), "20110105", "admin");
  IncomeListForm list(EntryKind::Income);
  list.show();
  list.Prepare();
  // The list starts with a day ticked. Unticking it lets the entry of 2011-01-05 show whatever the
  // current date is.
  QTest::mouseClick(list.rq1.tick, Qt::LeftButton);  // any day
  QTest::keyClick(list.focusWidget(), Qt::Key_F1);
  ASSERT_EQ(list.Query_srzc.RecordCount(), 1);
  int asked = 0;
  const auto savedAsker = IncomeEntryForm::PrintAsker();
  IncomeEntryForm::PrintAsker() = [&](EntryKind, qlonglong, QWidget*) { ++asked; };
  const auto savedShower = IncomeListForm::EntryShower();
  QStringList texts;
  bool closed = false;
  // The hook takes the place of showing the edit window and runs while the window is open. That is
  // the moment to delete the row, after it was loaded and before it is saved.
  IncomeListForm::EntryShower() = [&](IncomeEntryForm& f) {
    f.show();
    conn().Exec("delete from IncomeExpend");  // another station
    f.amount->setFocus();
    f.amount->selectAll();
    QTest::keyClicks(f.amount, "25");
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(f.amount, Qt::Key_F1);
    // The texts are copied out because the recorder ends with the lambda.
    texts = answers.Texts();
    closed = !f.isVisible() && f.result() == QDialog::Rejected;
  };
  list.GridEh_srzc->setFocus();
  // F3 opens the edit through the hook and comes back when the hook is done, so the collected
  // results can be read right after it.
  QTest::keyClick(list.GridEh_srzc, Qt::Key_F3);
  IncomeListForm::EntryShower() = savedShower;
  IncomeEntryForm::PrintAsker() = savedAsker;
  EXPECT_EQ(texts, QStringList{kEntryDeletedElsewhere});
  EXPECT_TRUE(closed);
  EXPECT_EQ(asked, 0) << "no receipt of an entry that is not there";
  EXPECT_EQ(conn().Scalar("select count(*) from IncomeExpend").toInt(), 0);
  // The test does not search again, so the list must have refreshed itself when the edit closed.
  EXPECT_EQ(list.Query_srzc.RecordCount(), 0) << "the list no longer shows the deleted entry";
}

TEST_P(IncomeTest, TheListButtonsShowTheirWholeCaptions) {
  for (EntryKind kind : {EntryKind::Income, EntryKind::Expense}) {
    IncomeListForm list(kind);
    list.Prepare();
    list.show();
    QStringList captions;
    // The buttons are listed in the order of the expected captions below, and the two lists must
    // change together.
    for (QPushButton* b : {list.Btn_search, list.Btn_add, list.Btn_edit, list.Btn_qx, list.Btn_del, list.Btn_cdy,
                           list.Btn_print, list.Btn_dc, list.Btn_dr, list.Btn_xssz, list.Btn_drsc}) {
      captions << b->text();
      // A button narrower than its text would cut the caption off, key included.
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text())) << b->text().toStdString();
    }
    EXPECT_EQ(captions, QStringList({"查询[F1]", "新增[F2]", "修改[F3]", "清空[F4]", "删除[F5]", "重打印[F8]", "打印[F9]",
                                     "导出[F10]", "导入[F11]", "显示设置[F12]", "导入删除[Ins]"}));
    EXPECT_GE(list.width(), vcl::MessageBoxMinimumWidth(list.windowTitle()));
  }
}

TEST_P(IncomeTest, SavingAsksToPrintTheEntryJustSavedAndTheReceiptPrints) {
  IncomeListForm list(EntryKind::Income);
  list.Prepare();
  qlonglong asked = 0;
  const auto saved = IncomeEntryForm::PrintAsker();
  // The hook keeps the id it is handed, which is later compared with the saved row and used for
  // the receipt.
  IncomeEntryForm::PrintAsker() = [&](EntryKind, qlonglong id, QWidget*) { asked = id; };
  {
    // The list is the entry window's parent. Its record count is checked later without a search
    // from the test, so the save has to refresh it.
    IncomeEntryForm f(EntryKind::Income, &list);
    // Shown, the entry is wide enough for its whole title "其他收入[新增]".
    f.show();
    EXPECT_EQ(f.windowTitle(), "其他收入[新增]");
    EXPECT_GE(f.width(), vcl::MessageBoxMinimumWidth(f.windowTitle()));
    if (const QString shots = qEnvironmentVariable("DEALERDESK_SCREENSHOTS"); !shots.isEmpty())
      f.grab().save(shots + "/income_entry.png");
    vcl::ScopedMessageAnswers answers;
    // With all inputs empty, the missing item is reported first and alone. The amount is
    // complained about only once item and method are filled.
    EXPECT_FALSE(f.Save());
    f.xmmc->setCurrentText("废品");
    f.zffs->setCurrentText("现金");
    f.amount->setText("abc");
    EXPECT_FALSE(f.Save());
    EXPECT_EQ(answers.Texts(), (QStringList{"[项目名称]不能为空！", "[收入金额]输入错误，请重新输入！"}));
    f.amount->setText("1234.5");
    EXPECT_TRUE(f.Save());
    EXPECT_TRUE(f.xmmc->currentText().isEmpty()) << "ready for the next entry";
  }
  IncomeEntryForm::PrintAsker() = saved;
  ASSERT_NE(asked, 0);
  EXPECT_EQ(Code(asked), "SR-20110105-001");
  EXPECT_EQ(list.Query_srzc.RecordCount(), 1) << "the list shows every entry after a save";
#ifdef DEALER_HAVE_REPORT
  QTemporaryDir dir;
  const QString pdf = qEnvironmentVariable("DEALER_SCREENSHOT_DIR", dir.path()) + "/income_receipt.pdf";
  // The print options are replaced so that the receipt goes to a PDF file and not to a printer.
  // Default options are set again after the print.
  IncomePrintOptions() = [pdf] {
    report::PrintOptions o;
    o.outputFile = pdf;
    return o;
  };
  IncomePrintDialog d(EntryKind::Income);
  d.PrintId = asked;
  EXPECT_TRUE(d.PrintDirect());
  IncomePrintOptions() = [] { return report::PrintOptions{}; };
  // The size check tells a drawn receipt from an empty or missing file, whose size would be 0.
  EXPECT_GT(QFile(pdf).size(), 1000);
  // The words of the saved amount, after the entry window emptied its inputs.
  report::Report rep;
  vcl::Query entry(conn());
  // The entry window has emptied its inputs by now, so the words must be made from the stored row:
  // 12345 tenths are 1234.5.
  LoadIncomeReceipt(rep, entry, EntryKind::Income, asked);
  QVariant words;
  rep.OnGetValue("kvz_dxje", words);
  EXPECT_EQ(words.toString(), MoneyToChinese(Decimal::FromUnits(12345 * (Decimal::kUnit / 10))));
#endif
}

INSTANTIATE_TEST_SUITE_P(Engines, IncomeTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::cwgl
