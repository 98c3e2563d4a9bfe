// skysync's settings: sync.ini clamps, the [user] and [global] files, the protected login
// text and the user's sync folder checks.
#include <gtest/gtest.h>

#include "engine/profile_file.h"
#include "sync/base/settings.h"
#include "sync_temp.h"

using namespace skysync;
using skysync::testing::TempTree;

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void Init(const std::string& syncIni = "", const std::wstring& mode = L"2") {
    ini_ = tree_.Write("prog/sync.ini", syncIni);
    settings_.Init(mode, {ini_, tree_.Path("appdata")});
  }
  std::wstring UserIni(const std::wstring& id = L"u1") { return tree_.Path("appdata/VexaCloudWin2/") + id + L"/config.ini"; }
  TempTree tree_;
  std::wstring ini_;
  CSyncSettings settings_;
};

TEST_F(SettingsTest, TuningValuesAreReadWithTheirClampsAndDefaults) {
  struct Case {
    std::string ini;
    int fastUp, nodesPage;
    std::wstring tempList;
  } cases[] = {
      {"", 524288, 2000, L".td|.td.cfg|.dl|.dl.cfg|.se!|.crdownload|.pgf|"},
      {"[sync]\nfast_up_filesize=999999\ngetallnodes_page=0\ntemp_list=.a|.b\n", 524288, 2000, L".a|.b|"},
      {"[sync]\nfast_up_filesize=1000\ngetallnodes_page=-4\n", 1000, 2000, L".td|.td.cfg|.dl|.dl.cfg|.se!|.crdownload|.pgf|"},
      {"[sync]\nfast_up_filesize=524287\ngetallnodes_page=7\n", 524287, 7, L".td|.td.cfg|.dl|.dl.cfg|.se!|.crdownload|.pgf|"},
  };
  for (const Case& c : cases) {
    Init(c.ini);
    EXPECT_EQ(settings_.Tuning().fastUpFileSize, c.fastUp) << c.ini;
    EXPECT_EQ(settings_.Tuning().getAllNodesPage, c.nodesPage) << c.ini;
    EXPECT_EQ(settings_.Tuning().tempList, c.tempList) << c.ini;
  }
  EXPECT_EQ(settings_.Tuning().maxUploadIoMb, 16);
  EXPECT_EQ(settings_.Tuning().promptList, L".doc|.docx|.xls|.xlsx|.ppt|.pptx|.txt|.jpg|.jpeg|.pdf|.png|.bmp|");
}

TEST_F(SettingsTest, ModeChoosesDataFolderAndShellIntegration) {
  Init("", L"2");
  EXPECT_EQ(settings_.DataFolder(), tree_.Path("appdata/VexaCloudWin2"));
  EXPECT_TRUE(settings_.ShellIntegration());
  EXPECT_TRUE(tree_.Exists("appdata/VexaCloudWin2/config.ini"));
  EXPECT_EQ(tree_.Read("appdata/VexaCloudWin2/config.ini"), "\xFF\xFE");
  Init("", L"box");
  EXPECT_EQ(settings_.DataFolder(), tree_.Path("appdata/VexaCloudWin"));
  EXPECT_TRUE(settings_.ShellIntegration());
  Init("", L"7");
  EXPECT_FALSE(settings_.ShellIntegration());
}

TEST_F(SettingsTest, LogSwitchesBecomeCategories) {
  Init("[log]\nrequest=1\nallnodes=2\ndebug=1\nshell=0\n");
  EXPECT_EQ(settings_.LogCategories(), (std::vector<int32_t>{1, 12, 999}));
}

TEST_F(SettingsTest, WithoutAUserGettersAreEmptyAndSettersWriteNothing) {
  Init();
  EXPECT_EQ(settings_.GetUserInt(L"ssl", 5), 0);
  EXPECT_EQ(settings_.GetUserString(L"x", L"d"), L"");
  EXPECT_EQ(settings_.SetUserInt(L"ssl", 1), 0);
  EXPECT_EQ(settings_.GetGlobalInt(L"absent", 42), 42);
  EXPECT_NE(settings_.SetGlobalInt(L"k", 9), 0);
  EXPECT_EQ(settings_.GetGlobalInt(L"k", 0), 9);
}

