// skysync as the client meets it: loaded through the verified loader, its two exports, the
// data folder and sync.log it makes, and settings through the interface's slots.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>

#include "public/public_dll.h"
#include "sync/interface.h"
#include "sync_temp.h"
#include "win/folders.h"
#include "win/module.h"

using namespace skysync;

namespace {

using InitFn = ISync3* (*)(const wchar_t*);
using UninitFn = int (*)(ISync3*);

struct Library {
  HMODULE module = nullptr;
  InitFn init = nullptr;
  UninitFn uninit = nullptr;
  bool Load() {
    const std::wstring path = win::ProgramDir() + L"/../skysync.so";
    if (!pub::IsModuleTrusted(path.c_str())) return false;  // the verified loader would end the process
    module = pub::LoadVerifiedLibrary(path.c_str());
    if (!module) return false;
    init = reinterpret_cast<InitFn>(GetProcAddress(module, "Sync3Init"));
    uninit = reinterpret_cast<UninitFn>(GetProcAddress(module, "Sync3Uninit"));
    return init && uninit;
  }
};

TEST(SkysyncLibrary, LoadsVerifiedExportsOnlyItsTwoEntriesAndMakesDataFolderAndLog) {
  skysync::testing::TempTree tree;
  Library lib;
  ASSERT_TRUE(lib.Load());
  EXPECT_EQ(lib.uninit(nullptr), 0);
  // Nothing else of the library is visible.
  EXPECT_EQ(GetProcAddress(lib.module, "_ZN7skysync8SettingsEv"), nullptr);

  ISync3* sync = lib.init(L"2");
  ASSERT_NE(sync, nullptr);
  EXPECT_TRUE(tree.Exists("data/VexaCloudWin2/config.ini"));
  ASSERT_TRUE(tree.Exists("data/VexaCloudWin2/sync.log"));

  wchar_t buffer[300];
  EXPECT_EQ(sync->GetUserDataDir(buffer, 300), 1);
  EXPECT_EQ(std::wstring(buffer), tree.Path("data/VexaCloudWin2"));
  EXPECT_EQ(sync->GetUserInt(L"ssl", 7), 0);  // no user yet
  sync->SetUser(L"u1", 1);
  EXPECT_EQ(sync->SetUserInt(L"ssl", 1), 1);
  EXPECT_EQ(sync->GetUserInt(L"ssl", 0), 1);
  sync->SetPwd(L"Q=q7Zr4Kx;T=t9Wm2Ph;");
  sync->SaveUserConfig(1, 1);
  sync->SetSyncPath((tree.Path("box") + L"\\\\").c_str());
  EXPECT_EQ(sync->GetSyncPath(buffer, 0), 0);
  EXPECT_EQ(sync->GetSyncPath(buffer, 300), 1);
  EXPECT_EQ(std::wstring(buffer), tree.Path("box"));
  EXPECT_EQ(sync->SetGlobalString(L"k", L"v"), 1);
  sync->GetGlobalString(L"k", buffer, 2, L"");
  EXPECT_EQ(std::wstring(buffer), L"v");

  QTCookieRecord qt;
  sync->GetQTCookie(&qt);
  EXPECT_STREQ(qt.q, "q7Zr4Kx");
  EXPECT_STREQ(qt.t, "t9Wm2Ph");
  EXPECT_EQ(sync->IsIgnoredPath(L"/a/.DROPBOX.CACHE/x.txt"), 1);
  EXPECT_EQ(sync->IsIgnoredPath(L"/a/my.dropbox.cache.txt"), 0);

  sync->WriteLog(0, L"hello from the test");
  EXPECT_EQ(lib.uninit(sync), 1);
  const std::string log = tree.Read("data/VexaCloudWin2/sync.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log.substr(0, 2), "\xFF\xFE");
  const std::u16string wanted = u"hello from the test";
  EXPECT_NE(log.find(std::string(reinterpret_cast<const char*>(wanted.data()), wanted.size() * 2)), std::string::npos);
  // The password never reaches the log (secrets long enough that no random folder name in
  // the log holds them by chance, as a two-letter one once did).
  for (const std::u16string secret : {u"q7Zr4Kx", u"t9Wm2Ph"})
    EXPECT_EQ(log.find(std::string(reinterpret_cast<const char*>(secret.data()), secret.size() * 2)), std::string::npos);
  // A new load reads the user back.
  ISync3* again = lib.init(L"2");
  wchar_t user[64], pwd[64];
  int type = -1;
  ASSERT_EQ(again->GetLastUser(user, 64, pwd, 64, &type), 1);
  EXPECT_EQ(std::wstring(user), L"u1");
  EXPECT_EQ(std::wstring(pwd), L"Q=q7Zr4Kx;T=t9Wm2Ph;");
  EXPECT_EQ(type, 1);
  lib.uninit(again);
}

}  // namespace
