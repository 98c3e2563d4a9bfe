// 退结 of an order paid from a member card, through the repair history and the repair
// receivables history windows: the order is reopened only once the card's receipt is
// cancelled, which gives the card its money back, once; a window that listed the order
// before another station reopened it, or took the rest from the card, is refused and told.
// On both engines.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "dealer/cwgl/history.h"
#include "dealer/repair/history.h"
#include "dealer/repair/history_forms.h"
#include "repair_fixture.h"
#include "vcl/testing/click.h"
#include "vcl/testing/stations.h"

namespace dealer::repair {
namespace {
using testing::StandInOrder;

const QString kNotSettled = QStringLiteral("该单据不是已结算状态，不能退结！");

class ReopenCardTest : public testing::RepairTest {
 protected:
  // An order of 100.00 labour.
  StandInOrder Order100() {
    StandInOrder o = Order();
    Labour(o, 1, 100);
    return o;
  }
  // The settlement request of the rest of `o` from the card K001, as its window sends it.
  SettleRequest CardRest(const StandInOrder& o) {
    SettleRequest r = Request(o, Head("京A12345", "充值卡"));
    r.collectedNow = 100;
    r.cardNo = "K001";
    r.password = "1234";
    return r;
  }
  QString State(const QString& code) { return Text("select car_bs from Repair where car_code = :c", code); }
  // The settled orders, listed by F1 in the history window.
  void Listed(TForm_wx_wxd_lscx& h) {
    h.Mode = HistoryModeFor("settled");
    h.FormShow();
    h.show();
    h.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    ASSERT_EQ(h.Query_dh.RecordCount(), 1);
  }
  // 退结 clicked, every question answered yes: what the window said.
  QStringList ClickReopen(TForm_wx_wxd_lscx& h) {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    EXPECT_TRUE(h.Btn_tj->isEnabled());
    vcl::testing::Click(h.Btn_tj);
    return answers.Texts();
  }
  QString Question(const QString& code) {
    return "当前单据 [京A12345] [" + code + "]\r单据退结后将回到 [修改未结算] 状态\r\r您确定要退结该维修单？";
  }
};

TEST_P(ReopenCardTest, ACardPaidOrderReopensOnceItsReceiptIsCancelledAndTheCardHasItsMoneyBack) {
  const StandInOrder o = Order100();
  SettleFromCard(conn(), o, 100);
  ASSERT_EQ(Card(), Decimal(400));
  TForm_wx_wxd_lscx h;
  Listed(h);
  // Paid from the card: refused without a question, nothing changed.
  EXPECT_EQ(ClickReopen(h), QStringList{kReopenCardPaid});
  EXPECT_EQ(State(o.code), "2");
  EXPECT_EQ(Card(), Decimal(400));

  // The receipt cancelled in the receivables history (F2) gives the card what it paid.
  cwgl::TForm_cwgl_wx_ysk_ls receipts;
  receipts.CallerTag = "Form_wx_wxd";
  receipts.FilterBillCode = o.code;
  receipts.Prepare();
  receipts.show();
  receipts.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&receipts));
  ASSERT_EQ(receipts.Query_ls.RecordCount(), 1);
  {
    vcl::ScopedMessageAnswers answers{vcl::MsgResult::Yes};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_EQ(answers.Texts().size(), 1);
  }
  EXPECT_EQ(receipts.Query_ls.RecordCount(), 0);
  EXPECT_EQ(Card(), Decimal(500));
  EXPECT_EQ(Text("select card_kbh from Repair where car_code = :c", o.code), "");
  EXPECT_EQ(Dec("select card_scye from Repair where car_code = :c", o.code), Decimal(0));
  EXPECT_EQ(Dec("select card_bcye from Repair where car_code = :c", o.code), Decimal(0));
  EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", o.code), Decimal(100));

  // Listed afresh, the order reopens; the card gets nothing more.
  h.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
  ASSERT_EQ(h.Query_dh.RecordCount(), 1);
  EXPECT_EQ(ClickReopen(h), QStringList{Question(o.code)});
  EXPECT_EQ(State(o.code), "3");
  EXPECT_EQ(Card(), Decimal(500));
  EXPECT_EQ(Dec("select W_sqje from Repair where car_code = :c", o.code), Decimal(100));
}

