// The "Computer" folder entry on the registry of a per-test configuration folder:
// registering, checking and removing it, the display name's fallbacks and the notes to the
// file manager.
#include "netdisk/computer_folder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/log_writer.h"
#include "foundation/os_version.h"
#include "foundation/path_util.h"
#include "temp_tree.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/registry.h"
#include "win/shellnotify.h"
#include "win/text.h"

namespace {

const std::wstring kClsid = L"{01249E9F-88FF-45d5-82DB-A1BEE06E123C}";
const std::wstring kUserClass = L"Software\\Classes\\CLSID\\" + kClsid;
const std::wstring kMachineClass = L"CLSID\\" + kClsid;
const std::wstring kNameSpace = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\MyComputer\\NameSpace";
const std::wstring kEntry = kNameSpace + L"\\" + kClsid;
const wchar_t* const kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";
const std::wstring kProgram = L"/opt/vexa cloud/skydesk";
constexpr UINT kComputerNote = WM_USER + 40;

bool KeyExists(HKEY root, const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

struct Value {
  DWORD type = REG_NONE;
  std::wstring text;
  DWORD number = 0;
  bool operator==(const Value&) const = default;
};

Value Read(HKEY root, const std::wstring& path, const wchar_t* name) {
  HKEY key = nullptr;
  Value v;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return v;
  wchar_t buffer[600] = {};
  DWORD size = sizeof buffer;
  if (RegQueryValueExW(key, name, nullptr, &v.type, reinterpret_cast<LPBYTE>(buffer), &size) == ERROR_SUCCESS) {
    if (v.type == REG_DWORD) v.number = *reinterpret_cast<DWORD*>(buffer);
    else v.text = buffer;
    // Text values carry their terminating null.
    if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) {
      EXPECT_EQ(size, (v.text.size() + 1) * sizeof(wchar_t)) << name;
    }
  }
  RegCloseKey(key);
  return v;
}

Value Text(const std::wstring& text, DWORD type = REG_SZ) { return {type, text, 0}; }

void SetValue(HKEY root, const std::wstring& path, const wchar_t* name, DWORD type, const void* data, size_t size) {
  ASSERT_EQ(SHSetValueW(root, path.c_str(), name, type, data, static_cast<DWORD>(size)), ERROR_SUCCESS);
}
void SetText(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& text) {
  SetValue(root, path, name, REG_SZ, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}
void SetDisplayName(const std::wstring& name) { SetText(HKEY_LOCAL_MACHINE, kUninstall, L"DisplayName", name); }

class ComputerFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"ComputerFolderTest";
    RegisterClassW(&wc);
    watcher_ = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(watcher_, nullptr);
    ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer_), S_OK);
    const SHChangeNotifyEntry entry{computer_, FALSE};
    registration_ = SHChangeNotifyRegister(watcher_, SHCNRF_ShellLevel, SHCNE_UPDATEDIR, kComputerNote, 1, &entry);
    ASSERT_NE(registration_, 0u);
  }
  void TearDown() override {
    SHChangeNotifyDeregister(registration_);
    ILFree(computer_);
    DestroyWindow(watcher_);
  }
  // The "Computer" notes that reached the watcher so far (they are posted before
  // SHChangeNotify returns).
  int TakeNotes() {
    int notes = 0;
    MSG msg;
    while (PeekMessageW(&msg, watcher_, kComputerNote, kComputerNote, PM_REMOVE)) {
      auto** pidls = reinterpret_cast<PIDLIST_ABSOLUTE*>(msg.wParam);
      EXPECT_EQ(static_cast<LONG>(msg.lParam), SHCNE_UPDATEDIR);
      EXPECT_EQ(win::PidlKind(pidls[0]), 'D');
      ++notes;
    }
    return notes;
  }

  enginetest::TempTree tree_;  // a registry of its own
  HWND watcher_ = nullptr;
  LPITEMIDLIST computer_ = nullptr;
  ULONG registration_ = 0;
};

}  // namespace

TEST_F(ComputerFolderTest, RegisteringWritesBothClassesAndTheEntryAndTellsTheFileManager) {
  SetDisplayName(L"Vexa云盘 网盘版");
  EXPECT_FALSE(IsComputerNamespaceFolderRegistered(kProgram));
  ASSERT_TRUE(RegisterComputerNamespaceFolder(kProgram));
  EXPECT_EQ(TakeNotes(), 1);

  for (auto [root, path] : {std::pair{HKEY_CURRENT_USER, kUserClass}, std::pair{HKEY_CLASSES_ROOT, kMachineClass}}) {
    SCOPED_TRACE(win::WideToUtf8(path));
    EXPECT_EQ(Read(root, path, nullptr), Text(L"Vexa云盘 网盘版"));
    EXPECT_EQ(Read(root, path, L"InfoTip"), Text(L"方便好用的网络U盘"));
    EXPECT_EQ(Read(root, path, L"TileInfo"), Text(L"prop:System.ItemAuthors"));
    EXPECT_EQ(Read(root, path, L"System.ItemAuthors"), Text(L"方便好用的网络U盘"));
    EXPECT_EQ(Read(root, path + L"\\DefaultIcon", nullptr), Text(kProgram, REG_EXPAND_SZ));
    EXPECT_EQ(Read(root, path + L"\\Shell\\Open\\Command", nullptr), Text(L"\"" + kProgram + L"\""));
    EXPECT_EQ(Read(root, path + L"\\ShellFolder", L"Attributes"), (Value{REG_DWORD, L"", 0}));
  }
  EXPECT_EQ(Read(HKEY_CURRENT_USER, kEntry, nullptr), Text(L"Vexa云盘 网盘版"));
  EXPECT_TRUE(IsComputerNamespaceFolderRegistered(kProgram));
}

