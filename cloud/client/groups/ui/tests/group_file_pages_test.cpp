// The file page's pages other than the list, against the cloud service stand-in: the loading
// page while a folder is fetched, the empty folder's guide and its "立即分享文件", the failure
// page and its "重新刷新".
#include <QColor>
#include <QImage>

#include <cstdlib>
#include <map>

#include "groups_ui/group_state_pages.h"
#include "groups_ui/group_upload_progress.h"
#include "ui/label.h"
#include "win/window.h"
#include "net_group_files_fixture.h"

using namespace net_group_test;
using skydesk::CGroupFilePageSheet;

namespace {

class GroupFilePagesTest : public NetGroupActionsTest {
 protected:
  CGroupFilePageSheet& Sheet() { return *files->PageSheet(); }
  bool SheetShows(int id) {
    CUIControl* control = Sheet().GetControl(id);
    return IsWindowVisible(Sheet().GetHWND()) && control != nullptr && control->IsVisible();
  }
  std::wstring Text(int id) { return std::wstring(Sheet().GetControl(id)->GetText().GetData()); }
  // The colour drawn at a point of a control of the sheet (its surface is the top window's).
  QColor Drawn(int id, int dx, int dy) {
    RECT at = Sheet().GetControl(id)->GetPos();
    const HWND top = GetAncestor(Sheet().GetHWND(), GA_ROOT);
    MapWindowPoints(Sheet().GetHWND(), top, reinterpret_cast<POINT*>(&at), 2);
    InvalidateRect(Sheet().GetHWND(), nullptr, FALSE);
    QImage surface;
    PumpUntil([&] {
      surface = win::SurfaceOf(top);
      return !surface.isNull();
    });
    return surface.isNull() ? QColor() : surface.pixelColor(at.left + dx, at.top + dy);
  }
  static bool IsWhite(QColor c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245; }
};

}  // namespace

TEST_F(GroupFilePagesTest, AnEmptyFolderShowsItsGuideWhoseButtonUploadsIntoIt) {
  ASSERT_TRUE(server().PutGroupFile("101", "/empty/", kMe));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NE(files->PageSheet(), nullptr);
  EXPECT_FALSE(IsWindowVisible(Sheet().GetHWND()));

  // While the folder is fetched: the loading page, its animation running, the list hidden.
  Type(L"我的共享群\\设计组<g 101>\\empty");
  ASSERT_EQ(files->Page(), CGroupFileListView::kPageLoading);
  EXPECT_TRUE(SheetShows(skydesk::kStateWaitText));
  EXPECT_TRUE(SheetShows(skydesk::kStateWaitIcon));
  EXPECT_TRUE(dynamic_cast<CUILabel*>(Sheet().GetControl(skydesk::kStateWaitIcon))->IsAnimating());
  EXPECT_EQ(Text(skydesk::kStateWaitText), L"正在刷新群文件列表，请稍候...");
  EXPECT_FALSE(SheetShows(CGroupFilePageSheet::kShare));
  EXPECT_FALSE(IsWindowVisible(files->List().GetSafeHwnd()));

  // Its listing has no rows: the guide, drawn with its picture, in place of the list.
  ASSERT_TRUE(PumpUntil([&] { return files->Page() == CGroupFileListView::kPageEmpty && groups.PendingCount() == 0; }));
  for (int id : {CGroupFilePageSheet::kGuidePicture, CGroupFilePageSheet::kGuideText, CGroupFilePageSheet::kShare})
    EXPECT_TRUE(SheetShows(id)) << id;
  EXPECT_FALSE(SheetShows(skydesk::kStateWaitText));
  EXPECT_FALSE(dynamic_cast<CUILabel*>(Sheet().GetControl(skydesk::kStateWaitIcon))->IsAnimating());
  EXPECT_FALSE(IsWindowVisible(files->List().GetSafeHwnd()));
  EXPECT_EQ(Text(CGroupFilePageSheet::kGuideText), L"立即把文件分享到群吧！");
  EXPECT_EQ(Text(CGroupFilePageSheet::kShare), L"立即分享文件");
  // The picture is centred over the text and the button, inside the page.
  RECT sheet{0, 0, 0, 0};
  GetClientRect(Sheet().GetHWND(), &sheet);
  const RECT picture = dlgtest::PosOf(Sheet(), CGroupFilePageSheet::kGuidePicture);
  const RECT share = dlgtest::PosOf(Sheet(), CGroupFilePageSheet::kShare);
  EXPECT_EQ(picture.right - picture.left, 159);
  EXPECT_LE(std::abs((picture.left + picture.right) - (share.left + share.right)), 2);
  EXPECT_GE(picture.top, 0);
  EXPECT_LE(share.bottom, sheet.bottom);
  EXPECT_FALSE(IsWhite(Drawn(CGroupFilePageSheet::kGuidePicture, 40, 110)));  // the folder's body
  groups_ui_test::Picture(Sheet().GetHWND(), "group_files_empty");

  // "立即分享文件" asks for local files and uploads them into the folder shown.
  groups_ui_test::Scratch local;
  boxes.uploadFiles = {local.File("new.txt", 3)};
  dlgtest::Click(Sheet(), CGroupFilePageSheet::kShare);
  ASSERT_TRUE(PumpUntil([&] { return !boxes.dialogs.empty(); }));
  EXPECT_EQ(*boxes.dialogs.back(), typeid(skydesk::CDlgGroupUploadProgress));

  // Going home hides the sheet with the list; the folder brings its guide back.
  Type(L"我的共享群");
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(Sheet().GetHWND()) && groups.PendingCount() == 0; }));
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\empty", 0));
  EXPECT_TRUE(SheetShows(CGroupFilePageSheet::kShare));
  // A folder with rows shows the list alone.
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 3));
  EXPECT_FALSE(IsWindowVisible(Sheet().GetHWND()));
  EXPECT_TRUE(IsWindowVisible(files->List().GetSafeHwnd()));
}

