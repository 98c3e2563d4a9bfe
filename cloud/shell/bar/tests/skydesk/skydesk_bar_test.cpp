// skybar against skydesk's own cloud-bar window (CZizudOduWnd): skydesk's start tells the
// open bar to reload, the bar asks for its dialog, skydesk makes it in the band, the bar
// takes it in at skydesk's height 39 and keeps it the band's size; the bar's context menu
// reaches skydesk's own actions.
//
// With SKYBAR_SHOW_MS set (and a display), the window is shown and kept that long at each
// step, for a screenshot from outside (`xwd -id`).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bar/bar_object.h"
#include "bar/protocol.h"
#include "bar/subclass.h"
#include "dialogs_test_support.h"
#include "filemanager/explorer_window.h"
#include "filemanager/host.h"
#include "scripted_pipe.h"
#include "scripted_skydesk.h"
#include "shell/path_list.h"
#include "shell/sync_pipe_client.h"
#include "shell_fixture.h"
#include "sync_menu_support.h"
#include "skydesk/cloud_bar.h"
#include "win/folders.h"
#include "win/time.h"

namespace bar {
namespace {

namespace fs = std::filesystem;

int ShowMs() {
  const char* v = std::getenv("SKYBAR_SHOW_MS");
  return v ? std::atoi(v) : 0;
}

// Runs the message loop (and with it the display's) for the time asked, when pictures are
// wanted.
void Hold() {
  if (ShowMs() <= 0) return;
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ShowMs());
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, nullptr);
  MSG msg{};
  while (GetTickCount64() < end && GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, timer);
}

class SkydeskBar : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    dlgtest::UseDefaultSkin();
    ASSERT_EQ(RegSvr32("/s /n /i:user " + BinDir() + "skybar.so"), 0);
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE));
    sync_ = root_ / "home" / "Vexa Sync";
    fs::create_directories(sync_);
    for (const char* f : {"plan.txt", "photo.jpg"}) std::ofstream(sync_ / f) << "x";
    std::ofstream(sync_ / "desktop.ini") << "[Vexacloud]\r\nqid=u10001\r\n";
    const fs::path account = fs::path(win::WideToUtf8(appData)) / "VexaCloudWin2" / "u10001";
    fs::create_directories(account);
    std::ofstream(account / "config.ini") << "[user]\r\nsyncpathnimbal=/old/Vexa Sync|" << (root_ / "home").string()
                                          << "\r\nusername=alice@example.com\r\nnickname=Alice\r\n";
  }
  fs::path sync_;
};

TEST_F(SkydeskBar, SkydesksStartDocksItsDialogInTheOpenBarAndKeepsItTheBandsSize) {
  filemanager::ExplorerWindow window;
  ASSERT_TRUE(window.Open(win::Utf8ToWide(sync_.string()), 720, 360, ShowMs() > 0));
  Pump();
  HWND band = FindWindowExW(window.ViewHost(), nullptr, L"SkybarTopBand", nullptr);
  ASSERT_NE(band, nullptr) << "the bar's own line while skydesk is away";
  Hold();

  desk::CZizudOduWnd skydesk([] { return std::wstring(L"u10001"); });
  ASSERT_TRUE(skydesk.Create());  // 33775 to every bar: the bar attaches anew and asks (33790)
  Pump();
  band = FindWindowExW(window.ViewHost(), nullptr, L"SkybarTopBand", nullptr);
  ASSERT_NE(band, nullptr);
  const std::vector<HWND> dialogs = skydesk.DialogsOf(L"u10001");
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(GetParent(dialogs[0]), band) << "skydesk's dialog lives in the band";
  EXPECT_FALSE(Shown(GetDlgItem(band, 1003))) << "the band's own line gave way";
  EXPECT_EQ(RectIn(window.ShellView(), window.ViewHost()).top, 39) << "skydesk's height";
  RECT r{};
  GetWindowRect(dialogs[0], &r);
  EXPECT_EQ(r.right - r.left, 720);
  Hold();

  // Resizing the window: the band reports its size (33776) and skydesk moves its dialog.
  SetWindowPos(window.Frame(), nullptr, 0, 0, 600, 360, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(FindWindowW(kBarWindowClass, nullptr), WM_TIMER, 1000, 0);
  Pump();
  GetWindowRect(dialogs[0], &r);
  EXPECT_EQ(r.right - r.left, 600);
  EXPECT_EQ(r.bottom - r.top, 39);
  Hold();

  window.Navigate(win::Utf8ToWide((root_ / "home").string()));
  Pump();
  EXPECT_EQ(FindWindowExW(window.ViewHost(), nullptr, L"SkybarTopBand", nullptr), nullptr) << "outside: no bar";
  EXPECT_FALSE(IsWindow(dialogs[0])) << "the dialog ended with the band";
  window.Close();
  skydesk.Close();
}

// Counts the create requests (33790) that reach a skydesk window.
struct CreateCounter {
  explicit CreateCounter(HWND skydesk) : window(skydesk) {
    SetWindowSubclass(window, &Proc, reinterpret_cast<UINT_PTR>(this), 0);
  }
  ~CreateCounter() {
    if (IsWindow(window)) RemoveWindowSubclass(window, &Proc, reinterpret_cast<UINT_PTR>(this));
  }
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    if (msg == WM_COPYDATA && reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData == ZIZUDODU_CMD_CREATE_DIALOG)
      ++reinterpret_cast<CreateCounter*>(id)->count;
    return DefSubclassProc(hwnd, msg, wParam, lParam);
  }
  HWND window;
  int count = 0;
};

