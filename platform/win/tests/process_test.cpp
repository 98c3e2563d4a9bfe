/*
 * Splits and joins command lines, then starts real child processes and checks their exit codes,
 * waits, termination, environment and folder, and how the process list shows them. Children are
 * started through Start, which turns a command line into a process handle or null; a test waits on
 * the handle before it reads a file the child wrote. The commands are sh and sleep, so both must
 * be on the machine.
 */
#include "win/process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "config_fixture.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace {

// CreateProcessW wants a command line it may write to, so the text is copied and given its ending
// null. The thread handle is closed here; the process handle belongs to the caller. After a null
// result the tests read GetLastError, so nothing that could change it should be added to the
// failure path.
HANDLE Start(const std::wstring& line, LPCWSTR cwd = nullptr, LPVOID env = nullptr, DWORD flags = 0) {
  std::vector<wchar_t> buffer(line.begin(), line.end());
  buffer.push_back(0);
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, buffer.data(), nullptr, nullptr, FALSE, flags, env, cwd, nullptr, &info)) return nullptr;
  CloseHandle(info.hThread);
  return info.hProcess;
}

// Only the first line, without its newline, so what echo wrote compares equal to the plain text. A
// file that cannot be opened gives an empty string.
std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::string s;
  std::getline(in, s);
  return s;
}

