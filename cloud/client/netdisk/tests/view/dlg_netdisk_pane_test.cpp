// The view's left pane and the settings it keeps: the pane's width, its collapse and the
// splitter's drag, the list's column widths, the icon size of each folder, the tree's
// messages, the reset onto the disk root and the search button's clear mode.
#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "clickable_controls.h"
#include "binding_support.h"
#include "dialogs_test_support.h"
#include "foundation/ui_config.h"
#include "lists/list_messages.h"
#include "shell/file_info_manager.h"
#include "shell/thumbnail_common.h"
#include "suite_roots.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/search_ctrl.h"
#include "ui/path_ctrl.h"
#include "ui/search_ctrl.h"
#include "ui/skin_manager.h"
#include "ui/tree_ctrl.h"
#include "view_fixture.h"
#include "win/time.h"
#include "win/window.h"

namespace {

using desk::testing::Item;
using desk::testing::Listing;
using skyapi::FileItemRecord;

class SettingsHost : public INetDiskViewHost {
 public:
  CUIConfig* config = nullptr;
  CUIConfig* UiConfig() override { return config; }
  int taskListsShown = 0;
  void SetNewHandTaskListShown() override { ++taskListsShown; }
};

using dlgtest::PumpUntil;
void Pump() { dlgtest::PumpOnce(); }

class NetDiskPaneTest : public netdisk_view_test::ViewFixture {
 protected:
  void SetUp() override {
    ViewFixture::SetUp();
    config = std::make_unique<CUIConfig>();
    config->SetUser(L"bob");
    host.config = config.get();
  }
  void TearDown() override {
    ViewFixture::TearDown();
    config.reset();
  }
  int ListLeft() {
    RECT list{}, view{};
    GetWindowRect(dlg->List().GetSafeHwnd(), &list);
    GetWindowRect(dlg->GetHWND(), &view);
    return list.left - view.left;
  }
  int TreeRight() { return dlg->FolderTree()->GetPos().right; }
  void Click(int id) {
    if (!uitest::ExpectClickable(dlg->GetPaintManager(), dlg->GetControl(id), "cloud files view")) return;
    dlg->GetPaintManager().SendNotify(dlg->GetControl(id), NotifyClick);
    Pump();
  }
  // Shows a folder and gives the view its listing.
  void Show(const std::wstring& folder, const std::vector<FileItemRecord>& items = {}) {
    const size_t before = engine->Count("ViewDirectory");
    dlg->ShowFolder(folder);
    ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before && dlg->CurrentPath() == folder; }));
    Deliver(folder, items);
  }
  void Deliver(const std::wstring& folder, const std::vector<FileItemRecord>& items) {
    Listing l(folder, items);
    engine->Deliver(skyapi::CLOUDMSG_VIEW_UPDATE, sizeof l.record, &l.record);
    ASSERT_TRUE(PumpUntil([&] { return dlg->IsUpdateDone() && !dlg->IsRefreshing(); }));
  }
  void Known(const FileItemRecord& item) { engine->items[std::wstring(item.localPath)] = item; }
  CUITreeElement* TreeFolder(const std::wstring& path) {
    CUITree* tree = dlg->FolderTree();
    for (CUITreeElement* top = tree->GetFirstItem(); top != nullptr; top = tree->GetNextSibling(top, true)) {
      if (top->GetName() != L"*") continue;
      std::vector<CUITreeElement*> open{top};
      while (!open.empty()) {
        CUITreeElement* item = open.back();
        open.pop_back();
        if (dlg->GetTreeItemPath(item) == path) return item;
        for (CUITreeElement* c = tree->GetFirstChild(item); c != nullptr; c = tree->GetNextSibling(c, true))
          open.push_back(c);
      }
    }
    return nullptr;
  }

  SuiteRoots roots;
  std::unique_ptr<CUIConfig> config;
  SettingsHost host;
};

// The pane's stored state decides the first layout: the stored width, or no tree at all with
// the width kept for the pane's return.
TEST_F(NetDiskPaneTest, TheFirstLayoutFollowsTheStoredPane) {
  const struct {
    int expand, stored;
    int tree, listLeft, collapsed;
  } cases[] = {{1, 200, 200, 203, 0}, {0, 190, 0, 0, 190}, {1, 100, 138, 141, 0}};
  for (const auto& c : cases) {
    config->SetNetDiskLeftPaneExpand(c.expand);
    config->SetUserInt(L"NetDiskLeftWidth", c.stored);
    CreateView(host);
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(dlg->LeftPaneWidth(), c.tree);
    EXPECT_EQ(dlg->CollapsedLeftWidth(), c.collapsed);
    EXPECT_EQ(ListLeft(), c.listLeft);
    EXPECT_EQ(dlg->FolderTree()->IsVisible(), c.tree > 0);
    EXPECT_EQ(Visible(CDlgNetDisk::kSplitter), c.tree > 0);
    if (c.tree > 0) EXPECT_EQ(TreeRight(), c.tree);
    EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnSideBar)->GetToolTip(), c.tree > 0 ? L"收起侧边栏" : L"展开侧边栏");
    DestroyWindow(dlg->GetHWND());
    dlg.reset();
  }
}

// The side-bar button folds the pane away and brings it back at its width; each state is
// stored for the next start.
TEST_F(NetDiskPaneTest, TheSideBarButtonFoldsThePaneAndBringsItBack) {
  config->SetNetDiskLeftWidth(180);
  CreateView(host);
  ASSERT_EQ(ListLeft(), 183);
  auto* sideBar = dynamic_cast<CUIButton*>(dlg->GetControl(CDlgNetDisk::kBtnSideBar));
  ASSERT_NE(sideBar, nullptr);
  Gdiplus::Image* foldIcon = sideBar->GetIcon().pImage;
  EXPECT_NE(foldIcon, nullptr);
  Click(CDlgNetDisk::kBtnSideBar);
  EXPECT_NE(sideBar->GetIcon().pImage, nullptr);
  EXPECT_NE(sideBar->GetIcon().pImage, foldIcon);
  EXPECT_EQ(dlg->LeftPaneWidth(), 0);
  EXPECT_EQ(dlg->CollapsedLeftWidth(), 180);
  EXPECT_EQ(ListLeft(), 0);
  EXPECT_FALSE(dlg->FolderTree()->IsVisible());
  EXPECT_FALSE(Visible(CDlgNetDisk::kSplitter));
  EXPECT_EQ(config->GetNetDiskLeftPaneExpand(), 0);
  EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnSideBar)->GetToolTip(), L"展开侧边栏");
  // No drop lands on the hidden tree.
  EXPECT_EQ(dlg->TreeFolderAt(POINT{40, 120}, false), L"");

  Click(CDlgNetDisk::kBtnSideBar);
  EXPECT_EQ(dlg->LeftPaneWidth(), 180);
  EXPECT_EQ(dlg->CollapsedLeftWidth(), 0);
  EXPECT_EQ(ListLeft(), 183);
  EXPECT_TRUE(dlg->FolderTree()->IsVisible());
  EXPECT_EQ(TreeRight(), 180);
  EXPECT_EQ(config->GetNetDiskLeftPaneExpand(), 1);
  EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnSideBar)->GetToolTip(), L"收起侧边栏");
}

