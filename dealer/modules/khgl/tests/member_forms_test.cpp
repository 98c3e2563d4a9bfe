// The member windows as a clerk uses them: the counter's day (a member entered with a card
// from the reader, topped up and printed, points, a new card), the member file's buttons and
// list, the entry's questions, bad amounts, and the member picker's ten openers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include "cardreader/port.h"
#include "cardreader/simulated_reader.h"
#include "dealer/card_reader.h"
#include "dealer/form_registry.h"
#include "dealer/function_unit.h"
#include "dealer/khgl/forms.h"
#include "dealer/khgl/member_forms.h"
#include "dealer/khgl/members.h"
#include "dealer/khgl/receipts.h"
#include "dealer/khgl/topup.h"
#include "dealer/testing/module_fixture.h"
#include "report/grid_print.h"
#include "report/preview.h"
#include "vcl/testing/stations.h"

namespace dealer::khgl {
namespace {

using testing::ModuleTest;
using Mode = cardreader::SimulatedReader::Mode;

constexpr int kPort = 8;

class MemberFormsTest : public ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    MutableLogin().CurOperNo = "01";
    MutableParams().HostId = "1";
    MutableParams().PrefixCZ = "CZ";
    MutableParams().PrefixJF = "JF";
    MutableParams().cs_iccard_port = QString::number(kPort);
    MutableParams().cs_mr_czdyys = kReceipt58Style;
    MutableParams().cs_print_cz = 25;
    MutableParams().cs_zjxx = "谢谢惠顾";
    RegisterForms();
    cardreader::SetPortDevice(kPort, reader_.DevicePath());
    cardreader::SetReplyTimeoutMs(2000);
    report::PrintOptions toPdf;
    toPdf.outputFile = dir_.filePath("receipt.pdf");
    SetReceiptPrintOptions(toPdf);
  }
  void TearDown() override {
    SetReceiptPrintOptions({});
    CloseCardReader();
    cardreader::SetPortDevice(kPort, "");
    cardreader::SetReplyTimeoutMs(100);
    ModuleTest::TearDown();
  }
  // Presses `button`; while the card-wait dialog it opens is up, polls it `polls` times, then
  // closes it with Esc when the handler left it open.
  static void ClickAndPollCard(QPushButton* button, int polls = 1) {
    QTimer::singleShot(0, [polls] {
      auto* dlg = qobject_cast<CardWaitDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      for (int i = 0; i < polls && dlg->isVisible(); ++i) dlg->Poll();
      if (dlg->isVisible()) dlg->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // Types into a box: keys for ASCII text, the input method's commit (an insert) for
  // Chinese, which has no keys of its own.
  static void Type(QLineEdit* box, const QString& text) {
    box->clear();
    bool ascii = true;
    for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
    if (ascii) QTest::keyClicks(box, text);
    else box->insert(text);
  }
  // Shows a counter window, active, and looks the card up as the clerk does: typed, Enter.
  template <class Window>
  static void ShowAndLookUp(Window& f, const QString& card) {
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    TypeOver(f.kbh, card);
    QTest::keyClick(f.kbh, Qt::Key_Return);
  }
  // Types into a box that has the focus, as the clerk does after clicking into it.
  static void TypeOver(QLineEdit* box, const QString& text) {
    box->setFocus();
    Type(box, text);
  }
  QString One(const QString& sql) { return conn().Scalar(sql).toString(); }
  Decimal Money(const QString& sql) { return Decimal::FromVariant(conn().Scalar(sql)); }
  qlonglong AddMember(const QString& kh, const QString& plate, const QString& extra = {}) {
    conn().Exec("insert into CustomerMember (code_id, up_dm, kh, khmc, khmc_jm, lxdh) values "
                "((select coalesce(max(code_id), 0) + 1 from CustomerMember), :u, :kh, :p, :jm, :tel)",
                {{"u", "Z" + kh}, {"kh", kh}, {"p", plate}, {"jm", GetPinyinInitials(plate)}, {"tel", "139" + kh}});
    if (!extra.isEmpty()) conn().Exec("update CustomerMember set " + extra + " where kh = :kh", {{"kh", kh}});
    return conn().Scalar("select GuestId from CustomerMember where kh = :kh", {{"kh", kh}}).toLongLong();
  }

  QTemporaryDir dir_;
  cardreader::SimulatedReader reader_;
};

QString PdfText(const QString& pdf) {
  const QString tool = QStandardPaths::findExecutable("pdftotext");
  if (tool.isEmpty()) return {};
  QProcess p;
  p.start(tool, {"-enc", "UTF-8", "-layout", pdf, "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The counter's day with one member, on the simulated reader.
TEST_P(MemberFormsTest, TheCounterEntersAMemberWithACardTopsUpPrintsAndReplacesTheCard) {
  MemberFileForm file;
  file.show();

  // 1. A new member: card number typed, the card's serial read from the reader.
  {
    MemberEntryForm entry(&file);
    entry.Prepare();
    entry.show();
    Type(entry.kh, "8001");
    Type(entry.khmc, "苏A12345");
    Type(entry.lxdh, "13912345678");
    reader_.PutCard({0x0A, 0x2B, 0x3C, 0x4D});
    ClickAndPollCard(entry.Btn_read);
    EXPECT_EQ(entry.card_kh->text(), "0A2B3C4D");
    EXPECT_EQ(entry.card_kh->echoMode(), QLineEdit::Password);
    vcl::ScopedMessageAnswers answers;
    QTest::mouseClick(entry.Btn_save, Qt::LeftButton);
    EXPECT_TRUE(answers.Texts().isEmpty()) << answers.Texts().join("|").toStdString();
    EXPECT_TRUE(entry.kh->text().isEmpty()) << "cleared for the next card";
    EXPECT_TRUE(entry.isVisible());
  }
  ASSERT_EQ(file.Query_khda.RecordCount(), 1) << "the file's list follows the save";
  EXPECT_EQ(One("select kh || '/' || card_kh || '/' || sel_fk || '/' || khmc_jm from CustomerMember"),
            "8001/0A2B3C4D/1/SA12345");
  file.SelectRow(0);
  EXPECT_TRUE(file.Btn_cz->isEnabled());

  // 2. The member file's top-up brings the stored value to 200.
  {
    TopUpForm f(TopUpWindow::MemberFile, &file);
    f.MemberCode = "Z1";
    f.L_cardcode->setText("8001");
    f.L_khmc->setText("苏A12345");
    f.show();
    Type(f.czcs2, "200");
    Type(f.B_rmb, "200");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::mouseClick(f.Btn_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要充值吗？", "充值成功，确定要打印吗？"}));
  }
  EXPECT_EQ(Money("select yck from CustomerMember"), Decimal(200));

  // 3. At the counter: the card held to the reader finds the member; 100 + 20 bonus, paid in
  // cash and by card, with the SMS flag; the 58 mm receipt is printed.
  QString number;
  {
    TopUpForm f(TopUpWindow::Counter, &file);
    f.show();
    EXPECT_FALSE(f.C_send->isChecked());
    f.C_send->setChecked(true);
    reader_.PutCard({0x0A, 0x2B, 0x3C, 0x4D});
    ClickAndPollCard(f.Btn_read);
    EXPECT_EQ(f.kbh->text(), "8001");
    EXPECT_EQ(f.cphm->text(), "苏A12345");
    EXPECT_EQ(f.MemberCode, "Z1");
    Type(f.czcs2, "100");
    Type(f.zscs2, "20");
    Type(f.B_rmb, "60");
    EXPECT_EQ(f.sq->text(), "40.00");
    f.B_xyk->setFocus();
    QTest::keyClick(f.B_xyk, Qt::Key_Up);  // the rest onto the card
    EXPECT_EQ(f.B_xyk->text(), "40.00");
    EXPECT_EQ(f.sq->text(), "0.00");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Yes};
    QTest::keyClick(f.B_xyk, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要充值吗？", "充值成功，确定要打印吗？"}));
    EXPECT_EQ(f.result(), QDialog::Accepted);
  }
  EXPECT_EQ(Money("select yck from CustomerMember"), Decimal(320));
  number = One("select car_code from CustomerMember_Money where scye = 200");
  EXPECT_EQ(number, "CZ-201101050002");
  EXPECT_EQ(One("select need_send || '/' || czcs || '+' || zscs from CustomerMember_Money where car_code = '" + number + "'"),
            conn().engine() == vcl::Engine::SQLite ? "1/100.0+20.0" : "1/100.0000+20.0000");
  EXPECT_EQ(Money("select bcye from CustomerMember_Money where car_code = '" + number + "'"), Decimal(320));
  EXPECT_EQ(Money("select B_rmb from Sales_Bill_History where car_code = '" + number + "'"), Decimal(60));
  EXPECT_EQ(Money("select B_xyk from Sales_Bill_History where car_code = '" + number + "'"), Decimal(40));
  const QString pdf = dir_.filePath("receipt.pdf");
  ASSERT_TRUE(QFile::exists(pdf));
  const QString text = PdfText(pdf);
  if (!text.isEmpty()) {
    for (const char* want : {"测试汽修厂", "单号:CZ-201101050002", "会员卡号:8001", "车牌号码:苏A12345", "应收金额: 100.00",
                             "[现金] 60.00", "[信用卡] 40.00", "120.00", "谢谢惠顾"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(want))) << want << " not in: " << text.toStdString();
    EXPECT_FALSE(text.contains("[挂帐]"));
  }

  // 4. The top-up history of the card cancels it (退充); points are exchanged at the counter
  // and returned through their history (退兑).
  {
    MoneyHistoryForm h(HistoryKind::TopUps, &file);
    h.CallerTag = "Form_khgl_khda";  // from the member file: the card's top-ups of any date
    h.K_kbh->setText("8001");
    h.R_jq->setChecked(true);
    h.Prepare();
    h.show();
    ASSERT_EQ(h.Query_khda.RecordCount(), 2);
    h.GridEh_khda->SetCurrentSourceRow(0);  // the newest
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QTest::mouseClick(h.Btn_sc, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{"退充后，本次充值金额将从会员充值总额中扣减，您确定要取消本次充值吗？"});
    EXPECT_EQ(h.Query_khda.RecordCount(), 1);
  }
  EXPECT_EQ(Money("select yck from CustomerMember"), Decimal(200));
  EXPECT_EQ(One("select count(*) from Sales_Bill_History where car_code = '" + number + "'"), "0");
  conn().Exec("update CustomerMember set qcjf = 50, kyjf = 50");
  {
    PointsExchangeForm f(&file);
    f.show();
    Type(f.kbh, "8001");
    Type(f.czcs2, "60");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok, vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::mouseClick(f.Btn_save, Qt::LeftButton);
    EXPECT_EQ(f.kyjf->text(), "50");
    Type(f.czcs2, "30");
    QTest::mouseClick(f.Btn_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), (QStringList{"【兑换积分】不能大于【可兑积分】！", "您确定要兑换吗？", "兑换成功,确定要打印吗？"}));
  }
  EXPECT_EQ(Money("select kyjf from CustomerMember"), Decimal(20));
  {
    MoneyHistoryForm h(HistoryKind::PointsExchanges, &file);
    h.Prepare();  // today's exchanges
    h.show();
    ASSERT_EQ(h.Query_khda.RecordCount(), 1);
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QTest::mouseClick(h.Btn_sc, Qt::LeftButton);
    EXPECT_EQ(h.Query_khda.RecordCount(), 0);
  }
  EXPECT_EQ(Money("select kyjf from CustomerMember"), Decimal(50));

  // 5. A new card: number typed, serial from the reader; the file's list shows it.
  {
    CardReplaceForm f(&file);
    f.EditId = conn().Scalar("select GuestId from CustomerMember").toLongLong();
    f.ykh->setText("8001");
    f.show();
    Type(f.kh, "8009");
    reader_.PutCard({0x04, 0x81, 0x92, 0xA3, 0xB4, 0xC5, 0xD6});
    ClickAndPollCard(f.Btn_read);
    vcl::ScopedMessageAnswers answers;
    QTest::mouseClick(f.Btn_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{"    换卡成功    "});
  }
  EXPECT_EQ(One("select kh || '/' || card_kh || '/' || bz from CustomerMember"), "8009/048192A3B4C5D6/ 换卡原卡号：8001");
  EXPECT_EQ(file.Query_khda.FieldByName("kh").AsString(), "8009");
  EXPECT_EQ(Money("select yck from CustomerMember"), Decimal(200)) << "the stored value stays with the member";

  // 6. The member file opens the member's book.
  QString bookCard;
  QTimer::singleShot(0, [&] {
    auto* book = qobject_cast<MemberBookForm*>(QApplication::activeModalWidget());
    ASSERT_NE(book, nullptr);
    bookCard = book->L_cardcode->text();
    book->reject();
  });
  file.SelectRow(0);
  QTest::mouseClick(file.Btn_dab, Qt::LeftButton);
  EXPECT_EQ(bookCard, "8009");

  // 7. A reader switched off: the counter's status line says so and the dialog waits on.
  {
    TopUpForm f(TopUpWindow::Counter, &file);
    f.show();
    reader_.SetMode(Mode::kOff);
    cardreader::SetReplyTimeoutMs(150);
    ClickAndPollCard(f.Btn_read);
    EXPECT_EQ(f.lb_info->text(), kCardPortFailureText);
    EXPECT_TRUE(f.kbh->text().isEmpty());
  }
}

TEST_P(MemberFormsTest, TheFileFollowsItsCurrentRowAndPrintsDeletesAndDisables) {
  AddMember("8001", "苏A1");
  AddMember("8002", "苏A2", "khbs = '0'");
  const qlonglong third = AddMember("8003", "苏A3");
  conn().Exec("insert into RepairCustomer_Mx (glid, cphm) values (:g, '苏A33'), (:g, '苏A34')", {{"g", third}});
  MemberFileForm file;
  file.show();
  ASSERT_EQ(file.Query_khda.RecordCount(), 3);
  file.SelectRow(0);  // newest first: 8003
  EXPECT_EQ(file.Query_mx.RecordCount(), 2);
  EXPECT_TRUE(file.Btn_cz->isEnabled());
  file.SelectRow(1);  // a non-member: no top-up
  EXPECT_FALSE(file.Btn_cz->isEnabled());
  EXPECT_EQ(file.Query_mx.RecordCount(), 0);
  EXPECT_FALSE(file.Btn_czcx->isEnabled());

  // Ticking "不显示一卡多车面板" hides the panel and stops reloading it.
  file.C_mx->setChecked(true);
  EXPECT_TRUE(file.P_mx->isHidden());
  file.SelectRow(0);
  EXPECT_EQ(file.Query_mx.RecordCount(), 0);

  // Disable and enable through F6, with the question answered.
  file.SelectRow(2);  // 8001
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    file.GridEh_khda->setFocus();
    QTest::keyClick(file.GridEh_khda, Qt::Key_F6);
    EXPECT_EQ(answers.Texts(), QStringList{"您确定要禁用此会员档案吗？"});
  }
  EXPECT_EQ(One("select sel_nouse from CustomerMember where kh = '8001'"), "1");
  EXPECT_EQ(file.Btn_jy->text(), "启用");

  // Print: the grid's preview titled with the window's caption.
  int previews = 0;
  report::ScopedDialogHook hook([&](QDialog& d) {
    auto& p = dynamic_cast<report::PreviewDialog&>(d);
    ASSERT_GE(p.Viewer()->PageCount(), 1);
    ++previews;
  });
  QTest::mouseClick(file.Btn_dy, Qt::LeftButton);
  EXPECT_EQ(previews, 1);

  // A member with top-ups stays; one without goes, with its vehicles.
  conn().Exec("insert into CustomerMember_Money (updm_khid, car_code) values ('Z8001', 'CZ-1')");
  file.SelectRow(2);
  {
    vcl::ScopedMessageAnswers answers;
    QTest::mouseClick(file.Btn_sc, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{"本会员档案已发生充值业务，不能删除！"});
  }
  file.SelectRow(0);
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QTest::mouseClick(file.Btn_sc, Qt::LeftButton);
  }
  EXPECT_EQ(file.Query_khda.RecordCount(), 2);
  EXPECT_EQ(One("select count(*) from RepairCustomer_Mx"), "0");

  // F4 empties the boxes; the search button finds by card number or member number.
  Type(file.kh, "8002");
  QTest::mouseClick(file.Btn_search, Qt::LeftButton);
  EXPECT_EQ(file.Query_khda.RecordCount(), 1);
  file.kh->setFocus();
  QTest::keyClick(file.kh, Qt::Key_F4);
  EXPECT_TRUE(file.kh->text().isEmpty());

  // "导入删除" removes an import batch of members, whatever their business, and the list follows.
  conn().Exec("update CustomerMember set drph = 'B7' where kh = '8001'");
  QTest::mouseClick(file.Btn_search, Qt::LeftButton);
  ASSERT_EQ(file.Query_khda.RecordCount(), 2);
  QTimer::singleShot(0, [] {
    auto* f = qobject_cast<BatchDeleteForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    f->drph->setText("B7");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Yes, vcl::MsgResult::Ok};
    f->Run();
  });
  QTest::mouseClick(file.Btn_drsc, Qt::LeftButton);
  EXPECT_EQ(file.Query_khda.RecordCount(), 1);
  EXPECT_EQ(One("select count(*) from CustomerMember where kh = '8001'"), "0");
}

TEST_P(MemberFormsTest, TheEntryAsksBeforeASecondMemberOnAPlateAndEditsKeepTheCardWithBusiness) {
  AddMember("8001", "苏A1");
  conn().Exec("insert into Sales (car_code, M_kh) values ('LS-1', '8001')");
  MemberFileForm file;
  file.show();
  {
    MemberEntryForm entry(&file);
    entry.Prepare();
    entry.show();
    Type(entry.kh, "8002");
    Type(entry.khmc, "苏A1");
    Type(entry.lxdh, "1391234567");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Ok, vcl::MsgResult::No};
    QTest::mouseClick(entry.Btn_save, Qt::LeftButton);
    Type(entry.lxdh, "");
    QTest::mouseClick(entry.Btn_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), (QStringList{"【联系电话】要11位数字！", "此【车牌号码】己存在，是否要继续新增吗？"}));
    EXPECT_EQ(entry.focusWidget(), entry.khmc);
    EXPECT_EQ(One("select count(*) from CustomerMember"), "1");
    Type(entry.qcjf, "5元");
    answers.Clear();
    QTest::mouseClick(entry.Btn_save, Qt::LeftButton);
    EXPECT_EQ(answers.Texts(), QStringList{"【期初积分】必须是数字！"});
  }
  // Editing the member with a beauty bill: its card number is locked.
  file.SelectRow(0);
  MemberEntryForm edit(&file);
  edit.FillFrom(file.Query_khda);
  edit.Prepare();
  EXPECT_FALSE(edit.kh->isEnabled());
  EXPECT_EQ(edit.L_info->text(), "(本会员档案已发生业务，不能修改卡号)");
  EXPECT_EQ(edit.mm->text(), "********");
}

TEST_P(MemberFormsTest, ThePlateComesFromTheVehicleFilesOnceTheyAreBuilt) {
  {
    MemberEntryForm entry;
    EXPECT_FALSE(entry.khmc->isReadOnly()) << "typed while there is no vehicle file to pick from";
    EXPECT_FALSE(entry.khmc_cx->isEnabled());
  }
  QStringList opened;
  RegisterForm("TForm_clda_search", [&](const OpenRequest& r) { opened << "search:" + r.callerTag; });
  RegisterForm("TForm_wx_clda_add", [&](const OpenRequest& r) { opened << "add:" + r.callerTag + ":" + r.extra.value("khmc"); });
  {
    MemberEntryForm entry;
    entry.show();
    EXPECT_TRUE(entry.khmc->isReadOnly());
    entry.khmc->setFocus();
    QTest::keyClick(entry.khmc, Qt::Key_Up);
    QTest::keyClick(entry.khmc, Qt::Key_Down);
    QTest::keyClick(entry.khmc, Qt::Key_A, Qt::ControlModifier);
  }
  UnregisterForm("TForm_clda_search");
  UnregisterForm("TForm_wx_clda_add");
  EXPECT_EQ(opened, (QStringList{"search:HYGL_KHDA_1", "add:HYGL_KHDA_1:", "add:HYGL_KHDA_1:"}));
}

// Ctrl+A in a box the clerk types in selects the text there and opens nothing; Esc on an
// entry with typing asks: 取消 stays with the typing, 是 saves, 否 leaves it unsaved.
TEST_P(MemberFormsTest, TheEntryKeepsWhatWasTyped) {
  QStringList opened;
  RegisterForm("TForm_wx_clda_add", [&](const OpenRequest& r) { opened << r.callerTag; });
  {
    MemberEntryForm entry;
    entry.Prepare();
    entry.show();
    Type(entry.lxr, "王五");
    Type(entry.lxdz, "north road 1");
    entry.lxdz->setFocus();
    QTest::keyClick(entry.lxdz, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(entry.lxdz->selectedText(), "north road 1");
    entry.gswz->setFocus();
    QTest::keyClick(entry.gswz, Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    // Where no text box has the focus the key still adds a vehicle.
    entry.khmc->setFocus();
    QTest::keyClick(entry.khmc, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(opened, QStringList{"HYGL_KHDA_1"});

    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Cancel};
    QTest::keyClick(entry.lxdz, Qt::Key_Escape);
    EXPECT_EQ(answers.Texts(), QStringList{"当前资料尚未保存，是否保存？\r\r\r是－保存  否－不保存  取消－返回"});
    EXPECT_TRUE(entry.isVisible());
    EXPECT_EQ(entry.lxr->text(), "王五");
  }
  UnregisterForm("TForm_wx_clda_add");
  {
    MemberEntryForm entry;
    entry.Prepare();
    entry.show();
    Type(entry.kh, "8101");
    Type(entry.khmc, "苏E1");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QTest::keyClick(entry.kh, Qt::Key_Escape);
    EXPECT_FALSE(entry.isVisible());
    EXPECT_EQ(One("select khmc from CustomerMember where kh = '8101'"), "苏E1");
  }
  {
    MemberEntryForm entry;
    entry.Prepare();
    entry.show();
    Type(entry.kh, "8102");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::No};
    QTest::keyClick(entry.kh, Qt::Key_Escape);
    EXPECT_FALSE(entry.isVisible());
    EXPECT_EQ(answers.Texts().size(), 1);
  }
  // Nothing typed: Esc closes without a word.
  MemberEntryForm untouched;
  untouched.Prepare();
  untouched.show();
  vcl::ScopedMessageAnswers none;
  QTest::keyClick(untouched.focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(untouched.isVisible());
  EXPECT_TRUE(none.Texts().isEmpty());
  EXPECT_EQ(One("select count(*) from CustomerMember"), "1");
}

// Without a printer a receipt is not lost: the clerk is asked and may open the preview,
// which prints elsewhere or saves a PDF.
TEST_P(MemberFormsTest, ReceiptsWithoutAPrinterOfferThePreview) {
  report::PrintOptions nowhere;
  nowhere.printer = "no-such-printer";
  SetReceiptPrintOptions(nowhere);
  ReceiptData d;
  d.number = "JF-201101050001";
  d.date = "2011-01-05";
  d.cashier = "admin";
  d.cardNo = "8001";
  d.points = "50";
  d.paid = Decimal(100);
  d.cash = Decimal(100);
  QStringList previewed;
  report::ScopedDialogHook hook([&](QDialog& dlg) {
    auto* p = dynamic_cast<report::PreviewDialog*>(&dlg);
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->Viewer()->PageCount(), 0);
    EXPECT_TRUE(p->Action("导出PDF")->isEnabled());
    previewed << (*p->Viewer()->Pages())[0].Texts().join("|");
  });
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::No};
    EXPECT_FALSE(PrintPointsReceipt(d));
    EXPECT_EQ(answers.Texts(), QStringList{kNoPrinterReceiptQuestion});
    EXPECT_EQ(hook.Count(), 0);
  }
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    EXPECT_FALSE(PrintPointsReceipt(d));
    EXPECT_FALSE(PrintTopUpReceipt(conn(), d));
    EXPECT_EQ(answers.Texts(), (QStringList{kNoPrinterReceiptQuestion, kNoPrinterReceiptQuestion}));
  }
  ASSERT_EQ(previewed.size(), 2);
  for (const QString& texts : previewed) EXPECT_TRUE(texts.contains("JF-201101050001")) << texts.toStdString();
  static const QRegularExpression printedAt(QStringLiteral("打印时间: \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}"));
  for (const QString& texts : previewed) EXPECT_TRUE(texts.contains(printedAt)) << texts.toStdString();
  EXPECT_TRUE(previewed[0].contains("8001")) << previewed[0].toStdString();
}

