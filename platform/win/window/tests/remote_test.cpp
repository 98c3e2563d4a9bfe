// The message bus: two processes find each other's windows and exchange WM_COPYDATA,
// posted and registered messages; hung and dying receivers and malformed requests end in
// a clear failure; a send to a window destroyed before it was taken fails at once.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../../tests/child_process.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/remote.h"
#include "win/shellnotify.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"
#include "win/window.h"
#include "win/testing/wait.h"

namespace {

const wchar_t* const kReceiverClass = L"WinBusTest.Receiver";
const wchar_t* const kReceiverTitle = L"Bus receiver";
const wchar_t* const kSenderClass = L"WinBusTest.Sender";

// dwData codes the receiver understands.
enum Code : ULONG_PTR {
  kEcho = 1,        // answers cbData when the bytes are i % 251
  kEmpty = 2,       // answers 1 when the record is empty and lpData null
  kAccount = 3,     // a 64-byte record: 1 when it has the size, else 0
  kHang = 4,        // the receiver is busy until the sender releases it, then answers 7
  kCallBack = 5,    // the receiver sends WM_COPYDATA back to the sender (wParam) before it answers
  kDie = 6,         // the receiver's process ends in the middle of the call
};
constexpr UINT kAdd = WM_USER + 5;      // posted: the receiver posts kAdded with lParam + 1 to wParam
constexpr UINT kAdded = WM_USER + 6;
constexpr UINT kHello = WM_USER + 7;    // the receiver's greeting to the sender's window
constexpr UINT kQuit = WM_USER + 9;

struct SenderLog {
  std::vector<ULONG_PTR> copyData;
  LPARAM added = 0;
  DWORD helloFrom = 0;
};
SenderLog* g_log = nullptr;

LRESULT SenderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_log != nullptr) {
    if (m == WM_COPYDATA) {
      g_log->copyData.push_back(reinterpret_cast<COPYDATASTRUCT*>(l)->dwData);
      return 99;
    }
    if (m == kAdded) g_log->added = l;
    if (m == kHello) g_log->helloFrom = static_cast<DWORD>(l);
  }
  return DefWindowProcW(h, m, w, l);
}

// The hung receiver goes on once the sender has left this file in the bus folder (or after
// 20 s, should the sender be gone).
std::string HangReleasePath() { return std::string(std::getenv("SUITE_RUNTIME_DIR")) + "/hang-release"; }
void WaitForHangRelease() {
  for (int i = 0; i < 4000 && !std::filesystem::exists(HangReleasePath()); ++i) Sleep(5);
}

LRESULT ReceiverProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  static const UINT ping = RegisterWindowMessageW(L"WinBusTest.Ping");
  if (m == ping) return 42;
  if (m == kAdd) {
    PostMessageW(reinterpret_cast<HWND>(w), kAdded, 0, l + 1);
    return 0;
  }
  if (m == kQuit) {
    PostQuitMessage(0);
    return 0;
  }
  if (m != WM_COPYDATA) return DefWindowProcW(h, m, w, l);
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
  const auto* bytes = static_cast<const unsigned char*>(cds->lpData);
  switch (cds->dwData) {
    case kEcho:
      for (DWORD i = 0; i < cds->cbData; ++i)
        if (bytes[i] != i % 251) return -1;
      return static_cast<LRESULT>(cds->cbData);
    case kEmpty: return cds->cbData == 0 && cds->lpData == nullptr ? 1 : 0;
    case kAccount: return cds->cbData == 64 && cds->lpData != nullptr ? 1 : 0;
    case kHang: WaitForHangRelease(); return 7;
    case kCallBack: {
      COPYDATASTRUCT back{77, 0, nullptr};
      DWORD_PTR r = 0;
      SendMessageTimeoutW(reinterpret_cast<HWND>(w), WM_COPYDATA, reinterpret_cast<WPARAM>(h),
                          reinterpret_cast<LPARAM>(&back), SMTO_NORMAL, 5000, &r);
      return static_cast<LRESULT>(r);
    }
    case kDie: _exit(3);
    default: return 0;
  }
}

