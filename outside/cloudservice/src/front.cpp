// The connection front: epoll loop, request heads, workers (see front.h).
#include "front.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "wire.h"

namespace cloudservice {

namespace {

using Clock = std::chrono::steady_clock;

// How often the loop looks for connections past their deadline.
constexpr int kSweepMs = 200;
// How long a worker that answered a kept-alive connection waits for its next request head.
constexpr int kLingerMs = 2;

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// End of the request head (one past its blank line) in the bytes read so far, or 0.
size_t HeadEnd(const std::string& in) {
  size_t crlf = in.find("\r\n\r\n");
  size_t lf = in.find("\n\n");
  size_t end = std::min(crlf == std::string::npos ? std::string::npos : crlf + 4, lf == std::string::npos ? std::string::npos : lf + 2);
  return end == std::string::npos ? 0 : end;
}

std::string AddressText(const sockaddr_storage& a, int* port) {
  char ip[INET6_ADDRSTRLEN] = {0};
  if (a.ss_family == AF_INET) {
    auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
    inet_ntop(AF_INET, &v4->sin_addr, ip, sizeof(ip));
    *port = ntohs(v4->sin_port);
  } else if (a.ss_family == AF_INET6) {
    auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
    inet_ntop(AF_INET6, &v6->sin6_addr, ip, sizeof(ip));
    *port = ntohs(v6->sin6_port);
  }
  return ip;
}

}  // namespace

// ---- one connection ----

struct Front::Connection {
  int fd = -1;
  int stopFd = -1;             // readable once the front stops: ends every wait
  size_t slot = 0;             // index in Front::idle_ while the loop holds it
  SSL* ssl = nullptr;
  bool handshakeDone = false;
  std::string in;              // bytes read and not yet taken by a request
  Clock::time_point deadline;  // idle or head deadline, whichever runs
  bool headStarted = false;
  size_t requests = 0;
  std::string remoteIp, localIp;
  int remotePort = 0, localPort = 0;
  // Of the request being served:
  std::vector<std::string> cookies;  // Cookie header values as sent
  bool drop = false;                 // closed without a reply
  bool closeAfter = false;           // closed after the reply
  bool broken = false;               // a read or write failed or timed out
  bool peerDone = false;             // the peer ended its side after its last request

  ~Connection() {
    if (ssl) SSL_free(ssl);
    if (fd >= 0) ::close(fd);
  }

