// skybar in the file manager host, with a scripted skydesk: the registered module's browser
// helper object docks the bar above a sync folder, takes in the client's dialog at the
// height the client gives, reports size and selection, carries out the client's codes and
// says goodbye when the window closes. Bad records change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <map>
#include <thread>

#include "bar/bar_object.h"
#include "bar/protocol.h"
#include "filemanager/explorer_window.h"
#include "shell_fixture.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/time.h"
#include "scripted_skydesk.h"

namespace bar {
namespace {

namespace fs = std::filesystem;

class BarInHost : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ASSERT_EQ(RegSvr32("/s /n /i:user " + BinDir() + "skybar.so"), 0);
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE));
    sync_ = root_ / "home" / "Vexa Sync";
    fs::create_directories(sync_ / "docs");
    fs::create_directories(root_ / "home" / "other");
    for (const char* f : {"a.txt", "b.txt", "c.txt"}) std::ofstream(sync_ / f) << "x";
    std::ofstream(sync_ / "desktop.ini") << "[Vexacloud]\r\nqid=u10001\r\n";
    accountFile_ = fs::path(win::WideToUtf8(appData)) / "VexaCloudWin2" / "u10001" / "config.ini";
    WriteSkydeskAccount();
  }
  // skydesk's account u10001, whose sync folder is sync_.
  void WriteSkydeskAccount() {
    fs::create_directories(accountFile_.parent_path());
    std::ofstream(accountFile_) << "[user]\r\nsyncpathnimbal=/old/Vexa Sync|" << (root_ / "home").string()
                                << "\r\nusername=alice@example.com\r\nnickname=Alice\r\n";
  }
  void TearDown() override {
    window_.reset();
    peer_.reset();
    Pump();
    ShellTree::TearDown();
  }
  std::wstring W(const fs::path& p) { return win::Utf8ToWide(p.string()); }
  HWND Band() const { return FindWindowExW(window_->ViewHost(), nullptr, L"SkybarTopBand", nullptr); }
  HWND Bar() const {
    auto bars = BarWindows();
    return bars.size() == 1 ? bars[0] : nullptr;
  }
  void Open(const fs::path& folder) {
    window_ = std::make_unique<filemanager::ExplorerWindow>();
    ASSERT_TRUE(window_->Open(W(folder), 720, 420, false));
    Pump();
  }
  // An account of the older client's tree ("old 1", whose user name holds quotes and a
  // switch); its sync folder.
  fs::path OlderAccount() {
    wchar_t appData[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE);
    const fs::path older = root_ / "older";
    fs::create_directories(older);
    std::ofstream(older / "desktop.ini") << "[Vexacloud]\r\nqid=old 1\r\n";
    const fs::path account = fs::path(win::WideToUtf8(appData)) / "VexaCloudWin" / "old 1";
    fs::create_directories(account);
    std::ofstream(account / "config.ini") << "[user]\r\nsyncpath=" << older.string()
                                          << "\r\nusername=bob \"/qid=evil\" /x\r\n";
    return older;
  }
  void Click(int row, bool add = false) {
    const LPARAM at = MAKELPARAM(40, 4 + row * filemanager::FolderView::kRowHeight + 5);
    SendMessageW(window_->Items(), WM_LBUTTONDOWN, add ? MK_CONTROL : 0, at);
    SendMessageW(window_->Items(), WM_LBUTTONUP, 0, at);
    Pump();
  }

  fs::path sync_;
  fs::path accountFile_;
  std::unique_ptr<ScriptedSkydesk> peer_;
  std::unique_ptr<filemanager::ExplorerWindow> window_;
};

