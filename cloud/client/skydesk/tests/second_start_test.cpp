// A second start in a process of its own: it finds the running client's window over the
// message bus, hands it its backup command and ends without a session.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "skydesk/app.h"
#include "win/instance.h"
#include "win/remote.h"
#include "win/text.h"

namespace desk {
namespace {

constexpr const char* kChildVariable = "SKYDESK_SECOND_START";

// The runtime folder both processes share (the bus and the instance lock live there).
std::string SharedRuntime() {
  static const std::string made = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "skydesk-bus-XXXXXX").string();
    return std::string(mkdtemp(pattern.data()));
  }();
  return made;
}

TEST(SecondStart, HandsItsBackupCommandToTheRunningClientInAnotherProcess) {
  // A folder of its own, unless this program already joined the bus in another one.
  const bool own = std::getenv("SUITE_RUNTIME_DIR") == nullptr;
  if (own) setenv("SUITE_RUNTIME_DIR", SharedRuntime().c_str(), 1);
  ASSERT_TRUE(win::StartMessageBus());
  const std::wstring name = L"skydesk-second-" + std::to_wstring(getpid());
  win::SingleInstance first(name);
  ASSERT_TRUE(first.IsFirst());
  CTaveloApp running;
  CNotifyMsgWnd window;
  ASSERT_TRUE(window.Create(&running));

  pid_t child = testchild::Start("SecondStart.ChildStarts", kChildVariable, win::WideToUtf8(name));
  testchild::Guard guard{child};
  // Pump while the child sends: its record is handled on this thread.
  int status = -1;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < until) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    if (waitpid(child, &status, WNOHANG) == child) {
      child = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(child, 0) << "the second start never ended";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(running.Flags().instanceCommands.size(), 1u);
  std::wstring source, destination;
  FieldText(running.Flags().instanceCommands.front().source, 2048, source);
  FieldText(running.Flags().instanceCommands.front().destination, 1024, destination);
  EXPECT_EQ(source, L"\\home\\u\\photos");
  EXPECT_EQ(destination, L"\\backup");
  window.Destroy();
  if (own) {
    std::error_code ec;
    std::filesystem::remove_all(SharedRuntime(), ec);
  }
}

// The second start (started by the test above).
TEST(SecondStart, ChildStarts) {
  const char* name = std::getenv(kChildVariable);
  if (name == nullptr) GTEST_SKIP() << "runs only as the child of the second-start test";
  CTaveloApp second;
  StartupEnvironment env;
  env.mutexName = win::Utf8ToWide(name);
  env.dataFolder = win::Utf8ToWide((std::filesystem::temp_directory_path() / "skydesk-second-child").string());
  env.arguments = {L"/baksrc=/home/u/photos", L"/bakdst=/backup"};
  EXPECT_EQ(second.InitInstance(env, nullptr), StartResult::kSecondInstance);
  EXPECT_EQ(second.SessionCount(), 0);
  std::error_code ec;
  std::filesystem::remove_all(win::WideToUtf8(env.dataFolder), ec);
}

}  // namespace
}  // namespace desk
