#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <vector>

#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/rk/forms.h"
#include "report/preview.h"
#include "vcl/forms.h"
#include "vcl/ime.h"
#include "vcl/testing/click.h"
#include "vcl/testing/ime.h"
#include "vcl/testing/stations.h"
#include "dealer/testing/module_fixture.h"
#include "rk_fixture.h"

namespace dealer::rk {
namespace {

using vcl::MsgResult;

// An account set opened as the data module's connection, a user with every right, and a
// receiving form of the given type with a reserved number.
class RkFormTest : public dealer::testing::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    ParamValues& p = MutableParams();
    testing::SetWindowReceivingParams(p);
    p.cs_rk_bmcx = p.cs_rk_mccx = "1";
    p.cs_lsdj_bl = 1.5_d, p.cs_ycdj_bl = 1.4_d, p.cs_pfdj_bl = 1.3_d, p.cs_dbdj_bl = 1.2_d, p.cs_wbdj_bl = 1.1_d;
  }
  void TearDown() override {
    form_.reset();
    other_.reset();
    SetInfoPromptRunner({});
    SetPickerRunner({});
    SetDocumentPrintTarget({});
    ModuleTest::TearDown();
  }

  TForm_rk_rkd& Open(const QString& prefix = "RK", const QString& caption = "入库单") {
    form_ = std::make_unique<TForm_rk_rkd>();
    form_->setWindowTitle(caption);
    form_->BillPrefix = prefix;
    form_->car_code->setText(NewBillCode("Storage", prefix));
    form_->FormShow();
    return *form_;
  }
  // Types a line into the entry and adds it.
  void Add(const QString& code, const QString& name, const QString& qty, const QString& cost,
           const QString& ck = "总仓库") {
    TForm_rk_rkd& f = *form_;
    f.pjbm->setText(code);
    f.pjmc->setText(name);
    f.rksl->setText(qty);
    f.jhdj->setText(cost);
    f.ck->setEditText(ck);
    f.Btn_addClick();
  }
  // The completion prompt answered with a key, as a clerk does: F1 print, F2 preview,
  // F3 without printing.
  static void AnswerPrompt(Qt::Key key) {
    SetInfoPromptRunner([key](TForm_rk_rkd_info& info) {
      info.show();
      QTest::keyClick(info.focusWidget() ? info.focusWidget() : static_cast<QWidget*>(&info), key);
      info.close();
    });
  }
  QString Text(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toString(); }
  int Count(const QString& sql, const vcl::Params& p = {}) { return conn().Scalar(sql, p).toInt(); }
  // A receipt shown and typed in: two of F-1 at 5 (and one of B-2 at 40 with `pads`) from
  // 华北配件 in cash, not saved yet; its number.
  QString TypedReceipt(bool pads) {
    TForm_rk_rkd& f = Open();
    f.show();
    Add("F-1", "机油滤清器", "2", "5");
    if (pads) Add("B-2", "刹车片", "1", "40");
    f.gys->setText("华北配件");
    f.jsfs->setCurrentText("现金");
    return f.car_code->text();
  }
  // A receipt shown in the active window: `qty` of B-2 at `cost` from 华北配件 in cash.
  TForm_rk_rkd& ActiveReceipt(const QString& qty, const QString& cost) {
    TForm_rk_rkd& f = Open();
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    Add("B-2", "刹车片", qty, cost);
    f.gys->setText("华北配件");
    f.jsfs->setCurrentText("现金");
    return f;
  }
  // Another workstation on the account set.
  vcl::Connection& Other() {
    if (!other_) {
      other_ = std::make_unique<vcl::Connection>();
      other_->Open(db_->Params());
    }
    return *other_;
  }

  std::unique_ptr<TForm_rk_rkd> form_;
  std::unique_ptr<vcl::Connection> other_;
};

TEST_P(RkFormTest, TotalsFollowDiscountFreightAndSettlementMethod) {
  TForm_rk_rkd& f = Open();
  Add("F-1", "机油滤清器", "20", "10");
  // Amount inputs show two decimals.
  EXPECT_EQ(f.C_pjje->text(), "200.00");
  f.C_yhl->setText("1");
  f.C_ysf->setText("5");
  EXPECT_EQ(f.C_yh->text(), "20.00");
  EXPECT_EQ(f.C_yfje->text(), "185.00");
  f.jsfs->setCurrentText("现金");
  EXPECT_EQ(f.SettleModeFlag, "1");
  EXPECT_EQ(f.C_sfje->text(), "185.00");
  f.jsfs->setCurrentText("挂账");
  EXPECT_EQ(f.SettleModeFlag, "0");
  EXPECT_EQ(f.C_sfje->text(), "0.00");

  // An invoice kind of 17 percent writes the rate into every line.
  conn().Exec("insert into DataDictionary (lb, mc, sl) values ('发票种类', '专用发票', '17')");
  f.fpzl->addItem("专用发票");
  f.fpzl->setCurrentText("专用发票");
  EXPECT_EQ(f.C_sl->text(), "17");
  EXPECT_EQ(Count("select count(*) from StorageList where C_sl = 17"), 1);
}

TEST_P(RkFormTest, AddingALineRefusesLettersAndANegativePrice) {
  // A quantity or price with letters went in as 0, a negative sale price as it stood.
  TForm_rk_rkd& f = Open();
  f.show();
  struct Case {
    const char* box;
    const char* typed;
    QString message;
  } cases[] = {
      {"rksl", "2x", "[入库数量]输入错误，请重新输入！"},
      {"jhdj", "abc", "[进货单价]输入错误，请重新输入！"},
      {"lsdj", "-3", "[销售单价]输入错误，请重新输入！"},
      {"kcsx", "", ""},
  };
  f.pjbm->setText("F-1");
  f.pjmc->setText("机油滤清器");
  f.ck->setEditText("总仓库");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    for (QLineEdit* e : {f.rksl, f.jhdj, f.lsdj}) e->setText("2");
    auto* box = f.findChild<QLineEdit*>(c.box);
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, c.typed);
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(box, Qt::Key_F9);
    EXPECT_EQ(answers.Texts().value(0), c.message);
    if (!c.message.isEmpty()) {
      EXPECT_EQ(f.focusWidget(), box);
      EXPECT_EQ(Count("select count(*) from StorageList"), 0);
    }
  }
  EXPECT_EQ(Count("select count(*) from StorageList where rksl = 2 and jhdj = 2 and lsdj = 2"), 1);
}

