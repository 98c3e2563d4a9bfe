// The folder tree column over a real manager: no nodes before a folder is known, the top
// nodes and counts after a scan, the natural order of siblings, nodes for folders without
// pictures of their own, the filter requests of the nodes, the folder menu (none on the top
// nodes, off while a scan runs) and ignoring the selected folder.
#include "picbackup_ui/folder_tree_pane.h"

#include <algorithm>
#include <cstdlib>

#include <QImage>

#include "manager_test_support.h"
#include "ui/menu.h"
#include "ui/tree_ctrl.h"
#include "ui_test_support.h"
#include "win/window.h"

using namespace picbackup_ui;
using picbackup_test::Jpeg;
using picbackup_test::Wide;
using picbackup_test::WriteJpeg;
using picbackup_ui_test::PumpUntil;
using picbackup_ui_test::RecordingParent;
using picbackup_ui_test::U8;

namespace {

class FolderTreePaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    picbackup_ui_test::UseDefaultSkin();
    WriteJpeg(bench / "data/Pic10/a.jpg", Jpeg(600, 600).Make("Cam"));
    WriteJpeg(bench / "data/Pic9/b.jpg", Jpeg(600, 600));
    WriteJpeg(bench / "data/pic5/c.jpg", Jpeg(600, 600));
    WriteJpeg(bench / "data/x/y/d.jpg", Jpeg(600, 600).Make("Cam"));
    WriteJpeg(bench / "data/x/y/e.jpg", Jpeg(600, 600));
    ASSERT_NO_FATAL_FAILURE(bench.Open());
    pane = std::make_unique<CViewPictureBackupLeftPane>(*bench.manager);
    parent.onMessage = [this](const RecordingParent::Posted& p) {
      if (p.message != WM_PICBACKUP_FOLDER_FILTER) return;
      const auto path = PostedRecords<FolderFilterPath>::Take(p.wParam);
      ASSERT_TRUE(path);
      filters.push_back(win::WideToUtf8(path->path) + "|" + std::to_string(p.lParam));
    };
  }
  void TearDown() override {
    if (pane && pane->GetHWND() != nullptr) DestroyWindow(pane->GetHWND());
    pane.reset();
    picbackup_ui_test::Pump();
  }
  void Open() {
    ASSERT_TRUE(pane->Create(RECT{0, 0, 200, 500}, parent.hwnd, nullptr));
    picbackup_ui_test::Pump();
  }
  std::wstring Key(const char* picture) { return bench.manager->Keys().GetFolderKey(Wide(bench / picture)); }
  CViewPictureBackupLeftPaneInner2& View() { return pane->View(); }
  std::string Text(CUITreeElement* node) { return node ? U8(CString(node->GetText().GetData())) : "(none)"; }
  // Texts of a node's children in tree order.
  std::vector<std::string> ChildTexts(CUITreeElement* node) {
    std::vector<std::string> out;
    for (int i = 0; node != nullptr && i < node->GetCount(); ++i)
      out.push_back(Text(dynamic_cast<CUITreeElement*>(node->GetItemAt(i))));
    return out;
  }
  // The middle of a node's row, its ancestors expanded.
  POINT CentreOf(CUITreeElement* node) {
    for (auto* up = dynamic_cast<CUITreeElement*>(node->GetParent()); up != nullptr;
         up = dynamic_cast<CUITreeElement*>(up->GetParent()))
      up->Expand(true);
    View().Tree()->Relayout();
    const RECT r = node->GetRowRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  CUIMenuButton* Menu() { return pane->GetMenuButton(true); }
  std::vector<std::string> MenuEntries() {
    std::vector<std::string> out;
    for (CUISubMenu* e : Menu()->LevelItems(-1))
      out.push_back((e->IsEnabled() ? "" : "-") + std::to_string(e->GetId()) + " " + U8(e->GetText().GetData()));
    Menu()->CloseMenu();
    return out;
  }

  picbackup_test::Bench bench;
  RecordingParent parent;
  std::unique_ptr<CViewPictureBackupLeftPane> pane;
  std::vector<std::string> filters;
};

