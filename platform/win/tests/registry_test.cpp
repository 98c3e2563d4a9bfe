#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "config_fixture.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

std::wstring GetString(HKEY root, const wchar_t* sub, const wchar_t* name) {
  wchar_t buf[256] = {};
  DWORD size = sizeof(buf);
  DWORD type = 0;
  if (SHGetValueW(root, sub, name, &type, buf, &size) != ERROR_SUCCESS || type != REG_SZ) return L"<none>";
  return buf;
}

std::string ReadBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class Registry : public ConfigTree {
 protected:
  fs::path Hive(const char* name) { return root_ / "SUITE_CONFIG_HOME" / "registry" / (std::string(name) + ".hive"); }
};

const wchar_t* const kKey = L"Software\\Gardel\\Kestrun";

}  // namespace

TEST_F(Registry, ValuesOfEveryTypeRoundTripWithSizeRules) {
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  const wchar_t sz[] = L"\u4e91 disk";
  const wchar_t multi[] = L"one\0two\0";
  const DWORD dword = 0x2a;
  const ULONGLONG qword = 0x0102030405060708ull;
  const BYTE bin[] = {0, 0xff, 0x10};
  ASSERT_EQ(RegSetValueExW(key, L"mid", 0, REG_SZ, reinterpret_cast<const BYTE*>(sz), sizeof(sz)), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"list", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof(multi)),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"big", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&qword), 8), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, L"bin", 0, REG_BINARY, bin, 3), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"default"), 8 * sizeof(wchar_t)),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // The written hive is read back by another process, names in other case.
  ASSERT_TRUE(InChild([&] {
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\gardel\\KESTRUN", 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    struct Case { const wchar_t* name; DWORD type; const void* data; DWORD size; };
    const Case cases[] = {{L"MID", REG_SZ, sz, sizeof(sz)},
                          {L"List", REG_MULTI_SZ, multi, sizeof(multi)},
                          {L"count", REG_DWORD, &dword, 4},
                          {L"big", REG_QWORD, &qword, 8},
                          {L"bin", REG_BINARY, bin, 3},
                          {L"", REG_SZ, L"default", 8 * sizeof(wchar_t)}};
    bool ok = true;
    for (const Case& c : cases) {
      BYTE buf[128];
      DWORD type = 0, size = sizeof(buf);
      ok = ok && RegQueryValueExW(k, c.name, nullptr, &type, buf, &size) == ERROR_SUCCESS && type == c.type &&
           size == c.size && std::memcmp(buf, c.data, c.size) == 0;
      DWORD probe = 0;  // size query without a buffer
      ok = ok && RegQueryValueExW(k, c.name, nullptr, nullptr, nullptr, &probe) == ERROR_SUCCESS && probe == c.size;
    }
    RegCloseKey(k);
    return ok;
  }));

  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  BYTE small[4];
  DWORD size = sizeof(small);
  EXPECT_EQ(RegQueryValueExW(key, L"mid", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof(sz));
  EXPECT_EQ(RegQueryValueExW(key, L"absent", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExW(key, L"x", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, EnumerationAndDeletion) {
  for (const wchar_t* sub : {L"Root\\beta", L"Root\\Alpha\\Deep", L"Root\\gamma"}) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, sub, &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  HKEY root = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Root", 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
  for (const wchar_t* v : {L"z", L"a", L"m"})
    RegSetValueExW(root, v, 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 2 * sizeof(wchar_t));

  std::vector<std::wstring> keys, values;
  wchar_t name[64];
  DWORD len = 64;
  for (DWORD i = 0; RegEnumKeyExW(root, i, name, &(len = 64), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i)
    keys.push_back(std::wstring(name, len));
  for (DWORD i = 0; RegEnumValueW(root, i, name, &(len = 64), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i)
    values.push_back(name);
  EXPECT_EQ(keys, (std::vector<std::wstring>{L"Alpha", L"beta", L"gamma"}));  // sorted without regard to case
  EXPECT_EQ(values, (std::vector<std::wstring>{L"z", L"a", L"m"}));           // creation order
  EXPECT_EQ(RegEnumKeyExW(root, 3, name, &(len = 64), nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyExW(root, 0, name, &(len = 5), nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

  EXPECT_EQ(RegDeleteKeyW(root, L"alpha"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(root, L"Beta"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(root, L"Beta"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteValueW(root, L"A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(root, L"A"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteTreeW(root, L"Alpha"), ERROR_SUCCESS);
  EXPECT_EQ(RegEnumKeyExW(root, 0, name, &(len = 64), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(std::wstring(name), L"gamma");
  EXPECT_EQ(RegEnumKeyExW(root, 1, name, &(len = 64), nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  HKEY gamma = nullptr;
  ASSERT_EQ(RegOpenKeyExW(root, L"gamma", 0, KEY_ALL_ACCESS, &gamma), ERROR_SUCCESS);
  EXPECT_EQ(SHDeleteKeyW(HKEY_LOCAL_MACHINE, L"Root"), ERROR_SUCCESS);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Root", 0, KEY_READ, &gone), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExW(gamma, L"v", 0, REG_SZ, reinterpret_cast<const BYTE*>(L""), sizeof(wchar_t)),
            ERROR_KEY_DELETED);
  RegCloseKey(gamma);
  EXPECT_EQ(RegCloseKey(root), ERROR_SUCCESS);  // the handle opened before the key was deleted
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"\\Root", 0, KEY_READ, &gone), ERROR_BAD_PATHNAME);
}

TEST_F(Registry, ProcessesSeeEachOthersWrites) {
  ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, kKey, L"from", REG_SZ, L"parent", 7 * sizeof(wchar_t)), ERROR_SUCCESS);
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, kKey, L"from"), L"parent");  // cached in this process now
  ASSERT_TRUE(InChild([] {
    return GetString(HKEY_CURRENT_USER, kKey, L"from") == L"parent" &&
           SHSetValueW(HKEY_CURRENT_USER, kKey, L"from", REG_SZ, L"child", 6 * sizeof(wchar_t)) == ERROR_SUCCESS &&
           SHSetValueW(HKEY_CURRENT_USER, kKey, L"other", REG_SZ, L"x", 2 * sizeof(wchar_t)) == ERROR_SUCCESS;
  }));
  EXPECT_EQ(GetString(HKEY_CURRENT_USER, kKey, L"from"), L"child");
  // A write here merges with the child's, it does not write back a stale copy.
  ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, kKey, L"late", REG_SZ, L"y", 2 * sizeof(wchar_t)), ERROR_SUCCESS);
  EXPECT_TRUE(InChild([] {
    return GetString(HKEY_CURRENT_USER, kKey, L"other") == L"x" && GetString(HKEY_CURRENT_USER, kKey, L"late") == L"y";
  }));
  EXPECT_EQ(SHDeleteValueW(HKEY_CURRENT_USER, kKey, L"other"), ERROR_SUCCESS);
  EXPECT_TRUE(InChild([] { return GetString(HKEY_CURRENT_USER, kKey, L"other") == L"<none>"; }));
  EXPECT_TRUE(fs::exists(Hive("HKCU")));
  EXPECT_FALSE(fs::exists(Hive("HKLM")));
}

// The Run keys stand for the desktop's autostart entries: a value written there is an
// entry that starts its command at login, one deleted (or its branch) is gone; other keys
// and other files in the folder are left alone.
TEST_F(Registry, RunKeyValuesAreTheDesktopsAutostartEntries) {
  const wchar_t* run = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  const fs::path autostart = root_ / "SUITE_AUTOSTART_DIR";
  auto set = [&](HKEY root, const wchar_t* sub, const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(SHSetValueW(root, sub, name, REG_SZ, value.c_str(), DWORD((value.size() + 1) * sizeof(wchar_t))), ERROR_SUCCESS);
  };
  set(HKEY_CURRENT_USER, run, L"Vexacloud", L"\"/opt/my apps/skydesk\" /autostart");
  set(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run", L"Sorvane SmsGate", L"/opt/$x/smsgate");
  set(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", L"Other", L"/bin/true");
  std::ofstream(autostart / "someone-else.desktop") << "[Desktop Entry]\n";
  EXPECT_EQ(ReadBytes(autostart / "dealercloud-hkcu-Vexacloud.desktop"),
            "[Desktop Entry]\nType=Application\nName=Vexacloud\nExec=\"/opt/my apps/skydesk\" \"/autostart\"\n"
            "X-GNOME-Autostart-enabled=true\n");
  EXPECT_NE(ReadBytes(autostart / "dealercloud-hklm-Sorvane_SmsGate.desktop").find("Exec=\"/opt/\\$x/smsgate\"\n"), std::string::npos);
  EXPECT_EQ(std::distance(fs::directory_iterator(autostart), fs::directory_iterator()), 3);

  // Changed, then deleted; a whole branch deleted takes its entries with it.
  set(HKEY_CURRENT_USER, run, L"Vexacloud", L"/opt/skydesk");
  EXPECT_NE(ReadBytes(autostart / "dealercloud-hkcu-Vexacloud.desktop").find("Exec=\"/opt/skydesk\"\n"), std::string::npos);
  EXPECT_EQ(SHDeleteValueW(HKEY_CURRENT_USER, run, L"Vexacloud"), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(autostart / "dealercloud-hkcu-Vexacloud.desktop"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows"), ERROR_SUCCESS);
  EXPECT_FALSE(fs::exists(autostart / "dealercloud-hklm-Sorvane_SmsGate.desktop"));
  EXPECT_TRUE(fs::exists(autostart / "someone-else.desktop"));
}

TEST_F(Registry, ExpandStringsAreExpandedByTheShellHelper) {
  ::setenv("WINCFG_TEST_DIR", "/opt/x", 1);
  const wchar_t text[] = L"%WINCFG_TEST_DIR%\\bin;%NOT_SET_ANYWHERE%";
  ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Env", L"Path", REG_EXPAND_SZ, text, sizeof(text)), ERROR_SUCCESS);
  wchar_t buf[64];
  DWORD size = sizeof(buf), type = 0;
  ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, L"Env", L"Path", &type, buf, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::wstring(buf), L"/opt/x\\bin;%NOT_SET_ANYWHERE%");
  EXPECT_EQ(size, (std::wcslen(buf) + 1) * sizeof(wchar_t));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Env", 0, KEY_READ, &k), ERROR_SUCCESS);
  size = sizeof(buf);
  ASSERT_EQ(RegQueryValueExW(k, L"Path", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_EXPAND_SZ);
  EXPECT_EQ(std::wstring(buf), text);
  RegCloseKey(k);
}

TEST_F(Registry, DamagedHiveReadsEmptyAndIsKeptAsideOnWrite) {
  fs::create_directories(Hive("HKCU").parent_path());
  struct Case { const char* what; std::string bytes; };
  const Case cases[] = {{"garbage", "\x01\x02 not a hive"},
                        {"truncated", "suite-registry-hive 1\nkey 0 \"Software\"\nvalue \"a\" sz \"b\"\n"},
                        {"bad value", "suite-registry-hive 1\nkey 0 \"Software\"\nvalue \"a\" dword 12\nend\n"}};
  for (const Case& c : cases) {
    fs::remove_all(Hive("HKCU").parent_path());
    fs::create_directories(Hive("HKCU").parent_path());
    std::ofstream(Hive("HKCU"), std::ios::binary) << c.bytes;
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software", 0, KEY_READ, &k), ERROR_REGISTRY_CORRUPT) << c.what;
    wchar_t name[16];
    DWORD len = 16;
    EXPECT_EQ(RegEnumKeyExW(HKEY_CURRENT_USER, 0, name, &len, nullptr, nullptr, nullptr, nullptr),
              ERROR_REGISTRY_CORRUPT)
        << c.what;
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Software", L"new", REG_SZ, L"v", 2 * sizeof(wchar_t)), ERROR_SUCCESS)
        << c.what;
    EXPECT_EQ(ReadBytes(Hive("HKCU").string() + ".bad"), c.bytes) << c.what;
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software", L"new"), L"v") << c.what;
    EXPECT_TRUE(InChild([] { return GetString(HKEY_CURRENT_USER, L"Software", L"new") == L"v"; })) << c.what;
  }
}

TEST_F(Registry, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  constexpr int kProcesses = 4;
  constexpr int kValues = 20;
  ASSERT_TRUE(InChildren(kProcesses, [](int p) {
    bool ok = true;
    for (DWORD v = 0; v < kValues; ++v) {
      std::wstring name = L"p" + std::to_wstring(p) + L"v" + std::to_wstring(v);
      ok = SHSetValueW(HKEY_CURRENT_USER, L"Shared", name.c_str(), REG_DWORD, &v, 4) == ERROR_SUCCESS && ok;
    }
    return ok;
  }));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Shared", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD count = 0;
  wchar_t name[32];
  DWORD len = 32;
  while (RegEnumValueW(k, count, name, &(len = 32), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) ++count;
  EXPECT_EQ(count, static_cast<DWORD>(kProcesses * kValues));
  RegCloseKey(k);
}