  // Waits until fd is ready for events; false when the time is up or the front stops.
  bool WaitFor(short events, int ms) const {
    pollfd p[2] = {{fd, events, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
      int n = ::poll(p, stopFd >= 0 ? 2 : 1, ms);
      if (n < 0 && errno == EINTR) continue;
      return n > 0 && p[1].revents == 0 && p[0].revents != 0;
    }
  }

  // One read without blocking: >0 bytes, 0 end of stream, -1 nothing yet (EAGAIN), -2 failure.
  ssize_t ReadNow(char* buffer, size_t size, short* want) {
    *want = POLLIN;
    if (!ssl) {
      ssize_t n = ::recv(fd, buffer, size, 0);
      if (n >= 0) return n;
      return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
    }
    int n = SSL_read(ssl, buffer, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (n > 0) return n;
    switch (SSL_get_error(ssl, n)) {
      case SSL_ERROR_WANT_READ: return -1;
      case SSL_ERROR_WANT_WRITE: *want = POLLOUT; return -1;
      case SSL_ERROR_ZERO_RETURN: return 0;
      default: ERR_clear_error(); return -2;
    }
  }

  ssize_t WriteNow(const char* data, size_t size, short* want) {
    *want = POLLOUT;
    if (!ssl) {
      ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
      if (n >= 0) return n;
      return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? -1 : -2;
    }
    int n = SSL_write(ssl, data, static_cast<int>(std::min<size_t>(size, 1 << 30)));
    if (n > 0) return n;
    switch (SSL_get_error(ssl, n)) {
      case SSL_ERROR_WANT_WRITE: return -1;
      case SSL_ERROR_WANT_READ: *want = POLLIN; return -1;
      default: ERR_clear_error(); return -2;
    }
  }

  // Reads what is there into `in` without blocking; false when the peer is gone or broke the
  // stream. *want tells what to wait for next (TLS may need to write while reading).
  bool ReadAvailable(size_t limit, short* want) {
    *want = POLLIN;
    if (ssl && !handshakeDone) {
      int rc = SSL_accept(ssl);
      if (rc != 1) {
        int e = SSL_get_error(ssl, rc);
        if (e == SSL_ERROR_WANT_READ) return true;
        if (e == SSL_ERROR_WANT_WRITE) {
          *want = POLLOUT;
          return true;
        }
        ERR_clear_error();
        return false;
      }
      handshakeDone = true;
    }
    char buffer[16384];
    while (in.size() < limit) {
      ssize_t n = ReadNow(buffer, sizeof(buffer), want);
      if (n == -1) return true;
      if (n <= 0) return false;
      in.append(buffer, static_cast<size_t>(n));
    }
    return true;
  }

  // Writes all of data, waiting at most ms for each step; false on failure or time-out.
  bool WriteAll(const char* data, size_t size, int ms) {
    while (size > 0) {
      short want = POLLOUT;
      ssize_t n = WriteNow(data, size, &want);
      if (n == -2) return false;
      if (n == -1) {
        if (!WaitFor(want, ms)) return false;
        continue;
      }
      data += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  }
};

namespace {

// httplib's request parser reads and writes through this: buffered bytes first, then the
// socket (or TLS), each step waiting at most the I/O time-out.
// The buffered bytes are taken from a read position and dropped once, when the request is
// done: the parser reads its head a byte at a time, and moving the rest of the buffer (a
// whole block body when it came with the head) at every byte cost more than the request.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(Front::Connection& c, int ioMs) : c_(c), ioMs_(ioMs) {}
  ~ConnectionStream() override {
    SendHeld();
    c_.in.erase(0, taken_);
  }

  bool is_readable() const override {
    if (!SendHeld()) return false;
    if (taken_ < c_.in.size() || (c_.ssl && SSL_pending(c_.ssl) > 0)) return true;
    return c_.WaitFor(POLLIN, ioMs_);
  }
  bool is_writable() const override { return !c_.broken && c_.WaitFor(POLLOUT, ioMs_); }

  ssize_t read(char* ptr, size_t size) override {
    if (taken_ < c_.in.size()) {
      size_t n = std::min(size, c_.in.size() - taken_);
      std::memcpy(ptr, c_.in.data() + taken_, n);
      taken_ += n;
      return static_cast<ssize_t>(n);
    }
    if (c_.broken || !SendHeld()) return -1;
    for (;;) {
      short want = POLLIN;
      ssize_t n = c_.ReadNow(ptr, size, &want);
      if (n >= 0) return n;
      if (n == -2 || !c_.WaitFor(want, ioMs_)) {
        c_.broken = true;
        return -1;
      }
    }
  }

  // The reply's head (the stream's first write) is held and goes out with the body's first
  // bytes in one send: written apart, a small reply reached the client as two packets, two
  // wake-ups of the thread that waits for it. What is held goes out before any read (a
  // "100 Continue" the client waits for) and when the request is done.
  ssize_t write(const char* ptr, size_t size) override {
    if (c_.broken || c_.drop) return -1;
    if (!wrote_ && size <= kHeldHead) {
      wrote_ = true;
      held_.assign(ptr, size);
      return static_cast<ssize_t>(size);
    }
    wrote_ = true;
    bool ok;
    if (!held_.empty() && held_.size() + size <= kJoinedReply) {
      held_.append(ptr, size);
      ok = c_.WriteAll(held_.data(), held_.size(), ioMs_);
      held_.clear();
    } else {
      ok = SendHeld() && c_.WriteAll(ptr, size, ioMs_);
    }
    if (!ok) {
      c_.broken = true;
      return -1;
    }
    return static_cast<ssize_t>(size);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.remoteIp;
    port = c_.remotePort;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = c_.localIp;
    port = c_.localPort;
  }
  socket_t socket() const override { return c_.fd; }

 private:
  static constexpr size_t kHeldHead = 8 * 1024;
  static constexpr size_t kJoinedReply = 64 * 1024;  // a larger body follows its head apart

  bool SendHeld() const {
    if (held_.empty()) return true;
    const bool ok = !c_.broken && !c_.drop && c_.WriteAll(held_.data(), held_.size(), ioMs_);
    held_.clear();
    if (!ok) c_.broken = true;
    return ok;
  }

  Front::Connection& c_;
  int ioMs_;
  size_t taken_ = 0;  // of c_.in
  bool wrote_ = false;
  mutable std::string held_;
};

thread_local Front::Connection* tCurrent = nullptr;
thread_local httplib::Request* tRequest = nullptr;  // the request being handled on this thread

enum class HeadCheck { kOk, kBadLength, kTooLarge };

// Reads the Cookie values as sent and checks Content-Length: digits only, one value, within
// the limit. Anything else is answered before a worker waits for a body that may never come.
HeadCheck CheckHead(std::string_view head, int64_t maxBody, std::vector<std::string>* cookies) {
  cookies->clear();
  std::string length;
  bool hasLength = false;
  size_t pos = head.find('\n');  // skip the request line
  while (pos != std::string_view::npos && pos + 1 < head.size()) {
    size_t end = head.find('\n', pos + 1);
    std::string_view line = head.substr(pos + 1, (end == std::string_view::npos ? head.size() : end) - pos - 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos = end;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view name = line.substr(0, colon), value = TrimBlanks(line.substr(colon + 1));
    if (EqualNoCase(name, "Cookie")) {
      cookies->emplace_back(value);
    } else if (EqualNoCase(name, "Content-Length")) {
      if (hasLength && length != value) return HeadCheck::kBadLength;
      hasLength = true;
      length = value;
    }
  }
  if (!hasLength) return HeadCheck::kOk;
  if (length.empty() || length.find_first_not_of("0123456789") != std::string::npos) return HeadCheck::kBadLength;
  size_t digits = length.find_first_not_of('0');
  if (digits == std::string::npos) return HeadCheck::kOk;  // zero
  if (length.size() - digits > 18) return HeadCheck::kTooLarge;
  int64_t value = std::stoll(length.substr(digits));
  return (maxBody > 0 && value > maxBody) ? HeadCheck::kTooLarge : HeadCheck::kOk;
}

std::string ImmediateReply(int status, const char* reason, int errnoValue, const char* message) {
  std::string body = ErrorXml(errnoValue, message);
  return "HTTP/1.1 " + std::to_string(status) + " " + reason +
         "\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + body;
}

}  // namespace

// ---- the front ----

Front::Front(FrontLimits limits, SSL_CTX* tls) : limits_(limits), tls_(tls) {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (epollFd_ >= 0 && wakeFd_ >= 0) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = nullptr;  // the wake-up
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, wakeFd_, &ev);
  }
}

Front::~Front() {
  Stop();
  idle_.clear();
  jobs_.clear();
  returned_.clear();
  if (listenFd_ >= 0) ::close(listenFd_);
  if (wakeFd_ >= 0) ::close(wakeFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
  if (epollFd_ >= 0) ::close(epollFd_);
  if (tls_) SSL_CTX_free(tls_);
}

int Front::Bind(const std::string& host, int port) {
  if (epollFd_ < 0 || wakeFd_ < 0 || stopFd_ < 0) return -1;
  addrinfo hints{}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  for (addrinfo* a = found; a && listenFd_ < 0; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // A deep accept queue, so that a burst of new connections is not dropped (and retried by
    // the peers a second later) before the loop takes them.
    if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4096) == 0) {
      listenFd_ = fd;
    } else {
      ::close(fd);
    }
  }
  freeaddrinfo(found);
  if (listenFd_ < 0) return -1;
  sockaddr_storage bound{};
  socklen_t len = sizeof(bound);
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &len);
  int boundPort = 0;
  AddressText(bound, &boundPort);
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.ptr = &listenFd_;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev);
  // httplib writes a streamed reply (a content provider) only while its own listening socket
  // looks open, and ends it once the socket is gone: ours stands for it until Stop.
  svr_sock_ = listenFd_;
  return boundPort;
}

