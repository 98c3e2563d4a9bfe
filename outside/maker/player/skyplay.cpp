// skyplay "<source>" -x W -y H [-report] [-ss N]
// Plays the source into the window named by SDL_WINDOWID (none, no display or
// SKYPLAY_HEADLESS=1: no video or audio output),
// connects to skydesk's pipe "\\.\pipe\VerudedeDari" and answers each command there with
// one message. It ends on "quit", when the pipe goes, or when skydesk never serves it.
// With the crash switch it answers the first command with "player_crash", leaves
// "skyplay.dmp" in its working folder and ends.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "skyplay_core.h"
#include "win/crash.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/time.h"

namespace {

constexpr const wchar_t* kPipeName = L"\\\\.\\pipe\\VerudedeDari";
constexpr DWORD kConnectWaitMs = 10000;

HANDLE ConnectPipe() {
  const DWORD began = GetTickCount();
  while (GetTickCount() - began < kConnectWaitMs) {
    if (WaitNamedPipeW(kPipeName, 100)) {
      HANDLE pipe = CreateFileW(kPipeName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      if (pipe != INVALID_HANDLE_VALUE) {
        DWORD mode = PIPE_READMODE_MESSAGE;
        SetNamedPipeHandleState(pipe, &mode, nullptr, nullptr);
        return pipe;
      }
    }
    Sleep(50);
  }
  return INVALID_HANDLE_VALUE;
}

bool Send(HANDLE pipe, const std::string& text) {
  DWORD written = 0;
  return WriteFile(pipe, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

void WriteOwnDump() {
  int fd = ::open("skyplay.dmp", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return;
  DWORD error = 0;
  win::crash::WriteDump(fd, MiniDumpNormal, GetCurrentThreadId(), nullptr, &error);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  skyplay::Options options;
  if (!skyplay::ParseArguments(argc, argv, options)) {
    std::fprintf(stderr, "usage: skyplay \"<source>\" -x W -y H [-report] [-ss N]\n");
    return 2;
  }
  // Without a display (or with SKYPLAY_HEADLESS=1) there is nothing to draw into.
  const char* window = std::getenv("SDL_WINDOWID");
  const char* headless = std::getenv("SKYPLAY_HEADLESS");
  const bool display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
  const bool draw = window && display && !(headless && std::string(headless) == "1");
  skyplay::Player player(options, draw ? std::atoll(window) : 0);
  HANDLE pipe = ConnectPipe();
  if (pipe == INVALID_HANDLE_VALUE) return 1;
  for (;;) {
    char buffer[1024];
    DWORD got = 0;
    if (!ReadFile(pipe, buffer, sizeof(buffer) - 1, &got, nullptr) || got == 0) break;
    if (options.crashTest) {
      WriteOwnDump();
      Send(pipe, "player_crash");
      CloseHandle(pipe);
      return 3;
    }
    bool quit = false;
    const std::string reply = player.Answer(std::string(buffer, got), quit);
    if (!Send(pipe, reply) || quit) break;
  }
  CloseHandle(pipe);
  return 0;
}
