// The stock maintenance windows driven the way a clerk uses them: typing into the panel,
// pressing buttons and keys, answering the questions; on both engines.
#include <gtest/gtest.h>

#include <QHeaderView>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <memory>

#include "dealer/amount_input.h"
#include "dealer/form_registry.h"
#include "dealer/jczl/forms.h"
#include "dealer/print_layout.h"
#include "dealer/rk/forms.h"
#include "dealer/rk/stock_forms.h"
#include "dealer/testing/module_fixture.h"
#include "report/preview.h"
#include "report/report.h"
#include "vcl/dialogs.h"
#include "vcl/testing/click.h"

namespace dealer::rk {
namespace {

using vcl::MsgResult;

// Runs `fn` on the next modal window of type F once it is shown, then closes it when `fn`
// left it open. A missing window fails the test and closes whatever is modal. The flag
// tells whether `fn` ran.
template <class F>
std::shared_ptr<bool> WhenModal(std::function<void(F&)> fn) {
  auto ran = std::make_shared<bool>(false);
  QTimer::singleShot(0, [fn, ran] {
    QWidget* w = QApplication::activeModalWidget();
    auto* f = qobject_cast<F*>(w);
    if (!f) {
      ADD_FAILURE() << "expected modal window not shown";
      if (w) w->close();
      return;
    }
    *ran = true;
    fn(*f);
    if (f->isVisible()) f->reject();
  });
  return ran;
}

QByteArray ImageBytes(const char* format) {
  QImage img(8, 6, QImage::Format_RGB32);
  img.fill(Qt::red);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, format);
  return bytes;
}

class StockFormTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ParamValues& p = MutableParams();
    p.cs_rkppbz = "a.pjbm=b.pjbm and a.pjmc=b.pjmc and a.cx=b.cx and a.cd=b.cd and a.ck=b.ck";
    p.cs_rkbz = "JJRK";
    p.cs_lsdj_bl = 1.5_d, p.cs_xs_xsdja = 0.9_d;
    filter_ = AddStock("F-100", "机油滤清器", 10, "12.5", "JYLQQ");
    plug_ = AddStock("S-300", "火花塞", -2, "3.33", "HHS", "二仓库");
    tyre_ = AddStock("T-400", "轮胎", 60, "100", "LT");
    conn().Exec("update Stock set kcxx = 5 where id = :i", {{"i", plug_}});
  }
  qlonglong AddStock(const QString& code, const QString& name, double qty, const QString& cost, const QString& jm,
                     const QString& ck = "总仓库") {
    conn().Exec(
        "insert into Stock (pjbm, pjmc, pjmc_jm, cx, cd, ck, rksl, rksl_tm, jhdj, lsdj) "
        "values (:a, :b, :j, '轿车', '原厂', :k, :q, :q, :c, :c)",
        {{"a", code}, {"b", name}, {"j", jm}, {"k", ck}, {"q", qty}, {"c", Decimal::Parse(cost)->ToString(4)}});
    return conn().LastInsertId();
  }
  QString Text(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }
  double Num(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toDouble(); }
  int Count(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toInt(); }
  static QList<qlonglong> Ids(const vcl::Query& q) {
    QList<qlonglong> ids;
    for (int i = 0; i < q.RecordCount(); ++i) ids << q.Value(i, q.FieldIndex("id")).toLongLong();
    return ids;
  }
  // Selects the grid row of stock row `id`.
  static void Select(vcl::DataGrid* grid, const vcl::Query& q, qlonglong id) {
    grid->SetCurrentSourceRow(Ids(q).indexOf(id));
  }
  // A key as the window gets it: at its focus widget (`w` names the window).
  static void Key(QWidget* w, Qt::Key key) {
    QWidget* focus = w->window()->focusWidget();
    QTest::keyClick(focus ? focus : w->window(), key);
  }

  // Types `text` over box `name` of the edit window as a clerk does; null when the box is
  // missing or closed.
  static QLineEdit* Retype(QWidget& window, const QString& name, const char* text) {
    auto* box = window.findChild<QLineEdit*>(name);
    if (!box || !box->isEnabled()) return nullptr;
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, text);
    return box;
  }

  // A completed receiving bill of one line, 5 of the filter (its stock 10 before it), shown
  // in `bill` (made after RegisterForms, which its buttons wait for); returns the line's id.
  qlonglong OpenCompletedBill(TForm_rk_rkd& bill) {
    const QString code = "RK-20110105-001";
    conn().Exec("insert into Storage (car_code, car_bs, C_yfje, C_ysje) values (:c, '2', 50, 20)", {{"c", code}});
    conn().Exec(
        "insert into StorageList (car_code, car_bs, pjbm, pjmc, cx, cd, ck, rksl, rksl_old, jhdj, C_sl) "
        "values (:c, '2', 'F-100', '机油滤清器', '轿车', '原厂', '总仓库', 5, 5, 12.5, 0)",
        {{"c", code}});
    const qlonglong line = conn().LastInsertId();
    bill.BillPrefix = "RK";
    bill.car_code->setText(code);
    bill.FormShow();
    bill.car_fresh();
    return line;
  }

  qlonglong filter_ = 0, plug_ = 0, tyre_ = 0;
};