// The main window's toggle (stored, then WM_UPDATE_EXPAND_BUTTON to every view): the pane and
// its button follow the stored state; the message with the state unchanged changes nothing.
TEST_F(NetDiskPaneTest, ThePaneFollowsTheMainWindowsToggleOfTheSetting) {
  config->SetNetDiskLeftWidth(180);
  CreateView(host);
  ASSERT_EQ(ListLeft(), 183);
  config->SetNetDiskLeftPaneExpand(0);
  PostMessageW(dlg->GetHWND(), WM_UPDATE_EXPAND_BUTTON, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->LeftPaneWidth() == 0; }));
  EXPECT_EQ(ListLeft(), 0);
  EXPECT_FALSE(dlg->FolderTree()->IsVisible());
  EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnSideBar)->GetToolTip(), L"展开侧边栏");
  PostMessageW(dlg->GetHWND(), WM_UPDATE_EXPAND_BUTTON, 0, 0);
  dlgtest::PumpOnce();
  EXPECT_EQ(dlg->LeftPaneWidth(), 0);
  config->SetNetDiskLeftPaneExpand(1);
  PostMessageW(dlg->GetHWND(), WM_UPDATE_EXPAND_BUTTON, 0, 0);
  ASSERT_TRUE(dlgtest::PumpUntil([&] { return dlg->LeftPaneWidth() == 180; }));
  EXPECT_EQ(ListLeft(), 183);
  EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnSideBar)->GetToolTip(), L"收起侧边栏");
}

// The splitter: a drag in 138 to 233 resizes the pane and is stored; a place beyond it (a
// forced move) resizes the pane and keeps the stored width; a narrower pane is laid out by
// timer 2119 (5 ms, which the window layer raises to its 10 ms minimum).
TEST_F(NetDiskPaneTest, TheSplitterResizesThePaneAndStoresOnlyWidthsInItsRange) {
  config->SetNetDiskLeftWidth(170);
  CreateView(host);
  auto* splitter = dynamic_cast<CUILabelLine*>(dlg->GetControl(CDlgNetDisk::kSplitter));
  ASSERT_NE(splitter, nullptr);
  const int y = splitter->GetPos().top + 20;
  splitter->MoveTo(210, y, 0, false);
  ASSERT_TRUE(PumpUntil([&] { return ListLeft() == 213; }));
  EXPECT_EQ(TreeRight(), 210);
  EXPECT_EQ(config->GetNetDiskLeftWidth(), 210);

  splitter->MoveTo(300, y, 0, false);  // a drag stops at the widest
  ASSERT_TRUE(PumpUntil([&] { return ListLeft() == 236; }));
  EXPECT_EQ(config->GetNetDiskLeftWidth(), 233);
  splitter->MoveTo(300, y, 0, true);
  ASSERT_TRUE(PumpUntil([&] { return ListLeft() == 303; }));
  EXPECT_EQ(TreeRight(), 300);
  EXPECT_EQ(config->GetNetDiskLeftWidth(), 233);

  win::ManualClock clock(GetTickCount64());
  splitter->MoveTo(150, y, 0, false);
  for (int i = 0; i < 3; ++i) Pump();
  EXPECT_EQ(ListLeft(), 303);  // not before the timer
  EXPECT_EQ(dlg->LeftPaneWidth(), 150);
  clock.Advance(10);
  ASSERT_TRUE(PumpUntil([&] { return ListLeft() == 153; })) << ListLeft();
  EXPECT_EQ(config->GetNetDiskLeftWidth(), 150);
}

// The columns start at the stored widths and the user's widths are stored when the view goes.
TEST_F(NetDiskPaneTest, ColumnWidthsComeFromTheSettingsAndGoBackWithTheView) {
  config->SetListFileNameWidthv2(320);
  config->SetListFileTimeWidthv2(150);
  config->SetListFileSizeWidthv2(120);
  CreateView(host);
  EXPECT_EQ(dlg->List().GetColumnWidth(0), 320);
  EXPECT_EQ(dlg->List().GetColumnWidth(1), 300);  // unset: the setting's default
  EXPECT_EQ(dlg->List().GetColumnWidth(2), 150);
  EXPECT_EQ(dlg->List().GetColumnWidth(3), 120);
  EXPECT_EQ(dlg->List().GetColumnWidth(4), 120);
  dlg->List().SetColumnWidth(0, 410);
  dlg->List().SetColumnWidth(3, 170);
  DestroyWindow(dlg->GetHWND());
  dlg.reset();
  EXPECT_EQ(config->GetListFileNameWidth(), 410);
  EXPECT_EQ(config->GetListFileTypeWidth(), 170);
  EXPECT_EQ(config->GetListFileTimeWidthv2(), 150);
}

// A size chosen in the view menu belongs to the folder shown (by its path bar text): its
// sub-folders take it, the other folders keep theirs.
TEST_F(NetDiskPaneTest, EachFolderKeepsTheIconSizeChosenForIt) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), deeper = Item(At(L"sub/deeper"), skyapi::kItemSynced, true),
                 other = Item(At(L"other"), skyapi::kItemSynced, true);
  for (const auto& r : {sub, deeper, other}) Known(r);
  CreateView(host);
  ListRoot({sub, other});
  EXPECT_EQ(dlg->IconSize(), 48);
  Show(At(L"sub"));
  const size_t before = engine->Count("ViewDirectory");
  dlg->GetPaintManager().SendNotify(dlg->GetControl(CDlgNetDisk::kBtnView), NotifyMenuCommand, 1058);  // 96 pixels
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before; }));  // listed again for the pictures
  Deliver(At(L"sub"), {deeper});
  EXPECT_EQ(dlg->IconSize(), 96);
  EXPECT_EQ(config->GetFolderIconSize(L"所有文件\\sub"), 96);
  EXPECT_EQ(config->GetFolderIconSize(L"所有文件"), 48);

  Show(At(L"other"));
  EXPECT_EQ(dlg->IconSize(), 48);
  Show(At(L"sub/deeper"));
  EXPECT_EQ(dlg->IconSize(), 96);
  Show(root);
  EXPECT_EQ(dlg->IconSize(), 48);
}

