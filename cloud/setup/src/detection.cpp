// Which product name Install works under, where its links go, which folder it installs
// into and whether (and in which version) the client is installed there already.
#include <mutex>

#include "public/public_dll.h"
#include "setup/helpers.h"
#include "setup/install_steps.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/registry.h"

namespace setup {
namespace {

// The installed client in folder, when its program passes the signature check.
bool FindTrustedClient(const std::wstring& folder, const InstallRun& run, CInstallSteps& steps) {
  const std::wstring program = JoinPath(folder, kClientProgram);
  if (folder.empty() || folder[0] != L'/' || !FileExists(program) || !IsTrustedInstalledFile(program)) return false;
  steps.installedVersion = FileVersionText(program);
  if (steps.installedVersion.empty()) steps.installedVersion = L"0.0.0.0";
  const int c = CompareDottedVersion(steps.installedVersion, run.programVersion);
  steps.installState = c < 0 ? kOlderInstalled : c > 0 ? kNewerInstalled : kSameInstalled;
  return true;
}

}  // namespace

bool IsTrustedInstalledFile(const std::wstring& path) {
  static std::once_flag once;
  static bool loaded = false;
  std::call_once(once, [] {
    wchar_t library[kMaxPath] = {};
    loaded = FindBaseLibraryPath(library, kMaxPath) && library[0] == L'/' && pub::LoadVexaBase(library);
  });
  if (!loaded) return false;
  std::int32_t verdict = -1;
  // Verdict 3 is a file whose signature failed the check.
  return pub::IsTrustedModule(path.c_str(), &verdict) && verdict != -1 && verdict != 3;
}

namespace {
// Whether a file can be made in the folder (the permission bits alone do not tell: a
// read-only mount, an access list).
bool CanWriteIn(const std::wstring& folder) {
  const std::wstring probe = JoinPath(folder, L".install-write-test");
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  DeleteFileW(probe.c_str());
  return true;
}
}  // namespace

bool IsUsableTargetFolder(const std::wstring& path, bool* made) {
  if (made) *made = false;
  if (path.empty() || path[0] != L'/') return false;
  if (FolderExists(path)) return path.find_first_not_of(L'/') != std::wstring::npos && CanWriteIn(path);
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;  // a file
  if (!CreateFolderTree(path)) return false;
  if (made) *made = true;
  return true;
}

void DetectInstallState(const InstallRun& run, CInstallSteps& steps) {
  steps.installState = kNotInstalled;
  steps.installedVersion.clear();
  steps.defaultFolderMade = false;
  steps.targetRefused = false;
  std::wstring folder = ReadStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", 260);
  if (!FindTrustedClient(folder, run, steps)) {
    const std::wstring suite = ReadStringValue(HKEY_LOCAL_MACHINE, kAppPathsSuite, nullptr, 260);
    std::wstring base;
    if (!suite.empty() && suite[0] == L'/' && FileExists(suite)) base = ParentFolder(ParentFolder(suite));
    if (base.empty()) base = JoinPath(win::SpecialFolder(CSIDL_PROGRAM_FILES), L"Vexa");
    folder = JoinPath(base, L"skydesk");
    if (!FindTrustedClient(folder, run, steps)) {
      steps.installState = kNotInstalled;
      steps.installedVersion.clear();
      const std::wstring& target = run.options.targetFolder;
      if (run.options.silent && !target.empty()) {
        if (IsUsableTargetFolder(target, &steps.defaultFolderMade)) folder = target;
        else steps.targetRefused = true;
      }
    }
  }
  steps.currentInstallFolder = steps.defaultInstallFolder = folder;
}

void InitInstallSteps(CInstallSteps& steps, const InstallRun& run) {
  const std::wstring n = ReadStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", 4096);
  const std::wstring m = ReadStringValue(HKEY_LOCAL_MACHINE, kMiniUninstallKey, L"DisplayName", 4096);
  steps.lightEdition = n == kLightProductName && m != kProductName;
  steps.productName = m == kProductName ? kLightProductName : kProductName;
  steps.startMenuFolder = JoinPath(JoinPath(win::SpecialFolder(CSIDL_PROGRAMS), kMakerFolderName), steps.productName);
  steps.desktopFolder = win::SpecialFolder(CSIDL_DESKTOPDIRECTORY);
  steps.appDataFolder = win::SpecialFolder(CSIDL_APPDATA);
  DetectInstallState(run, steps);
  if (steps.installState == kOlderInstalled) {
    steps.tourSizesRecorded = true;
    steps.tourPictureSize = GetFileSize64(JoinPath(steps.currentInstallFolder, L"skyintro.ui"));
    steps.tourXmlSize = GetFileSize64(JoinPath(steps.currentInstallFolder, L"skyintro.xml"));
  }
  steps.clientProgramPath = JoinPath(steps.currentInstallFolder, kClientProgram);
}

}  // namespace setup