TEST_F(FolderTreePaneTest, TheScanFillsTheTreeWithTopNodesCountsAndNaturallyOrderedFolders) {
  Open();
  EXPECT_FALSE(pane->HasFolders()) << "before any folder the tree is empty";
  EXPECT_EQ(View().Tree()->GetCount(), 0);
  EXPECT_EQ(parent.Count(WM_PICBACKUP_PLACE_SPLITTER), 0);

  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  picbackup_ui_test::Pump();
  ASSERT_TRUE(pane->HasFolders());
  EXPECT_GE(parent.Count(WM_PICBACKUP_PLACE_SPLITTER), 1) << "the first folder asks the window for the column";
  EXPECT_EQ(Text(View().TopNode(kNodePhotos)), "照片 (2)");
  EXPECT_EQ(U8(CString(View().TopNode(kNodePhotos)->GetToolTip().GetData())), "用相机或手机拍摄（带有Exif信息）的图片");
  EXPECT_EQ(Text(View().TopNode(kNodeLarge)), "大图 (3)");
  EXPECT_EQ(Text(View().TopNode(kNodeAll)), "所有图片 (5)");
  EXPECT_EQ(View().Tree()->GetItemAt(2), View().RootNode()) << "photos, large pictures, then all pictures";

  CUIExplorerElementEx* x = View().FindNode(Key("data/x/y/d.jpg").substr(0, Key("data/x/y/d.jpg").size() - 2));
  ASSERT_NE(x, nullptr) << "a folder without pictures of its own has its node";
  EXPECT_EQ(Text(x), "x (2)");
  EXPECT_EQ(ChildTexts(x), (std::vector<std::string>{"y (2)"}));
  auto* volume = dynamic_cast<CUITreeElement*>(x->GetParent());
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->GetParent(), View().RootNode());
  // Pic9 before Pic10; "pic5" sorts among them by its lowered key.
  EXPECT_EQ(ChildTexts(volume), (std::vector<std::string>{"pic5 (1)", "Pic9 (1)", "Pic10 (1)", "x (2)"}));

  // A scan's start empties the tree; the loaded list builds it again.
  View().OnPictureScanState(picbackup::kScanStarted, 0, 0, L"");
  EXPECT_FALSE(pane->HasFolders());
  EXPECT_EQ(View().RootNode(), nullptr);
  SendMessageW(View().Handle(), kMsgTreeRebuild, kRebuildLoaded, 0);
  EXPECT_EQ(Text(View().TopNode(kNodeAll)), "所有图片 (5)");
  EXPECT_EQ(ChildTexts(View().RootNode()).size(), 1u);
}

// Every folder node shows a folder icon before its text at the default size: the roots
// (a volume) their own, the folders below them the system's folder icon.
TEST_F(FolderTreePaneTest, FolderNodesShowAFolderIcon) {
  Open();
  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  picbackup_ui_test::Pump();
  const std::wstring y = Key("data/x/y/d.jpg");
  CUIExplorerElementEx* leaf = View().FindNode(y);
  ASSERT_NE(leaf, nullptr);
  CUIExplorerElementEx* x = View().FindNode(y.substr(0, y.size() - 2));
  ASSERT_NE(x, nullptr);
  auto* volume = dynamic_cast<CUITreeElement*>(x->GetParent());
  ASSERT_NE(volume, nullptr);
  CentreOf(leaf);  // its ancestors open
  // The coloured pixels of a node's row left of its text (the text and the row's band are grey).
  const auto iconPixels = [&](CUITreeElement* node) {
    RedrawWindow(parent.hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    picbackup_ui_test::Pump();
    RECT row = node->GetRowRect();
    MapWindowPoints(pane->GetHWND(), parent.hwnd, reinterpret_cast<POINT*>(&row), 2);
    const QImage picture = win::SurfaceOf(parent.hwnd).convertToFormat(QImage::Format_RGB32);
    int coloured = 0;
    for (int py = std::max<int>(0, row.top); py < row.bottom && py < picture.height(); ++py)
      for (int px = std::max<int>(0, row.left); px < row.right && px < picture.width(); ++px) {
        const QColor c = picture.pixelColor(px, py);
        coloured += std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60 ? 1 : 0;
      }
    return coloured;
  };
  for (CUITreeElement* node : {volume, static_cast<CUITreeElement*>(x), static_cast<CUITreeElement*>(leaf)})
    EXPECT_TRUE(PumpUntil([&] { return iconPixels(node) >= 20; }, 2000)) << Text(node) << " shows no folder icon";
}

TEST_F(FolderTreePaneTest, NodesAskTheWindowToFilterAndOnlyFoldersHaveTheMenu) {
  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  Open();
  ASSERT_TRUE(pane->HasFolders()) << "the first build takes the folders the manager has";
  const std::wstring pic9 = Key("data/Pic9/b.jpg");
  for (int tag : {kNodePhotos, kNodeLarge, kNodeAll}) View().TopNode(tag)->Select(true, true);
  View().FindNode(pic9)->Select(true, true);
  picbackup_ui_test::Pump();
  EXPECT_EQ(filters, (std::vector<std::string>{"|1", "|2", "|0", win::WideToUtf8(pic9) + "|0"}));

  // Right-clicking a top node opens no menu; a folder gets "忽略此文件夹".
  View().OnContextMenu(pane->GetHWND(), CentreOf(View().TopNode(kNodePhotos)));
  EXPECT_TRUE(MenuEntries().empty());
  View().OnContextMenu(pane->GetHWND(), CentreOf(View().FindNode(pic9)));
  EXPECT_EQ(U8(CString(View().CurrentPath().c_str())), win::WideToUtf8(pic9));
  EXPECT_EQ(MenuEntries(), (std::vector<std::string>{"5 忽略此文件夹"}));

  // The wheel over the tree is the tree's; elsewhere it is not taken. F5 is taken.
  POINT over = CentreOf(View().RootNode());
  ClientToScreen(pane->GetHWND(), &over);
  MSG wheel{pane->GetHWND(), WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(-120) << 16),
            MAKELPARAM(over.x, over.y)};
  EXPECT_TRUE(pane->PreTranslateMessage(&wheel));
  POINT outside{600, 600};
  ClientToScreen(pane->GetHWND(), &outside);
  wheel.lParam = MAKELPARAM(outside.x, outside.y);
  EXPECT_FALSE(pane->PreTranslateMessage(&wheel));
  MSG f5{pane->GetHWND(), WM_KEYDOWN, VK_F5, 0};
  EXPECT_TRUE(pane->PreTranslateMessage(&f5));
}