void Front::Stop() {
  if (stopping_.exchange(true)) return;
  svr_sock_ = INVALID_SOCKET;  // streamed replies end
  uint64_t one = 1;
  if (stopFd_ >= 0) (void)!::write(stopFd_, &one, sizeof(one));
  if (wakeFd_ >= 0) (void)!::write(wakeFd_, &one, sizeof(one));
}

void Front::DropCurrentConnection() {
  if (!tCurrent) return;
  tCurrent->drop = true;
  ::shutdown(tCurrent->fd, SHUT_RDWR);
}

void Front::SendUncompressed() {
  if (tRequest) tRequest->headers.erase("Accept-Encoding");
}

void Front::CloseAfterReply() {
  if (tCurrent) tCurrent->closeAfter = true;
}

void Front::Run() {
  if (listenFd_ < 0) return;
  for (size_t i = 0; i < std::max<size_t>(1, limits_.workers); ++i) workers_.emplace_back([this] { Work(); });
  Loop();
  // Stopping: new requests are no longer taken; workers finish the ones they serve.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    workersDone_ = true;
    jobs_.clear();
  }
  workCv_.notify_all();
  for (auto& t : workers_) t.join();
  workers_.clear();
  idle_.clear();
  returned_.clear();
  ::close(listenFd_);
  listenFd_ = -1;
}

