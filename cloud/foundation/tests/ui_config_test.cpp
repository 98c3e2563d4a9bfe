#include "foundation/ui_config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "foundation/engine_settings.h"
#include "suite_roots.h"
#include "temp_folder.h"
#include "win/profile.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

class UiConfig : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = roots_.Root("SUITE_DATA_HOME") / "VexaCloudUI";
    fs::create_directories(data_);
  }
  std::string Bytes(const fs::path& file) { return TempFolder::ReadBytes(file); }
  std::wstring Raw(const fs::path& file, const wchar_t* key) {
    wchar_t buffer[512] = {};
    GetPrivateProfileStringW(L"setting", key, L"<none>", buffer, 512, file.wstring().c_str());
    return buffer;
  }
  static std::string Utf16(const std::wstring& text) { return win::WideToUtf16Le(text); }

  SuiteRoots roots_;
  fs::path data_;
};

class FakeEngine : public IEngineUserSettings {
 public:
  std::map<std::wstring, int> values;
  int GetUserInt(const wchar_t* key, int defaultValue) override {
    auto it = values.find(key);
    return it == values.end() ? defaultValue : it->second;
  }
  int SetUserInt(const wchar_t* key, int value) override {
    values[key] = value;
    return 1;
  }
};

}  // namespace

TEST_F(UiConfig, FreshProfileAndFloatingWindowVisibility) {
  CUIConfig config;
  EXPECT_EQ(Bytes(data_ / "uiconfig.ini"), "\xFF\xFE");
  EXPECT_EQ(config.GetShowSuspension(), 0);
  EXPECT_EQ(Raw(data_ / "uiconfig.ini", L"ShowSuspension"), L"0");  // written once
  config.SetLastAccount(L"li");
  EXPECT_EQ(config.GetShowSuspension(), 0);  // already decided
  config.SetString(L"ShowSuspension", L"-1");
  EXPECT_EQ(config.GetShowSuspension(), 1);  // decided again from the remembered account
  EXPECT_EQ(config.GetShowInCompute(), 1);
  config.SetShowInCompute(-1);
  EXPECT_EQ(config.GetShowInCompute(), 1);
  EXPECT_EQ(config.GetLastThemeIndex(), 0);
  EXPECT_EQ(config.GetCacheRootPath(), CString((roots_.Root("SUITE_DATA_HOME") / "VexaCloudUI").wstring().c_str()));
  config.SetLastBackupPhotoTime(5000000000LL);
  EXPECT_EQ(config.GetLastBackupPhotoTime(), 5000000000LL);
  EXPECT_EQ(config.GetLastInstallVistroTipsTime(), 0);
}

TEST_F(UiConfig, RangeRulesOnReadAndWrite) {
  CUIConfig config;
  config.SetUser(L"li");
  struct Case {
    const char* name;
    std::function<void(int)> set;
    std::function<int()> get;
    const wchar_t* key;
    int written;
    std::wstring stored;
    int read;
  };
  const fs::path global = data_ / "uiconfig.ini";
  const fs::path account = data_ / "li" / "uiconfig.ini";
  const Case cases[] = {
      {"alpha 20", [&](int v) { config.SetSuspensionAlpha(v); }, [&] { return config.GetSuspensionAlpha(); },
       L"SuspensionAlpha", 20, L"30", 30},
      {"alpha 0", [&](int v) { config.SetSuspensionAlpha(v); }, [&] { return config.GetSuspensionAlpha(); },
       L"SuspensionAlpha", 0, L"100", 100},
      {"sharing 190", [&](int v) { config.SetSharingLeftWidth(v); }, [&] { return config.GetSharingLeftWidth(); },
       L"SharingLeftWidth", 190, L"190", 200},
      {"sharing 250", [&](int v) { config.SetSharingLeftWidth(v); }, [&] { return config.GetSharingLeftWidth(); },
       L"SharingLeftWidth", 250, L"180", 200},
      {"net disk 500", [&](int v) { config.SetNetDiskLeftWidth(v); }, [&] { return config.GetNetDiskLeftWidth(); },
       L"NetDiskLeftWidth", 500, L"233", 233},
      {"duplicate path 3000", [&](int v) { config.SetDuplicateListFilePathWidth(v); },
       [&] { return config.GetDuplicateListFilePathWidth(); }, L"DuplicateListFilePathWidth", 3000, L"120", 120},
  };
  for (const Case& c : cases) {
    c.set(c.written);
    const fs::path& file = std::wstring(c.key).rfind(L"Suspension", 0) == 0 ? global : account;
    EXPECT_EQ(Raw(file, c.key), c.stored) << c.name;
    EXPECT_EQ(c.get(), c.read) << c.name;
  }
  WritePrivateProfileStringW(L"setting", L"SuspensionAlpha", L"20", global.wstring().c_str());
  EXPECT_EQ(config.GetSuspensionAlpha(), 100);
  EXPECT_EQ(config.GetDuplicateListFileNameWidth(), 185);  // missing
  EXPECT_EQ(config.GetAutoSync(), 1);
  config.SetAutoSync(-1);
  EXPECT_EQ(config.GetAutoSync(), 0);
}

