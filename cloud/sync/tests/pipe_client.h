// A client of the file-status pipe for the tests: the request bytes, and one request with
// its reply.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "sync/front/pipe_server.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"

namespace skysync::testing {

// The bytes of a request for a path (commands 0 and 3) or the root (1).
inline std::string Request(uint8_t command, int32_t length, const std::string& path) {
  std::string r(1, static_cast<char>(command));
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>((static_cast<uint32_t>(length) >> (8 * i)) & 0xFF));
  return r + path;
}

// Waits up to 10 s for a free instance. When every server thread has just closed its
// instance the name is gone for a moment (ERROR_FILE_NOT_FOUND at once), as it is on
// Windows: the client then tries again shortly.
inline HANDLE OpenStatusPipe() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    HANDLE h = CreateFileW(kFileStatusPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      DWORD mode = PIPE_READMODE_MESSAGE;
      SetNamedPipeHandleState(h, &mode, nullptr, nullptr);
      return h;
    }
    if (!WaitNamedPipeW(kFileStatusPipe, 50) && GetLastError() == ERROR_FILE_NOT_FOUND)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return INVALID_HANDLE_VALUE;
}

// One request and its reply ("no pipe" or "failed" when there is none).
inline std::string AskStatusPipe(const std::string& request) {
  HANDLE h = OpenStatusPipe();
  if (h == INVALID_HANDLE_VALUE) return "no pipe";
  char reply[4096];
  DWORD n = 0;
  const BOOL ok = TransactNamedPipe(h, const_cast<char*>(request.data()), static_cast<DWORD>(request.size()), reply,
                                    sizeof reply, &n, nullptr);
  CloseHandle(h);
  return ok ? std::string(reply, n) : "failed";
}

}  // namespace skysync::testing