TEST_F(BarInHost, EnteringTheSyncFolderDocksTheBarThenSkydesksDialogAndLeavingHidesIt) {
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  Open(root_ / "home" / "other");
  ASSERT_EQ(window_->HelperCount(), 1u) << "the registered browser helper object";
  ASSERT_NE(Bar(), nullptr) << "one hidden bar window per file-manager window";
  EXPECT_FALSE(IsWindowVisible(Bar()));
  EXPECT_EQ(Band(), nullptr) << "no bar outside the sync folders";
  EXPECT_TRUE(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).empty());

  window_->Navigate(W(sync_));
  Pump();
  HWND band = Band();
  ASSERT_NE(band, nullptr);
  const RECT bandRect = RectIn(band, window_->ViewHost());
  EXPECT_EQ(bandRect.top, 0);
  EXPECT_EQ(bandRect.bottom - bandRect.top, 39);
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 39) << "the view moved below the bar";

  const auto creates = peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG);
  ASSERT_EQ(creates.size(), 1u);
  CreateInfo create;
  ASSERT_TRUE(Decode(creates[0].bytes.data(), creates[0].bytes.size(), create));
  EXPECT_EQ(create.accountId, L"u10001");
  EXPECT_EQ(create.userName, L"alice@example.com");
  EXPECT_EQ(create.startFlag, 0u);
  EXPECT_EQ(WindowOf(create.hostWindow), band);
  EXPECT_EQ(WindowOf(create.barWindow), Bar());

  // The dialog came (33769) and was taken in; the band's own line went away.
  ASSERT_EQ(peer_->dialogs.size(), 1u);
  HWND dialog = peer_->dialogs[0];
  EXPECT_EQ(GetParent(dialog), band);
  EXPECT_FALSE(Shown(GetDlgItem(band, 1003))) << "the name control is hidden";
  const auto moves = peer_->Of(ZIZUDODU_CMD_MOVE_DIALOG);
  ASSERT_FALSE(moves.empty()) << "the band told skydesk its size";
  MoveInfo move;
  ASSERT_TRUE(Decode(moves.back().bytes.data(), moves.back().bytes.size(), move));
  EXPECT_EQ(WindowOf(move.dialog), dialog);
  RECT client{};
  GetClientRect(band, &client);
  EXPECT_EQ(move.left, 0);
  EXPECT_EQ(move.right, client.right);
  EXPECT_EQ(move.bottom, 39);

  // The first selection count after the attachment is reported, even for none.
  const auto counts = peer_->Of(ZIZUDODU_CMD_SELECTION_CHANGED);
  ASSERT_EQ(counts.size(), 1u);
  SelectionCount count;
  ASSERT_TRUE(Decode(counts[0].bytes.data(), counts[0].bytes.size(), count));
  EXPECT_EQ(count.count, 0u);
  EXPECT_EQ(WindowOf(count.explorerWindow), window_->Frame());

  window_->Navigate(W(root_ / "home" / "other"));
  Pump();
  EXPECT_EQ(Band(), nullptr) << "leaving the sync folder hides the bar";
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 0);
}