TEST_P(RkFormTest, TheTotalBoxesTakeOnlyNumbersSoATypoNeverCompletesTheBillAsNothing) {
  // A freight typed "12x.5" or a payment typed "2O" (a letter O) counted as 0: the bill was
  // completed without its freight, discount and payment, and the clerk was never told.
  const QString code = TypedReceipt(false);  // 2 × 5
  TForm_rk_rkd& f = *form_;
  struct Case {
    QLineEdit* box;
    const char* typed;
    const char* kept;
  } cases[] = {
      {f.C_yhl, "a1", "1"},        // a rate of 1 takes a tenth off
      {f.C_ysf, "12x.5", "12.5"},  //
      {f.C_sfje, "2O", "2"},       // typed last: the payment follows the payable until then
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TypeOver(c.box, c.typed);
    EXPECT_EQ(c.box->text(), c.kept);
  }
  EXPECT_EQ(f.C_yfje->text(), "21.50");  // 10 − 1 + 12.5
  AnswerPrompt(Qt::Key_F3);
  QTest::keyClick(f.C_sfje, Qt::Key_F1);
  EXPECT_EQ(Count("select count(*) from Storage where car_code = :c and car_bs = '2' and C_yh = 1 and C_ysf = 12.5 "
                  "and C_yfje = 21.5 and C_sfje = 2 and C_qk = 19.5",
                  {{"c", code}}),
            1);
}

TEST_P(RkFormTest, AddingLinesChecksAndKeepsTheMasterAndLists) {
  struct Case {
    const char* caption;
    const char* name;
    const char* qty;
    const char* ck;
    const char* message;  // empty: the line is added
  };
  const Case cases[] = {
      {"入库退货单", "刹车片", "5", "总仓库", "退货时入库数量请填写负数！"},
      {"入库退货单", "刹车片", "0", "总仓库", "退货时数量不能为空！"},
      {"入库退货单", "", "-5", "总仓库", "配件名称不能为空！"},
      {"入库退货单", "刹车片", "-5", "", "仓库不能为空！"},
      {"入库退货单", "刹车片", "-5", "总仓库", ""},
      {"入库退货单", "刹车片", "-2", "总仓库", "本配件在该单据中已存在，请在列表中点击修改！"},
      {"入库退货单", "刹车片", "-2", "二号库", ""},
      {"入库单", "刹车片", "5", "总仓库", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " " + c.qty + " " + c.ck);
    if (!form_ || form_->windowTitle() != c.caption) Open(QString(c.caption) == "入库单" ? "RK" : "RT", c.caption);
    vcl::ScopedMessageAnswers answers;
    const int before = Count("select count(*) from StorageList");
    Add("B-2", c.name, c.qty, "40", c.ck);
    if (*c.message) {
      ASSERT_EQ(answers.Texts(), QStringList{c.message});
      EXPECT_EQ(Count("select count(*) from StorageList"), before);
    } else {
      EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
      EXPECT_EQ(Count("select count(*) from StorageList"), before + 1);
    }
  }
  EXPECT_EQ(Count("select count(*) from Attributes where pjmc = '刹车片'"), 1);

  // A new origin and model are in the dictionary afterwards; warehouse and limits stay.
  TForm_rk_rkd& f = *form_;
  f.cd->setEditText("台湾");
  f.cx->setText("越野车");
  f.kcsx->setText("30");
  Add("S-3", "火花塞", "6", "12.5", "二号库");
  EXPECT_EQ(Count("select count(*) from DataDictionary where lb = '产地' and mc = '台湾'"), 1);
  EXPECT_EQ(Text("select mc_jm from DataDictionary where lb = '车型' and mc = '越野车'"), "YYC");
  EXPECT_GE(f.cd->findText("台湾"), 0);
  EXPECT_EQ(Text("select kcsx from StorageList where pjmc = '火花塞'").toDouble(), 30);
  EXPECT_EQ(Text("select kcxx from StorageList where pjmc = '火花塞'").toDouble(), 1);
  EXPECT_EQ(f.ck->currentText(), "二号库");
  EXPECT_EQ(f.kcsx->text(), "30");
  EXPECT_TRUE(f.pjmc->text().isEmpty());
  EXPECT_TRUE(f.cx->text().isEmpty());
  EXPECT_TRUE(f.cd->currentText().isEmpty());
}

// The part texts are typed in the input method the settings name: it is switched to while
// such a box has the focus (from one to the next nothing is switched), and the user's own
// comes back when the focus leaves for another box. A stand-in framework notes what it is
// asked: IBus's program "ibus", or Fcitx 5 on a private D-Bus bus.
class RkInputMethodTest : public RkFormTest {
 protected:
  // Names `name` for receiving, opens the bill and clicks into the part name, the car model
  // and the origin, then out to the supplier's bill number: what the framework was asked by
  // the first click, by the next two, and by the last.
  std::vector<QStringList> WalkThePartTexts(const QString& name, const std::function<QStringList()>& asked) {
    MutableParams().cs_rk_lock_pjmc = name;
    TForm_rk_rkd& f = Open();
    f.show();
    f.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&f));
    std::vector<QStringList> steps;
    auto click = [&](QWidget* box) {
      QTest::mouseClick(box, Qt::LeftButton);
      QApplication::processEvents();
    };
    click(f.pjmc);
    steps.push_back(asked());
    click(f.cx);
    click(f.cd);
    steps.push_back(asked());
    click(f.lxdh);
    steps.push_back(asked());
    EXPECT_EQ(vcl::ImeName(f.pjbm), "");  // the part code is no text to convert
    MutableParams().cs_rk_lock_pjmc.clear();
    return steps;
  }
};

