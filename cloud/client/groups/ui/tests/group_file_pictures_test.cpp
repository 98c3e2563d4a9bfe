// The group file page's pictures and properties against the cloud service stand-in: a picture
// row opens the client's viewer over the folder's pictures (the manager's picture addresses
// going to the viewer while it runs), and the properties window shows the selected files.
#include <algorithm>
#include <typeinfo>

#include "lists/list_messages.h"
#include "net_group_files_fixture.h"
#include "ui/window_wnd.h"

using namespace net_group_test;

namespace {

// A window titled as the client's picture viewer, which takes the manager's picture addresses.
class ViewerWindow : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"GroupTestPictureViewer"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == skydesk::WM_GROUP_THUMBS_READY) {
      const auto record = skydesk::TakeGroupThumbsReady(lParam);
      folders.push_back(record ? record->path : L"<none>");
      return 0;
    }
    if (msg == kMarker) {
      ++markers;
      return 0;
    }
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  static constexpr UINT kMarker = WM_APP + 7;
  std::vector<std::wstring> folders;
  int markers = 0;
};

class GroupFilePicturesTest : public NetGroupActionsTest {
 protected:
  void SetUp() override {
    NetGroupActionsTest::SetUp();
    for (const char* name : {"/p2.png", "/p1.JPG", "/x.bmp", "/z.gif"})
      ASSERT_TRUE(server().PutGroupFile("101", name, kMe, "img"));
  }
  std::wstring Key(const std::wstring& remote) { return files->RowKey(remote); }
  std::vector<std::wstring> Selected() { return files->GetSelectedKeys(); }
  void PostThumbsReady(const std::wstring& folder) {
    const std::uintptr_t record = PostedRecords<skydesk::GroupFolderRequest>::Hand(
        std::make_unique<skydesk::GroupFolderRequest>(skydesk::GroupFolderRequest{L"101", folder}));
    ASSERT_TRUE(PostMessageW(Hwnd(), skydesk::WM_GROUP_THUMBS_READY, 0, static_cast<LPARAM>(record)));
  }
};

}  // namespace