void Front::Loop() {
  std::vector<epoll_event> events(256);
  auto lastSweep = Clock::now();
  while (!stopping_) {
    int n = epoll_wait(epollFd_, events.data(), static_cast<int>(events.size()), kSweepMs);
    if (n < 0 && errno != EINTR) break;
    for (int i = 0; i < n; ++i) {
      void* tag = events[i].data.ptr;
      if (tag == nullptr) {
        uint64_t count;
        while (::read(wakeFd_, &count, sizeof(count)) > 0) {
        }
      } else if (tag == &listenFd_) {
        Accept();
      } else {
        OnReadable(static_cast<Connection*>(tag));
      }
    }
    // Connections the workers kept alive come back to wait for their next request.
    std::deque<std::unique_ptr<Connection>> back;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      back.swap(returned_);
    }
    for (auto& c : back) {
      Connection* raw = c.get();
      Hold(std::move(c));
      // A pipelined request may already be complete in the buffer, or wait inside TLS where
      // epoll cannot see it.
      if (!raw->in.empty() && HeadEnd(raw->in) != 0) {
        Dispatch(raw);
      } else {
        Watch(raw);
        if (raw->ssl && SSL_pending(raw->ssl) > 0) OnReadable(raw);
      }
    }
    if (Clock::now() - lastSweep >= std::chrono::milliseconds(kSweepMs)) {
      lastSweep = Clock::now();
      Sweep();
    }
  }
}

void Front::Accept() {
  for (;;) {
    sockaddr_storage peer{};
    socklen_t len = sizeof(peer);
    int fd = ::accept4(listenFd_, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        // Out of descriptors: stop taking connections until the next sweep closed some.
        epoll_ctl(epollFd_, EPOLL_CTL_DEL, listenFd_, nullptr);
        acceptPaused_ = true;
      }
      return;
    }
    // Replies go out as a header segment and a body segment; with Nagle on, the second waits
    // for the peer's delayed ACK (about 40 ms) on a kept-alive connection.
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    auto c = std::make_unique<Connection>();
    c->fd = fd;
    c->stopFd = stopFd_;
    c->remoteIp = AddressText(peer, &c->remotePort);
    sockaddr_storage local{};
    len = sizeof(local);
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    c->localIp = AddressText(local, &c->localPort);
    if (tls_) {
      c->ssl = SSL_new(tls_);
      if (!c->ssl || SSL_set_fd(c->ssl, fd) != 1) continue;  // c closes the socket
    }
    c->deadline = Clock::now() + std::chrono::milliseconds(limits_.idleMs);
    Connection* raw = c.get();
    Hold(std::move(c));
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLRDHUP;
    ev.data.ptr = raw;
    epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &ev);
  }
}

void Front::Watch(Connection* c) {
  // Bytes of the next head that came already start its own time.
  c->headStarted = !c->in.empty();
  c->deadline = Clock::now() + std::chrono::milliseconds(c->headStarted ? limits_.headMs : limits_.idleMs);
  epoll_event ev{};
  ev.events = EPOLLIN | EPOLLRDHUP;
  ev.data.ptr = c;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, c->fd, &ev);
}

void Front::OnReadable(Connection* c) {
  short want = POLLIN;
  bool alive = c->ReadAvailable(limits_.maxHead + 1, &want);
  if (!alive) {
    // A peer may send its last request and end its side at once: that request is still served.
    c->peerDone = true;
    if (HeadEnd(c->in) != 0) {
      Dispatch(c);
    } else {
      Close(c);
    }
    return;
  }
  if (!c->headStarted && (!c->in.empty() || (c->ssl && !c->handshakeDone && SSL_in_init(c->ssl)))) {
    // The head (with its TLS handshake) must now arrive within its own time.
    c->headStarted = true;
    c->deadline = Clock::now() + std::chrono::milliseconds(limits_.headMs);
  }
  size_t headEnd = HeadEnd(c->in);
  if (headEnd == 0 && c->in.size() > limits_.maxHead) {
    std::string reply = ImmediateReply(431, "Request Header Fields Too Large", 1000, "request head too large");
    c->WriteAll(reply.data(), reply.size(), 100);
    Close(c);
    return;
  }
  if (headEnd != 0) {
    Dispatch(c);
    return;
  }
  epoll_event ev{};
  ev.events = static_cast<uint32_t>(want == POLLOUT ? EPOLLOUT : EPOLLIN) | EPOLLRDHUP;
  ev.data.ptr = c;
  epoll_ctl(epollFd_, EPOLL_CTL_MOD, c->fd, &ev);
}

void Front::Hold(std::unique_ptr<Connection> c) {
  c->slot = idle_.size();
  idle_.push_back(std::move(c));
}

