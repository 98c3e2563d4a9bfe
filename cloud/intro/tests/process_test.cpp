// skyintro as a program beside its shipped files: a second start brings the open tour
// forward and ends, and another process's WM_CLOSE to "Qskyintro" ends the tour.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "intro/tour_window.h"
#include "intro_fixture.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/remote.h"
#include "win/window.h"

extern char** environ;

namespace intro {
namespace {

using SkyintroProgram = test::IntroFolder;

pid_t Start(const std::vector<std::string>& args) {
  const std::string program = (test::BinaryDir() / "bin" / "skyintro").string();
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// The exit code, or -1 when the process did not end within the time.
int WaitExit(pid_t pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

HWND WaitForTour(std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (HWND h = FindWindowW(kTourWindowClass, nullptr)) return h;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return nullptr;
}

TEST_F(SkyintroProgram, SecondStartEndsAndAnotherProcesssCloseEndsTheTour) {
  ASSERT_TRUE(win::StartMessageBus());
  const pid_t first = Start({});
  ASSERT_GT(first, 0);
  const HWND tour = WaitForTour(std::chrono::seconds(60));
  if (tour == nullptr) {
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    FAIL() << "the tour window did not appear";
  }
  // The window is found as soon as it exists; its caption comes with its initialisation.
  std::wstring title;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       title.empty() && std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(std::chrono::milliseconds(20))) {
    wchar_t text[128] = {};
    GetWindowTextW(tour, text, 128);
    title = text;
  }
  EXPECT_EQ(title, L"Vexa云盘 新功能介绍");  // the shipped caption

  const pid_t second = Start({"/ForceRun"});
  EXPECT_EQ(WaitExit(second, std::chrono::seconds(60)), 0);
  // Not yet reaped, an ended process would still answer kill(pid, 0).
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first tour ended";

  const bool posted = PostMessageW(tour, WM_CLOSE, 0, 0);
  EXPECT_TRUE(posted) << "error " << GetLastError() << "; the class's window now "
                      << reinterpret_cast<uintptr_t>(FindWindowW(kTourWindowClass, nullptr)) << ", was "
                      << reinterpret_cast<uintptr_t>(tour);
  const int code = WaitExit(first, std::chrono::seconds(60));
  if (code == -1) {
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
  }
  EXPECT_EQ(code, 0);
}

TEST_F(SkyintroProgram, PreviewSwitchShowsNothing) {
  EXPECT_EQ(WaitExit(Start({"/VexaPreview"}), std::chrono::seconds(60)), 0);
  DWORD value = 0, type = 0, size = sizeof(value);
  EXPECT_EQ(SHGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\VexaDesktop\\safemon", L"VexaPreview", &type, &value, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  ASSERT_TRUE(win::StartMessageBus());
  EXPECT_EQ(FindWindowW(kTourWindowClass, nullptr), nullptr);
}

}  // namespace
}  // namespace intro
