// Whole runs of Install in a temporary tree: a silent install, an upgrade over an older
// client, a refused downgrade, hostile hive values and a damaged payload.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <functional>
#include <thread>

#include "setup/helpers.h"
#include "setup/install_app.h"
#include "setup/uninstall.h"
#include "setup_fixture.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/registry.h"
#include "win/sync.h"

using namespace setup;

namespace {

std::wstring Value(const wchar_t* key, const wchar_t* name, HKEY root = HKEY_LOCAL_MACHINE) {
  return ReadStringValue(root, key, name, 4096);
}

// One run of the program as a user would start it, with the test program's own version
// (2.1.0.1) as Install's.
int RunInstall(const std::vector<std::wstring>& arguments) {
  return InstallMain(arguments, win::ProgramPath());
}

struct Installed {
  SetupTree tree;
  fs::path target;
  void Prepare(unsigned major) {
    tree.MakeFamily(major, 0, 0, 0);
    tree.RegisterPayload();
    tree.RegisterBaseCabinet();
    tree.StartPingServer();
    target = tree.Root() / "apps" / "skydesk";
  }
};

// The family the build packed for Install, installed silently into target without starting it.
void InstallBuiltFamily(SetupTree& tree, const fs::path& target) {
  tree.RegisterPayloadBytes(ReadBytes(SETUP_BUILT_PAYLOAD));
  tree.RegisterBaseCabinet();
  tree.StartPingServer();
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(target), L"/silentrun=0"}), 0);
}

bool HasField(const std::string& query, const std::string& field) {
  return query.find(field + "&") != std::string::npos;
}

}  // namespace

TEST(InstallRun, SilentInstallUnpacksRecordsRegistersPingsAndStartsTheClient) {
  Installed run;
  run.Prepare(2);
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target), L"/pid=p&x=1"}), 0);

  // The family, byte for byte; an empty folder of the archive is not made.
  for (const auto& item : fs::recursive_directory_iterator(run.tree.Family())) {
    const fs::path installed = run.target / fs::relative(item.path(), run.tree.Family());
    if (item.is_regular_file()) {
      EXPECT_EQ(ReadBytes(installed), ReadBytes(item.path())) << installed;
    }
  }
  EXPECT_FALSE(fs::exists(run.target / "empty"));

  const std::wstring folder = Wide(run.target);
  const std::wstring program = folder + L"/skydesk";
  EXPECT_EQ(Value(kUninstallKey, L"InstallLocation"), folder);
  EXPECT_EQ(Value(kUninstallKey, L"DisplayName"), L"Vexa云盘");
  EXPECT_EQ(Value(kUninstallKey, L"UninstallString"), folder + L"/uninst");
  EXPECT_EQ(Value(kUninstallKey, L"DisplayIcon"), program);
  EXPECT_EQ(Value(kUninstallKey, L"DisplayVersion"), L"2.1.0.1");
  EXPECT_EQ(Value(kUninstallKey, L"Publisher"), L"Vexa安全中心");
  EXPECT_EQ(Value(kUninstallKey, L"pid"), L"p&x=1");
  EXPECT_EQ(Value(kUninstallKey, L"mid").size(), 32u);
  EXPECT_EQ(Value(kAppPathsClient, nullptr), program);
  EXPECT_EQ(Value(kAppPathsClient, L"Path"), folder);
  EXPECT_EQ(Value(kAppPathsOldClient, nullptr), program);  // no older client: its name finds skydesk
  EXPECT_EQ(Value(kRunKey, L"Vexacloud", HKEY_CURRENT_USER), L"");  // silent: no Run value

  const fs::path menu = run.tree.Programs() / "Vexa安全中心" / "Vexa云盘";
  EXPECT_EQ(ReadLinkTarget(Wide((menu / "Vexa云盘.desktop"))), program);
  EXPECT_EQ(ReadLinkTarget(Wide((menu / "卸载Vexa云盘.desktop"))), folder + L"/uninst");
  EXPECT_EQ(ReadLinkTarget(Wide((run.tree.Desktop() / "Vexa云盘.desktop"))), program);
  // The desktop shows each link by its name and the program's picture from the install folder.
  const std::string icon = "Icon=" + run.target.string() + "/skydesk.png";
  for (const auto& [link, name] : {std::pair{menu / "Vexa云盘.desktop", "Name=Vexa云盘"},
                                   std::pair{menu / "卸载Vexa云盘.desktop", "Name=卸载Vexa云盘"},
                                   std::pair{run.tree.Desktop() / "Vexa云盘.desktop", "Name=Vexa云盘"}}) {
    const std::vector<std::string> lines = ReadLines(link);
    EXPECT_NE(std::find(lines.begin(), lines.end(), name), lines.end()) << link;
    EXPECT_NE(std::find(lines.begin(), lines.end(), icon), lines.end()) << link;
  }

  EXPECT_EQ(ReadLines(run.tree.RegsvrRecord()), (std::vector<std::string>{"/s " + run.target.string() + "/skyshell.so"}));

  // A fresh silent install starts the client without switches.
  for (int i = 0; i < 200 && ReadLines(run.tree.ClientRecord()).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadLines(run.tree.ClientRecord()), (std::vector<std::string>{""}));

  const std::vector<std::string> pings = run.tree.Pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_TRUE(HasField(pings[0], "types=install")) << pings[0];
  EXPECT_TRUE(HasField(pings[0], "pid=p&x=1")) << pings[0];  // one value, not a parameter
  EXPECT_TRUE(HasField(pings[0], "silent=1")) << pings[0];
  EXPECT_TRUE(HasField(pings[0], "ver=2.1.0.1")) << pings[0];
}