TEST_P(RkInputMethodTest, PartTextsAreTypedInTheIBusEngineTheSettingsName) {
  vcl::testing::InputMethodStandIn ibus;
  EXPECT_EQ(vcl::InstalledInputMethods(), (QStringList{"xkb:us::eng", "table:wubi-jidian86", "pinyin"}));
  ibus.ClearCalls();
  const QStringList in{"engine", "engine table:wubi-jidian86"};
  EXPECT_EQ(WalkThePartTexts("table:wubi-jidian86", [&] { return ibus.Calls(); }),
            (std::vector<QStringList>{in, in, in + QStringList{"engine xkb:us::eng"}}));
}

TEST_P(RkInputMethodTest, PartTextsAreTypedInTheFcitxInputMethodTheSettingsName) {
  vcl::testing::FcitxStandIn fcitx;
  if (!fcitx.Started()) GTEST_SKIP() << fcitx.Why().toStdString();
  EXPECT_EQ(vcl::InstalledInputMethods(), (QStringList{"keyboard-us", "pinyin", "wbx"}));
  fcitx.ClearCalls();
  const QStringList in{"CurrentInputMethod", "SetCurrentIM wbx"};
  EXPECT_EQ(WalkThePartTexts("wbx", [&] { return fcitx.Calls(); }),
            (std::vector<QStringList>{in, in, in + QStringList{"SetCurrentIM keyboard-us"}}));
}

TEST_P(RkFormTest, CostFillsPricesAndThePickListFillsTheLine) {
  MutableParams().cs_rk_lock = "1";
  TForm_rk_rkd& f = Open();
  QTest::keyClicks(f.pjbm, "f-x");
  EXPECT_EQ(f.pjbm->text(), "F-X");
  f.pjbm->clear();
  f.jhdj->setText("10");
  EXPECT_EQ(f.lsdj->text(), "15");
  EXPECT_EQ(f.ycdj->text(), "14");
  EXPECT_EQ(f.pfdj->text(), "13");
  EXPECT_EQ(f.dbdj->text(), "12");
  EXPECT_EQ(f.wbdj->text(), "11");

  conn().Exec("insert into Stock (pjbm, pjmc, cx, cx_jm, ck, hw, rksl, jhdj, lsdj, photo, isbmp) values "
              "('F-100', '机油滤清器', '轿车', 'JC', '一号库', 'A01', 5, 8, 20, :p, 0), "
              "('F-200', '空气滤清器', '客车', 'KC', '总仓库', 'B02', 3, 6, 9, null, 2), "
              "('G-100', '机油滤清器', '轿车', 'JC', '总仓库', '', 1, 1, 1, null, 2)",
              {{"p", QByteArray("\xff\xd8\xff\xe0jpeg")}});
  struct Case {
    const char* text;
    QStringList codes;
  };
  const Case cases[] = {{"F-", {"F-200", "F-100"}}, {"F-,K", {"F-200"}}, {"F-,", {"F-200", "F-100"}},
                        {"-100", {}},                {",,", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    f.pjbm->setText(c.text);
    f.PartLookup(f.pjbm);
    QStringList got;
    if (!f.GridEh_show->isHidden())
      for (int i = 0; i < f.Query_show.RecordCount(); ++i)
        got << f.Query_show.Value(i, f.Query_show.FieldIndex("pjbm")).toString();
    EXPECT_EQ(got, c.codes);
  }

  // Chosen by double click: the line is filled and the stock row's picture comes along.
  f.pjbm->setText("F-1");
  f.PartLookup(f.pjbm);
  f.GridEh_showChoose(false);
  EXPECT_EQ(f.pjmc->text(), "机油滤清器");
  EXPECT_EQ(f.jhdj->text(), "8");
  EXPECT_EQ(f.lsdj->text(), "20");
  EXPECT_EQ(f.ck->currentText(), "一号库");
  EXPECT_EQ(f.hw->currentText(), "A01");
  EXPECT_EQ(f.PhotoExt, ".JPG");
  EXPECT_TRUE(f.GridEh_show->isHidden());
  // A row without a picture leaves none.
  f.pjbm->setText("F-2");
  f.PartLookup(f.pjbm);
  f.GridEh_showChoose(true);
  EXPECT_TRUE(f.PhotoExt.isEmpty());
  EXPECT_TRUE(f.Photo.isEmpty());
  EXPECT_EQ(f.hw->currentText(), "A01");  // Enter in the list keeps the bin

  // The parts master as source: kept in the settings, and the list reads the master.
  conn().Exec("insert into Attributes (pjbm, pjmc, jhdj) values ('M-1', '雨刮片', 3)");
  f.R_sx->setChecked(true);
  f.R_sxClick();
  EXPECT_EQ(Text("select kc_sx from ParameterPrice"), "SX");
  f.pjbm->setText("M-");
  f.PartLookup(f.pjbm);
  ASSERT_EQ(f.Query_show.RecordCount(), 1);
  f.ck->setEditText("二号库");
  f.GridEh_showChoose(false);
  EXPECT_EQ(f.pjmc->text(), "雨刮片");
  EXPECT_EQ(f.ck->currentText(), "二号库");  // the master brings no warehouse: it stays
}

TEST_P(RkFormTest, CompletionGoesThroughThePrompt) {
  TForm_rk_rkd& f = Open();
  vcl::ScopedMessageAnswers answers;
  int prompts = 0;
  SetInfoPromptRunner([&](TForm_rk_rkd_info&) { ++prompts; });
  f.SB_jsClick();  // no lines: nothing
  EXPECT_TRUE(answers.Texts().isEmpty());
  Add("F-1", "机油滤清器", "2", "5");
  f.SB_jsClick();
  f.gys->setText("华北配件");
  f.jsfs->setCurrentIndex(-1);
  f.jsfs->setEditText("");
  f.SB_jsClick();
  EXPECT_EQ(answers.Texts(), QStringList({"【供应商名称】不能为空！", "【结算方式】不能为空！"}));
  EXPECT_EQ(prompts, 0);

  // Cancel leaves the bill as it was; "入库不打印" completes it and starts the next bill.
  f.jsfs->setCurrentText("现金");
  const QString code = f.car_code->text();
  SetInfoPromptRunner([&](TForm_rk_rkd_info& info) {
    info.show();
    EXPECT_EQ(info.L_1->text(), "本次应付金额：￥10.00");
    EXPECT_EQ(info.L_3->text(), "总数量：2");
    vcl::testing::Click(info.Btn_4);
  });
  f.SB_jsClick();
  EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "0");
  AnswerPrompt(Qt::Key_F3);
  f.SB_jsClick();
  EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "2");
  EXPECT_EQ(Text("select rksl from Stock where pjbm = 'F-1'").toDouble(), 2);
  EXPECT_NE(f.car_code->text(), code);
  EXPECT_FALSE(f.HasLines());
  EXPECT_EQ(Count("select count(*) from Supplier where khmc = '华北配件'"), 1);
}