TEST_P(MemberFormsTest, TopUpAmountsThatAreNoNumbersAreRefusedAndNothingIsWritten) {
  AddMember("8001", "苏A1", "sel_nouse = '1'");
  TopUpForm f(TopUpWindow::Counter);
  f.show();
  vcl::ScopedMessageAnswers answers;
  Type(f.czcs2, "1O0");
  QTest::mouseClick(f.Btn_save, Qt::LeftButton);
  Type(f.czcs2, "100");
  Type(f.B_rmb, "100");
  Type(f.kbh, "8001");
  QTest::mouseClick(f.Btn_save, Qt::LeftButton);  // the disabled card, typed and not looked up
  EXPECT_EQ(answers.Texts(), (QStringList{"金额必须是数字！", "【会员卡号】8001已禁用，请重新输入！"}));
  EXPECT_EQ(One("select count(*) from CustomerMember_Money"), "0");

  // A card whose serial is on no member: the message line says so, nothing is loaded.
  reader_.PutCard({0xDE, 0xAD, 0xBE, 0xEF});
  ClickAndPollCard(f.Btn_read);
  EXPECT_EQ(f.L_sm->text(), "此【会员卡号】8001不存在，请重新输入！");
  EXPECT_TRUE(f.cphm->text().isEmpty());
  EXPECT_TRUE(f.MemberCode.isEmpty());
  // A garbled line from the reader is a port failure, and the dialog still closes on Esc.
  reader_.SetMode(Mode::kGarbled);
  cardreader::SetReplyTimeoutMs(150);
  ClickAndPollCard(f.Btn_read);
  EXPECT_EQ(f.lb_info->text(), kCardPortFailureText);
}

