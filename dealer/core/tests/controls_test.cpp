/*
 * Checks a picture button that scales its picture and lifts it under the mouse, a combo box with
 * tickable items, and a row of print-choice buttons with function keys. The widgets are driven
 * with Qt events and calls, then read back through their geometry, texts and signals. No database
 * takes part.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QFrame>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

#include <QHBoxLayout>
#include <QPushButton>

#include "dealer/controls.h"
#include "vcl/forms.h"
#include "vcl/testing/app.h"

using dealer::TASActiveButton;
using dealer::TXSpaceMutiSelectComboBox;

TEST(PictureButtonTest, DrawingRectangle) {
  // With proportions kept, the smaller factor decides: 200x100 in 100x30 allows 0.5 by width but
  // 0.3 by height, giving 60x30. Stretching 50x30 into 105x105 uses 2.1 and gives 105x63. Without
  // stretch a picture is reduced but not enlarged.
  struct Case {
    QSize picture, client;
    bool stretch, proportional, center;
    QRect expected;
  } cases[] = {
      {{50, 30}, {105, 105}, false, true, false, {0, 0, 50, 30}},     // smaller: own size
      {{50, 30}, {105, 105}, true, true, false, {0, 0, 105, 63}},     // stretched, proportions kept
      {{210, 105}, {105, 105}, false, true, true, {0, 26, 105, 52}},  // shrunk and centred
      {{50, 30}, {105, 105}, true, false, false, {0, 0, 105, 105}},   // stretched to the client
      {{30, 60}, {105, 50}, true, true, false, {0, 0, 25, 50}},
      {{200, 100}, {100, 30}, false, true, false, {0, 0, 60, 30}},    // wide, limited by height
      {{50, 30}, {105, 105}, false, false, true, {27, 37, 50, 30}},
  };
  // Halves are cut off: 210x105 shrinks to 105x52, not 52.5, and centring puts it at (105 - 52) /
  // 2 = 26. The unscaled 50x30 lands at 27, 37 in the same way.
  for (const auto& c : cases) {
    TASActiveButton b;
    b.resize(c.client);
    QPixmap pic(c.picture);
    pic.fill(Qt::blue);
    b.SetPicture(pic);
    b.SetStretch(c.stretch);
    b.SetProportional(c.proportional);
    b.SetCenter(c.center);
    EXPECT_EQ(b.DestRect(), c.expected) << c.picture.width() << "x" << c.picture.height();
  }
}

TEST(PictureButtonTest, HoverLiftsAndReportsClicksWhileEnabled) {
  TASActiveButton b;
  EXPECT_EQ(b.size(), QSize(105, 105));
  EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
  QPixmap pic(50, 30);
  pic.fill(Qt::red);
  b.SetPicture(pic);
  b.SetCenter(true);
  QSignalSpy active(&b, &TASActiveButton::OnActiveChange);
  QSignalSpy clicks(&b, &TASActiveButton::OnClick);

  // Enter and leave are sent straight to the widget, so the result does not depend on where the
  // real pointer is.
  QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QApplication::sendEvent(&b, &enter);
  ASSERT_EQ(active.count(), 1);
  EXPECT_TRUE(active.at(0).at(0).toBool());
  // Hovering moves the picture 2 pixels left and up from its centred place, 27, 37 to 25, 35,
  // without changing its size.
  EXPECT_EQ(b.DestRect(), QRect(25, 35, 50, 30));
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&b, &leave);
  ASSERT_EQ(active.count(), 2);
  EXPECT_FALSE(active.at(1).at(0).toBool());
  EXPECT_EQ(b.DestRect(), QRect(27, 37, 50, 30));

  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 1);
  b.setEnabled(false);
  QTest::mouseClick(&b, Qt::LeftButton, {}, QPoint(10, 10));
  // Still 1: Qt does not deliver mouse clicks to a disabled widget.
  EXPECT_EQ(clicks.count(), 1);

  b.SetAutoSize(true);
  // Auto size drops the default 105x105 and takes the picture's own size.
  EXPECT_EQ(b.size(), QSize(50, 30));
}

namespace {
void ClickItem(QListWidget* list, int row) {
  // visualItemRect is in viewport coordinates, so the click has to go to the viewport and not to
  // the list widget.
  QRect r = list->visualItemRect(list->item(row));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
}
}  // namespace

TEST(MultiSelectComboTest, TicksBecomeTheTextAndSurviveReopening) {
  TXSpaceMutiSelectComboBox combo;
  combo.addItems({"销售", "退货", "调拨"});
  combo.resize(160, 24);
  combo.show();
  combo.showPopup();
  ASSERT_TRUE(combo.Popup()->isVisible());
  EXPECT_EQ(combo.Popup()->width(), 160);
  const int itemHeight = combo.CheckList()->sizeHintForRow(0);
  // Three rows plus 5 pixels; the horizontal scroll bar tested further down adds another 20.
  EXPECT_EQ(combo.Popup()->height(), 3 * itemHeight + 5);
  ClickItem(combo.CheckList(), 0);
  ClickItem(combo.CheckList(), 2);
  ClickItem(combo.CheckList(), 1);
  ClickItem(combo.CheckList(), 1);  // a second click unticks
  combo.Popup()->hide();            // losing activation closes the drop-down
  // The texts follow the order of the list, not of the clicks, and the item clicked twice is
  // missing.
  EXPECT_EQ(combo.Text(), "销售,调拨");
  EXPECT_EQ(combo.CheckedIndexes(), (QList<int>{0, 2}));

  // Opening again must rebuild the ticks from the earlier choice, including the item left
  // unticked.
  combo.showPopup();
  EXPECT_EQ(combo.CheckList()->item(0)->checkState(), Qt::Checked);
  EXPECT_EQ(combo.CheckList()->item(1)->checkState(), Qt::Unchecked);
  EXPECT_EQ(combo.CheckList()->item(2)->checkState(), Qt::Checked);
  combo.DeselectAll();
  // The text is read after the drop-down has closed, as in the other steps here.
  combo.hidePopup();
  EXPECT_EQ(combo.Text(), "");

  combo.HorzScrollBar = true;
  combo.showPopup();
  EXPECT_EQ(combo.Popup()->height(), 3 * itemHeight + 5 + 20);
  combo.SelectAll();
  combo.hidePopup();
  EXPECT_EQ(combo.Text(), "销售,退货,调拨");
}

TEST(MultiSelectComboTest, ItemsAreCutAtTheSplitter) {
  struct Case {
    QString splitter;
    // Blanks at the ends go first: cutting "  02 转账 " at its first blank would otherwise leave
    // nothing. An item without the splitter, or an empty splitter, gives the whole trimmed text.
    QString text;
  } cases[] = {{" ", "01,02,现金"}, {"-", "01 现金,02 转账,现金"}, {"", "01 现金,02 转账,现金"}};
  for (const auto& c : cases) {
    TXSpaceMutiSelectComboBox combo;
    combo.addItems({"01 现金", "  02 转账 ", "现金"});
    combo.SplitterFlag = c.splitter;
    // The indexes are out of order and 7 lies beyond the three items; the result comes in list
    // order and 7 is ignored.
    combo.SetCheckedIndexes({2, 0, 1, 7});
    EXPECT_EQ(combo.Text(), c.text) << c.splitter.toStdString();
  }
}

TEST(PrintChoiceTest, ButtonsCarryTheVerbTheirKeysAndCancelRejects) {
  vcl::Form form;
  auto* lay = new QHBoxLayout(&form);
  const auto b = dealer::AddPrintChoiceButtons(&form, lay, QStringLiteral("出库"));
  const char* names[] = {"Btn_1", "Btn_2", "Btn_3", "Btn_4"};
  const QString texts[] = {"出库打印", "出库打印预览", "出库不打印", "取消返回"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(form.findChild<QPushButton*>(names[i]), b[i]);
    EXPECT_EQ(b[i]->text(), texts[i]);
    EXPECT_EQ(lay->indexOf(b[i]), i);
    // Qt makes buttons in a dialog auto-default, so Enter would press the focused one; that is
    // switched off here.
    EXPECT_FALSE(b[i]->autoDefault());
  }
  dealer::SetPrintChoiceVerb(b, QStringLiteral("保存"));
  EXPECT_EQ(b[0]->text(), "保存打印");
  EXPECT_EQ(b[1]->text(), "保存打印预览");
  EXPECT_EQ(b[2]->text(), "保存不打印");
  // The cancel button carries no verb, so its text survives the change.
  EXPECT_EQ(b[3]->text(), "取消返回");

  int pressed = 0;
  QObject::connect(b[1], &QPushButton::clicked, [&] { ++pressed; });
  form.show();
  form.activateWindow();
  // Shortcuts work only in the active window, so the keys must wait for this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  b[0]->setFocus();
  // Focus is on the first button, yet F2 presses the second, so the key acts as a shortcut and
  // does not depend on focus.
  QTest::keyClick(form.focusWidget(), Qt::Key_F2);
  EXPECT_EQ(pressed, 1);
  QTest::keyClick(form.focusWidget(), Qt::Key_F4);
  // F4 stands for the cancel button: the form closes and its result is Rejected.
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.result(), QDialog::Rejected);
}