TEST_F(GroupFilePagesTest, AFailedListingShowsTheFailurePageWhoseRetryListsTheGroupsRootAgain) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_TRUE(server().SetFault({.method = "GroupFile.getNodeList", .httpStatus = 503}));
  Type(L"我的共享群\\设计组<g 101>\\docs");
  ASSERT_TRUE(PumpUntil([&] { return files->Page() == CGroupFileListView::kPageFailed && groups.PendingCount() == 0; }));
  EXPECT_TRUE(SheetShows(skydesk::kStateFailText));
  EXPECT_TRUE(SheetShows(skydesk::kStateRetry));
  EXPECT_FALSE(SheetShows(skydesk::kStateWaitText));
  EXPECT_FALSE(SheetShows(CGroupFilePageSheet::kShare));
  EXPECT_FALSE(IsWindowVisible(files->List().GetSafeHwnd()));
  EXPECT_EQ(Text(skydesk::kStateFailText), L"啊哦，网络不畅通，刷新群文件列表失败！");
  EXPECT_EQ(Text(skydesk::kStateRetry), L"重新刷新");
  // The failure line is drawn whole (the skin's grey text on the white page), "重新刷新" after it.
  bool inked = false;
  const RECT line = dlgtest::PosOf(Sheet(), skydesk::kStateFailText);
  auto* label = dynamic_cast<CUILabel*>(Sheet().GetControl(skydesk::kStateFailText));
  EXPECT_GE(line.right - line.left, label->MeasureText(label->GetText().GetData()).cx);
  EXPECT_GT(dlgtest::PosOf(Sheet(), skydesk::kStateRetry).left, line.right);
  for (int x = 0; x < line.right - line.left && !inked; x += 2)
    for (int y = 4; y < line.bottom - line.top - 4 && !inked; ++y) inked = !IsWhite(Drawn(skydesk::kStateFailText, x, y));
  EXPECT_TRUE(inked);
  groups_ui_test::Picture(Sheet().GetHWND(), "group_files_failed");

  // The guide's button is hidden here, and its click does nothing.
  dlgtest::ClickOutOfReach(Sheet(), CGroupFilePageSheet::kShare);
  // "重新刷新": the loading page at once, then the group's root listed afresh.
  ASSERT_TRUE(server().ClearFaults());
  dlgtest::Click(Sheet(), skydesk::kStateRetry);
  EXPECT_EQ(files->Page(), CGroupFileListView::kPageLoading);
  EXPECT_TRUE(SheetShows(skydesk::kStateWaitText));
  ASSERT_TRUE(PumpUntil([&] {
    return groups.PendingCount() == 0 && files->Page() == CGroupFileListView::kPageList && files->List().GetItemCount(1) == 2;
  }));
  EXPECT_EQ(files->CurrentFolder(), L"/");
  EXPECT_EQ(Address(), L"我的共享群\\设计组<g 101>");
  EXPECT_FALSE(IsWindowVisible(Sheet().GetHWND()));
  EXPECT_TRUE(boxes.dialogs.empty());
}

