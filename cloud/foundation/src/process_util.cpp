#include "foundation/process_util.h"

#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <cwchar>
#include <string>

#include "foundation/path_util.h"
#include "win/error.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/module.h"
#include "win/process.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/text.h"

namespace {

bool SameNoCase(const CString& a, const CString& b) { return a.CompareNoCase(b) == 0; }

// The executable a process runs, when this user may read it.
CString ExecutableOf(DWORD pid) {
  win::ProcessFacts facts;
  if (!win::ReadProcessFacts(pid, facts)) return CString();
  return CString(facts.exePath.c_str());
}

}  // namespace

CSystemLibrary::CSystemLibrary(const wchar_t* name) : m_module(LoadLibraryW(name)) {}

CSystemLibrary::~CSystemLibrary() { Free(); }

void CSystemLibrary::Free() {
  if (m_module) FreeLibrary(m_module);
  m_module = nullptr;
}

bool CSystemLibrary::DisableFsRedirection(void**) { return false; }

bool CSystemLibrary::RevertFsRedirection(void*) { return false; }

bool IsVistaOrLater() { return true; }

bool IsWow64() { return false; }

bool IsRunningAsAdmin() { return geteuid() == 0; }

bool IsParentExplorer(DWORD processId) {
  win::ProcessFacts self, parent;
  if (!win::ReadProcessFacts(processId, self) || !win::ReadProcessFacts(self.parentPid, parent)) return false;
  // The desktop's file manager here is the program "explorer"; its Windows name is taken too.
  const CString name(parent.name.c_str());
  return SameNoCase(name, CString(L"Explorer.exe")) || SameNoCase(name, CString(L"explorer"));
}

bool RelaunchNonElevated(int, const CString& commandLine) {
  if (!IsVistaOrLater() || !IsRunningAsAdmin() || IsParentExplorer(GetCurrentProcessId())) return false;
  std::wstring line = win::JoinCommandLine({win::ProgramPath()});
  if (!commandLine.IsEmpty()) line += L" " + commandLine.str();
  line += L" /selfrestart";
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info))
    return false;
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return true;
}

bool GetProcessImagePathById(DWORD processId, wchar_t* buffer, DWORD size) {
  if (processId <= 4 || !buffer || size == 0) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!h) return false;
  bool ok = GetModuleFileNameExW(h, nullptr, buffer, size) > 0;
  if (!ok) {
    DWORD length = size;
    ok = QueryFullProcessImageNameW(h, 0, buffer, &length) != FALSE;
  }
  CloseHandle(h);
  return ok;
}

CString GetProcessImageName(DWORD processId) {
  HANDLE h = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
  if (!h) return CString();
  wchar_t path[MAX_PATH] = {};
  DWORD n = GetModuleFileNameExW(h, nullptr, path, MAX_PATH);
  CloseHandle(h);
  return n ? CString(PathFindFileNameW(path)) : CString();
}

bool IsProcessRunning(const CString& imageName) {
  const DWORD self = static_cast<DWORD>(win::CurrentUserId());
  for (const win::ProcessFacts& p : win::ListProcesses()) {
    if (p.uid != self || p.exePath.empty()) continue;
    if (SameNoCase(CString(p.name.c_str()), imageName)) return true;
  }
  return false;
}

bool KillProcessesByName(const CString& imageName, UINT exitCode) {
  if (imageName.IsEmpty()) return false;
  const CString target = imageName.Find(L'/') >= 0 ? imageName : GetModuleSiblingPath(imageName);
  const DWORD user = win::CurrentUserId();
  const DWORD self = GetCurrentProcessId();
  bool result = false;
  for (const win::ProcessFacts& p : win::ListProcesses()) {
    if (p.pid == self || p.uid != user || p.exePath.empty() || CString(p.exePath.c_str()) != target) continue;
    HANDLE h = OpenProcess(PROCESS_ALL_ACCESS, FALSE, p.pid);
    if (!h) continue;
    // Checked again through the handle, which stays bound to this very process.
    result = ExecutableOf(p.pid) == target && TerminateProcess(h, exitCode) != FALSE;
    CloseHandle(h);
  }
  return result;
}

bool RunHiddenProcess(const CString& commandLine, bool wait) {
  std::wstring line = commandLine.str();
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(L'\0');
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, nullptr,
                      &info))
    return false;
  CloseHandle(info.hThread);
  if (!wait) {
    CloseHandle(info.hProcess);
    return true;
  }
  while (WaitForSingleObject(info.hProcess, 1000) == WAIT_TIMEOUT) {
  }
  DWORD code = 1;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hProcess);
  return code == 0;
}

void SetThreadName(const char* name) {
  if (!name) return;
  char shortName[16] = {};  // the system keeps 15 characters
  std::strncpy(shortName, name, sizeof shortName - 1);
  pthread_setname_np(pthread_self(), shortName);
}

bool CheckProgramFolderLibraries() {
  const CString dir = GetExeDir();
  const CString base = GetProgramBaseName();
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(CombinePath(dir, base + L"*.so"), &data);
  if (find == INVALID_HANDLE_VALUE) return true;
  bool ok = true;
  do {
    const CString name = data.cFileName;
    if (!SameNoCase(name, CString(L"skyshell.so")) && !SameNoCase(name, CString(L"skyshell64.so"))) {
      ok = false;
      break;
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return ok;
}