HWND MakeWindow(const wchar_t* cls, const wchar_t* title, WNDPROC proc) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowExW(0, cls, title, WS_OVERLAPPED, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

// The runtime folder of the test process: one for the life of the process, as a process
// joins the bus once.
// (A plain array, so that it is still there when the exit handler removes the folder.)
char g_busRoot[32];
void RemoveBusRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(g_busRoot, ignored);
}
std::string BusRoot() {
  if (g_busRoot[0] == 0) {
    std::strcpy(g_busRoot, "/tmp/winbus-XXXXXX");
    if (mkdtemp(g_busRoot) != nullptr) std::atexit(RemoveBusRoot);
  }
  return g_busRoot;
}

class BusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = BusRoot();
    setenv("SUITE_RUNTIME_DIR", dir_.c_str(), 1);
    win::EnsureGui();
  }
  void TearDown() override { unsetenv("SUITE_RUNTIME_DIR"); }
  // Joins the bus and makes the window of the sender's class that keeps `log`.
  static HWND JoinWithSender(SenderLog& log, const wchar_t* title) {
    if (!win::StartMessageBus()) return nullptr;
    g_log = &log;
    return MakeWindow(kSenderClass, title, SenderProc);
  }
  std::string dir_;
};

pid_t StartReceiver(const char* test = "Receiver") {
  return testchild::Start(std::string("BusChild.") + test, "WINBUS_CHILD", "1");
}

LRESULT SendCopy(HWND to, HWND from, ULONG_PTR code, const void* data, DWORD size, UINT timeout, DWORD* error) {
  COPYDATASTRUCT cds{code, size, const_cast<void*>(data)};
  DWORD_PTR r = 0;
  SetLastError(ERROR_SUCCESS);
  const LRESULT ok = SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                                         reinterpret_cast<LPARAM>(&cds), SMTO_NORMAL, timeout, &r);
  if (error != nullptr) *error = ok ? ERROR_SUCCESS : GetLastError();
  return ok ? static_cast<LRESULT>(r) : -100;
}

// A child's message loop: until WM_QUIT, or a minute at most.
void RunUntilQuit() {
  MSG m;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < end) {
    if (!PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      Sleep(2);
      continue;
    }
    if (m.message == WM_QUIT) break;
    DispatchMessageW(&m);
  }
}

BOOL CollectWindow(HWND h, LPARAM out) {
  reinterpret_cast<std::vector<HWND>*>(out)->push_back(h);
  return TRUE;
}

// Sends raw bytes to a process's bus socket; true when the server closed without a reply.
bool RefusedWithoutReply(const std::string& socketPath, const std::vector<char>& bytes) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::strncpy(a.sun_path, socketPath.c_str(), sizeof a.sun_path - 1);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return false;
  }
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  shutdown(fd, SHUT_WR);
  char c;
  const ssize_t n = recv(fd, &c, 1, 0);  // the server closes: 0 bytes
  close(fd);
  return n == 0;
}

}  // namespace

