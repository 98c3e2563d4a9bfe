#include "setup/uninstall.h"

#include <cstdio>

#include "setup/helpers.h"
#include "setup/install_steps.h"
#include "ui/message_box.h"
#include "win/file.h"
#include "win/folders.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/window.h"

namespace setup {
namespace {

constexpr wchar_t kConfirm[] = L"您确定要卸载Vexa云盘吗？\n卸载将删除安装目录中的全部文件。";

std::wstring Parent(const std::wstring& path) {
  const size_t slash = path.find_last_of(L'/');
  return slash == std::wstring::npos || slash == 0 ? std::wstring(L"/") : path.substr(0, slash);
}

std::wstring LastPart(const std::wstring& path) { return path.substr(path.find_last_of(L'/') + 1); }

// The link is removed only when it starts a program of this install.
void RemoveLinkInto(const std::wstring& link, const std::wstring& folder) {
  const std::wstring target = ReadLinkTarget(link);
  if (!target.empty() && Parent(target) == folder) DeleteFileW(link.c_str());
}

// An App Paths entry goes only while it names this install's client.
void RemoveAppPathsOf(const wchar_t* key, const std::wstring& client) {
  if (ReadStringValue(HKEY_LOCAL_MACHINE, key, nullptr, 4096) == client) SHDeleteKeyW(HKEY_LOCAL_MACHINE, key);
}

}  // namespace

int UninstallMain(const std::vector<std::wstring>& arguments, const std::wstring& programPath) {
  bool silent = false;
  for (const std::wstring& a : arguments)
    if (a == L"/S" || a == L"/s") silent = true;

  // Only an install folder of the family is removed: it is named as Install names it, holds
  // the client, and is the registered install when one is registered.
  CInstallSteps steps;
  steps.currentInstallFolder = steps.defaultInstallFolder = Parent(programPath);
  steps.clientProgramPath = JoinPath(steps.currentInstallFolder, kClientProgram);
  const std::wstring registered = ReadStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", 4096);
  if (LastPart(steps.currentInstallFolder) != kClientProgram || !FileExists(steps.clientProgramPath) ||
      (!registered.empty() && registered != steps.currentInstallFolder)) {
    std::fprintf(stderr, "uninst: %s is not an install folder of Vexa云盘; nothing was removed.\n",
                 win::WideToUtf8(steps.currentInstallFolder).c_str());
    return kUninstallRefused;
  }
  if (!silent) {
    // As Install: without a display there is no one to ask, and nothing is removed unasked.
    if (!HasDisplay()) {
      std::fprintf(stderr, "uninst: no display to ask on; run \"uninst /S\" to uninstall without asking.\n");
      return kUninstallCancelled;
    }
    win::EnsureGui();
    if (UIMessageBox(nullptr, kConfirm, kProductName, MB_YESNO | MB_ICONQUESTION) != IDYES) return kUninstallCancelled;
  }

  StopClient(steps);
  UnregisterShellModules(steps);

  // The Run value names this install's client; the autostart entry goes with it.
  const std::wstring run = ReadStringValue(HKEY_CURRENT_USER, kRunKey, L"Vexacloud", 4096);
  if (run.rfind(L"\"" + steps.clientProgramPath + L"\"", 0) == 0) SHDeleteValueW(HKEY_CURRENT_USER, kRunKey, L"Vexacloud");

  // The links: the start menu's folder of the product (and the maker's when it is left
  // empty), the desktop link.
  std::wstring product = ReadStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"NSIS:StartMenuDir", 4096);
  if (product.empty() || product.find(L'/') != std::wstring::npos || product == L"." || product == L"..")
    product = kProductName;
  const std::wstring maker = JoinPath(win::SpecialFolder(CSIDL_PROGRAMS), kMakerFolderName);
  const std::wstring menu = JoinPath(maker, product);
  RemoveLinkInto(JoinPath(menu, product + L".desktop"), steps.currentInstallFolder);
  RemoveLinkInto(JoinPath(menu, L"卸载" + product + L".desktop"), steps.currentInstallFolder);
  RemoveDirectoryW(menu.c_str());
  RemoveDirectoryW(maker.c_str());
  RemoveLinkInto(JoinPath(win::SpecialFolder(CSIDL_DESKTOPDIRECTORY), product + L".desktop"),
                 steps.currentInstallFolder);

  RemoveAppPathsOf(kAppPathsClient, steps.clientProgramPath);
  RemoveAppPathsOf(kAppPathsOldClient, steps.clientProgramPath);
  if (registered == steps.currentInstallFolder) SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);

  // Last the files, this program among them. Files that would not go are said, not passed
  // over as a clean uninstall.
  if (!DeleteFolderTree(steps.currentInstallFolder) && FolderExists(steps.currentInstallFolder)) {
    std::fprintf(stderr, "uninst: files in %s could not be removed; remove the folder by hand.\n",
                 win::WideToUtf8(steps.currentInstallFolder).c_str());
    return kUninstallIncomplete;
  }
  return kUninstalled;
}

}  // namespace setup