TEST_F(BarInHost, ResizeAndSelectionAreReportedAndSkydesksCodesAreCarriedOut) {
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001", 50);
  Open(sync_);
  ASSERT_NE(Band(), nullptr);
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 50) << "skydesk's height";

  // Resizing: the layout timer sees the new host size and the band reports it (33776).
  const size_t movesBefore = peer_->Of(ZIZUDODU_CMD_MOVE_DIALOG).size();
  SetWindowPos(window_->Frame(), nullptr, 0, 0, 900, 500, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(Bar(), WM_TIMER, 1000, 0);
  Pump();
  const auto moves = peer_->Of(ZIZUDODU_CMD_MOVE_DIALOG);
  ASSERT_GT(moves.size(), movesBefore);
  MoveInfo move;
  ASSERT_TRUE(Decode(moves.back().bytes.data(), moves.back().bytes.size(), move));
  EXPECT_EQ(move.right, 900);
  EXPECT_EQ(move.bottom, 50);

  // Selection: none -> one is reported, one -> two is not, two -> none is.
  auto selectionCounts = [&] {
    std::vector<uint32_t> n;
    for (const auto& r : peer_->Of(ZIZUDODU_CMD_SELECTION_CHANGED)) {
      SelectionCount c;
      if (Decode(r.bytes.data(), r.bytes.size(), c)) n.push_back(c.count);
    }
    return n;
  };
  Click(0);
  Click(1, true);
  Click(-1);
  EXPECT_EQ(selectionCounts(), (std::vector<uint32_t>{0, 1, 0}));

  // 33783 for the docked dialog is answered with the selected paths (33784).
  Click(1);
  HWND dialog = peer_->dialogs.at(0);
  peer_->SendToBar(Bar(), ZIZUDODU_CMD_QUERY_SELECTION, Encode(DialogInfo{L"U10001", HandleField(dialog)}));
  peer_->SendToBar(Bar(), ZIZUDODU_CMD_QUERY_SELECTION, Encode(DialogInfo{L"u10001", HandleField(Band())}));
  const auto replies = peer_->Of(ZIZUDODU_CMD_SELECTION);
  ASSERT_EQ(replies.size(), 1u) << "only the docked dialog is answered";
  SelectionPaths paths;
  ASSERT_TRUE(Decode(replies[0].bytes.data(), replies[0].bytes.size(), paths));
  EXPECT_EQ(paths.paths, (std::vector<std::wstring>{W(sync_ / "b.txt")}));

  // Refresh (state 3) and maximise (state 1) for this account; another account's state is
  // ignored, and every reply is 0.
  EXPECT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{L"u10001", kStateRefresh, 0})), 0);
  EXPECT_EQ(window_->RefreshCount(), 1);
  peer_->SendToBar(Bar(), ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{L"u20002", kStateRefresh, 0}));
  EXPECT_EQ(window_->RefreshCount(), 1);
  peer_->SendToBar(Bar(), ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{L"u10001", kStateMaximize, 0}));
  Pump();
  EXPECT_TRUE(window_->Maximized());

  // The probe answers 1 only for a zero field.
  EXPECT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_PROBE, Encode(ProbeInfo{0})), 1);
  EXPECT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_PROBE, Encode(ProbeInfo{7})), 0);
  EXPECT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_PROBE, {}), 0);

  // Reload (33775): the bar attaches again and asks for a dialog once more.
  const size_t creates = peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size();
  EXPECT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_RELOAD_ACCOUNT, Encode(AccountInfo{L"u10001"})), 0);
  Pump();
  EXPECT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), creates + 1);

  // Closing (33774) closes the window, which tells skydesk its bar goes away (state 2).
  peer_->SendToBar(Bar(), ZIZUDODU_CMD_CLOSE_EXPLORER, {});
  Pump();
  EXPECT_FALSE(window_->IsOpen());
  const auto states = peer_->Of(ZIZUDODU_CMD_BAR_STATE);
  ASSERT_EQ(states.size(), 1u);
  StateInfo state;
  ASSERT_TRUE(Decode(states[0].bytes.data(), states[0].bytes.size(), state));
  EXPECT_EQ(state.state, 2u);
  EXPECT_EQ(state.accountId, L"u10001");
  EXPECT_TRUE(BarWindows().empty());
}

