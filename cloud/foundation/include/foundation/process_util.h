// Process helpers: facts about the system, restarting the program, finding and ending
// processes, running a hidden child, naming threads, and the start-up guard against
// libraries planted beside the program. The window side (bringing windows to the front,
// full-screen detection, waiting with a message pump) belongs to the window layer.
#pragma once
#include <vector>

#include "mfc/cstring.h"
#include "win/types.h"

// Holds one library loaded by name; freed on request or with the holder.
class CSystemLibrary {
 public:
  explicit CSystemLibrary(const wchar_t* name);
  ~CSystemLibrary();
  HMODULE Get() const { return m_module; }
  void Free();
  // File-system redirection of 32-bit programs does not exist here: both answer false.
  bool DisableFsRedirection(void** oldValue);
  bool RevertFsRedirection(void* oldValue);
  CSystemLibrary(const CSystemLibrary&) = delete;
  CSystemLibrary& operator=(const CSystemLibrary&) = delete;

 private:
  HMODULE m_module = nullptr;
};

bool IsVistaOrLater();
bool IsWow64();
// Whether the program runs with administrator rights (as root).
bool IsRunningAsAdmin();
// Whether the parent of the process is the desktop shell ("Explorer.exe").
bool IsParentExplorer(DWORD processId);
// Starts the program again with commandLine + " /selfrestart" when it runs with
// administrator rights and was not started by the desktop shell. This platform has no
// way to start it with the desktop shell's rights: the new process is a plain restart.
bool RelaunchNonElevated(int showCommand, const CString& commandLine);

bool GetProcessImagePathById(DWORD processId, wchar_t* buffer, DWORD size);
CString GetProcessImageName(DWORD processId);
// Whether a process of the user runs the executable of that file name.
bool IsProcessRunning(const CString& imageName);
// Ends the other processes of the user that run this very executable file: a bare file
// name means that file in the program's own folder, so unrelated programs that happen to
// share the name are never touched. Never ends the calling process.
bool KillProcessesByName(const CString& imageName, UINT exitCode);
// Starts the command line; with wait, answers whether it ended with exit code 0.
bool RunHiddenProcess(const CString& commandLine, bool wait);
void SetThreadName(const char* name);
// True when no library beside the program begins with the program's base name, or every
// one found is "skyshell.so" or "skyshell64.so".
bool CheckProgramFolderLibraries();