TEST_F(SettingsTest, UserValuesRoundTripAndSpecialKeysTakeEffect) {
  Init();
  std::vector<std::pair<std::string, int>> limits;
  settings_.limitSink = [&](const char* name, int v) { limits.emplace_back(name, v); };
  settings_.SetUser(L"u1", 3);
  EXPECT_EQ(settings_.SetUserString(L"SSL", L"1"), 1);
  EXPECT_EQ(settings_.ssl, 1);
  settings_.SetUserInt(L"speed_limit_down", 250);
  EXPECT_EQ(settings_.speedLimitDown, 250);
  ASSERT_FALSE(limits.empty());
  EXPECT_EQ(limits.back(), (std::pair<std::string, int>("speed_limit_down", 250)));
  settings_.SetUserInt64(L"total_size", 5000000000LL);
  EXPECT_EQ(settings_.GetUserInt64(L"total_size"), 5000000000LL);
  EXPECT_EQ(settings_.GetUserInt(L"speed_limit_down", 0), 250);
  // Read again from the files by a fresh object.
  CSyncSettings again;
  again.Init(L"2", {ini_, tree_.Path("appdata")});
  again.SetUser(L"u1", 3);
  EXPECT_EQ(again.ssl, 1);
  EXPECT_EQ(again.speedLimitDown, 250);
}

TEST_F(SettingsTest, NotProxySpeedBelowTenBecomesDefault) {
  Init();
  tree_.Write("appdata/VexaCloudWin2/u1/config.ini", "[user]\nnotproxy_speed=5\nmanual_ignore_list=a;b\n");
  settings_.SetUser(L"u1", 0);
  EXPECT_EQ(settings_.notProxySpeed, 170);
  EXPECT_EQ(settings_.manualIgnoreList, L"a;b;");
}

TEST_F(SettingsTest, LoginTextIsStoredProtectedAndClearTextIsRewrittenOnce) {
  Init();
  settings_.SetUser(L"u1", 0);
  // Letters beyond f: the stored hex can never contain them by chance.
  settings_.SetLoginText(L"Q=xyz;T=uvw;");
  const std::wstring stored = engine::ReadProfileText(L"user", L"pwd", L"", UserIni());
  EXPECT_EQ(stored.find(L"xyz"), std::wstring::npos);
  EXPECT_EQ(stored.find(L"Q="), std::wstring::npos);
  std::wstring plain;
  ASSERT_TRUE(UnprotectLoginText(stored, plain));
  EXPECT_EQ(plain, L"Q=xyz;T=uvw;");

  // A clear value written by hand is used once and stored protected.
  engine::WriteProfileText(L"user", L"pwd", L"Q=x;T=y;", UserIni());
  settings_.SetUser(L"u1", 0);
  EXPECT_EQ(settings_.LoginText(), L"Q=x;T=y;");
  const std::wstring rewritten = engine::ReadProfileText(L"user", L"pwd", L"", UserIni());
  EXPECT_NE(rewritten, L"Q=x;T=y;");
  ASSERT_TRUE(UnprotectLoginText(rewritten, plain));
  EXPECT_EQ(plain, L"Q=x;T=y;");
  EXPECT_EQ(tree_.Read("appdata/VexaCloudWin2/config.ini").find("Q\0=\0x", 0), std::string::npos);
}

TEST_F(SettingsTest, ForgettingThePasswordStoresItEmpty) {
  Init();
  settings_.SetUser(L"u1", 0);
  settings_.SetSaveFlags(0, 1);
  settings_.SetLoginText(L"Q=a;T=b;");
  EXPECT_EQ(engine::ReadProfileText(L"user", L"pwd", L"-", UserIni()), L"");
  EXPECT_EQ(engine::ReadProfileText(L"global", L"lastqid", L"", settings_.GlobalConfigFile()), L"u1");
}

TEST_F(SettingsTest, MissingSyncFolderIsClearedWithItsJournal) {
  Init("", L"7");
  tree_.Write("appdata/VexaCloudWin7/u1/filecache.db", "x");
  tree_.Write("appdata/VexaCloudWin7/u1/config.ini", "[user]\nsyncpath=" + win::WideToUtf8(tree_.Path("gone")) +
                                                         "\nlast_sync_ok=1\n");
  settings_.SetUser(L"u1", 0);
  EXPECT_EQ(settings_.SyncFolder(), L"");
  EXPECT_FALSE(tree_.Exists("appdata/VexaCloudWin7/u1/filecache.db"));
  EXPECT_EQ(settings_.lastSyncOk, 0);
  EXPECT_EQ(engine::ReadProfileInt(L"user", L"last_sync_ok", 9, tree_.Path("appdata/VexaCloudWin7/u1/config.ini")), 0);
}