TEST_F(BarInHost, BadRecordsAndForeignDialogsChangeNothing) {
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  peer_->makeDialogs = false;
  Open(sync_);
  HWND band = Band();
  ASSERT_NE(band, nullptr);
  HWND bar = Bar();
  // Short and missing records, another account, a dead handle, a handle that is no dialog
  // of skydesk's (the bar's own view window).
  peer_->SendToBar(bar, ZIZUDODU_CMD_DIALOG_CREATED, Encode(DialogInfo{L"u10001", 0x7fff0001}));
  peer_->SendToBar(bar, ZIZUDODU_CMD_DIALOG_CREATED, Encode(DialogInfo{L"u20002", HandleField(peer_->Window())}), 71);
  peer_->SendToBar(bar, ZIZUDODU_CMD_DIALOG_CREATED, Encode(DialogInfo{L"u20002", HandleField(peer_->Window())}));
  peer_->SendToBar(bar, ZIZUDODU_CMD_DIALOG_CREATED, {});
  peer_->SendToBar(bar, ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{L"u10001", kStateHeight, 80}), 2000);
  peer_->SendToBar(bar, ZIZUDODU_CMD_SHOW, Encode(ShowInfo{0}), 10);
  peer_->SendToBar(bar, 33770, Encode(StateInfo{L"u10001", kStateHeight, 80}));
  Pump();
  EXPECT_EQ(GetParent(peer_->Window()), nullptr);
  EXPECT_TRUE(Shown(GetDlgItem(band, 1003))) << "the band's own line stays";
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 39);

  // A dialog that goes away while docked: the next layout brings the own line back at 39.
  HWND dialog = CreateWindowExW(0, L"ScriptedSkydeskDialog", L"", WS_CHILD, 0, 0, 10, 10, band, nullptr, nullptr, nullptr);
  peer_->SendToBar(bar, ZIZUDODU_CMD_DIALOG_CREATED, Encode(DialogInfo{L"U10001", HandleField(dialog)}));
  peer_->SendToBar(bar, ZIZUDODU_CMD_BAR_STATE, Encode(StateInfo{L"u10001", kStateHeight, 60}));
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 60);
  EXPECT_FALSE(Shown(GetDlgItem(band, 1003)));
  DestroyWindow(dialog);
  SendMessageW(bar, WM_TIMER, 1000, 0);
  SetWindowPos(window_->Frame(), nullptr, 0, 0, 800, 400, SWP_NOMOVE | SWP_NOZORDER);
  SendMessageW(bar, WM_TIMER, 1000, 0);
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 39);
  EXPECT_TRUE(Shown(GetDlgItem(band, 1003)));
}

TEST_F(BarInHost, ViewWindowsMadeAnewAreFoundAgain) {
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  Open(sync_ / "docs");
  ASSERT_NE(Band(), nullptr);
  window_->RecreateView();
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 0) << "the new view fills the host";
  SendMessageW(Bar(), WM_TIMER, 1000, 0);
  Pump();
  ASSERT_NE(Band(), nullptr);
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 39);
  EXPECT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), 2u) << "a new band asks for a new dialog";

  // Without a view the bar goes away and retries; a view that comes back is found.
  window_->DestroyView();
  SendMessageW(Bar(), WM_TIMER, 1000, 0);
  EXPECT_EQ(Band(), nullptr);
  for (int i = 0; i < 6; ++i) SendMessageW(Bar(), WM_TIMER, 1001, 0);
  EXPECT_EQ(Band(), nullptr);
  window_->RecreateView();
  SendMessageW(Bar(), WM_TIMER, 1001, 0);
  ASSERT_NE(Band(), nullptr);
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 39);
}

TEST_F(BarInHost, WithoutSkydeskTheBarShowsItsOwnLineAndSendsNothing) {
  Open(sync_);
  HWND band = Band();
  ASSERT_NE(band, nullptr);
  wchar_t name[64] = {};
  GetWindowTextW(GetDlgItem(band, 1003), name, 64);
  EXPECT_STREQ(name, L"Alice  ");
  wchar_t status[64] = {};
  GetWindowTextW(GetDlgItem(band, 1000), status, 64);
  EXPECT_STREQ(status, L"同步功能未开启，文件修改后不会上传");
  EXPECT_FALSE(Shown(GetDlgItem(band, 1001))) << "no login link for skydesk's accounts";
  window_->Close();
  EXPECT_TRUE(BarWindows().empty());
}