TEST_F(ComputerFolderTest, AMovedProgramRegistersAgainAndTheLatestPathStays) {
  ASSERT_TRUE(RegisterComputerNamespaceFolder(kProgram));
  const std::wstring moved = L"/home/u/apps/skydesk";
  EXPECT_FALSE(IsComputerNamespaceFolderRegistered(moved));  // the old entry would start nothing
  ASSERT_TRUE(RegisterComputerNamespaceFolder(moved));
  EXPECT_TRUE(IsComputerNamespaceFolderRegistered(moved));
  EXPECT_FALSE(IsComputerNamespaceFolderRegistered(kProgram));
  for (const std::wstring& path : {kUserClass, kMachineClass}) {
    const HKEY root = path == kUserClass ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
    EXPECT_EQ(Read(root, path + L"\\Shell\\Open\\Command", nullptr).text, L"\"" + moved + L"\"");
    EXPECT_EQ(Read(root, path + L"\\DefaultIcon", nullptr).text, moved);
  }
  // One entry: the NameSpace key holds the class once.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kNameSpace.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  wchar_t name[100];
  DWORD length = 100;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  length = 100;
  EXPECT_NE(RegEnumKeyExW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(ComputerFolderTest, WhatAnEarlierRegistrationLeftBelowTheClassesGoes) {
  for (const auto& [root, path] : {std::pair{HKEY_CURRENT_USER, kUserClass}, std::pair{HKEY_CLASSES_ROOT, kMachineClass}}) {
    SetText(root, path + L"\\InprocServer32", nullptr, L"shdocvw.dll");
    SetText(root, path + L"\\Instance\\InitPropertyBag", L"Target", L"/old");
    SetValue(root, path + L"\\ShellFolder", L"WantsFORPARSING", REG_SZ, L"", sizeof(wchar_t));
  }
  ASSERT_TRUE(RegisterComputerNamespaceFolder(kProgram));
  for (const auto& [root, path] : {std::pair{HKEY_CURRENT_USER, kUserClass}, std::pair{HKEY_CLASSES_ROOT, kMachineClass}}) {
    EXPECT_FALSE(KeyExists(root, path + L"\\InprocServer32"));
    EXPECT_FALSE(KeyExists(root, path + L"\\Instance"));
    EXPECT_EQ(Read(root, path + L"\\ShellFolder", L"WantsFORPARSING").type, REG_NONE);
    EXPECT_EQ(Read(root, path + L"\\ShellFolder", L"Attributes").type, REG_DWORD);
  }
}

TEST_F(ComputerFolderTest, AnUnusableDisplayNameGivesTheProductsOwnName) {
  const DWORD number = 7;
  const std::wstring justFits(259, L'n'), tooLong(260, L'n');
  const struct {
    const char* what;
    std::function<void()> set;
    std::wstring expected;
  } cases[] = {
      {"missing", [] {}, L"Vexa云盘"},
      {"empty", [] { SetDisplayName(L""); }, L"Vexa云盘"},
      {"too long", [&] { SetDisplayName(tooLong); }, L"Vexa云盘"},
      {"a number", [&] { SetValue(HKEY_LOCAL_MACHINE, kUninstall, L"DisplayName", REG_DWORD, &number, sizeof number); },
       L"Vexa云盘"},
      {"bytes", [] { SetValue(HKEY_LOCAL_MACHINE, kUninstall, L"DisplayName", REG_BINARY, "Name", 4); }, L"Vexa云盘"},
      {"without its terminator",
       [] { SetValue(HKEY_LOCAL_MACHINE, kUninstall, L"DisplayName", REG_SZ, L"Cut", 3 * sizeof(wchar_t)); }, L"Cut"},
      {"the longest that fits", [&] { SetDisplayName(justFits); }, justFits},
      {"a name", [] { SetDisplayName(L"Vexa云盘（网盘版）"); }, L"Vexa云盘（网盘版）"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    enginetest::TempTree fresh;
    c.set();
    EXPECT_EQ(GetProductDisplayName(), c.expected);
    // The entry is written, and expected, under that name.
    ASSERT_TRUE(RegisterComputerNamespaceFolder(kProgram));
    EXPECT_EQ(Read(HKEY_CURRENT_USER, kEntry, nullptr).text, c.expected);
    EXPECT_TRUE(IsComputerNamespaceFolderRegistered(kProgram));
  }
}

TEST_F(ComputerFolderTest, AnEntryThatDiffersFromWhatThisProgramWritesIsNotRegistered) {
  const DWORD number = 1;
  const struct {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"another product's name", [] { SetText(HKEY_CURRENT_USER, kEntry, nullptr, L"Other Cloud"); }},
      {"the name in other letter case", [] { SetText(HKEY_CURRENT_USER, kEntry, nullptr, L"vexa云盘"); }},
      {"the product renamed", [] { SetDisplayName(L"Vexa云盘 2"); }},
      {"an empty name", [] { SetText(HKEY_CURRENT_USER, kEntry, nullptr, L""); }},
      {"a name too long to read", [] { SetText(HKEY_CURRENT_USER, kEntry, nullptr, std::wstring(1024, L'v')); }},
      {"a number for a name",
       [&] { SetValue(HKEY_CURRENT_USER, kEntry, nullptr, REG_DWORD, &number, sizeof number); }},
      {"no entry key", [] { RegDeleteTreeW(HKEY_CURRENT_USER, kEntry.c_str()); }},
      {"no NameSpace key", [] { RegDeleteTreeW(HKEY_CURRENT_USER, kNameSpace.c_str()); }},
      {"another tip", [] { SetText(HKEY_CLASSES_ROOT, kMachineClass, L"InfoTip", L"方便好用的网络U盘 "); }},
      {"no machine class", [] { RegDeleteTreeW(HKEY_CLASSES_ROOT, kMachineClass.c_str()); }},
      {"a command without quotes", [] { SetText(HKEY_CLASSES_ROOT, kMachineClass + L"\\Shell\\Open\\Command", nullptr, kProgram); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    enginetest::TempTree fresh;
    ASSERT_TRUE(RegisterComputerNamespaceFolder(kProgram));
    ASSERT_TRUE(IsComputerNamespaceFolderRegistered(kProgram));
    c.spoil();
    EXPECT_FALSE(IsComputerNamespaceFolderRegistered(kProgram));
    // The next start puts it right.
    ASSERT_TRUE(RegisterComputerNamespaceFolder(kProgram));
    EXPECT_TRUE(IsComputerNamespaceFolderRegistered(kProgram));
  }
}

TEST_F(ComputerFolderTest, RemovingTakesTheThreeKeysAndLeavesTheirNeighbours) {
  ASSERT_TRUE(RegisterComputerNamespaceFolder(kProgram));
  SetText(HKEY_CLASSES_ROOT, L"CLSID\\{00000000-0000-0000-0000-000000000001}", nullptr, L"neighbour");
  SetText(HKEY_CURRENT_USER, kNameSpace + L"\\{00000000-0000-0000-0000-000000000002}", nullptr, L"other entry");
  TakeNotes();
  RemoveComputerNamespaceFolder();
  EXPECT_EQ(TakeNotes(), 1);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kUserClass));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, kMachineClass));
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kEntry));
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kNameSpace + L"\\{00000000-0000-0000-0000-000000000002}"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, L"CLSID\\{00000000-0000-0000-0000-000000000001}"));
  EXPECT_FALSE(IsComputerNamespaceFolderRegistered(kProgram));

  // Nothing registered: nothing to delete, and the file manager is still told.
  RemoveComputerNamespaceFolder();
  EXPECT_EQ(TakeNotes(), 1);
  EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kNameSpace));
}

