// The install steps between unpacking and finishing: stopping a running client, its
// mutex, the registration of the file manager's extensions, the links, the Uninstall and
// App Paths entries, the Run value and the older edition's uninstaller.
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "public/module_registration.h"
#include "public/public_dll.h"
#include "setup/helpers.h"
#include "setup/install_steps.h"
#include "win/error.h"
#include "win/fs_path.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/module.h"
#include "win/process.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/user.h"

namespace setup {
namespace {

bool SamePath(const std::wstring& a, const std::wstring& b) { return a == b; }

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// The regsvr32 beside Install, else the one on the PATH.
std::wstring Regsvr32() { return pub::Regsvr32Command(win::ProgramDir()); }

bool CloseWindowWithTimeout(HWND window) {
  if (!IsWindow(window)) return false;
  DWORD_PTR result = 0;
  return SendMessageTimeoutW(window, WM_CLOSE, 0, 0, SMTO_NORMAL, 200, &result) != 0;
}

}  // namespace

std::wstring ReadStringValue(HKEY root, const wchar_t* key, const wchar_t* name, DWORD maxBytes) {
  std::vector<wchar_t> buffer(maxBytes / sizeof(wchar_t) + 1, L'\0');
  DWORD size = maxBytes;
  DWORD type = 0;
  if (SHGetValueW(root, key, name, &type, buffer.data(), &size) != ERROR_SUCCESS || type != REG_SZ) return L"";
  buffer.back() = L'\0';
  return buffer.data();
}

bool WriteStringValue(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value) {
  return SHSetValueW(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() * sizeof(wchar_t))) ==
         ERROR_SUCCESS;
}

void StopClient(const CInstallSteps& steps) {
  const std::vector<std::wstring> folders = {steps.currentInstallFolder, steps.defaultInstallFolder};
  const std::vector<DWORD> clients = RunningProcessIds(kClientProgram, folders);
  if (clients.empty()) return;
  // Only the tray window of the client being replaced is asked to close.
  HWND tray = FindWindowW(kClientTrayClass, nullptr);
  DWORD owner = 0;
  if (tray != nullptr) GetWindowThreadProcessId(tray, &owner);
  if (std::find(clients.begin(), clients.end(), owner) == clients.end()) tray = nullptr;
  for (int attempt = 0; attempt < 10 && IsWindow(tray); ++attempt) {
    CloseWindowWithTimeout(tray);
    if (!IsProcessRunning(kClientProgram, folders)) return;
    Sleep(100);
  }
  if (IsProcessRunning(kClientProgram, folders)) TerminateProcessesByName(kClientProgram, 3000, folders);
}

void HoldClientMutex(CInstallSteps& steps) {
  if (steps.installState == kNotInstalled || steps.clientMutexHeld) return;
  steps.clientMutex = CreateMutexW(nullptr, FALSE, kClientMutex);
  steps.clientMutexHeld = steps.clientMutex != nullptr;
}

void ReleaseClientMutex(CInstallSteps& steps) {
  if (!steps.clientMutexHeld) return;
  CloseHandle(steps.clientMutex);
  steps.clientMutex = nullptr;
  steps.clientMutexHeld = false;
}

bool RunAndWait(const std::wstring& commandLine) { return pub::RunHiddenAndWait(commandLine); }

namespace {

// Registers (or unregisters) the module of the install folder through regsvr32, else
// through the module itself.
bool RunModuleRegistration(const CInstallSteps& steps, const std::wstring& name, bool install) {
  const std::wstring path = JoinPath(steps.currentInstallFolder, name);
  if (!FileExists(path)) return false;
  return pub::RegisterModuleFile(Regsvr32(), path, install);
}

}  // namespace

bool RegisterShellModule(const CInstallSteps& steps, const std::wstring& name) {
  return RunModuleRegistration(steps, name, true);
}

bool UnregisterShellModule(const CInstallSteps& steps, const std::wstring& name) {
  return RunModuleRegistration(steps, name, false);
}

bool RegisterShellModules(const CInstallSteps& steps) {
  // One build of each module: this platform has no 32-bit shell beside a 64-bit one. Beside
  // the menu the overlays and the cloud bar, which nothing else registers: a fresh install
  // shows all three in the file manager. A module the payload did not carry is not a failed
  // registration; one that is there and stays unregistered is, and the user is told.
  bool registered = true;
  for (const wchar_t* name : kShellModules)
    if (FileExists(JoinPath(steps.currentInstallFolder, name)) && !RegisterShellModule(steps, name)) registered = false;
  return registered;
}