TEST_P(StockFormTest, StockQueryListsAsTypedAndRefusesANonNumberBound) {
  TForm_kc_kccx f;
  f.show();
  f.FormShow();
  EXPECT_FALSE(f.Query_kc.Active());  // opened from the menu: empty until F1
  EXPECT_FALSE(vcl::ClickIfEnabled(f.RK_1));  // the receiving query is not built here

  f.panel.pjmc->setText("滤");  // typed through the input method
  Key(f.panel.pjmc, Qt::Key_F1);
  EXPECT_EQ(Ids(f.Query_kc), QList<qlonglong>{filter_});

  f.panel.Clear();
  Key(f.panel.pjmc, Qt::Key_F1);
  EXPECT_EQ(Ids(f.Query_kc), (QList<qlonglong>{tyre_, plug_, filter_}));  // newest first
  {
    vcl::ScopedMessageAnswers answers;
    f.panel.sl1->setText("abc");
    vcl::testing::Click(f.panel.Btn_search);
    EXPECT_EQ(answers.Texts(), QStringList{"库存数量必须是数字"});
    EXPECT_EQ(f.Query_kc.RecordCount(), 3);  // the list stays as it was
  }
  f.panel.sl1->setText("5");
  QTest::mouseClick(f.panel.R_2, Qt::LeftButton);  // a quantity class runs the search
  EXPECT_EQ(Ids(f.Query_kc), (QList<qlonglong>{tyre_, filter_}));
  // The shortage list ignores the panel; printing then prints the shortage rows.
  Key(f.GridEh_kc, Qt::Key_F2);
  EXPECT_EQ(Ids(f.Query_kc), QList<qlonglong>{plug_});
  EXPECT_FALSE(f.SearchQuery.sql.contains("order by"));
  // Keys of the list: PgUp to the code box, Home to the name box, Ctrl+Delete swallowed.
  f.GridEh_kc->setFocus();
  Key(f.GridEh_kc, Qt::Key_PageUp);
  EXPECT_EQ(f.focusWidget(), f.panel.pjbm);
  Key(f.panel.pjbm, Qt::Key_Home);
  EXPECT_EQ(f.focusWidget(), f.panel.pjmc);
}

TEST_P(StockFormTest, CostColumnsFollowTheRightWhateverTheLayout) {
  MutableLogin().CurUserRights = RightsWithout({"qx2"});
  TForm_kc_kccx f;
  f.FormShow();
  QTemporaryDir dir;
  const QString ini = dir.filePath("SaveGrid.ini");
  for (const char* c : {"jhdj", "jhje"}) f.GridEh_kc->ColumnRef(f.GridEh_kc->FindColumn(c)).visible = true;
  f.GridEh_kc->ApplyColumns();
  f.GridEh_kc->SaveLayout(ini, "TForm_kc_kccx$GridEh_kc");  // a layout that shows them
  f.GridEh_kc->RestoreLayout(ini, "TForm_kc_kccx$GridEh_kc");
  ApplyCostRight(f.GridEh_kc);
  for (const char* c : {"jhdj", "jhje"}) EXPECT_FALSE(f.GridEh_kc->Column(f.GridEh_kc->FindColumn(c)).visible) << c;
  MutableLogin().CurUserRights = AllRightsText();
  ApplyCostRight(f.GridEh_kc);
  EXPECT_TRUE(f.GridEh_kc->Column(f.GridEh_kc->FindColumn("jhje")).visible);
  // Rights of the buttons and their keys.
  MutableLogin().CurUserRights = RightsWithout({"qx191", "qx194"});
  TForm_kc_kccx g;
  g.FormShow();
  EXPECT_FALSE(g.But_kcqh->isEnabled());
  EXPECT_FALSE(g.But_dykc->isEnabled());
  EXPECT_TRUE(g.But_dckc->isEnabled());
}

TEST_P(StockFormTest, StockEditButtonsAndKeysFollowTheirRights) {
  MutableLogin().CurUserRights = RightsWithout({"qx203", "qx196", "qx325"});
  TForm_kc_kcxg f;
  f.show();
  f.FormShow();
  vcl::testing::Click(f.panel.Btn_search);
  vcl::ScopedMessageAnswers answers;
  Key(f.GridEh_kc, Qt::Key_F9);    // delete
  Key(f.GridEh_kc, Qt::Key_Home);  // force delete
  f.GridEh_kc->setFocus();
  Key(f.GridEh_kc, Qt::Key_Return);  // the full edit
  EXPECT_TRUE(answers.Texts().isEmpty());
  EXPECT_EQ(Count("select count(*) from Stock"), 3);
  EXPECT_FALSE(f.Btn_zjm->isEnabled());
  EXPECT_TRUE(f.Btn_sl->isEnabled());
}