// Two stations cancel the card's receipt and reopen the order at once: the card gets its
// money back once, and the order is reopened once.
TEST_P(ReopenCardTest, TwoStationsCancellingTheReceiptAndReopeningAtOnceGiveTheMoneyBackOnce) {
  const StandInOrder o = Order100();
  SettleFromCard(conn(), o, 100);
  const qlonglong receipt = Dec("select id from Repair_M_History where car_code = :c", o.code).ToDouble();
  const qlonglong id = Dec("select id from Repair where car_code = :c", o.code).ToDouble();
  std::atomic<int> cancelled{0}, reopened{0};
  const auto failures = vcl::testing::RunStations(*db_, GetParam(), 2, [&](vcl::Connection& c, int) {
    if (cwgl::TryCancelSettlement(c, cwgl::Ledger::Repair, receipt).cancelled) ++cancelled;
    const std::optional<QString> refused = ReopenOrder(c, id);
    if (!refused)
      ++reopened;
    else if (*refused != kNotSettled)
      throw std::runtime_error(refused->toStdString());
  });
  EXPECT_EQ(failures, std::vector<std::string>(2));
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(reopened, 1);
  EXPECT_EQ(Card(), Decimal(500));
  EXPECT_EQ(State(o.code), "3");
  EXPECT_EQ(Dec("select W_sfje from Repair where car_code = :c", o.code), Decimal(0));
}

// The window listed the order settled and unpaid from the card. Another station reopened it
// since, or took the rest from the card (committed, or still writing when 退结 is clicked):
// 退结 is refused and told, and the order and the card stay as the other station left them.
TEST_P(ReopenCardTest, AStaleWindowIsToldWhenTheOrderWasReopenedOrPaidFromTheCardElsewhere) {
  vcl::Connection other;
  other.Open(db_->Params());
  enum Elsewhere { Reopened, CardPaid, CardPaying };
  for (const Elsewhere elsewhere : {Reopened, CardPaid, CardPaying}) {
    SCOPED_TRACE(elsewhere == Reopened ? "reopened" : elsewhere == CardPaid ? "card paid" : "card paying");
    const StandInOrder o = Order100();
    ASSERT_FALSE(SettleOrder(conn(), Request(o, Head("京A12345", "挂账")), actor).refused);
    const Decimal before = Card();
    TForm_wx_wxd_lscx h;
    Listed(h);
    QStringList told;
    if (elsewhere == Reopened) {
      ASSERT_EQ(ReopenOrder(other, Dec("select id from Repair where car_code = :c", o.code).ToDouble()),
                std::nullopt);
      told = ClickReopen(h);
    } else if (elsewhere == CardPaid) {
      ASSERT_FALSE(SettleOrder(other, CardRest(o), actor).refused);
      told = ClickReopen(h);
    } else {
      const SettleRequest r = CardRest(o);
      bool paid = false;
      vcl::testing::WriteUnderWay paying(*db_, GetParam(), [&](vcl::Connection& c) {
        paid = !SettleOrder(c, r, actor).refused;
      });
      told = ClickReopen(h);
      ASSERT_EQ(paying.Finish(), "");
      ASSERT_TRUE(paid);
    }
    if (elsewhere == Reopened) {
      EXPECT_EQ(told, QStringList({Question(o.code), kNotSettled}));
      EXPECT_EQ(State(o.code), "3");
      EXPECT_EQ(Card(), before);
    } else {
      EXPECT_EQ(told, QStringList({Question(o.code), kReopenCardPaid}));
      EXPECT_EQ(Text("select car_bs || '|' || card_kbh from Repair where car_code = :c", o.code), "2|K001");
      EXPECT_EQ(Card(), Decimal(400));
      conn().Exec("update CustomerMember set yck = 500 where kh = 'K001'");
    }
    conn().Exec("delete from Repair where car_code = :c", {{"c", o.code}});  // out of the next list
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, ReopenCardTest, vcl::testing::BothEngines(), vcl::testing::EngineParamName);

}  // namespace
}  // namespace dealer::repair
