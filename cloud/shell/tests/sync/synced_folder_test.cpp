// skysync really syncing a folder against the cloud service stand-in, its status pipe served
// from the engine's own status cache, and the file manager program listing that folder with
// skyshellext's overlays. The engine is handled on the test thread: while the test does not
// handle its messages its states hold still, so a listing sees exactly the states the test
// waited for.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <map>
#include <sstream>

#include "cloud_server_fixture.h"
#include "engine/sync_log.h"
#include "shell_fixture.h"
#include "sync/base/callback.h"
#include "sync/request/cmd_mgr.h"
#include "sync/engine/engine.h"
#include "sync/front/pipe_server.h"
#include "sync/base/settings.h"
#include "sync/tests/stand_in/engine_thread.h"
#include "win/folders.h"
#include "win/message.h"
#include "win/remote.h"
#include "win/text.h"
#include "win/testing/wait.h"

namespace {

namespace fs = std::filesystem;
namespace cs = cloudservice::testing;
using namespace skysync;

// The client's side of the engine's notices: a local-tips record's array is the client's.
int Receive(void*, int32_t code, int32_t size, const void* data) {
  if (code == SYNCCB_LOCAL_TIPS && size == static_cast<int32_t>(sizeof(LocalTipsRecord))) {
    void* items = nullptr;
    std::memcpy(&items, static_cast<const char*>(data) + offsetof(LocalTipsRecord, items), sizeof items);
    std::free(items);
  }
  return 1;
}

class SyncedFolder : public ShellTree {
 protected:
  void SetUp() override {
    ShellTree::SetUp();
    ASSERT_TRUE(server_.running());
    ASSERT_EQ(RegSvr32("/s " + BinDir() + "skyshellext.so"), 0);
    const cs::AccountCookies account = server_.CreateAccount("10071", "pw");
    ASSERT_FALSE(account.qid.empty());
    fs::create_directories(root_ / "prog");
    std::ofstream(root_ / "prog" / "sync.ini") << "[server]\nlogin=" << server_.hostPort() << "\napi=" << server_.hostPort()
                                               << "\n" << (server_.signSecret().empty() ? "" : "sign_salt=" + server_.signSecret() + "\n");
    Settings().Init(L"2", {win::Utf8ToWide((root_ / "prog" / "sync.ini").string()), win::Utf8ToWide((root_ / "appdata").string())});
    Settings().SetUser(L"10071", 0);
    Settings().SetLoginText(win::Utf8ToWide(account.LoginText()));
    Settings().version = "1.0";
    Settings().deviceId = "dev1";
    Settings().deviceName = L"pc";
    Settings().SetCallback(&Receive, nullptr);
    engine::SyncLog().Close();
    engine::SyncLog().Open(win::Utf8ToWide((root_ / "sync.log").string()), 0, false, false, false);
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    Engine().threadId = GetCurrentThreadId();
    ASSERT_TRUE(CommandManager().Bind(win::ProgramDir() + L"/.."));
    box_ = root_ / "box";
    fs::create_directories(box_);

    // skysync's status pipe, answered from the engine's cache as the library serves it.
    FileStatusSource source;
    source.root = [this] { return engine_.GetShellSyncRoot(); };
    source.state = [this](const std::wstring& path) { return engine_.GetShellFileStatus(path); };
    pipe_ = std::make_unique<sync_stat_objects_manager>(std::move(source));
    ASSERT_TRUE(pipe_->Start());
    icons_ = fs::canonical(BinDir()).string() + "/icons/";
  }
  void TearDown() override {
    pipe_.reset();
    skysync::testing::EndEngineOnThisThread(engine_);
    ShellTree::TearDown();
  }
  std::string Log() const { return ReadAll((root_ / "sync.log").string()); }

  // Handles the engine's messages, with its timer step every 100 ms, until `done` holds;
  // between steps it waits for the next message, not for a set time.
  bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(90)) {
    auto nextStep = std::chrono::steady_clock::now();
    // Each round: the messages, the look at `done`, then the timer step when it is due.
    return win::testing::PumpUntil(
        [&] {
          if (done()) return true;
          if (std::chrono::steady_clock::now() >= nextStep) {
            engine_.OnTimerStep();
            nextStep = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
          }
          return false;
        },
        limit,
        [&] {
          MSG msg;
          while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) engine_.HandleMessage(msg);
        });
  }
  int32_t State(const char* name) { return engine_.GetShellFileStatus(win::Utf8ToWide((box_ / name).string())); }
  // Nothing queued, buffered or transferring.
  bool Quiet() {
    return engine_.Events().empty() && engine_.Monitor().Count() == 0 && engine_.Transfers().UploadCount() == 0 &&
           engine_.Transfers().DownloadCount() == 0;
  }
  bool Settled() { return engine_.State() == kStateOk && Quiet(); }
  void StartSyncing() {
    engine_.ResetSession();
    engine_.ProcUserRequest(kRequestLogin);
    ASSERT_TRUE(PumpUntil([&] { return engine_.State() == kStateLoginOk; })) << Log();
    Settings().SetSyncPath(win::Utf8ToWide(box_.string()));
    engine_.ResetStopEvent();
    engine_.ProcUserRequest(kRequestStartSync);
    ASSERT_TRUE(PumpUntil([&] { return Settled(); })) << Log();
  }
  void Write(const char* name, const std::string& bytes) { std::ofstream(box_ / name, std::ios::binary) << bytes; }
  // The host's listing of the sync folder: name -> the overlay's icon file name ("-": none),
  // for the names asked.
  std::map<std::string, std::string> Overlays(const std::vector<std::string>& names) {
    std::map<std::string, std::string> shown;
    std::istringstream lines(RunExplorer("--list " + box_.string()));
    for (std::string line; std::getline(lines, line);) {
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) continue;
      const std::string name = line.substr(0, tab);
      if (std::find(names.begin(), names.end(), name) == names.end()) continue;
      std::string icon = line.substr(tab + 1);
      if (icon.rfind(icons_, 0) == 0) icon = icon.substr(icons_.size());
      shown[name] = icon;
    }
    return shown;
  }

  cs::CloudServer server_;
  fs::path box_;
  std::string icons_;
  CLocalStoreMgr engine_;
  std::unique_ptr<sync_stat_objects_manager> pipe_;
};