// WM_NETDISK_RESET_ROOT: the view goes back to the disk root with the root's icon size.
TEST_F(NetDiskPaneTest, TheResetGoesBackToTheDiskRootWithItsIconSize) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  config->SetFolderIconSize(L"所有文件", 256);
  config->SetFolderIconSize(L"所有文件\\sub", 16);
  CreateView(host);
  Show(At(L"sub"));
  EXPECT_EQ(dlg->IconSize(), 16);
  const size_t before = engine->Count("ViewDirectory");
  SendMessageW(dlg->GetHWND(), WM_NETDISK_RESET_ROOT, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return engine->Count("ViewDirectory") > before && dlg->CurrentPath() == root; }));
  EXPECT_EQ(dlg->IconSize(), 256);
  EXPECT_EQ(dlg->PathBar()->GetPath(), L"所有文件");
  EXPECT_EQ(dlg->GetTreeItemPath(dlg->FolderTree()->GetSelectedItem()), root);
}

// After each listing the path bar's last segment offers its drop-down only where the place
// shown holds folders: not in a folder of files, in a folder whose rows include a folder
// (first or last by the order), and always in the category root, never in the recycle bin.
TEST_F(NetDiskPaneTest, ThePathBarsLastArrowFollowsWhetherTheListingHoldsFolders) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), file = Item(At(L"sub/a.txt")),
                 top = Item(At(L"top.txt"));
  for (const auto& r : {sub, file, top}) Known(r);
  CreateView(host);
  CUIFilePathCtrl* bar = dlg->PathBar();
  ASSERT_NE(bar, nullptr);
  Show(At(L"sub"), {file});
  EXPECT_TRUE(PumpUntil([&] { return !bar->IsShowLastArrow(); })) << "a folder of files offers no sub-folders";
  Show(root, {top, sub});
  EXPECT_TRUE(PumpUntil([&] { return bar->IsShowLastArrow(); }));
  // Sorted the other way the folder row is the last one.
  Show(At(L"sub"), {file});
  ASSERT_TRUE(PumpUntil([&] { return !bar->IsShowLastArrow(); }));
  dlg->List().SetSortColumn(dlg->List().GetSortColumn(), true, 0);
  Show(root, {top, sub});
  EXPECT_TRUE(PumpUntil([&] { return bar->IsShowLastArrow(); }));
  // The places of the view's own: their listings come as the engine gives them.
  const auto place = [&](const std::wstring& path, const std::vector<FileItemRecord>& items) {
    dlg->ShowFolder(path);
    ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == path; }));
    Deliver(path, items);
  };
  place(desk::kRecycleBinName, {sub});
  EXPECT_TRUE(PumpUntil([&] { return !bar->IsShowLastArrow(); })) << "the recycle bin offers none";
  place(desk::kCategoryRootName, {});
  EXPECT_TRUE(PumpUntil([&] { return bar->IsShowLastArrow(); })) << "the category root always offers its folders";
}

// A folder gone from the cloud leaves the tree with its branch; the disk root stays.
TEST_F(NetDiskPaneTest, AFolderGoneFromTheCloudLeavesTheTree) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), deeper = Item(At(L"sub/deeper"), skyapi::kItemSynced, true),
                 keep = Item(At(L"keep"), skyapi::kItemSynced, true);
  for (const auto& r : {sub, deeper, keep}) Known(r);
  CreateView(host);
  ListRoot({sub, keep});
  Show(At(L"sub/deeper"));
  ASSERT_NE(TreeFolder(At(L"sub/deeper")), nullptr);
  Show(root, {sub, keep});

  engine->items.erase(At(L"sub"));
  engine->items.erase(At(L"sub/deeper"));
  Listing gone(root, {sub});
  engine->Deliver(skyapi::CLOUDMSG_VIEW_DELETE, sizeof gone.record, &gone.record);
  ASSERT_TRUE(PumpUntil([&] { return TreeFolder(At(L"sub")) == nullptr; }));
  EXPECT_EQ(TreeFolder(At(L"sub/deeper")), nullptr);
  EXPECT_NE(TreeFolder(At(L"keep")), nullptr);
  EXPECT_EQ(dlg->GetTreeItemPath(dlg->FolderTree()->GetSelectedItem()), root);

  SendMessageW(dlg->GetHWND(), WM_REMOVE_TREE_PATH, NetDiskPath<WM_REMOVE_TREE_PATH>::Hand(root), 0);
  EXPECT_EQ(TreeFolder(root), dlg->FolderTree()->GetSelectedItem());
  EXPECT_NE(TreeFolder(At(L"keep")), nullptr);

  // Numbers the view did not hand out remove nothing: made up, the address of a real path of
  // this process, a path handed out for another message.
  const std::wstring kept = At(L"keep");
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(kept.c_str()),
                        WPARAM{NetDiskPath<WM_SELECT_TREE_PATH>::Hand(kept)}})
    EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_REMOVE_TREE_PATH, forged, 0), 0);
  EXPECT_NE(TreeFolder(kept), nullptr);
  EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_REMOVE_TREE_PATH, NetDiskPath<WM_REMOVE_TREE_PATH>::Hand(kept), 0), 1);
  EXPECT_EQ(TreeFolder(kept), nullptr);
}

// WM_SELECT_TREE_PATH and the folders shown: without "AutoNavigateToLeftTree" a folder below a
// closed branch selects the highest closed folder on its way; with it every folder on the way
// opens. Without force the message selects only the disk root.
TEST_F(NetDiskPaneTest, SelectingATreePathHonoursTheAutoNavigationSetting) {
  FileItemRecord a = Item(At(L"a"), skyapi::kItemSynced, true), b = Item(At(L"a/b"), skyapi::kItemSynced, true),
                 c = Item(At(L"a/b/c"), skyapi::kItemSynced, true);
  for (const auto& r : {a, b, c}) Known(r);
  CreateView(host);
  ListRoot({a});
  CUITree* tree = dlg->FolderTree();
  ASSERT_NE(TreeFolder(At(L"a")), nullptr);
  ASSERT_FALSE(TreeFolder(At(L"a"))->IsExpanded());
  auto select = [&](const std::wstring& path, int force) {
    return SendMessageW(dlg->GetHWND(), WM_SELECT_TREE_PATH, NetDiskPath<WM_SELECT_TREE_PATH>::Hand(path), MAKELPARAM(force, 0));
  };
  EXPECT_EQ(select(At(L"a/b/c"), 0), 0);
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), root);
  // Numbers the view did not hand out select nothing, forced or not.
  const std::wstring deep = At(L"a/b/c");
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(deep.c_str()),
                        WPARAM{NetDiskPath<WM_REMOVE_TREE_PATH>::Hand(deep)}})
    EXPECT_EQ(SendMessageW(dlg->GetHWND(), WM_SELECT_TREE_PATH, forged, MAKELPARAM(1, 0)), 0);
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), root);
  EXPECT_FALSE(TreeFolder(At(L"a"))->IsExpanded());

  config->SetAutoNavigateToLeftTree(0);
  EXPECT_EQ(select(At(L"a/b/c"), 1), 1);
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), At(L"a"));
  EXPECT_FALSE(TreeFolder(At(L"a"))->IsExpanded());

  config->SetAutoNavigateToLeftTree(1);
  EXPECT_EQ(select(At(L"a/b/c"), 1), 1);
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), At(L"a/b/c"));
  EXPECT_TRUE(TreeFolder(At(L"a"))->IsExpanded());
  EXPECT_TRUE(TreeFolder(At(L"a/b"))->IsExpanded());

  EXPECT_EQ(select(root, 0), 1);
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), root);

  // A folder shown follows the same rule.
  TreeFolder(At(L"a"))->Expand(false);
  config->SetAutoNavigateToLeftTree(0);
  Show(At(L"a/b"));
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), At(L"a"));
  EXPECT_FALSE(TreeFolder(At(L"a"))->IsExpanded());
  config->SetAutoNavigateToLeftTree(1);
  Show(At(L"a/b/c"));
  EXPECT_EQ(dlg->GetTreeItemPath(tree->GetSelectedItem()), At(L"a/b/c"));
}