TEST_P(RkFormTest, PreviewShowsTheCompletedBill) {
  TForm_rk_rkd& f = Open("RD", "入库调拨单");
  Add("F-1", "机油滤清器", "2", "5");
  f.gys->setText("华北配件");
  const QString code = f.car_code->text();
  report::ScopedDialogHook hook([&](QDialog& d) {
    auto* view = d.findChild<report::PreviewWidget*>();
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->PageCount(), 1);
  });
  AnswerPrompt(Qt::Key_F2);
  f.SB_jsClick();
  EXPECT_EQ(hook.Count(), 1);
  EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "2");
  EXPECT_NE(f.car_code->text(), code);
}

TEST_P(RkFormTest, PromptOfAnOrderAndAFailingPrinter) {
  MutableParams().cs_rk_dy = "1";
  TForm_rk_rkd& f = Open("DH", "入库订货单");
  EXPECT_EQ(f.SB_js->text(), "④保存[F1]");
  Add("F-1", "机油滤清器", "2", "5");
  f.gys->setText("华北配件");
  QTemporaryDir dir;
  SetDocumentPrintTarget([&] { return dir.filePath("missing/folder/out.pdf"); });
  vcl::ScopedMessageAnswers answers;
  const QString code = f.car_code->text();
  SetInfoPromptRunner([&](TForm_rk_rkd_info& info) {
    info.show();
    EXPECT_EQ(info.Btn_1->text(), "保存打印");
    EXPECT_EQ(info.Btn_2->text(), "保存打印预览");
    EXPECT_EQ(info.Btn_3->text(), "保存不打印");
    EXPECT_EQ(info.L_tip->text(), "您确定要保存该订货单吗？");
    vcl::testing::Click(info.Btn_1);
    // Completed, but no new bill: only cancel is left.
    EXPECT_FALSE(info.Btn_1->isEnabled() || info.Btn_2->isEnabled() || info.Btn_3->isEnabled());
    EXPECT_TRUE(info.Btn_4->isEnabled());
  });
  f.SB_jsClick();
  EXPECT_EQ(answers.Texts(), QStringList{"没有安装打印机或安装打印机驱动错误！"});
  EXPECT_EQ(f.car_code->text(), code);
  EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "2");
  EXPECT_EQ(Count("select count(*) from Stock"), 0);
  EXPECT_EQ(ReceivingDocumentVariable("KVZ_CODENAME", "DH", 0).toString(), "入库订货单");
  EXPECT_EQ(ReceivingDocumentVariable("kvz_title", "RK", 0).toString(), "测试汽修厂");
  EXPECT_EQ(ReceivingDocumentVariable("c_yfje", "RK", 185).toString(), MoneyToChinese(185));
  EXPECT_FALSE(ReceivingDocumentVariable("other", "RK", 0).isValid());
}

TEST_P(RkFormTest, VoidLineDeleteAndLeaving) {
  TForm_rk_rkd& f = Open();
  Add("F-1", "机油滤清器", "2", "5");
  Add("B-2", "刹车片", "1", "40");
  {
    vcl::ScopedMessageAnswers answers({MsgResult::No, MsgResult::Yes});
    f.SB_scClick();
    EXPECT_EQ(Count("select count(*) from StorageList"), 2);
    f.SB_scClick();  // the current line is the last one
    EXPECT_EQ(Count("select count(*) from StorageList where pjmc = '刹车片'"), 0);
    EXPECT_EQ(answers.Texts(), QStringList({"您确定要删除此配件吗？", "您确定要删除此配件吗？"}));
  }
  // Held, then voided: head and lines go, and the form takes the next free number, which
  // is the voided one again.
  const QString code = f.car_code->text();
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Ok, MsgResult::Yes});
    f.GN_bcClick();
    EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "1");
    f.SB_zfClick();
    EXPECT_EQ(answers.Texts(), QStringList({"单据己暂存，但配件尚未更新库存！", "您确定要作废此单据吗？"}));
  }
  EXPECT_EQ(Count("select count(*) from StorageList"), 0);
  EXPECT_EQ(f.car_code->text(), code);
  EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "0");
  EXPECT_FALSE(f.HasLines());

  // Leaving with new lines: Cancel keeps everything, No drops lines and head.
  Add("F-1", "机油滤清器", "2", "5");
  const QString second = f.car_code->text();
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Cancel});
    EXPECT_FALSE(f.close());
    EXPECT_EQ(Count("select count(*) from StorageList"), 1);
    ASSERT_EQ(answers.Texts().size(), 1);
    EXPECT_TRUE(answers.Texts()[0].contains("作废单据"));
  }
  {
    vcl::ScopedMessageAnswers answers({MsgResult::No});
    f.SB_zcClick();
    EXPECT_EQ(Count("select count(*) from StorageList"), 0);
    // The dropped head freed its number for the next bill.
    EXPECT_EQ(f.car_code->text(), second);
    EXPECT_EQ(Count("select count(*) from Storage"), 1);
  }
  // Yes holds the bill with its payable owed and goes on with a new number.
  Add("F-1", "机油滤清器", "2", "5");
  {
    vcl::ScopedMessageAnswers answers({MsgResult::Yes});
    f.SB_zcClick();
    EXPECT_EQ(answers.Texts().last(), "单据己暂存，但配件尚未更新库存！");
  }
  EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", second}}), "1");
  EXPECT_EQ(Text("select C_qk from Storage where car_code = :c", {{"c", second}}).toDouble(), 10);
  EXPECT_EQ(Count("select count(*) from StorageList where car_bs = '1' and rkrq <> ''"), 1);
  EXPECT_NE(f.car_code->text(), second);

  // Leaving a bill without lines drops its reserved head.
  const QString third = f.car_code->text();
  EXPECT_TRUE(f.close());
  EXPECT_EQ(Count("select count(*) from Storage where car_code = :c", {{"c", third}}), 0);
}