TEST_F(BusTest, TwoProcessesFindEachOthersWindowsAndExchangeMessages) {
  SenderLog log;
  HWND sender = JoinWithSender(log, L"Bus sender");
  ASSERT_NE(sender, nullptr);
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/bus").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  pid_t child = StartReceiver();
  testchild::Guard guard{child};
  HWND receiver = nullptr;
  win::testing::PumpUntil([&] { return (receiver = FindWindowW(kReceiverClass, kReceiverTitle)) != nullptr; });
  ASSERT_NE(receiver, nullptr);
  // The receiver found this window by its class and greeted it with its process id.
  win::testing::PumpUntil([&] { return log.helloFrom != 0; });
  EXPECT_EQ(log.helloFrom, static_cast<DWORD>(child));

  // What the other process's window tells of itself; handles are unique across processes.
  EXPECT_NE(receiver, sender);
  EXPECT_TRUE(IsWindow(receiver));
  EXPECT_EQ(FindWindowW(L"winbustest.receiver", nullptr), receiver);  // class names ignore case
  EXPECT_EQ(FindWindowW(kReceiverClass, L"Another title"), nullptr);
  wchar_t text[64];
  EXPECT_EQ(GetClassNameW(receiver, text, 64), 19);
  EXPECT_EQ(std::wstring(text), kReceiverClass);
  EXPECT_EQ(GetWindowTextW(receiver, text, 64), 12);
  EXPECT_EQ(std::wstring(text), kReceiverTitle);
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(receiver, &pid), 0u);
  EXPECT_EQ(pid, static_cast<DWORD>(child));
  RECT rc{};
  EXPECT_TRUE(GetClientRect(receiver, &rc));
  EXPECT_EQ(rc.right, 300);
  std::vector<HWND> all;
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&all));
  EXPECT_NE(std::find(all.begin(), all.end(), receiver), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), sender), all.end());

  // WM_COPYDATA: a copied record, the receiver's reply; empty, short and large records.
  DWORD error = 0;
  std::vector<unsigned char> large(300 * 1024);
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<unsigned char>(i % 251);
  EXPECT_EQ(SendCopy(receiver, sender, kEcho, large.data(), static_cast<DWORD>(large.size()), 5000, &error),
            static_cast<LRESULT>(large.size()));
  EXPECT_EQ(SendCopy(receiver, sender, kEmpty, nullptr, 0, 5000, &error), 1);
  char account[64] = {};
  EXPECT_EQ(SendCopy(receiver, sender, kAccount, account, 64, 5000, &error), 1);
  EXPECT_EQ(SendCopy(receiver, sender, kAccount, account, 10, 5000, &error), 0);  // short: the receiver refuses it
  // A record above the limit, or a size without data, does not leave this process.
  EXPECT_EQ(SendCopy(receiver, sender, kEcho, account, win::kMaxCopyData + 1, 5000, &error), -100);
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
  EXPECT_EQ(SendCopy(receiver, sender, kEcho, nullptr, 8, 5000, &error), -100);
  EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
  // While this thread waits, the receiver's call back to its window is handled.
  EXPECT_EQ(SendCopy(receiver, sender, kCallBack, nullptr, 0, 5000, &error), 99);
  EXPECT_EQ(log.copyData, std::vector<ULONG_PTR>{77});

  // Posting: numbers only; WM_COPYDATA only by sending, pointers not at all.
  EXPECT_FALSE(PostMessageW(receiver, WM_COPYDATA, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
  DWORD_PTR r = 0;
  EXPECT_FALSE(SendMessageTimeoutW(receiver, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"x"), SMTO_NORMAL, 500, &r));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(PostMessageW(receiver, kAdd, reinterpret_cast<WPARAM>(sender), 40));
  win::testing::PumpUntil([&] { return log.added != 0; });
  EXPECT_EQ(log.added, 41);
  // Registered messages travel by name: the numbers of the two processes differ.
  RegisterWindowMessageW(L"WinBusTest.SomethingElse");
  EXPECT_EQ(SendMessageW(receiver, RegisterWindowMessageW(L"WinBusTest.Ping"), 0, 0), 42);

  // Malformed requests are dropped without an answer, and the receiver goes on.
  const std::string socketPath = dir_ + "/bus/p" + std::to_string(child);
  EXPECT_TRUE(RefusedWithoutReply(socketPath, std::vector<char>(10, 'x')));
  std::vector<char> huge(64, 0);
  const uint32_t magic = 0x31534257, op = 4, dataLen = 0xFFFFFFF0u;
  std::memcpy(&huge[0], &magic, 4);
  std::memcpy(&huge[4], &op, 4);
  std::memcpy(&huge[60], &dataLen, 4);
  EXPECT_TRUE(RefusedWithoutReply(socketPath, huge));
  EXPECT_EQ(FindWindowW(kReceiverClass, nullptr), receiver);

  // A hung receiver: it answers only when released, so the call can end only by its
  // 500 ms time-out; its late answer is not taken for the next call's.
  std::filesystem::remove(HangReleasePath());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(SendCopy(receiver, sender, kHang, nullptr, 0, 500, &error), -100);
  const auto waited =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(error, ERROR_TIMEOUT);
  EXPECT_GE(waited, 450);
  std::ofstream(HangReleasePath()).put('1');
  EXPECT_EQ(SendCopy(receiver, sender, kEmpty, nullptr, 0, 20000, &error), 1);
  std::filesystem::remove(HangReleasePath());

  // A receiver that dies in the middle of the call: a clear failure, at once.
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(SendCopy(receiver, sender, kDie, nullptr, 0, 20000, &error), -100);
  EXPECT_EQ(error, ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(10));
  EXPECT_EQ(testchild::Wait(child), 3);
  EXPECT_FALSE(IsWindow(receiver));
  EXPECT_EQ(FindWindowW(kReceiverClass, nullptr), nullptr);
  DestroyWindow(sender);
  g_log = nullptr;
}