// The search button clears a text that stands in the box without the focus, and the view goes
// back to the folder shown before the search; with an empty box it is the search button.
TEST_F(NetDiskPaneTest, TheSearchButtonClearsAStandingTextAndGoesBack) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  CreateView(host);
  ListRoot({sub});
  Show(At(L"sub"));
  auto* search = dynamic_cast<CUISearchCtrl*>(dlg->GetControl(CDlgNetDisk::kSearchBox));
  ASSERT_NE(search, nullptr);
  EXPECT_EQ(dlg->SearchButtonMode(), 0);
  win::ManualClock clock(GetTickCount64());
  search->SetText(L"报告", true, true);
  EXPECT_EQ(dlg->SearchButtonMode(), 1);
  dlg->GetPaintManager().SendNotify(search, NotifyKillFocus);
  clock.Advance(10);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == L"\"报告\"的搜索结果"; }));
  EXPECT_EQ(dlg->SearchButtonMode(), 1);

  dlg->GetPaintManager().SendNotify(search, NotifyClick, 0);
  EXPECT_EQ(std::wstring(search->GetText().GetData()), L"");
  EXPECT_EQ(dlg->SearchButtonMode(), 0);
  clock.Advance(10);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == At(L"sub"); }));
  // An empty box: the button is the search request, and nothing changes.
  dlg->GetPaintManager().SendNotify(search, NotifyClick, 0);
  clock.Advance(10);
  for (int i = 0; i < 3; ++i) Pump();
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
  EXPECT_EQ(dlg->SearchButtonMode(), 0);
}

// The engine's thumbnail of a file becomes its row's picture at the list's icon size: the
// notice may come on another thread, the picture comes back to the view's window. A picture
// of another size, or for a path without a row, is not taken.
TEST_F(NetDiskPaneTest, AThumbnailOfTheEngineBecomesItsRowsPicture) {
  const FileItemRecord pic = Item(At(L"pic.png"));
  Known(pic);
  CreateView(host);
  ListRoot({pic, Item(At(L"b.txt"))});
  auto cellImage = [&](const std::wstring& path) {
    dlg->List().Lock();
    Gdiplus::Image* image = dlg->List().GetCellImage(dlg->List().FindItem(path.c_str()), 0);
    dlg->List().Unlock();
    return image;
  };
  Gdiplus::Image* icon = cellImage(At(L"pic.png"));
  const std::filesystem::path thumb = std::filesystem::path(win::WideToUtf8(root)).parent_path() / "thumb.png";
  QImage picture(80, 60, QImage::Format_ARGB32);
  picture.fill(Qt::red);
  ASSERT_TRUE(picture.save(QString::fromStdString(thumb.string()), "PNG"));

  // Numbers the view did not hand out ask for no picture of a file that has its thumbnail:
  // made up, the address of a real path of this process, a path handed out for another message.
  FileInfoManager* icons = GetFileInfoManager();
  const std::wstring picPath = At(L"pic.png");
  icons->SetThumbnailSource(picPath, win::Utf8ToWide(thumb.string()));
  const size_t queued = icons->QueuedCount();
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(picPath.c_str()),
                        WPARAM{NetDiskPath<WM_NAVIGATE_PATH>::Hand(picPath)}})
    SendMessageW(dlg->GetHWND(), WM_NETDISK_THUMB_READY, forged, 0);
  EXPECT_EQ(icons->QueuedCount(), queued);

  std::thread engineThread([&] { dlg->OnThumbnailReady(At(L"pic.png"), win::Utf8ToWide(thumb.string())); });
  engineThread.join();
  ASSERT_TRUE(PumpUntil([&] {
    if (icons->QueuedCount() > 0) icons->RunOneJob();
    return cellImage(At(L"pic.png")) != icon && cellImage(At(L"pic.png")) != nullptr;
  }));
  Gdiplus::Image* shown = cellImage(At(L"pic.png"));
  EXPECT_EQ(shown, icons->FindCachedImage(At(L"pic.png"), 48));

  auto deliver = [&](int size, const std::wstring& path) {
    return SendMessageW(dlg->GetHWND(), WM_THUMBNAIL_READY, shell::HandThumbnailReady(size, path, icon), 0);
  };
  // Numbers the icon manager did not hand out, made up or the address of a real record of
  // this process, show nothing.
  ThumbnailReadyRecord real;
  real.size = 48;
  wcsncpy(real.path, At(L"b.txt").c_str(), ThumbnailReadyRecord::kPathChars - 1);
  real.image = icon;
  for (WPARAM forged : {WPARAM{0x5eed1234}, reinterpret_cast<WPARAM>(&real)})
    SendMessageW(dlg->GetHWND(), WM_THUMBNAIL_READY, forged, 0);
  EXPECT_NE(cellImage(At(L"b.txt")), icon);
  EXPECT_EQ(deliver(96, At(L"pic.png")), 0);  // made for another size: dropped
  EXPECT_EQ(cellImage(At(L"pic.png")), shown);
  EXPECT_EQ(deliver(48, At(L"gone.png")), 1);  // no such row
  EXPECT_EQ(deliver(48, At(L"b.txt")), 0);
  EXPECT_EQ(cellImage(At(L"b.txt")), icon);
}