// A silent install whose files are in place while a later step failed used to end with 0,
// as a whole install does: whoever ran it could not tell. It ends with its own code now, each
// failed step said on the error stream, and the files stay.
TEST(InstallRun, SilentInstallWhoseLaterStepFailsKeepsTheFilesAndEndsWithItsOwnCode) {
  // (A registry that refuses writes from the start counts as missing rights and ends the run
  // before anything is installed; the window's test breaks it once the window is open.)
  const struct {
    const char* name;
    std::function<void(SetupTree&)> brk;
  } cases[] = {
      {"links", [](SetupTree& t) { t.BreakDesktopFolder(); }},
      {"modules", [](SetupTree& t) { t.BreakModuleRegistration(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installed run;
    run.Prepare(2);
    c.brk(run.tree);
    EXPECT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target), L"/silentrun=0"}), kExitStepsFailed);
    EXPECT_TRUE(ReadBytes(run.target / "skydesk") == ReadBytes(run.tree.Family() / "skydesk"));
    EXPECT_EQ(Value(kUninstallKey, L"InstallLocation"), Wide(run.target));  // the other steps were done
  }
}

TEST(InstallRun, UpgradeReplacesTheClientInUseAndStartsItWithAutostart) {
  Installed run;
  run.Prepare(1);  // 1.0.0.0 installed first
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target)}), 0);
  for (int i = 0; i < 200 && ReadLines(run.tree.ClientRecord()).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  fs::remove(run.tree.ClientRecord());
  WriteBytes(run.target / "mine.txt", "kept");

  run.tree.MakeFamily(2, 0, 0, 0);
  run.tree.RegisterPayload();
  std::ifstream busy(run.target / "skydesk", std::ios::binary);  // held open by "the client"
  ASSERT_EQ(RunInstall({L"/S", L"/pid=other"}), 0);  // finds the registered install
  EXPECT_EQ(ReadBytes(run.target / "skydesk"), ReadBytes(run.tree.Family() / "skydesk"));
  EXPECT_EQ(FileVersionText(Wide((run.target / "skydesk"))), L"2.0.0.0");
  EXPECT_EQ(ReadBytes(run.target / "mine.txt"), "kept");
  for (int i = 0; i < 200 && ReadLines(run.tree.ClientRecord()).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(ReadLines(run.tree.ClientRecord()), (std::vector<std::string>{"/autostart"}));
  const std::vector<std::string> pings = run.tree.Pings();
  ASSERT_EQ(pings.size(), 2u);
  EXPECT_TRUE(HasField(pings[1], "types=reinstall")) << pings[1];
  // The partner and machine ids of the first install win over the command line.
  EXPECT_TRUE(HasField(pings[1], "pid=home")) << pings[1];
  EXPECT_EQ(Value(kUninstallKey, L"pid"), L"home");
  EXPECT_EQ(pings[0].substr(pings[0].find("mid=")).substr(0, 37), pings[1].substr(pings[1].find("mid=")).substr(0, 37));
}

// An upgrade whose files cannot all be put in place (here the last one's folder is taken by
// a file, as a full disk or an unwritable place would stop it) fails and leaves the older
// client as it was: not a mix of both versions that the next run takes for the newer one.
TEST(InstallRun, UpgradeThatFailsPartWayLeavesTheOlderClientWhole) {
  Installed run;
  run.Prepare(1);
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target), L"/silentrun=0"}), 0);
  WriteBytes(run.target / "zz", "where the newer family has a folder");
  const std::map<std::string, std::string> before = FamilyFiles(run.target);
  ASSERT_GE(before.size(), 5u);

  run.tree.MakeFamily(2, 0, 0, 0);
  WriteBytes(run.tree.Family() / "zz" / "late.txt", "the archive's last entry");
  run.tree.RegisterPayload();
  EXPECT_EQ(RunInstall({L"/S", L"/silentrun=0"}), 1);
  EXPECT_EQ(FamilyFiles(run.target), before);
  EXPECT_EQ(FileVersionText(Wide(run.target / "skydesk")), L"1.0.0.0");
  InstallRun settings;
  settings.programVersion = L"2.0.0.0";
  CInstallSteps steps;
  InitInstallSteps(steps, settings);
  EXPECT_EQ(steps.installState, kOlderInstalled);
  EXPECT_EQ(steps.installedVersion, L"1.0.0.0");
  const std::vector<std::string> pings = run.tree.Pings();
  ASSERT_EQ(pings.size(), 2u);
  EXPECT_TRUE(HasField(pings[1], "types=installfail")) << pings[1];
}