// An account of the older client's tree without skydesk running: the band's login link
// starts the older client's program (found through its App Paths entry and checked for the
// maker's signature) with each switch as one argument.
TEST_F(BarInHost, TheLoginLinkStartsASignedOlderClientWithOneArgumentPerSwitch) {
  const fs::path older = OlderAccount();
  const fs::path program = root_ / "client" / "VexaCloud.exe";
  fs::create_directories(program.parent_path());
  const std::wstring folder = W(program.parent_path());
  SHSetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VexaCloud.exe", L"Path",
              REG_SZ, folder.c_str(), static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  const fs::path log = root_ / "started.txt";
  setenv("SHELL_FAKE_SKYDESK_LOG", log.c_str(), 1);

  auto clickLink = [&] {
    HWND link = GetDlgItem(Band(), 1001);
    ASSERT_TRUE(Shown(link)) << "the login link of an older client's account";
    SendMessageW(link, WM_LBUTTONDOWN, 0, MAKELPARAM(2, 2));
    SendMessageW(link, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  };
  // A program there that fails the signature check is not started.
  std::ofstream(program) << "#!/bin/sh\necho started >> " << log.string() << "\n";
  fs::permissions(program, fs::perms::owner_all);
  Open(older);
  ASSERT_NE(Band(), nullptr);
  clickLink();
  EXPECT_FALSE(fs::exists(log));

  fs::copy_file(std::string(std::getenv("SUITE_BINARY_DIR")) + "/tests/shell_fixture/skydesk", program,
                fs::copy_options::overwrite_existing);
  clickLink();
  for (int i = 0; i < 500 && ReadAll(log.string()).find("--\n") == std::string::npos; ++i) Sleep(10);
  unsetenv("SHELL_FAKE_SKYDESK_LOG");
  const std::string bar = std::to_string(static_cast<int64_t>(HandleField(Bar())));
  EXPECT_EQ(ReadAll(log.string()), "/createcloudbar\n/cbnw=" + bar + "\n/qid=old 1\n/username=bob \"/qid=evil\" /x\n/usertype=1\n--\n");
}

TEST_F(BarInHost, AnOlderClientsAccountAsksWithTheOlderCode) {
  peer_ = std::make_unique<ScriptedSkydesk>(L"old 1");
  Open(OlderAccount());
  ASSERT_NE(Band(), nullptr);
  EXPECT_TRUE(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).empty());
  const auto requests = peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG_SYNC);
  ASSERT_EQ(requests.size(), 1u);
  CreateInfo create;
  ASSERT_TRUE(Decode(requests[0].bytes.data(), requests[0].bytes.size(), create));
  EXPECT_EQ(create.userType, 1u);
  EXPECT_EQ(create.userName, L"bob \"/qid=evil\" /x");
}

// skydesk's answer to the request for its dialog went missing (the file manager's thread was
// busy past the time-out of skydesk's send). While no dialog has come the bar asks again, after
// a second and then after longer waits, and takes in the dialog of the answer that comes;
// once docked it asks no more.
TEST_F(BarInHost, ABarWhoseDialogNeverCameAsksAgainUntilItIsDocked) {
  win::ManualClock clock(1000000);
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  peer_->makeDialogs = false;  // the first answer is lost
  Open(sync_);
  ASSERT_NE(Band(), nullptr);
  ASSERT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), 1u);
  const auto layoutTick = [&] {
    SendMessageW(Bar(), WM_TIMER, kLayoutTimer, 0);
    Pump();
    return peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size();
  };
  clock.Advance(kAskAgainMs - 1);
  EXPECT_EQ(layoutTick(), 1u) << "asked again before a second passed";
  clock.Advance(1);
  EXPECT_EQ(layoutTick(), 2u);
  clock.Advance(kAskAgainMs);
  EXPECT_EQ(layoutTick(), 2u) << "the wait grows after each ask";
  peer_->makeDialogs = true;
  clock.Advance(kAskAgainMs);
  ASSERT_EQ(layoutTick(), 3u);
  ASSERT_EQ(peer_->dialogs.size(), 1u);
  EXPECT_EQ(GetParent(peer_->dialogs[0]), Band()) << "the dialog of the answer that came is docked";
  EXPECT_FALSE(Shown(GetDlgItem(Band(), 1003))) << "the band's own line gave way";
  clock.Advance(kAskAgainMaxMs);
  EXPECT_EQ(layoutTick(), 3u) << "a docked bar asks no more";
}