// The list wears the skin: its scroll bars (without them the bars' band kept whatever was drawn
// there before), the header, and the row widgets of each icon size.
TEST_F(GroupFilePagesTest, TheListWearsTheSkinsScrollBarsAndTheRowWidgetsOfEachIconSize) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 2));
  auto& list = files->List();
  EXPECT_EQ(list.GetScrollBarWidth(), 17);
  EXPECT_NE(list.GetSkinImage(kSlotHeader).pImage, nullptr);
  EXPECT_NE(list.GetSkinImage(kSlotRowStates).pImage, nullptr);
  const struct {
    int command, inset;
  } sizes[] = {{skydesk::GROUPCMD_VIEW_ICONS_96, 7}, {skydesk::GROUPCMD_VIEW_ICONS_256, 14},
               {skydesk::GROUPCMD_VIEW_ICONS_48, 4}, {skydesk::GROUPCMD_VIEW_DETAILS, 0}};
  std::map<int, Gdiplus::Image*> pictures;
  for (const auto& s : sizes) {
    files->RunCommand(s.command);
    SCOPED_TRACE(files->GetIconSize());
    const TUIImageInfo& progress = list.GetSkinImage(kSlotProgress);
    ASSERT_NE(progress.pImage, nullptr);
    EXPECT_EQ(progress.rcStyleBox.left, s.inset);
    pictures[files->GetIconSize()] = progress.pImage;
  }
  // Each size has its own picture; the detail list takes the 48-pixel one.
  EXPECT_NE(pictures[96], pictures[256]);
  EXPECT_NE(pictures[96], pictures[48]);
  EXPECT_EQ(pictures[16], pictures[48]);
}

// A folder taller than the list draws the default skin's scroll bar: arrows, track and thumb in
// the skin's light greys, no black band (a picture that is not the bars' grid left one).
TEST_F(GroupFilePagesTest, ATallFolderDrawsTheSkinsScrollBarWithoutABlackBand) {
  ASSERT_TRUE(server().PutGroupFile("101", "/many/", kMe));
  for (int i = 0; i < 40; ++i)
    ASSERT_TRUE(server().PutGroupFile("101", "/many/f" + std::to_string(i) + ".txt", kMe, "abc"));
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>\\many", 40));
  const HWND list = files->List().GetSafeHwnd();
  RECT bar{};
  GetWindowRect(list, &bar);
  MapWindowPoints(nullptr, Hwnd(), reinterpret_cast<POINT*>(&bar), 2);
  bar.left = bar.right - files->List().GetScrollBarWidth();
  int black = 0, thumb = 0, arrow = 0;
  const bool drawn = PumpUntil([&] {
    RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME);
    const QImage surface = win::SurfaceOf(Hwnd());
    if (surface.isNull()) return false;
    black = thumb = arrow = 0;
    for (int y = bar.top; y < bar.bottom; ++y)
      for (int x = bar.left; x < bar.right; ++x) {
        const QColor c = surface.pixelColor(x, y);
        if (c.red() < 60 && c.green() < 60 && c.blue() < 60) ++black;
        if (c.red() < 215 && c.blue() > c.red() && c.blue() - c.red() < 40 && c.red() > 150) ++thumb;
        if (y < bar.top + 18 && c.red() < 180) ++arrow;
      }
    return black == 0 && thumb > 50 && arrow > 0;
  });
  EXPECT_TRUE(drawn) << "black " << black << ", thumb " << thumb << ", arrow " << arrow;
  groups_ui_test::Picture(Hwnd(), "group_files_scroll_bar");
}
