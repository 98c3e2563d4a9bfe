// Where the top-up receipt's payment lines stand and how long its page is.
#include <gtest/gtest.h>

#include "dealer/khgl/receipts.h"

namespace dealer::khgl {
namespace {

TEST(TopUpReceiptTest, ShownPaymentLinesPushThePrintTimeAndFooterDown) {
  struct Case {
    Decimal cash, card, account;
    bool receipt58;
    QStringList texts;
    int printTime, footer, lineValue;
  };
  // A payment of 0 takes no line. With n lines and a step of 20 (receipt58) or 22, the print time
  // stands n + 1 steps down, the footer n + 2, and lineValue is 2 x (n + 1): three payments at
  // step 20 give 80, 100 and 8; one at step 22 gives 44, 66 and 4.
  const Case cases[] = {
      {Decimal(100), Decimal(0), Decimal(0), true, {"[现金] 100.00"}, 40, 60, 4},
      {Decimal(50), Decimal::FromUnits(305000), Decimal(20), true,
       {"[现金] 50.00", "[信用卡] 30.50", "[挂帐] 20.00"}, 80, 100, 8},
      {Decimal(0), Decimal(0), Decimal(0), true, {}, 20, 40, 2},  // a bonus alone
      {Decimal(0), Decimal(0), Decimal(100), false, {"[挂帐] 100.00"}, 44, 66, 4},
  };
  for (const Case& c : cases) {
    const TopUpReceiptLayout l = LayoutTopUpPayments(c.cash, c.card, c.account, c.receipt58);
    QStringList texts;
    for (int i = 0; i < l.lines.size(); ++i) {
      texts << l.lines[i].text;
      EXPECT_EQ(l.lines[i].offset, (i + 1) * (c.receipt58 ? 20 : 22));
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(l.printTimeOffset, c.printTime);
    EXPECT_EQ(l.footerOffset, c.footer);
    EXPECT_EQ(l.lineValue, c.lineValue);
  }
}

TEST(TopUpReceiptTest, PageLengthAndStyle) {
  // FromUnits counts ten-thousandths, so 1393000 is 139.3 written as a whole number, just as
  // 305000 is the 30.50 paid by card above.
  EXPECT_EQ(TopUpPageLengthMm(1, 4, Decimal(25)), Decimal::FromUnits(1393000));  // 139.3 mm
  EXPECT_EQ(TopUpPageLengthMm(0, 2, Decimal(0)), Decimal(107));
  EXPECT_EQ(PointsPageLengthMm(Decimal(25)), Decimal(95));
  EXPECT_TRUE(UsesReceipt58("pos58小票打印"));
  EXPECT_FALSE(UsesReceipt58("A4打印"));
}

}  // namespace
}  // namespace dealer::khgl
