// skyshellext's registration, written by hand: the four classes, their identifiers under
// the file manager's overlay key (named to sort ahead of the others), the type library,
// and on removal the sync folder's namespace entries.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "com/atlbase.h"
#include "shell/overlay.h"
#include "win/error.h"
#include "win/registry.h"

namespace shell {

namespace {

const GUID kOverlayLibId = {0xF72D1046, 0xAF63, 0x47BB, {0x8A, 0xF1, 0xFA, 0x1F, 0x55, 0xCF, 0xAA, 0x47}};

void SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

bool WriteKey(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  SetString(key, name, value);
  RegCloseKey(key);
  return true;
}

HRESULT TypeLibrary(const std::wstring& modulePath, bool doRegister) {
  com::TypeLibInfo library;
  library.libid = &kOverlayLibId;
  library.name = L"skyshellext 1.0 Type Library";
  com::CRegistrar registrar;
  registrar.AddReplacement(L"MODULE", modulePath);
  registrar.AddReplacement(L"MODULEFOLDER", modulePath.substr(0, modulePath.find_last_of(L'/')));
  const std::string script = com::TypeLibraryScript(library);
  return doRegister ? registrar.Register(script) : registrar.Unregister(script);
}

// The identifiers' names (each up to 1024 characters).
std::vector<std::wstring> IdentifierNames() {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kOverlayKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[1025];
    DWORD length = 1025;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

}  // namespace

void RemoveOverlayIdentifiers() {
  // Collected first: deleting while enumerating would skip names.
  for (const std::wstring& name : IdentifierNames())
    if (name.find(kOverlayName) != std::wstring::npos)
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, (std::wstring(kOverlayKeyPath) + L"\\" + name).c_str());
}

std::wstring PrefixBefore(const std::wstring& first, bool hasFirst) {
  if (hasFirst && !first.empty() && static_cast<unsigned>(first[0]) <= 32 &&
      first.find(kOverlayName) == std::wstring::npos) {
    size_t spaces = 0;
    while (spaces < first.size() && first[spaces] == L' ') ++spaces;
    // Up to four blanks are outdone by one more; beyond that U+0001 sorts first.
    if (spaces <= 4) return std::wstring(spaces + 1, L' ') + kOverlayName;
    return std::wstring(1, L'\x01') + kOverlayName;
  }
  return std::wstring(L" ") + kOverlayName;
}

const std::wstring& OverlayPrefix() {
  static const std::wstring prefix = [] {
    RemoveOverlayIdentifiers();
    // The names in the order the file manager reads them (name order).
    const std::vector<std::wstring> names = IdentifierNames();
    const auto first = std::min_element(names.begin(), names.end());
    return PrefixBefore(first == names.end() ? std::wstring() : *first, first != names.end());
  }();
  return prefix;
}

HRESULT RegisterOverlays(const std::wstring& modulePath) {
  for (int n = 1; n <= 4; ++n) {
    const std::wstring classKey = L"CLSID\\" + OverlayClsidText(n);
    WriteKey(HKEY_CLASSES_ROOT, classKey, nullptr, kOverlayName);
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, (classKey + L"\\InProcServer32").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) == ERROR_SUCCESS) {
      SetString(key, nullptr, modulePath);
      SetString(key, L"ThreadingModel", L"Apartment");
      RegCloseKey(key);
    }
    const std::wstring identifier = std::wstring(kOverlayKeyPath) + L"\\" + OverlayPrefix() + std::to_wstring(n);
    WriteKey(HKEY_LOCAL_MACHINE, identifier, nullptr, OverlayClsidText(n));
  }
  return TypeLibrary(modulePath, true);
}

HRESULT UnregisterOverlays(const std::wstring& modulePath) {
  for (int n = 1; n <= 4; ++n) {
    const std::wstring classKey = L"CLSID\\" + OverlayClsidText(n);
    RegDeleteKeyW(HKEY_CLASSES_ROOT, (classKey + L"\\InProcServer32").c_str());
    RegDeleteKeyW(HKEY_CLASSES_ROOT, classKey.c_str());
  }
  RemoveOverlayIdentifiers();
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kNamespaceClsid).c_str());
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace", 0,
                    KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    RegDeleteTreeW(key, kNamespaceClsid);
    RegCloseKey(key);
  }
  // Only the product's own place goes: the rest of the user's places bar is the user's.
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPlacesBarKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    wchar_t place[260] = {};
    DWORD size = sizeof place - sizeof(wchar_t);
    DWORD type = 0;
    if (RegQueryValueExW(key, L"place4", nullptr, &type, reinterpret_cast<BYTE*>(place), &size) == ERROR_SUCCESS &&
        type == REG_SZ && std::wstring(place) == kPlacesBarProductPlace)
      RegDeleteValueW(key, L"place4");
    RegCloseKey(key);
  }
  return TypeLibrary(modulePath, false);
}

}  // namespace shell
