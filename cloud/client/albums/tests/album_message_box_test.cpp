// The album message box and toast from the default skin package: buttons by set, answers by
// click, key, close and timer, previews, and the one toast that follows its owner.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "clickable_controls.h"
#include "album_test_support.h"
#include "albums/album_message_box.h"
#include "skin_package_fixture.h"
#include "ui/image_ctrl.h"
#include "ui/skin_manager.h"
#include "ui_test_support.h"

using namespace album_test;
namespace fs = std::filesystem;

namespace {

// What the timer does while a box runs modally.
std::function<void(HWND)> g_whileModal;

void AnswerTheBox(HWND, UINT, UINT_PTR id, DWORD) {
  HWND box = FindWindowW(L"Vexapellor_instagram_messagebox", nullptr);
  if (box == nullptr || !IsWindowVisible(box)) return;
  KillTimer(nullptr, id);
  g_whileModal(box);
}

// Runs `show` with `answer` applied to the box once it is up.
int WhileShown(std::function<int()> show, std::function<void(HWND)> answer) {
  g_whileModal = std::move(answer);
  SetTimer(nullptr, 0, 20, AnswerTheBox);
  return show();
}

class AlbumMessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureUiTestApp();
    GetSkinManager()->LoadSkin(BinFolder().c_str(), L"");
    ASSERT_TRUE(owner.Create(nullptr, L"owner", WS_OVERLAPPEDWINDOW, 0, 100, 100, 640, 480) != nullptr);
    ::ShowWindow(owner.GetHWND(), SW_SHOW);
  }
  void TearDown() override {
    if (CToastSkinWnd* t = FindToastWindow()) DestroyWindow(t->GetHWND());
    album_test::Pump();
  }
  std::unique_ptr<CMessageBoxSkinWnd> Open(int type, const std::vector<CString>* pictures = nullptr,
                                           bool noDefault = false) {
    auto box = std::make_unique<CMessageBoxSkinWnd>();
    EXPECT_TRUE(box->Init(owner.GetHWND(), kAlbumMessageBoxSkin, L"text", L"caption", pictures, type, noDefault,
                          owner.GetHWND()));
    return box;
  }
  static void Key(HWND box, WPARAM key) { PostMessageW(box, WM_KEYDOWN, key, 0); }
  static void Click(HWND box, const wchar_t* name) {
    auto* host = reinterpret_cast<CMessageBoxSkinWnd*>(GetPropW(box, UI_WND_PROP));
    TNotifyUI msg;
    msg.Type = NotifyClick;
    msg.pSender = host->FindControl(name);
    ASSERT_NE(msg.pSender, nullptr) << win::WideToUtf8(name);
    if (!uitest::ExpectClickable(host->GetPaintManager(), msg.pSender, "album message box")) return;
    host->Notify(msg);
  }
  std::vector<CString> Pictures(int count, bool decodable) {
    std::vector<CString> out;
    for (int i = 0; i < count; ++i) {
      const fs::path p = roots.Root("SUITE_DATA_HOME") / ("pic" + std::to_string(i) + (decodable ? ".png" : ".jpg"));
      if (decodable) {
        std::ofstream(p, std::ios::binary) << skintest::PngBytes(40, 30, 0xFF336699, roots.Root("SUITE_DATA_HOME"));
      } else {
        std::ofstream(p, std::ios::binary) << "not a picture";
      }
      out.push_back(CString(win::Utf8ToWide(p.string()).c_str()));
    }
    return out;
  }

  SuiteRoots roots;
  UiTestHost owner;
};

