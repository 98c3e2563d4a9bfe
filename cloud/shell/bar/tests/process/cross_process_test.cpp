// The bar and skydesk in two processes: the file manager host runs the module, this test is
// skydesk over the message bus. The hidden bar window is found among the top-level
// windows, skydesk's dialog is docked in the band of the other process, and the close code
// ends that file manager, which says its bar goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bar/protocol.h"
#include "scripted_skydesk.h"
#include "shell_fixture.h"
#include "win/folders.h"
#include "win/process.h"
#include "win/remote.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/testing/wait.h"

namespace bar {
namespace {

namespace fs = std::filesystem;

// Runs the bar inside a real file manager process while this process plays skydesk, and follows
// one docking from the create request to the close code. SetUp registers the module and writes the
// folder and account files before the child starts. The peer's window comes first, then the child;
// after that the test has to keep pumping, because the peer takes records and makes dialogs only
// while this thread handles messages. TearDown ends the child before it drops the peer and the
// tree.
class CrossProcess : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ASSERT_TRUE(win::StartMessageBus());
    ASSERT_EQ(RegSvr32("/s /n /i:user " + BinDir() + "skybar.so"), 0);
    wchar_t appData[MAX_PATH] = {};
    ASSERT_TRUE(SHGetSpecialFolderPathW(nullptr, appData, CSIDL_APPDATA, TRUE));
    sync_ = root_ / "Sync";
    fs::create_directories(sync_);
    // This qid, the account folder's name and the account given to the peer must agree, as the
    // peer makes a dialog only for its own account.
    std::ofstream(sync_ / "desktop.ini") << "[Vexacloud]\r\nqid=u10001\r\n";
    const fs::path account = fs::path(win::WideToUtf8(appData)) / "VexaCloudWin2" / "u10001";
    fs::create_directories(account);
    std::ofstream(account / "config.ini") << "[user]\r\nsyncpathnimbal=/x/Sync|" << root_.string() << "\r\nusername=alice\r\n";
  }
  void TearDown() override {
    // The handle stays null when setup or the start failed, so there is nothing to end.
    if (process_.hProcess) {
      DWORD code = 0;
      if (GetExitCodeProcess(process_.hProcess, &code) && code == STILL_ACTIVE) TerminateProcess(process_.hProcess, 9);
      // TerminateProcess returns before the process is gone, so the wait comes before the handles
      // and the tree go.
      WaitForSingleObject(process_.hProcess, 5000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    peer_.reset();
    ShellTree::TearDown();
  }
  bool StartFileManager(const fs::path& folder) {
    // CreateProcessW may write into its command line, hence a string of its own and not a
    // constant.
    std::wstring line = win::JoinCommandLine({win::Utf8ToWide(BinDir() + "filemanager/explorer"), L"--browse",
                                              win::Utf8ToWide(folder.string())});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process_) != 0;
  }
  bool Exited() { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }

  fs::path sync_;
  std::unique_ptr<ScriptedSkydesk> peer_;
  PROCESS_INFORMATION process_{};
};

TEST_F(CrossProcess, SkydeskDocksItsDialogInAnotherProcesssBarAndTheCloseCodeEndsThatWindow) {
  peer_ = std::make_unique<ScriptedSkydesk>(L"u10001");
  ASSERT_TRUE(StartFileManager(sync_));
  // A dialog implies a recorded create request, so creates[0] and moves.back() below have
  // something to read.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return !peer_->dialogs.empty() && !peer_->Of(ZIZUDODU_CMD_MOVE_DIALOG).empty(); }, std::chrono::seconds(10), [] { Pump(1); }))
      << "no create request and docking from the file manager";
  const std::vector<HWND> bars = BarWindows();
  ASSERT_EQ(bars.size(), 1u) << "the bar window is a top-level window skydesk finds";
  DWORD barProcess = 0;
  GetWindowThreadProcessId(bars[0], &barProcess);
  EXPECT_EQ(barProcess, process_.dwProcessId);
  CreateInfo create;
  const auto creates = peer_->Of(ZIZUDODU_CMD_CREATE_DIALOG);
  ASSERT_TRUE(Decode(creates[0].bytes.data(), creates[0].bytes.size(), create));
  HWND band = WindowOf(create.hostWindow);
  EXPECT_EQ(GetParent(peer_->dialogs[0]), band) << "the dialog is docked in the other process's band";
  wchar_t cls[64] = {};
  GetClassNameW(band, cls, 64);
  EXPECT_STREQ(cls, L"SkybarTopBand");
  MoveInfo move;
  const auto moves = peer_->Of(ZIZUDODU_CMD_MOVE_DIALOG);
  ASSERT_TRUE(Decode(moves.back().bytes.data(), moves.back().bytes.size(), move));
  EXPECT_EQ(WindowOf(move.dialog), peer_->dialogs[0]);
  // 39 is the height the scripted peer announces by default.
  EXPECT_EQ(move.bottom, 39);

  EXPECT_EQ(peer_->SendToBar(bars[0], ZIZUDODU_CMD_PROBE, Encode(ProbeInfo{0})), 1);
  peer_->SendToBar(bars[0], ZIZUDODU_CMD_CLOSE_EXPLORER, {});
  // Pumping goes on during the wait because the bar's closing notice is sent to a window of this
  // thread.
  ASSERT_TRUE(win::testing::PumpUntil([&] { return Exited(); }, std::chrono::seconds(10), [] { Pump(1); })) << "the file manager did not close";
  const auto states = peer_->Of(ZIZUDODU_CMD_BAR_STATE);
  ASSERT_EQ(states.size(), 1u);
  StateInfo state;
  ASSERT_TRUE(Decode(states[0].bytes.data(), states[0].bytes.size(), state));
  // 2 is kStateBarClosing.
  EXPECT_EQ(state.state, 2u);
}

}  // namespace
}  // namespace bar