// The held bill is completed, with its payment, on another workstation while this window
// still shows it held. A hold from the window, Ctrl+S or leaving it with F11, is refused and
// told; the bill stays completed and the window shows it as such, so that its F1 then does
// not record the payment a second time.
TEST_P(RkFormTest, AHoldFromAWindowOfABillCompletedElsewhereIsRefused) {
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{"Ctrl+S", Qt::Key_S, Qt::ControlModifier}, {"F11", Qt::Key_F11, Qt::NoModifier}};
  vcl::Connection other;
  other.Open(db_->Params());
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    TForm_rk_rkd& f = Open();
    f.show();
    Add("F-1", "机油滤清器", "2", "5");
    f.gys->setText("华北配件");
    f.jsfs->setCurrentText("现金");
    f.C_sfje->setText("10");
    const QString code = f.car_code->text();
    auto press = [&f](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
      QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), key, modifiers);
    };
    {
      vcl::ScopedMessageAnswers answers;
      press(Qt::Key_S, Qt::ControlModifier);
      EXPECT_EQ(answers.Texts(), QStringList{"单据己暂存，但配件尚未更新库存！"});
    }
    ASSERT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "1");
    const double stock = Text("select coalesce(sum(rksl), 0) from Stock where pjbm = 'F-1'").toDouble();
    CompleteBill(other, code, BillType::Receipt, StockRules::FromParams(), f.Head(), Actor::Current());

    vcl::ScopedMessageAnswers answers;
    press(k.key, k.modifiers);
    EXPECT_EQ(answers.Texts(), QStringList{kHoldCompletedElsewhereMessage.arg(code)});
    EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "2");
    EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c and car_bs <> '2'", {{"c", code}}), 0);
    EXPECT_EQ(f.car_code->text(), code);
    EXPECT_EQ(f.LoadedBillState, "2");
    EXPECT_EQ(f.SB_jd->text(), "取消[F5]");
    // Now the window knows the bill completed: Ctrl+S says so and still holds nothing.
    answers.Clear();
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(answers.Texts(), QStringList{kHoldCompletedMessage.arg(code)});
    EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "2");

    answers.Clear();
    AnswerPrompt(Qt::Key_F3);
    press(Qt::Key_F1);
    SetInfoPromptRunner({});
    EXPECT_EQ(answers.Texts(), QStringList{kCompletedElsewhereMessage.arg(code)});
    EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", {{"c", code}}), 1);
    EXPECT_EQ(Text("select sum(rksl) from Stock where pjbm = 'F-1'").toDouble(), stock + 2);
  }
}

// Another workstation completes the bill with its payment while this window still shows
// it new; F1 here with nothing paid now takes no stock a second time and leaves the bill
// paid: the supplier is not shown as owed what was paid.
TEST_P(RkFormTest, ACompletionWithoutPaymentFromAStaleWindowKeepsWhatWasPaid) {
  const QString code = TypedReceipt(false);
  TForm_rk_rkd& f = *form_;
  HeadValues paid = f.Head();
  paid.C_sfje = 10;
  CompleteBill(Other(), code, BillType::Receipt, StockRules::FromParams(), paid, Actor::Current());
  ASSERT_EQ(Text("select C_ysje from Storage where car_code = :c", {{"c", code}}).toDouble(), 10);

  f.C_sfje->setFocus();
  f.C_sfje->selectAll();
  QTest::keyClicks(f.C_sfje, "0");
  vcl::ScopedMessageAnswers answers;
  AnswerPrompt(Qt::Key_F3);
  QTest::keyClick(f.C_sfje, Qt::Key_F1);
  SetInfoPromptRunner({});
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_NE(f.car_code->text(), code) << "completed, the window goes on to a new bill";
  EXPECT_EQ(Text("select C_ysje from Storage where car_code = :c", {{"c", code}}).toDouble(), 10);
  EXPECT_EQ(Text("select C_qk from Storage where car_code = :c", {{"c", code}}).toDouble(), 0);
  EXPECT_EQ(Text("select C_sfje from Storage where car_code = :c", {{"c", code}}).toDouble(), 10);
  EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", {{"c", code}}), 1);
  EXPECT_EQ(Text("select sum(rksl) from Stock where pjbm = 'F-1'").toDouble(), 2);
}

