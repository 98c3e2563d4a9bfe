/*
 * Checks how a right is looked up in a user's rights text, how the catalogue of boxes is turned
 * into such a text, and how widgets and actions respond to it. The rights are comma-joined tokens
 * such as *qx20@. The widget case must fill the shared login record before it calls the setters,
 * which judge by it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>

#include "dealer/rights.h"
#include "dealer/session.h"
#include "vcl/testing/app.h"

namespace {

using dealer::HoldsRight;

TEST(RightsTokens, ContainmentWithoutCase) {
  struct Case {
    const char* rights;
    const char* right;
    bool held;
  };
  // The end of a token must match but its start need not: *qx10@ does not grant qx1, while *qx273@
  // grants 273.
  const Case cases[] = {
      {"*qx2@,*qx20@", "qx2", true},   {"*qx2@,*qx20@", "qx20", true}, {"*qx2@,*qx20@", "qx200", false},
      {"*QX2@", "qx2", true},          {"*qx10@,*qx21@,*qx100@", "qx1", false},
      {"", "qx1", false},              {"*qx273@", "*qx273@", true},  {"*qx273@", "273", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsRight(c.rights, c.right), c.held) << c.rights << " " << c.right;
}

TEST(RightsCatalogue, SevenHundredTwoDistinctRightsOnThirteenPages) {
  QSet<int> numbers;
  int pages = 0, hidden = 0;
  for (const auto& b : dealer::RightsCatalogue()) {
    // Boxes without a positive number carry no right, so they are left out of the duplicate check
    // and the total.
    if (b.number > 0) { EXPECT_FALSE(numbers.contains(b.number)) << b.number; }
    if (b.number > 0) numbers.insert(b.number);
    pages += b.kind == dealer::RightBox::Page;
    hidden += b.kind == dealer::RightBox::Hidden;
  }
  EXPECT_EQ(numbers.size(), 702);
  EXPECT_EQ(pages, 13);
  EXPECT_EQ(hidden, 3);
  const QString all = dealer::AllRightsText();
  EXPECT_TRUE(all.startsWith("*qx4001@,*qx1@,*qx19@,*qx20@"));
  EXPECT_FALSE(all.endsWith(","));
  EXPECT_TRUE(HoldsRight(all, "qx905"));  // hidden boxes are granted too
  EXPECT_EQ(dealer::RightsText({20, 2}), "*qx20@,*qx2@");  // screen order, not the given order
  EXPECT_EQ(dealer::RightsText({}), "");
}

TEST(RightsTests, ButtonsAndItemsFollowTheUsersRights) {
  dealer::MutableLogin().CurUserRights = "*qx116@";
  QPushButton held, missing;
  QAction heldItem(nullptr), missingItem(nullptr), menu(nullptr);
  missingItem.setEnabled(false);
  dealer::SetBitBtnRight(&held, &heldItem, "qx116");
  dealer::SetBitBtnRight(&missing, &missingItem, "qx117");
  EXPECT_TRUE(held.isEnabled());
  EXPECT_TRUE(heldItem.isEnabled());
  EXPECT_FALSE(missing.isEnabled());
  EXPECT_FALSE(missingItem.isEnabled());
  // A held right never enables a button again.
  dealer::SetSpeedButtonRight(&missing, &missingItem, "qx116");
  EXPECT_FALSE(missing.isEnabled());
  // The action follows the right both ways, unlike the button.
  EXPECT_TRUE(missingItem.isEnabled());

  dealer::SetMenuRight(&menu, "qx340");
  EXPECT_FALSE(menu.isEnabled());
  dealer::SetMenuRight(&menu, "qx116");
  EXPECT_TRUE(menu.isEnabled());

  QWidget box;
  // The second button makes the pair exclusive, and Qt ignores a plain setChecked(false) on the
  // checked button of such a group. Without b, clearing a would prove much less.
  QRadioButton a("a", &box), b("b", &box);
  a.setChecked(true);
  dealer::SetRadioButtonRight(&a, nullptr, "qx999");
  EXPECT_FALSE(a.isChecked());
  EXPECT_FALSE(a.isEnabled());
}

}  // namespace