TEST_F(UiConfig, AccountKeysWithTheirOwnRules) {
  CUIConfig config;
  config.SetTaskCountTipFinish(1, 5);  // no account yet: nothing written anywhere
  EXPECT_EQ(config.GetClearCache(), 0);
  EXPECT_FALSE(config.SetUserInt(L"ClearCache", 2));
  config.SetUser(L"wang");
  const fs::path account = data_ / "wang" / "uiconfig.ini";
  EXPECT_EQ(Bytes(account), "\xFF\xFE");
  config.SetTaskCountTipFinish(3, 1);
  config.SetTaskCountTipFinish(4, 1);
  EXPECT_EQ(Raw(account, L"TaskCountTipFinish3"), L"<none>");
  EXPECT_EQ(Raw(account, L"TaskCountTipFinish4"), L"1");
  config.SetPhotoViewType(L"grid", 2);
  EXPECT_EQ(config.GetPhotoViewType(L"grid", 7), 2);
  config.SetPhotoViewType(L"grid", -1);
  EXPECT_EQ(Raw(account, L"PhotoViewType_grid"), L"<none>");
  EXPECT_EQ(config.GetPhotoViewType(L"grid", 7), 7);
  config.SetLastSelectGroupID(L"123");
  config.SetLastSelectGroupID(L"12a");
  EXPECT_EQ(config.GetLastSelectGroupID(), L"123");
  config.SetUserString(L"LastSelectGroupID", L"12a");
  EXPECT_EQ(config.GetLastSelectGroupID(), L"");

  struct SortCase {
    const wchar_t* stored;
    int type, flag;
  };
  for (const SortCase& c : {SortCase{L"3", 1, 1}, SortCase{L"2,1", 2, 1}, SortCase{L"2,0", 2, 0}}) {
    config.SetUserString(L"MyShareSortType", c.stored);
    int type = -1, flag = -1;
    EXPECT_EQ(config.GetMyShareSortType(type, flag), 1);
    EXPECT_EQ(type, c.type) << win::WideToUtf8(c.stored);
    EXPECT_EQ(flag, c.flag) << win::WideToUtf8(c.stored);
  }
  int begin = 0, end = 0;
  EXPECT_TRUE(config.GetAutoBackupHours(begin, end));
  EXPECT_EQ(end, 24);
  config.SetAutoBackupBeginHour(8, 8);
  EXPECT_FALSE(config.GetAutoBackupHours(begin, end));
  config.SetUserInt(L"BackupRemindAlways", 2);
  EXPECT_EQ(config.GetBackupRemindAlways(), 0);  // only exactly 1 counts
  config.SetIntByName(L"  MyShareWidthName ", 80);
  EXPECT_EQ(config.GetColumnWidth(L"MyShareWidthName"), 80);
  EXPECT_EQ(config.GetColumnWidth(L"  "), 50);
  // An account name never leaves the data folder.
  config.SetUser(L"../../escape");
  EXPECT_TRUE(fs::exists(data_ / ".._.._escape" / "uiconfig.ini"));
}

TEST_F(UiConfig, WindowRectanglesAreFitted) {
  CUIConfig config;
  config.SetUser(L"li");
  config.SetMainDialogRect(RECT{-2000, 10, -1000, 310});
  const fs::path account = data_ / "li" / "uiconfig.ini";
  EXPECT_EQ(Raw(account, L"MainDialog_x"), L"-500");
  EXPECT_EQ(Raw(account, L"MainDialog_Width"), L"1000");
  EXPECT_EQ(Raw(account, L"MainDialog_Height"), L"600");
  RECT read = config.GetMainDialogRect();
  EXPECT_EQ(read.left, 0);
  EXPECT_EQ(read.right, 1000);
  CUIConfig::SetWorkAreaReader([](RECT& area) {
    area = RECT{0, 0, 1280, 720};
    return true;
  });
  config.SetZaviDialogRect(RECT{5000, 5000, 5100, 5100});
  RECT zavi = config.GetZaviDialogRect();
  CUIConfig::SetWorkAreaReader(nullptr);
  EXPECT_EQ(zavi.left, 1280 - 200);
  EXPECT_EQ(zavi.top, 720 - 80);
  EXPECT_EQ(zavi.right - zavi.left, 300);
  EXPECT_EQ(zavi.bottom - zavi.top, 200);
}

