// Named pipes: instances, busy pipes and waiting, message mode, overlapped transactions,
// cancelling, peers that go away, and a server in another process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "win/error.h"
#include "win/file.h"
#include "win/pipe.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace {

const wchar_t* const kPipe = L"\\\\.\\pipe\\Winpipe_Test_0";

// A runtime folder of the test's own (children inherit it).
class PipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/winpipe-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    setenv("SUITE_RUNTIME_DIR", dir, 1);
  }
  void TearDown() override {
    unsetenv("SUITE_RUNTIME_DIR");
    std::filesystem::remove_all(dir_);
  }

  static HANDLE Server(DWORD instances = 1, DWORD mode = PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE) {
    return CreateNamedPipeW(kPipe, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, mode | PIPE_WAIT, instances, 4096,
                            4096, 0, nullptr);
  }
  static HANDLE Client() {
    return CreateFileW(kPipe, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  }
  // One server instance and a client on it, in message read mode.
  static void Connect(HANDLE& s, HANDLE& c) {
    s = Server();
    ASSERT_NE(s, INVALID_HANDLE_VALUE);
    c = Client();
    ASSERT_NE(c, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(MessageMode(c));
  }
  static bool MessageMode(HANDLE h) {
    DWORD mode = PIPE_READMODE_MESSAGE;
    return SetNamedPipeHandleState(h, &mode, nullptr, nullptr) != FALSE;
  }

  std::string dir_;
};


// Waits (bounded) until the child's pipe exists.
bool WaitForServer() {
  for (int i = 0; i < 500; ++i) {
    if (WaitNamedPipeW(kPipe, 20) || GetLastError() == ERROR_SEM_TIMEOUT) return true;
    Sleep(10);
  }
  return false;
}

std::vector<char> Request(char command, const std::wstring& path) {
  std::vector<char> request(4096, 0);
  request[0] = command;
  const std::u16string units(path.begin(), path.end());
  const int32_t length = static_cast<int32_t>(units.size() * 2);
  std::memcpy(&request[1], &length, 4);
  std::memcpy(&request[5], units.data(), static_cast<size_t>(length));
  return request;
}

}  // namespace