// skydesk's height notice after its dialog went missing (the file manager's thread was busy
// past the send's time-out): the docked bar asks again until one comes, skydesk names the
// dialog it made, and the bar takes the height; then it asks no more.
TEST_F(BarInHost, ADockedBarThatMissedTheHeightNoticeAsksAgainUntilItComes) {
  win::ManualClock clock(1000000);
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001", 50);
  peer_->sendHeight = false;
  Open(sync_);
  ASSERT_NE(Band(), nullptr);
  ASSERT_EQ(peer_->dialogs.size(), 1u);
  ASSERT_EQ(GetParent(peer_->dialogs[0]), Band());
  const auto bandHeight = [&] {
    RECT r{};
    GetWindowRect(Band(), &r);
    return r.bottom - r.top;
  };
  EXPECT_EQ(bandHeight(), kDefaultBarHeight);
  const auto layoutTick = [&] {
    SendMessageW(Bar(), WM_TIMER, kLayoutTimer, 0);
    Pump();
    return peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size();
  };
  clock.Advance(kAskAgainMs);
  EXPECT_EQ(layoutTick(), 2u) << "the docked bar without its height did not ask again";
  peer_->sendHeight = true;
  clock.Advance(2 * kAskAgainMs);
  EXPECT_EQ(layoutTick(), 3u);
  EXPECT_EQ(peer_->dialogs.size(), 1u);
  EXPECT_EQ(GetParent(peer_->dialogs[0]), Band()) << "the dialog named again stays docked";
  EXPECT_EQ(bandHeight(), 50);
  clock.Advance(kAskAgainMaxMs);
  EXPECT_EQ(layoutTick(), 3u) << "a bar with its dialog and height asks no more";

  // skydesk signs out and the same account in again; the account reload and the new
  // dialog's height notice go missing: the bar docks the new dialog and asks until the
  // height comes.
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001", 60);
  peer_->sendHeight = false;
  SendMessageW(Bar(), WM_TIMER, kClientWatchTimer, 0);
  EXPECT_EQ(layoutTick(), 1u) << "the new skydesk window was not asked at once";
  ASSERT_EQ(peer_->dialogs.size(), 1u);
  ASSERT_EQ(GetParent(peer_->dialogs[0]), Band());
  peer_->sendHeight = true;
  clock.Advance(kAskAgainMs);
  EXPECT_EQ(layoutTick(), 2u) << "the new dialog's height notice was not asked for";
  EXPECT_EQ(bandHeight(), 60);
}

// The bar's account signs out of skydesk and another signs in (skydesk makes its window
// anew and names that account to every bar): the bar asks skydesk for nothing while the other
// account is signed in; one that missed that reload asks once, when it sees the new window,
// and is told. When its own account signs in again it asks at once and docks, whether
// skydesk's account reload reaches it or not.
TEST_F(BarInHost, ABarAsksNothingWhileAnotherAccountIsSignedInAndAgainOnceItsOwnIs) {
  win::ManualClock clock(1000000);
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  Open(sync_);
  ASSERT_NE(Band(), nullptr);
  ASSERT_EQ(peer_->dialogs.size(), 1u);
  const auto watchTick = [&] {
    SendMessageW(Bar(), WM_TIMER, kClientWatchTimer, 0);
    Pump();
  };
  const auto layoutTick = [&] {
    SendMessageW(Bar(), WM_TIMER, kLayoutTimer, 0);
    Pump();
  };
  watchTick();
  for (const bool reloadArrives : {true, false}) {
    SCOPED_TRACE(reloadArrives ? "the account reload arrives" : "the account reload went missing");
    peer_.reset();  // signed out
    watchTick();
    peer_ = std::make_unique<ScriptedSkydesk>(L"u20002");
    if (reloadArrives) {
      ASSERT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_RELOAD_ACCOUNT, Encode(AccountInfo{L"u20002"})), 0);
      Pump();
    }
    watchTick();
    for (int i = 0; i < 10; ++i) {
      clock.Advance(kAskAgainMaxMs);
      layoutTick();
    }
    EXPECT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), reloadArrives ? 0u : 1u)
        << "asked while another account is signed in";
    EXPECT_TRUE(peer_->dialogs.empty());

    peer_.reset();  // the bar's own account signs in again
    watchTick();
    peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
    if (reloadArrives) {
      ASSERT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_RELOAD_ACCOUNT, Encode(AccountInfo{L"u10001"})), 0);
      Pump();
    }
    watchTick();
    layoutTick();
    EXPECT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), 1u);
    ASSERT_EQ(peer_->dialogs.size(), 1u);
    EXPECT_EQ(GetParent(peer_->dialogs[0]), Band());
  }
}