// Money is paid to the fen. 100.005 typed as the top-up showed 100.01 still to pay, and paying
// the 100.01 shown was refused with -0.01 left: only the typed 100.005 balanced, and was
// credited as 100.005. Now the amount is taken to the fen wherever it is typed, so the amount
// shown is the one that balances and is credited.
TEST_P(MemberFormsTest, ATopUpTypedBeyondTheFenIsPaidAndCreditedToTheFen) {
  AddMember("8001", "苏A1");
  const QString last = " from CustomerMember_Money where code_id = (select max(code_id) from CustomerMember_Money)";
  const QString lastPayment = " from Sales_Bill_History where code_id = (select max(code_id) from Sales_Bill_History)";
  auto open = [](TopUpForm& f) {
    f.MemberCode = "Z8001";
    f.L_cardcode->setText("8001");
    f.L_khmc->setText("苏A1");
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
  };
  Decimal credited;
  struct Paid {
    const char* typed;
    const char* due;
  };
  for (const Paid& c :
       {Paid{"0.005", "0.01"}, Paid{"0.015", "0.02"}, Paid{"1.995", "2.00"}, Paid{"100.005", "100.01"}}) {
    SCOPED_TRACE(c.typed);
    {
      TopUpForm f(TopUpWindow::MemberFile);
      ASSERT_NO_FATAL_FAILURE(open(f));
      TypeOver(f.czcs2, c.typed);
      EXPECT_EQ(f.sq->text(), c.due);
      QTest::keyClick(f.czcs2, Qt::Key_Return);  // on to the bonus; the amount shows as it is taken
      EXPECT_EQ(f.czcs2->text(), c.due);
      TypeOver(f.B_rmb, f.sq->text());  // the clerk pays what the window asks
      EXPECT_EQ(f.sq->text(), "0.00");
      vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
      QTest::keyClick(f.B_rmb, Qt::Key_F1);
      ASSERT_EQ(answers.Texts(), (QStringList{"您确定要充值吗？", "充值成功，确定要打印吗？"}));
    }
    const Decimal due = *Decimal::Parse(QString(c.due));
    credited += due;
    EXPECT_EQ(Money("select czcs" + last), due);
    EXPECT_EQ(Money("select zcs" + last), due);
    EXPECT_EQ(Money("select bcye - scye" + last), due);
    EXPECT_EQ(Money("select B_rmb" + last), due);
    EXPECT_EQ(Money("select B_rmb" + lastPayment), due);
    EXPECT_EQ(Money("select yck from CustomerMember"), credited);
  }

  // The same rule in every payment box: half a fen typed in cash is a fen, and Up puts the
  // rest shown into the bank card.
  {
    TopUpForm f(TopUpWindow::MemberFile);
    ASSERT_NO_FATAL_FAILURE(open(f));
    TypeOver(f.czcs2, "100.005");
    TypeOver(f.B_rmb, "50.005");
    EXPECT_EQ(f.sq->text(), "50.00");
    f.B_xyk->setFocus();
    QTest::keyClick(f.B_xyk, Qt::Key_Up);
    EXPECT_EQ(f.B_rmb->text(), "50.01");
    EXPECT_EQ(f.B_xyk->text(), "50.00");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::keyClick(f.B_xyk, Qt::Key_F1);
    ASSERT_EQ(answers.Texts(), (QStringList{"您确定要充值吗？", "充值成功，确定要打印吗？"}));
  }
  credited += Decimal::FromUnits(1000100);  // 100.01
  EXPECT_EQ(Money("select czcs" + last), Decimal::FromUnits(1000100));
  EXPECT_EQ(Money("select B_rmb" + lastPayment), Decimal::FromUnits(500100));
  EXPECT_EQ(Money("select B_xyk" + lastPayment), Decimal(50));
  EXPECT_EQ(Money("select yck from CustomerMember"), credited);

  // Refused as before, with nothing written: letters, a minus, and an amount that is no fen.
  struct Refused {
    const char* typed;
    const char* message;
  };
  for (const Refused& c : {Refused{"1O0", "金额必须是数字！"}, Refused{"-0.005", "【充值金额】不能小于0！"},
                           Refused{"-5", "【充值金额】不能小于0！"}, Refused{"0.004", "【充值金额】不能为0！"}}) {
    SCOPED_TRACE(c.typed);
    TopUpForm f(TopUpWindow::MemberFile);
    ASSERT_NO_FATAL_FAILURE(open(f));
    TypeOver(f.czcs2, c.typed);
    TypeOver(f.B_rmb, c.typed);
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::keyClick(f.B_rmb, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), QStringList{c.message});
  }
  EXPECT_EQ(One("select count(*) from CustomerMember_Money"), "5");
  EXPECT_EQ(Money("select yck from CustomerMember"), credited);
}

