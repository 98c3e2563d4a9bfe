// The connection front as peers meet it: names as they are sent, request heads that lie
// about their length, idle and slow connections, and many idle connections at once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "api_client.h"

namespace cloudservice::testing {
namespace {

using Clock = std::chrono::steady_clock;

// A loopback connection to the server; -1 on failure. Non-blocking when asked.
int Connect(int port, bool nonBlocking = false) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::string& data) {
  for (size_t off = 0; off < data.size();) {
    ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the server closes the connection or the bound passes; what arrived, and whether
// it was closed.
struct Received {
  std::string bytes;
  bool closed = false;
  double seconds = 0;
};
Received ReadUntilClosed(int fd, std::chrono::milliseconds bound) {
  Received r;
  auto start = Clock::now();
  auto deadline = start + bound;
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (::poll(&p, 1, std::max(left, 1)) <= 0) continue;
    char buffer[4096];
    ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      r.closed = true;
      break;
    }
    r.bytes.append(buffer, static_cast<size_t>(n));
  }
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return r;
}

// The descriptors this process may open, raised towards the hard limit; the new soft limit.
rlim_t RaiseFileLimit(rlim_t wanted) {
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  if (files.rlim_cur < wanted) {
    files.rlim_cur = std::min(wanted, files.rlim_max);
    setrlimit(RLIMIT_NOFILE, &files);
    getrlimit(RLIMIT_NOFILE, &files);
  }
  return files.rlim_cur;
}

class FrontTest : public ::testing::Test {
 protected:
  void Start(ServerOptions options = {}) {
    server = std::make_unique<CloudServer>(options);
    ASSERT_TRUE(server->running());
    auto account = server->CreateAccount("20001", "pw");
    api = std::make_unique<ApiClient>(*server);
    ASSERT_TRUE(api->Login(account));
  }

  // An upload address request for a file whose content the service already holds: the file is
  // placed at once under the name (instant upload). Answers the reply's errno.
  std::string PlaceHeldFile(const std::string& fname, const std::string& data) {
    std::string fhash = ContentHash(data), fsize = std::to_string(data.size());
    Pairs cookie{{"fname", fname}, {"fsize", fsize}, {"fhash", fhash}, {"fctime", "1"}, {"fmtime", "2"}, {"fattr", "32"},
                 {"is_createdir", "1"}, {"fsum", FileSum(api->qid, fhash, fname, fsize, server->signSecret())}};
    return api->Call("Sync.getAddrV4", cookie).Errno();
  }

  std::set<std::string> List(const std::string& folder) {
    auto r = api->Call("File.getNodeList", {{"path", folder}});
    std::set<std::string> names;
    for (size_t at = r.body.find("<file_info"); at != std::string::npos; at = r.body.find("<file_info", at + 1)) {
      names.insert(XmlAttr(r.body.substr(at), "file_info", "fname"));
    }
    return names;
  }

