// The picture viewer over the engine binding and skyapi.so, signed in against the cloud
// service stand-in: the engine makes the previews of pictures of the mirror, the viewer
// shows and steps through them, and a deleted picture leaves the service.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <fstream>

#include "api_client.h"
#include "binding_support.h"
#include "cloud_server_fixture.h"
#include "standin_upload.h"
#include "temp_tree.h"
#include "viewer/ff_player.h"
#include "viewer/picture_view.h"
#include "viewer/player_toolbar.h"
#include "viewer/web_collection.h"
#include "viewer_test_support.h"
#include "ui/message_box.h"
#include "win/folders.h"
#include "win/window.h"

namespace {

namespace cs = cloudservice::testing;
using desk::ZErozeimpl;
using viewer_test::PumpUntil;

// With VIEWER_PICTURES naming a folder, the window as it is now is saved there (to look at).
void SaveWhenAsked(HWND hwnd, const char* name) {
  const char* where = std::getenv("VIEWER_PICTURES");
  if (where == nullptr) return;
  std::filesystem::create_directories(where);
  viewer_test::PumpFor(400);
  const QImage surface = win::SurfaceOf(hwnd);
  EXPECT_TRUE(!surface.isNull() && surface.save(QString::fromStdString(std::string(where) + "/" + name), "PNG")) << name;
}

bool Synced(ZErozeimpl& binding, const std::wstring& path) {
  return PumpUntil([&] {
    desk::FileItemRecord row{};
    return binding.GetFileInfo(path, row) && row.state == skyapi::kItemSynced && row.version > 0;
  }, 60000);
}

// Deletes without asking (the box would wait for a person) and notes what it would open
// with the user's program.
class AnsweringViewer : public CDlgPictureView {
 public:
  using CDlgPictureView::CDlgPictureView;
  void OpenFullPicture(const std::wstring& path) override { opened.push_back(path); }
  std::vector<std::wstring> opened;
  int ShowPictureMessageBox(const std::wstring& text, const std::wstring&, const std::vector<std::wstring>&,
                            int) override {
    boxes.push_back(text);
    return IDOK;
  }
  std::vector<std::wstring> boxes;
  void RunShareDialog(const std::vector<std::wstring>& paths) override { shared.push_back(paths); }
  std::vector<std::vector<std::wstring>> shared;
};

// A binding signed in over skyapi.so to an account of the stand-in; stopped when it goes.
struct SkyapiSession {
  desk::testing::TestHost host;
  desk::testing::ViewRecorder recorder;
  desk::testing::MessageWindow main;
  ZErozeimpl binding{&host};
  std::string ini;
  bool SignIn(cs::CloudServer& server, const cs::AccountCookies& account, const std::wstring& user) {
    return desk::testing::SignInOverSkyapi(binding, recorder, main.hwnd, user, account.LoginText(), server.hostPort(),
                                           std::chrono::seconds(60), ini, "[log]\napi=1\n");
  }
  // Waits until the engine knows the file of the mirror.
  bool Knows(const std::wstring& path) {
    return PumpUntil([&] {
      desk::FileItemRecord row{};
      return binding.GetFileInfo(path, row);
    }, 60000);
  }
  ~SkyapiSession() {
    binding.RemoveObserver(&recorder);
    binding.Stop();
  }
};

TEST(ViewerOverSkyapi, ShowsTheEnginesPreviewsStepsAndDeletesOnTheStandIn) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10001", "pw");
  enginetest::TempTree tree;
  std::ofstream(win::WideToUtf8(win::ProgramDir() + L"/sync.ini"))
      << "[server]\nlogin=" << server.hostPort() << "\n[log]\napi=1\n";
  viewer_test::LoadDefaultSkin();

  desk::testing::TestHost host;
  desk::testing::ViewRecorder view;
  desk::testing::MessageWindow main;
  ZErozeimpl binding(&host);
  ASSERT_TRUE(binding.Init(win::ProgramDir() + L"/../skyapi.so", L""));
  binding.AddObserver(&view);
  binding.SetThumbSize(L"128_128");
  binding.SetMainWindow(main.hwnd);
  ASSERT_EQ(binding.StartSession(L"10001", win::Utf8ToWide(account.LoginText())), 1);
  ASSERT_TRUE(view.Wait([](desk::testing::ViewRecorder& v) { return v.ready > 0; }, std::chrono::seconds(60)));
  const std::wstring root = binding.GetDiskRoot();
  std::filesystem::create_directories(win::WideToUtf8(root));

  std::vector<std::wstring> pictures;
  for (int i = 0; i < 3; ++i) {
    pictures.push_back(root + L"/photo" + std::to_wstring(i) + L".png");
    QImage image(900, 600, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(i * 100, 160, 210));
    ASSERT_TRUE(image.save(QString::fromStdWString(pictures.back()), "PNG"));
  }
  for (const auto& p : pictures) ASSERT_TRUE(Synced(binding, p)) << "never reached the service";