TEST_P(MemberFormsTest, TheDetailShowsOneMemberAndTheConsumptionListsOnlyItsCard) {
  const qlonglong id = AddMember("8001", "苏A1", "yck = 88.5, lxr = '王', sr = '1990-05-06'");
  AddMember("8002", "苏A2");
  MemberDetailForm detail;
  detail.MemberId = id;
  detail.Prepare();
  EXPECT_EQ(detail.boxes["kh"]->text(), "8001");
  EXPECT_EQ(detail.boxes["yck"]->text(), "88.50");
  EXPECT_TRUE(detail.sr.Checked());
  EXPECT_EQ(detail.sr.Text(), "1990-05-06");
  MemberDetailForm gone;  // from the beauty bill, for a member code that no longer exists
  gone.CallerTag = "Form_xs_xsd_pos";
  gone.MemberCode = "Z404";
  gone.Prepare();
  EXPECT_TRUE(gone.boxes["kh"]->text().isEmpty());
  EXPECT_FALSE(gone.sr.Checked());

  conn().Exec("insert into Sales (car_code, xsrq, khmc, M_kh) values ('LS-1', '2011-01-03', '苏A1', '8001'), "
              "('LS-2', '2011-01-04', '苏A2', '8002')");
  conn().Exec("insert into SalesList (car_code, pjmc, xssl, xsdj) values ('LS-1', '洗车', 1, 30), "
              "('LS-1', '打蜡', 2, 50), ('LS-2', '洗车', 1, 30)");
  ConsumptionForm f;
  f.K_kbh->setText("8001");
  f.Prepare();
  f.show();
  EXPECT_EQ(f.Query_mx1.RecordCount(), 2);
  EXPECT_EQ(f.GridEh_mx1->FooterText(f.GridEh_mx1->FindColumn("xsje")), "130.00");
  Type(f.xmmc, "蜡");
  QTest::mouseClick(f.Btn_cx, Qt::LeftButton);
  EXPECT_EQ(f.Query_mx1.RecordCount(), 1);
  QTest::mouseClick(f.Btn_qk, Qt::LeftButton);  // the card stays
  QTest::mouseClick(f.Btn_cx, Qt::LeftButton);
  EXPECT_EQ(f.Query_mx1.RecordCount(), 2);
  report::ScopedDialogHook hook([&](QDialog& d) {
    auto& p = dynamic_cast<report::PreviewDialog&>(d);
    ASSERT_EQ(p.Viewer()->PageCount(), 1);
  });
  report::GridPrinter printer(*f.GridEh_mx1);
  printer.SetTitle(f.K_kbh->text() + " 会员消费明细");
  ASSERT_TRUE(printer.Prepare());
  EXPECT_EQ(printer.GetReport().Pages()[0].Texts().first(), "8001 会员消费明细");
  QTest::mouseClick(f.Btn_dy, Qt::LeftButton);
  EXPECT_EQ(hook.Count(), 1);
}

