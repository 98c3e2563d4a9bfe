// The control container of skydesk: the player's control is made from the player's own
// file only when that file is signed (never here: the player is a program of its own), any
// other control by the framework alone; the framework's run starts the application with it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "app_test_support.h"
#include "public/public_dll.h"
#include "skydesk/media_player_support.h"
#include "skydesk/player_site.h"

namespace desk {
namespace {

// {0B7D2F40-91C3-4E1A-8C55-6A7E3B9D1F01}
constexpr CLSID kOtherControl = {0x0B7D2F40, 0x91C3, 0x4E1A, {0x8C, 0x55, 0x6A, 0x7E, 0x3B, 0x9D, 0x1F, 0x01}};

struct Control : IUnknown {
  int refs = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
};

struct Factory : IClassFactory {
  Control control;
  int made = 0;
  HRESULT QueryInterface(REFIID riid, void** object) override {
    *object = IsEqualIID(riid, IID_IClassFactory) || IsEqualIID(riid, IID_IUnknown) ? this : nullptr;
    return *object != nullptr ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    ++made;
    control.AddRef();
    *object = &control;
    return S_OK;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// The damaged-file prompt of a death test's child: its text to stderr.
bool PromptToStderr(const std::wstring& text, const std::wstring&) {
  std::fprintf(stderr, "%s\n", win::WideToUtf8(text).c_str());
  return false;
}

TEST(PlayerSite, ThePlayersControlComesOnlyFromASignedPlayerAndOthersFromTheFramework) {
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
  testing::TempFolder temp;
  const std::wstring unsignedPlayer = temp.Path("VexaNimbalPlay");
  testing::WriteFile(unsignedPlayer, std::string(8192, '\x7f'));
  {
    // No player file: no control, and the program goes on.
    SetPlayerControlLoaded(true);
    CCustomOccManager manager(temp.Path("missing"));
    std::unique_ptr<COleControlSite> site(manager.CreateSite(nullptr));
    EXPECT_TRUE(FAILED(site->CreateOrLoad(CLSID_PlayerControl, nullptr, FALSE, nullptr)));
    EXPECT_EQ(site->m_pObject, nullptr);
    EXPECT_FALSE(IsPlayerControlLoaded());
  }
  // A player file that is there but not signed is a damaged file: the prompt names it and the
  // program ends, before any of the file's code runs.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        pub::SetDamagedFilePrompt(&PromptToStderr);
        CCustomOccManager manager(unsignedPlayer);
        std::unique_ptr<COleControlSite> site(manager.CreateSite(nullptr));
        site->CreateOrLoad(CLSID_PlayerControl, nullptr, FALSE, nullptr);
      },
      ::testing::ExitedWithCode(0), "VexaNimbalPlay");

  Factory factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kOtherControl, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  SetPlayerControlLoaded(false);
  {
    CCustomOccManager manager(unsignedPlayer);
    std::unique_ptr<COleControlSite> site(manager.CreateSite(nullptr));
    EXPECT_EQ(site->CreateOrLoad(kOtherControl, nullptr, FALSE, nullptr), S_OK);
    EXPECT_EQ(site->m_pObject, &factory.control);
    EXPECT_EQ(factory.made, 1);
    EXPECT_FALSE(IsPlayerControlLoaded()) << "another control says nothing of the player's";
  }
  EXPECT_EQ(factory.control.refs, 1);
  CoRevokeClassObject(cookie);
  CoUninitialize();
}

// The framework's run: InitInstance starts the sessions and answers FALSE, so the run ends
// with ExitInstance; the process's control container is skydesk's while it runs.
class FrameworkRunTest : public AppTest {};

TEST_F(FrameworkRunTest, StartsTheSessionsWithTheControlContainer) {
  FakeLogin login;
  login.windowMade = false;  // the session ends at once
  StartupEnvironment env;
  env.mutexName = L"skydesk-test-" + std::to_wstring(getpid()) + L"-framework";
  env.dataFolder = temp.Path("framework");
  env.arguments = {L"/selfrestart"};
  app->SetStartup(env, &login);
  app->SetQuestionBox([](const std::wstring&, const std::wstring&, UINT) { return IDOK; });
  ASSERT_EQ(AfxGetApp(), app.get());
  EXPECT_EQ(AfxWinMain(L"/selfrestart", SW_SHOWNORMAL), 0);
  EXPECT_EQ(app->LastStart(), StartResult::kSessionsEnded);
  EXPECT_EQ(app->SessionCount(), 1);
  EXPECT_NE(dynamic_cast<CCustomOccManager*>(AfxGetOccManager()), nullptr);
  app.reset();
  EXPECT_EQ(dynamic_cast<CCustomOccManager*>(AfxGetOccManager()), nullptr) << "left pointing at a gone application";
  EXPECT_EQ(AfxGetApp(), nullptr);
}

}  // namespace
}  // namespace desk