// A silent upgrade of a family larger than the volume's free space fails before a file is
// touched: the older client stays as it was and the run ends as a failed install.
TEST(InstallRun, SilentUpgradeTheDiskCannotHoldFailsAndLeavesTheOlderClient) {
  Installed run;
  run.Prepare(1);
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target), L"/silentrun=0"}), 0);
  const std::map<std::string, std::string> before = FamilyFiles(run.target);
  run.tree.RegisterPayloadBytes(Make7zClaiming("skydesk", std::uint64_t{1} << 50));
  EXPECT_EQ(RunInstall({L"/S", L"/silentrun=0"}), 1);
  EXPECT_EQ(FamilyFiles(run.target), before);
  const std::vector<std::string> pings = run.tree.Pings();
  ASSERT_EQ(pings.size(), 2u);
  EXPECT_TRUE(HasField(pings[1], "types=installfail")) << pings[1];
}

TEST(InstallRun, NewerInstalledClientRefusesTheDowngrade) {
  Installed run;
  run.Prepare(9);  // 9.0.0.0 is newer than Install's 2.1.0.1
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target)}), 0);
  const std::string newer = ReadBytes(run.target / "skydesk");
  ASSERT_FALSE(newer.empty());
  // The App Paths entry is what the refusal rewrites; the files stay.
  SHDeleteKeyW(HKEY_LOCAL_MACHINE, kAppPathsClient);
  run.tree.MakeFamily(2, 0, 0, 0);
  run.tree.RegisterPayload();
  EXPECT_EQ(RunInstall({L"/S"}), 0);
  EXPECT_EQ(ReadBytes(run.target / "skydesk"), newer);
  EXPECT_EQ(Value(kAppPathsClient, nullptr), Wide(run.target) + L"/skydesk");
  EXPECT_EQ(run.tree.Pings().size(), 1u);  // the refusal ends before the window: no ping
}

TEST(InstallRun, UntrustedOrHostileRegisteredInstallCountsAsNone) {
  Installed run;
  run.Prepare(2);
  // A registered location whose program is not signed, one whose signed program was
  // changed afterwards, and one that is not absolute.
  WriteBytes(run.tree.Root() / "fake" / "skydesk", "#!/bin/sh\n");
  fs::create_directories(run.tree.Root() / "changed");
  fs::copy_file(run.tree.Family() / "skydesk", run.tree.Root() / "changed" / "skydesk");
  std::string changed = ReadBytes(run.tree.Root() / "changed" / "skydesk");
  changed[changed.size() / 3] ^= 0x20;
  WriteBytes(run.tree.Root() / "changed" / "skydesk", changed);
  for (const std::wstring& location :
       {Wide((run.tree.Root() / "fake")), Wide(run.tree.Root() / "changed"), std::wstring(L"fake/../..")}) {
    WriteStringValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallLocation", location);
    InstallRun settings;
    settings.programVersion = L"2.1.0.1";
    CInstallSteps steps;
    InitInstallSteps(steps, settings);
    EXPECT_EQ(steps.installState, kNotInstalled);
    EXPECT_EQ(steps.defaultInstallFolder, Wide((run.tree.ProgramFiles() / "Vexa" / "skydesk")));
  }
  // A suite registered at an existing program puts the default folder beside its folder.
  WriteBytes(run.tree.Root() / "Tools" / "Suite" / "Gardel", "suite");
  WriteStringValue(HKEY_LOCAL_MACHINE, kAppPathsSuite, nullptr, Wide((run.tree.Root() / "Tools" / "Suite" / "Gardel")));
  InstallRun settings;
  CInstallSteps steps;
  InitInstallSteps(steps, settings);
  EXPECT_EQ(steps.defaultInstallFolder, Wide((run.tree.Root() / "Tools" / "skydesk")));
  // A silent target that is the root or a file is refused.
  for (const std::wstring& t : {std::wstring(L"/"), Wide((run.tree.Root() / "Tools" / "Suite" / "Gardel"))}) {
    settings.options.silent = true;
    settings.options.targetFolder = t;
    InitInstallSteps(steps, settings);
    EXPECT_EQ(steps.currentInstallFolder, Wide((run.tree.Root() / "Tools" / "skydesk")));
  }
}