  std::unique_ptr<CloudServer> server;
  std::unique_ptr<ApiClient> api;
};

// Cookie values were URL-decoded twice (once by the HTTP parser, once by the service): "+"
// became a blank, "%41" became "A", and ";" split the value, so such names failed or were
// renamed. Every printable ASCII character and Chinese text now arrives as it was sent.
TEST_F(FrontTest, NamesWithEveryPrintableCharacterAndChineseUploadAndListBackExactly) {
  Start();
  // The empty file is held by every service; its address request places it under the name.
  std::set<std::string> expected;
  const std::string forbidden = "\\:*?\"<>|";
  for (int c = 0x20; c < 0x7F; ++c) {
    if (c == '/') continue;  // the path separator
    char hex[3];
    std::snprintf(hex, sizeof(hex), "%02X", c);
    std::string name = "/names/n" + std::string(hex) + "_" + static_cast<char>(c) + "_.txt";
    std::string result = PlaceHeldFile(name, "");
    if (forbidden.find(static_cast<char>(c)) != std::string::npos) {
      EXPECT_EQ(result, "3022") << name;
    } else {
      EXPECT_EQ(result, "0") << name;
      expected.insert(name);
    }
  }
  for (const std::string name : {"/names/a+b;c%41d%2541 e.txt", "/names/中文 文件名（副本）.txt", "/names/%", "/names/+",
                                 "/names/;", "/names/==", "/names/%zz%4"}) {
    EXPECT_EQ(PlaceHeldFile(name, ""), "0") << name;
    expected.insert(name);
  }
  EXPECT_EQ(List("/names/"), expected);
}

// A name that is not UTF-8 used to be stored and echoed in a document that declares UTF-8.
TEST_F(FrontTest, NamesThatAreNotUtf8AreRefused) {
  Start();
  for (const std::string name : {"/a\xFF.txt", "/\xC0\xAF.txt", "/\xED\xA0\x80.txt", "/\xE4\xB8.txt", "/ok\x80", "/\xF5\x80\x80\x80"}) {
    EXPECT_EQ(PlaceHeldFile(name, ""), "3022") << name;
    EXPECT_EQ(api->Call("File.createDir", {{"fname", name + "/"}}).Errno(), "3022") << name;
  }
  EXPECT_TRUE(List("/").empty());
}

// A bad, negative or huge Content-Length used to leave the connection waiting for a body that
// never came (a minute of silence); it is now answered at once and the connection closed.
TEST_F(FrontTest, BadContentLengthIsAnsweredAtOnce) {
  Start(ServerOptions{.maxFileSize = 1 << 20});
  struct Case {
    const char* lengthHeaders;
    const char* status;
  };
  const Case cases[] = {
      {"Content-Length: -1\r\n", "400"},
      {"Content-Length: abc\r\n", "400"},
      {"Content-Length: 12x\r\n", "400"},
      {"Content-Length: \r\n", "400"},
      {"Content-Length: +5\r\n", "400"},
      {"Content-Length: 5\r\nContent-Length: 6\r\n", "400"},
      {"Content-Length: 99999999999999999999999999\r\n", "413"},
      {"Content-Length: 9223372036854775807\r\n", "413"},
      {"Content-Length: 18874369\r\n", "413"},  // 1 MiB + 16 MiB + 1: beyond the largest upload
  };
  std::string target = "/intf.php?" + ApiQuery("File.createDir", api->qid, server->signSecret());
  for (const Case& c : cases) {
    int fd = Connect(server->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, "POST " + target + " HTTP/1.1\r\nHost: x\r\n" + c.lengthHeaders + "\r\n"));
    Received r = ReadUntilClosed(fd, std::chrono::seconds(20));
    ::close(fd);
    EXPECT_TRUE(r.closed) << c.lengthHeaders;
    EXPECT_EQ(r.bytes.substr(0, 12), std::string("HTTP/1.1 ") + c.status) << c.lengthHeaders;
    EXPECT_LT(r.seconds, 10) << c.lengthHeaders;
  }
  // Agreeing duplicates and leading zeros are one valid length.
  int fd = Connect(server->port());
  ASSERT_TRUE(SendAll(fd, "POST /passport/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 005\r\nContent-Length: 005\r\nConnection: close\r\n\r\nqid=1"));
  Received ok = ReadUntilClosed(fd, std::chrono::seconds(20));
  ::close(fd);
  EXPECT_EQ(ok.bytes.substr(0, 12), "HTTP/1.1 200");
  EXPECT_EQ(api->Call("File.getVersion").Errno(), "0");
}

// Requests sent back to back in one write, each with its body: every one is read from what
// the one before it left in the buffer, and answered in order.
TEST_F(FrontTest, RequestsSentTogetherWithTheirBodiesAreAllServed) {
  Start();
  const std::string body(3000, 'q');  // a body behind each head, in the same buffer
  auto request = [&](bool last) {
    return "POST /passport/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
           "Content-Length: " + std::to_string(body.size() + 6) + "\r\n" + (last ? "Connection: close\r\n" : "") +
           "\r\nqid=1&" + body;
  };
  int fd = Connect(server->port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, request(false) + request(false) + request(true)));
  Received r = ReadUntilClosed(fd, std::chrono::seconds(20));
  ::close(fd);
  EXPECT_TRUE(r.closed);
  size_t answers = 0;
  for (size_t at = r.bytes.find("HTTP/1.1 "); at != std::string::npos; at = r.bytes.find("HTTP/1.1 ", at + 1)) {
    EXPECT_EQ(r.bytes.substr(at, 12), "HTTP/1.1 200");
    ++answers;
  }
  EXPECT_EQ(answers, 3u);
}

