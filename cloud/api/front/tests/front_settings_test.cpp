// The settings store: data roots, tuning values, per-user and global keys, live switches.
#include <gtest/gtest.h>

#include "front/settings.h"
#include "front_support.h"
#include "win/profile.h"

using namespace skyapi;
using skyapi::testing::TempTree;

namespace {

struct Fixture {
  TempTree tree;
  ApiContext ctx;
  std::vector<std::pair<std::string, int>> http;
  int statUp = -1, statDown = -1;

  explicit Fixture(const std::string& syncIni = "", const std::wstring& kind = L"UI") {
    const std::wstring tuning = syncIni.empty() ? tree.Path("none/sync.ini") : tree.Write("exe/sync.ini", syncIni);
    ctx.limits.httpOption = [this](const char* name, int value) { http.emplace_back(name, value); };
    ctx.limits.statUp = [this](int v) { statUp = v; };
    ctx.limits.statDown = [this](int v) { statDown = v; };
    ctx.Init(kind, tuning);
  }
  std::wstring UserValue(const wchar_t* key) {
    wchar_t buffer[256] = {};
    GetPrivateProfileStringW(L"user", key, L"<none>", buffer, 256, ctx.userFile.c_str());
    return buffer;
  }
};

}  // namespace

TEST(Settings, DataRootFollowsTheCallerKind) {
  struct Case {
    const wchar_t* kind;
    const wchar_t* folder;
  } cases[] = {{L"UI", L"/VexaCloudUI"}, {L"box", L"/VexaCloudWin"}, {L"Box", L"/VexaCloudBox"}};
  for (const Case& c : cases) {
    Fixture f("", c.kind);
    EXPECT_EQ(f.ctx.dataRoot, f.tree.Path("data") + c.folder);
    EXPECT_EQ(f.tree.Read(win::WideToUtf8(f.ctx.globalFile.substr(f.tree.Path().size() + 1))), "\xFF\xFE");
  }
}

TEST(Settings, TuningValuesAndTheirRules) {
  Fixture big("[sync]\nfast_up_filesize=1000000\ngetallnodes_page=-5\ntemp_list=.a\noffline_delete=0\n"
              "[server]\nlogin=127.0.0.1:9\n");
  EXPECT_EQ(big.ctx.tuning.fastUpFileSize, 524288);
  EXPECT_EQ(big.ctx.tuning.getAllNodesPage, 2000);
  EXPECT_EQ(big.ctx.tuning.tempList, L".a|");
  EXPECT_EQ(big.ctx.offlineDeleteOff, 1);
  EXPECT_EQ(big.ctx.hostLogin, L"127.0.0.1:9");
  EXPECT_EQ(big.ctx.env.loginHost, L"127.0.0.1:9");
  Fixture small("[sync]\nfast_up_filesize=524287\ngetallnodes_page=0\ntemp_list=\n");
  EXPECT_EQ(small.ctx.tuning.fastUpFileSize, 524287);
  EXPECT_EQ(small.ctx.tuning.getAllNodesPage, 2000);
  EXPECT_EQ(small.ctx.tuning.tempList, L"");
  Fixture none;
  EXPECT_EQ(none.ctx.tuning.maxDownloadReq, 5);
  EXPECT_EQ(none.ctx.hostW, std::wstring(L"w") + ApiContext::kServiceDomain);
}

TEST(Settings, UserKeysAreRefusedWithoutAUserAndSecretsNeverStored) {
  Fixture f;
  EXPECT_EQ(f.ctx.GetUserInt(L"x", 7), 0);
  EXPECT_EQ(f.ctx.SetUserInt(L"x", 1), 0);
  EXPECT_EQ(f.ctx.SaveUserConfig(), 0);
  f.ctx.SetUser(L"alice", 3);
  EXPECT_EQ(f.tree.Read("data/VexaCloudUI/alice/config.ini").substr(0, 2), "\xFF\xFE");
  f.ctx.SetLoginText(L"Q=secret;T=token;");
  f.ctx.SetSyncPath(f.tree.Path("sync") + L"//");
  EXPECT_EQ(f.ctx.syncPath, f.tree.Path("sync"));
  EXPECT_EQ(f.UserValue(L"syncpath"), f.tree.Path("sync"));
  EXPECT_EQ(f.UserValue(L"pwd"), L"");
  EXPECT_EQ(f.UserValue(L"type"), L"3");
  EXPECT_EQ(f.ctx.GetGlobalString(L"lastpwd", L"<none>"), L"");
  EXPECT_EQ(f.ctx.GetGlobalString(L"lastqid", L""), L"alice");
  EXPECT_EQ(f.ctx.loginText, L"Q=secret;T=token;");
  EXPECT_EQ(f.ctx.GetUserInt(L"missing", 7), 7);
}