// After a listing (timer 2112, and the list's own notice when rows come into view) the rows in
// view ask for their pictures: a row whose picture the icon manager can make gets it.
TEST_F(NetDiskPaneTest, AfterAListingTheRowsInViewGetTheirPictures) {
  const FileItemRecord pic = Item(At(L"local.png"));
  const std::string source = win::WideToUtf8(root) + ".picture.png";
  QImage picture(90, 70, QImage::Format_ARGB32);
  picture.fill(Qt::blue);
  ASSERT_TRUE(picture.save(QString::fromStdString(source), "PNG"));
  FileInfoManager* icons = GetFileInfoManager();
  icons->SetThumbnailSource(At(L"local.png"), win::Utf8ToWide(source));
  CreateView(host);
  ListRoot({pic});
  win::ManualClock clock(GetTickCount64());
  // The listing's end may reach the window after the clock was put in: time goes on until
  // its timer has run.
  ASSERT_TRUE(PumpUntil([&] {
    clock.Advance(100);
    if (icons->QueuedCount() > 0) icons->RunOneJob();
    dlg->List().Lock();
    Gdiplus::Image* image = dlg->List().GetCellImage(dlg->List().FindItem(At(L"local.png").c_str()), 0);
    dlg->List().Unlock();
    return image != nullptr && image == icons->FindCachedImage(At(L"local.png"), 48);
  }));
}

// Timer 2000 switches a list that has not drawn since its listing on again after 2 s, until the
// list reports a drawing.
TEST_F(NetDiskPaneTest, AListThatDoesNotDrawAfterItsListingIsSwitchedOnAgain) {
  CreateView(host);
  ListRoot({Item(At(L"a.txt"))});
  // The list stops drawing, and the notices of its last passes are taken first.
  dlg->List().SetDrawEnabled(false, false, false, false);
  for (int i = 0; i < 20; ++i) {
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  win::ManualClock clock(GetTickCount64());
  SendMessageW(dlg->GetHWND(), WM_NETDISK_UPDATE_ENDED, 1, 0);
  clock.Advance(1990);
  for (int i = 0; i < 3; ++i) Pump();
  EXPECT_FALSE(dlg->List().IsDrawEnabled());
  clock.Advance(10);
  ASSERT_TRUE(PumpUntil([&] { return dlg->List().IsDrawEnabled() != 0; }));
  // Once the list reports a drawing, the timer is gone.
  SendMessageW(dlg->GetHWND(), WM_LIST_DRAWN, 0, 0);
  dlg->List().SetDrawEnabled(false, false, false, false);
  clock.Advance(4000);
  for (int i = 0; i < 3; ++i) Pump();
  EXPECT_FALSE(dlg->List().IsDrawEnabled());
  dlg->List().SetDrawEnabled(true, true, false, true);
}

// The view's keys while the focus is on the view or its list: Ctrl+letters reach the list as if
// it had the focus, Ctrl+F and F3 go to the search box, F4 to the path bar, Backspace and
// Alt+Left go back and Alt+Right forward (passed on when there is no step); an Enter
// elsewhere is remembered for the search.
TEST_F(NetDiskPaneTest, TheViewsKeysReachTheListTheSearchAndTheHistory) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  CreateView(host);
  ListRoot({sub, Item(At(L"a.txt"))});
  auto key = [&](UINT message, WPARAM vk) {
    MSG msg{};
    msg.hwnd = dlg->GetHWND();
    msg.message = message;
    msg.wParam = vk;
    return dlg->PreTranslateMessage(&msg);
  };
  SetFocus(dlg->GetHWND());  // the view hands it to its list
  ASSERT_EQ(GetFocus(), dlg->List().GetSafeHwnd());
  EXPECT_FALSE(key(WM_KEYDOWN, VK_BACK));  // nowhere to go back to
  EXPECT_FALSE(key(WM_SYSKEYDOWN, VK_LEFT));

  win::PressKey(VK_CONTROL, true);
  EXPECT_TRUE(key(WM_KEYDOWN, 'A'));
  EXPECT_EQ(dlg->SelectedPaths().size(), 2u);
  EXPECT_TRUE(key(WM_KEYDOWN, 'F'));
  win::PressKey(VK_CONTROL, false);
  auto* search = dlg->GetControl(CDlgNetDisk::kSearchBox);
  EXPECT_EQ(dlg->GetPaintManager().GetFocus(), search);

  SetFocus(dlg->GetHWND());
  dlg->GetPaintManager().SetFocus(nullptr);
  EXPECT_TRUE(key(WM_KEYDOWN, VK_F4));
  EXPECT_EQ(dlg->GetPaintManager().GetFocus(), dlg->GetControl(CDlgNetDisk::kPathLabel));
  SetFocus(dlg->GetHWND());
  dlg->GetPaintManager().SetFocus(nullptr);
  EXPECT_TRUE(key(WM_KEYDOWN, VK_F3));
  EXPECT_EQ(dlg->GetPaintManager().GetFocus(), search);

  Show(At(L"sub"));
  SetFocus(dlg->GetHWND());
  EXPECT_TRUE(key(WM_KEYDOWN, VK_BACK));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == root; }));
  Deliver(root, {sub});
  SetFocus(dlg->GetHWND());
  EXPECT_TRUE(key(WM_SYSKEYDOWN, VK_RIGHT));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == At(L"sub"); }));
  Deliver(At(L"sub"), {});
  SetFocus(dlg->GetHWND());
  EXPECT_TRUE(key(WM_SYSKEYDOWN, VK_LEFT));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == root; }));

  EXPECT_FALSE(dlg->IsEnterPending());
  SetFocus(nullptr);
  key(WM_KEYDOWN, VK_RETURN);  // goes on to the skin's keys
  EXPECT_TRUE(dlg->IsEnterPending());
  dlg->GetPaintManager().SendNotify(search, NotifySetFocus);
  EXPECT_FALSE(dlg->IsEnterPending());
}

// The mouse's back and forward buttons (X buttons 8 and 9) over the list step the history as
// the history buttons do, through the layer's messages and the view's own routing; without a
// step, or with the focus outside the view, they are passed on.
TEST_F(NetDiskPaneTest, TheMousesBackAndForwardButtonsStepTheHistory) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  CreateView(host);
  ListRoot({sub, Item(At(L"a.txt"))});
  Show(At(L"sub"));
  const HWND list = dlg->List().GetSafeHwnd();
  RECT listRect{}, viewRect{};
  GetWindowRect(list, &listRect);
  GetWindowRect(dlg->GetHWND(), &viewRect);
  const QPoint overList((listRect.left + listRect.right) / 2 - viewRect.left,
                        (listRect.top + listRect.bottom) / 2 - viewRect.top);
  // A click over the list, its messages routed by the view as the program's loop does;
  // whether the view took the release.
  auto click = [&](Qt::MouseButton button) {
    MSG up{};
    const bool taken = dlgtest::ClickThroughLoop(
        dlg->GetHWND(), overList, button, [&](MSG& m) { return dlg->PreTranslateMessage(&m); }, &up);
    EXPECT_EQ(up.message, WM_XBUTTONUP);
    EXPECT_TRUE(up.hwnd == list || IsChild(list, up.hwnd));
    return taken;
  };
  SetFocus(list);
  EXPECT_FALSE(click(Qt::ForwardButton));  // nothing ahead
  EXPECT_TRUE(click(Qt::BackButton));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == root; }));
  Deliver(root, {sub});
  SetFocus(list);
  EXPECT_TRUE(click(Qt::ForwardButton));
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == At(L"sub"); }));
  Deliver(At(L"sub"), {});
  // The focus elsewhere: the buttons are not the view's.
  SetFocus(nullptr);
  EXPECT_FALSE(click(Qt::BackButton));
  for (int i = 0; i < 3; ++i) Pump();
  EXPECT_EQ(dlg->CurrentPath(), At(L"sub"));
}

