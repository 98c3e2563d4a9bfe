// The net-disk view's tool bar as it is drawn: where its buttons stand at the sizes the view
// is shown at, and what each of them draws.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "suite_roots.h"
#include "ui/button.h"
#include "ui_test_support.h"
#include "view_fixture.h"

namespace {

// The user's settings in a folder of the case's own (the roots come first).
class ToolBarHost : public INetDiskViewHost {
 public:
  ToolBarHost() { config.SetUser(L"bob"); }
  CUIConfig config;
  CUIConfig* UiConfig() override { return &config; }
  bool tree = true;  // false: the main window's tree stands in for the view's own
  bool ShowsFolderTree() override { return tree; }
};

class NetDiskToolBarTest : public netdisk_view_test::ViewFixture {
 protected:
  SuiteRoots roots;
  ToolBarHost host;
};

// The tool bar's row at the main window's default size (its own tree left out) and at the
// view's own size with the pane at its default width, every button shown: the file buttons from the left, side bar, sort and
// view from the right; no two shown buttons share a pixel, each stays inside the band, and
// each button's picture and text lie inside its own box.
TEST_F(NetDiskToolBarTest, TheToolBarsButtonsStandApartInsideTheirBoxesAtTheDefaultSize) {
  const struct {
    bool tree;
    int width;
  } cases[] = {{false, 737}, {true, 896}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    host.tree = c.tree;
    host.config.SetNetDiskLeftPaneExpand(1);  // at the pane's stored (default) width
    CreateView(host);
    MoveWindow(dlg->GetHWND(), 0, 0, c.width, 474, TRUE);
    dlgtest::PumpOnce();
    // As for one playable file selected, the reward tasks open.
    dlg->SetControlVisible(CDlgNetDisk::kBtnOpen, true);
    dlg->SetControlVisible(CDlgNetDisk::kBtnTasks, true);
    const int row[] = {CDlgNetDisk::kBtnUpload, CDlgNetDisk::kBtnNew,     CDlgNetDisk::kBtnDownload,
                       CDlgNetDisk::kBtnShare,  CDlgNetDisk::kBtnDelete,  CDlgNetDisk::kBtnOpen,
                       CDlgNetDisk::kBtnSideBar, CDlgNetDisk::kBtnSort,   CDlgNetDisk::kBtnView,
                       CDlgNetDisk::kBtnTasks};
    std::vector<std::pair<int, RECT>> shown;
    for (int id : row) {
      SCOPED_TRACE(id);
      auto* button = dynamic_cast<CUIButton*>(dlg->GetControl(id));
      ASSERT_NE(button, nullptr);
      ASSERT_TRUE(button->IsVisible());
      const RECT pos = button->GetPos();
      EXPECT_GE(pos.left, 0);
      EXPECT_LE(pos.right, c.width);
      EXPECT_GE(pos.top, 36);  // the tool bar's band, below the address row
      EXPECT_LE(pos.bottom, 66);
      const RECT icon = button->GetIconRect(), text = button->GetTextRect();
      EXPECT_NE(button->GetIcon().pImage, nullptr);
      for (const RECT& part : {icon, text}) {
        EXPECT_GE(part.left, 0);
        EXPECT_GE(part.top, 0);
        EXPECT_LE(part.right, pos.right - pos.left);
        EXPECT_LE(part.bottom, pos.bottom - pos.top);
        EXPECT_LT(part.left, part.right);
      }
      // Drawn alone on a white page, all the button draws (its background, picture and
      // text) stays in its box.
      const RECT ink = InkBox(c.width, 474, [&](HDC dc, const RECT& all) { button->DoPaint(dc, all); },
                              RECT{0, 0, c.width, 474}, 255);
      ASSERT_LT(ink.left, ink.right);
      EXPECT_GE(ink.left, pos.left);
      EXPECT_LE(ink.right, pos.right);
      EXPECT_GE(ink.top, pos.top);
      EXPECT_LE(ink.bottom, pos.bottom);
      shown.emplace_back(id, pos);
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j) {
        const RECT &a = shown[i].second, &b = shown[j].second;
        EXPECT_TRUE(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top)
            << shown[i].first << " and " << shown[j].first;
      }
    // The file buttons start right of the pane (3 in without one), a pixel apart.
    EXPECT_EQ(shown[0].second.left, c.tree ? 141 : 3);
    EXPECT_EQ(shown[1].second.left, shown[0].second.right + 1);
    EXPECT_EQ(shown[0].second.right - shown[0].second.left, 92);
    EXPECT_EQ(shown[1].second.right - shown[1].second.left, 72);
    EXPECT_EQ(shown[8].second.right, c.width - 3);
    DestroyWindow(dlg->GetHWND());
    dlg.reset();
  }
}

}  // namespace
