// The install steps on their own: the edition and product name the detection settles on,
// the links of an upgrade, the client's mutex, the older edition's uninstaller, and the
// finishing step's switches, Run value and tour mark.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>

#include "setup/helpers.h"
#include "setup/install_steps.h"
#include "setup_fixture.h"
#include "win/error.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/sync.h"

using namespace setup;

namespace {

fs::path TestClient() { return fs::path(std::getenv("SUITE_BINARY_DIR")) / "tests" / "setup_test_client"; }

std::wstring Quoted(const fs::path& path) { return L"\"" + Wide(path) + L"\""; }

// The tree's client record as a pipe: reading it waits until the client started has
// written its line and ended.
void MakeRecordPipe(const SetupTree& tree) { ASSERT_EQ(::mkfifo(tree.ClientRecord().c_str(), 0600), 0); }

std::vector<std::string> ReadRecordPipe(const SetupTree& tree) { return ReadLines(tree.ClientRecord()); }

// What the clients started so far wrote, ended by a marker client started now (for the
// cases that must start nothing: a client started by them writes before the marker).
std::vector<std::string> ReadRecordUpToMarker(const SetupTree& tree, const fs::path& client) {
  EXPECT_TRUE(RunProgram(Quoted(client) + L" marker"));
  return ReadRecordPipe(tree);
}

}  // namespace

TEST(InstallDetection, EditionAndProductNameFollowTheTwoDisplayNames) {
  const struct {
    const wchar_t* netDisk;  // DisplayName under the net-disk edition's key
    const wchar_t* mini;     // and under the mini edition's
    bool light;
    const wchar_t* product;
  } cases[] = {
      {L"", L"", false, L"Vexa云盘"},
      {L"Vexa云盘轻版", L"", true, L"Vexa云盘"},
      {L"Vexa云盘轻版", L"Vexa云盘", false, L"Vexa云盘轻版"},
      {L"", L"Vexa云盘", false, L"Vexa云盘轻版"},
      {L"Vexa云盘", L"Vexa云盘轻版", false, L"Vexa云盘"},
  };
  for (const auto& c : cases) {
    SetupTree tree;
    if (*c.netDisk) WriteStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayName", c.netDisk);
    if (*c.mini) WriteStringValue(HKEY_LOCAL_MACHINE, kMiniUninstallKey, L"DisplayName", c.mini);
    InstallRun run;
    CInstallSteps steps;
    InitInstallSteps(steps, run);
    EXPECT_EQ(steps.lightEdition, c.light) << c.netDisk << " / " << c.mini;
    EXPECT_EQ(steps.productName, c.product) << c.netDisk << " / " << c.mini;
    EXPECT_EQ(steps.startMenuFolder, Wide(tree.Programs() / "Vexa安全中心") + L"/" + c.product);
    EXPECT_EQ(steps.installState, kNotInstalled);
    EXPECT_EQ(steps.clientProgramPath, Wide(tree.ProgramFiles() / "Vexa" / "skydesk" / "skydesk"));
  }
}

TEST(InstallRecords, UpgradeTouchesLinksOnlyForTheLightEditionAndThenRenamesAndRepointsThem) {
  SetupTree tree;
  CInstallSteps steps;
  steps.productName = kProductName;
  steps.startMenuFolder = Wide(tree.Programs() / "Vexa安全中心" / "Vexa云盘");
  steps.desktopFolder = Wide(tree.Desktop());
  steps.currentInstallFolder = Wide(tree.Root() / "new");
  steps.clientProgramPath = Wide(tree.Root() / "new" / "skydesk");
  steps.installState = kOlderInstalled;
  InstallRun run;
  run.options.silent = true;

  // The old light edition's menu folder and desktop link, pointing at the old client.
  const fs::path oldMenu = tree.Programs() / "Vexa安全中心" / "Vexa云盘轻版";
  fs::create_directories(oldMenu);
  ASSERT_TRUE(CreateLinkFile(L"/old/skydesk", Wide(oldMenu / "Vexa云盘轻版.desktop")));
  ASSERT_TRUE(CreateLinkFile(L"/old/skydesk", Wide(tree.Desktop() / "Vexa云盘轻版.desktop")));

  // A plain upgrade leaves every link as it was.
  steps.lightEdition = false;
  WriteShortcuts(steps, run);
  EXPECT_TRUE(fs::exists(oldMenu));
  EXPECT_FALSE(fs::exists(tree.Programs() / "Vexa安全中心" / "Vexa云盘"));
  EXPECT_TRUE(fs::exists(tree.Desktop() / "Vexa云盘轻版.desktop"));
  EXPECT_FALSE(fs::exists(tree.Desktop() / "Vexa云盘.desktop"));

  // From the light edition: its menu goes, the new menu is made, the desktop link takes
  // the new name and points at the new client.
  steps.lightEdition = true;
  WriteShortcuts(steps, run);
  EXPECT_FALSE(fs::exists(oldMenu));
  const fs::path menu = tree.Programs() / "Vexa安全中心" / "Vexa云盘";
  EXPECT_EQ(ReadLinkTarget(Wide(menu / "Vexa云盘.desktop")), steps.clientProgramPath);
  EXPECT_EQ(ReadLinkTarget(Wide(menu / "卸载Vexa云盘.desktop")), steps.currentInstallFolder + L"/uninst");
  EXPECT_FALSE(fs::exists(tree.Desktop() / "Vexa云盘轻版.desktop"));
  EXPECT_EQ(ReadLinkTarget(Wide(tree.Desktop() / "Vexa云盘.desktop")), steps.clientProgramPath);
  EXPECT_EQ(std::distance(fs::directory_iterator(tree.Desktop()), fs::directory_iterator()), 1);
}