// skydesk signed in as u10001 and docked in the open bar; then u10001 signed out and u20002
// in. The bar that was open and one opened after the switch, both above u10001's folder,
// show their own line and ask skydesk for nothing more however long they wait (the one
// opened later asks once and is told who is signed in). When u10001 signs in again, both
// dock skydesk's dialogs at once.
TEST_F(SkydeskBar, BarsOfAnAccountSignedOutAskNothingUntilItSignsInAgain) {
  win::ManualClock clock(1000000);
  auto first = std::make_unique<desk::CZizudOduWnd>([] { return std::wstring(L"u10001"); });
  ASSERT_TRUE(first->Create());
  filemanager::ExplorerWindow open;
  ASSERT_TRUE(open.Open(win::Utf8ToWide(sync_.string()), 720, 360, false));
  Pump();
  ASSERT_EQ(first->DialogsOf(L"u10001").size(), 1u);
  first.reset();  // signed out: the dialog goes with skydesk's window

  desk::CZizudOduWnd other([] { return std::wstring(L"u20002"); });
  ASSERT_TRUE(other.Create());
  Pump();
  CreateCounter asked(other.Window());
  filemanager::ExplorerWindow later;
  ASSERT_TRUE(later.Open(win::Utf8ToWide(sync_.string()), 720, 360, false));
  Pump();
  const auto band = [](filemanager::ExplorerWindow& w) {
    return FindWindowExW(w.ViewHost(), nullptr, L"SkybarTopBand", nullptr);
  };
  ASSERT_NE(band(open), nullptr);
  ASSERT_NE(band(later), nullptr);
  EXPECT_EQ(asked.count, 1) << "the bar opened after the switch asks once";
  const auto tick = [](UINT_PTR timer) {
    for (HWND bar : BarWindows()) SendMessageW(bar, WM_TIMER, timer, 0);
    Pump();
  };
  for (int i = 0; i < 8; ++i) {
    clock.Advance(kAskAgainMaxMs);
    tick(kClientWatchTimer);
    tick(kLayoutTimer);
  }
  EXPECT_EQ(asked.count, 1) << "asked again while another account is signed in";
  for (auto* w : {&open, &later}) {
    ASSERT_NE(band(*w), nullptr);
    EXPECT_TRUE(Shown(GetDlgItem(band(*w), IDC_NAME))) << "the band's own line";
  }

  other.Close();
  desk::CZizudOduWnd again([] { return std::wstring(L"u10001"); });
  ASSERT_TRUE(again.Create());
  Pump();
  tick(kClientWatchTimer);
  tick(kLayoutTimer);
  const std::vector<HWND> dialogs = again.DialogsOf(L"u10001");
  ASSERT_EQ(dialogs.size(), 2u);
  for (auto* w : {&open, &later}) {
    ASSERT_NE(band(*w), nullptr);
    const HWND parentOf = band(*w);
    EXPECT_TRUE(GetParent(dialogs[0]) == parentOf || GetParent(dialogs[1]) == parentOf) << "docked";
    EXPECT_FALSE(Shown(GetDlgItem(parentOf, IDC_NAME)));
  }
  open.Close();
  later.Close();
  again.Close();
}