TEST_P(StockFormTest, StockEditDeletesOnlyPartsWithoutBusinessAndLogsIt) {
  conn().Exec("insert into RepairSalesList (pjbm, pjmc, cx, cd) values ('F-100', '机油滤清器', '轿车', '原厂')");
  TForm_kc_kcxg f;
  f.show();
  f.FormShow();
  vcl::testing::Click(f.panel.Btn_search);
  Select(f.GridEh_kc, f.Query_kc, filter_);
  {
    vcl::ScopedMessageAnswers answers;  // Yes, then the refusal
    Key(f.GridEh_kc, Qt::Key_F9);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要删除库存中的此配件吗？", "本配件已发生业务，不能删除！"}));
  }
  EXPECT_EQ(Count("select count(*) from Stock where id = :i", {{"i", filter_}}), 1);
  EXPECT_EQ(Count("select count(*) from Stock_log"), 0);
  {
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(f.Btn_qzsc);  // Home
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要强制删除库存中的此配件吗？"});
  }
  EXPECT_EQ(Count("select count(*) from Stock where id = :i", {{"i", filter_}}), 0);
  EXPECT_EQ(Text("select cz_bs from Stock_log where pjbm = 'F-100'"), "删除");
  EXPECT_EQ(f.Query_kc.RecordCount(), 2);

  // Stop and enable: the caption follows the row, "否" finds enabled parts again.
  Select(f.GridEh_kc, f.Query_kc, tyre_);
  EXPECT_EQ(f.Btn_stop->text(), "停用[F11]");
  {
    vcl::ScopedMessageAnswers answers;
    Key(f.GridEh_kc, Qt::Key_F11);
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要停用 [轮胎] 此配件吗？"});
  }
  EXPECT_EQ(Text("select isstop from Stock where id = :i", {{"i", tyre_}}), "√");
  Select(f.GridEh_kc, f.Query_kc, tyre_);
  EXPECT_EQ(f.Btn_stop->text(), "启用[F11]");
  {
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(f.Btn_stop);
  }
  EXPECT_EQ(Text("select isstop from Stock where id = :i", {{"i", tyre_}}), "");
}

TEST_P(StockFormTest, ImportDeleteChecksAndLogsEachRowOfTheBatch) {
  conn().Exec("update Stock set drph = 'P1' where id in (:a, :b)", {{"a", filter_}, {"b", tyre_}});
  conn().Exec("insert into StorageList (pjbm, pjmc, cx, cd) values ('T-400', '轮胎', '轿车', '原厂')");
  TForm_kc_kcxg f;
  f.show();
  f.FormShow();
  vcl::testing::Click(f.panel.Btn_search);
  bool ran = false;
  jczl::SetBatchDeleteRunner([&](jczl::TForm_batch_delete& d) {
    d.show();
    ran = true;
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(d.Btn_save);
    EXPECT_EQ(answers.Texts(), QStringList{"导入批号不能为空！"});
    answers.Clear();
    d.drph->setText("P1");
    Key(d.drph, Qt::Key_F1);
    ASSERT_EQ(answers.Texts().size(), 4);
    EXPECT_EQ(answers.Texts()[2], "     删除成功     ");
    EXPECT_TRUE(answers.Texts()[3].contains("T-400 轮胎"));
  });
  Key(f.GridEh_kc, Qt::Key_Insert);
  jczl::SetBatchDeleteRunner({});
  EXPECT_TRUE(ran);
  EXPECT_EQ(Ids(f.Query_kc), (QList<qlonglong>{tyre_, plug_}));  // refreshed
  EXPECT_EQ(Text("select pjbm from Stock_log where cz_bs = '删除'"), "F-100");
}

TEST_P(StockFormTest, PartsMasterEditRenamesAndRefusesAKeyOfAnotherPart) {
  conn().Exec("insert into SalesList (pjbm, pjmc, cx, cd) values ('F-100', '机油滤清器', '轿车', '原厂')");
  TForm_kc_kcxg list;
  list.show();
  list.FormShow();
  vcl::testing::Click(list.panel.Btn_search);
  Select(list.GridEh_kc, list.Query_kc, filter_);
  // Mode "all": a new code reaches the sales line, both log rows are written.
  const auto shown1 = WhenModal<TForm_rk_rkd_edit>([](TForm_rk_rkd_edit& e) {
    EXPECT_EQ(e.EditMode, "all");
    e.pjbm->selectAll();
    QTest::keyClicks(e.pjbm, "F-101");
    // Typing a cost derives the other prices from the parameters.
    e.jhdj->clear();
    QTest::keyClicks(e.jhdj, "10");
    EXPECT_EQ(e.lsdj->text(), "15.00");
    EXPECT_EQ(e.lsdj1->text(), "13.50");
    e.C_bjkc->setChecked(true);
    Key(e.pjbm, Qt::Key_F1);
    EXPECT_FALSE(e.isVisible());
  });
  Key(list.GridEh_kc, Qt::Key_F2);
  EXPECT_TRUE(*shown1);
  EXPECT_EQ(Text("select pjbm from SalesList"), "F-101");
  EXPECT_EQ(Text("select sel_kc from Stock where id = :i", {{"i", filter_}}), "True");
  EXPECT_DOUBLE_EQ(Num("select lsdj from Stock where id = :i", {{"i", filter_}}), 15);
  EXPECT_EQ(Count("select count(*) from Stock_log where cz_bs = '修改'"), 2);
  EXPECT_EQ(list.Query_kc.FieldByName("pjbm").AsString().isEmpty(), false);

  // Renaming onto the tyre's identity in its warehouse is refused; nothing is written. This
  // time the row is opened with a double click.
  Select(list.GridEh_kc, list.Query_kc, filter_);
  const auto shown2 = WhenModal<TForm_rk_rkd_edit>([](TForm_rk_rkd_edit& e) {
    vcl::ScopedMessageAnswers answers;
    e.pjbm->setText("T-400");
    e.pjmc->setText("轮胎");
    vcl::testing::Click(e.Btn_edit);
    EXPECT_EQ(answers.Texts(), QStringList{"本配件在本仓库已存在，不能修改！"});
    EXPECT_TRUE(e.isVisible());  // stays open for correction
  });
  vcl::testing::DoubleClickAt(list.GridEh_kc->viewport(),
                              list.GridEh_kc->visualRect(list.GridEh_kc->currentIndex()).center());
  EXPECT_TRUE(*shown2);
  EXPECT_EQ(Text("select pjbm from Stock where id = :i", {{"i", filter_}}), "F-101");
  EXPECT_EQ(Count("select count(*) from Stock_log"), 2);

  // Mode "sl": only the quantity box is open; a quote is refused in the name box.
  Select(list.GridEh_kc, list.Query_kc, plug_);
  const auto shown3 = WhenModal<TForm_rk_rkd_edit>([](TForm_rk_rkd_edit& e) {
    EXPECT_TRUE(e.rksl->isEnabled());
    EXPECT_FALSE(e.pjmc->isEnabled());
    EXPECT_FALSE(e.cx->isEnabled());
    e.pjmc->setEnabled(true);
    vcl::ScopedMessageAnswers answers;
    e.pjmc->setFocus();
    QTest::keyClicks(e.pjmc, "'");
    EXPECT_EQ(answers.Texts(), QStringList{"非法字符，不能输入！"});
    EXPECT_EQ(e.pjmc->text(), "火花塞");
    e.pjmc->setEnabled(false);
    SetAmount(e.rksl, 7);
    vcl::testing::Click(e.Btn_edit);
  });
  Key(list.GridEh_kc, Qt::Key_F3);
  EXPECT_TRUE(*shown3);
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where id = :i", {{"i", plug_}}), 7);
  EXPECT_DOUBLE_EQ(Num("select rksl_tm from Stock where id = :i", {{"i", plug_}}), -2);
}

