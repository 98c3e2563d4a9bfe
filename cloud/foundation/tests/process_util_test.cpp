#include "foundation/process_util.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/path_util.h"
#include "temp_folder.h"
#include "win/process.h"
#include "win/sync.h"
#include "win/text.h"

namespace fs = std::filesystem;

namespace {

TEST(ProcessUtil, RunHiddenProcessWaitsForTheExitCode) {
  EXPECT_TRUE(RunHiddenProcess(L"/bin/sh -c \"exit 0\"", true));
  EXPECT_FALSE(RunHiddenProcess(L"/bin/sh -c \"exit 1\"", true));
  EXPECT_TRUE(RunHiddenProcess(L"/bin/true", false));
  EXPECT_FALSE(RunHiddenProcess(L"/nonexistent/program", true));
}

TEST(ProcessUtil, OwnProcessFacts) {
  wchar_t path[4096];
  ASSERT_TRUE(GetProcessImagePathById(GetCurrentProcessId(), path, 4096));
  EXPECT_EQ(CString(path), GetModuleFilePath());
  EXPECT_FALSE(GetProcessImagePathById(4, path, 4096));
  EXPECT_EQ(GetProcessImageName(GetCurrentProcessId()), GetFileNameWithExt(GetModuleFilePath()));
  EXPECT_TRUE(IsProcessRunning(GetFileNameWithExt(GetModuleFilePath())));
  EXPECT_FALSE(IsProcessRunning(L"no-such-program.exe"));
  EXPECT_FALSE(IsParentExplorer(GetCurrentProcessId()));
  EXPECT_TRUE(IsVistaOrLater());
  EXPECT_FALSE(IsWow64());
}

TEST(ProcessUtil, KillsOnlyOtherProcessesOfTheSameExecutable) {
  TempFolder tmp;
  // Two copies of one program in different places: only the named file's processes end.
  const fs::path mine = tmp.Path("worker"), other = tmp.Path("elsewhere/worker");
  fs::create_directories(other.parent_path());
  fs::copy_file("/bin/sleep", mine);
  fs::copy_file("/bin/sleep", other);
  auto start = [](const fs::path& exe) {
    std::wstring line = win::Utf8ToWide("\"" + exe.string() + "\" 30");
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    PROCESS_INFORMATION info{};
    EXPECT_TRUE(CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    CloseHandle(info.hThread);
    return info.hProcess;
  };
  HANDLE a = start(mine), b = start(mine), c = start(other);
  EXPECT_TRUE(KillProcessesByName(CString(mine.wstring().c_str()), 5));
  for (HANDLE h : {a, b}) {
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    EXPECT_EQ(code, 5u);
  }
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_TIMEOUT);
  // A bare name means the file beside this program, which is neither of them.
  EXPECT_FALSE(KillProcessesByName(L"worker", 5));
  EXPECT_EQ(WaitForSingleObject(c, 0), WAIT_TIMEOUT);
  TerminateProcess(c, 0);
  for (HANDLE h : {a, b, c}) CloseHandle(h);
}

TEST(ProcessUtil, AProcessStartedByTheFileManagerHasTheExplorerAsParent) {
  // A shell copied under each name starts a child and hands its id back through a pipe.
  struct Case {
    const char* parentName;
    bool explorer;
  };
  for (const Case& c : {Case{"explorer", true}, Case{"Explorer.exe", true}, Case{"EXPLORER", true},
                        Case{"explorer.sh", false}, Case{"file-explorer", false}}) {
    SCOPED_TRACE(c.parentName);
    TempFolder tmp;
    const fs::path shell = tmp.Path(c.parentName), fifo = tmp.Path("child-id");
    fs::copy_file("/bin/sh", shell);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::wstring line = win::Utf8ToWide("\"" + shell.string() + "\" -c \"sleep 30 & echo $! > '" + fifo.string() +
                                        "'; wait\"");
    std::vector<wchar_t> buffer(line.begin(), line.end());
    buffer.push_back(0);
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
    CloseHandle(info.hThread);
    DWORD child = 0;
    {
      std::ifstream in(fifo);  // opens once the shell writes
      in >> child;
    }
    ASSERT_NE(child, 0u);
    EXPECT_EQ(IsParentExplorer(child), c.explorer);
    kill(static_cast<pid_t>(child), SIGTERM);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
  }
}

// Runs in a private copy of this test program (see below): asks to end every process
// of its own executable, which must spare the caller.
TEST(ProcessUtilChild, DISABLED_KillOwnExecutable) {
  EXPECT_FALSE(KillProcessesByName(GetModuleFilePath(), 1));
}

TEST(ProcessUtil, NeverEndsTheCallingProcess) {
  // A copy of the test program, so that the request cannot reach other test
  // programs that run from the build folder at the same time.
  TempFolder tmp;
  const fs::path copy = tmp.Path("self-copy");
  fs::copy_file(win::WideToUtf8(GetModuleFilePath().GetString()), copy);
  fs::permissions(copy, fs::perms::owner_all);
  std::wstring line = win::Utf8ToWide("\"" + copy.string() +
                                      "\" --gtest_also_run_disabled_tests --gtest_filter=ProcessUtilChild.*");
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  CloseHandle(info.hThread);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, 0u);  // it ran to the end and its check held
  CloseHandle(info.hProcess);
}

TEST(ProcessUtil, ThreadNamesAndSystemLibraries) {
  SetThreadName("a-rather-long-worker-name");
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  EXPECT_STREQ(name, "a-rather-long-w");
  CSystemLibrary z(L"libz.so.1");
  EXPECT_NE(z.Get(), nullptr);
  void* old = nullptr;
  EXPECT_FALSE(z.DisableFsRedirection(&old));
  z.Free();
  EXPECT_EQ(z.Get(), nullptr);
}

TEST(ProcessUtil, PlantedLibrariesBesideTheProgram) {
  // The test program's folder holds no library named after it.
  EXPECT_TRUE(CheckProgramFolderLibraries());
  const CString planted = GetModuleSiblingPath(GetProgramBaseName() + L"-helper.so");
  std::ofstream(fs::path(planted.GetString())) << "x";
  EXPECT_FALSE(CheckProgramFolderLibraries());
  fs::remove(fs::path(planted.GetString()));
}

}  // namespace