TEST_F(FolderTreePaneTest, IgnoringTheSelectedFolderSelectsItsParentAndCorrectsTheCounts) {
  ASSERT_NO_FATAL_FAILURE(bench.Scan());
  Open();
  const std::wstring y = Key("data/x/y/d.jpg");
  const std::wstring xKey = y.substr(0, y.size() - 2);
  View().FindNode(y)->Select(true, true);
  picbackup_ui_test::Pump();
  filters.clear();

  // What the ancestors show the moment the folder goes, before the manager's refresh.
  std::vector<std::string> during;
  struct Probe : picbackup::CPictureBackupNotify {
    std::function<void()> f;
    void OnPictureHideChanged(int code, int, const std::vector<std::wstring>&) override {
      if (code == picbackup::kHideBefore) f();
    }
  } probe;
  // Registered after the view, so it sees the view's changes.
  probe.f = [&] { during = {Text(View().FindNode(xKey)), Text(View().RootNode())}; };
  bench.manager->AddNotify(&probe);

  View().OnContextMenu(pane->GetHWND(), CentreOf(View().FindNode(y)));
  EXPECT_EQ(MenuEntries(), (std::vector<std::string>{"5 忽略此文件夹"}));
  SendMessageW(pane->GetHWND(), kMsgMenuCommand, kMenuIdIgnoreFolder, 0);
  bench.manager->RemoveNotify(&probe);
  picbackup_ui_test::Pump();

  EXPECT_EQ(during, (std::vector<std::string>{"x (0)", "所有图片 (3)"}));
  EXPECT_EQ(View().FindNode(y), nullptr);
  EXPECT_EQ(View().FindNode(xKey), nullptr) << "the refresh drops the emptied parent";
  // The parent was selected, then, as the refresh dropped it too, the volume's node.
  const std::wstring volumeKey = xKey.substr(0, xKey.size() - 2);
  EXPECT_EQ(filters, (std::vector<std::string>{win::WideToUtf8(xKey) + "|0", win::WideToUtf8(volumeKey) + "|0"}));
  EXPECT_EQ(Text(View().TopNode(kNodeAll)), "所有图片 (3)");
  EXPECT_EQ(Text(View().TopNode(kNodePhotos)), "照片 (1)");
  EXPECT_EQ(bench.manager->GetHiddenFolders().size(), 1u);
}

TEST_F(FolderTreePaneTest, TheFolderMenuIsOffWhileABackupRunsAndASkinWithoutTheGroupBuildsNothing) {
  const std::vector<std::wstring> uploads = bench.ScanAndBackUp(5);
  Open();
  ASSERT_EQ(bench.manager->GetState(), picbackup::kStateBackingUp);
  const std::wstring pic9 = Key("data/Pic9/b.jpg");
  View().OnContextMenu(pane->GetHWND(), CentreOf(View().FindNode(pic9)));
  EXPECT_EQ(MenuEntries(), (std::vector<std::string>{"-5 忽略此文件夹"}));
  View().OnCommand(kMenuIdIgnoreFolder, 0);
  EXPECT_TRUE(bench.manager->GetHiddenFolders().empty()) << "a late command does nothing while the backup runs";
  bench.EndUploads(uploads);
  ASSERT_TRUE(PumpUntil([&] { return bench.manager->GetState() == picbackup::kStateIdle; }));

  // The tool bar's skin has no "grpMainView": the pane opens without a tree view.
  CViewPictureBackupLeftPane bare(*bench.manager);
  bare.SetSkinFile(L"picture_bakcup\\skin_toolbar.xml");
  ASSERT_TRUE(bare.Create(RECT{0, 0, 100, 100}, parent.hwnd, nullptr));
  EXPECT_FALSE(bare.HasFolders());
  MSG wheel{bare.GetHWND(), WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<DWORD>(-120) << 16), 0};
  EXPECT_FALSE(bare.PreTranslateMessage(&wheel));
  DestroyWindow(bare.GetHWND());
}

}  // namespace
