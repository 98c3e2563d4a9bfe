// Module registration through regsvr32, else through the module's own entry points.
#include "public/module_registration.h"

#include <vector>

#include "public/public_dll.h"
#include "win/file.h"
#include "win/module.h"
#include "win/process.h"
#include "win/sync.h"

namespace pub {
namespace {

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

}  // namespace

HANDLE StartCommandLine(const std::wstring& commandLine, DWORD creationFlags) {
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, creationFlags, nullptr, nullptr, &startup,
                      &process))
    return nullptr;
  CloseHandle(process.hThread);
  return process.hProcess;
}

bool RunHiddenAndWait(const std::wstring& commandLine) {
  HANDLE process = StartCommandLine(commandLine, CREATE_NO_WINDOW);
  if (process == nullptr) return false;
  while (WaitForSingleObject(process, 1000) == WAIT_TIMEOUT) {
  }
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code == 0;
}

std::wstring Regsvr32Command(const std::wstring& folder) {
  const std::wstring beside = folder.empty() ? std::wstring() : folder + L"/regsvr32";
  return !beside.empty() && GetFileAttributesW(beside.c_str()) != INVALID_FILE_ATTRIBUTES ? Quoted(beside)
                                                                                           : std::wstring(L"regsvr32");
}

bool RegisterModuleFile(const std::wstring& regsvr32, const std::wstring& path, bool install) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (path.empty() || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  if (RunHiddenAndWait(regsvr32 + (install ? L" /s " : L" /u /s ") + Quoted(path))) return true;
  // The module registers itself when regsvr32 could not; it is loaded only after its
  // signature check. A module without DllInstall (skyshellext) registers as regsvr32 would.
  if (!IsModuleTrusted(path.c_str())) return false;
  HMODULE module = LoadVerifiedLibrary(path.c_str());
  if (module == nullptr) return false;
  using DllInstallProc = HRESULT (*)(BOOL, LPCWSTR);
  using DllRegisterProc = HRESULT (*)();
  bool ok = false;
  if (auto self = reinterpret_cast<DllInstallProc>(GetProcAddress(module, "DllInstall")))
    ok = self(install ? TRUE : FALSE, nullptr) == S_OK;
  else if (auto server = reinterpret_cast<DllRegisterProc>(
               GetProcAddress(module, install ? "DllRegisterServer" : "DllUnregisterServer")))
    ok = server() == S_OK;
  FreeLibrary(module);
  return ok;
}

}  // namespace pub