TEST_F(GroupFilePicturesTest, APictureOpensTheViewerOverTheFolderPicturesAndTheLastOneShownIsSelected) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 6));
  files->ApplySort(CGroupFileListView::kSortName, 0, false);
  files->List().ResortNow();

  // While the viewer runs the addresses it asked for are its own; the page does not see them.
  ViewerWindow viewer;
  host.whileViewing = [&] {
    EXPECT_TRUE(files->IsViewingPictures());
    ASSERT_NE(viewer.Create(nullptr, L"_PictureView_", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    ASSERT_NO_FATAL_FAILURE(PostThumbsReady(L"/"));
    EXPECT_TRUE(PumpUntil([&] { return viewer.folders.size() == 1; }));
  };
  host.lastPicture = Key(L"/x.bmp");
  Select({L"/p2.png"});
  Click(CDlgNetGroup::kOpen);
  ASSERT_TRUE(PumpUntil([&] { return host.pictureCalls.size() == 1 && Selected().size() == 1 && Selected()[0] == Key(L"/x.bmp"); }));
  const auto& call = host.pictureCalls[0];
  EXPECT_EQ(call.gid, L"101");
  // In row order; a gif, the text file and the folder are not the viewer's.
  EXPECT_EQ(call.keys, (std::vector<std::wstring>{Key(L"/p1.JPG"), Key(L"/p2.png"), Key(L"/x.bmp")}));
  EXPECT_EQ(call.start, Key(L"/p2.png"));
  EXPECT_EQ(viewer.folders, (std::vector<std::wstring>{L"/"}));
  EXPECT_FALSE(files->IsViewingPictures());
  EXPECT_TRUE(boxes.dialogs.empty()) << "a picture is not fetched by the open box";

  // Once the viewer is closed, a window of its title gets nothing more: the view has handled
  // the addresses when the send returns, and anything it posted on would come before the marker.
  const std::uintptr_t late = PostedRecords<skydesk::GroupFolderRequest>::Hand(
      std::make_unique<skydesk::GroupFolderRequest>(skydesk::GroupFolderRequest{L"101", L"/"}));
  SendMessageW(Hwnd(), skydesk::WM_GROUP_THUMBS_READY, 0, static_cast<LPARAM>(late));
  PostMessageW(viewer.GetHWND(), ViewerWindow::kMarker, 0, 0);
  ASSERT_TRUE(PumpUntil([&] { return viewer.markers == 1; }));
  EXPECT_EQ(viewer.folders.size(), 1u);
  EXPECT_EQ(skydesk::TakeGroupThumbsReady(static_cast<LPARAM>(late)), nullptr) << "taken by the page";
  DestroyWindow(viewer.GetHWND());

  // The viewer command: one picture row only.
  host.whileViewing = nullptr;
  host.lastPicture.clear();
  Select({L"/a.txt"});
  EXPECT_FALSE(files->CanRunCommand(skydesk::GROUPCMD_VIEW_PICTURES));
  Select({L"/p1.JPG", L"/p2.png"});
  EXPECT_FALSE(files->CanRunCommand(skydesk::GROUPCMD_VIEW_PICTURES));
  Select({L"/p1.JPG"});
  PostMessageW(Hwnd(), skydesk::WM_VIEW_COMMAND, skydesk::GROUPCMD_VIEW_PICTURES, 0);
  ASSERT_TRUE(PumpUntil([&] { return host.pictureCalls.size() == 2; }));
  EXPECT_EQ(host.pictureCalls[1].start, Key(L"/p1.JPG"));
  EXPECT_EQ(Selected(), (std::vector<std::wstring>{Key(L"/p1.JPG")}));

  // A gif, and any picture without the client's viewer, opens as other files do.
  const size_t calls = host.pictureCalls.size();
  files->OpenItem(Key(L"/z.gif"));
  host.hasViewer = false;
  files->OpenItem(Key(L"/p2.png"));
  EXPECT_EQ(host.pictureCalls.size(), calls);
  ASSERT_EQ(boxes.dialogs.size(), 2u);
  EXPECT_EQ(*boxes.dialogs[0], typeid(CDlgOpenFile));
  EXPECT_EQ(*boxes.dialogs[1], typeid(CDlgOpenFile));
  Select({L"/p2.png"});
  files->RunCommand(skydesk::GROUPCMD_VIEW_PICTURES);
  ASSERT_EQ(boxes.dialogs.size(), 3u);
  EXPECT_EQ(*boxes.dialogs[2], typeid(CDlgOpenFile));
}

TEST_F(GroupFilePicturesTest, PropertiesShowTheSelectedFilesAndAreRefusedWhileAFolderIsAmongThem) {
  ASSERT_NO_FATAL_FAILURE(OpenWithFiles());
  ASSERT_NO_FATAL_FAILURE(Show(L"我的共享群\\设计组<g 101>", 6));
  Select({});
  EXPECT_FALSE(files->CanRunCommand(skydesk::GROUPCMD_PROPERTIES));

  Select({L"/a.txt", L"/p2.png"});
  ASSERT_TRUE(files->CanRunCommand(skydesk::GROUPCMD_PROPERTIES));
  PostMessageW(Hwnd(), skydesk::WM_VIEW_COMMAND, skydesk::GROUPCMD_PROPERTIES, 0);
  ASSERT_TRUE(PumpUntil([&] { return host.properties.size() == 1; }));
  std::vector<std::wstring> shown = host.properties[0];
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, (std::vector<std::wstring>{Key(L"/a.txt"), Key(L"/p2.png")}));

  // One folder among files: its size is not known, nothing opens.
  Select({L"/a.txt", L"/docs"});
  files->RunCommand(skydesk::GROUPCMD_PROPERTIES);
  ASSERT_TRUE(BoxShown(L"正在更新全部文件列表，暂时无法获取文件夹属性，\r\n请稍候再试。\r\n\r\n小贴士：文件夹的大小显示出来时，就可以查看属性了哦。"));
  EXPECT_EQ(boxes.boxes.back().caption, L"Vexa云盘");
  EXPECT_EQ(boxes.boxes.back().style, static_cast<UINT>(MB_ICONWARNING));
  EXPECT_EQ(host.properties.size(), 1u);

  // An application without the window is not offered the command.
  host.hasProperties = false;
  Select({L"/a.txt"});
  EXPECT_FALSE(files->CanRunCommand(skydesk::GROUPCMD_PROPERTIES));
  files->RunCommand(skydesk::GROUPCMD_PROPERTIES);
  EXPECT_EQ(host.properties.size(), 1u);
}