TEST_F(SettingsTest, AnotherUsersMarkerResetsLastSyncOk) {
  Init();
  const std::wstring folder = tree_.Path("box");
  tree_.Write("box/desktop.ini", "[Vexacloud]\nqid=someone\n");
  tree_.Write("appdata/VexaCloudWin2/u1/config.ini",
              "[user]\nsyncpath=" + win::WideToUtf8(folder) + "\nlast_sync_ok=1\n");
  settings_.SetUser(L"u1", 0);
  EXPECT_EQ(settings_.SyncFolder(), folder);
  EXPECT_EQ(settings_.lastSyncOk, 0);
  tree_.Write("box/desktop.ini", "[Vexacloud]\nqid=U1\n");
  settings_.lastSyncOk = 1;
  settings_.SetUser(L"u1", 0);
  EXPECT_EQ(settings_.lastSyncOk, 1);
}

TEST_F(SettingsTest, SyncPathLosesTrailingSeparatorsAndNimbalListKeepsEmptyLast) {
  Init();
  settings_.SetUser(L"u1", 0);
  settings_.SetSyncPath(L"/x/box\\\\");
  EXPECT_EQ(settings_.SyncFolder(), L"/x/box");
  settings_.SetNimbalSyncPath(L"/x/root/", L"a|b|");
  EXPECT_EQ(settings_.SyncFolder(), L"/x/root");
  EXPECT_EQ(settings_.SyncRootFolders(), (std::vector<std::wstring>{L"a", L"b", L""}));
  EXPECT_EQ(engine::ReadProfileText(L"user", L"syncpathnimbal", L"", UserIni()), L"a|b||/x/root/");  // the root as given
}

TEST_F(SettingsTest, UserIsConfiguredOnlyWithCookiesAndAnExistingFolder) {
  Init();
  settings_.SetUser(L"u1", 0);
  settings_.SetSyncPath(tree_.Path("box"));
  settings_.SetLoginText(L"Q=a;T=b;");
  EXPECT_EQ(settings_.IsUserConfiged(L"u1", 0), 0);  // folder missing
  tree_.Write("box/a.txt", "1");
  EXPECT_EQ(settings_.IsUserConfiged(L"u1", 0), 1);
  settings_.SetLoginText(L"Q=a;T=b");  // T not closed
  EXPECT_EQ(settings_.IsUserConfiged(L"u1", 0), 0);
  settings_.SetLoginText(L"Q=a;T=b;");
  settings_.autoLogin = 0;
  EXPECT_EQ(settings_.IsUserConfiged(L"u1", 0), 0);
}

TEST_F(SettingsTest, CallbackRunsWithoutTheLockAndIsDroppedWhenRemoved) {
  Init();
  static int calls = 0;
  struct Ctx {
    CSyncSettings* s;
  } ctx{&settings_};
  auto cb = [](void* c, int32_t code, int32_t, const void*) -> int {
    ++calls;
    // Re-entering the settings from the callback must not deadlock.
    static_cast<Ctx*>(c)->s->SetCallback(nullptr, nullptr);
    return code;
  };
  EXPECT_EQ(settings_.NotifySyncClient(100, 0, nullptr), 0);
  settings_.SetCallback(cb, &ctx);
  EXPECT_EQ(settings_.NotifySyncClient(110, 0, nullptr), 110);
  EXPECT_EQ(settings_.NotifySyncClient(110, 0, nullptr), 0);
  EXPECT_EQ(calls, 1);
}

TEST_F(SettingsTest, TestIniIsWrittenOnlyInTestMode) {
  Init();
  EXPECT_EQ(settings_.WriteTestChanged(), 1);
  EXPECT_EQ(settings_.WriteTestStatus(5, L"monitor"), 1);
  EXPECT_FALSE(tree_.Exists("prog/test.ini"));

  Init("[test]\ntest_mod=1\n");
  settings_.WriteTestChanged();
  settings_.WriteTestStatus(5, L"monitor");
  const std::wstring test = tree_.Path("prog/test.ini");
  EXPECT_EQ(engine::ReadProfileInt(L"test", L"changed", 0, test), 1);
  EXPECT_EQ(engine::ReadProfileInt(L"test", L"status", 0, test), 5);
  EXPECT_EQ(engine::ReadProfileText(L"test", L"status_description", L"", test), L"monitor");
}

}  // namespace