TEST_P(MemberFormsTest, TheBookGathersTheCardsCountedCardsStoredValueProductsAndDebts) {
  AddMember("8001", "苏A1", "yck = 90");
  AddMember("8002", "苏A2");
  conn().Exec("insert into ServiceItems (up_dm, xmmc) values ('X1', '洗车')");
  conn().Exec("insert into CustomerMember_ServiceList (up_dm, updm_khid, updm_xmid, czcs, zcs, sycs, yxrq, sel_qx) values "
              "('S1', 'Z8001', 'X1', 5, 5, 3, '2011-12-31', '1'), ('S2', 'Z8001', 'X1', 10, 10, 0, '', '0')");
  conn().Exec("update CustomerMember_ServiceList set taocan_mc = '套餐A' where up_dm = 'S2'");
  conn().Exec("insert into SalesServiceCustomer (updm_stockid, car_code, car_bs, xssl, rq) values "
              "('S1', 'LS-1', '2', 2, '2011-01-03'), ('S1', 'LS-2', '0', 1, '2011-01-04')");
  // Stored value: opening 20, top-ups 60 + 20 bonus, 10 spent from the card; 90 stored.
  conn().Exec("insert into CustomerMember_Money (up_dm, updm_khid, sel_old, sycs) values ('M1', 'Z8001', '1', 20)");
  conn().Exec("insert into CustomerMember_Money (up_dm, updm_khid, sel_old, czcs, zscs, zcs, car_code) values "
              "('M2', 'Z8001', '0', 60, 20, 80, 'CZ-1')");
  conn().Exec("insert into Sales (car_code, xsrq, car_bs, M_kh, B_czjk, khmc, bz) values "
              "('LS-9', '2011-01-05', '2', '8001', 10, '苏A1', '车主自带蜡')");
  conn().Exec("insert into SalesList (car_code, car_bs, pjmc, xssl, xsdj) values ('LS-9', '2', '蜡', 1, 10), "
              "('LS-9', '2', '布', 2, 5)");
  conn().Exec("insert into Sales_Bill_History (up_dm, updm_khid, sel_old, B_qdgz, B_hj) values "
              "('H1', 'Z8001', '0', 50, 0), ('H2', 'Z8001', '1', 0, 20)");

  MemberBookForm book;
  book.MemberCode = "Z8001";
  book.L_cardcode->setText("8001");
  book.Prepare();
  book.show();
  // Counted cards: those with uses left first; "全部" shows the used-up one too.
  ASSERT_EQ(book.Query_list.RecordCount(), 1);
  EXPECT_EQ(book.Query_list.FieldByName("xmmcN").AsString(), "洗车/5次");
  EXPECT_EQ(book.L_xfmx->text(), "(1) 洗车/5次");
  EXPECT_EQ(book.Query_khda.RecordCount(), 1) << "only the completed use";
  QTest::mouseClick(book.R_1, Qt::LeftButton);
  ASSERT_EQ(book.Query_list.RecordCount(), 2);
  EXPECT_EQ(book.Query_list.Value(0, book.Query_list.FieldIndex("xmmcN")).toString(), "洗车/10次 (套餐A)");
  // Stored value: computed 100 against 90 stored.
  EXPECT_EQ(book.L_qcye->text(), "￥20.00");
  EXPECT_EQ(book.L_czze->text(), "￥60.00");
  EXPECT_EQ(book.L_zsze->text(), "￥20.00");
  EXPECT_EQ(book.L_xfze->text(), "￥10.00");
  EXPECT_EQ(book.L_ye->text(), "￥90.00");
  EXPECT_EQ(book.L_kyye->text(), "￥90.00");
  EXPECT_EQ(book.L_wcz->text(), "￥0.00");
  conn().Exec("update CustomerMember set yck = 80 where kh = '8001'");
  book.Prepare();
  EXPECT_EQ(book.L_wcz->text(), "￥10.00");
  book.PageControl1->setCurrentIndex(1);
  EXPECT_EQ(book.Query_list2.RecordCount(), 1);
  EXPECT_EQ(book.Query_czxf.RecordCount(), 1);
  // Products numbered from 1 as shown, also after a title click sorts them, with their bill's
  // remark; debts less collections.
  ASSERT_EQ(book.Query_cp.RecordCount(), 2);
  vcl::DataGrid* products = book.GridEh_cp;
  const int number = products->FindColumn("car_xh"), name = products->FindColumn("pjmc");
  const int remark = products->FindColumn("bzsm");
  EXPECT_EQ(products->Model()->headerData(number, Qt::Horizontal, Qt::DisplayRole).toString(), "序号");
  auto shown = [&](int column) {
    QStringList out;
    for (int r = 0; r < products->Model()->rowCount(); ++r) out << products->Model()->DisplayText(r, column);
    return out;
  };
  EXPECT_EQ(shown(number), QStringList({"1", "2"}));
  EXPECT_EQ(shown(remark), QStringList({"车主自带蜡", "车主自带蜡"}));
  EXPECT_EQ(products->FooterText(number), "2");
  const QStringList before = shown(name);
  book.PageControl1->setCurrentIndex(2);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&book));
  const QRect title = QRect(products->horizontalHeader()->sectionViewportPosition(name), 0,
                            products->horizontalHeader()->sectionSize(name), products->horizontalHeader()->height());
  QTest::mouseClick(products->horizontalHeader()->viewport(), Qt::LeftButton, {}, title.center());
  QTest::mouseClick(products->horizontalHeader()->viewport(), Qt::LeftButton, {}, title.center());
  ASSERT_NE(shown(name), before) << "sorted by name";
  EXPECT_EQ(shown(number), QStringList({"1", "2"}));
  book.PageControl1->setCurrentIndex(3);
  EXPECT_EQ(book.Lgz1->text(), "￥50.00");
  EXPECT_EQ(book.Lgz3->text(), "￥30.00");

  // The expiry edit: unticked clears the date; the list keeps its filter.
  QTest::mouseClick(book.R_2, Qt::LeftButton);
  BookExpiryForm edit(&book);
  edit.EditId = book.Query_list.FieldByName("id").AsString().toLongLong();
  edit.xsrq.tick->setChecked(false);
  edit.bz->setText("延期");
  edit.Save();
  EXPECT_EQ(One("select yxrq || '/' || sel_qx || '/' || bz from CustomerMember_ServiceList where up_dm = 'S1'"), "/0/延期");
  EXPECT_EQ(book.Query_list.RecordCount(), 1);

  // A member without any of it shows nothing but zeros.
  MemberBookForm empty;
  empty.MemberCode = "Z8002";
  empty.L_cardcode->setText("8002");
  empty.Prepare();
  for (QLabel* l : {empty.L_kyye, empty.L_qcye, empty.L_czze, empty.L_zsze, empty.L_xfze, empty.L_ye, empty.L_wcz})
    EXPECT_EQ(l->text(), "￥0.00") << l->objectName().toStdString();
}