TEST(InstallRun, DamagedPayloadFailsWithNothingInstalledAndPingsTheFailure) {
  Installed run;
  run.Prepare(2);
  std::string damaged = Make7z(run.tree.Family());
  damaged.resize(damaged.size() / 2);
  run.tree.RegisterPayloadBytes(damaged);
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target)}), 1);  // a silent failure is told by the exit code
  EXPECT_FALSE(fs::exists(run.target));
  EXPECT_EQ(Value(kUninstallKey, L"InstallLocation"), L"");
  EXPECT_EQ(Value(kAppPathsClient, nullptr), L"");
  EXPECT_TRUE(fs::is_empty(run.tree.Desktop()));
  const std::vector<std::string> pings = run.tree.Pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_TRUE(HasField(pings[0], "types=installfail")) << pings[0];
}

TEST(InstallRun, OtherFolderGetsTheFamilyInItsSkydeskFolderAndKeepsTheUsersFiles) {
  Installed run;
  run.Prepare(2);
  // "/D=" names a folder of the user's: the family goes into its "skydesk" sub-folder, and
  // nothing of it into the folder itself.
  const fs::path mine = run.tree.Root() / "mine";
  WriteBytes(mine / "notes.txt", "mine");
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(mine)}), 0);
  EXPECT_EQ(ReadBytes(mine / "notes.txt"), "mine");
  EXPECT_FALSE(fs::exists(mine / "skyintro.xml"));
  EXPECT_EQ(ReadBytes(mine / "skydesk" / "skyintro.xml"), ReadBytes(run.tree.Family() / "skyintro.xml"));
  EXPECT_EQ(Value(kUninstallKey, L"InstallLocation"), Wide((mine / "skydesk")));
  const std::vector<std::string> pings = run.tree.Pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_TRUE(HasField(pings[0], "types=diyinstall1")) << pings[0];
}

TEST(InstallRun, SecondInstanceEndsAtOnce) {
  Installed run;
  run.Prepare(2);
  HANDLE first = CreateMutexW(nullptr, FALSE, kInstanceMutex);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(RunInstall({L"/S", L"/D=" + Wide(run.target)}), 0);
  EXPECT_FALSE(fs::exists(run.target));
  CloseHandle(first);
  EXPECT_TRUE(run.tree.Pings().empty());
}

TEST(InstallRun, SilentFolderOverTheLengthLimitFailsAndLeavesNothing) {
  Installed run;
  run.Prepare(2);
  const fs::path folder = run.tree.Root() / std::string(190, 'x') / "skydesk";
  ASSERT_EQ(RunInstall({L"/S", L"/D=" + Wide(folder)}), 1);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Value(kUninstallKey, L"InstallLocation"), L"");
  EXPECT_TRUE(ReadLines(run.tree.ClientRecord()).empty());
  const std::vector<std::string> pings = run.tree.Pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_TRUE(HasField(pings[0], "types=installfail")) << pings[0];
}