// The wheel over the list or the tree scrolls it wherever the focus is.
TEST_F(NetDiskPaneTest, TheWheelOverTheListScrollsItWhereverTheFocusIs) {
  std::vector<FileItemRecord> many;
  for (int i = 0; i < 120; ++i) many.push_back(Item(At(L"f" + std::to_wstring(i) + L".txt")));
  for (int i = 0; i < 40; ++i) {
    many.push_back(Item(At(L"d" + std::to_wstring(i)), skyapi::kItemSynced, true));
    Known(many.back());
  }
  CreateView(host);
  ListRoot(many);
  ASSERT_TRUE(PumpUntil([&] { return dlg->List().GetContentHeight() > 474; }));
  RECT list{};
  GetWindowRect(dlg->List().GetSafeHwnd(), &list);
  SetCursorPos(list.left + 100, list.top + 100);
  MSG msg{};
  msg.hwnd = dlg->GetHWND();  // the focus elsewhere: the view's own window
  msg.message = WM_MOUSEWHEEL;
  msg.wParam = MAKEWPARAM(0, static_cast<WORD>(-120));
  msg.lParam = MAKELPARAM(list.left + 100, list.top + 100);
  const int before = dlg->List().GetScrollY();
  EXPECT_TRUE(dlg->PreTranslateMessage(&msg));
  EXPECT_TRUE(PumpUntil([&] { return dlg->List().GetScrollY() > before; }));
  const int scrolled = dlg->List().GetScrollY();
  // Over the tree it scrolls the tree, a row (23 pixels) a notch.
  CUITree* tree = dlg->FolderTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(PumpUntil([&] {
    int low = 0, high = 0;
    tree->GetScrollRange(&low, &high);
    return high > 23;
  })) << "the tree's folders fill more than its height";
  const int treeBefore = tree->GetScrollPos();
  SetCursorPos(list.left - 50, list.top + 100);
  EXPECT_TRUE(dlg->HandleViewKeys(&msg));
  EXPECT_EQ(tree->GetScrollLineSize(), 23);
  EXPECT_EQ(tree->GetScrollPos(), treeBefore + 23);
  EXPECT_EQ(dlg->List().GetScrollY(), scrolled) << "the list stays";
  // Away from both (the tool bar) the wheel goes on as it came.
  SetCursorPos(list.left + 100, list.top - 20);
  EXPECT_FALSE(dlg->HandleViewKeys(&msg));
  EXPECT_EQ(tree->GetScrollPos(), treeBefore + 23);
}

// The categories' entry opens as the user left it, which is stored.
TEST_F(NetDiskPaneTest, TheCategoriesOpenAsTheUserLeftThem) {
  auto category = [&] {
    CUITree* tree = dlg->FolderTree();
    for (CUITreeElement* top = tree->GetFirstItem(); top != nullptr; top = tree->GetNextSibling(top, true))
      if (top->GetName() == L"?category") return top;
    return static_cast<CUITreeElement*>(nullptr);
  };
  for (int stored : {0, 1}) {
    config->SetCatagotyItemsExpand(stored);
    CreateView(host);
    ASSERT_NE(category(), nullptr);
    EXPECT_EQ(category()->IsExpanded(), stored == 1);
    EXPECT_EQ(config->GetCatagotyItemsExpand(), stored);
    category()->Expand(stored == 0);
    EXPECT_EQ(config->GetCatagotyItemsExpand(), stored == 0 ? 1 : 0);
    DestroyWindow(dlg->GetHWND());
    dlg.reset();
  }
}

// The controls and the forwarded menu commands count their usage clicks; a command without
// one counts nothing.
TEST_F(NetDiskPaneTest, ControlsAndCommandsCountTheirUsageClicks) {
  CreateView(host);
  ListRoot({Item(At(L"a.txt"))});
  auto menu = [&](int id) {
    return [this, id] {
      dlg->GetPaintManager().SendNotify(dlg->GetControl(CDlgNetDisk::kMenuButton), NotifyMenuCommand, id);
    };
  };
  const struct {
    const char* what;
    std::function<void()> act;
    std::wstring click;  // empty: none
  } cases[] = {
      {"refresh", [this] { Click(CDlgNetDisk::kBtnRefresh); }, L"action=control&from=27&fangshi=1"},
      // The category buttons stand on the category root's empty page.
      {"music", [this] {
         dlg->ShowFolder(desk::kCategoryRootName);
         ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == desk::kCategoryRootName; }));
         Deliver(desk::kCategoryRootName, {});
         Click(CDlgNetDisk::kCategoryFirst + 2);
       }, L"action=control&from=43&fangshi=2"},
      {"view 256", [this] {
         dlg->GetPaintManager().SendNotify(dlg->GetControl(CDlgNetDisk::kBtnView), NotifyMenuCommand, 1059);
       }, L"action=control&from=31&fangshi=1"},
      {"delete", menu(kFileMenuDelete), L"action=file_operations&from=4&fangshi=2"},
      {"copy", menu(kFileMenuCopy), L"action=control&from=49&fangshi=1"},
      {"sort by size", menu(kFileMenuSortSize), L"action=control&from=55&fangshi=4"},
      {"share", menu(kFileMenuShare), L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = engine->Count("SendStat");
    c.act();
    if (c.click.empty()) {
      EXPECT_EQ(engine->Count("SendStat"), before);
      continue;
    }
    ASSERT_EQ(engine->Count("SendStat"), before + 1);
    const std::wstring sent = engine->Last("SendStat")->a;
    const size_t at = sent.find(L"action=");
    ASSERT_NE(at, std::wstring::npos);
    EXPECT_EQ(sent.substr(at, sent.find(L"&ver=") - at), c.click);
  }
  // The posted commands are not run here.
  MSG posted{};
  while (PeekMessageW(&posted, dlg->GetHWND(), WM_LIST_COMMAND, WM_LIST_COMMAND, PM_REMOVE)) {}
}