// Stands in for an opener of the picker: the boxes its tag names, a save button and F11.
class FakeOpener : public QWidget {
 public:
  FakeOpener(const QString& formVariable, const QStringList& boxes, bool comboPlate = false) {
    setObjectName(formVariable);
    for (const QString& b : boxes) {
      QWidget* w = (comboPlate && b == "khmc") ? static_cast<QWidget*>(new QComboBox(this)) : new QLineEdit(this);
      w->setObjectName(b);
    }
    auto* save = new QPushButton(this);
    save->setObjectName("Btn_save");
    save->setEnabled(false);
    show();
  }
  QString Text(const QString& box) const {
    if (auto* c = findChild<QComboBox*>(box)) {
      QStringList items;
      for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
      return items.join(",");
    }
    if (auto* e = findChild<QLineEdit*>(box)) return e->text();
    return property(box.toUtf8().constData()).toString();
  }
};

TEST_P(MemberFormsTest, ThePickerWritesEachOpenerItsOwnBoxes) {
  const qlonglong g = AddMember("8001", "苏A1", "kyjf = 12.5");
  conn().Exec("insert into RepairCustomer_Mx (glid, cphm) values (:g, '苏B2'), (:g, '苏A9')", {{"g", g}});
  conn().Exec("update CustomerMember set khlb_xs = 'B' where GuestId = :g", {{"g", g}});
  struct Case {
    QString tag, form;
    QStringList boxes;
    QStringList expected;  // box=value (a field without a box: the opener's property)
    bool comboPlate = false;
    bool enablesSave = false;
  } cases[] = {
      {"Form_xs_xsd_pos", "Form_xs_xsd_pos_kd", {"khmc", "kbh"},
       {"khmc=苏A1,苏A9,苏B2", "kbh=8001", "MemberCode=Z8001", "MemberGuestId=" + QString::number(g),
        "MemberPriceLevel=B"},
       true, true},
      {"Form_xs_xsd_pos_zhyk", "Form_xs_xsd_pos_zhyk", {"khmc", "kbh"},
       {"khmc=苏A1,苏A9,苏B2", "kbh=8001", "MemberCode=Z8001", "MemberGuestId=" + QString::number(g),
        "MemberPriceLevel=B"},
       true},
      {"Form_khgl_khda_cz_lr", "Form_khgl_khda_cz_lr", {"cphm", "kbh"}, {"cphm=苏A1", "kbh=8001", "MemberCode=Z8001"},
       false, true},
      {"Form_khgl_khda_jf", "Form_khgl_khda_jf", {"cphm", "kbh", "kyjf"},
       {"cphm=苏A1", "kbh=8001", "kyjf=12.5", "MemberCode=Z8001"}, false, true},
      {"Form_khgl_khda_fw_kccx", "Form_khgl_khda_fw_kccx", {"K_xm", "K_kbh"}, {"K_xm=苏A1", "K_kbh=8001", "MemberCode=Z8001"}},
      {"Form_khgl_khda_cz_kccx", "Form_khgl_khda_cz_kccx", {"K_xm", "K_kbh"}, {"K_xm=苏A1", "K_kbh=8001", "MemberCode=Z8001"}},
      {"Form_khgl_khda_reserve", "Form_khgl_khda_reserve", {"khmc"}, {"khmc=苏A1"}},
      {"Form_khgl_khda_reserve_tx", "Form_khgl_khda_reserve_tx", {"khmc"}, {"khmc=苏A1"}},
      {"Form_khgl_khda_reserve_add", "Form_khgl_khda_reserve_add", {"khmc", "lxdh"},
       {"khmc=苏A1", "lxdh=1398001", "MemberCard=8001", "MemberCode=Z8001"}},
      {"NO_SUCH_TAG", "Form_khgl_khda_reserve", {"khmc"}, {"khmc="}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag.toStdString());
    FakeOpener opener(c.form, c.boxes, c.comboPlate);
    MemberPicker picker(&opener);
    picker.CallerTag = c.tag;
    EXPECT_FALSE(picker.Select()) << "never searched: nothing to pick";
    Type(picker.khmc, "SA1");  // initials, fuzzy; each keystroke searches
    ASSERT_TRUE(picker.Select()) << "the picker closes, whatever the tag";
    QStringList got;
    for (const QString& e : c.expected) got << e.section('=', 0, 0) + "=" + opener.Text(e.section('=', 0, 0));
    EXPECT_EQ(got, c.expected);
    EXPECT_EQ(opener.findChild<QPushButton*>("Btn_save")->isEnabled(), c.enablesSave);
  }
}