TEST_F(PipeTest, TheFolderIsPrivateAndNamesNeedThePipePrefix) {
  HANDLE s = Server();
  ASSERT_NE(s, INVALID_HANDLE_VALUE);
  struct stat st {};
  ASSERT_EQ(stat((dir_ + "/pipe").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir_ + "/pipe/Winpipe_Test_0").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(CreateNamedPipeW(L"Winpipe_Test_0", PIPE_ACCESS_DUPLEX, 0, 1, 0, 0, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  // One instance allowed: a second is refused.
  EXPECT_EQ(Server(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  CloseHandle(s);
  // The last instance takes the socket with it.
  EXPECT_NE(stat((dir_ + "/pipe/Winpipe_Test_0").c_str(), &st), 0);
  EXPECT_EQ(Client(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(WaitNamedPipeW(kPipe, 10));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(PipeTest, AClientThatCameFirstMakesConnectAnswerConnected) {
  HANDLE s = Server();
  ASSERT_NE(s, INVALID_HANDLE_VALUE);
  HANDLE c = Client();
  ASSERT_NE(c, INVALID_HANDLE_VALUE);
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(ConnectNamedPipe(s, &ov));
  EXPECT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
  // The only instance is taken: the pipe is busy, and waiting for it times out.
  EXPECT_EQ(Client(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);
  EXPECT_FALSE(WaitNamedPipeW(kPipe, 30));
  EXPECT_EQ(GetLastError(), ERROR_SEM_TIMEOUT);

  // After a disconnect a pending overlapped connect is completed by the next client.
  ASSERT_TRUE(DisconnectNamedPipe(s));
  EXPECT_FALSE(ConnectNamedPipe(s, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  DWORD n = 0;
  EXPECT_FALSE(GetOverlappedResult(s, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_IO_INCOMPLETE);
  EXPECT_TRUE(WaitNamedPipeW(kPipe, 1000));
  HANDLE c2 = Client();
  ASSERT_NE(c2, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetOverlappedResult(s, &ov, &n, TRUE));
  // The old client's end is dead.
  char b[4];
  EXPECT_FALSE(ReadFile(c, b, sizeof b, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  for (HANDLE h : {c, c2, s, ov.hEvent}) CloseHandle(h);
}

TEST_F(PipeTest, MessageModeHandsOutALongMessageInPartsWithMoreData) {
  HANDLE s = nullptr, c = nullptr;
  ASSERT_NO_FATAL_FAILURE(Connect(s, c));
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(c, "0123456789", 10, &n, nullptr));
  ASSERT_TRUE(WriteFile(c, "next", 4, &n, nullptr));
  char buf[16] = {};
  EXPECT_FALSE(ReadFile(s, buf, 4, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_EQ(std::string(buf, n), "0123");
  DWORD available = 0, left = 0, peeked = 0;
  ASSERT_TRUE(PeekNamedPipe(s, buf, 2, &peeked, &available, &left));
  EXPECT_EQ(std::string(buf, peeked), "45");  // peeking sees the rest of the message first
  EXPECT_EQ(available, 6u);
  EXPECT_EQ(left, 4u);
  EXPECT_TRUE(ReadFile(s, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "456789");  // the rest, and not a byte of the next message
  EXPECT_TRUE(ReadFile(s, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string(buf, n), "next");

  // A write above the message limit fails as a whole; nothing arrives.
  std::vector<char> huge(kMaxPipeMessage + 1, 'x');
  EXPECT_FALSE(WriteFile(c, huge.data(), static_cast<DWORD>(huge.size()), &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // Transactions need message read mode.
  DWORD byteMode = PIPE_READMODE_BYTE;
  ASSERT_TRUE(SetNamedPipeHandleState(c, &byteMode, nullptr, nullptr));
  EXPECT_FALSE(TransactNamedPipe(c, buf, 1, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BAD_PIPE);
  CloseHandle(c);
  CloseHandle(s);
}

TEST_F(PipeTest, APendingTransactionEndsByCancelOrByThePeerGoingAway) {
  HANDLE s = nullptr, c = nullptr;
  ASSERT_NO_FATAL_FAILURE(Connect(s, c));
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<char> request(4096, 7), reply(4096, 0);
  DWORD n = 0;
  // The server never answers: the caller's wait times out, and CancelIo ends the operation.
  EXPECT_FALSE(TransactNamedPipe(c, request.data(), 4096, reply.data(), 4096, &n, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 50), WAIT_TIMEOUT);
  ASSERT_TRUE(CancelIo(c));
  EXPECT_FALSE(GetOverlappedResult(c, &ov, &n, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_OPERATION_ABORTED);
  EXPECT_EQ(WaitForSingleObject(ov.hEvent, 0), WAIT_OBJECT_0);

  // The request arrived whole; then the server goes away while the next one waits.
  ASSERT_TRUE(ReadFile(s, reply.data(), 4096, &n, nullptr));
  EXPECT_EQ(n, 4096u);
  EXPECT_FALSE(TransactNamedPipe(c, request.data(), 4096, reply.data(), 4096, &n, &ov));
  EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
  CloseHandle(s);
  EXPECT_FALSE(GetOverlappedResult(c, &ov, &n, TRUE));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  EXPECT_FALSE(WriteFile(c, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NO_DATA);
  CloseHandle(c);
  CloseHandle(ov.hEvent);
}

// The name's last instance closing on one thread while another makes a new instance: the
// new one is made (over the old socket's teardown, which would otherwise look like a
// server of another process holding the name) and takes clients.
TEST_F(PipeTest, AnInstanceMadeWhileTheLastOneClosesElsewhereIsMade) {
  HANDLE go = CreateEventW(nullptr, FALSE, FALSE, nullptr), closed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  std::atomic<HANDLE> old{INVALID_HANDLE_VALUE};
  std::atomic<bool> quit{false};
  std::thread closer([&] {
    while (WaitForSingleObject(go, INFINITE) == WAIT_OBJECT_0 && !quit) {
      CloseHandle(old.exchange(INVALID_HANDLE_VALUE));
      SetEvent(closed);
    }
  });
  int refused = 0;
  for (int round = 0; round < 300; ++round) {
    old = Server(PIPE_UNLIMITED_INSTANCES);
    ASSERT_NE(old.load(), INVALID_HANDLE_VALUE);
    SetEvent(go);
    HANDLE fresh = Server(PIPE_UNLIMITED_INSTANCES);
    if (fresh == INVALID_HANDLE_VALUE) ++refused;
    ASSERT_EQ(WaitForSingleObject(closed, 10000), WAIT_OBJECT_0);
    if (fresh == INVALID_HANDLE_VALUE) continue;
    HANDLE client = Client();
    EXPECT_NE(client, INVALID_HANDLE_VALUE) << "round " << round;
    if (client != INVALID_HANDLE_VALUE) CloseHandle(client);
    CloseHandle(fresh);
  }
  quit = true;
  SetEvent(go);
  closer.join();
  EXPECT_EQ(refused, 0);
  CloseHandle(go);
  CloseHandle(closed);
}

// A client that tries while the server makes its one instance finds no pipe or takes that
// instance; it is never told the pipe is busy (the name took clients before it had one).
TEST_F(PipeTest, AClientArrivingWhileTheFirstInstanceIsMadeIsNotToldThePipeIsBusy) {
  // The window is a few instructions wide: many rounds, for two seconds at most.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  for (int round = 0; round < 20000 && std::chrono::steady_clock::now() < end; ++round) {
    std::atomic<bool> go{false}, made{false};
    DWORD busyAt = 0;
    HANDLE taken = INVALID_HANDLE_VALUE;
    // Tries until it has the instance; once the server has its handle, one more try must take it.
    std::thread client([&] {
      while (!go) std::this_thread::yield();
      for (DWORD attempt = 1; taken == INVALID_HANDLE_VALUE; ++attempt) {
        const bool last = made;
        taken = Client();
        if (taken == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PIPE_BUSY) {
          busyAt = attempt;
          return;
        }
        if (last) return;
      }
    });
    go = true;
    HANDLE server = Server();
    made = true;
    client.join();
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    EXPECT_EQ(busyAt, 0u) << "round " << round << ": told busy by a server with a free instance";
    EXPECT_NE(taken, INVALID_HANDLE_VALUE) << "round " << round;
    if (taken != INVALID_HANDLE_VALUE) CloseHandle(taken);
    CloseHandle(server);
    if (busyAt != 0) break;
  }
}

TEST_F(PipeTest, ClientsOfAServerInAnotherProcessWaitForTheBusyPipeAndTradeRequestsForReplies) {
  pid_t child = testchild::Start("PipeChild.Server", "WINPIPE_CHILD", "serve");
  testchild::Guard guard{child};
  ASSERT_TRUE(WaitForServer());
  // Another process serves the name: this one may not add instances.
  EXPECT_EQ(Server(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

  HANDLE first = Client();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  // The server's single instance is taken: the next client is told the pipe is busy.
  EXPECT_EQ(Client(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PIPE_BUSY);

  auto transact = [](HANDLE pipe, const std::vector<char>& request, std::vector<char>& reply) -> DWORD {
    OVERLAPPED ov{};
    ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD n = 0;
    if (!TransactNamedPipe(pipe, const_cast<char*>(request.data()), static_cast<DWORD>(request.size()), reply.data(),
                           static_cast<DWORD>(reply.size()), &n, &ov)) {
      EXPECT_EQ(GetLastError(), ERROR_IO_PENDING);
      EXPECT_EQ(WaitForSingleObject(ov.hEvent, 5000), WAIT_OBJECT_0);
      EXPECT_TRUE(GetOverlappedResult(pipe, &ov, &n, FALSE));
    }
    CloseHandle(ov.hEvent);
    return n;
  };

  std::vector<char> reply(4096, 0);
  ASSERT_TRUE(MessageMode(first));
  EXPECT_EQ(transact(first, Request(0, L"/sync/a.txt"), reply), 5u);
  EXPECT_EQ(reply[0], 0);
  int32_t state = 0;
  std::memcpy(&state, &reply[1], 4);
  EXPECT_EQ(state, 11);  // the server answers the path's length in units
  CloseHandle(first);

  // The server reconnects: a waiting client gets the instance.
  ASSERT_TRUE(WaitNamedPipeW(kPipe, 5000));
  HANDLE second = Client();
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(MessageMode(second));
  // An over-long request is refused by the server with its failure byte.
  std::vector<char> tooLong(6000, 1);
  EXPECT_EQ(transact(second, tooLong, reply), 1u);
  EXPECT_EQ(reply[0], 2);
  CloseHandle(second);

  // The third client's request makes the server die before it answers.
  ASSERT_TRUE(WaitNamedPipeW(kPipe, 5000));
  HANDLE third = Client();
  ASSERT_NE(third, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(MessageMode(third));
  DWORD n = 0;
  EXPECT_FALSE(TransactNamedPipe(third, Request(9, L"die").data(), 4096, reply.data(), 4096, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_BROKEN_PIPE);
  CloseHandle(third);
  EXPECT_EQ(testchild::Wait(child), 0);
}

// The server of ClientsOfAServerInAnotherProcess... (started by it): one instance, one
// request per connection, as the file-status server works.
TEST(PipeChild, Server) {
  if (std::getenv("WINPIPE_CHILD") == nullptr) GTEST_SKIP() << "runs only as the child of a pipe test";
  HANDLE pipe = CreateNamedPipeW(kPipe, PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int served = 0; served < 3; ++served) {
    if (!ConnectNamedPipe(pipe, &ov)) {
      if (GetLastError() == ERROR_IO_PENDING) {
        ASSERT_EQ(WaitForSingleObject(ov.hEvent, 20000), WAIT_OBJECT_0);
      } else {
        ASSERT_EQ(GetLastError(), ERROR_PIPE_CONNECTED);
      }
    }
    std::vector<char> request(4096);
    DWORD n = 0;
    std::vector<char> reply = {2};  // failure byte
    if (ReadFile(pipe, request.data(), 4096, &n, nullptr) && n >= 5) {
      if (request[0] == 9) _exit(0);  // dies in the middle of the exchange
      int32_t length = 0;
      std::memcpy(&length, &request[1], 4);
      reply = {0, static_cast<char>(length / 2), 0, 0, 0};
    }
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(pipe, reply.data(), static_cast<DWORD>(reply.size()), &written, nullptr));
    FlushFileBuffers(pipe);
    // Wait for the client to close before dropping it, so that it reads the reply.
    char rest[1];
    ReadFile(pipe, rest, 1, &n, nullptr);
    DisconnectNamedPipe(pipe);
  }
  CloseHandle(pipe);
}