// The edit window stays open while another workstation sells or receives the part: a price
// typed in mode "all" leaves the quantity as the others left it, and a quantity typed in
// mode "sl" moves it by what was typed over the one shown.
TEST_P(StockFormTest, AnEditWindowOpenWhileStockMovesKeepsWhatMovedMeanwhile) {
  vcl::Connection other;
  other.Open(db_->Params());
  TForm_kc_kcxg list;
  list.show();
  list.FormShow();
  vcl::testing::Click(list.panel.Btn_search);
  struct Case {
    const char* what;
    Qt::Key key;
    QString box;
    const char* typed;
    const char* meanwhile;
    double after;
  } const cases[] = {
      {"a price in mode all, 3 sold meanwhile", Qt::Key_F2, "lsdj", "16", "rksl - 3", 10 - 3},
      {"a quantity in mode sl, 5 received meanwhile", Qt::Key_F3, "rksl", "9", "rksl + 5", 7 + 5 + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Select(list.GridEh_kc, list.Query_kc, filter_);
    const auto shown = WhenModal<TForm_rk_rkd_edit>([&](TForm_rk_rkd_edit& e) {
      other.Exec(QString("update Stock set rksl = %1 where id = :i").arg(c.meanwhile), {{"i", filter_}});
      QLineEdit* box = Retype(e, c.box, c.typed);
      ASSERT_TRUE(box);
      Key(box, Qt::Key_F1);
      EXPECT_FALSE(e.isVisible());
    });
    Key(list.GridEh_kc, c.key);
    EXPECT_TRUE(*shown);
    EXPECT_DOUBLE_EQ(Num("select rksl from Stock where id = :i", {{"i", filter_}}), c.after);
  }
  EXPECT_DOUBLE_EQ(Num("select lsdj from Stock where id = :i", {{"i", filter_}}), 16);
}

TEST_P(StockFormTest, PriceAndQuantityEditsRefuseANegativePriceAndLetters) {
  // 修改价格 [F8] saved a negative sale price; letters in a box were saved as 0.
  TForm_kc_kcxg list;
  list.show();
  list.FormShow();
  vcl::testing::Click(list.panel.Btn_search);
  const Decimal before = Decimal::FromVariant(conn().Scalar("select lsdj from Stock where id = :i", {{"i", plug_}}));
  struct Case {
    Qt::Key key;
    QString box;
    const char* typed;
    QString message;
  } cases[] = {
      {Qt::Key_F8, "lsdj", "-5", "[销售单价]输入错误，请重新输入！"},
      {Qt::Key_F8, "jhdj", "abc", "[进货单价]输入错误，请重新输入！"},
      {Qt::Key_F3, "rksl", "7pcs", "[入库数量]输入错误，请重新输入！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box.toStdString() + " " + c.typed);
    Select(list.GridEh_kc, list.Query_kc, plug_);
    const auto shown = WhenModal<TForm_rk_rkd_edit>([&c](TForm_rk_rkd_edit& e) {
      QLineEdit* box = Retype(e, c.box, c.typed);
      ASSERT_TRUE(box);
      vcl::ScopedMessageAnswers answers;
      Key(box, Qt::Key_F1);
      EXPECT_EQ(answers.Texts(), QStringList{c.message});
      EXPECT_TRUE(e.isVisible()) << "stays open for correction";
      EXPECT_EQ(e.focusWidget(), box);
    });
    Key(list.GridEh_kc, c.key);
    EXPECT_TRUE(*shown);
  }
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select lsdj from Stock where id = :i", {{"i", plug_}})), before);
  EXPECT_EQ(Count("select count(*) from Stock_log"), 0);
  // A price typed right goes through.
  Select(list.GridEh_kc, list.Query_kc, plug_);
  const auto shown = WhenModal<TForm_rk_rkd_edit>([](TForm_rk_rkd_edit& e) {
    e.lsdj->setFocus();
    e.lsdj->selectAll();
    QTest::keyClick(e.lsdj, Qt::Key_Backspace);
    QTest::keyClicks(e.lsdj, "12.5");
    Key(e.lsdj, Qt::Key_F1);
    EXPECT_FALSE(e.isVisible());
  });
  Key(list.GridEh_kc, Qt::Key_F8);
  EXPECT_TRUE(*shown);
  EXPECT_EQ(Decimal::FromVariant(conn().Scalar("select lsdj from Stock where id = :i", {{"i", plug_}})),
            Decimal::FromUnits(125000));
}

TEST_P(StockFormTest, BatchChangeRefusesABadRatioAndRepricesOnlyTheListedRows) {
  TForm_kc_kcxg list;
  list.show();
  list.FormShow();
  QTest::keyClicks(list.panel.pjbm, "F-100");
  vcl::testing::Click(list.panel.Btn_search);
  const auto shown4 = WhenModal<TForm_kc_kcxg_zptj>([](TForm_kc_kcxg_zptj& z) {
    const char* ratios[] = {".", "1.3", "1", "1", "1", "1"};
    for (int i = 0; i < 6; ++i) z.costRatios[i]->setText(ratios[i]);
    {
      vcl::ScopedMessageAnswers answers;
      Key(z.costRatios[1], Qt::Key_F1);
      EXPECT_EQ(answers.Texts(), QStringList{"[进货单价倍率]必须是数字！"});
    }
    // The key filter: a second "." and a "-" after a "." are dropped.
    z.costRatios[0]->clear();
    QTest::keyClicks(z.costRatios[0], "1.0.-x");
    EXPECT_EQ(z.costRatios[0]->text(), "1.0");
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(z.Btn_tj);
    EXPECT_EQ(answers.Texts(),
              (QStringList{"您确定要整批调整库存价格吗？", "库存价格调整成功，请注意库存价格变化！"}));
  });
  Key(list.GridEh_kc, Qt::Key_F10);
  EXPECT_TRUE(*shown4);
  EXPECT_DOUBLE_EQ(Num("select lsdj from Stock where id = :i", {{"i", filter_}}), 16.25);
  EXPECT_DOUBLE_EQ(Num("select lsdj from Stock where id = :i", {{"i", plug_}}), 3.33);  // not listed

  // The warehouse move names what stays because the part is already there.
  AddStock("F-100", "机油滤清器", 1, "12.5", "JYLQQ", "二仓库");
  const auto shown5 = WhenModal<TForm_kc_kcxg_zptj>([](TForm_kc_kcxg_zptj& z) {
    z.PageControl1->setCurrentIndex(2);
    vcl::ScopedMessageAnswers answers;
    Key(z.ck, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), QStringList{"[调入仓库]不能为空！"});
    answers.Clear();
    z.ck->setEditText("二仓库");
    vcl::testing::Click(z.Btn_tc);
    ASSERT_EQ(answers.Texts().size(), 3);
    EXPECT_TRUE(answers.Texts()[2].contains("F-100 机油滤清器"));
  });
  vcl::testing::Click(list.Btn_tj);
  EXPECT_TRUE(*shown5);
  EXPECT_EQ(Text("select ck from Stock where id = :i", {{"i", filter_}}), "总仓库");
}

TEST_P(StockFormTest, PicturesRefuseOtherFilesAndStoreBitmapsAndJpegs) {
  QTemporaryDir dir;
  auto file = [&](const char* name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return dir.filePath(name);
  };
  const QString text = file("part.jpg", "not a picture at all");
  const QString cut = file("cut.bmp", ImageBytes("BMP").left(30));
  const QString bmp = file("part.BMP", ImageBytes("BMP"));
  const QString jpg = file("part.Jpeg", ImageBytes("JPG"));
  TForm_kc_kcxg_sctp f;
  f.StockId = QString::number(tyre_);
  f.show();
  f.FormShow();
  {
    vcl::ScopedFileDialogAnswers files({{true, text}, {true, cut}});
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(f.Btn_add);
    vcl::testing::Click(f.Btn_add);
    EXPECT_EQ(answers.Texts(), (QStringList{BadPictureMessage(), BadPictureMessage()}));
  }
  EXPECT_TRUE(f.Chosen().isEmpty());
  for (const QString& path : {bmp, jpg}) {
    TForm_kc_kcxg_sctp g;
    g.StockId = QString::number(tyre_);
    g.show();
    g.FormShow();
    vcl::ScopedFileDialogAnswers files({{true, path}});
    vcl::testing::Click(g.Btn_add);
    Key(g.Btn_add, Qt::Key_F1);
    EXPECT_EQ(Count("select isbmp from Stock where id = :i", {{"i", tyre_}}), path == bmp ? 1 : 0);
  }
  // View only from the stock query: no button changes data.
  TForm_kc_kcxg_sctp view;
  view.StockId = QString::number(tyre_);
  view.CallerTag = "Form_kc_kcxg_sctp";
  view.FormShow();
  EXPECT_FALSE(view.Btn_edit->isEnabled());
  EXPECT_FALSE(view.Image1->pixmap().isNull());
  // Deleting: No keeps it; Yes drops it and hides the button.
  TForm_kc_kcxg_sctp del;
  del.StockId = QString::number(tyre_);
  del.show();
  del.FormShow();
  EXPECT_FALSE(del.Btn_del->isHidden());
  {
    vcl::ScopedMessageAnswers answers({MsgResult::No});
    vcl::testing::Click(del.Btn_del);
    EXPECT_EQ(answers.Texts().size(), 1u);
  }
  EXPECT_EQ(Count("select isbmp from Stock where id = :i", {{"i", tyre_}}), 0);
  {
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(del.Btn_del);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要删除该图片吗？", "图片删除成功！"}));
  }
  EXPECT_EQ(Count("select isbmp from Stock where id = :i", {{"i", tyre_}}), 2);
  EXPECT_TRUE(del.Btn_del->isHidden());

  // A receiving line's picture in the viewer; a line without one shows an empty area.
  conn().Exec("insert into StorageList (car_code, pjbm) values ('RK-1', 'T-400')");
  const qlonglong line = conn().LastInsertId();
  TForm_kc_kcxg_sctp2 viewer;
  viewer.LineId = QString::number(line);
  viewer.FormShow();
  EXPECT_TRUE(viewer.Image1->pixmap().isNull());
  ASSERT_TRUE(StorePicture(conn(), "StorageList", line, ImageBytes("JPG")));
  viewer.FormShow();
  EXPECT_FALSE(viewer.Image1->pixmap().isNull());
}

TEST_P(StockFormTest, ChangeLogListsOneKindAndDeletesTheSearch) {
  const LogStamp stamp{"admin", "2011-01-05 09:00:00"};
  SaveStockEdit(conn(), plug_, EditMode::Quantity, LoadStockEditValues(conn(), plug_), stamp);
  DeleteStockRow(conn(), tyre_, {}, true, stamp);
  DeleteStockRow(conn(), filter_, {}, true, stamp);
  TForm_kc_kccx_log f;
  f.LogKind = "修改";
  f.show();
  f.FormShow();
  vcl::testing::Click(f.panel.Btn_search);
  ASSERT_EQ(f.Query_kc.RecordCount(), 2);
  // The copy before the change is drawn in blue and stands below the copy after it.
  EXPECT_EQ(f.Query_kc.Value(1, f.Query_kc.FieldIndex("cz_yjl")).toString(), "√");
  auto colour = [&](int row) {
    return f.GridEh_kc->Model()->data(f.GridEh_kc->Model()->index(row, 3), Qt::ForegroundRole).value<QColor>();
  };
  EXPECT_EQ(colour(1), QColor(Qt::blue));
  EXPECT_NE(colour(0), QColor(Qt::blue));

  TForm_kc_kccx_log d;
  d.show();
  d.FormShow();  // the deletion log
  QTest::keyClicks(d.panel.pjbm, "T-400");
  vcl::testing::Click(d.panel.Btn_search);
  EXPECT_EQ(d.Query_kc.RecordCount(), 1);
  {
    vcl::ScopedMessageAnswers answers;
    d.GridEh_kc->setFocus();
    Key(d.GridEh_kc, Qt::Key_F3);
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要删除查询结果的记录吗？"});
  }
  EXPECT_EQ(Count("select count(*) from Stock_log where cz_bs = '删除'"), 1);  // the filter's entry stays
  EXPECT_EQ(Count("select count(*) from Stock_log where cz_bs = '修改'"), 2);
}

TEST_P(StockFormTest, LineEditorFromTheReceivingBillCorrectsStockByTheChange) {
  RegisterForms();
  TForm_rk_rkd bill;
  bill.show();
  OpenCompletedBill(bill);
  ASSERT_TRUE(bill.HasLines());
  const auto shown6 = WhenModal<TForm_rk_rkd_edit_rk>([](TForm_rk_rkd_edit_rk& e) {
    EXPECT_EQ(e.pjmc->text(), "机油滤清器");
    EXPECT_FALSE(e.pjmc->isEnabled());
    e.rksl->selectAll();
    QTest::keyClicks(e.rksl, "8");
    Key(e.rksl, Qt::Key_F1);
  });
  ASSERT_TRUE(bill.SB_xg->isEnabled());
  vcl::testing::Click(bill.SB_xg);
  EXPECT_TRUE(*shown6);
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where id = :i", {{"i", filter_}}), 13);
  EXPECT_DOUBLE_EQ(Num("select rksl_old from StorageList"), 8);
  EXPECT_DOUBLE_EQ(Num("select C_ysje from Storage"), 20);  // later payments stay
  // The head owes the supplier for the 8 now received at 12.50, less what was paid.
  EXPECT_EQ(bill.C_yfje->text(), "100.00");
  EXPECT_DOUBLE_EQ(Num("select C_pjje from Storage"), 100);
  EXPECT_DOUBLE_EQ(Num("select C_yfje from Storage"), 100);
  EXPECT_DOUBLE_EQ(Num("select C_qk from Storage"), 80);
}

// The line is deleted on another workstation while its editor stands open: the save says
// that nothing was saved, moves no stock and the bill shows its lines as they are now.
TEST_P(StockFormTest, LineEditorOfALineDeletedMeanwhileSaysNothingWasSaved) {
  RegisterForms();
  TForm_rk_rkd bill;
  bill.show();
  const qlonglong line = OpenCompletedBill(bill);
  ASSERT_TRUE(bill.HasLines());
  vcl::Connection other;
  other.Open(db_->Params());
  QStringList told;
  const auto shown = WhenModal<TForm_rk_rkd_edit_rk>([&](TForm_rk_rkd_edit_rk& e) {
    DeleteLine(other, line, BillType::Receipt, StockRules::FromParams());  // stock 10 less the line's 5
    QLineEdit* box = Retype(e, "rksl", "8");
    ASSERT_TRUE(box);
    vcl::ScopedMessageAnswers answers;
    Key(box, Qt::Key_F1);
    told = answers.Texts();
    EXPECT_FALSE(e.isVisible());
  });
  vcl::testing::Click(bill.SB_xg);
  EXPECT_TRUE(*shown);
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told[0].contains("未保存")) << told[0].toStdString();
  EXPECT_DOUBLE_EQ(Num("select rksl from Stock where id = :i", {{"i", filter_}}), 5);
  EXPECT_EQ(Count("select count(*) from StorageList"), 0);
  EXPECT_FALSE(bill.HasLines());
}