TEST_F(SyncedFolder, OverlaysFollowTheEngineFromSyncingOrFailedToSynced) {
  Write("done.txt", "synced before");
  StartSyncing();
  ASSERT_EQ(State("done.txt"), kItemSynced) << Log();

  // The service refuses every upload address for now: a new file's upload fails.
  ASSERT_TRUE(server_.SetFault({.method = "Sync.getAddrV4", .count = 1000, .errnoValue = 31001}));
  Write("bad.txt", "refused");
  ASSERT_TRUE(PumpUntil([&] { return State("bad.txt") == kItemErr; })) << Log();
  // Another new file, held while its upload is on its way.
  Write("going.txt", "on its way");
  ASSERT_TRUE(PumpUntil([&] { return State("going.txt") == kItemUp; })) << Log();
  const std::vector<std::string> names{"done.txt", "bad.txt", "going.txt"};
  EXPECT_EQ(Overlays(names), (std::map<std::string, std::string>{
                                 {"done.txt", "synced.ico,0"}, {"bad.txt", "errors.ico,0"}, {"going.txt", "syncing.ico,0"}}))
      << Log();
  // For a person to look at: the folder window's view of these states.
  if (const char* keep = std::getenv("SHELL_KEEP_PICTURE"))
    EXPECT_EQ(RunExplorer("--picture " + box_.string() + " " + keep), "exit 0");

  // The service takes uploads again and the failed file is saved once more: both finish.
  ASSERT_TRUE(server_.ClearFaults());
  Write("bad.txt", "taken now");
  ASSERT_TRUE(PumpUntil([&] { return State("bad.txt") == kItemSynced && State("going.txt") == kItemSynced && Quiet(); },
                        std::chrono::seconds(120)))
      << "bad " << State("bad.txt") << " going " << State("going.txt") << " engine " << engine_.State() << " events "
      << engine_.Events().size() << " monitor " << engine_.Monitor().Count() << " up " << engine_.Transfers().UploadCount()
      << " down " << engine_.Transfers().DownloadCount();
  EXPECT_EQ(Overlays(names), (std::map<std::string, std::string>{
                                 {"done.txt", "synced.ico,0"}, {"bad.txt", "synced.ico,0"}, {"going.txt", "synced.ico,0"}}))
      << Log();

  // Without the engine's pipe the host still lists the folder, with no overlay.
  pipe_.reset();
  EXPECT_EQ(Overlays(names),
            (std::map<std::string, std::string>{{"done.txt", "-"}, {"bad.txt", "-"}, {"going.txt", "-"}}));
}

// The file manager program listening for the shell's change notes about a folder
// (explorer --watch): its lines as they come; ended with the fixture.
class Watcher {
 public:
  explicit Watcher(const fs::path& folder) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    const std::string program = BinDir() + "filemanager/explorer";
    const std::string where = folder.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--watch"), const_cast<char*>(where.c_str()),
                    nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
    fcntl(out_, F_SETFL, O_NONBLOCK);
  }
  ~Watcher() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  // Takes what the program printed so far; true when `line` is among its lines.
  bool Saw(const std::string& line) {
    char buffer[4096];
    for (ssize_t n; (n = read(out_, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<size_t>(n));
    return ("\n" + text_).find("\n" + line + "\n") != std::string::npos;
  }
  // Waits (at most ten seconds) for `line`.
  bool WaitFor(const std::string& line) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Saw(line)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN))
        return Saw(line);
    }
    return true;
  }
  const std::string& Text() const { return text_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string text_;
};

// The engine tells the file manager of each state change: the listening program asks the
// changed file's overlay again when the file has synced and when it is gone, with no
// listing asked for.
TEST_F(SyncedFolder, TheFileManagerHearsOfEachStateChange) {
  // As skydesk, which loads the engine, the test joins the user's message bus.
  ASSERT_TRUE(win::StartMessageBus());
  StartSyncing();
  Watcher watcher(box_);
  ASSERT_TRUE(watcher.WaitFor("watching " + box_.string())) << watcher.Text();

  Write("fresh.txt", "a new file");
  ASSERT_TRUE(PumpUntil([&] { return watcher.Saw("fresh.txt\t" + icons_ + "synced.ico,0"); }))
      << "state " << State("fresh.txt") << "\n" << watcher.Text() << Log();

  // A removed file is told as well: its entry is asked again and has no overlay.
  fs::remove(box_ / "fresh.txt");
  ASSERT_TRUE(PumpUntil([&] { return watcher.Saw("fresh.txt\t-") && Quiet(); })) << watcher.Text() << Log();
}

}  // namespace