// skydesk signed in with an account the bar's table did not hold yet, and its account reload
// (33775) went missing: the file manager's thread was busy past the send's time-out. The bar
// learns the account once it sees skydesk's window, docks above the sync folder and takes in
// the dialog; later looks at the same window change nothing.
TEST_F(BarInHost, ABarThatMissedTheAccountReloadLearnsTheAccountWhenSkydesksWindowAppears) {
  fs::remove(accountFile_);
  Open(sync_);
  ASSERT_NE(Bar(), nullptr);
  const auto watchTick = [&] {
    SendMessageW(Bar(), WM_TIMER, kClientWatchTimer, 0);
    Pump();
  };
  watchTick();
  EXPECT_EQ(Band(), nullptr) << "no account, no skydesk: no bar";

  WriteSkydeskAccount();
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  EXPECT_EQ(Band(), nullptr) << "nothing told the bar yet";
  watchTick();
  ASSERT_NE(Band(), nullptr) << "the account was learnt when skydesk's window appeared";
  ASSERT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), 1u);
  ASSERT_EQ(peer_->dialogs.size(), 1u);
  EXPECT_EQ(GetParent(peer_->dialogs[0]), Band());

  watchTick();
  EXPECT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), 1u);
  EXPECT_EQ(GetParent(peer_->dialogs[0]), Band());
}

// A bar whose table already holds what skydesk has (it got the reload, or skydesk was there
// first) keeps its band and dialog when it sees skydesk's window, and asks for nothing more;
// a skydesk started anew whose table lost the account hides the bar.
TEST_F(BarInHost, SeeingSkydesksWindowWithAnUnchangedTableLeavesTheDockedBarAlone) {
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  Open(sync_);
  HWND band = Band();
  ASSERT_NE(band, nullptr);
  ASSERT_EQ(peer_->dialogs.size(), 1u);
  ASSERT_EQ(peer_->SendToBar(Bar(), ZIZUDODU_CMD_RELOAD_ACCOUNT, Encode(AccountInfo{L"u10001"})), 0);
  Pump();
  band = Band();
  ASSERT_NE(band, nullptr);
  const size_t asked = peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size();
  const HWND dialog = peer_->dialogs.back();
  ASSERT_EQ(GetParent(dialog), band);

  SendMessageW(Bar(), WM_TIMER, kClientWatchTimer, 0);
  Pump();
  EXPECT_EQ(Band(), band) << "the band was not made anew";
  EXPECT_EQ(GetParent(dialog), band);
  EXPECT_EQ(peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG).size(), asked);

  peer_.reset();
  SendMessageW(Bar(), WM_TIMER, kClientWatchTimer, 0);
  fs::remove(accountFile_);
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  SendMessageW(Bar(), WM_TIMER, kClientWatchTimer, 0);
  Pump();
  EXPECT_EQ(Band(), nullptr) << "the account is gone from the table";
}

// A skydesk that does not answer holds the file manager no longer than the time-outs: the
// bar docks its own line all the same.
TEST_F(BarInHost, AHungSkydeskDelaysTheBarOnlyByItsTimeOuts) {
  std::atomic<bool> stop{false};
  std::atomic<HWND> hung{nullptr};
  std::thread skydesk([&] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = kClientWindowClass;
    RegisterClassW(&wc);
    hung = CreateWindowExW(0, kClientWindowClass, L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    while (!stop) Sleep(5);  // never takes a message
    DestroyWindow(hung);
  });
  while (!hung) Sleep(1);
  Open(sync_);
  EXPECT_NE(Band(), nullptr);
  EXPECT_EQ(RectIn(window_->ShellView(), window_->ViewHost()).top, 39);
  window_->Close();
  stop = true;
  skydesk.join();
}

}  // namespace
}  // namespace bar