INSTANTIATE_TEST_SUITE_P(Engines, StockFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk

namespace dealer::rk {
namespace {

class StockPrintTest : public StockFormTest {
 protected:
  // The pages of the layout dialog's printout as it stands.
  QVector<report::PreparedPage> Pages(TForm_kc_dysz& f) {
    vcl::Query rows(conn());
    report::Report rep;
    PrepareListPrint(f, rows, rep);
    rep.PrepareReport();
    return rep.Pages();
  }
  // Prints the open dialog through the preview's PDF export into `pdf`.
  void PrintToPdf(TForm_kc_dysz& f, const QString& pdf) {
    vcl::ScopedFileDialogAnswers files({{true, pdf}});
    report::ScopedDialogHook hook([](QDialog& d) {
      auto* preview = qobject_cast<report::PreviewDialog*>(&d);
      ASSERT_NE(preview, nullptr);
      EXPECT_GE(preview->Viewer()->PageCount(), 1);
      EXPECT_TRUE(preview->ExportPdf());
    });
    Key(f.Btn_print, Qt::Key_F1);
    EXPECT_EQ(hook.Count(), 1);
    EXPECT_FALSE(f.isVisible());  // the preview closes the layout dialog
  }
  // Where the test leaves its PDF files for a person to look at (STOCK_PRINT_DUMP_DIR).
  QString PdfPath(const QTemporaryDir& dir, const QString& name) {
    const QString keep = qEnvironmentVariable("STOCK_PRINT_DUMP_DIR");
    return (keep.isEmpty() ? dir.path() : keep) + "/" + name + "_" + vcl::testing::EngineParamName({GetParam(), 0}).c_str() + ".pdf";
  }
};

TEST_P(StockPrintTest, LayoutIsSavedReloadedAndPrintedFromTheStockQuery) {
  QTemporaryDir dir;
  TForm_kc_kccx f;
  f.show();
  f.FormShow();
  vcl::testing::Click(f.panel.Btn_search);
  // The clerk has hidden the warehouse column of the list.
  const int ck = f.GridEh_kc->FindColumn("ck");
  ASSERT_GE(ck, 0);
  f.GridEh_kc->horizontalHeader()->hideSection(ck);
  const auto first = WhenModal<TForm_kc_dysz>([this](TForm_kc_dysz& d) {
    EXPECT_EQ(d.Title->text(), "库存清单");
    EXPECT_EQ(d.c.size(), 12);
    EXPECT_FALSE(d.c[9]->isHidden());
    EXPECT_TRUE(d.c[10]->isHidden());  // ten columns offered
    // First use: the columns the list shows are ticked, the hidden one is not; presets shown.
    for (int i = 0; i < 10; ++i)
      EXPECT_EQ(d.c[i]->isChecked(), d.c[i]->toolTip() != "ck") << d.c[i]->toolTip().toStdString();
    EXPECT_FALSE(d.c[10]->isChecked());
    EXPECT_EQ(d.z[1]->text(), "120");
    const QStringList texts = Pages(d).value(0).Texts();
    EXPECT_TRUE(texts.contains("配件编码")) << "a first print is not empty";
    EXPECT_FALSE(texts.contains("仓库"));
    for (QCheckBox* c : d.c) c->setChecked(false);
    for (int i : {0, 1, 5, 7}) d.c[i]->setChecked(true);
    d.x[7]->setFocus();
    QTest::keyClicks(d.x[7], "0.0.0-");
    EXPECT_EQ(d.x[7]->text(), "0.00");
    d.z[7]->clear();
    QTest::keyClicks(d.z[7], "5a.00");
    EXPECT_EQ(d.z[7]->text(), "500");
    d.Title->setText("本月库存");
    vcl::ScopedMessageAnswers answers;
    Key(d.Title, Qt::Key_F2);
    EXPECT_EQ(answers.Texts(), QStringList{"打印字段及左边距保存成功！"});
    EXPECT_TRUE(d.isVisible());
  });
  Key(f.GridEh_kc, Qt::Key_F9);
  EXPECT_TRUE(*first);
  EXPECT_EQ(Count("select count(*) from PrintEstablish where bm = '打印库存'"), 4);

  // A row changed after the search prints with its current value; the count stays.
  conn().Exec("update Stock set rksl = 77 where id = :i", {{"i", tyre_}});
  const QString pdf = PdfPath(dir, "stock_query");
  const auto second = WhenModal<TForm_kc_dysz>([&](TForm_kc_dysz& d) {
    EXPECT_EQ(d.Title->text(), "本月库存");
    EXPECT_TRUE(d.c[7]->isChecked());
    EXPECT_EQ(d.x[7]->text(), "0.00");
    EXPECT_FALSE(d.c[9]->isChecked());
    const QStringList texts = Pages(d).value(0).Texts();
    EXPECT_TRUE(texts.contains("本月库存"));
    EXPECT_TRUE(texts.contains("测试汽修厂"));
    EXPECT_TRUE(texts.contains("77"));
    EXPECT_TRUE(texts.contains("125.00"));  // jhje 10 x 12.5 with the mask
    EXPECT_TRUE(texts.contains("[3]条记录"));
    EXPECT_TRUE(texts.contains("进货金额合计:6,118.34 元"));
    EXPECT_FALSE(texts.contains("仓库"));  // not ticked: neither title nor values
    PrintToPdf(d, pdf);
  });
  vcl::testing::Click(f.But_dykc);
  EXPECT_TRUE(*second);
  EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_P(StockPrintTest, WithoutTheCostRightNoCostReachesThePaper) {
  MutableLogin().CurUserRights = RightsWithout({"qx2"});
  TForm_kc_kccx f;
  f.show();
  f.FormShow();
  vcl::testing::Click(f.panel.Btn_search);
  const auto shown = WhenModal<TForm_kc_dysz>([](TForm_kc_dysz& d) {
    QStringList offered;
    for (QCheckBox* c : d.c)
      if (!c->isHidden()) offered << c->text();
    EXPECT_EQ(offered, (QStringList{"配件编码", "配件名称", "车型", "产地", "单位", "数量", "销售单价", "仓库"}));
    EXPECT_TRUE(d.TotalCaption.isEmpty());
  });
  vcl::testing::Click(f.But_dykc);
  EXPECT_TRUE(*shown);
}

TEST_P(StockPrintTest, ChangeLogPrintsUnderItsOwnKey) {
  QTemporaryDir dir;
  const LogStamp stamp{"admin", "2011-01-05 09:00:00"};
  DeleteStockRow(conn(), tyre_, {}, true, stamp);
  SavePrintLayout(conn(), "打印库存", {"库存清单", {{"pjbm", "配件编码", "5", "", true}}});
  TForm_kc_kccx_log f;
  f.show();
  f.FormShow();
  vcl::testing::Click(f.panel.Btn_search);
  const QString pdf = PdfPath(dir, "stock_log");
  const auto shown = WhenModal<TForm_kc_dysz>([&](TForm_kc_dysz& d) {
    EXPECT_EQ(d.LayoutKey, "打印库存删除日志");
    EXPECT_EQ(d.Title->text(), "库存删除日志");
    // The stock list's one-column layout is not the log's: the log starts from its own list.
    EXPECT_TRUE(d.c[0]->isChecked());
    EXPECT_TRUE(d.c[1]->isChecked());
    for (QCheckBox* c : d.c) c->setChecked(false);
    for (int i : {0, 1, 5, 9}) d.c[i]->setChecked(true);
    vcl::ScopedMessageAnswers answers;
    vcl::testing::Click(d.Btn_save);
    const QStringList texts = Pages(d).value(0).Texts();
    EXPECT_TRUE(texts.contains("T-400"));
    EXPECT_TRUE(texts.contains("[1]条记录"));
    PrintToPdf(d, pdf);
  });
  vcl::testing::Click(f.But_dykc);
  EXPECT_TRUE(*shown);
  EXPECT_EQ(Count("select count(*) from PrintEstablish where bm = '打印库存删除日志'"), 4);
  EXPECT_EQ(Count("select count(*) from PrintEstablish where bm = '打印库存'"), 1);
  EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_P(StockPrintTest, OtherModulesOpenTheDialogThroughTheRegistry) {
  RegisterForms();
  const auto shown = WhenModal<TForm_kc_dysz>([this](TForm_kc_dysz& d) {
    EXPECT_TRUE(d.Landscape());
    EXPECT_EQ(d.c.size(), 22);
    EXPECT_EQ(d.c[1]->text(), "配件名称");
    EXPECT_EQ(d.SourceQuery.params.Named().size(), 1);
    // Opened without a list of its own to follow: every offered column starts ticked.
    EXPECT_TRUE(d.c[0]->isChecked());
    EXPECT_TRUE(d.c[1]->isChecked());
    EXPECT_FALSE(d.c[2]->isChecked());
    d.c[1]->setChecked(false);
    const QStringList texts = Pages(d).value(0).Texts();
    EXPECT_TRUE(texts.contains("时间从:2011.01.01  至:2011.01.31"));
    d.c[1]->setChecked(true);
    EXPECT_TRUE(Pages(d).value(0).Texts().contains("轮胎"));
  });
  OpenForm({.formClass = "TForm_kc_dysz_all",
            .extra = {{"PrintSql", "select * from Stock where pjbm = :b"},
                      {"PrintParam.b", "T-400"},
                      {"PrintRowCount", "1"},
                      {"PrintLayoutKey", "打印维修领料查询"},
                      {"Title", "维修领料清单"},
                      {"PrintPeriodText", "时间从:2011.01.01  至:2011.01.31"},
                      {"PrintFields", "pjbm=配件编码,pjmc=配件名称"}}});
  EXPECT_TRUE(*shown);
}

INSTANTIATE_TEST_SUITE_P(Engines, StockPrintTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
