// The family's file-manager modules: where skybar is registered from, and their registration.
#include "skydesk/shell_modules.h"

#include <cwctype>

#include "public/module_registration.h"
#include "win/error.h"
#include "win/registry.h"

namespace desk {
namespace {

std::wstring FolderOf(const std::wstring& path) {
  std::wstring p = path;
  while (!p.empty() && (p.back() == L'/' || p.back() == L'\\')) p.pop_back();
  const size_t slash = p.find_last_of(L"/\\");
  p = slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
  while (!p.empty() && (p.back() == L'/' || p.back() == L'\\')) p.pop_back();
  return p;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

std::wstring InFolder(const std::wstring& folder, const wchar_t* name) {
  return folder.empty() || folder.back() == L'/' ? folder + name : folder + L"/" + name;
}

}  // namespace

std::wstring RegisteredBarModule() {
  const std::wstring key = std::wstring(L"CLSID\\") + kBarBandClass + L"\\InprocServer32";
  wchar_t buffer[1040] = {};
  DWORD size = sizeof(buffer) - sizeof(wchar_t), type = 0;
  if (SHGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, &type, buffer, &size) != ERROR_SUCCESS ||
      (type != REG_SZ && type != REG_EXPAND_SZ))
    return L"";
  return buffer;
}

std::wstring OwnBarModule(const std::wstring& programDir) { return InFolder(programDir, kBarModuleFile); }

bool BarRegisteredElsewhere(const std::wstring& registered, const std::wstring& own) {
  return registered != own && Lower(FolderOf(registered)) != Lower(FolderOf(own));
}

int LaunchZizudOduMode(const std::wstring& programDir) {
  const std::wstring regsvr32 = pub::Regsvr32Command(programDir);
  int registered = 0;
  for (const wchar_t* module : {kBarModuleFile, kOverlayModuleFile})
    if (pub::RegisterModuleFile(regsvr32, InFolder(programDir, module), true)) ++registered;
  return registered;
}

}  // namespace desk