// What skydesk was asked to do by the bar's context menu.
struct RecordedCommands : desk::ICloudBarCommands {
  long OnShellCommand(const std::vector<std::wstring>& paths, int share) override {
    shell.push_back({paths, share});
    return 0;
  }
  void OnUploadFirst(const std::vector<std::wstring>& paths) override { uploadFirst.push_back(paths); }
  void OnOpenWebDisk() override { ++webDisk; }
  void OnOpenRecycleBin() override { ++recycleBin; }
  bool Nothing() const { return shell.empty() && uploadFirst.empty() && webDisk == 0 && recycleBin == 0; }

  std::vector<std::pair<std::vector<std::wstring>, int>> shell;
  std::vector<std::vector<std::wstring>> uploadFirst;
  int webDisk = 0, recycleBin = 0;
};

class SkydeskBarMenu : public SkydeskBar {
 protected:
  void SetUp() override {
    SkydeskBar::SetUp();
    shell::PipeQuiet().busy = 0;
    fs::create_directories(root_ / "outside");
    std::ofstream(root_ / "outside" / "c.txt") << "x";
    center_ = OpenMessageCentre();
    skydesk_ = std::make_unique<desk::CZizudOduWnd>([this] { return account_; });
    ASSERT_TRUE(skydesk_->Create());
    skydesk_->SetCommands(&done_);
    Pump();
  }
  void TearDown() override {
    skydesk_.reset();
    if (center_) DestroyWindow(center_);
    SkydeskBar::TearDown();
  }
  std::wstring P(const fs::path& p) const { return win::Utf8ToWide(p.string()); }
  // Builds the menu for the selection with skysync's answers, picks the entry and lets
  // skydesk's window run what it queued.
  void Pick(const std::vector<fs::path>& selection, std::vector<std::string> answers, const std::wstring& entry) {
    ScriptedPipe pipe(shell::kSyncPipeName, std::move(answers));
    filemanager::ContextMenu menu;
    std::vector<std::wstring> paths;
    for (const fs::path& p : selection) paths.push_back(P(p));
    ASSERT_EQ(menu.Build(paths, filemanager::SelectionKind::File), 1u);
    const UINT id = menu.FindCommand(entry);
    ASSERT_NE(id, 0u) << win::WideToUtf8(entry);
    ASSERT_EQ(menu.Invoke(id), S_OK);
    Pump();
  }

  std::wstring account_ = L"u10001";
  HWND center_ = nullptr;
  RecordedCommands done_;
  std::unique_ptr<desk::CZizudOduWnd> skydesk_;
};

TEST_F(SkydeskBarMenu, EachEntryOfTheMenuRunsSkydesksOwnAction) {
  const fs::path a = sync_ / "plan.txt", b = sync_ / "photo.jpg", c = root_ / "outside" / "c.txt";
  Pick({a, b}, {RootReply(P(sync_))}, L"分享给好友");
  ASSERT_EQ(done_.shell.size(), 1u);
  EXPECT_EQ(done_.shell[0].first, (std::vector<std::wstring>{P(a), P(b)}));
  EXPECT_EQ(done_.shell[0].second, 1) << "shared";

  Pick({c}, {RootReply(P(sync_))}, L"保存到Vexa云盘");
  ASSERT_EQ(done_.shell.size(), 2u);
  EXPECT_EQ(done_.shell[1].first, std::vector<std::wstring>{P(c)});
  EXPECT_EQ(done_.shell[1].second, 0) << "saved";

  // A file waiting to upload (state 3 for upload-first and for share).
  Pick({a}, {RootReply(P(sync_)), StateReply(3), StateReply(3)}, L"优先上传到Vexa云盘");
  EXPECT_EQ(done_.uploadFirst, std::vector<std::vector<std::wstring>>{{P(a)}});

  Pick({a}, {RootReply(P(sync_)), StateReply(2), StateReply(2)}, L"打开云盘网页版");
  EXPECT_EQ(done_.webDisk, 1);
  Pick({a}, {RootReply(P(sync_)), StateReply(2), StateReply(2)}, L"找回误删的文件");
  EXPECT_EQ(done_.recycleBin, 1);
  EXPECT_EQ(done_.shell.size(), 2u);
  EXPECT_EQ(done_.uploadFirst.size(), 1u);
}