TEST_F(AlbumMessageBoxTest, TheButtonSetDecidesTheButtonsAndTheKeysThatAnswer) {
  {
    auto box = Open(0);
    EXPECT_FALSE(box->FindControl(L"cancel")->IsVisible());
    EXPECT_EQ(box->FindControl(L"ok")->GetPos().left, 190 + 50);  // alone, 50 pixels toward the middle
    EXPECT_EQ(box->GetControlText(L"LabelCaption"), L"caption");
    EXPECT_EQ(box->GetControlText(L"LabelInfos"), L"text");
  }
  {
    auto box = Open(4);
    EXPECT_EQ(box->GetControlText(L"ok"), L"是");
    EXPECT_EQ(box->GetControlText(L"cancel"), L"否");
    EXPECT_EQ(box->FindControl(L"ok")->GetPos().left, 190);
  }
  EXPECT_EQ(Open(5)->GetControlText(L"ok"), L"重试");

  struct Case {
    int type;
    WPARAM key;
    int result;
  } cases[] = {{0, 'Y', 1}, {1, 'y', 1}, {1, 'N', 2}, {4, 'Y', 6}, {4, 'n', 7}, {3, 'Y', 6},
               {0, 'N', 7}, {2, 'R', 4}, {5, 'r', 4}};
  for (const Case& c : cases) {
    auto box = Open(c.type);
    EXPECT_EQ(WhileShown([&] { return box->Run(); }, [&](HWND b) { Key(b, c.key); }), c.result)
        << c.type << " " << static_cast<char>(c.key);
    EXPECT_FALSE(IsWindow(box->GetHWND()));
  }
  // A key that gives nothing for the set leaves the box up: R on OK and Cancel.
  auto box = Open(1);
  EXPECT_EQ(WhileShown([&] { return box->Run(); },
                       [&](HWND b) {
                         SendMessageW(b, WM_KEYDOWN, 'R', 0);
                         EXPECT_TRUE(IsWindow(b));
                         Click(b, L"cancel");
                       }),
            2);
  EXPECT_TRUE(IsWindowEnabled(owner.GetHWND()));  // the owner is given back
}

TEST_F(AlbumMessageBoxTest, ClicksCloseAndTheTimerGiveTheirResults) {
  struct Case {
    const char* what;
    std::function<void(HWND)> act;
    int result;
  } cases[] = {
      {"ok", [](HWND b) { Click(b, L"ok"); }, 1},
      {"cancel", [](HWND b) { Click(b, L"cancel"); }, 2},
      {"close button", [](HWND b) { Click(b, L"BtnClose"); }, 8},
      {"closed otherwise", [](HWND b) { PostMessageW(b, WM_CLOSE, 0, 0); }, 0},
      {"timer", [](HWND b) { SetTimer(b, kCloseTimer, 10, nullptr); }, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WhileShown([] { return ShowAlbumMessageBox(nullptr, L"新相册名称已存在", L"新建相册", 1, true); },
                         c.act),
              c.result)
        << c.what;
  }
  // The free functions' own texts and size.
  RECT size{0, 0, 420, 220};
  EXPECT_EQ(WhileShown(
                [&] {
                  return ShowPictureBackupMessageBox(owner.GetHWND(), L"正在扫描", L"已找到 12 张", L"终止扫描图片", 1,
                                                     L"终止扫描", L"继续扫描", &size, true);
                },
                [](HWND b) {
                  auto* box = reinterpret_cast<CMessageBoxSkinWnd*>(GetPropW(b, UI_WND_PROP));
                  EXPECT_EQ(box->GetControlText(L"ok"), L"终止扫描");
                  EXPECT_EQ(box->GetControlText(L"cancel"), L"继续扫描");
                  EXPECT_EQ(box->GetControlText(L"LabelSubInfos"), L"已找到 12 张");
                  EXPECT_LT(box->FindControl(L"cancel")->GetPos().left, box->FindControl(L"ok")->GetPos().left);
                  RECT rc;
                  GetWindowRect(b, &rc);
                  EXPECT_EQ(rc.right - rc.left, 420);
                  EXPECT_EQ(rc.bottom - rc.top, 220);
                  Click(b, L"ok");
                }),
            1);
}

TEST_F(AlbumMessageBoxTest, PreviewsShowAtMostThreeOfThePicturesThatLoad) {
  const std::vector<CString> four = Pictures(4, true);
  auto box = Open(33, &four);
  auto* set = dynamic_cast<CUIPhotoSet*>(box->FindControl(L"Images"));
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetPhotoCount(), 3);
  EXPECT_EQ(box->GetPreviewCount(), 4);  // retained by the box, freed with it
  std::vector<CString> mixed = Pictures(1, true);
  mixed.push_back(Pictures(2, false)[1]);
  auto two = Open(33, &mixed);
  EXPECT_EQ(dynamic_cast<CUIPhotoSet*>(two->FindControl(L"Images"))->GetPhotoCount(), 1);
  DestroyWindow(two->GetHWND());
  EXPECT_EQ(two->GetPreviewCount(), 0);
  EXPECT_EQ(CMessageBoxSkinWnd::LoadImageFile(mixed[1]), nullptr);
}

