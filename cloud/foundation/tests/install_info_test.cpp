#include "foundation/install_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/hash.h"
#include "suite_roots.h"
#include "temp_folder.h"
#include "win/error.h"
#include "win/file.h"
#include "win/registry.h"

namespace {

const wchar_t* kRun = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
const wchar_t* kUninstall = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa云盘（网盘版）";

void SetString(HKEY root, const wchar_t* key, const wchar_t* name, const std::wstring& value) {
  SHSetValueW(root, key, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

std::string Hex(const BYTE* digest) { return win::WideToUtf8(BytesToHex(digest, 16).view()); }

}  // namespace

TEST(InstallInfo, AutoStartEntryNamesThisProgram) {
  SuiteRoots roots;
  EXPECT_FALSE(IsAutoStartSet());
  ASSERT_TRUE(SetAutoStart(true));
  EXPECT_TRUE(IsAutoStartSet());
  wchar_t value[600] = {};
  DWORD size = sizeof(value);
  ASSERT_EQ(SHGetValueW(HKEY_CURRENT_USER, kRun, L"Vexacloud", nullptr, value, &size), ERROR_SUCCESS);
  std::wstring text = value;
  EXPECT_EQ(text.front(), L'"');
  EXPECT_EQ(text.substr(text.size() - 12), L"\" /autostart");
  SetString(HKEY_CURRENT_USER, kRun, L"Vexacloud", L"\"/other/copy/skydesk\" /autostart");
  EXPECT_FALSE(IsAutoStartSet());
  ASSERT_TRUE(SetAutoStart(true));
  ASSERT_TRUE(SetAutoStart(false));
  EXPECT_FALSE(IsAutoStartSet());
}

TEST(InstallInfo, ChannelIdIsCutAndReadOnce) {
  EXPECT_EXIT(
      {
        SuiteRoots roots;
        SetString(HKEY_LOCAL_MACHINE, kUninstall, L"pid", std::wstring(40, L'p'));
        SetString(HKEY_LOCAL_MACHINE, kUninstall, L"InstallLocation", L"/opt/vexa");
        bool ok = GetInstallChannelId() == CString(std::wstring(32, L'p').c_str()) && HasInstallLocation();
        SetString(HKEY_LOCAL_MACHINE, kUninstall, L"pid", L"other");
        SetString(HKEY_LOCAL_MACHINE, kUninstall, L"InstallLocation", L"");
        ok = ok && GetInstallChannelId() == CString(std::wstring(32, L'p').c_str()) && !HasInstallLocation();
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(InstallInfo, StatisticsUrlIsLoweredAndFilled) {
  SuiteRoots roots;
  SetPartnerId(L"P77");
  CString url = L"HTTP://Stat.Example/Q?M={MID}&p={pid}&v={VER}&t={zt}&m={modulever}&X=Y";
  ASSERT_TRUE(FillStatUrl(url));
  CString expected = L"http://stat.example/q?m=" + GetMachineIdCached() + L"&p=P77&v=" + GetExeVersionCached() +
                     L"&t=";
  EXPECT_EQ(url.Left(expected.GetLength()), expected);
  EXPECT_EQ(url.Right(4), L"&x=y");
  EXPECT_EQ(GetMachineIdCached().GetLength(), 32);
  CString empty;
  EXPECT_FALSE(FillStatUrl(empty));
  EXPECT_FALSE(ReportUserClick(L"http://stat.example/"));
  EXPECT_EQ(BuildStatQuery().Left(4), L"mid=");
  EXPECT_GE(BuildStatQuery().Find(L"&modulever="), 36);
  wchar_t small[10];
  EXPECT_FALSE(GetFileVersionText(L"/bin/sh", small, 10));
  SetPartnerId(L"");
}

TEST(InstallInfo, SignQueryIgnoresOrderAndEncoding) {
  BYTE a[16], b[16];
  struct Case {
    const wchar_t* first;
    const wchar_t* second;
  };
  for (const Case& c : {Case{L"b=2&a=1", L"a=1&b=2"}, Case{L"a=%31", L"a=1"}, Case{L"x=%E4%B8%AD&", L"&x=中"}}) {
    SignQuery(c.first, a, L"secret123");
    SignQuery(c.second, b, L"secret123");
    EXPECT_EQ(Hex(a), Hex(b)) << win::WideToUtf8(c.first);
  }
  SignQuery(L"b=2&a=1", a, L"secret123");
  const std::string joined = "a=1b=2secret123";
  EXPECT_EQ(Hex(a), win::WideToUtf8(Md5Text(joined.data(), joined.size(), 0).view()));
  SignQuery(L"b=2&a=1", b, L"other");
  EXPECT_NE(Hex(a), Hex(b));
}

TEST(InstallInfo, ShortcutRoundTrip) {
  TempFolder dir;
  const CString link(dir.WidePath("skydesk.desktop").c_str());
  ASSERT_EQ(CreateShortcut(L"/opt/vexa cloud/skydesk", L"/opt/vexa cloud", link, L"云盘"), S_OK);
  wchar_t target[MAX_PATH] = {};
  ASSERT_TRUE(ReadShortcutTarget(link, target, MAX_PATH));
  EXPECT_STREQ(target, L"/opt/vexa cloud/skydesk");
  wchar_t path[MAX_PATH] = {}, arguments[MAX_PATH] = {};
  ASSERT_TRUE(ResolveShortcut(link, path, arguments));
  EXPECT_STREQ(path, L"/opt/vexa cloud/skydesk");
  EXPECT_STREQ(arguments, L"");
  EXPECT_FALSE(ResolveShortcut(nullptr, path, arguments));
  EXPECT_FALSE(ReadShortcutTarget(CString(dir.WidePath("none.desktop").c_str()), target, MAX_PATH));
  TempFolder::WriteBytes(dir.Path("plain.txt"), "not a link");
  EXPECT_FALSE(ReadShortcutTarget(CString(dir.WidePath("plain.txt").c_str()), target, MAX_PATH));
  EXPECT_NE(CreateShortcut(L"/x", L"", CString(dir.WidePath("no/such/dir.desktop").c_str()), L""), S_OK);

  // A line break in any value could add keys of its own to the entry.
  const CString hostile(dir.WidePath("hostile.desktop").c_str());
  EXPECT_EQ(CreateShortcut(L"/opt/a\nExec=/bin/evil", L"", hostile, L""), E_INVALIDARG);
  EXPECT_EQ(CreateShortcut(L"/opt/a", L"/opt\rExec=/bin/evil", hostile, L""), E_INVALIDARG);
  EXPECT_EQ(CreateShortcut(L"/opt/a", L"", hostile, L"note\nExec=/bin/evil"), E_INVALIDARG);
  EXPECT_FALSE(std::filesystem::exists(dir.Path("hostile.desktop")));
}
