// The sync-folder companion's test fixture: skysync.so (with the HTTP library it loads)
// copied into a "Pockle" folder of the test's own, hosts that lead nowhere, and a
// message-only window that keeps what the companion posts.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "skydesk/pockle_mgr.h"
#include "sync/interface.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/testing/recording.h"
#include "win/text.h"

namespace desk {
namespace pockletest {

namespace fs = std::filesystem;

// A message-only window that keeps what the companion posts to it (its private messages);
// each status copy is taken as it comes.
struct Recorder : win::testing::RecordingWindow {
  Recorder()
      : RecordingWindow({.className = L"pockle_test_recorder",
                         .style = 0,
                         .width = 0,
                         .height = 0,
                         .parent = HWND_MESSAGE,
                         .keeps = [](UINT m) { return m >= WM_POCKLE_ENGINE_READY && m <= WM_POCKLE_SYNC_DONE; }}) {
    onMessage = [this](const win::testing::Posted& p) {
      if (p.message != WM_POCKLE_STATUS) return;
      statusCopies++;
      if (auto status = TakePostedStatus(p.lParam)) statusDownloadCounts.push_back(status->downloadCount);
    };
  }
  // Status copies still queued are the receiver's to free, as a closing cloud bar frees them.
  ~Recorder() {
    MSG m;
    while (PeekMessageW(&m, hwnd, WM_POCKLE_STATUS, WM_POCKLE_STATUS, PM_REMOVE)) TakePostedStatus(m.lParam);
  }
  void Pump() { win::testing::PumpQueued(); }
  bool Has(UINT msg, WPARAM wParam) const {
    for (const win::testing::Posted& m : posted)
      if (m.message == msg && m.wParam == wParam) return true;
    return false;
  }
  int statusCopies = 0;
  // The download count of each copy taken: a test marks its own records by it, since the
  // bound skysync posts statuses of its own from its thread.
  std::vector<int32_t> statusDownloadCounts;
};

class PockleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SUITE_RUNTIME_DIR", win::WideToUtf8(tree.Path("run")).c_str(), 1);
    fs::create_directories(win::WideToUtf8(tree.Path("run")));
    prog = fs::path(win::WideToUtf8(tree.Path("prog")));
    // skysync with the HTTP library it loads beside itself (the signature check finds the
    // maker's base library beside the program).
    fs::create_directories(prog / "Pockle");
    const fs::path bin = fs::path(win::WideToUtf8(win::ProgramDir())).parent_path();
    for (const char* module : {"skysync.so", "VexaNetUL.so"})
      if (fs::exists(bin / module)) fs::copy_file(bin / module, prog / "Pockle" / module);
    companion.SetProgramDir(win::Utf8ToWide(prog.string()));
    companion.SetNotifyWindow(recorder.hwnd);
    box = fs::path(win::WideToUtf8(tree.Path("box")));
    // skysync's hosts are a closed loopback port: nothing it might send leaves the machine.
    std::ofstream(SyncIni(), std::ios::binary) << "[server]\nlogin=127.0.0.1:9\napi=127.0.0.1:9\n";
  }
  void TearDown() override {
    companion.StopSync(false);
    std::error_code ec;
    fs::remove(SyncIni(), ec);
  }
  // skysync reads its hosts from "sync.ini" beside the program that loaded it.
  static fs::path SyncIni() { return fs::path(win::WideToUtf8(win::ProgramDir())) / "sync.ini"; }

  enginetest::TempTree tree;
  fs::path prog, box;
  Recorder recorder;
  CPockleMgr companion;
};

}  // namespace pockletest
}  // namespace desk
