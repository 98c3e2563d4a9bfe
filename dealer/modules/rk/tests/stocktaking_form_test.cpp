// The stocktaking window as the stock clerk uses it, on both engines.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QLineEdit>
#include <QtTest/QTest>

#include "dealer/function_unit.h"
#include "dealer/rk/stock_edit.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/rk/stocktaking.h"
#include "dealer/testing/module_fixture.h"

namespace dealer::rk {
namespace {

using vcl::MsgResult;

class StocktakingFormTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableParams().PrefixPD = "PD";
    MutableParams().cs_qt_dh = "1";
    for (const char* v : {"('F-100', '机油滤清器', 10, 2.5)", "('B-200', '刹车片', 4, 20)"})
      conn().Exec(QString("insert into Stock (pjbm, pjmc, rksl, jhdj) values %1").arg(v));
    form_ = std::make_unique<TForm_kc_kcpd>();
    form_->car_code->setText(NewBillCode("Stocktaking", "PD"));
    form_->show();
    form_->FormShow();
  }
  void TearDown() override {
    form_.reset();
    SetCountSheetTarget({});
    ModuleTest::TearDown();
  }
  // Types a counted quantity into the list row of a part.
  void Type(const QString& pjbm, const QString& value) {
    TForm_kc_kcpd& f = *form_;
    const int col = f.GridEh_pd->FindColumn("pdsl");
    for (int r = 0; r < f.Query_pd.RecordCount(); ++r)
      if (f.Query_pd.Value(r, f.Query_pd.FieldIndex("pjbm")).toString() == pjbm)
        f.GridEh_pd->Model()->setData(f.GridEh_pd->Model()->index(f.GridEh_pd->Model()->ViewRow(r), col), value,
                                      Qt::EditRole);
  }
  // A key as the window gets it: at the focused control.
  static void Key(QWidget* w, Qt::Key key) {
    w->setFocus();
    QTest::keyClick(w, key);
  }
  double Qty(const QString& pjbm) {
    return conn().Scalar("select rksl from Stock where pjbm = :p", {{"p", pjbm}}).toDouble();
  }
  // In this test's own folder: cases run at once must not share a file.
  QString Pdf(const QString& name) { return pdfs_.filePath(QString("%1-%2.pdf").arg(name, vcl::EngineName(GetParam()))); }
  QTemporaryDir pdfs_;
  std::unique_ptr<TForm_kc_kcpd> form_;
};

