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
#include "win/text.h"

namespace desk {
namespace pockletest {

namespace fs = std::filesystem;

// A message-only window that keeps what the companion posts to it.
struct Recorder {
  struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Recorder*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && msg >= WM_POCKLE_ENGINE_READY && msg <= WM_POCKLE_SYNC_DONE) {
      if (msg == WM_POCKLE_STATUS) {
        self->statusCopies++;
        if (auto status = TakePostedStatus(lParam)) self->statusDownloadCounts.push_back(status->downloadCount);
      }
      self->got.push_back({msg, wParam, lParam});
      return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  Recorder() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = &Recorder::Proc;
    wc.lpszClassName = L"pockle_test_recorder";
    RegisterClassW(&wc);
    hwnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  // Status copies still queued are the receiver's to free, as a closing cloud bar frees them.
  ~Recorder() {
    MSG m;
    while (PeekMessageW(&m, hwnd, WM_POCKLE_STATUS, WM_POCKLE_STATUS, PM_REMOVE)) TakePostedStatus(m.lParam);
    DestroyWindow(hwnd);
  }
  void Pump() {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  bool Has(UINT msg, WPARAM wParam) const {
    for (const Message& m : got)
      if (m.msg == msg && m.wParam == wParam) return true;
    return false;
  }
  HWND hwnd = nullptr;
  std::vector<Message> got;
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