// The default picture, when none of the given ones loads, comes from the skin: a package of
// the test's own holds it.
TEST_F(AlbumMessageBoxTest, NoPictureThatLoadsShowsTheDefaultPictureUnlessSuppressed) {
  const fs::path skin = roots.Root("SUITE_DATA_HOME") / "skin";
  fs::create_directories(skin);
  std::ifstream xml(fs::path(std::getenv("SUITE_SOURCE_DIR")) / "cloud/ui/skin/std/instagram/skin_messagebox.xml");
  std::stringstream text;
  text << xml.rdbuf();
  skintest::WritePackage(skin / "skin_std.stg",
                         {{L"instagram\\skin_messagebox.xml", text.str()},
                          {L"instagram\\photo_default.png", skintest::PngBytes(8, 8, 0xFFCCCCCC, skin)},
                          {L"update_sts_warning.png", skintest::PngBytes(8, 8, 0xFFFFCC00, skin)}});
  GetSkinManager()->LoadSkin(skin.wstring().c_str(), L"");
  const std::vector<CString> broken = Pictures(2, false);
  auto count = [](CMessageBoxSkinWnd& b) { return dynamic_cast<CUIPhotoSet*>(b.FindControl(L"Images"))->GetPhotoCount(); };
  EXPECT_EQ(count(*Open(33, &broken)), 1);
  EXPECT_EQ(count(*Open(33, &broken, true)), 0);
  EXPECT_EQ(count(*Open(0x31)), 1);  // the warning picture, without pictures asked for
  EXPECT_EQ(count(*Open(1)), 0);
  GetSkinManager()->LoadSkin(BinFolder().c_str(), L"");
}

TEST_F(AlbumMessageBoxTest, OneToastFollowsItsOwnerAndClosesAfterItsTime) {
  ShowToast(owner.GetHWND(), L"已添加到相册", 60000);
  CToastSkinWnd* toast = FindToastWindow();
  ASSERT_NE(toast, nullptr);
  const HWND first = toast->GetHWND();
  EXPECT_TRUE(IsWindowVisible(first));
  EXPECT_EQ(GetWindowLongW(first, GWL_EXSTYLE) & WS_EX_NOACTIVATE, WS_EX_NOACTIVATE);
  EXPECT_EQ(SendMessageW(first, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  RECT frame, rc;
  GetWindowRect(owner.GetHWND(), &frame);
  GetWindowRect(first, &rc);
  EXPECT_EQ(rc.bottom - rc.top, 42);
  EXPECT_EQ(rc.top, frame.bottom - 60);
  EXPECT_LE(std::abs((rc.left + rc.right) - (frame.left + frame.right)), 1);  // centred
  const int shortWidth = rc.right - rc.left;

  // A second toast within the time: the same window, the new text, wider for it.
  ShowToast(owner.GetHWND(), L"已添加到相册，共 1200 张照片，其中 3 张已在相册中", 80);
  EXPECT_EQ(FindToastWindow(), toast);
  EXPECT_EQ(toast->GetControlText(L"LabelInfos"), L"已添加到相册，共 1200 张照片，其中 3 张已在相册中");
  GetWindowRect(first, &rc);
  EXPECT_GT(rc.right - rc.left, shortWidth);

  // The owner moves: the main window repositions the toast with no owner given.
  SetWindowPos(owner.GetHWND(), nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  toast->Reposition(nullptr);
  GetWindowRect(owner.GetHWND(), &frame);
  GetWindowRect(first, &rc);
  EXPECT_EQ(rc.top, frame.bottom - 60);

  EXPECT_TRUE(PumpUntil([] { return FindToastWindow() == nullptr; }, 5000));  // the restarted 80 ms
  EXPECT_FALSE(IsWindow(first));
  ShowToast(nullptr, L"no main window, no toast", 100);  // the environment has no main window
  EXPECT_EQ(FindToastWindow(), nullptr);
}

// Without a toast sink of its own the controller shows the album toast.
class AlbumToastSessionTest : public AlbumSession {};

TEST_F(AlbumToastSessionTest, TheControllersToastsShowInTheAlbumToastWindow) {
  EnsureUiTestApp();
  GetSkinManager()->LoadSkin(BinFolder().c_str(), L"");
  UiTestHost main;
  ASSERT_NE(main.Create(nullptr, L"main", WS_OVERLAPPEDWINDOW, 0, 0, 0, 500, 400), nullptr);
  AlbumEnvironment plain = env;
  plain.mainWindow = main.GetHWND();
  plain.showToast = nullptr;
  model().SetEnvironment(plain);
  Start();
  controller().PostToast(L"相册已创建", 3000);
  album_test::Pump();
  CToastSkinWnd* toast = FindToastWindow();
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->GetControlText(L"LabelInfos"), L"相册已创建");
  DestroyWindow(toast->GetHWND());
  album_test::Pump();
  EXPECT_EQ(FindToastWindow(), nullptr);
}

}  // namespace