// Money is paid to the fen. A payment typed 5.555 was booked as typed: three decimals in the
// payment and its history, the bill left owing -0.005 shown as 0.00. Now a typed payment is
// taken to the fen (half away from zero), shown so once the box is left, and booked so.
TEST_P(RkFormTest, APaymentTypedBeyondTheFenIsPaidToTheFen) {
  for (const auto& c : dealer::testing::kMoneyTypedBeyondTheFen) {  // shown once left and on the prompt
    SCOPED_TRACE(c.typed);
    TForm_rk_rkd& f = ActiveReceipt("1", "200");
    const QString code = f.car_code->text();
    QTest::keyClick(f.focusWidget(), Qt::Key_End);
    ASSERT_EQ(f.focusWidget(), f.C_sfje);
    TypeOver(f.C_sfje, c.typed);
    QTest::keyClick(f.C_sfje, Qt::Key_Home);  // on to the supplier: the box is left
    EXPECT_EQ(f.C_sfje->text(), c.shown);
    QString prompt;
    SetInfoPromptRunner([&prompt](TForm_rk_rkd_info& info) {
      prompt = info.L_2->text();
      info.show();
      QTest::keyClick(info.focusWidget() ? info.focusWidget() : static_cast<QWidget*>(&info), Qt::Key_F3);
      info.close();
    });
    QTest::keyClick(f.focusWidget(), Qt::Key_End);
    QTest::keyClick(f.C_sfje, Qt::Key_Return);
    SetInfoPromptRunner({});
    EXPECT_EQ(prompt, QString("本次付款金额：￥") + c.shown);
    const vcl::Params at{{"c", code}};
    const auto dec = [&](const QString& sql) { return Decimal::FromVariant(conn().Scalar(sql, at)); };
    EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", at), "2");
    EXPECT_EQ(dec("select C_sfje from Storage where car_code = :c"), c.taken);
    EXPECT_EQ(dec("select C_ysje from Storage where car_code = :c"), c.taken);
    EXPECT_EQ(dec("select C_qk from Storage where car_code = :c"), 200 - c.taken);
    EXPECT_EQ(dec("select sum(C_bcjk_hj) from Storage_M_History where car_code = :c"), c.taken);
    EXPECT_EQ(dec("select sum(je) from Storage_M_History_Mx where car_code = :c"), c.taken);
  }
}

// A payable of lines carries sub-fen amounts (4 × 2.333 = 9.332, shown 9.33): the payment
// as put in, or typed as the payable shown, pays it exactly and leaves nothing owed; another
// amount typed is paid to the fen. Two stations completing the bill with such a payment at
// once pay it once.
TEST_P(RkFormTest, APayableOfSubFenAmountsPaidAsShownIsSettledExactly) {
  for (const auto& c : dealer::testing::kPaymentsOfASubFenDue) {
    SCOPED_TRACE(c.typed ? c.typed : "as put in");
    TForm_rk_rkd& f = ActiveReceipt("4", "2.333");
    ASSERT_EQ(f.C_yfje->text(), "9.33");
    ASSERT_EQ(f.C_sfje->text(), "9.33");
    const QString code = f.car_code->text();
    if (c.typed) {
      TypeOver(f.C_sfje, c.typed);
      QTest::keyClick(f.C_sfje, Qt::Key_Home);
    }
    EXPECT_EQ(f.C_sfje->text(), c.shown);
    AnswerPrompt(Qt::Key_F3);
    QTest::keyClick(f.focusWidget(), Qt::Key_F1);
    SetInfoPromptRunner({});
    const vcl::Params at{{"c", code}};
    const auto dec = [&](const QString& sql) { return Decimal::FromVariant(conn().Scalar(sql, at)); };
    EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", at), "2");
    EXPECT_EQ(dec("select C_yfje from Storage where car_code = :c"), 9.332_d);
    EXPECT_EQ(dec("select C_sfje from Storage where car_code = :c"), c.taken);
    EXPECT_EQ(dec("select C_qk from Storage where car_code = :c"), 9.332_d - c.taken);
    EXPECT_EQ(dec("select sum(C_bcjk_hj) from Storage_M_History where car_code = :c"), c.taken);
  }

  // The window's payment, typed as shown, completed by two stations at once.
  TForm_rk_rkd& f = ActiveReceipt("4", "2.333");
  TypeOver(f.C_sfje, "9.33");
  const HeadValues head = f.Head();
  const QString code = f.car_code->text();
  EXPECT_EQ(testing::CompleteOnTwoStations(*db_, GetParam(), code, head), (std::vector<std::string>{"", ""}));
  const vcl::Params at{{"c", code}};
  const auto dec = [&](const QString& sql) { return Decimal::FromVariant(conn().Scalar(sql, at)); };
  EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", at), 1);
  EXPECT_EQ(dec("select C_ysje from Storage where car_code = :c"), 9.332_d);
  EXPECT_EQ(dec("select C_qk from Storage where car_code = :c"), Decimal(0));
}

// F3 on a line of a bill that another workstation completed, with its payment, since this
// window showed it new: refused and told, the line stays with its stock and the window
// shows the bill as the completed bill it is; F3 then deletes the line as on any completed
// bill, taking its stock back.
TEST_P(RkFormTest, DeletingALineOfABillCompletedElsewhereIsRefusedUntilTheWindowKnows) {
  const QString code = TypedReceipt(true);
  TForm_rk_rkd& f = *form_;
  CompleteBill(Other(), code, BillType::Receipt, StockRules::FromParams(), f.Head(), Actor::Current());
  ASSERT_EQ(Text("select rksl from Stock where pjbm = 'B-2'").toDouble(), 1);

  vcl::ScopedMessageAnswers answers({MsgResult::Yes, MsgResult::Ok, MsgResult::Yes});
  f.GridEh_rk->setFocus();
  QTest::keyClick(f.GridEh_rk, Qt::Key_F3);
  EXPECT_EQ(answers.Texts(), QStringList({"您确定要删除此配件吗？", kDeleteCompletedElsewhereMessage.arg(code)}));
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c", {{"c", code}}), 2);
  EXPECT_EQ(Text("select rksl from Stock where pjbm = 'B-2'").toDouble(), 1);
  EXPECT_EQ(f.LoadedBillState, "2");
  EXPECT_EQ(f.SB_jd->text(), "取消[F5]");

  answers.Clear();
  QTest::keyClick(f.GridEh_rk, Qt::Key_F3);
  EXPECT_EQ(answers.Texts(), QStringList{"您确定要删除此配件吗？"});
  EXPECT_EQ(Count("select count(*) from StorageList where car_code = :c", {{"c", code}}), 1);
  EXPECT_EQ(Text("select rksl from Stock where pjbm = 'B-2'").toDouble(), 0);
}