TEST_P(StocktakingFormTest, CountSaveEndAndPrintTheSheets) {
  TForm_kc_kcpd& f = *form_;
  const QString code = f.car_code->text();
  QMap<QString, QString> printed;
  SetCountSheetTarget([&](const QString& tpl) { return printed[tpl] = Pdf(tpl.section('.', 0, 0)); });
  f.pdy->setEditText("张三");
  Key(f.pjbm, Qt::Key_F1);
  ASSERT_EQ(f.Query_pd.RecordCount(), 2);
  // The book quantity shows in red bold, the count typed beside it as usual.
  const QModelIndex book = f.GridEh_pd->model()->index(0, f.GridEh_pd->FindColumn("rksl"));
  const QModelIndex counted = f.GridEh_pd->model()->index(0, f.GridEh_pd->FindColumn("pdsl"));
  EXPECT_EQ(book.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  EXPECT_TRUE(book.data(Qt::FontRole).value<QFont>().bold());
  EXPECT_FALSE(counted.data(Qt::ForegroundRole).isValid());
  EXPECT_FALSE(counted.data(Qt::FontRole).isValid());
  EXPECT_EQ(conn().Scalar("select count(*) from Stocktaking where car_code = :c and car_bs = '0'", {{"c", code}})
                .toInt(),
            1) << code.toStdString();

  // Typed and searched again without saving: lost.
  Type("F-100", "9");
  f.Btn_searchClick();
  EXPECT_EQ(conn().Scalar("select count(*) from Stock where pd_bs = '1'").toInt(), 0);
  // A count that is no number is refused, nothing is written.
  Type("F-100", "九");
  {
    vcl::ScopedMessageAnswers answers;
    Key(f.GridEh_pd, Qt::Key_F2);
    EXPECT_EQ(answers.Texts(), QStringList{"实盘数必须是数字"});
  }
  Type("F-100", "8");
  Type("B-200", "0");
  Key(f.GridEh_pd, Qt::Key_F6);  // the count sheet of the list
  EXPECT_GT(QFile(printed.value("pdd_kc.fr3")).size(), 1000);
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Yes, MsgResult::Ok, MsgResult::Yes});
    Key(f.GridEh_pd, Qt::Key_F5);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要结束盘点,把实盘数更新为库存数吗？", "更新库存成功，请注意库存数量的变化！",
                                            "您确定要打印盘点单吗？"}));
  }
  EXPECT_EQ(Qty("F-100"), 8);
  EXPECT_EQ(Qty("B-200"), 0);
  EXPECT_GT(QFile(printed.value("pdd.fr3")).size(), 1000);
  EXPECT_EQ(conn().Scalar("select count(*) from Stocktaking where car_code = :c and car_bs = '2'", {{"c", code}})
                .toInt(),
            2);
  // Ending again with nothing counted says so and changes nothing.
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Yes, MsgResult::Ok});
    f.Btn_pdClick();
    EXPECT_EQ(answers.Texts().value(1), "没有录入实盘数的配件，库存未更新！");
  }
  EXPECT_EQ(conn().Scalar("select count(*) from Stocktaking where car_code = :c", {{"c", code}}).toInt(), 3);
  f.close();  // only the reservation goes
  EXPECT_EQ(conn().Scalar("select count(*) from Stocktaking where car_code = :c", {{"c", code}}).toInt(), 2);
}

// Counts typed into the list for a part that another workstation deletes before they are
// saved: F2 keeps the others and says which were not saved, and the list shows the stock as
// it stands; F5 stops there, and pressed again ends the count of what is left.
TEST_P(StocktakingFormTest, ACountForAStockRowDeletedMeanwhileSaysItWasNotSaved) {
  TForm_kc_kcpd& f = *form_;
  SetCountSheetTarget([&](const QString& tpl) { return Pdf(tpl.section('.', 0, 0)); });  // never a preview
  // Clicks the part's count cell and types the count, then Enter, as the clerk does.
  const auto typeCount = [&f](const QString& pjbm, const QString& value) {
    vcl::DataGrid* grid = f.GridEh_pd;
    const int col = grid->FindColumn("pdsl");
    for (int r = 0; r < f.Query_pd.RecordCount(); ++r) {
      if (f.Query_pd.Value(r, f.Query_pd.FieldIndex("pjbm")).toString() != pjbm) continue;
      const QModelIndex cell = grid->model()->index(grid->Model()->ViewRow(r), col);
      grid->setFocus();
      const QPoint at = grid->visualRect(cell).center();
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
      QLineEdit* editor = nullptr;
      for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
      ASSERT_NE(editor, nullptr) << "no editor opened on " << pjbm.toStdString();
      QTest::keyClicks(editor, value);
      QTest::keyClick(editor, Qt::Key_Return);
      // The editor hands its text to the list, and closes, once the key is handled.
      QCoreApplication::sendPostedEvents();
    }
  };
  for (const Qt::Key key : {Qt::Key_F2, Qt::Key_F5}) {
    SCOPED_TRACE(key == Qt::Key_F2 ? "F2" : "F5");
    conn().Exec("delete from Stock where pjbm = 'B-200'");
    conn().Exec("insert into Stock (pjbm, pjmc, rksl, jhdj) values ('B-200', '刹车片', 4, 20)");
    const qlonglong pad = conn().Scalar("select id from Stock where pjbm = 'B-200'").toLongLong();
    Key(f.pjbm, Qt::Key_F1);
    ASSERT_EQ(f.Query_pd.RecordCount(), 2);
    typeCount("F-100", "8");
    typeCount("B-200", "5");
    // Deleted on another workstation.
    ASSERT_EQ(DeleteStockRow(conn(), pad, {"pjbm", "pjmc", "cx", "cd"}, false, {"王五", "2011-01-05 10:00:00"}),
              DeleteOutcome::Deleted);

    {
      vcl::ScopedMessageAnswers answers({MsgResult::Yes, MsgResult::Ok, MsgResult::No});
      Key(f.GridEh_pd, key);
      const QStringList said{CountsNotSavedMessage({"B-200 刹车片"})};
      EXPECT_EQ(answers.Texts(), key == Qt::Key_F2 ? said : QStringList{"您确定要结束盘点,把实盘数更新为库存数吗？"} + said);
    }
    EXPECT_EQ(conn().Scalar("select pdsl from Stock where pjbm = 'F-100' and pd_bs = '1'").toDouble(), 8);
    EXPECT_EQ(f.Query_pd.RecordCount(), 1) << "the list shows the stock as it stands";
    EXPECT_FALSE(f.GridEh_pd->Model()->HasChanges());
    EXPECT_EQ(Qty("F-100"), 10) << "the count was not ended";

    // Pressed again, F5 ends the count of what is left.
    vcl::ScopedMessageAnswers answers({MsgResult::Yes, MsgResult::Ok, MsgResult::No});
    Key(f.GridEh_pd, Qt::Key_F5);
    EXPECT_EQ(answers.Texts().value(1), "更新库存成功，请注意库存数量的变化！");
    EXPECT_EQ(Qty("F-100"), 8);
    conn().Exec("update Stock set rksl = 10 where pjbm = 'F-100'");
  }
}

