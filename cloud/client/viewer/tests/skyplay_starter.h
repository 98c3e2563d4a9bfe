// Starts skyplay for the controller's tests the way the shell would: the program, then
// the controller's parameters, in the given working folder.
#pragma once
#include <string>

#include "viewer/ff_player.h"
#include "win/process.h"

inline CFFPlayer::Starter SkyplayStarter(std::wstring* folderSeen = nullptr) {
  return [folderSeen](const std::wstring& file, const std::wstring& parameters, const std::wstring& dir) {
    if (folderSeen) *folderSeen = dir;
    std::wstring line = L"\"" + file + L"\" " + parameters;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi))
      return HANDLE(nullptr);
    CloseHandle(pi.hThread);
    return pi.hProcess;
  };
}