// What one read finds once bytes are there (empty when none came within the bound).
std::string ReadOnce(int fd, std::chrono::milliseconds bound) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(bound.count())) <= 0) return {};
  char buffer[65536];
  const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// The service holds a reply's head to send it with the body; a "100 Continue", which the
// client waits for before it sends its body, is not held, and the reply after the body
// arrives whole and alone.
TEST_F(FrontTest, AnInterimContinueIsNotHeldBackAndTheReplyAfterItArrivesWhole) {
  Start();
  int fd = Connect(server->port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, "POST /passport/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                          "Content-Length: 5\r\nExpect: 100-continue\r\n\r\n"));
  const std::string interim = ReadOnce(fd, std::chrono::seconds(10));
  EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
  ASSERT_TRUE(SendAll(fd, "qid=1"));
  std::string reply;
  size_t headEnd = std::string::npos, whole = 0;
  for (std::string more; (more = ReadOnce(fd, std::chrono::seconds(10))).size() > 0;) {
    reply += more;
    headEnd = reply.find("\r\n\r\n");
    const size_t length = reply.find("Content-Length: ");
    if (headEnd != std::string::npos && length < headEnd) whole = headEnd + 4 + std::stoul(reply.substr(length + 16));
    if (whole && reply.size() >= whole) break;
  }
  ::close(fd);
  EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 200") << reply;
  ASSERT_NE(headEnd, std::string::npos) << reply;
  EXPECT_GT(whole, headEnd + 4) << reply;  // a body came with it
  EXPECT_EQ(reply.size(), whole) << reply;
}

// Idle connections, connections that stop in the middle of a request head and kept-alive
// connections without a next request are closed after their time; a request on a kept-alive
// connection within its time is served.
TEST_F(FrontTest, IdleAndSlowConnectionsTimeOut) {
  Start(ServerOptions{.idleTimeoutSeconds = 1, .headTimeoutSeconds = 1});
  int idle = Connect(server->port());
  int slow = Connect(server->port());
  int trickle = Connect(server->port());
  int kept = Connect(server->port());
  ASSERT_TRUE(idle >= 0 && slow >= 0 && trickle >= 0 && kept >= 0);
  ASSERT_TRUE(SendAll(slow, "GET /intf.php?method=File.getVersion HTTP/1.1\r\nHost: x\r\n"));
  ASSERT_TRUE(SendAll(kept, "GET /speedtest.css HTTP/1.1\r\nHost: x\r\n\r\n"));
  // A head sent a byte at a time stays open no longer than the head time, however busy it is.
  const std::string head = "GET /speedtest.css HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(200, 'z');
  auto start = Clock::now();
  bool trickleClosed = false;
  for (char ch : head) {
    if (!SendAll(trickle, std::string(1, ch))) {
      trickleClosed = true;
      break;
    }
    pollfd p{trickle, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char b;
      if (::recv(trickle, &b, 1, 0) <= 0) {
        trickleClosed = true;
        break;
      }
    }
  }
  double trickleSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_TRUE(trickleClosed);
  EXPECT_LT(trickleSeconds, 8.0);
  for (int fd : {idle, slow, kept}) {
    Received r = ReadUntilClosed(fd, std::chrono::seconds(15));
    EXPECT_TRUE(r.closed);
    if (fd == kept) {
      EXPECT_EQ(r.bytes.substr(0, 12), "HTTP/1.1 200");
    } else {
      EXPECT_TRUE(r.bytes.empty());
    }
  }
  for (int fd : {idle, slow, trickle, kept}) ::close(fd);
  EXPECT_EQ(api->Call("File.getVersion").Errno(), "0") << "a fresh connection is served";
}

// The start of a next head that came with the request before it runs on the head time, not
// the idle time: a peer cannot hold a connection for the idle time by sending a head's first
// bytes behind each request.
TEST_F(FrontTest, AHeadBegunBehindTheLastRequestEndsWithinTheHeadTime) {
  Start(ServerOptions{.idleTimeoutSeconds = 6, .headTimeoutSeconds = 1});
  for (const bool sameWrite : {true, false}) {
    int fd = Connect(server->port());
    ASSERT_GE(fd, 0);
    const std::string first = "GET /speedtest.css HTTP/1.1\r\nHost: x\r\n\r\n", partial = "GET /speedtest.css HTTP/1.1\r\nHo";
    ASSERT_TRUE(SendAll(fd, sameWrite ? first + partial : first));
    if (!sameWrite) {
      ASSERT_TRUE(SendAll(fd, partial));  // while the reply goes out
    }
    Received r = ReadUntilClosed(fd, std::chrono::seconds(15));
    ::close(fd);
    EXPECT_EQ(r.bytes.substr(0, 12), "HTTP/1.1 200") << sameWrite;
    EXPECT_TRUE(r.closed) << sameWrite;
    EXPECT_LT(r.seconds, 4.0) << sameWrite;
  }
}

// The program used to leave its signal and stdin watchers running detached, and both called
// into the server after main() had destroyed it. Stopping with requests in flight (a held
// change poll, a half-sent head, idle connections) now ends with a clean exit every time.
TEST_F(FrontTest, StopsCleanlyWithRequestsInFlight) {
  for (int round = 0; round < 3; ++round) {
    Start();
    std::vector<int> fds;
    for (int i = 0; i < 20; ++i) fds.push_back(Connect(server->port()));
    ASSERT_TRUE(SendAll(fds[0], "GET /speedtest.css HTTP/1.1\r\n"));
    std::string poll = "GET /ClientPush/poll?qid=" + api->qid + "&devid=d&ver=999999 HTTP/1.1\r\nHost: x\r\nCookie: token=" +
                       api->token + "\r\n\r\n";
    ASSERT_TRUE(SendAll(fds[1], poll));
    // The poll is being held by a worker once a fresh request is answered after it.
    EXPECT_EQ(api->Call("File.getVersion").Errno(), "0");
    server->Stop();
    EXPECT_EQ(server->exitStatus(), 0) << "round " << round;
    for (int fd : fds) ::close(fd);
  }
}

// With a thread per connection, a hundred idle connections held a real request for half a
// minute and ten thousand starved it. Idle and half-sent connections now take no worker.
TEST_F(FrontTest, RealRequestIsServedWhileTenThousandIdleConnectionsAreOpen) {
  constexpr int kIdle = 10000;
  constexpr int kSlow = 500;  // of them: a request head begun and left unfinished
  if (RaiseFileLimit(kIdle + 512) < kIdle + 512) GTEST_SKIP() << "the hard limit of open files is below " << kIdle + 512;
  Start();
  std::vector<int> fds;
  fds.reserve(kIdle);
  for (int i = 0; i < kIdle; ++i) {
    int fd = Connect(server->port(), true);
    ASSERT_GE(fd, 0) << "connection " << i << ": " << std::strerror(errno);
    fds.push_back(fd);
  }
  // Every connection established (the kernel finished each handshake).
  for (int fd : fds) {
    pollfd p{fd, POLLOUT, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    int error = 0;
    socklen_t len = sizeof(error);
    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len);
    ASSERT_EQ(error, 0) << std::strerror(error);
  }
  for (int i = 0; i < kSlow; ++i) ASSERT_TRUE(SendAll(fds[static_cast<size_t>(i)], "GET /speedtest.css HTTP/1.1\r\n"));

  auto start = Clock::now();
  ApiClient fresh(*server);
  fresh.qid = api->qid;
  fresh.token = api->token;
  auto reply = fresh.Call("File.getVersion");
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(reply.Errno(), "0");
  // The time itself is measured by cloudservice_front_bench (milliseconds); here a generous
  // bound for a loaded machine, against no answer at all before.
  EXPECT_LT(seconds, 5.0);
  // The idle connections are still open: each of them can still be served.
  ASSERT_TRUE(SendAll(fds.back(), "GET /speedtest.css HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"));
  Received r = ReadUntilClosed(fds.back(), std::chrono::seconds(20));
  EXPECT_EQ(r.bytes.substr(0, 12), "HTTP/1.1 200");
  for (int fd : fds) ::close(fd);
}

}  // namespace
}  // namespace cloudservice::testing