// A test's next case moves the runtime folder: joined again, the process answers in the
// bus of the new folder, for the window it made before the move (which the receiver finds
// and greets) and for one made after it, and has left the old folder's bus.
TEST_F(BusTest, AProcessJoinsTheBusOfTheFolderItsRuntimeMovedToWithTheWindowsItHas) {
  SenderLog log;
  HWND before = JoinWithSender(log, L"Made before the move");
  ASSERT_NE(before, nullptr);
  std::string moved = dir_ + "/moved-XXXXXX";
  ASSERT_NE(mkdtemp(moved.data()), nullptr);
  setenv("SUITE_RUNTIME_DIR", moved.c_str(), 1);
  ASSERT_TRUE(win::StartMessageBus());
  const std::string socket = "/bus/p" + std::to_string(getpid());
  EXPECT_TRUE(std::filesystem::exists(moved + socket));
  EXPECT_FALSE(std::filesystem::exists(dir_ + socket)) << "the old folder's bus still lists this process";
  HWND after = MakeWindow(L"WinBusTest.After", L"Made after the move", SenderProc);
  ASSERT_NE(after, nullptr);

  pid_t child = StartReceiver();
  testchild::Guard guard{child};
  EXPECT_TRUE(win::testing::PumpUntil([&] { return log.helloFrom != 0; })) << "the receiver never found the window";
  EXPECT_EQ(log.helloFrom, static_cast<DWORD>(child));
  HWND receiver = FindWindowW(kReceiverClass, kReceiverTitle);
  ASSERT_NE(receiver, nullptr);
  EXPECT_NE(receiver, before);
  EXPECT_NE(receiver, after);
  DWORD error = 0;
  for (HWND mine : {before, after}) {
    log.copyData.clear();
    EXPECT_EQ(SendCopy(receiver, mine, kCallBack, nullptr, 0, 5000, &error), 99) << error;
    EXPECT_EQ(log.copyData, std::vector<ULONG_PTR>{77});
  }
  ASSERT_TRUE(PostMessageW(receiver, kQuit, 0, 0));
  EXPECT_EQ(testchild::Wait(child), 0);
  DestroyWindow(after);
  DestroyWindow(before);
  g_log = nullptr;
}

