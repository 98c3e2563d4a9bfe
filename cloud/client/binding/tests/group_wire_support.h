// The group manager over the real engine, for the end-to-end test and the group download
// benchmark: skyapi.so bound by ZErozeimpl and signed in to the cloud service stand-in (the
// group API host too), and the manager's owner window pumped the way the groups window pumps
// it (command replies back to the manager, listings into its cache, the download walk stepped
// on, every other result kept).
//
//   enginetest::TempTree tree;                            // the engine's data and config homes
//   SignedInEngine engine(server, "10001");             // sync.ini of the process's own
//   ASSERT_TRUE(engine.Start());                          // bound and signed in
//   GroupOwner owner(manager);
//   manager.SetOwner(owner.hwnd, &engine.binding.GroupEngine());
//   manager.DownloadFiles(gid, {folder}, target);  owner.RunWalk();  owner.WaitEnded(7);
//
// The program sits in a folder of its own below bin/, with skyapi.so one folder up.
#pragma once
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "binding/zeroze_impl.h"
#include "cloud_server_fixture.h"
#include "groups/group_manager.h"
#include "own_sync_ini.h"
#include "temp_tree.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/text.h"
#include "win/user.h"
#include "win/testing/recording.h"
#include "win/testing/wait.h"

namespace desk::groupwire {

namespace cs = cloudservice::testing;

// A message-only window of the calling thread.
class Window {
 public:
  Window() {
    static const bool registered = [] {
      WNDCLASSW cls{};
      cls.lpfnWndProc = DefWindowProcW;
      cls.lpszClassName = L"desk_group_wire_window";
      return RegisterClassW(&cls) != 0;
    }();
    (void)registered;
    hwnd = CreateWindowExW(0, L"desk_group_wire_window", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  ~Window() {
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  HWND hwnd = nullptr;
};

// skyapi.so bound and signed in as one account of the stand-in.
class SignedInEngine {
 public:
  // `moreIni`: further sections of "sync.ini" (such as "[sync]\ntrans_encrypt=0\n").
  SignedInEngine(cs::CloudServer& server, const std::string& qid, std::string moreIni = {})
      : server_(server), qid_(qid), moreIni_(std::move(moreIni)) {}
  ~SignedInEngine() { binding.Stop(); }

  // False when the library is not there or the sign-in did not come within `limit`.
  bool Start(std::chrono::seconds limit = std::chrono::seconds(60)) {
    account = server_.CreateAccount(qid_, "pw");
    if (account.qid.empty()) return false;
    desk::testing::WriteOwnSyncIni("[server]\nlogin=" + server_.hostPort() + "\ngapi=" + server_.hostPort() + "\n" +
                                   moreIni_);
    if (!binding.Init(win::ProgramDir() + L"/../skyapi.so", L"")) return false;
    binding.AddObserver(&view_);
    binding.SetMainWindow(main_.hwnd);
    if (binding.StartSession(win::Utf8ToWide(qid_), win::Utf8ToWide(account.LoginText())) != 1) return false;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!view_.ready.load()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    return true;
  }

  ZErozeimpl binding;
  cs::AccountCookies account;

 private:
  struct ReadyView : NetDiskViewHandler {
    std::atomic<int> ready{0};
    int OnEngineReady() override { return ready.store(1), 1; }
  };
  cs::CloudServer& server_;
  std::string qid_, moreIni_;
  ReadyView view_;
  Window main_;
};

// The manager's owner: hands command replies to the manager, steps the download walk as the
// groups window does (the next folder on each step, the downloads once it is done), frees
// every transfer update and counts the ends.
class GroupOwner {
 public:
  explicit GroupOwner(skydesk::CCloudCmdGroup& manager) : manager_(manager) {}

  using Kept = win::testing::Posted;
  // Pumps until `done` holds or the time is up.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    return win::testing::PumpUntil(done, limit, [this] { Pump(); });
  }
  // Takes the first kept result with `message`.
  bool Take(UINT message, Kept* out = nullptr) { return win::testing::TakeFirst(kept, message, out); }

  // The kept results as "message:wParam:lParam" (for failure messages).
  std::string KeptText() const {
    std::string text;
    for (const Kept& k : kept)
      text += std::to_string(k.message - WM_USER) + ":" + std::to_string(k.wParam) + ":" + std::to_string(k.lParam) + " ";
    return text;
  }

  Window window;
  std::vector<Kept> kept;
  int ended = 0, failed = 0, lastError = 0;
  bool walkDone = false;

 private:
  void Pump() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.hwnd != window.hwnd) {
        DispatchMessageW(&msg);
        continue;
      }
      switch (msg.message) {
        case skydesk::WM_GROUP_COMMAND_REPLY:
          manager_.OnCommandReply(static_cast<int>(msg.wParam));
          break;
        case skydesk::WM_GROUP_FOLDER_LISTED: {
          // The groups window keeps the listing in the cache, then passes it on.
          if (const auto listed = skydesk::TakeGroupResult<skydesk::GroupFolderListing>(msg.lParam))
            manager_.UpdateFolderCache(listed->request, listed->listing);
          break;
        }
        case skydesk::WM_GROUP_CRAWL_STEP:
          manager_.ListNextDownloadFolder();
          break;
        case skydesk::WM_GROUP_CRAWL_DONE:
          walkDone = true;
          manager_.StartGroupDownloads();
          break;
        case skydesk::WM_GROUP_TRANSFER_UPDATE: {
          const auto item = skydesk::TakeGroupResult<skydesk::GroupTransferItem>(msg.lParam);
          if (item == nullptr) break;
          if (item->errorCategory != 0 || item->errorCode != 0) {
            ++failed;
            lastError = item->errorCode;
          } else if (item->done) {
            ++ended;
          }
          break;
        }
        default:
          kept.push_back({msg.message, msg.wParam, msg.lParam});
      }
    }
  }
  skydesk::CCloudCmdGroup& manager_;
};

}  // namespace desk::groupwire
