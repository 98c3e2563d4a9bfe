// Taking the sync folder's file-manager registration away, on the registry stand-in of a
// per-test configuration folder.
#include <gtest/gtest.h>

#include <string>

#include "sync/base/explorer_registration.h"
#include "sync/base/settings.h"
#include "sync_temp.h"
#include "win/error.h"
#include "win/registry.h"

using namespace skysync;

namespace {

const wchar_t kPlaces[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Comdlg32\\PlacesBar";
const wchar_t kNameSpace[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace";
const std::wstring kTarget = L"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}\\::{01249E9F-88FF-45d5-82DB-A1BEE06E123B}";

void SetText(const wchar_t* name, const std::wstring& text) {
  SHSetValueW(HKEY_CURRENT_USER, kPlaces, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}
bool Number(const wchar_t* name, DWORD& value) {
  DWORD type = 0, size = sizeof value;
  return SHGetValueW(HKEY_CURRENT_USER, kPlaces, name, &type, &value, &size) == ERROR_SUCCESS && type == REG_DWORD;
}
std::wstring Text(const wchar_t* name) {
  wchar_t buffer[600] = {};
  DWORD type = 0, size = sizeof buffer;
  if (SHGetValueW(HKEY_CURRENT_USER, kPlaces, name, &type, buffer, &size) != ERROR_SUCCESS) return L"";
  return buffer;
}
bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

TEST(ExplorerRegistrationTest, PlacesBarEntriesAreRestoredAndTheKeysRemoved) {
  struct Case {
    const char* what;
    std::wstring place0, replaced;
    bool expectNumber8, expectReplacedText;
  };
  const Case cases[] = {
      {"target, nothing replaced", kTarget, L"", true, false},
      {"target, a replaced text", kTarget, L"C:\\Work", false, true},
      {"another folder", L"D:\\Other", L"C:\\Work", false, false},
  };
  for (const Case& c : cases) {
    enginetest::TempTree tree;  // a registry of its own
    SHSetValueW(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{01249E9F-88FF-45d5-82DB-A1BEE06E123B}\\Sub", L"x", REG_SZ,
                L"1", 2 * sizeof(wchar_t));
    HKEY key = nullptr;
    RegCreateKeyW(HKEY_CURRENT_USER, (std::wstring(kNameSpace) + L"\\{01249E9F-88FF-45d5-82DB-A1BEE06E123B}").c_str(), &key);
    RegCloseKey(key);
    SetText(L"place0", c.place0);
    SetText(L"place4", kTarget);
    SetText(L"place2", kTarget);
    if (!c.replaced.empty()) SetText(L"PellorReplaceValue", c.replaced);
    int notes = 0;
    UnregisterSyncFolder([&](LPCITEMIDLIST) { ++notes; });
    DWORD number = 0;
    EXPECT_EQ(Number(L"place0", number) && number == 8, c.expectNumber8) << c.what;
    EXPECT_EQ(Text(L"place0") == c.replaced, c.expectReplacedText) << c.what;
    if (!c.expectNumber8 && !c.expectReplacedText) {
      EXPECT_EQ(Text(L"place0"), c.place0) << c.what;
    }
    EXPECT_TRUE(Number(L"place4", number) && number == 18) << c.what;
    EXPECT_EQ(Text(L"place2"), kTarget) << c.what;
    EXPECT_EQ(Text(L"PellorReplaceValue"), L"") << c.what;
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{01249E9F-88FF-45d5-82DB-A1BEE06E123B}"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, std::wstring(kNameSpace) + L"\\{01249E9F-88FF-45d5-82DB-A1BEE06E123B}"));
    EXPECT_EQ(notes, 1);
  }
}

TEST(ExplorerRegistrationTest, AMissingSyncFolderUnregistersOutsideModeTwoOnly) {
  for (const wchar_t* mode : {L"1", L"2"}) {
    enginetest::TempTree tree;
    Settings().Init(mode, {tree.Write("prog/sync.ini", "[sync]\n"), tree.Path("appdata")});
    HKEY key = nullptr;
    RegCreateKeyW(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{01249E9F-88FF-45d5-82DB-A1BEE06E123B}", &key);
    RegCloseKey(key);
    Settings().SetUser(L"4242", 0);
    Settings().SetSyncPath(tree.Path("gone"));  // stored for the user; the folder never exists
    Settings().SetUser(L"4242", 0);
    EXPECT_EQ(KeyExists(HKEY_CURRENT_USER, L"Software\\Classes\\CLSID\\{01249E9F-88FF-45d5-82DB-A1BEE06E123B}"),
              std::wstring(mode) == L"2");
  }
}

}  // namespace