TEST_P(StocktakingFormTest, RightsAndNoAnswerLeaveEverything) {
  TForm_kc_kcpd& f = *form_;
  f.Btn_searchClick();
  Type("F-100", "8");
  ASSERT_TRUE(f.Btn_saveClick());
  {
    vcl::ScopedMessageAnswers answers({MsgResult::No, MsgResult::No});
    f.Btn_pdClick();
    f.Btn_qscpClick();
  }
  EXPECT_EQ(Qty("F-100"), 10);
  EXPECT_EQ(conn().Scalar("select count(*) from Stock where pd_bs = '1'").toInt(), 1);
  MutableLogin().CurUserRights = RightsWithout({"qx206", "qx208"});
  f.FormShow();
  EXPECT_FALSE(f.Btn_pd->isEnabled());
  EXPECT_FALSE(f.Btn_qscp->isEnabled());
  EXPECT_TRUE(f.Btn_save->isEnabled());
  vcl::ScopedMessageAnswers answers({MsgResult::Yes});
  Key(f.GridEh_pd, Qt::Key_F5);
  EXPECT_TRUE(answers.Texts().isEmpty());
  EXPECT_EQ(Qty("F-100"), 10);
}

TEST_P(StocktakingFormTest, HistoryListsReprintsAndDeletesOneLine) {
  TForm_kc_kcpd& f = *form_;
  f.zg->setEditText("李四");
  f.Btn_searchClick();
  Type("F-100", "8");
  Type("B-200", "5");
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Yes, MsgResult::Ok, MsgResult::No});
    f.Btn_pdClick();
  }
  QString printed;
  SetCountSheetTarget([&](const QString&) { return printed = Pdf("pdd-reprint"); });
  TForm_kc_kcpd_lscx h;
  h.show();
  h.FormShow();
  EXPECT_FALSE(h.C_rq1->isChecked());
  Key(h.car_code, Qt::Key_F1);
  ASSERT_EQ(h.Query_pdls.RecordCount(), 2);
  EXPECT_EQ(h.Query_pdls.FieldByName("zg").AsString(), "李四");
  Key(h.GridEh_pdls, Qt::Key_F8);
  EXPECT_GT(QFile(printed).size(), 1000);
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Yes});
    Key(h.GridEh_pdls, Qt::Key_F2);
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要删除盘点单吗？"});
  }
  EXPECT_EQ(h.Query_pdls.RecordCount(), 1);
  EXPECT_EQ(Qty("F-100"), 8);  // stock is not touched
}

INSTANTIATE_TEST_SUITE_P(Engines, StocktakingFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