  AnsweringViewer viewer(nullptr, &binding);
  viewer.SetPictureList(pictures);
  viewer.SetCurrentPicture(pictures[0]);
  ASSERT_NE(viewer.Create(nullptr, CDlgPictureView::kWindowTitle, WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600), nullptr);
  EXPECT_EQ(binding.GetThumbSize(), L"800_600");  // the offscreen screen is at most 1280 wide
  ASSERT_TRUE(PumpUntil([&] { return viewer.GetShownBitmap() != nullptr; }, 60000)) << "no preview came";
  SaveWhenAsked(viewer.GetHWND(), "standin_viewer_first.png");
  SendMessageW(viewer.GetHWND(), WM_KEYDOWN, VK_RIGHT, 0);
  ASSERT_TRUE(PumpUntil([&] { return viewer.HasDecodedPreview(pictures[1]) && viewer.GetShownBitmap(); }, 60000));
  EXPECT_EQ(viewer.GetCurrentPicture(), pictures[1]);
  SaveWhenAsked(viewer.GetHWND(), "standin_viewer_next.png");

  SendMessageW(viewer.GetHWND(), WM_KEYDOWN, VK_DELETE, 0);
  ASSERT_EQ(viewer.boxes.size(), 1u);
  EXPECT_EQ(viewer.GetPictureList().size(), 2u);
  EXPECT_EQ(viewer.GetCurrentPicture(), pictures[2]);
  // The shown picture, known to the engine, is shared by the share-link dialog.
  CUIControl* share = viewer.GetControl(CDlgPictureView::kShare);
  ASSERT_NE(share, nullptr);
  EXPECT_TRUE(share->IsEnabled());
  TNotifyUI click;
  click.pSender = share;
  viewer.Notify(click);
  EXPECT_EQ(viewer.shared, (std::vector<std::vector<std::wstring>>{{pictures[2]}}));
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  EXPECT_TRUE(PumpUntil([&] {
    return other.Call("File.getNodeByName", {{"name", "/photo1.png"}}).Errno() != "0";
  }, 60000)) << "the deleted picture stayed on the service";
  EXPECT_EQ(other.Call("File.getNodeByName", {{"name", "/photo0.png"}}).Errno(), "0");

  // A picture that another client stored is not on this disk: viewing its full size
  // downloads it while the wait window runs, then opens it.
  std::string picture;
  {
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    const std::wstring file = tree.Path("remote.png");
    image.save(QString::fromStdWString(file), "PNG");
    std::ifstream in(win::WideToUtf8(file), std::ios::binary);
    picture.assign((std::istreambuf_iterator<char>(in)), {});
  }
  ASSERT_TRUE(viewer_test::UploadNewFile(server, other, "/remote.png", picture));
  const std::wstring remote = root + L"/remote.png";
  ASSERT_TRUE(PumpUntil([&] {
    desk::FileItemRecord row{};
    return binding.GetFileInfo(remote, row) && row.state == skyapi::kItemNotDown;
  }, 60000)) << "the other client's picture never showed";
  viewer.SetPictureList({remote});
  viewer.SetCurrentPicture(remote);
  viewer.ViewFullPicture();  // runs the wait window until the download ends
  ASSERT_EQ(viewer.opened, std::vector<std::wstring>{remote});
  EXPECT_TRUE(std::filesystem::exists(win::WideToUtf8(remote)));

  DestroyWindow(viewer.GetHWND());
  EXPECT_EQ(binding.GetThumbSize(), L"128_128");  // given back
  binding.RemoveObserver(&view);
  binding.Stop();
}

}  // namespace