// The search box shows the words of a result shown, from the history too, and nothing once a
// folder is shown.
TEST_F(NetDiskPaneTest, TheSearchBoxFollowsThePlaceShown) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true);
  Known(sub);
  CreateView(host);
  ListRoot({sub});
  auto* search = dynamic_cast<CUISearchCtrl*>(dlg->GetControl(CDlgNetDisk::kSearchBox));
  ASSERT_NE(search, nullptr);
  const std::wstring result = L"\"报告\"的搜索结果";
  search->SetText(L"报告", true, true);
  dlg->GetPaintManager().SendNotify(search, NotifyKillFocus);
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == result; }));
  Show(At(L"sub"));
  EXPECT_EQ(std::wstring(search->GetText().GetData()), L"");
  EXPECT_EQ(dlg->SearchButtonMode(), 0);
  dlg->GoBack();
  ASSERT_TRUE(PumpUntil([&] { return dlg->CurrentPath() == result; }));
  EXPECT_EQ(std::wstring(search->GetText().GetData()), L"报告");
  EXPECT_EQ(dlg->SearchButtonMode(), 1);
}

// The tool bar's right end follows the view's right edge: in a view narrower than its
// template (the main window at its smallest) the search box, refresh, view, sort and tasks
// buttons stay inside it and the path bar gives up the difference.
TEST_F(NetDiskPaneTest, TheToolBarsRightEndFollowsTheViewsWidth) {
  CreateView(host);
  const struct {
    int width;
    int pathRight, searchLeft, refreshRight, viewLeft, tasksRight;
  } cases[] = {{896, 616, 620, 884, 821, 670}, {740, 460, 464, 728, 665, 514}, {1200, 920, 924, 1188, 1125, 974}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    MoveWindow(dlg->GetHWND(), 0, 0, c.width, 474, TRUE);
    dlgtest::PumpOnce();
    EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kPathLabel)->GetPos().right, c.pathRight);
    EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kSearchBox)->GetPos().left, c.searchLeft);
    EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnRefresh)->GetPos().right, c.refreshRight);
    EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnView)->GetPos().left, c.viewLeft);
    EXPECT_EQ(dlg->GetControl(CDlgNetDisk::kBtnTasks)->GetPos().right, c.tasksRight);
  }
}