// The receiver of TwoProcessesFindEachOthersWindows... (started by it).
TEST(BusChild, Receiver) {
  if (std::getenv("WINBUS_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a bus test";
  win::EnsureGui();
  ASSERT_TRUE(win::StartMessageBus());
  HWND receiver = MakeWindow(kReceiverClass, kReceiverTitle, ReceiverProc);
  ASSERT_NE(receiver, nullptr);
  HWND sender = FindWindowW(kSenderClass, nullptr);
  ASSERT_NE(sender, nullptr);
  ASSERT_TRUE(PostMessageW(sender, kHello, 0, static_cast<LPARAM>(getpid())));
  RunUntilQuit();
}

namespace {
constexpr UINT kFolderNote = WM_USER + 20;
constexpr UINT kComputerNote = WM_USER + 21;
const wchar_t* const kWatcherClass = L"WinBusTest.Watcher";

struct Seen {
  UINT msg;
  LONG event;
  std::wstring first, second;
};
std::vector<Seen>* g_seen = nullptr;

std::wstring PathOf(PIDLIST_ABSOLUTE pidl) {
  wchar_t path[MAX_PATH];
  return SHGetPathFromIDListW(pidl, path) ? path : (pidl != nullptr ? L"(virtual)" : L"");
}

LRESULT WatcherProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if ((m == kFolderNote || m == kComputerNote) && g_seen != nullptr) {
    PIDLIST_ABSOLUTE* pidls = nullptr;
    LONG event = 0;
    HANDLE lock = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(w), static_cast<DWORD>(l), &pidls, &event);
    if (lock != nullptr) {
      g_seen->push_back({m, event, PathOf(pidls[0]), PathOf(pidls[1])});
      SHChangeNotification_Unlock(lock);
    }
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST_F(BusTest, ShellChangeNotesReachTheRegisteredWindowsOfAnotherProcess) {
  ASSERT_TRUE(win::StartMessageBus());
  std::vector<Seen> seen;
  g_seen = &seen;
  HWND watcher = MakeWindow(kWatcherClass, L"", WatcherProc);
  const std::wstring base = win::Utf8ToWide(dir_);
  LPITEMIDLIST folder = ILCreateFromPathW((base + L"/watched").c_str());
  LPITEMIDLIST computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
  SHChangeNotifyEntry onFolder{folder, TRUE}, onComputer{computer, FALSE};
  const int sources = SHCNRF_InterruptLevel | SHCNRF_ShellLevel | SHCNRF_NewDelivery;
  const ULONG folderId = SHChangeNotifyRegister(watcher, sources, SHCNE_CREATE | SHCNE_RENAMEITEM, kFolderNote, 1, &onFolder);
  const ULONG computerId = SHChangeNotifyRegister(watcher, sources, SHCNE_UPDATEDIR, kComputerNote, 1, &onComputer);
  ASSERT_NE(folderId, 0u);
  ASSERT_NE(computerId, 0u);

  pid_t child = StartReceiver("Notifier");
  testchild::Guard guard{child};
  // The notifier's last note: each note is delivered before the next one is sent, so once
  // it is here every note before it has come, or never will.
  const std::wstring last = base + L"/watched/last";
  auto lastCame = [&] { return !seen.empty() && seen.back().first == last; };
  EXPECT_TRUE(win::testing::PumpUntil(lastCame));
  EXPECT_EQ(testchild::Wait(child), 0);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].event, SHCNE_CREATE);
  EXPECT_EQ(seen[0].msg, kFolderNote);
  EXPECT_EQ(seen[0].event, SHCNE_CREATE);
  EXPECT_EQ(seen[0].first, base + L"/watched/a.txt");
  EXPECT_EQ(seen[1].event, SHCNE_RENAMEITEM);  // recursive: deep below the folder
  EXPECT_EQ(seen[1].first, base + L"/watched/deep/c");
  EXPECT_EQ(seen[1].second, base + L"/other");
  EXPECT_EQ(seen[2].msg, kComputerNote);
  EXPECT_EQ(seen[2].first, L"(virtual)");

  // After deregistering, a note of this process reaches nobody.
  EXPECT_TRUE(SHChangeNotifyDeregister(folderId));
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, (base + L"/watched/d.txt").c_str(), nullptr);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST | SHCNF_FLUSHNOWAIT, computer, nullptr);
  EXPECT_TRUE(win::testing::PumpUntil([&] { return seen.size() >= 5; }));
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[4].msg, kComputerNote);
  EXPECT_FALSE(SHChangeNotifyDeregister(folderId));
  SHChangeNotifyDeregister(computerId);
  ILFree(folder);
  ILFree(computer);
  DestroyWindow(watcher);
  g_seen = nullptr;
}

// The notifier of ShellChangeNotesReachTheRegisteredWindows... (started by it).
TEST(BusChild, Notifier) {
  if (std::getenv("WINBUS_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a bus test";
  win::EnsureGui();
  ASSERT_TRUE(win::StartMessageBus());
  const std::wstring base = win::Utf8ToWide(std::getenv("SUITE_RUNTIME_DIR"));
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW | SHCNF_FLUSH, (base + L"/watched/a.txt").c_str(), nullptr);
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, (base + L"/elsewhere/b.txt").c_str(), nullptr);  // not watched
  SHChangeNotify(SHCNE_MKDIR, SHCNF_PATHW, (base + L"/watched/e").c_str(), nullptr);  // an event not asked for
  LPITEMIDLIST from = ILCreateFromPathW((base + L"/watched/deep/c").c_str());
  LPITEMIDLIST to = ILCreateFromPathW((base + L"/other").c_str());
  SHChangeNotify(SHCNE_RENAMEITEM, SHCNF_IDLIST, from, to);
  LPITEMIDLIST computer = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &computer), S_OK);
  SHChangeNotify(SHCNE_UPDATEDIR, SHCNF_IDLIST, computer, nullptr);
  // The last note: once the watcher has it, every note before it was delivered.
  SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, (base + L"/watched/last").c_str(), nullptr);
  ILFree(from);
  ILFree(to);
  ILFree(computer);
}