TEST_F(UiConfig, ClearTextPasswordIsReadOnceAndStoredProtected) {
  CUIConfig config;
  config.SetUser(L"li");
  const fs::path account = data_ / "li" / "uiconfig.ini";
  WritePrivateProfileStringW(L"setting", L"Password", L"s3cret密码", account.wstring().c_str());
  bool isProtected = true;
  EXPECT_EQ(config.GetPassword(isProtected), L"s3cret密码");
  EXPECT_FALSE(isProtected);
  EXPECT_EQ(Raw(account, L"Password"), L"<none>");
  EXPECT_EQ(Bytes(account).find(Utf16(L"s3cret")), std::string::npos);
  CString stored = config.GetPassword(isProtected);
  EXPECT_TRUE(isProtected);
  CString password;
  ASSERT_EQ(UnprotectPassword(stored, password), 1);
  EXPECT_EQ(password, L"s3cret密码");
  config.SetPassword(L"again");  // a clear text is never written
  EXPECT_EQ(Raw(account, L"Password"), L"<none>");
  EXPECT_EQ(UnprotectPassword(L"abcd", password), 0);
  EXPECT_EQ(password, L"");
}

TEST_F(UiConfig, FolderIconSizesInheritStoredValues) {
  CUIConfig config;
  EXPECT_EQ(config.GetFolderIconSize(L"所有文件"), 48);  // before any account
  config.SetUser(L"li");
  int found = -1;
  EXPECT_EQ(config.GetFolderIconSize(L"所有文件\\Music", &found), 48);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(config.GetFolderIconSize(L"资料分类/图片/2024"), 96);
  config.SetFolderIconSize(L"所有文件", 256);
  EXPECT_EQ(config.GetFolderIconSize(L"所有文件\\Music", &found), 256);
  EXPECT_EQ(found, 0);
  config.SetFolderIconSize(L"所有文件/Music", 16);
  EXPECT_EQ(config.GetFolderIconSize(L"\\所有文件\\MUSIC\\", &found), 16);
  EXPECT_EQ(found, 1);
  const std::string bytes = Bytes(data_ / "li" / "folder_iconsize.cfg");
  EXPECT_NE(bytes.find(Utf16(L"16\t\\所有文件\\music\\\r\n")), std::string::npos);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  config.SetFolderIconSize(L"x", 33);
  EXPECT_EQ(config.GetFolderIconSize(L"x"), 48);  // not a size the views know
}

TEST_F(UiConfig, SortOrdersInheritOnlyDefaultsAndFilesAreParsed) {
  fs::create_directories(data_ / "li");
  TempFolder::WriteBytes(data_ / "li" / "folder_order.cfg",
                         "\xFF\xFE" + Utf16(L"no tab here\r\n2,1\t\\所有文件\\a\\\\b\tx\r\n0,0\t/所有文件/A/B\r\n"));
  CUIConfig config;
  config.SetUser(L"li");
  int column = -1, flag = -1, found = -1;
  EXPECT_EQ(config.GetFolderOrderText(L"所有文件\\a\\b", &found), L"0,0");  // the later line wins
  EXPECT_EQ(found, 1);
  config.SetFolderOrder(L"所有文件", 3, 1);
  config.GetFolderOrder(L"所有文件\\Music", column, flag, &found);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(found, 0);
  config.GetFolderOrder(L"资料分类\\文档\\Work", column, flag);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(flag, 1);
  config.GetFolderOrder(L"我的共享群", column, flag);
  EXPECT_EQ(column, 0);
  EXPECT_EQ(flag, 0);
  CString key = L"";
  FolderSettingStore::NormalizeKey(key);
  EXPECT_EQ(key, L"\\");
  key = L"A//b///c";
  FolderSettingStore::NormalizeKey(key);
  EXPECT_EQ(key, L"\\a\\b\\\\c\\");
}

TEST_F(UiConfig, EngineSettingsGoThroughTheInterface) {
  CUIConfig config;
  EXPECT_EQ(config.GetSpeedLimitDown(), 0);
  config.SetSsl(1);  // no interface: nothing stored
  FakeEngine engine;
  ZErozeimpl::SetInterface(&engine);
  EXPECT_TRUE(engine.values.empty());
  config.SetSsl(1);
  config.SetSpeedLimitUp(-1);
  EXPECT_EQ(config.GetSsl(), 1);
  EXPECT_EQ(config.GetSpeedLimitUp(), 0);
  config.SetSpeedLimitDown(300);
  EXPECT_EQ(engine.values[L"speed_limit_down"], 300);
  ZErozeimpl::SetInterface(nullptr);
  EXPECT_EQ(config.GetSsl(), 0);
}
