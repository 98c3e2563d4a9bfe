// The install steps between the start-up and a running client: install-state detection,
// the install records (Uninstall and App Paths entries, links, skyshell's registration,
// the Run value, the older edition's uninstaller) and the finishing step that starts
// skydesk. All of them work on one CInstallSteps and report through results only.
// A step that fails once the files are in place does not undo them: its problem
// (InstallProblem) goes to the user, who is told what is missing.
#pragma once
#include <cstdint>
#include <string>

#include "setup/command_line.h"
#include "setup/payload.h"
#include "win/types.h"

namespace setup {

// File and key names of the family on this platform.
inline constexpr wchar_t kClientProgram[] = L"skydesk";
inline constexpr wchar_t kUninstaller[] = L"uninst";
// The program's picture beside it, which the family's links show.
inline constexpr wchar_t kClientIcon[] = L"skydesk.png";
inline constexpr wchar_t kShellModule[] = L"skyshell.so";
// The file manager's other extensions: the sync-state overlays and the cloud bar.
inline constexpr wchar_t kOverlayModule[] = L"skyshellext.so";
inline constexpr wchar_t kBarModule[] = L"skybar.so";
inline constexpr const wchar_t* kShellModules[] = {kShellModule, kOverlayModule, kBarModule};
inline constexpr wchar_t kClientMutex[] = L"TaveloUI";
inline constexpr wchar_t kClientTrayClass[] = L"skydesktray";
inline constexpr wchar_t kPlayerTerminal[] = L"npqvod/ZaviTerminal";
inline constexpr wchar_t kProductName[] = L"Vexa云盘";
inline constexpr wchar_t kLightProductName[] = L"Vexa云盘轻版";
inline constexpr wchar_t kMakerFolderName[] = L"Vexa安全中心";
inline constexpr wchar_t kUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";
inline constexpr wchar_t kMiniUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘迷你版";
inline constexpr wchar_t kOldUninstallKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘";
inline constexpr wchar_t kAppPathsClient[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\skydesk.exe";
inline constexpr wchar_t kAppPathsOldClient[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\VexaCloud.exe";
inline constexpr wchar_t kAppPathsSuite[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Gardel.exe";
inline constexpr wchar_t kRunKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
// Settings of Install (HKLM): the statistics server and the maker's web address.
inline constexpr wchar_t kSettingsKey[] = L"SOFTWARE\\Vexa\\Install";
inline constexpr wchar_t kDefaultStatServer[] = L"https://stat.vexa.example";
inline constexpr wchar_t kDefaultAboutUrl[] = L"https://yun.vexa.example/";

// What the start-up knows of this run (kept by the application object).
struct InstallRun {
  InstallOptions options;
  std::wstring commandLine;     // as received, without the program name
  std::wstring programVersion;  // Install's own version, "%d.%d.%d.%d"
  std::wstring machineId;
  bool classesRootWritable = true;
};

// Install steps that failed after the family was unpacked (bits; the files stay installed).
enum InstallProblem : unsigned {
  kProblemNone = 0,
  kProblemRecords = 1u << 0,  // Uninstall or App Paths entry, or the asked-for Run value
  kProblemLinks = 1u << 1,    // a start-menu or desktop link
  kProblemModules = 1u << 2,  // a file manager module of the install folder stays unregistered
};

enum InstallState : int { kNotInstalled = 0, kOlderInstalled = 1, kSameInstalled = 2, kNewerInstalled = 3 };

struct CInstallSteps {
  std::wstring appDataFolder;
  std::wstring startMenuFolder;
  std::wstring desktopFolder;
  std::wstring clientProgramPath;
  std::wstring currentInstallFolder;
  std::wstring defaultInstallFolder;
  std::wstring installedVersion;
  bool openAfter = true;
  bool startWithSystem = false;
  int installState = kNotInstalled;
  bool tourSizesRecorded = false;
  bool lightEdition = false;
  std::int64_t tourPictureSize = -1;
  std::int64_t tourXmlSize = -1;
  std::wstring productName;
  bool clientMutexHeld = false;
  HANDLE clientMutex = nullptr;
  // The detection made the silent target folder (it tests a target by creating it).
  bool defaultFolderMade = false;
  // A silent run's "/D=" folder that cannot be made or written: the run installs nothing
  // and ends with an error.
  bool targetRefused = false;
};

// ---- detection ----
void InitInstallSteps(CInstallSteps& steps, const InstallRun& run);
void DetectInstallState(const InstallRun& run, CInstallSteps& steps);
bool IsTrustedInstalledFile(const std::wstring& path);
// An existing folder that is not the root, or a missing one that could be made.
bool IsUsableTargetFolder(const std::wstring& path, bool* made = nullptr);

// ---- records ----
std::wstring ReadStringValue(HKEY root, const wchar_t* key, const wchar_t* name, DWORD maxBytes);
// False when the hive refused the value.
bool WriteStringValue(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value);
// Ends this user's skydesk that runs from the install folder (or the default one): its
// tray window is asked to close, then the process is ended. A skydesk elsewhere is not
// the one being replaced and keeps running.
void StopClient(const CInstallSteps& steps);
void HoldClientMutex(CInstallSteps& steps);
void ReleaseClientMutex(CInstallSteps& steps);
// False when a module the install folder holds could not be registered (the others are
// registered still).
bool RegisterShellModules(const CInstallSteps& steps);
bool RegisterShellModule(const CInstallSteps& steps, const std::wstring& name);
// The uninstall's undoing of RegisterShellModules: "regsvr32 /u /s", else the module's own
// DllInstall(FALSE) or DllUnregisterServer.
bool UnregisterShellModule(const CInstallSteps& steps, const std::wstring& name);
void UnregisterShellModules(const CInstallSteps& steps);
bool RunAndWait(const std::wstring& commandLine);
// Each false when a link or value that was due could not be written.
bool WriteShortcuts(const CInstallSteps& steps, const InstallRun& run);
bool WriteUninstallEntry(const CInstallSteps& steps, const InstallRun& run);
bool WriteAppPaths(const CInstallSteps& steps);
// There is no firewall object on this platform: false, nothing written.
bool AddPlayerFirewallException(const CInstallSteps& steps);
// The links, the Uninstall and App Paths entries; the problems of those that failed.
unsigned WriteInstallRecords(const CInstallSteps& steps, const InstallRun& run);
bool WriteRunValue(const CInstallSteps& steps);
// The older edition's uninstaller, unless it lies in the install folder: there it is the
// uninstaller just installed (or the old one's name, now taken by it), which would remove the
// family this install put there.
void RunOldUninstaller(const CInstallSteps& steps);

// ---- finishing ----
// False when the Run value was asked for and could not be written (the client is started
// all the same).
bool FinishInstall(const CInstallSteps& steps, const InstallRun& run);
void SetShowIntroFlag();
// There is no out-of-process shell to start a program as the desktop user: false.
bool ShellExecAsUser(const std::wstring& file, const std::wstring& parameters, int show);
bool RunProgram(const std::wstring& commandLine);

}  // namespace setup