namespace {
const wchar_t* const kHostClass = L"WinBusTest.Host";
constexpr ULONG_PTR kTakeDialog = 33769;  // the record carries the dialog's handle at offset 64
constexpr ULONG_PTR kDropDialog = 33770;
constexpr UINT kMoveHost = WM_USER + 11;  // posted: the host moves to (LOWORD, HIWORD) of lParam

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kQuit) {
    PostQuitMessage(0);
    return 0;
  }
  if (m == kMoveHost) {
    MoveWindow(h, LOWORD(l), HIWORD(l), 300, 200, TRUE);
    return 0;
  }
  if (m != WM_COPYDATA) return DefWindowProcW(h, m, w, l);
  const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(l);
  if (cds->cbData != 72 || cds->lpData == nullptr) return 0;
  uint64_t handle = 0;
  std::memcpy(&handle, static_cast<const char*>(cds->lpData) + 64, 8);
  HWND dialog = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
  if (!IsWindow(dialog)) return 0;
  if (cds->dwData == kTakeDialog) {
    SetParent(dialog, h);  // as the bar's top band takes the client's dialog in
    ShowWindow(dialog, SW_SHOW);
    return 1;
  }
  ShowWindow(dialog, SW_HIDE);
  return 2;
}

// The host process's window, once it is on the bus (null when it did not come).
HWND WaitForHost() {
  HWND host = nullptr;
  win::testing::PumpUntil([&] { return (host = FindWindowW(kHostClass, nullptr)) != nullptr; });
  return host;
}

// The class of the windows this process docks in the host.
const wchar_t* DialogClass() {
  static const wchar_t* const name = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = L"WinBusTest.Dialog";
    RegisterClassW(&wc);
    return wc.lpszClassName;
  }();
  return name;
}
}  // namespace

TEST_F(BusTest, AChildIsDockedInAWindowOfAnotherProcess) {
  ASSERT_TRUE(win::StartMessageBus());
  pid_t child = StartReceiver("Host");
  testchild::Guard guard{child};
  HWND host = WaitForHost();
  ASSERT_NE(host, nullptr);
  RECT area{};
  ASSERT_TRUE(GetClientRect(host, &area));
  EXPECT_EQ(area.right, 300);

  // The client creates its dialog as a child of the host, sized to the host's client area.
  HWND dialog = CreateWindowExW(0, DialogClass(), L"", WS_CHILD, 0, 0, area.right, area.bottom, host, nullptr,
                                nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetParent(dialog), host);
  RECT rc{};
  GetWindowRect(dialog, &rc);
  EXPECT_EQ(rc.left, 10);  // the host's place on the screen
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.right, 310);
  EXPECT_FALSE(IsWindowVisible(dialog));

  // The host takes it in (SetParent and ShowWindow from the other process) ...
  char record[72] = {};
  const uint64_t handle = reinterpret_cast<uintptr_t>(dialog);
  std::memcpy(record + 64, &handle, 8);
  DWORD error = 0;
  EXPECT_EQ(SendCopy(host, nullptr, kTakeDialog, record, 72, 5000, &error), 1);
  EXPECT_TRUE(IsWindowVisible(dialog));
  EXPECT_EQ(GetParent(dialog), host);
  // ... and the client moves it within the host's client area.
  ASSERT_TRUE(MoveWindow(dialog, 4, 2, 200, 30, TRUE));
  GetWindowRect(dialog, &rc);
  EXPECT_EQ(rc.left, 14);
  EXPECT_EQ(rc.top, 22);
  EXPECT_EQ(rc.right, 214);
  EXPECT_EQ(SendCopy(host, nullptr, kDropDialog, record, 72, 5000, &error), 2);
  EXPECT_FALSE(IsWindowVisible(dialog));

  // Taken back into this process, it is an ordinary top-level window again.
  EXPECT_EQ(SetParent(dialog, nullptr), host);
  EXPECT_EQ(GetParent(dialog), nullptr);
  ASSERT_TRUE(PostMessageW(host, kQuit, 0, 0));
  EXPECT_EQ(testchild::Wait(child), 0);
  DestroyWindow(dialog);
}