std::unique_ptr<Front::Connection> Front::Release(Connection* c) {
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, c->fd, nullptr);
  std::unique_ptr<Connection> owned = std::move(idle_[c->slot]);
  if (c->slot + 1 != idle_.size()) {
    idle_[c->slot] = std::move(idle_.back());
    idle_[c->slot]->slot = c->slot;
  }
  idle_.pop_back();
  return owned;
}

bool Front::Admit(Connection& c) {
  HeadCheck check = CheckHead(std::string_view(c.in).substr(0, HeadEnd(c.in)), limits_.maxBody, &c.cookies);
  if (check == HeadCheck::kOk) return true;
  std::string reply = check == HeadCheck::kTooLarge ? ImmediateReply(413, "Payload Too Large", 1006, "request too large")
                                                    : ImmediateReply(400, "Bad Request", 1000, "bad Content-Length");
  c.WriteAll(reply.data(), reply.size(), 100);
  return false;
}

void Front::Dispatch(Connection* c) {
  std::unique_ptr<Connection> owned = Release(c);
  if (!Admit(*owned)) return;  // closed with owned
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(owned));
  }
  workCv_.notify_one();
}

void Front::Close(Connection* c) { Release(c); }

void Front::Sweep() {
  auto now = Clock::now();
  for (size_t i = 0; i < idle_.size();) {
    if (idle_[i]->deadline <= now) {
      Release(idle_[i].get());  // the last one moves into slot i
    } else {
      ++i;
    }
  }
  if (acceptPaused_) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.ptr = &listenFd_;
    if (epoll_ctl(epollFd_, EPOLL_CTL_ADD, listenFd_, &ev) == 0) acceptPaused_ = false;
  }
}

void Front::Work() {
  for (;;) {
    std::unique_ptr<Connection> c;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      workCv_.wait(lock, [&] { return workersDone_ || !jobs_.empty(); });
      if (workersDone_) return;
      c = std::move(jobs_.front());
      jobs_.pop_front();
    }
    busy_.fetch_add(1, std::memory_order_relaxed);
    while (c) c = Serve(std::move(c));
    busy_.fetch_sub(1, std::memory_order_relaxed);
  }
}

// A client on a kept-alive connection mostly sends its next request right after the reply:
// the worker waits a moment for its head and serves it too, where the hand-over to the loop
// and back cost two wake-ups and two epoll changes a request. Only while at least half the
// workers are free, so that lingering never keeps a complete request waiting.
bool Front::AwaitNextHead(Connection& c) {
  if (busy_.load(std::memory_order_relaxed) * 2 > limits_.workers) return false;
  const auto until = Clock::now() + std::chrono::milliseconds(kLingerMs);
  short want = POLLIN;
  while (HeadEnd(c.in) == 0) {
    if (c.in.size() > limits_.maxHead || stopping_) return false;  // the loop answers or closes it
    if (!c.ssl || SSL_pending(c.ssl) == 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0 || !c.WaitFor(want, static_cast<int>(left))) return false;
    }
    if (!c.ReadAvailable(limits_.maxHead + 1, &want)) {
      c.peerDone = true;  // its last request is still served; without one the loop closes it
      return HeadEnd(c.in) != 0;
    }
  }
  return true;
}

std::unique_ptr<Front::Connection> Front::Serve(std::unique_ptr<Connection> c) {
  c->drop = c->closeAfter = false;
  const bool last = stopping_ || ++c->requests >= limits_.maxRequestsPerConnection;
  bool closed = false;
  bool ok;
  {
    ConnectionStream stream(*c, limits_.ioMs);
    tCurrent = c.get();
    ok = process_request(stream, last, closed, [&c](httplib::Request& req) {
      tRequest = &req;
      // The values as they were sent (the parser decoded them once already).
      req.headers.erase("Cookie");
      std::string joined;
      for (const auto& v : c->cookies) joined += (joined.empty() ? "" : "; ") + v;
      if (!c->cookies.empty()) req.headers.emplace("Cookie", joined);
    });
    tCurrent = nullptr;
    tRequest = nullptr;
  }
  if (!ok || closed || last || c->drop || c->closeAfter || c->broken || c->peerDone || stopping_) return nullptr;  // closed with c
  if (AwaitNextHead(*c)) return Admit(*c) ? std::move(c) : nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (workersDone_) return nullptr;
    returned_.push_back(std::move(c));
  }
  uint64_t one = 1;
  (void)!::write(wakeFd_, &one, sizeof(one));
  return nullptr;
}

}  // namespace cloudservice
