// The safe-box manager over the real engine, for the end-to-end test and the upload
// benchmark: skyapi.so bound by ZErozeimpl with a host that hands callback 4501 to the
// manager (as the application does), signed in to the cloud service stand-in.
//
//   CCloudSafeBoxMgr manager;                       // made before the engine
//   safeboxwire::SignedInEngine engine(server, "10001", manager);
//   ASSERT_TRUE(engine.Start(window));              // bound and signed in
//   CountingLink link(engine.binding, manager);  manager.SetBinding(&link);
//
// The program sits in a folder below bin/ (skyapi.so one folder up). The engine's "sync.ini"
// is written into the case's own tree (enginetest::TempTree, made before the engine) and
// named to skyapi, so that runs side by side never read each other's service address.
#pragma once
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "binding/binding_host.h"
#include "binding/zeroze_impl.h"
#include "cloud_server_fixture.h"
#include "own_sync_ini.h"
#include "reply_pump.h"
#include "safebox/safebox_engine_link.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/text.h"

namespace safeboxwire {

namespace cs = cloudservice::testing;
using skydesk::CCloudSafeBoxMgr;
using skydesk::SafeBoxEngineLink;
using skydesk::SafeBoxTransferEvent;

// The application's part: callback 4501 to the manager.
class Host : public desk::IBindingHost {
 public:
  explicit Host(CCloudSafeBoxMgr& manager) : manager_(manager) {}
  void OnSafeBoxTransfer(const void* record, uint32_t length) override {
    SafeBoxTransferEvent event;
    if (skydesk::ReadSafeBoxTransferRecord(record, length, event)) manager_.OnTransferEvent(event);
  }

 private:
  CCloudSafeBoxMgr& manager_;
};

// skyapi.so bound and signed in as one account of the stand-in.
class SignedInEngine {
 public:
  // `moreIni`: further sections of "sync.ini" (such as "[sync]\ntrans_encrypt=0\n").
  SignedInEngine(cs::CloudServer& server, const std::string& qid, CCloudSafeBoxMgr& manager, std::string moreIni = {})
      : host_(manager), binding(&host_), server_(server), qid_(qid), moreIni_(std::move(moreIni)) {}
  ~SignedInEngine() { binding.Stop(); }

  // False when the library is not there or the sign-in did not come within `limit`.
  bool Start(HWND mainWindow, std::chrono::seconds limit = std::chrono::seconds(60)) {
    account = server_.CreateAccount(qid_, "pw");
    if (account.qid.empty()) return false;
    desk::testing::WriteOwnSyncIni("[server]\nlogin=" + server_.hostPort() + "\ngapi=" + server_.hostPort() + "\n" +
                                   moreIni_);
    if (!binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) return false;
    binding.AddObserver(&view_);
    binding.SetMainWindow(mainWindow);
    if (binding.StartSession(win::Utf8ToWide(qid_), win::Utf8ToWide(account.LoginText())) != 1) return false;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!view_.ready.load()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
  }

 private:
  Host host_;

 public:
  desk::ZErozeimpl binding;
  cs::AccountCookies account;

 private:
  struct ReadyView : desk::NetDiskViewHandler {
    std::atomic<int> ready{0};
    int OnEngineReady() override { return ready.store(1), 1; }
  };
  cs::CloudServer& server_;
  std::string qid_, moreIni_;
  ReadyView view_;
};

// Counts the files in the engine when each is handed to it.
class CountingLink : public SafeBoxEngineLink {
 public:
  CountingLink(desk::ZErozeimpl& binding, CCloudSafeBoxMgr& manager) : SafeBoxEngineLink(binding), manager_(manager) {}
  void SafeBoxAddUpload(const std::wstring& key, const std::wstring& remote, const std::wstring& local) override {
    Count(remote);
    SafeBoxEngineLink::SafeBoxAddUpload(key, remote, local);
  }
  void SafeBoxAddDownload(const std::wstring& key, const std::wstring& nid, const std::wstring& remote,
                          const std::wstring& local) override {
    Count(remote);
    SafeBoxEngineLink::SafeBoxAddDownload(key, nid, remote, local);
  }
  int MostRunning() {
    std::lock_guard<std::mutex> hold(lock_);
    return mostRunning_;
  }
  size_t HandedOut() {
    std::lock_guard<std::mutex> hold(lock_);
    return handed_.size();
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(lock_);
    handed_.clear();
    mostRunning_ = 0;
  }

 private:
  // From the user-interface thread and, for waiting files, the engine's callback thread.
  void Count(const std::wstring& remote) {
    std::lock_guard<std::mutex> hold(lock_);
    handed_.push_back(remote);
    int running = 0;
    for (const auto& path : handed_) {
      int code = 0, percent = 0;
      running += manager_.GetTransferState(path, &code, &percent) == 0 && code == 0 ? 1 : 0;
    }
    mostRunning_ = std::max(mostRunning_, running);
  }
  CCloudSafeBoxMgr& manager_;
  std::mutex lock_;
  std::vector<std::wstring> handed_;
  int mostRunning_ = 0;
};

// On every way out of a test: the engine stops before the manager's link goes, and the
// manager forgets the link (its end cleans the thumbnails through it).
struct Unbind {
  CCloudSafeBoxMgr& manager;
  desk::ZErozeimpl& binding;
  ~Unbind() {
    binding.Stop();
    manager.SetBinding(nullptr);
  }
};

}  // namespace safeboxwire