// The skin dresses the view: the tool bar's buttons take their backgrounds and pictures (with
// the text beside the picture), the history buttons their arrows with the names as tooltips,
// the list its header, row states and text colours. A skin without the pictures leaves the
// buttons as plain texts.
TEST_F(NetDiskPaneTest, TheSkinDressesTheToolBarTheHistoryButtonsAndTheList) {
  CreateView(host);
  auto button = [&](int id) { return dynamic_cast<CUIButton*>(dlg->GetControl(id)); };
  for (int id : {int(CDlgNetDisk::kBtnDownload), int(CDlgNetDisk::kBtnNew), int(CDlgNetDisk::kBtnOpen)}) {
    SCOPED_TRACE(id);
    ASSERT_NE(button(id), nullptr);
    EXPECT_NE(button(id)->GetImage().pImage, nullptr);
    EXPECT_NE(button(id)->GetIcon().pImage, nullptr);
    EXPECT_EQ(button(id)->GetTextRect().left, 28);  // right of the picture
  }
  // Only the buttons that open a menu (new, view, sort) wear the drop-down background with
  // its arrow; the others, refresh among them, the plain one.
  Gdiplus::Image* dropDown = button(CDlgNetDisk::kBtnNew)->GetImage().pImage;
  Gdiplus::Image* plain = button(CDlgNetDisk::kBtnDownload)->GetImage().pImage;
  ASSERT_NE(dropDown, plain);
  const struct {
    int id;
    bool opensMenu;
  } backgrounds[] = {{CDlgNetDisk::kBtnView, true},     {CDlgNetDisk::kBtnSort, true},
                     {CDlgNetDisk::kBtnRefresh, false}, {CDlgNetDisk::kBtnUpload, false},
                     {CDlgNetDisk::kBtnOpen, false},    {CDlgNetDisk::kBtnTasks, false}};
  for (const auto& b : backgrounds) {
    SCOPED_TRACE(b.id);
    EXPECT_EQ(button(b.id)->GetImage().pImage, b.opensMenu ? dropDown : plain);
  }
  for (int id : {int(CDlgNetDisk::kBtnBack), int(CDlgNetDisk::kBtnForward)}) {
    SCOPED_TRACE(id);
    EXPECT_NE(button(id)->GetImage().pImage, nullptr);
    EXPECT_EQ(std::wstring(button(id)->GetText().GetData()), L"");
  }
  EXPECT_EQ(std::wstring(button(CDlgNetDisk::kBtnBack)->GetToolTip().GetData()), L"后退");
  EXPECT_EQ(std::wstring(button(CDlgNetDisk::kBtnForward)->GetToolTip().GetData()), L"前进");
  EXPECT_NE(dlg->List().GetSkinImage(kSlotHeader).pImage, nullptr);
  EXPECT_NE(dlg->List().GetSkinImage(kSlotRowStates).pImage, nullptr);
  EXPECT_EQ(dlg->List().GetColumnTextColor(0), RGB(0, 0, 0));
  EXPECT_EQ(dlg->List().GetColumnTextColor(6), RGB(0, 0, 255));
  // The search box's text and the context menu's rows in the skin's styles (hot and pressed
  // alike in the menu).
  auto* search = dynamic_cast<CUISearchCtrl*>(dlg->GetControl(CDlgNetDisk::kSearchBox));
  auto* menu = dynamic_cast<CUIMenuButton*>(dlg->GetControl(CDlgNetDisk::kMenuButton));
  ASSERT_NE(search, nullptr);
  ASSERT_NE(menu, nullptr);
  auto skinColour = [](const wchar_t* key) {
    TUIFontInfo font;
    EXPECT_TRUE(dlgtest::DefaultSkin().GetFont(key, font)) << win::WideToUtf8(key);
    return font.crText;
  };
  const wchar_t* searchStyles[] = {L"note_search_n", L"note_search_f", L"note_search_p", L"note_search_d"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(search->GetEditTextStyle(i).crText, skinColour(searchStyles[i])) << i;
  const std::pair<UINT, const wchar_t*> menuStyles[] = {{0, L"instagram_menu_normal"},
                                                        {UISTATE_HOT, L"instagram_menu_hot"},
                                                        {UISTATE_PUSHED, L"instagram_menu_hot"},
                                                        {UISTATE_DISABLED, L"instagram_menu_gray"}};
  for (const auto& [state, key] : menuStyles) EXPECT_EQ(menu->GetItemTextStyle(state)->crText, skinColour(key)) << state;
  EXPECT_NE(skinColour(L"note_search_n"), skinColour(L"note_search_d"));
  DestroyWindow(dlg->GetHWND());
  dlg.reset();

  CSkinManager bare;  // no package: no picture at all
  CComSkinDialog::SetSkin(&bare);
  CreateView(host);
  for (int id : {int(CDlgNetDisk::kBtnDownload), int(CDlgNetDisk::kBtnBack)}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(button(id)->GetImage().pImage, nullptr);
    EXPECT_EQ(button(id)->GetIcon().pImage, nullptr);
  }
  EXPECT_EQ(std::wstring(button(CDlgNetDisk::kBtnBack)->GetText().GetData()), L"后退");
  EXPECT_EQ(std::wstring(button(CDlgNetDisk::kBtnDownload)->GetText().GetData()), L"下载");
  // Without the skin's styles the search box keeps its own.
  auto* plainSearch = dynamic_cast<CUISearchCtrl*>(dlg->GetControl(CDlgNetDisk::kSearchBox));
  ASSERT_NE(plainSearch, nullptr);
  EXPECT_EQ(plainSearch->GetEditTextStyle(0).crText, TUIFontInfo().crText);
  DestroyWindow(dlg->GetHWND());
  dlg.reset();
  dlgtest::UseDefaultSkin();
}

// The tasks button tells the application that the user opened the task list, stores it in
// the settings and asks the view for the pane.
TEST_F(NetDiskPaneTest, TheTasksButtonRecordsThatTheTaskListWasOpened) {
  CreateView(host);
  ASSERT_EQ(config->GetUserInt(L"ShowNewHandTaskList", 0), 0);
  dlg->GetPaintManager().SendNotify(dlg->GetControl(CDlgNetDisk::kBtnTasks), NotifyClick);
  EXPECT_EQ(host.taskListsShown, 1);
  EXPECT_EQ(config->GetUserInt(L"ShowNewHandTaskList", 0), 1);
  MSG posted{};
  EXPECT_TRUE(PeekMessageW(&posted, dlg->GetHWND(), netdisk::WM_SHOW_TASK_LIST, netdisk::WM_SHOW_TASK_LIST, PM_REMOVE));
  EXPECT_EQ(posted.wParam, 1u);
}

// Each folder keeps the order the user gave it (a header click or the sort menu), stored under
// its path bar text and counted by key; the order a listing restores is neither stored again
// nor counted.
TEST_F(NetDiskPaneTest, EachFolderKeepsTheOrderChosenForIt) {
  FileItemRecord sub = Item(At(L"sub"), skyapi::kItemSynced, true), other = Item(At(L"other"), skyapi::kItemSynced, true);
  for (const auto& r : {sub, other}) Known(r);
  config->SetFolderOrder(L"所有文件\\other", 1, 0);
  CreateView(host);
  ListRoot({sub, other});
  auto stored = [&](const wchar_t* key) {
    int column = -1, descending = -1, found = 0;
    config->GetFolderOrder(key, column, descending, &found);
    return found != 0 ? std::pair{column, descending} : std::pair{-1, -1};
  };
  // Nothing else of these steps sends a usage click: the count tells the order's clicks.
  size_t clicks = engine->Count("SendStat");
  Show(At(L"other"));
  Pump();
  EXPECT_EQ(dlg->List().GetSortKey(), 1);  // restored
  EXPECT_EQ(dlg->List().IsSortDescending(), 0);
  EXPECT_EQ(stored(L"所有文件\\other"), (std::pair{1, 0}));
  EXPECT_EQ(engine->Count("SendStat"), clicks);

  Show(At(L"sub"));
  dlg->List().SetSortColumn(3, true, 1);  // as the header's click does
  ASSERT_TRUE(PumpUntil([&] { return stored(L"所有文件\\sub") == std::pair{3, 1}; }));
  ASSERT_EQ(engine->Count("SendStat"), clicks + 1);
  EXPECT_NE(engine->Last("SendStat")->a.find(L"action=control&from=32&fangshi=4&"), std::wstring::npos);
  EXPECT_EQ(stored(L"所有文件\\other"), (std::pair{1, 0}));

  clicks = engine->Count("SendStat");
  Show(At(L"other"));
  Pump();
  EXPECT_EQ(dlg->List().GetSortKey(), 1);
  Show(At(L"sub"));
  Pump();
  EXPECT_EQ(dlg->List().GetSortKey(), 3);
  EXPECT_EQ(dlg->List().IsSortDescending(), 1);
  EXPECT_EQ(engine->Count("SendStat"), clicks);
}

// While the list has the keys the tree's chosen row is drawn as active; a control of the view
// taking the focus (the search box) ends both, the tree itself or its rows do not.
TEST_F(NetDiskPaneTest, TheTreesChosenRowIsActiveWhileTheListHasTheKeys) {
  CreateView(host);
  ListRoot({Item(At(L"a.txt"))});
  CUITree* tree = dlg->FolderTree();
  ASSERT_NE(tree, nullptr);
  auto searchTakesTheKeys = [&] {
    dlg->GetPaintManager().SendNotify(dlg->GetControl(CDlgNetDisk::kSearchBox), NotifySetFocus);
    dlg->GetPaintManager().SetFocus(nullptr);
  };
  searchTakesTheKeys();
  EXPECT_EQ(dlg->List().IsFocused(), 0);
  EXPECT_FALSE(tree->IsFocused());
  SendMessageW(dlg->GetHWND(), WM_LIST_SETFOCUS, 0, 0);
  EXPECT_TRUE(tree->IsFocused());
  dlg->List().SetFocused(1);
  dlg->GetPaintManager().SendNotify(tree->GetFirstItem(), NotifySetFocus);
  EXPECT_EQ(dlg->List().IsFocused(), 1);
  EXPECT_TRUE(tree->IsFocused());
  searchTakesTheKeys();
  EXPECT_EQ(dlg->List().IsFocused(), 0);
  EXPECT_FALSE(tree->IsFocused());
}

// A drag out of the list shows the large picture of the row it starts on; a row that is not
// there gives none, and no drag is refused.
TEST_F(NetDiskPaneTest, ADragShowsTheLargePictureOfItsRow) {
  CreateView(host);
  ListRoot({Item(At(L"a.txt"))});
  const HWND view = dlg->GetHWND();
  EXPECT_EQ(SendMessageW(view, WM_LIST_PREPARE_DRAG, 9999, 0), 0);
  EXPECT_EQ(dlg->List().GetDragImage(), nullptr);
  EXPECT_EQ(SendMessageW(view, WM_LIST_PREPARE_DRAG, dlg->List().FindItem(At(L"a.txt").c_str()), 0), 0);
  Gdiplus::Image* picture = dlg->List().GetDragImage();
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetWidth(), 96u);
}

}  // namespace