TEST(CommandLine, SplitsTheWindowsWay) {
  // Backslashes count only before a quote: a\\b keeps both, \" is a plain quote, and the two in
  // "x\\" become one and let the quote close. Inside quotes "" is one quote character; alone it is
  // an empty argument.
  const std::pair<const wchar_t*, std::vector<std::wstring>> cases[] = {
      {L"prog a b", {L"prog", L"a", L"b"}},
      {L"  \"C:\\Program Files\\x.exe\"  \"two words\" c", {L"C:\\Program Files\\x.exe", L"two words", L"c"}},
      {L"p a\\\\b \\\"q\\\" \"x\\\\\" y", {L"p", L"a\\\\b", L"\"q\"", L"x\\", L"y"}},
      {L"p \"a\"\"b\" \"\"", {L"p", L"a\"b", L""}},
      {L"p ab\"c d\"e", {L"p", L"abc de"}},
      {L"", {}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(win::SplitCommandLine(line), expected) << win::WideToUtf8(line);
  // Arguments that joining must quote or escape: a blank, a quote, a last backslash, nothing at
  // all, and a backslash before a quote.
  const std::vector<std::wstring> args = {L"/bin/prog", L"plain", L"with space", L"q\"uote", L"tail\\", L"", L"a\\\"b"};
  EXPECT_EQ(win::SplitCommandLine(win::JoinCommandLine(args)), args);
}

TEST(Processes, ExitCodesWaitsAndTermination) {
  HANDLE quick = Start(L"/bin/sh -c \"exit 3\"");
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(WaitForSingleObject(quick, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(quick, &code));
  EXPECT_EQ(code, 3u);
  CloseHandle(quick);

  HANDLE slow = Start(L"sleep 30");
  ASSERT_NE(slow, nullptr);
  ASSERT_TRUE(GetExitCodeProcess(slow, &code));
  EXPECT_EQ(code, STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(slow, 0), WAIT_TIMEOUT);
  // A second handle to the same process, with the query right only.
  HANDLE same = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, GetProcessId(slow));
  ASSERT_NE(same, nullptr);
  EXPECT_FALSE(TerminateProcess(same, 1));  // opened without the right
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(TerminateProcess(slow, 7));
  // The end and its code belong to the process, so they show through the handle that did not end
  // it.
  EXPECT_EQ(WaitForSingleObject(same, 10000), WAIT_OBJECT_0);
  ASSERT_TRUE(GetExitCodeProcess(same, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_FALSE(TerminateProcess(slow, 8));  // already ended
  CloseHandle(same);
  CloseHandle(slow);
}

TEST(Processes, MissingProgramsFail) {
  EXPECT_EQ(Start(L"/nonexistent/program arg"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Start(L"no-such-program-anywhere"), nullptr);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

class ProcessFiles : public ConfigTree {};

TEST_F(ProcessFiles, EnvironmentAndFolderReachTheChild) {
  const std::wstring dir = win::Utf8ToWide(root_.string());
  // The literal's own null follows the written one, and the two together end the block.
  const wchar_t env[] = L"GREETING=hello world\0OTHER=1\0";
  // out.txt is a relative name, so it lands in root_ only if the folder reached the child.
  HANDLE h = Start(L"/bin/sh -c \"echo $GREETING > out.txt\"", dir.c_str(), const_cast<wchar_t*>(env),
                   CREATE_UNICODE_ENVIRONMENT);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  CloseHandle(h);
  EXPECT_EQ(ReadText(root_ / "out.txt"), "hello world");
}

TEST_F(ProcessFiles, OtherProcessesCanBeOpenedListedAndEnded) {
  // A grandchild is not our child: it is reached through OpenProcess alone.
  const std::string pidFile = (root_ / "pid").string();
  // $! is the process id of the background sleep, which lives on after the shell ends.
  HANDLE h = Start(L"/bin/sh -c \"sleep 30 & echo $! > " + win::Utf8ToWide(pidFile) + L"\"");
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
  CloseHandle(h);
  const DWORD pid = static_cast<DWORD>(std::stoul(ReadText(pidFile)));
  HANDLE other = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid);
  ASSERT_NE(other, nullptr);
  // The shell's background child may not have started "sleep" yet when the shell ends:
  // until it has, it is still a copy of the shell.
  wchar_t name[MAX_PATH] = {};
  // Gives up after about ten seconds; the check below then shows the last name seen.
  for (int tries = 0; tries < 1000; ++tries) {
    ASSERT_GT(GetModuleBaseNameW(other, nullptr, name, MAX_PATH), 0u);
    if (std::wstring(name) == L"sleep") break;
    Sleep(10);
  }
  EXPECT_EQ(std::wstring(name), L"sleep");

  bool listed = false, self = false;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32W entry{};
  // Process32FirstW requires the size to be set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL ok = Process32FirstW(snap, &entry); ok; ok = Process32NextW(snap, &entry)) {
    listed |= entry.th32ProcessID == pid && std::wstring(entry.szExeFile) == L"sleep";
    self |= entry.th32ProcessID == GetCurrentProcessId() && entry.th32ParentProcessID == static_cast<DWORD>(getppid());
  }
  // Read before CloseHandle, which might change it: the loop must have stopped at the list's end.
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
  CloseHandle(snap);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(self);

  ASSERT_TRUE(TerminateProcess(other, 9));
  EXPECT_EQ(WaitForSingleObject(other, 10000), WAIT_OBJECT_0);
  CloseHandle(other);
}

TEST(Processes, OwnImagePath) {
  wchar_t path[4096];
  ASSERT_GT(GetModuleFileNameExW(GetCurrentProcess(), nullptr, path, 4096), 0u);
  EXPECT_EQ(std::wstring(path), win::ProgramPath());
  // Goes in as the buffer's size in characters and comes back as the path's length without the
  // null.
  DWORD size = 4096;
  ASSERT_TRUE(QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &size));
  EXPECT_EQ(size, win::ProgramPath().size());
  size = 3;
  EXPECT_FALSE(QueryFullProcessImageNameW(GetCurrentProcess(), 0, path, &size));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  DWORD ids[4096], bytes = 0;
  ASSERT_TRUE(EnumProcesses(ids, sizeof ids, &bytes));
  // EnumProcesses reports bytes, hence the division to get the end of the ids.
  EXPECT_NE(std::find(ids, ids + bytes / sizeof(DWORD), GetCurrentProcessId()), ids + bytes / sizeof(DWORD));
}

}  // namespace