TEST_P(MemberFormsTest, TheQuickCheckoutGetsTheNewestCountedCardOfItsItemOrSaysThereIsNone) {
  const qlonglong g = AddMember("8001", "苏A1");
  conn().Exec("insert into RepairCustomer_Mx (glid, cphm) values (:g, '苏B2')", {{"g", g}});
  conn().Exec("insert into ServiceItems (up_dm, xmmc) values ('X1', '洗车'), ('X2', '打蜡')");
  conn().Exec("insert into CustomerMember_ServiceList (up_dm, updm_khid, updm_xmid, czcs, sycs, yxrq, taocan_mc) values "
              "('S1', 'Z8001', 'X1', 5, 2, '2011-06-30', ''), ('S2', 'Z8001', 'X1', 10, 7, '2011-12-31', '套餐A'), "
              "('S3', 'Z8001', 'X2', 3, 0, '', '')");
  struct Case {
    QString item;
    QStringList expected;
  } cases[] = {
      {"X1", {"khmc=苏A1,苏B2", "kbh=8001", "xmmc_cs=洗车/10次 (套餐A)", "yxrq=2011-12-31", "cs=7", "L_sm=",
              "ServiceListCode=S2", "MemberCode=Z8001"}},
      {"X2", {"khmc=", "kbh=", "xmmc_cs=", "yxrq=", "cs=0", "zcs=1", "L_sm=[会员卡号]8001的次数项目[打蜡]不存在！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item.toStdString());
    FakeOpener opener("Form_xs_xsd_pos_kd_sk", {"khmc", "kbh", "xmmc", "xmmc_cs", "yxrq", "cs", "zcs", "L_sm"}, true);
    opener.setProperty("ServiceItemId", c.item);
    opener.findChild<QLineEdit*>("xmmc")->setText(c.item == "X1" ? "洗车" : "打蜡");
    MemberPicker picker(&opener);
    picker.CallerTag = "Form_xs_xsd_pos_kd_sk";
    Type(picker.kh, "8001");
    ASSERT_TRUE(picker.Select());
    QStringList got;
    for (const QString& e : c.expected) got << e.section('=', 0, 0) + "=" + opener.Text(e.section('=', 0, 0));
    EXPECT_EQ(got, c.expected);
  }
}

TEST_P(MemberFormsTest, ThePickerListsTheInternalMemberOnlyOnARefreshOfAnEmptyList) {
  AddMember("8001", "苏A1");
  conn().Exec("update CustomerMember set up_dm = 'A0'");
  AddMember("8002", "苏A2");
  MemberPicker picker;
  picker.show();
  Type(picker.khmc, "苏A");
  EXPECT_EQ(picker.Query_khda.RecordCount(), 1);
  QTest::mouseClick(picker.Btn_qk, Qt::LeftButton);
  EXPECT_EQ(picker.Query_khda.RecordCount(), 0);
  picker.car_fresh();
  EXPECT_EQ(picker.Query_khda.RecordCount(), 2);
}

// A card number typed over the one looked up, and F1 pressed in the box: the top-up and the
// exchange are for the card typed, its balance or points and its member's history row, not
// split between the two members.
TEST_P(MemberFormsTest, ACardNumberTypedOverTheLoadedOneIsLookedUpBeforeTheSave) {
  AddMember("8001", "苏A1", "qcjf = 50, kyjf = 50");
  AddMember("8002", "苏A2", "qcjf = 40, kyjf = 40");
  {
    TopUpForm f(TopUpWindow::Counter);
    ASSERT_NO_FATAL_FAILURE(ShowAndLookUp(f, "8001"));
    ASSERT_EQ(f.cphm->text(), "苏A1");
    Type(f.czcs2, "100");
    Type(f.B_rmb, "100");
    TypeOver(f.kbh, "8002");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::keyClick(f.kbh, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要充值吗？", "充值成功，确定要打印吗？"}));
  }
  EXPECT_EQ(Money("select yck from CustomerMember where kh = '8001'"), Decimal(0));
  EXPECT_EQ(Money("select yck from CustomerMember where kh = '8002'"), Decimal(100));
  EXPECT_EQ(One("select updm_khid from CustomerMember_Money"), "Z8002");
  EXPECT_EQ(One("select updm_khid from Sales_Bill_History"), "Z8002");
  {
    PointsExchangeForm f;
    ASSERT_NO_FATAL_FAILURE(ShowAndLookUp(f, "8001"));
    ASSERT_EQ(f.kyjf->text(), "50");
    Type(f.czcs2, "45");  // more than 8002 holds
    TypeOver(f.kbh, "8002");
    {
      vcl::ScopedMessageAnswers answers;
      QTest::keyClick(f.kbh, Qt::Key_F1);
      EXPECT_EQ(answers.Texts(), QStringList{"【兑换积分】不能大于【可兑积分】！"});
    }
    EXPECT_EQ(f.cphm->text(), "苏A2");
    EXPECT_EQ(f.kyjf->text(), "40");
    Type(f.czcs2, "30");
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::No};
    QTest::keyClick(f.czcs2, Qt::Key_F1);
    EXPECT_EQ(answers.Texts(), (QStringList{"您确定要兑换吗？", "兑换成功,确定要打印吗？"}));
  }
  EXPECT_EQ(Money("select kyjf from CustomerMember where kh = '8001'"), Decimal(50));
  EXPECT_EQ(Money("select kyjf from CustomerMember where kh = '8002'"), Decimal(10));
  EXPECT_EQ(One("select updm_khid from CustomerMember_Credit"), "Z8002");
}

// The card shown was replaced on another workstation before F1: the exchange says so,
// spends nothing and asks for the member again.
TEST_P(MemberFormsTest, AnExchangeOnACardReplacedMeanwhileSaysSoAndLoadsNothing) {
  AddMember("8001", "苏A1", "qcjf = 50, kyjf = 50");
  PointsExchangeForm f;
  f.show();
  Type(f.kbh, "8001");
  ASSERT_TRUE(f.LookUpCardNo());
  EXPECT_EQ(f.kyjf->text(), "50");
  conn().Exec("update CustomerMember set kh = '8002'");  // the other station's replacement
  Type(f.czcs2, "30");
  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes, vcl::MsgResult::Ok};
  EXPECT_FALSE(f.Save());
  EXPECT_EQ(answers.Texts(), (QStringList{"您确定要兑换吗？", CardGoneText("8001")}));
  EXPECT_TRUE(f.MemberCode.isEmpty());
  EXPECT_TRUE(f.cphm->text().isEmpty());
  EXPECT_TRUE(f.Btn_save->isEnabled());
  EXPECT_EQ(One("select count(*) from CustomerMember_Credit"), "0");
  EXPECT_EQ(Money("select kyjf from CustomerMember"), Decimal(50));
}

// The member file's delete asked while another workstation tops the card up: the member
// with its new stored value stays, and the clerk is told why.
TEST_P(MemberFormsTest, ADeleteAnsweredAfterATopUpElsewhereKeepsTheMemberAndItsMoney) {
  AddMember("8005", "苏A5");
  MemberFileForm file;
  file.show();
  ASSERT_EQ(file.Query_khda.RecordCount(), 1);
  file.SelectRow(0);

  vcl::Connection other;
  other.Open(db_->Params());
  QStringList shown;
  const vcl::MessageAnswerProvider previous =
      vcl::SetMessageAnswerProvider([&](const vcl::MessageRecord& m) {
        shown << m.text;
        if (m.text == "您确定要删除此条档案吗？") {
          TopUpInput in;
          in.memberCode = "Z8005";
          in.cardNo = "8005";
          in.date = "2011-01-05";
          in.paid = 100;
          in.cash = 100;
          SaveTopUp(other, in);  // while the question is up
          return vcl::MsgResult::Yes;
        }
        return vcl::MsgResult::Ok;
      });
  QTest::mouseClick(file.Btn_sc, Qt::LeftButton);
  vcl::SetMessageAnswerProvider(previous);
  EXPECT_EQ(shown, QStringList({"您确定要删除此条档案吗？", "本会员档案已发生充值业务，不能删除！"}));
  EXPECT_EQ(One("select count(*) from CustomerMember where kh = '8005'"), "1");
  EXPECT_EQ(Money("select yck from CustomerMember where kh = '8005'"), Decimal(100));
  EXPECT_EQ(file.Query_khda.RecordCount(), 1);
}

// The member file left open while another workstation replaces the member's card: its card
// replacement (F7) and its edit, opened on the stale row, write no old card number, serial
// or card history back over the new card, and say why; an edit of a member deleted there
// since says so too rather than pretending to save.
TEST_P(MemberFormsTest, WindowsOfAMemberChangedElsewhereWriteNothingOverIt) {
  const qlonglong guest = AddMember("8001", "苏A1");
  MemberFileForm file;
  file.show();
  ASSERT_EQ(file.Query_khda.RecordCount(), 1);
  file.SelectRow(0);
  const auto elsewhere = [&](const std::function<void(vcl::Connection&)>& work) {
    const auto failures = vcl::testing::RunStations(*db_, GetParam(), 1, [&](vcl::Connection& b, int) { work(b); });
    ASSERT_EQ(failures, std::vector<std::string>{""});
  };
  elsewhere([&](vcl::Connection& b) {
    if (const QString r = ReplaceMemberCard(b, guest, "8001", "8002", ""); !r.isEmpty())
      throw std::runtime_error(r.toStdString());
  });
  const QString replaced = CardReplacedElsewhereText("8002");

  // F7, a new number typed and F1.
  QStringList shown;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<CardReplaceForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ykh->text(), "8001");
    QTest::keyClicks(f->kh, "8003");
    vcl::ScopedMessageAnswers answers;
    QTest::keyClick(f->kh, Qt::Key_F1);
    shown = answers.Texts();
    QTest::keyClick(f->kh, Qt::Key_Escape);
  });
  file.GridEh_khda->setFocus();
  QTest::keyClick(file.GridEh_khda, Qt::Key_F7);
  EXPECT_EQ(shown, QStringList{replaced});

  // The edit (Enter on the row): a new phone typed and F1; Esc then leaves it unsaved.
  const auto editPhone = [&] {
    QStringList texts;
    QTimer::singleShot(0, [&] {
      auto* f = qobject_cast<MemberEntryForm*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      f->lxdh->setFocus();
      Type(f->lxdh, "13912345678");
      {
        vcl::ScopedMessageAnswers answers;
        QTest::keyClick(f->lxdh, Qt::Key_F1);
        texts = answers.Texts();
      }
      vcl::ScopedMessageAnswers leave{vcl::MsgResult::No};
      QTest::keyClick(f->lxdh, Qt::Key_Escape);
      if (f->isVisible()) f->reject();
    });
    file.GridEh_khda->setFocus();
    QTest::keyClick(file.GridEh_khda, Qt::Key_Return);
    return texts;
  };
  EXPECT_EQ(editPhone(), QStringList{replaced});
  EXPECT_EQ(One("select kh || '/' || lxdh || '/' || bz from CustomerMember"), "8002/1398001/ 换卡原卡号：8001");

  elsewhere([&](vcl::Connection& b) { b.Exec("delete from CustomerMember where GuestId = :g", {{"g", guest}}); });
  EXPECT_EQ(editPhone(), QStringList{kMemberEditGoneText});
  EXPECT_EQ(One("select count(*) from CustomerMember"), "0");
}