TEST_F(ComputerFolderTest, TheSettingRegistersTheRunningProgramOnceAndRemovesIt) {
  const std::wstring program = GetModuleFilePath().GetString();
  ApplyComputerFolderSetting(true);
  EXPECT_EQ(TakeNotes(), 1);
  EXPECT_TRUE(IsComputerNamespaceFolderRegistered(program));
  ApplyComputerFolderSetting(true);  // registered already: nothing written, nothing told
  EXPECT_EQ(TakeNotes(), 0);
  ApplyComputerFolderSetting(false);
  EXPECT_EQ(TakeNotes(), 1);
  EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, kEntry));
}

TEST_F(ComputerFolderTest, TheCheckLogsTheSystemVersion) {
  const std::wstring file = tree_.Path("check.log");
  {
    CLogWriter log;
    ASSERT_EQ(log.Open(file.c_str(), 0, 0, 1, 0), 1);  // UTF-16, no time prefix
    IsComputerNamespaceFolderRegistered(kProgram, &log);
  }
  const std::string bytes = tree_.Read("check.log");
  ASSERT_GT(bytes.size(), 2u);
  ASSERT_GT(IsWindowsVersionAtLeast(), 0);
  EXPECT_EQ(win::Utf16LeToWide(bytes.substr(2)), L"the windows version is " + std::to_wstring(IsWindowsVersionAtLeast()) + L"\n\r\n");
}