namespace {

// Records what the web collections' view asks of the application; the tab is always its own.
class CollectionsHost : public IWebCollectionHost {
 public:
  int GetCurrentViewId() override { return CDlgWebCollection::kTabId; }
  bool IsModalDialogActive() override { return false; }
  void SetModalDialogActive(bool) override {}
  void SetStatusTexts(const WebCollectionStatus&) override {}
  std::wstring ChooseDownloadFolder(HWND) override { return {}; }
  void CopyItemsToLocal(const std::vector<FileCopyItem>&, const std::wstring&, const std::wstring&) override {}
  void DeleteLocalItems(const std::vector<std::wstring>&) override {}
  void OpenFile(const std::wstring&) override {}
  void RecordStatEvent(int) override {}
  void ShowTip(const std::wstring&, int) override {}
  void WriteLog(const std::wstring&, const std::wstring&) override {}
  void OpenServicePage(const std::wstring&) override {}
};

TEST(WebCollectionsOverSkyapi, TheBrowserFolderOfTheStandInIsListedByCategory) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10002", "pw");
  enginetest::TempTree tree;  // the engine's data and settings of this run only
  viewer_test::LoadDefaultSkin();
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  ASSERT_EQ(other.Call("File.createDir", {{"fname", "/来自-浏览器/"}}).Errno(), "0");
  std::string page;  // a picture saved from a page
  {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(30, 170, 220));
    const std::wstring file = tree.Path("page.png");
    ASSERT_TRUE(image.save(QString::fromStdWString(file), "PNG"));
    std::ifstream in(win::WideToUtf8(file), std::ios::binary);
    page.assign((std::istreambuf_iterator<char>(in)), {});
  }
  ASSERT_TRUE(viewer_test::UploadNewFile(server, other, "/来自-浏览器/page.png", page));
  for (const char* name : {"/来自-浏览器/clip.mp4", "/来自-浏览器/read.txt"})
    ASSERT_TRUE(viewer_test::UploadNewFile(server, other, name, std::string("saved from a browser: ") + name)) << name;

  SkyapiSession session;
  ASSERT_TRUE(session.SignIn(server, account, L"10002"));
  ZErozeimpl& binding = session.binding;
  const std::wstring folder = binding.GetDiskRoot() + L"/来自-浏览器";
  ASSERT_TRUE(session.Knows(folder + L"/read.txt")) << "the browser folder never reached the engine";

  CollectionsHost app;
  UiTestHost parent;
  ASSERT_NE(parent.Create(nullptr, L"parent", WS_POPUP | WS_VISIBLE, 0, 0, 0, 900, 600), nullptr);
  {
    CDlgWebCollection view(binding, app);
    ASSERT_NE(view.Create(parent.GetHWND()), nullptr);
    SetWindowPos(view.GetHWND(), nullptr, 0, 0, 900, 600, SWP_NOZORDER | SWP_SHOWWINDOW);
    SendMessageW(view.GetHWND(), WM_WEBCOLLECTION_SHOWN, 0, 0);
    SendMessageW(view.GetHWND(), WM_WEBCOLLECTION_LOAD, 0, 0);
    CAllCollectionsListCtrl& list = view.GetList();
    ASSERT_TRUE(PumpUntil([&] { return list.GetItemCount(1, 0) == 3; }, 60000)) << list.GetItemCount(1, 0) << " rows";
    // The row is found and read under one hold of the list's lock: its drawing thread
    // regroups, and so renumbers, the rows that have just come.
    const auto category = [&](const wchar_t* name) {
      list.LockRows();
      const CString text = list.GetItemSubText(list.FindItem((folder + L"/" + name).c_str()));
      list.UnlockRows();
      return win::WideToUtf8(text.GetString());
    };
    EXPECT_EQ(category(L"page.png"), "7图片");
    EXPECT_EQ(category(L"clip.mp4"), "6视频");
    EXPECT_EQ(category(L"read.txt"), "5其他");
    SaveWhenAsked(view.GetHWND(), "standin_web_collections.png");
    DestroyWindow(view.GetHWND());
  }
}

}  // namespace

namespace {

// A subtitle file another client stored in the cloud space: the toolbar has the engine
// download it into skyplay's folder and tells skyplay the subtitle made from it.
TEST(CloudSubtitleOverSkyapi, ASubtitleOfTheStandInIsDownloadedAndBecomesTheSubtitle) {
  cs::CloudServer server;
  ASSERT_TRUE(server.running());
  const cs::AccountCookies account = server.CreateAccount("10003", "pw");
  enginetest::TempTree tree;  // also skyplay's folder of this run
  viewer_test::LoadDefaultSkin();
  cs::ApiClient other(server);
  ASSERT_TRUE(other.Login(account));
  ASSERT_EQ(other.Call("File.createDir", {{"fname", "/films/"}}).Errno(), "0");
  const std::string utf16 = std::string("\xFF\xFE", 2) + std::string("1\0\n\0`O}Y\n\0", 10);  // "1\n你好\n"
  ASSERT_TRUE(viewer_test::UploadNewFile(server, other, "/films/talk.srt", utf16));

  SkyapiSession session;
  ASSERT_TRUE(session.SignIn(server, account, L"10003"));
  ZErozeimpl& binding = session.binding;
  const std::wstring subtitle = binding.GetDiskRoot() + L"/films/talk.srt";
  ASSERT_TRUE(session.Knows(subtitle)) << "the subtitle never reached the engine";

  UiTestHost parent;
  ASSERT_NE(parent.Create(nullptr, L"player", WS_POPUP, 0, 0, 0, 800, 600), nullptr);
  CFFPlayer player;
  {
    CDlgPlayerToolbar toolbar(player);
    ASSERT_TRUE(toolbar.CreateIn(parent.GetHWND()));
    toolbar.SetEngine(&binding);
    ASSERT_TRUE(toolbar.StartCloudSubtitle(subtitle));
    const auto sent = [&] {
      for (const std::string& c : player.QueuedCommands())
        if (c == "subtitles=test.srt\n") return true;
      return false;
    };
    ASSERT_TRUE(PumpUntil(sent, 60000)) << "the download never came";
    std::ifstream in(std::filesystem::path(toolbar.GetSubtitleFile()), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "\xEF\xBB\xBF" "1\n你好\n");
    DestroyWindow(toolbar.GetHWND());
  }
}

}  // namespace