TEST(Settings, LiveSwitchesOfUserKeys) {
  Fixture f;
  f.ctx.SetUser(L"bob", 0);
  EXPECT_NE(f.ctx.SetUserString(L"tasks_up", L"35"), 0);
  EXPECT_EQ(f.ctx.uploadTasks, 20);
  EXPECT_EQ(f.UserValue(L"tasks_up"), L"35");
  EXPECT_EQ(f.ctx.SetUserString(L"speed_limit_up_temp", L"100"), 1);
  EXPECT_EQ(f.UserValue(L"speed_limit_up_temp"), L"<none>");
  EXPECT_EQ(f.http.back(), (std::pair<std::string, int>("speed_limit_up", 100)));

  f.ctx.tempUploadLimit = 50;
  f.http.clear();
  f.ctx.SetUserString(L"SPEED_LIMIT_UP", L"0");
  EXPECT_EQ(f.http, (std::vector<std::pair<std::string, int>>{{"speed_limit_up", 50}}));
  EXPECT_EQ(f.statUp, 0);
  f.http.clear();
  f.ctx.SetUserString(L"speed_limit_up", L"300");
  EXPECT_TRUE(f.http.empty());
  EXPECT_EQ(f.ctx.uploadLimit, 300);
  EXPECT_EQ(f.UserValue(L"speed_limit_up"), L"300");

  f.ctx.SetUser(L"bob", 0);  // the stored text comes back unclamped
  EXPECT_EQ(f.ctx.uploadTasks, 35);
  f.ctx.SetUserString(L"ssl", L"1");
  EXPECT_EQ(f.ctx.env.useHttps.load(), 1);
}

TEST(Settings, GlobalSwitchesAreNotStored) {
  Fixture f;
  EXPECT_EQ(f.ctx.SetGlobalInt(L"thumb", 1), 1);
  EXPECT_EQ(f.ctx.thumbEnabled.load(), 1);
  EXPECT_EQ(f.ctx.GetGlobalInt(L"thumb", -1), -1);
  EXPECT_NE(f.ctx.SetGlobalInt(L"explorer_bar", 4), 0);
  EXPECT_EQ(f.ctx.GetGlobalInt(L"explorer_bar", 0), 4);
}

TEST(Settings, AMissingOrForeignSyncFolderResetsLastSyncOk) {
  Fixture f;
  f.ctx.SetUser(L"carol", 0);
  f.ctx.SetSyncPath(f.tree.Path("sync"));
  f.tree.Write("data/VexaCloudUI/carol/filecache.db", "x");
  f.ctx.SetUserInt(L"last_sync_ok", 1);
  f.tree.Write("sync/desktop.ini", "[Vexacloud]\nqid=CAROL\n");
  f.ctx.SetUser(L"carol", 0);
  EXPECT_EQ(f.UserValue(L"last_sync_ok"), L"1");  // the marker names this user
  f.tree.Write("sync/desktop.ini", "[Vexacloud]\nqid=dave\n");
  f.ctx.SetUser(L"carol", 0);
  EXPECT_EQ(f.UserValue(L"last_sync_ok"), L"0");
  EXPECT_EQ(f.ctx.syncPath, f.tree.Path("sync"));
  std::filesystem::remove_all(win::WideToUtf8(f.tree.Path("sync")));
  f.ctx.SetUser(L"carol", 0);
  EXPECT_EQ(f.ctx.syncPath, L"");
  EXPECT_FALSE(std::filesystem::exists(win::WideToUtf8(f.tree.Path("data/VexaCloudUI/carol/filecache.db"))));
}