TEST(InstallRecords, ClientMutexIsHeldOnlyOverAnInstalledClientUntilReleased) {
  SetupTree tree;
  // Whether a client started now would find the mutex taken.
  const auto taken = [] {
    HANDLE probe = CreateMutexW(nullptr, FALSE, kClientMutex);
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    CloseHandle(probe);
    return existed;
  };
  CInstallSteps steps;
  steps.installState = kNotInstalled;
  HoldClientMutex(steps);
  EXPECT_FALSE(steps.clientMutexHeld);
  EXPECT_FALSE(taken());

  steps.installState = kOlderInstalled;
  HoldClientMutex(steps);
  HoldClientMutex(steps);  // a second hold keeps the one handle
  EXPECT_TRUE(steps.clientMutexHeld);
  EXPECT_TRUE(taken());
  ReleaseClientMutex(steps);
  EXPECT_FALSE(steps.clientMutexHeld);
  EXPECT_EQ(steps.clientMutex, nullptr);
  EXPECT_FALSE(taken());
}

TEST(InstallRecords, OlderEditionsSignedUninstallerIsStartedSilently) {
  SetupTree tree;
  const fs::path uninstaller = tree.Root() / "old" / "uninst";
  fs::create_directories(uninstaller.parent_path());
  fs::copy_file(TestClient(), uninstaller);
  ASSERT_TRUE(SignWithBuildKey(uninstaller));
  fs::permissions(uninstaller, fs::perms::owner_all);
  MakeRecordPipe(tree);

  CInstallSteps steps;
  steps.currentInstallFolder = Wide(tree.Root() / "apps" / "skydesk");
  // Without a display name the older edition counts as absent.
  WriteStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"UninstallString", Wide(uninstaller));
  RunOldUninstaller(steps);
  EXPECT_EQ(ReadRecordUpToMarker(tree, TestClient()), (std::vector<std::string>{"marker"}));

  WriteStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"DisplayName", L"Vexa云盘");
  RunOldUninstaller(steps);
  EXPECT_EQ(ReadRecordPipe(tree), (std::vector<std::string>{"/S"}));
}

// An older edition that lived in the folder this install just filled: its uninstaller's name
// is ours now, and run silently it would remove the family again. It is not started, however
// its path is written.
TEST(InstallRecords, AnOlderUninstallerInTheInstallFolderIsNotStarted) {
  SetupTree tree;
  const fs::path folder = tree.Root() / "apps" / "skydesk";
  const fs::path uninstaller = folder / "uninst";
  fs::create_directories(folder / "sub");
  fs::copy_file(TestClient(), uninstaller);
  ASSERT_TRUE(SignWithBuildKey(uninstaller));
  fs::permissions(uninstaller, fs::perms::owner_all);
  MakeRecordPipe(tree);
  WriteStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"DisplayName", L"Vexa云盘");
  CInstallSteps steps;
  for (const std::wstring& installed : {Wide(folder), Wide(folder) + L"/"}) {
    steps.currentInstallFolder = installed;
    for (const std::wstring& value : {Wide(uninstaller), Wide(folder / "sub" / ".." / "uninst")}) {
      WriteStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"UninstallString", value);
      RunOldUninstaller(steps);
    }
  }
  EXPECT_EQ(ReadRecordUpToMarker(tree, TestClient()), (std::vector<std::string>{"marker"}));
  // A folder beside it whose name begins the same is another folder.
  steps.currentInstallFolder = Wide(tree.Root() / "apps" / "sky");
  WriteStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"UninstallString", Wide(uninstaller));
  RunOldUninstaller(steps);
  EXPECT_EQ(ReadRecordPipe(tree), (std::vector<std::string>{"/S"}));
}