// The member file left open while another workstation deletes the member: its delete
// button and card replacement (F7) used on its row change nobody else's data, and the
// replacement says why it wrote nothing.
TEST_P(MemberFormsTest, AStaleFileRowOfAMemberDeletedElsewhereTouchesNoOtherData) {
  const qlonglong gone = AddMember("8006", "苏A6");
  // Pending bills: one of the member's card, one made without a card.
  conn().Exec("insert into Sales (car_code, M_kh) values ('LD-1', '8006'), ('LD-2', '')");
  MemberFileForm file;
  file.show();
  ASSERT_EQ(file.Query_khda.RecordCount(), 1);
  file.SelectRow(0);
  vcl::Connection other;
  other.Open(db_->Params());
  ASSERT_EQ(DeleteMember(other, gone), "");
  ASSERT_EQ(One("select count(*) from Sales where car_code = 'LD-1'"), "0");

  // F7: the replacement dialog opens on the row; a new number typed and saved.
  QStringList replacement;
  bool stillOpen = false;
  QTimer::singleShot(0, [&] {
    auto* f = qobject_cast<CardReplaceForm*>(QApplication::activeModalWidget());
    ASSERT_NE(f, nullptr);
    QTest::keyClicks(f->kh, "8096");
    vcl::ScopedMessageAnswers answers;
    QTest::mouseClick(f->Btn_save, Qt::LeftButton);
    replacement = answers.Texts();
    stillOpen = f->isVisible();
    QTest::keyClick(f->kh, Qt::Key_Escape);
  });
  file.GridEh_khda->setFocus();
  QTest::keyClick(file.GridEh_khda, Qt::Key_F7);
  EXPECT_EQ(replacement, QStringList{kMemberGoneText});
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(One("select count(*) from CustomerMember"), "0");
  ASSERT_EQ(file.Query_khda.RecordCount(), 1) << "the gone member's row is still shown";

  vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
  QTest::mouseClick(file.Btn_sc, Qt::LeftButton);
  EXPECT_EQ(answers.Texts(), QStringList{"您确定要删除此条档案吗？"});
  EXPECT_EQ(One("select count(*) from Sales where car_code = 'LD-2'"), "1") << "a bill made without a card stays";
  EXPECT_EQ(file.Query_khda.RecordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Engines, MemberFormsTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::khgl