// A "/D=" folder that cannot be made (below a file) or written: nothing is installed,
// neither there nor in the default folder, and the run ends with an error.
TEST(InstallRun, SilentFolderThatCannotBeMadeOrWrittenIsRefused) {
  Installed run;
  run.Prepare(2);
  WriteBytes(run.tree.Root() / "a-file", "x");
  const fs::path folder = run.tree.Root() / "a-file" / "skydesk";
  EXPECT_EQ(RunInstall({L"/S", L"/D=" + Wide(folder)}), 3);
  EXPECT_FALSE(fs::exists(run.target));
  EXPECT_EQ(Value(kUninstallKey, L"InstallLocation"), L"");
  EXPECT_TRUE(ReadLines(run.tree.ClientRecord()).empty());
  const fs::path defaultFolder = run.tree.ProgramFiles() / "Vexa" / "skydesk";
  EXPECT_FALSE(fs::exists(defaultFolder));
}

TEST(InstallRecords, HostileValuesNeitherRunCommandsNorKeepForeignPrograms) {
  SetupTree tree;
  const fs::path pwned = tree.Root() / "pwned";
  WriteStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"DisplayName", L"Vexa云盘");
  for (const std::wstring& value : {L"/bin/sh -c 'touch " + Wide(pwned) + L"'", std::wstring(L"uninst"),
                                    std::wstring(L"../../bin/sh")}) {
    WriteStringValue(HKEY_LOCAL_MACHINE, kOldUninstallKey, L"UninstallString", value);
    RunOldUninstaller(CInstallSteps{});
  }
  EXPECT_FALSE(fs::exists(pwned));

  // An older client's name that points at another program without a current version
  // record is taken over by skydesk.
  CInstallSteps steps;
  steps.currentInstallFolder = L"/opt/vexa/skydesk";
  steps.clientProgramPath = L"/opt/vexa/skydesk/skydesk";
  for (const wchar_t* foreign : {L"/bin/sh", L"relative/VexaCloud", L"/opt/vexa/skydesk/skydesk"}) {
    WriteStringValue(HKEY_LOCAL_MACHINE, kAppPathsOldClient, nullptr, foreign);
    WriteAppPaths(steps);
    EXPECT_EQ(Value(kAppPathsOldClient, nullptr), steps.clientProgramPath) << foreign;
    EXPECT_EQ(Value(kAppPathsOldClient, L"Path"), steps.currentInstallFolder);
  }
  // One of version 1.8.7.1190 or later stays.
  fs::copy_file(fs::path(std::getenv("SUITE_BINARY_DIR")) / "tests" / "setup_test_client", tree.Root() / "VexaCloud");
  ASSERT_TRUE(StampVersion(tree.Root() / "VexaCloud", 1, 8, 7, 1190));
  WriteStringValue(HKEY_LOCAL_MACHINE, kAppPathsOldClient, nullptr, Wide(tree.Root() / "VexaCloud"));
  WriteAppPaths(steps);
  EXPECT_EQ(Value(kAppPathsOldClient, nullptr), Wide(tree.Root() / "VexaCloud"));
}