// A docked child follows its host when the host moves later, whether it was made in the
// host or taken in by it; a child taken back out of the host stays where it is.
TEST_F(BusTest, ADockedChildFollowsItsHostWhenTheHostMoves) {
  ASSERT_TRUE(win::StartMessageBus());
  pid_t child = StartReceiver("Host");
  testchild::Guard guard{child};
  HWND host = WaitForHost();
  ASSERT_NE(host, nullptr);
  auto placeOf = [](HWND h) {
    RECT rc{};
    GetWindowRect(h, &rc);
    return std::make_pair(rc.left, rc.top);
  };
  using Place = std::pair<LONG, LONG>;

  // Taken in by the host (SetParent from its process), then placed in its client area.
  HWND taken = CreateWindowExW(0, DialogClass(), L"", WS_POPUP, 0, 0, 50, 20, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(taken, nullptr);
  char record[72] = {};
  const uint64_t handle = reinterpret_cast<uintptr_t>(taken);
  std::memcpy(record + 64, &handle, 8);
  DWORD error = 0;
  ASSERT_EQ(SendCopy(host, nullptr, kTakeDialog, record, 72, 5000, &error), 1);
  ASSERT_TRUE(MoveWindow(taken, 7, 3, 50, 20, TRUE));
  EXPECT_EQ(placeOf(taken), Place(17, 23));
  // Made in the host.
  HWND made = CreateWindowExW(0, DialogClass(), L"", WS_CHILD, 4, 2, 100, 30, host, nullptr, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(placeOf(made), Place(14, 22));

  ASSERT_TRUE(PostMessageW(host, kMoveHost, 0, MAKELPARAM(200, 150)));
  EXPECT_TRUE(win::testing::PumpUntil([&] { return placeOf(made) == Place(204, 152); }));
  EXPECT_TRUE(win::testing::PumpUntil([&] { return placeOf(taken) == Place(207, 153); }));
  ASSERT_TRUE(PostMessageW(host, kMoveHost, 0, MAKELPARAM(60, 40)));
  EXPECT_TRUE(win::testing::PumpUntil([&] { return placeOf(made) == Place(64, 42) && placeOf(taken) == Place(67, 43); }));
  EXPECT_EQ(GetParent(made), host);

  // Out of the host again: the host's next move leaves it (the host tells the children in
  // the order they came, so the one taken back has had its word once the other moved).
  EXPECT_EQ(SetParent(taken, nullptr), host);
  const Place home = placeOf(taken);
  ASSERT_TRUE(PostMessageW(host, kMoveHost, 0, MAKELPARAM(300, 250)));
  EXPECT_TRUE(win::testing::PumpUntil([&] { return placeOf(made) == Place(304, 252); }));
  EXPECT_EQ(placeOf(taken), home);

  ASSERT_TRUE(PostMessageW(host, kQuit, 0, 0));
  EXPECT_EQ(testchild::Wait(child), 0);
  DestroyWindow(made);
  DestroyWindow(taken);
}

// The host of AChildIsDockedInAWindowOfAnotherProcess (started by it).
TEST(BusChild, Host) {
  if (std::getenv("WINBUS_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a bus test";
  win::EnsureGui();
  ASSERT_TRUE(win::StartMessageBus());
  ASSERT_NE(MakeWindow(kHostClass, L"Host", HostProc), nullptr);
  RunUntilQuit();
}

namespace {
const wchar_t* const kEnderClass = L"WinBusTest.Ender";

// Ends its loop on kQuit, whether posted or sent (answering 5), and the process at once.
LRESULT EnderProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kQuit) {
    PostQuitMessage(0);
    return 5;
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

// The message that ends the receiving process is delivered, and its sender is told so:
// the process's end does not cut off the reply of the request that ended it.
TEST_F(BusTest, AMessageThatEndsTheReceiverIsReportedAsDelivered) {
  ASSERT_TRUE(win::StartMessageBus());
  for (int round = 0; round < 8; ++round) {
    const bool post = round % 2 == 0;
    SCOPED_TRACE(post ? "posted" : "sent");
    pid_t child = StartReceiver("Ender");
    testchild::Guard guard{child};
    HWND ender = nullptr;
    win::testing::PumpUntil([&] { return (ender = FindWindowW(kEnderClass, nullptr)) != nullptr; });
    ASSERT_NE(ender, nullptr);
    SetLastError(ERROR_SUCCESS);
    if (post) {
      EXPECT_TRUE(PostMessageW(ender, kQuit, 0, 0)) << "error " << GetLastError();
    } else {
      DWORD_PTR r = 0;
      EXPECT_TRUE(SendMessageTimeoutW(ender, kQuit, 0, 0, SMTO_NORMAL, 20000, &r)) << "error " << GetLastError();
      EXPECT_EQ(r, 5u);
    }
    EXPECT_EQ(testchild::Wait(child), 0);
  }
}

// The test program's own: tells it that the running test ends the process on purpose.
extern "C" void SuiteTestEndsProcess();

// The receiver of AMessageThatEndsTheReceiver... (started by it): it ends right after its
// loop, as a program whose main window closed.
TEST(BusChild, Ender) {
  if (std::getenv("WINBUS_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a bus test";
  // On one processor the serving thread, woken by the message's end, waits while this
  // thread goes on to end the process, as it would on a loaded machine.
  // (Set before the bus starts: its threads inherit it.)
  const int cpu = sched_getcpu();
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu >= 0 ? cpu : 0, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  win::EnsureGui();
  ASSERT_TRUE(win::StartMessageBus());
  ASSERT_NE(MakeWindow(kEnderClass, L"", EnderProc), nullptr);
  RunUntilQuit();
  SuiteTestEndsProcess();
  std::exit(0);
}

namespace {
const wchar_t* const kCloserClass = L"WinBusTest.Closer";
constexpr UINT kCloseSoon = WM_USER + 30;  // wParam: the sender's window
constexpr UINT kLate = WM_USER + 31;

// On kCloseSoon it tells the sender (kHello) and then takes no messages until one was sent
// to it; it destroys its window without taking that one and ends its loop.
LRESULT CloserProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == kCloseSoon) {
    PostMessageW(reinterpret_cast<HWND>(w), kHello, 0, static_cast<LPARAM>(getpid()));
    win::testing::WaitFor([] { return win::SentMessagesWaiting() == 1; });
    DestroyWindow(h);
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

// A message sent from another process to a window destroyed before it was taken fails at
// once, and the receiving process then ends without waiting for the request it served.
TEST_F(BusTest, ASendToAWindowDestroyedBeforeTakingItFailsAtOnceAndItsProcessEndsPromptly) {
  SenderLog log;
  HWND sender = JoinWithSender(log, L"Closer's sender");
  ASSERT_NE(sender, nullptr);
  pid_t child = StartReceiver("Closer");
  testchild::Guard guard{child};
  HWND closer = nullptr;
  win::testing::PumpUntil([&] { return (closer = FindWindowW(kCloserClass, nullptr)) != nullptr; });
  ASSERT_NE(closer, nullptr);
  ASSERT_TRUE(PostMessageW(closer, kCloseSoon, reinterpret_cast<WPARAM>(sender), 0));
  ASSERT_TRUE(win::testing::PumpUntil([&] { return log.helloFrom != 0; }));  // it holds now

  const auto start = std::chrono::steady_clock::now();
  DWORD_PTR r = 0;
  SetLastError(ERROR_SUCCESS);
  EXPECT_FALSE(SendMessageTimeoutW(closer, kLate, 0, 0, SMTO_NORMAL, 20000, &r));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(testchild::Wait(child), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  DestroyWindow(sender);
  g_log = nullptr;
}

TEST(BusChild, Closer) {
  if (std::getenv("WINBUS_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a bus test";
  win::EnsureGui();
  ASSERT_TRUE(win::StartMessageBus());
  ASSERT_NE(MakeWindow(kCloserClass, L"", CloserProc), nullptr);
  RunUntilQuit();
  SuiteTestEndsProcess();
  std::exit(0);
}