bool WriteShortcuts(const CInstallSteps& steps, const InstallRun& run) {
  bool startMenu = false, desktop = false;
  const std::wstring linkName = std::wstring(steps.productName) + L".desktop";
  if (steps.installState == kNotInstalled) {
    startMenu = desktop = true;
  } else if (steps.lightEdition) {
    const std::wstring oldMenu =
        JoinPath(JoinPath(win::SpecialFolder(CSIDL_PROGRAMS), kMakerFolderName), kLightProductName);
    if (FolderExists(oldMenu)) {
      DeleteFolderTree(oldMenu);
      startMenu = true;
    }
    if (!SamePath(ReadLinkTarget(JoinPath(steps.startMenuFolder, std::wstring(kProductName) + L".desktop")),
                  steps.clientProgramPath))
      startMenu = true;
    const std::wstring oldDesktop = JoinPath(steps.desktopFolder, std::wstring(kLightProductName) + L".desktop");
    const std::wstring newDesktop = JoinPath(steps.desktopFolder, std::wstring(kProductName) + L".desktop");
    if (FileExists(oldDesktop)) {
      if (!MoveFileExW(oldDesktop.c_str(), newDesktop.c_str(), 0)) DeleteFileW(oldDesktop.c_str());
      desktop = true;
    }
    if (!SamePath(ReadLinkTarget(newDesktop), steps.clientProgramPath)) desktop = true;
  }
  const std::wstring icon = JoinPath(steps.currentInstallFolder, kClientIcon);
  bool written = true;
  if (startMenu) {
    // Both links are tried, so that one that can be made is there whatever became of the other.
    const bool folder = CreateFolderTree(steps.startMenuFolder);
    const bool client = folder && CreateLinkFile(steps.clientProgramPath, JoinPath(steps.startMenuFolder, linkName), {}, icon);
    const bool uninstaller = folder && CreateLinkFile(JoinPath(steps.currentInstallFolder, kUninstaller),
                                                      JoinPath(steps.startMenuFolder, L"卸载" + linkName), {}, icon);
    written = client && uninstaller;
  }
  // No taskbar pin or quick-launch folder exists on this desktop: the desktop link is
  // the last one.
  (void)run;
  if (!desktop) return written;
  const std::wstring desktopLink = JoinPath(steps.desktopFolder, linkName);
  if (SamePath(ReadLinkTarget(desktopLink), steps.clientProgramPath)) return written;
  return CreateFolderTree(steps.desktopFolder) && CreateLinkFile(steps.clientProgramPath, desktopLink, {}, icon) && written;
}

bool WriteUninstallEntry(const CInstallSteps& steps, const InstallRun& run) {
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
  const std::wstring about = ReadStringValue(HKEY_LOCAL_MACHINE, kSettingsKey, L"AboutUrl", 2048);
  const struct {
    const wchar_t* name;
    std::wstring value;
  } values[] = {
      {L"InstallLocation", steps.currentInstallFolder},
      {L"DisplayName", steps.productName},
      {L"UninstallString", JoinPath(steps.currentInstallFolder, kUninstaller)},
      {L"DisplayIcon", steps.clientProgramPath},
      {L"DisplayVersion", run.programVersion},
      {L"NSIS:StartMenuDir", steps.productName},
      {L"URLInfoAbout", about.empty() ? std::wstring(kDefaultAboutUrl) : about},
      {L"Publisher", kMakerFolderName},
      {L"pid", run.options.partnerId},
      {L"mid", run.machineId},
  };
  bool written = true;
  for (const auto& v : values) written = WriteStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, v.name, v.value) && written;
  return written;
}

bool WriteAppPaths(const CInstallSteps& steps) {
  bool written = WriteStringValue(HKEY_LOCAL_MACHINE, kAppPathsClient, nullptr, steps.clientProgramPath);
  written = WriteStringValue(HKEY_LOCAL_MACHINE, kAppPathsClient, L"Path", steps.currentInstallFolder) && written;
  const std::wstring p = ReadStringValue(HKEY_LOCAL_MACHINE, kAppPathsOldClient, nullptr, 260);
  const std::wstring n = p.substr(p.find_last_of(L'/') + 1);
  const bool current = !p.empty() && p[0] == L'/' && FileExists(p) && !n.empty() && n != kClientProgram &&
                       CompareDottedVersion(FileVersionText(p), L"1.8.7.1190") >= 0;
  if (current) return written;
  written = WriteStringValue(HKEY_LOCAL_MACHINE, kAppPathsOldClient, nullptr, steps.clientProgramPath) && written;
  return WriteStringValue(HKEY_LOCAL_MACHINE, kAppPathsOldClient, L"Path", steps.currentInstallFolder) && written;
}

bool AddPlayerFirewallException(const CInstallSteps&) { return false; }

unsigned WriteInstallRecords(const CInstallSteps& steps, const InstallRun& run) {
  unsigned problems = kProblemNone;
  if (!WriteShortcuts(steps, run)) problems |= kProblemLinks;
  // Both entries are tried, whatever became of the other.
  const bool uninstallEntry = WriteUninstallEntry(steps, run);
  if (!WriteAppPaths(steps) || !uninstallEntry) problems |= kProblemRecords;
  // No firewall on this platform: its false is no failure.
  AddPlayerFirewallException(steps);
  return problems;
}

void UnregisterShellModules(const CInstallSteps& steps) {
  for (const wchar_t* name : kShellModules) UnregisterShellModule(steps, name);
}

bool WriteRunValue(const CInstallSteps& steps) {
  return WriteStringValue(HKEY_CURRENT_USER, kRunKey, L"Vexacloud", Quoted(steps.clientProgramPath) + L" /autostart");
}

void RunOldUninstaller(const CInstallSteps& steps) {
  if (ReadStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"DisplayName", 260).empty()) return;
  const std::wstring uninstaller = ReadStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"UninstallString", 1024);
  // The value names a file, never a command: it is started only when it is an absolute
  // path of an existing file that passes the signature check.
  if (uninstaller.empty() || uninstaller[0] != L'/' || !FileExists(uninstaller)) return;
  // An older edition installed in this folder named its uninstaller as ours: the file there
  // is now the one just installed, and run silently it would remove the new family again.
  if (!steps.currentInstallFolder.empty()) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::weakly_canonical(win::FsPath(uninstaller), ec);
    std::filesystem::path folder = std::filesystem::weakly_canonical(win::FsPath(steps.currentInstallFolder), ec);
    if (folder.filename().empty()) folder = folder.parent_path();
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    if (!ec && end == folder.end()) return;
  }
  if (!pub::VerifyModuleOrExit(uninstaller.c_str())) return;
  ShellExecuteW(nullptr, nullptr, uninstaller.c_str(), L"/S", nullptr, SW_HIDE);
}

}  // namespace setup