TEST(InstallRecords, StopClientEndsOnlyTheClientOfTheInstallFolder) {
  SetupTree tree;
  fs::create_directories(tree.Root() / "install");
  fs::create_directories(tree.Root() / "elsewhere");
  fs::copy_file("/bin/sleep", tree.Root() / "install" / "skydesk");
  fs::copy_file("/bin/sleep", tree.Root() / "elsewhere" / "skydesk");
  HANDLE ours = StartCommandLine(L"\"" + Wide(tree.Root() / "install" / "skydesk") + L"\" 30", 0);
  HANDLE other = StartCommandLine(L"\"" + Wide(tree.Root() / "elsewhere" / "skydesk") + L"\" 30", 0);
  ASSERT_NE(ours, nullptr);
  ASSERT_NE(other, nullptr);
  const std::vector<std::wstring> install = {Wide(tree.Root() / "install")};
  const std::vector<std::wstring> elsewhere = {Wide(tree.Root() / "elsewhere")};
  for (int i = 0; i < 200 && !(IsProcessRunning(L"SKYDESK", install) && IsProcessRunning(L"skydesk", elsewhere)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(IsProcessRunning(L"SKYDESK", install));  // names compare without regard to case
  CInstallSteps steps;
  steps.currentInstallFolder = steps.defaultInstallFolder = install[0];
  StopClient(steps);
  EXPECT_EQ(WaitForSingleObject(ours, 5000), WAIT_OBJECT_0);
  EXPECT_FALSE(IsProcessRunning(L"skydesk", install));
  EXPECT_TRUE(IsProcessRunning(L"skydesk", elsewhere));
  EXPECT_EQ(TerminateProcessesByName(L"skydesk", 3000, elsewhere), 0);
  EXPECT_EQ(WaitForSingleObject(other, 5000), WAIT_OBJECT_0);
  CloseHandle(ours);
  CloseHandle(other);
}

// The family that the build packs for Install, installed silently: every file in its
// place (skysync in "Pockle" with its HTTP library, the file manager's extensions and
// skydesk's skins beside skydesk), its file manager modules registered, the programs finding the family's
// libraries beside them, and a second Install seeing the same version installed.
TEST(InstallRun, BuiltFamilyInstallsWholeAndCountsAsTheSameVersionAfterwards) {
  SetupTree tree;
  const fs::path target = tree.Root() / "apps" / "skydesk";
  ASSERT_NO_FATAL_FAILURE(InstallBuiltFamily(tree, target));

  const fs::path family = SETUP_BUILT_FAMILY;
  size_t files = 0;
  for (const auto& item : fs::recursive_directory_iterator(family)) {
    if (!item.is_regular_file()) continue;
    ++files;
    const fs::path installed = target / fs::relative(item.path(), family);
    EXPECT_TRUE(ReadBytes(installed) == ReadBytes(item.path())) << installed;
  }
  EXPECT_GT(files, 0u);
  for (const char* name : {"skydesk", "skyapi.so", "VexaNetUL.so", "Vexabase.so", "VexaLogin.so", "skydump", "skyintro",
                           "skyintro.xml", "skyintro.ui", "libplatform_comrt.so", "skin_std.stg", "language.ini",
                           "skyshell.so", "skyshellext.so", "icons/synced.ico", "skybar.so", "Pockle/skysync.so",
                           "Pockle/VexaNetUL.so"})
    EXPECT_TRUE(fs::is_regular_file(target / name)) << name;
  EXPECT_FALSE(fs::exists(target / "skysync.so"));  // skydesk loads it from "Pockle" only

  // Install registers the file manager's three modules: the menu, the overlays, the bar.
  EXPECT_EQ(ReadLines(tree.RegsvrRecord()),
            (std::vector<std::string>{"/s " + target.string() + "/skyshell.so", "/s " + target.string() + "/skyshellext.so",
                                      "/s " + target.string() + "/skybar.so"}));

  // The installed skydesk and skyintro load the run-time library they were installed with.
  for (const char* program : {"skydesk", "skyintro"}) {
    const std::string command = "ldd '" + (target / program).string() + "'";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) text += buffer;
    ::pclose(out);
    EXPECT_NE(text.find("libplatform_comrt.so => " + (target / "libplatform_comrt.so").string()), std::string::npos)
        << program << ":\n" << text;
  }

  // Every program and module of ours carries the family's version (skybar its own), and the
  // links show the program's picture installed beside it.
  for (const char* name : {"skydesk", "skyapi.so", "skyintro", "libplatform_comrt.so", "skyshell.so", "skyshellext.so",
                           "Pockle/skysync.so", "uninst"})
    EXPECT_EQ(FileVersionText(Wide(target / name)), L"2.1.0.1") << name;
  EXPECT_EQ(FileVersionText(Wide(target / "skybar.so")), L"1.0.0.1130");
  EXPECT_EQ(ReadBytes(target / "skydesk.png").substr(1, 3), "PNG");

  // skydesk carries the family's version, signed: an Install of the same version finds it
  // the same (a reinstall), a newer one finds an older client (an upgrade), an older one a
  // newer client (refused).
  const struct {
    const wchar_t* installVersion;
    int state;
  } installs[] = {{L"2.1.0.1", kSameInstalled}, {L"2.1.0.2", kOlderInstalled}, {L"2.2.0.0", kOlderInstalled},
                  {L"2.1.0.0", kNewerInstalled}, {L"1.9.9.9", kNewerInstalled}};
  for (const auto& c : installs) {
    InstallRun settings;
    settings.programVersion = c.installVersion;
    CInstallSteps steps;
    InitInstallSteps(steps, settings);
    EXPECT_EQ(steps.installState, c.state) << c.installVersion;
    EXPECT_EQ(steps.installedVersion, L"2.1.0.1");
    EXPECT_EQ(steps.currentInstallFolder, Wide(target));
  }
}

// The built family installed with the project's own regsvr32: the file manager finds the
// installed modules where it looks for them (the overlay identifiers, the browser helper
// object and the menu handler, each class served from the install folder).
TEST(InstallRun, BuiltFamilyRegistersTheFileManagerModulesFromTheInstallFolder) {
  SetupTree tree;
  fs::copy_file(fs::path(std::getenv("SUITE_BINARY_DIR")) / "bin" / "regsvr32", tree.Root() / "bin" / "regsvr32",
                fs::copy_options::overwrite_existing);
  const fs::path target = tree.Root() / "apps" / "skydesk";
  ASSERT_NO_FATAL_FAILURE(InstallBuiltFamily(tree, target));

  const std::wstring folder = Wide(target);
  auto server = [](const std::wstring& clsid) {
    return Value((L"CLSID\\" + clsid + L"\\InprocServer32").c_str(), nullptr, HKEY_CLASSES_ROOT);
  };
  const std::wstring explorer = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\";
  // Four overlay identifiers, one a state, each naming a class of the installed skyshellext.
  std::vector<std::wstring> overlays;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (explorer + L"ShellIconOverlayIdentifiers").c_str(), 0, KEY_READ, &key), 0);
  for (DWORD i = 0;; ++i) {
    wchar_t name[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != 0) break;
    const std::wstring clsid = Value((explorer + L"ShellIconOverlayIdentifiers\\" + name).c_str(), nullptr);
    overlays.push_back(server(clsid));
  }
  RegCloseKey(key);
  EXPECT_EQ(overlays, std::vector<std::wstring>(4, folder + L"/skyshellext.so"));
  // The cloud bar's browser helper object.
  const std::wstring bar = L"{FF8EF35D-7990-4DF6-A9E5-F7D548C298AE}";
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, (explorer + L"Browser Helper Objects\\" + bar).c_str(), 0, KEY_READ, &key), 0);
  RegCloseKey(key);
  EXPECT_EQ(server(bar), folder + L"/skybar.so");
}