// F1 on a bill one of whose lines another workstation deleted since this window added it
// up: nothing is received or paid, the window shows the lines and amounts as they stand,
// and F1 again completes the bill at those amounts.
TEST_P(RkFormTest, ABillWhoseLinesChangedElsewhereIsCompletedOnlyAtTheAmountsItNowHas) {
  const QString code = TypedReceipt(true);
  TForm_rk_rkd& f = *form_;
  ASSERT_EQ(f.C_yfje->text(), "50.00");
  const qlonglong pads = conn().Scalar("select id from StorageList where pjbm = 'B-2'").toLongLong();
  ASSERT_TRUE(DeleteLine(Other(), pads, BillType::Receipt, StockRules::FromParams(), false));

  vcl::ScopedMessageAnswers answers;
  AnswerPrompt(Qt::Key_F3);
  QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), Qt::Key_F1);
  EXPECT_EQ(answers.Texts(), QStringList{kLinesChangedElsewhereMessage.arg(code)});
  EXPECT_NE(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "2");
  EXPECT_EQ(Count("select count(*) from Stock where pjbm = 'F-1'"), 0);
  EXPECT_EQ(Count("select count(*) from Storage_M_History where car_code = :c", {{"c", code}}), 0);
  EXPECT_EQ(f.car_code->text(), code);
  EXPECT_EQ(f.C_yfje->text(), "10.00");

  answers.Clear();
  QTest::keyClick(f.focusWidget() ? f.focusWidget() : static_cast<QWidget*>(&f), Qt::Key_F1);
  SetInfoPromptRunner({});
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_EQ(Text("select car_bs from Storage where car_code = :c", {{"c", code}}), "2");
  EXPECT_EQ(Text("select C_yfje from Storage where car_code = :c", {{"c", code}}).toDouble(), 10);
  EXPECT_EQ(Text("select sum(C_bcjk_hj) from Storage_M_History where car_code = :c", {{"c", code}}).toDouble(), 10);
  EXPECT_EQ(Text("select rksl from Stock where pjbm = 'F-1'").toDouble(), 2);
}

TEST_P(RkFormTest, MenuItemsFollowRightsAndOpenTheirForms) {
  std::vector<OpenRequest> opened;
  RegisterForm("TForm_rk_rkd_lscx", [&](const OpenRequest& r) { opened.push_back(r); });
  MutableLogin().CurUserRights = AllRightsText().remove(RightToken("qx46"), Qt::CaseInsensitive);
  {
    TForm_rk_rkd& f = Open();
    EXPECT_FALSE(f.RK_2->isEnabled());
    EXPECT_FALSE(vcl::ClickIfEnabled(f.RK_2));
  }
  MutableLogin().CurUserRights = AllRightsText().remove(RightToken("qx76"), Qt::CaseInsensitive);
  TForm_rk_rkd& f = Open("RD", "入库调拨单");
  EXPECT_FALSE(f.SB_xg->isEnabled());
  EXPECT_FALSE(f.SB_dhzr->isEnabled());  // order transfer is for receipts only
  EXPECT_TRUE(vcl::ClickIfEnabled(f.RK_2));
  EXPECT_TRUE(vcl::ClickIfEnabled(f.RK_1));  // by part: nothing without a pick list
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].callerTag, "RKD_GYS");
  EXPECT_EQ(opened[0].mode, "RKLS");
  EXPECT_EQ(opened[0].caption, "入库历史查询");
  UnregisterForm("TForm_rk_rkd_lscx");

  // The model list: all models from an empty box, matching ones while typing.
  conn().Exec("insert into DataDictionary (lb, mc, mc_jm) values ('车型', '轿车', 'JC'), ('车型', '客车', 'KC')");
  f.ListAllModels();
  EXPECT_EQ(f.Query_chexi.RecordCount(), 2);
  f.cx->setText("K");
  EXPECT_EQ(f.Query_chexi.RecordCount(), 1);
  EXPECT_EQ(f.Query_chexi.Value(0, 0).toString(), "客车");
}

// The pick list opens over the form below the box typed in; the button bar and F1 stay
// where they were and the window keeps its size.
TEST_P(RkFormTest, ThePickListOpensOverTheFormWithoutPushingTheButtons) {
  TForm_rk_rkd& f = Open();
  f.show();
  QApplication::processEvents();
  conn().Exec("insert into Stock (pjbm, pjmc, pjmc_jm, ck, rksl) values ('F-100', '机油滤清器', 'JYLQQ', '总仓库', 5), "
              "('F-200', '空气滤清器', 'KQLQQ', '总仓库', 3)");
  const QSize size = f.size();
  const QRect bar = f.SB_js->geometry();
  f.pjbm->setFocus();
  QTest::keyClicks(f.pjbm, "F-");
  ASSERT_TRUE(f.GridEh_show->isVisible());
  QApplication::processEvents();
  EXPECT_EQ(f.size(), size);
  EXPECT_EQ(f.SB_js->geometry(), bar);
  const QRect list = f.GridEh_show->geometry();
  EXPECT_EQ(list.height(), 220);
  EXPECT_EQ(list.top(), f.pjbm->mapTo(&f, QPoint(0, f.pjbm->height())).y());
  EXPECT_TRUE(f.rect().contains(list));
  QTest::keyClick(f.pjbm, Qt::Key_Down);
  EXPECT_TRUE(f.GridEh_show->hasFocus());

  f.pjbm->clear();
  f.pjmc->setFocus();
  QTest::keyClicks(f.pjmc, "KQ");
  ASSERT_TRUE(f.GridEh_show->isVisible());
  EXPECT_EQ(f.GridEh_show->height(), 200);
  EXPECT_EQ(f.GridEh_show->y(), f.pjmc->mapTo(&f, QPoint(0, f.pjmc->height())).y());
  EXPECT_EQ(f.SB_js->geometry(), bar);

  // Head boxes leave room for a user name and an 11-digit phone number.
  f.ywy->setEditText("admin");
  f.lxdh->setText("13912345678");
  EXPECT_GE(f.ywy->lineEdit()->width(), f.ywy->fontMetrics().horizontalAdvance("admin"));
  EXPECT_GE(f.lxdh->width(), f.lxdh->fontMetrics().horizontalAdvance("13912345678") + 8);
}