TEST_F(SkydeskBarMenu, WithNobodySignedInTheMenusCommandsDoNothing) {
  const fs::path a = sync_ / "plan.txt", b = sync_ / "photo.jpg";
  account_.clear();
  Pick({a, b}, {RootReply(P(sync_))}, L"分享给好友");
  Pick({a}, {RootReply(P(sync_)), StateReply(2), StateReply(2)}, L"打开云盘网页版");
  EXPECT_TRUE(done_.Nothing());

  // Signed out between the menu's pick and skydesk's turn to run it.
  account_ = L"u10001";
  COPYDATASTRUCT data{desk::ZIZUDODU_CMD_RECOVER_DELETED, 0, nullptr};
  ASSERT_EQ(SendMessageW(skydesk_->Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
  account_.clear();
  Pump();
  EXPECT_TRUE(done_.Nothing());
}

// Records from any program of the desktop: a path list that is short, unterminated, odd,
// longer than its message, over the limit or empty is answered 0 and nothing is done.
TEST_F(SkydeskBarMenu, MalformedPathListsAreRefused) {
  using Bytes = std::vector<uint8_t>;
  const Bytes good = shell::EncodePathListBlock({L"/home/a.txt"}, 1);
  const auto withCount = [&](uint64_t n) {
    Bytes b = good;
    for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(n >> (8 * i));
    return b;
  };
  Bytes unterminated = good;
  unterminated[8 + good.size() - 9 - 2] = 'x';  // the final NUL of the text
  const Bytes window(desk::kShareWindowBytes, 0);
  const auto share = [&](const Bytes& list) {
    Bytes b = window;
    b.insert(b.end(), list.begin(), list.end());
    return b;
  };
  struct Case {
    const char* what;
    ULONG_PTR code;
    Bytes bytes;
  } cases[] = {
      {"no record", desk::ZIZUDODU_CMD_SAVE_TO_CLOUD, {}},
      {"shorter than the count", desk::ZIZUDODU_CMD_UPLOAD_FIRST, Bytes(5, 0)},
      {"count past the message", desk::ZIZUDODU_CMD_SAVE_TO_CLOUD, withCount(good.size() + 1)},
      {"odd count", desk::ZIZUDODU_CMD_UPLOAD_FIRST, withCount(good.size() - 10)},
      {"over the limit", desk::ZIZUDODU_CMD_SAVE_TO_CLOUD, withCount(shell::kPathListLimit)},
      {"unterminated", desk::ZIZUDODU_CMD_SAVE_TO_CLOUD, unterminated},
      {"no path", desk::ZIZUDODU_CMD_SAVE_TO_CLOUD, shell::EncodePathListBlock({}, 1)},
      {"share without its window", desk::ZIZUDODU_CMD_SHARE, Bytes(7, 0)},
      {"share without a list", desk::ZIZUDODU_CMD_SHARE, window},
      {"share of a malformed list", desk::ZIZUDODU_CMD_SHARE, share(unterminated)},
      {"share of no path", desk::ZIZUDODU_CMD_SHARE, share(shell::EncodePathListBlock({}, 1))},
  };
  for (const Case& c : cases) {
    COPYDATASTRUCT data{c.code, static_cast<DWORD>(c.bytes.size()),
                        c.bytes.empty() ? nullptr : const_cast<uint8_t*>(c.bytes.data())};
    EXPECT_EQ(SendMessageW(skydesk_->Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0) << c.what;
  }
  Pump();
  EXPECT_TRUE(done_.Nothing());

  // The same lists well made are taken.
  for (const auto& [code, bytes] : {std::pair{desk::ZIZUDODU_CMD_SAVE_TO_CLOUD, good}, std::pair{desk::ZIZUDODU_CMD_SHARE, share(good)}}) {
    COPYDATASTRUCT data{code, static_cast<DWORD>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
    EXPECT_EQ(SendMessageW(skydesk_->Window(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 1);
  }
  Pump();
  ASSERT_EQ(done_.shell.size(), 2u);
  EXPECT_EQ(done_.shell[0], (std::pair{std::vector<std::wstring>{L"/home/a.txt"}, 0}));
  EXPECT_EQ(done_.shell[1], (std::pair{std::vector<std::wstring>{L"/home/a.txt"}, 1}));
}

}  // namespace
}  // namespace bar
