// The start-up objects as the test program's own static initialisation made them, the
// holders' lifetime through exit, the start-up check and the two settings.
#include "startup/static_init.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "../../../platform/win/tests/config_fixture.h"
#include "win/registry.h"
#include "win/user.h"

namespace {

TEST(StaticInit, ClipboardFormatsAreRegisteredBeforeMain) {
  const startup::ClipboardFormats& f = startup::Clipboard();
  const std::pair<WORD, const wchar_t*> formats[] = {
      {f.netDiskItems, L"VexaDestopNetDiskClipBoardKey"}, {f.fileContents, L"FileContents"},
      {f.fileGroupDescriptorW, L"FileGroupDescriptorW"},  {f.preferredDropEffect, L"Preferred DropEffect"},
      {f.urlW, L"UniformResourceLocatorW"},                {f.url, L"UniformResourceLocator"},
      {f.usingDefaultDragImage, L"UsingDefaultDragImage"}, {f.dragSourceHelperFlags, L"DragSourceHelperFlags"}};
  std::set<WORD> distinct;
  for (const auto& [id, name] : formats) {
    EXPECT_GE(id, 0xC000) << "registered: " << std::wstring(name).size();
    EXPECT_EQ(id, RegisterClipboardFormatW(name)) << "the same registration the clipboard code finds";
    distinct.insert(id);
  }
  EXPECT_EQ(distinct.size(), 8u);
}

TEST(StaticInit, HoldersStartEmptyAndLogWritersWithoutFile) {
  for (int i = 0; i < static_cast<int>(startup::Manager::kCount); ++i)
    EXPECT_TRUE(startup::Holder(static_cast<startup::Manager>(i)).Empty()) << i;
  const char line[] = "x";
  for (CLogWriter* log : {&startup::AppLog(), &startup::UpdateModuleLog(), &startup::UpdateLoaderLog(),
                          &startup::PhotoImportLog()})
    EXPECT_EQ(log->WriteRaw(line, 1), 0) << "opened later by its user";
}

// A manager that reports its end on a descriptor.
struct Reporting : startup::CManagedObject {
  static inline int fd = -1;
  static inline int alive = 0;
  char tag = '?';
  Reporting() { ++alive; }
  ~Reporting() override {
    --alive;
    if (fd >= 0) (void)!::write(fd, &tag, 1);
  }
};
struct OtherReporting : Reporting {};

TEST(StaticInit, AHolderMakesItsManagerOnceAndResetDeletesIt) {
  startup::CSingletonHolder holder("test");
  EXPECT_EQ(holder.Peek<Reporting>(), nullptr);
  Reporting* first = holder.Get<Reporting>();
  EXPECT_EQ(holder.Get<Reporting>(), first);
  EXPECT_EQ(Reporting::alive, 1);
  holder.Reset();
  EXPECT_TRUE(holder.Empty());
  EXPECT_EQ(Reporting::alive, 0);
  holder.Get<Reporting>();
}  // the holder's end deletes the second one

TEST(StaticInit, AtExitTheHoldersDeleteTheirManagersLastHolderFirst) {
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipeFds[0]);
    Reporting::fd = pipeFds[1];
    startup::Holder(startup::Manager::CloudCmdGroup).Get<Reporting>()->tag = 'G';
    startup::Holder(startup::Manager::CloudSafeBoxMgr).Get<OtherReporting>()->tag = 'S';
    startup::Holder(startup::Manager::ThumbsMgr).Get<Reporting>()->tag = 'T';
    std::exit(0);  // runs the destructors of the objects made before main
  }
  ::close(pipeFds[1]);
  std::string order;
  char c;
  while (::read(pipeFds[0], &c, 1) == 1) order += c;
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(order, "TSG");
}

TEST(StaticInit, AFailedLibraryCheckShowsItsMessageAndEndsWithCodeZero) {
  static std::wstring shown;
  static int quitCode = -1;
  auto notice = [](const wchar_t* text, const wchar_t* caption) { shown = std::wstring(caption) + L"|" + text; };
  auto quit = [](int code) { quitCode = code; };
  EXPECT_TRUE(startup::RunStartupCheck([] { return true; }, notice, quit));
  EXPECT_TRUE(shown.empty());
  EXPECT_EQ(quitCode, -1);
  EXPECT_FALSE(startup::RunStartupCheck([] { return false; }, notice, quit));
  EXPECT_EQ(shown, L"错误|云盘文件损坏，请卸载后重新安装！");
  EXPECT_EQ(quitCode, 0);
}

class StartupSettings : public ConfigTree {
 protected:
  void Store(const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(SHSetValueW(HKEY_CURRENT_USER, L"Software\\VexaCloudUI\\Settings", name, REG_SZ, value.c_str(),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
              0);
  }
};

TEST_F(StartupSettings, KeyAndSaltComeFromTheSettingsWhenTheyHaveTheirForm) {
  const std::string builtKey = startup::ParamKey();
  const std::wstring builtSalt = startup::SignSalt();
  EXPECT_EQ(builtKey.size(), 8u);
  EXPECT_EQ(builtSalt.size(), 9u);
  Store(L"ParamKey", L"short");
  Store(L"SignSalt", L"far too long a salt");
  EXPECT_EQ(startup::ParamKey(), builtKey);
  EXPECT_EQ(startup::SignSalt(), builtSalt);
  Store(L"ParamKey", L"k3y!K3Y?");
  Store(L"SignSalt", L"salt12345");
  EXPECT_EQ(startup::ParamKey(), "k3y!K3Y?");
  EXPECT_EQ(startup::SignSalt(), L"salt12345");
}

}  // namespace

namespace {

TEST_F(StartupSettings, TheInstalledCrashHandlerDumpsIntoTheClientsDataFolder) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer owns the crash signals in this build";
#endif
  pid_t pid = ::fork();
  if (pid == 0) {
    startup::InstallCrashHandler();
    volatile int* volatile nowhere = nullptr;  // both volatile: the optimiser may neither drop the store nor fold it into a trap
    *nowhere = 1;
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGSEGV) << status;
  bool found = false;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_))
    if (entry.path().filename() == "skydesk.dmp")
      found = entry.path().parent_path().filename() == "VexaCloudUI" && entry.file_size() > 64;
  EXPECT_TRUE(found);
}

}  // namespace