TEST_P(RkFormTest, MenuEntryOpensTheBillWithItsReservedNumber) {
  RegisterForms();
  const QString code = NewBillCode("Storage", "RT");
  QString seenCode, seenPrefix, seenCaption;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<TForm_rk_rkd*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    seenCode = f->car_code->text();
    seenPrefix = f->BillPrefix;
    seenCaption = f->windowTitle();
    f->close();
  });
  OpenRequest request;
  request.formClass = "TForm_rk_rkd";
  request.caption = "入库退货单";
  request.billPrefix = "RT";
  request.billCode = code;
  EXPECT_TRUE(OpenForm(request));
  EXPECT_EQ(seenCode, code);
  EXPECT_EQ(seenPrefix, "RT");
  EXPECT_EQ(seenCaption, "入库退货单");
  // Left untouched: the reserved number is dropped.
  EXPECT_EQ(Count("select count(*) from Storage where car_code = :c", {{"c", code}}), 0);
  UnregisterForm("TForm_rk_rkd");
  UnregisterForm("TForm_pjmc_search");
}

TEST_P(RkFormTest, PartNamePickerWritesIntoTheReceivingForm) {
  conn().Exec("insert into AccessoriesName (pjmc, pjmc_jm, pjmc_wbjm) values "
              "('安全带', 'AQD', 'PWG'), ('abc垫片', 'ABCDP', 'X'), ('半轴', 'BZ', 'UL'), ('abc螺丝', 'ABCLS', 'Y')");
  TForm_rk_rkd& f = Open();
  f.GridEh_show->show();
  TForm_pjmc_search picker;
  picker.CallerTag = "RKD_ADD";
  auto names = [&] {
    QStringList out;
    for (int i = 0; i < picker.Query_pjmc.RecordCount(); ++i)
      out << picker.Query_pjmc.Value(i, picker.Query_pjmc.FieldIndex("pjmc")).toString();
    return out;
  };
  picker.pjmc->setText("ABC");
  EXPECT_EQ(names(), QStringList({"abc垫片", "abc螺丝"}));
  picker.pjmc->setText("BC");
  EXPECT_TRUE(names().isEmpty());
  picker.pjmc->clear();
  EXPECT_TRUE(names().isEmpty());
  EXPECT_FALSE(picker.Choose());

  // Typing in the list goes to the search box.
  for (Qt::Key k : {Qt::Key_A, Qt::Key_Q}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(QChar(k)).toLower());
    QApplication::sendEvent(picker.GridEh_pjmc, &press);
  }
  EXPECT_EQ(picker.pjmc->text(), "aq");
  EXPECT_TRUE(names().isEmpty());  // initials are stored in upper case
  picker.pjmc->setText("AQ");
  EXPECT_TRUE(picker.Choose());
  EXPECT_EQ(f.pjmc->text(), "安全带");
  EXPECT_EQ(f.pjmc_jm->text(), "AQD");
  EXPECT_EQ(f.pjmc_wbjm->text(), "PWG");
  EXPECT_TRUE(f.GridEh_show->isHidden());
}

// A receipt of three parts from a supplier: entered, completed through the prompt with
// the document printed to PDF, then voided.
TEST_P(RkFormTest, ReceiptOfThreePartsPrintedAndVoided) {
  conn().Exec("insert into Stock (pjbm, pjmc, cx, cd, ck, rksl, rksl_tm, jhdj) values "
              "('F-1', '机油滤清器', '', '', '总仓库', 10, 10, 5)");
  TForm_rk_rkd& f = Open();
  f.gys->setText("华北配件");
  f.lxdh->setText("010-5550100");
  f.jsfs->setCurrentText("现金");
  Add("F-1", "机油滤清器", "10", "7");
  Add("B-2", "刹车片", "4", "40");
  Add("S-3", "火花塞", "6", "12.5");
  EXPECT_EQ(f.C_yfje->text(), "305.00");
  const QString code = f.car_code->text();

  QTemporaryDir out;  // this test's own: cases run at once must not share a file
  const QString pdf = out.filePath(QString("rkd-%1.pdf").arg(vcl::EngineName(GetParam())));
  SetDocumentPrintTarget([&] { return pdf; });
  AnswerPrompt(Qt::Key_F1);
  vcl::ScopedMessageAnswers answers;
  f.SB_jsClick();
  EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
  EXPECT_TRUE(QFile::exists(pdf));
  EXPECT_GT(QFile(pdf).size(), 1000);
  EXPECT_EQ(Text("select rksl from Stock where pjbm = 'F-1'").toDouble(), 20);
  EXPECT_EQ(Text("select jhdj from Stock where pjbm = 'F-1'").toDouble(), 6);
  EXPECT_EQ(Count("select count(*) from Stock"), 3);
  EXPECT_EQ(Text("select C_bcjk_hj from Storage_M_History where car_code = :c", {{"c", code}}).toDouble(), 305);

  // Loaded again and voided: stock as before.
  f.car_code->setText(code);
  f.car_fresh();
  answers.Push(MsgResult::Yes);
  f.SB_zfClick();
  EXPECT_EQ(Text("select rksl from Stock where pjbm = 'F-1'").toDouble(), 10);
  EXPECT_EQ(Text("select jhdj from Stock where pjbm = 'F-1'").toDouble(), 5);
  EXPECT_EQ(Count("select count(*) from Stock where pjbm <> 'F-1' and rksl <> 0"), 0);
  EXPECT_EQ(Count("select count(*) from Storage_M_History"), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, RkFormTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);
INSTANTIATE_TEST_SUITE_P(Engines, RkInputMethodTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::rk