namespace {

// Runs a program of the install as the user would, with the test tree's environment.
int RunProcess(const fs::path& program, const std::string& arguments) {
  const std::string command = "'" + program.string() + "' " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

// The built family installed, then removed by the uninstaller it carries, run as its own
// process: the file manager's modules are unregistered, the autostart entry, the links and
// the entries that name the install go, and so does the install folder; a folder that a
// link inside leads to keeps its files. Run from a folder that is not an install, it
// removes nothing.
TEST(InstallRun, UninstallerUndoesTheInstallAndRefusesAForeignFolder) {
  SetupTree tree;
  const fs::path target = tree.Root() / "apps" / "skydesk";
  ASSERT_NO_FATAL_FAILURE(InstallBuiltFamily(tree, target));
  ASSERT_TRUE(fs::is_regular_file(target / "uninst"));
  // The autostart box's Run value, as an install from the window writes it.
  CInstallSteps steps;
  steps.clientProgramPath = Wide(target / "skydesk");
  WriteRunValue(steps);
  const fs::path autostart = tree.Root() / "autostart" / "dealercloud-hkcu-Vexacloud.desktop";
  ASSERT_TRUE(fs::exists(autostart));
  const fs::path menu = tree.Programs() / "Vexa安全中心" / "Vexa云盘";
  ASSERT_TRUE(fs::exists(menu / "卸载Vexa云盘.desktop"));
  ASSERT_TRUE(fs::exists(tree.Desktop() / "Vexa云盘.desktop"));
  // The user's own things: a file on the desktop, a folder that a link in the install leads to.
  WriteBytes(tree.Desktop() / "notes.txt", "mine");
  fs::create_directories(tree.Root() / "photos");
  WriteBytes(tree.Root() / "photos" / "a.jpg", "jpg");
  fs::create_directory_symlink(tree.Root() / "photos", target / "photos");

  // From a folder that is no install, nothing happens.
  const fs::path stray = tree.Root() / "downloads";
  fs::create_directories(stray);
  fs::copy_file(target / "uninst", stray / "uninst");
  WriteBytes(stray / "skydesk", "not the client's folder");
  EXPECT_EQ(RunProcess(stray / "uninst", "/S"), 1);
  EXPECT_TRUE(fs::exists(stray / "skydesk"));
  EXPECT_TRUE(fs::exists(target / "skydesk"));
  EXPECT_EQ(ReadLines(tree.RegsvrRecord()).size(), 3u);

  // Without "/S" the user is asked first; a no removes nothing.
  // The question is closed, which says no.
  MessageBoxCloser question;
  EXPECT_EQ(UninstallMain({}, Wide(target / "uninst")), kUninstallCancelled);
  EXPECT_EQ(question.Text(), L"您确定要卸载Vexa云盘吗？\n卸载将删除安装目录中的全部文件。");
  EXPECT_TRUE(fs::exists(target / "skydesk"));
  // Without "/S" and without a display to ask on, nothing is removed.
  {
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
      const char* value = std::getenv(name);
      saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
    EXPECT_EQ(RunProcess(target / "uninst", ""), 2);
    for (const auto& [name, value] : saved)
      if (value) ::setenv(name, value->c_str(), 1);
  }
  EXPECT_TRUE(fs::exists(target / "skydesk"));
  EXPECT_EQ(ReadLines(tree.RegsvrRecord()).size(), 3u);

  ASSERT_EQ(RunProcess(target / "uninst", "/S"), 0);
  const std::string folder = target.string();
  EXPECT_EQ(ReadLines(tree.RegsvrRecord()),
            (std::vector<std::string>{"/s " + folder + "/skyshell.so", "/s " + folder + "/skyshellext.so",
                                      "/s " + folder + "/skybar.so", "/u /s " + folder + "/skyshell.so",
                                      "/u /s " + folder + "/skyshellext.so", "/u /s " + folder + "/skybar.so"}));
  EXPECT_FALSE(fs::exists(autostart));
  EXPECT_EQ(Value(kRunKey, L"Vexacloud", HKEY_CURRENT_USER), L"");
  EXPECT_FALSE(fs::exists(menu));
  EXPECT_FALSE(fs::exists(tree.Programs() / "Vexa安全中心"));
  EXPECT_FALSE(fs::exists(tree.Desktop() / "Vexa云盘.desktop"));
  EXPECT_EQ(ReadBytes(tree.Desktop() / "notes.txt"), "mine");
  EXPECT_EQ(Value(kUninstallKey, L"InstallLocation"), L"");
  EXPECT_EQ(Value(kAppPathsClient, nullptr), L"");
  EXPECT_EQ(Value(kAppPathsOldClient, nullptr), L"");
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(ReadBytes(tree.Root() / "photos" / "a.jpg"), "jpg");

  // Afterwards an Install finds nothing installed.
  InstallRun settings;
  settings.programVersion = L"2.1.0.1";
  CInstallSteps after;
  InitInstallSteps(after, settings);
  EXPECT_EQ(after.installState, kNotInstalled);
}

// A file of the install folder that cannot be removed (here made immutable): the uninstaller
// says so and ends with its own code instead of reporting a clean uninstall.
TEST(InstallRun, UninstallerThatCannotRemoveEveryFileSaysSo) {
  SetupTree tree;
  const fs::path folder = tree.Root() / "apps" / "skydesk";
  WriteBytes(folder / "skydesk", "client");
  WriteBytes(folder / "data" / "stuck.bin", "stuck");
  const std::string stuck = "'" + (folder / "data" / "stuck.bin").string() + "'";
  if (std::system(("chattr +i " + stuck + " 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no immutable files on this file system";
  const int result = UninstallMain({L"/S"}, Wide(folder / "uninst"));
  std::system(("chattr -i " + stuck).c_str());
  EXPECT_EQ(result, kUninstallIncomplete);
  EXPECT_TRUE(fs::exists(folder / "data" / "stuck.bin"));
  EXPECT_FALSE(fs::exists(folder / "skydesk"));
  EXPECT_EQ(UninstallMain({L"/S"}, Wide(folder / "uninst")), kUninstallRefused);  // no client left: no install
}

// The window closed while the start steps ran: the unpack queued behind them finds nobody
// waiting for it (the close let go of the worker's callback first) and writes nothing.
TEST(InstallRun, AnUnpackNobodyWaitsForAnyMoreWritesNothing) {
  Installed run;
  run.Prepare(2);
  CInstallApp app;
  ASSERT_TRUE(app.Init({L"/S", L"/D=" + Wide(run.target)}, win::ProgramPath()));
  ASSERT_EQ(app.PrepareRun(), 0);
  ASSERT_EQ(app.Steps().currentInstallFolder, Wide(run.target));
  ASSERT_TRUE(app.Worker().Start());  // its callback is none, as after a close
  ASSERT_TRUE(app.Worker().Post(kMsgPrepare, kPrepareUnpack));
  ASSERT_TRUE(app.Worker().Post(kMsgQuitWorker));
  app.Worker().Join();
  EXPECT_FALSE(fs::exists(run.target / "skydesk"));
  EXPECT_TRUE(FamilyFiles(run.target).empty());
}