TEST(InstallFinish, SwitchesRunValueAndStartFollowTheWayOfTheInstall) {
  const struct {
    const char* name;
    bool silent, openAfter, startWithSystem, runAfterSilent, bakName, light;
    int state;
    std::optional<std::string> started;  // the client's arguments; none: not started
    bool runValue;
  } cases[] = {
      {"interactive fresh", false, true, false, true, false, false, kNotInstalled, "", false},
      {"interactive, autostart box, not opened", false, false, true, true, false, false, kNotInstalled, std::nullopt,
       true},
      {"interactive upgrade", false, true, false, true, false, false, kOlderInstalled, "", false},
      {"silent fresh", true, true, true, true, false, false, kNotInstalled, "", false},
      {"silent upgrade", true, true, false, true, false, false, kOlderInstalled, "/autostart", false},
      {"silent reinstall of the light edition", true, true, false, true, false, true, kSameInstalled,
       "/autostart|/renametip", false},
      {"silent, light edition, fresh", true, true, false, true, false, true, kNotInstalled, "/renametip", false},
      {"silentrun=0", true, true, true, false, false, false, kOlderInstalled, std::nullopt, false},
      {"bakname", true, true, false, true, true, false, kOlderInstalled, "/S|/bakname=old", false},
  };
  for (const auto& c : cases) {
    SetupTree tree;
    const fs::path client = tree.Root() / "install" / "skydesk";
    fs::create_directories(client.parent_path());
    fs::copy_file(TestClient(), client);
    MakeRecordPipe(tree);
    CInstallSteps steps;
    steps.currentInstallFolder = Wide(client.parent_path());
    steps.clientProgramPath = Wide(client);
    steps.openAfter = c.openAfter;
    steps.startWithSystem = c.startWithSystem;
    steps.installState = c.state;
    steps.lightEdition = c.light;
    InstallRun run;
    run.options.silent = c.silent;
    run.options.runAfterSilent = c.runAfterSilent;
    run.options.bakName = c.bakName;
    run.commandLine = L"/S /bakname=old";
    FinishInstall(steps, run);
    if (c.started) {
      EXPECT_EQ(ReadRecordPipe(tree), (std::vector<std::string>{*c.started})) << c.name;
    } else {
      EXPECT_EQ(ReadRecordUpToMarker(tree, client), (std::vector<std::string>{"marker"})) << c.name;
    }
    EXPECT_EQ(ReadStringValue(HKEY_CURRENT_USER, kRunKey, L"Vexacloud", 4096),
              c.runValue ? Quoted(client) + L" /autostart" : L"")
        << c.name;
    // The Run value is what the desktop starts at login.
    EXPECT_EQ(fs::exists(tree.Root() / "autostart" / "dealercloud-hkcu-Vexacloud.desktop"), c.runValue) << c.name;
  }
}

TEST(InstallFinish, TourIsMarkedOnlyWhenItsFilesChangedAndTheClientsSettingsExist) {
  SetupTree tree;
  const fs::path folder = tree.Root() / "install";
  WriteBytes(folder / "skyintro.xml", "<slides v=\"2\"/>");
  WriteBytes(folder / "skyintro.ui", "pictures");
  const fs::path settings = tree.Root() / "data" / "VexaCloudUI" / "uiconfig.ini";
  const auto showIntro = [&] {
    wchar_t value[16] = {};
    GetPrivateProfileStringW(L"setting", L"ShowIntro", L"", value, 16, Wide(settings).c_str());
    return std::wstring(value);
  };
  CInstallSteps steps;
  steps.currentInstallFolder = Wide(folder);
  steps.clientProgramPath = Wide(folder / "skydesk");
  steps.installState = kOlderInstalled;
  steps.tourSizesRecorded = true;
  InstallRun run;
  run.options.silent = true;
  run.options.runAfterSilent = false;  // nothing is started here

  // Sizes as before the install: nothing to mark.
  WriteBytes(settings, "[setting]\nSkin=1\n");
  steps.tourXmlSize = GetFileSize64(Wide(folder / "skyintro.xml"));
  steps.tourPictureSize = GetFileSize64(Wide(folder / "skyintro.ui"));
  FinishInstall(steps, run);
  EXPECT_EQ(showIntro(), L"");

  // The slide list changed: the tour is marked and the other settings stay.
  steps.tourXmlSize = 3;
  FinishInstall(steps, run);
  EXPECT_EQ(showIntro(), L"1");
  EXPECT_NE(ReadBytes(settings).find("Skin=1"), std::string::npos);

  // A picture package that was missing before counts as changed, but a client that never
  // ran has no settings file, and none is made.
  fs::remove(settings);
  steps.tourXmlSize = GetFileSize64(Wide(folder / "skyintro.xml"));
  steps.tourPictureSize = -1;
  FinishInstall(steps, run);
  EXPECT_FALSE(fs::exists(settings));
}
