#include "sync/base/explorer_registration.h"

#include <cstring>
#include <cwchar>
#include <string>

#include "engine/sync_log.h"
#include "sync/base/util.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/registry.h"

namespace skysync {

namespace {

constexpr wchar_t kFolderClass[] = L"{01249E9F-88FF-45d5-82DB-A1BEE06E123B}";
constexpr wchar_t kNameSpace[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace";
constexpr wchar_t kPlacesBar[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";
constexpr wchar_t kReplaced[] = L"PellorReplaceValue";
constexpr DWORD kPlaceRecent = 8, kPlaceNetwork = 18;
constexpr size_t kMaxPlaceChars = 520;

// A string value of at most 520 characters, properly terminated.
bool ReadPlace(HKEY key, const wchar_t* name, std::wstring& text) {
  wchar_t buffer[kMaxPlaceChars + 1] = {};
  DWORD type = 0, size = sizeof(buffer) - sizeof(wchar_t);
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  const size_t chars = size / sizeof(wchar_t);
  if (chars == 0 || buffer[chars - 1] != L'\0') return false;
  text.assign(buffer, wcsnlen(buffer, chars));
  return true;
}

void SetPlaceNumber(HKEY key, const wchar_t* name, DWORD value) {
  RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

}  // namespace

void UnregisterSyncFolder(const std::function<void(LPCITEMIDLIST myComputer)>& notify) {
  RegDeleteTreeW(HKEY_CURRENT_USER, (std::wstring(L"Software\\Classes\\CLSID\\") + kFolderClass).c_str());
  RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + kFolderClass).c_str());
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kNameSpace, 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
    // Only the entry itself: one that holds sub-keys stays.
    RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(kNameSpace) + L"\\" + kFolderClass).c_str());
    RegCloseKey(key);
  }
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPlacesBar, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
    const std::wstring target = std::wstring(L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::") + kFolderClass;
    std::wstring place;
    if (ReadPlace(key, L"place0", place) && LowerAscii(place) == LowerAscii(target)) {
      DWORD type = 0, size = 0;
      if (RegQueryValueExW(key, kReplaced, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size != 0) {
        std::string data(size, '\0');
        if (RegQueryValueExW(key, kReplaced, nullptr, &type, reinterpret_cast<LPBYTE>(data.data()), &size) == ERROR_SUCCESS)
          RegSetValueExW(key, L"place0", 0, type, reinterpret_cast<const BYTE*>(data.data()), size);
      } else {
        SetPlaceNumber(key, L"place0", kPlaceRecent);
      }
    }
    if (ReadPlace(key, L"place4", place) && LowerAscii(place) == LowerAscii(target))
      SetPlaceNumber(key, L"place4", kPlaceNetwork);
    RegDeleteValueW(key, kReplaced);
    RegCloseKey(key);
  }
  LPITEMIDLIST myComputer = nullptr;
  if (SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &myComputer) == S_OK && myComputer) {
    if (notify)
      notify(myComputer);
    else
      engine::WriteSyncLog(0, L"[Shell] My Computer changed\r\n");
    ILFree(myComputer);
  }
}

}  // namespace skysync
