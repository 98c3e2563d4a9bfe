// The desktop-shortcut bar: layout, and what each answer stores.
#include <gtest/gtest.h>

#include <memory>

#include "dialogs/create_shortcut.h"
#include "dialogs_test_support.h"

namespace {

// Opens the shortcut bar on a fake host that counts the attempts and keeps each stored value. The
// first test checks the layout; the second sends three bars in turn through one host, so stored
// grows across them, from {0} after yes to {0, 0} after no, and stays at two after a plain close.
class Host : public IShortcutHost {
 public:
  int CreateDesktopShortcut() override {
    ++attempts;
    return made;
  }
  void SetNeedShowCreateShortCutTip(int show) override { stored.push_back(show); }
  // Read at each attempt, so a test can turn a failure into a success while the same bar is open.
  int made = 1;
  int attempts = 0;
  std::vector<int> stored;
};

std::unique_ptr<CDlgCreateShortCut> OpenBar(Host& host) {
  auto bar = std::make_unique<CDlgCreateShortCut>(nullptr, &host);
  EXPECT_NE(bar->Create(nullptr, L"bar", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
  dlgtest::Show(*bar);
  return bar;
}

}  // namespace

TEST(CreateShortCut, TheBarIsLaidOutAlongItsRightEdge) {
  dlgtest::UseDefaultSkin();
  Host host;
  auto bar = OpenBar(host);
  RECT wr{0, 0, 0, 0};
  GetWindowRect(bar->GetHWND(), &wr);
  EXPECT_EQ(wr.right - wr.left, 896);
  EXPECT_EQ(wr.bottom - wr.top, 40);
  EXPECT_EQ(dlgtest::PosOf(*bar, CDlgCreateShortCut::kClose).left, 896 - 30);
  EXPECT_EQ(dlgtest::PosOf(*bar, CDlgCreateShortCut::kClose).top, 10);
  // The places count back from the right edge: 896 - 350 = 546 here, and 866 for the close button.
  EXPECT_EQ(dlgtest::PosOf(*bar, CDlgCreateShortCut::kYes).left, 896 - 350);
  EXPECT_EQ(dlgtest::PosOf(*bar, CDlgCreateShortCut::kNo).top, 7);
  EXPECT_EQ(bar->GetControl(CDlgCreateShortCut::kText)->GetText(), L"为了方便您使用，是否为要为云盘创建快捷方式？");
  DestroyWindow(bar->GetHWND());
}

TEST(CreateShortCut, EachAnswerStoresWhatItShould) {
  dlgtest::UseDefaultSkin();
  Host host;
  host.made = 0;
  auto bar = OpenBar(host);
  dlgtest::Click(*bar, CDlgCreateShortCut::kYes);  // the shortcut failed: the bar stays and says so
  // Lets a posted close take effect, so that the window found open below has really stayed.
  Pump();
  EXPECT_EQ(host.attempts, 1);
  EXPECT_TRUE(host.stored.empty());
  EXPECT_TRUE(IsWindow(bar->GetHWND()));
  EXPECT_EQ(bar->GetControl(CDlgCreateShortCut::kText)->GetText(), L"快捷方式创建失败，请稍后重试。");
  host.made = 1;
  dlgtest::Click(*bar, CDlgCreateShortCut::kYes);
  EXPECT_TRUE(dlgtest::PumpUntilGone(bar->GetHWND()));
  EXPECT_EQ(host.stored, std::vector<int>{0});
  // The assignment frees the earlier bar, whose window is gone by then; the host and its record
  // carry on.
  bar = OpenBar(host);
  dlgtest::Click(*bar, CDlgCreateShortCut::kNo);
  EXPECT_TRUE(dlgtest::PumpUntilGone(bar->GetHWND()));
  EXPECT_EQ(host.stored, (std::vector<int>{0, 0}));
  bar = OpenBar(host);
  dlgtest::Click(*bar, CDlgCreateShortCut::kClose);
  EXPECT_TRUE(dlgtest::PumpUntilGone(bar->GetHWND()));
  EXPECT_EQ(host.stored.size(), 2u);  // closing stores nothing
}
