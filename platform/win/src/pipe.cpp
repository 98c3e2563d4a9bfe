// Named pipes on SOCK_SEQPACKET Unix sockets in <runtime>/pipe, and overlapped results.
//
// Layout of one pipe name in the serving process:
//   Listener   the bound socket, its agent thread and every instance of the name.
//   PipeObject one handle: a server instance (Listening, Connected or Disconnected) or a
//              client end (always Connected).
// A client connects to the socket and says what it wants in a one-byte hello: 'C' takes a
// listening instance (the agent answers 'A' and the pipe type, or 'B' when every instance
// is busy, and the connection is handed to the instance), 'W' waits until an instance
// listens (the agent answers 'R' and closes). After 'A' the socket carries the pipe's
// messages unchanged.
#include "win/pipe.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cwctype>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/detail/handle.h"
#include "win/error.h"
#include "win/folders.h"
#include "win/sync.h"
#include "win/text.h"

namespace win::detail {
namespace {

constexpr ULONG_PTR kPending = 0x103;  // OVERLAPPED::Internal while the operation runs
constexpr DWORD kWouldBlock = 0xFFFFFFFEu;  // internal: no message there yet
constexpr int kHandshakeMs = 5000;  // how long a client waits for the server's agent
constexpr DWORD kDefaultWaitMs = 50;

constexpr char kHelloConnect = 'C';
constexpr char kHelloWait = 'W';
constexpr char kAccepted = 'A';
constexpr char kBusy = 'B';
constexpr char kReady = 'R';

// ---- sockets ----

bool PeerIsSameUser(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

// 1 ready, 0 time-out, -2 cancelled, -1 error. timeoutMs < 0 waits without limit.
int WaitFd(int fd, short events, int timeoutMs, int cancelFd) {
  for (;;) {
    pollfd fds[2] = {{fd, events, 0}, {cancelFd, POLLIN, 0}};
    const int n = poll(fds, cancelFd >= 0 ? 2 : 1, timeoutMs);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) return 0;
    if (cancelFd >= 0 && (fds[1].revents & POLLIN)) return -2;
    return 1;
  }
}

void SendByte(int fd, char c) { (void)send(fd, &c, 1, MSG_DONTWAIT | MSG_NOSIGNAL); }

// "\\.\pipe\NAME" -> <runtime>/pipe/NAME, with bytes outside a safe set escaped.
bool PipePath(LPCWSTR name, std::string& out) {
  static const std::wstring kPrefix = L"\\\\.\\pipe\\";
  if (name == nullptr) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  std::wstring n(name);
  if (n.size() <= kPrefix.size()) {
    SetLastError(ERROR_INVALID_NAME);
    return false;
  }
  for (size_t i = 0; i < kPrefix.size(); ++i) {
    if (static_cast<wchar_t>(std::towlower(n[i])) != kPrefix[i]) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
  }
  const std::wstring runtime = RuntimeDir();
  if (runtime.empty()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  out = WideToUtf8(runtime) + "/pipe/";
  static const char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : WideToUtf8(n.substr(kPrefix.size()))) {
    if (std::isalnum(c) || c == '.' || c == '_' || c == '-' || c == '{' || c == '}') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  // Room for the temporary name under which a server binds first (see Listener::Open).
  if (out.size() + 16 >= sizeof(sockaddr_un{}.sun_path)) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

sockaddr_un Address(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::copy(path.begin(), path.end(), a.sun_path);
  return a;
}

// Connects to a pipe's socket and checks the server's user; -1 with the error set.
int ConnectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    SetLastErrorFromErrno(errno);
    return -1;
  }
  const sockaddr_un a = Address(path);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    const int err = errno;
    close(fd);
    SetLastError(err == EAGAIN ? ERROR_PIPE_BUSY : ERROR_FILE_NOT_FOUND);
    return -1;
  }
  if (!PeerIsSameUser(fd)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  return fd;
}

// Says hello and reads the agent's answer (0 when none came in time or the server left).
char Handshake(int fd, char hello, int timeoutMs, char* extra) {
  if (send(fd, &hello, 1, MSG_NOSIGNAL) != 1) return 0;
  if (WaitFd(fd, POLLIN, timeoutMs, -1) != 1) return 0;
  char reply[2] = {0, 0};
  if (recv(fd, reply, sizeof reply, MSG_DONTWAIT) < 1) return 0;
  if (extra != nullptr) *extra = reply[1];
  return reply[0];
}

void CompleteOverlapped(OVERLAPPED* ov, DWORD status, DWORD bytes) {
  ov->InternalHigh = bytes;
  __atomic_store_n(&ov->Internal, static_cast<ULONG_PTR>(status), __ATOMIC_RELEASE);
  if (ov->hEvent != nullptr) SetEvent(ov->hEvent);
}

ULONG_PTR OverlappedStatus(const OVERLAPPED* ov) { return __atomic_load_n(&ov->Internal, __ATOMIC_ACQUIRE); }

class PipeObject;

// ---- the serving side of one name ----

class Listener {
 public:
  std::string path;
  bool messageType = false;
  DWORD defaultTimeout = 0;
  std::mutex mu;  // guards everything below and the connection state of the instances
  std::vector<PipeObject*> instances;

  ~Listener();
  bool Open();  // binds the socket and starts the agent; false with the error set
  bool registered = false;  // in Listeners() (set and read under g_listenersMu)
  void Wake() { (void)eventfd_write(wake_, 1); }

 private:
  void Run();
  void ServeHello(int fd);
  bool AnyListening();
  int fd_ = -1;
  int wake_ = -1;
  ino_t inode_ = 0;
  bool stopping_ = false;
  std::vector<int> hellos_;
  std::vector<int> waiters_;
  std::thread agent_;
};

std::mutex g_listenersMu;
// Told when a listener of this process has let go of its name: until then its entry is
// there, expired, and its socket still answers (see CreateNamedPipeW).
// Never destroyed, as the map below: a listener may let go while the process ends.
std::condition_variable& g_listenerGone = *new std::condition_variable();
std::map<std::string, std::weak_ptr<Listener>>& Listeners() {
  static auto* m = new std::map<std::string, std::weak_ptr<Listener>>();
  return *m;
}

enum class PipeState { Listening, Connected, Disconnected };

class PipeObject : public KernelObject {
 public:
  // A server instance of `listener`, or (listener null) a client end on `fd`.
  PipeObject(std::shared_ptr<Listener> l, int fd, bool messageType)
      : listener(std::move(l)), messageType(messageType), fd(fd) {
    mu = listener ? &listener->mu : &ownMu_;
    state = listener ? PipeState::Listening : PipeState::Connected;
    cancelFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }
  ~PipeObject() override {
    CancelAsync();
    if (listener) {
      std::lock_guard<std::mutex> lock(listener->mu);
      auto& v = listener->instances;
      v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    if (fd >= 0) close(fd);
    if (cancelFd_ >= 0) close(cancelFd_);
  }

  // The connected socket, or -1 with the error for the state.
  int ConnectedFd() {
    std::lock_guard<std::mutex> lock(*mu);
    if (state == PipeState::Connected && fd >= 0) return fd;
    SetLastError(state == PipeState::Listening ? ERROR_PIPE_LISTENING : ERROR_PIPE_NOT_CONNECTED);
    return -1;
  }

  // Reads one message (or the rest of one) into buf: a Win32 status, kWouldBlock when
  // timeoutMs passed without a message. Used by one reader at a time.
  DWORD Read(int sock, char* buf, DWORD size, DWORD& got, int timeoutMs, int cancelFd) {
    got = 0;
    if (restAt_ < rest_.size()) {
      got = static_cast<DWORD>(std::min<size_t>(size, rest_.size() - restAt_));
      std::copy_n(rest_.begin() + static_cast<std::ptrdiff_t>(restAt_), got, buf);
      restAt_ += got;
      return restAt_ < rest_.size() && messageRead ? ERROR_MORE_DATA : ERROR_SUCCESS;
    }
    for (;;) {
      const int w = WaitFd(sock, POLLIN, timeoutMs, cancelFd);
      if (w == 0) return kWouldBlock;
      if (w == -2) return ERROR_OPERATION_ABORTED;
      const ssize_t len = recv(sock, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
      if (len < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (len < 0) return errno == ECONNRESET ? ERROR_BROKEN_PIPE : ErrnoToWin32(errno);
      if (len == 0) return ERROR_BROKEN_PIPE;  // the peer closed (empty messages are never sent)
      std::vector<char> message(static_cast<size_t>(len));
      if (recv(sock, message.data(), message.size(), MSG_DONTWAIT) != len) return ERROR_BROKEN_PIPE;
      got = static_cast<DWORD>(std::min<size_t>(size, message.size()));
      std::copy_n(message.begin(), got, buf);
      if (got == message.size()) return ERROR_SUCCESS;
      rest_ = std::move(message);
      restAt_ = got;
      return messageRead ? ERROR_MORE_DATA : ERROR_SUCCESS;
    }
  }

  // The next bytes without taking them: of the rest of a partly read message, else of
  // the next message. available: its bytes in all.
  void Peek(int sock, char* buf, DWORD size, DWORD& got, DWORD& available) {
    std::vector<char> message;
    if (restAt_ < rest_.size()) {
      message.assign(rest_.begin() + static_cast<std::ptrdiff_t>(restAt_), rest_.end());
    } else {
      const ssize_t len = recv(sock, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
      message.resize(static_cast<size_t>(std::max<ssize_t>(len, 0)));
      if (!message.empty() && recv(sock, message.data(), message.size(), MSG_PEEK | MSG_DONTWAIT) < 0) message.clear();
    }
    available = static_cast<DWORD>(message.size());
    got = buf != nullptr ? static_cast<DWORD>(std::min<size_t>(size, message.size())) : 0;
    if (buf != nullptr) std::copy_n(message.begin(), got, buf);
  }

  // Writes one message; a Win32 status.
  static DWORD Write(int sock, const char* buf, DWORD size, int cancelFd) {
    if (size == 0) return ERROR_SUCCESS;
    if (size > kMaxPipeMessage) return ERROR_INVALID_PARAMETER;
    for (;;) {
      const ssize_t n = send(sock, buf, size, MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n == static_cast<ssize_t>(size)) return ERROR_SUCCESS;
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        const int w = WaitFd(sock, POLLOUT, -1, cancelFd);
        if (w == -2) return ERROR_OPERATION_ABORTED;
        if (w < 0) return ErrnoToWin32(errno);
        continue;
      }
      if (n < 0 && errno == EMSGSIZE) return ERROR_INVALID_PARAMETER;
      return ERROR_NO_DATA;  // the peer is gone
    }
  }

  // Runs `op` on a thread of its own; it completes `ov` (and wakes GetOverlappedResult).
  bool StartAsync(OVERLAPPED* ov, std::function<DWORD(int cancelFd, DWORD& bytes)> op) {
    if (async_.joinable()) {
      if (asyncRunning_) {
        SetLastError(ERROR_BUSY);  // one pending operation per handle
        return false;
      }
      async_.join();
    }
    eventfd_t drained;
    (void)eventfd_read(cancelFd_, &drained);
    ov->InternalHigh = 0;
    ov->Internal = kPending;
    if (ov->hEvent != nullptr) ResetEvent(ov->hEvent);
    asyncRunning_ = true;
    async_ = std::thread([this, ov, op = std::move(op)] {
      DWORD bytes = 0;
      const DWORD status = op(cancelFd_, bytes);
      std::lock_guard<std::mutex> lock(*mu);
      CompleteOverlapped(ov, status, bytes);
      asyncRunning_ = false;
      cv.notify_all();
    });
    return true;
  }

  void CancelAsync() {
    if (!async_.joinable()) return;
    (void)eventfd_write(cancelFd_, 1);
    async_.join();
  }

  // Cancels a pending overlapped connect. mu held.
  void AbortConnectLocked() {
    if (connectOv == nullptr) return;
    CompleteOverlapped(connectOv, ERROR_OPERATION_ABORTED, 0);
    connectOv = nullptr;
    cv.notify_all();
  }

  // Drops the client connection of a server instance. mu held.
  void DropClientLocked() {
    if (fd >= 0) {
      shutdown(fd, SHUT_RDWR);
      close(fd);
    }
    fd = -1;
    rest_.clear();
    restAt_ = 0;
  }

  const std::shared_ptr<Listener> listener;
  const bool messageType;
  std::atomic<bool> messageRead{false};
  std::mutex* mu;
  std::condition_variable cv;
  // Guarded by *mu.
  PipeState state;
  int fd;
  OVERLAPPED* connectOv = nullptr;

 private:
  std::mutex ownMu_;
  int cancelFd_ = -1;
  std::vector<char> rest_;
  size_t restAt_ = 0;
  std::thread async_;
  std::atomic<bool> asyncRunning_{false};
};

std::shared_ptr<PipeObject> LookupPipe(HANDLE h) { return std::dynamic_pointer_cast<PipeObject>(LookupHandle(h)); }

std::shared_ptr<PipeObject> RequirePipe(HANDLE h) {
  auto p = LookupPipe(h);
  if (!p) SetLastError(ERROR_INVALID_HANDLE);
  return p;
}

// A server instance (ERROR_INVALID_FUNCTION for a client end).
std::shared_ptr<PipeObject> RequireServer(HANDLE h) {
  auto p = RequirePipe(h);
  if (p && !p->listener) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return nullptr;
  }
  return p;
}

// ---- Listener ----

bool Listener::Open() {
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!CreateFolderTree(Utf8ToWide(folder), 0700)) return false;
  fd_ = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd_ < 0 || wake_ < 0) {
    SetLastErrorFromErrno(errno);
    return false;
  }
  // A socket already there is served by another process, or was left by one that ended.
  const sockaddr_un a = Address(path);
  const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  const bool live = probe >= 0 && connect(probe, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  if (probe >= 0) close(probe);
  if (live) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // Bound and listening under a temporary name first, then moved into place, so that the
  // name never shows a socket that refuses connections.
  const std::string temp = path + "." + std::to_string(getpid()) + ".new";
  const sockaddr_un t = Address(temp);
  unlink(temp.c_str());
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&t), sizeof t) != 0 ||
      listen(fd_, 64) != 0 || rename(temp.c_str(), path.c_str()) != 0) {
    SetLastErrorFromErrno(errno);
    unlink(temp.c_str());
    return false;
  }
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) inode_ = st.st_ino;
  agent_ = std::thread([this] { Run(); });
  return true;
}

Listener::~Listener() {
  if (agent_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mu);
      stopping_ = true;
    }
    Wake();
    agent_.join();
  }
  for (int fd : hellos_) close(fd);
  for (int fd : waiters_) close(fd);
  if (fd_ >= 0) {
    close(fd_);
    struct stat st {};
    if (inode_ != 0 && stat(path.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path.c_str());
  }
  if (wake_ >= 0) close(wake_);
  std::lock_guard<std::mutex> lock(g_listenersMu);
  if (!registered) return;
  const auto entry = Listeners().find(path);
  if (entry != Listeners().end() && entry->second.expired()) Listeners().erase(entry);
  g_listenerGone.notify_all();
}

bool Listener::AnyListening() {
  return std::any_of(instances.begin(), instances.end(),
                     [](PipeObject* p) { return p->state == PipeState::Listening && p->fd < 0; });
}

void Listener::ServeHello(int fd) {  // mu held
  char hello = 0;
  if (recv(fd, &hello, 1, MSG_DONTWAIT) != 1) {
    close(fd);
    return;
  }
  if (hello == kHelloWait) {
    if (AnyListening()) {
      SendByte(fd, kReady);
      close(fd);
    } else {
      waiters_.push_back(fd);
    }
    return;
  }
  if (hello != kHelloConnect) {
    close(fd);
    return;
  }
  for (PipeObject* p : instances) {
    if (p->state != PipeState::Listening || p->fd >= 0) continue;
    p->fd = fd;
    p->state = PipeState::Connected;
    const char reply[2] = {kAccepted, static_cast<char>(messageType ? 1 : 0)};
    (void)send(fd, reply, sizeof reply, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (p->connectOv != nullptr) {
      CompleteOverlapped(p->connectOv, ERROR_SUCCESS, 0);
      p->connectOv = nullptr;
    }
    p->cv.notify_all();
    return;
  }
  SendByte(fd, kBusy);
  close(fd);
}

void Listener::Run() {
  for (;;) {
    std::vector<pollfd> fds;
    {
      std::lock_guard<std::mutex> lock(mu);
      if (stopping_) return;
      fds.push_back({wake_, POLLIN, 0});
      fds.push_back({fd_, POLLIN, 0});
      for (int fd : hellos_) fds.push_back({fd, POLLIN, 0});
      for (int fd : waiters_) fds.push_back({fd, POLLIN, 0});
    }
    if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
    eventfd_t drained;
    (void)eventfd_read(wake_, &drained);
    std::lock_guard<std::mutex> lock(mu);
    if (stopping_) return;
    if (fds[1].revents & POLLIN) {
      for (;;) {
        const int c = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (c < 0) break;
        if (PeerIsSameUser(c))
          hellos_.push_back(c);
        else
          close(c);
      }
    }
    // Hellos that arrived, and waiters that gave up (their end closed).
    for (size_t i = 2; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      const int fd = fds[i].fd;
      auto h = std::find(hellos_.begin(), hellos_.end(), fd);
      if (h != hellos_.end()) {
        hellos_.erase(h);
        ServeHello(fd);
        continue;
      }
      auto w = std::find(waiters_.begin(), waiters_.end(), fd);
      if (w != waiters_.end()) {
        waiters_.erase(w);
        close(fd);
      }
    }
    if (!waiters_.empty() && AnyListening()) {
      for (int fd : waiters_) {
        SendByte(fd, kReady);
        close(fd);
      }
      waiters_.clear();
    }
  }
}

}  // namespace

// ---- hooks of the file functions ----

bool IsPipeName(LPCWSTR path) {
  return path != nullptr && std::wcslen(path) > 9 && std::wcsncmp(path, L"\\\\.\\", 4) == 0 &&
         std::towlower(path[4]) == L'p' && std::towlower(path[5]) == L'i' && std::towlower(path[6]) == L'p' &&
         std::towlower(path[7]) == L'e' && path[8] == L'\\';
}

bool IsPipeHandle(HANDLE h) { return LookupPipe(h) != nullptr; }

HANDLE OpenPipeClient(LPCWSTR name, DWORD, DWORD) {
  std::string path;
  if (!PipePath(name, path)) return INVALID_HANDLE_VALUE;
  const int fd = ConnectTo(path);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  char type = 0;
  const char reply = Handshake(fd, kHelloConnect, kHandshakeMs, &type);
  if (reply != kAccepted) {
    close(fd);
    SetLastError(reply == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PIPE_BUSY);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE h = AddHandle(std::make_shared<PipeObject>(nullptr, fd, type == 1));
  SetLastError(ERROR_SUCCESS);
  return h;
}

namespace {
// Checks shared by reads and writes: the connected socket, or -1 with the error set.
int StartPipeIo(PipeObject& p, const void* buffer, DWORD size, LPDWORD done) {
  if (done != nullptr) *done = 0;
  if (buffer == nullptr && size > 0) {
    SetLastError(ERROR_NOACCESS);
    return -1;
  }
  return p.ConnectedFd();
}

// Reports a finished read or write, through the OVERLAPPED too when there is one.
BOOL FinishPipeIo(PipeObject& p, LPOVERLAPPED ov, DWORD status, DWORD bytes, LPDWORD done) {
  if (ov != nullptr) {
    std::lock_guard<std::mutex> lock(*p.mu);
    CompleteOverlapped(ov, status, bytes);
  }
  if (done != nullptr) *done = bytes;
  if (status != ERROR_SUCCESS) {
    SetLastError(status);
    return FALSE;
  }
  return TRUE;
}
}  // namespace

int PipeReadFile(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED ov) {
  auto p = LookupPipe(h);
  if (!p) return -1;
  const int fd = StartPipeIo(*p, buffer, size, read);
  if (fd < 0) return FALSE;
  char* out = static_cast<char*>(buffer);
  DWORD got = 0;
  const DWORD status = p->Read(fd, out, size, got, ov != nullptr ? 0 : -1, -1);
  if (ov != nullptr && status == kWouldBlock) {  // nothing there yet: the read goes on by itself
    PipeObject* raw = p.get();
    if (!p->StartAsync(ov, [raw, fd, out, size](int cancel, DWORD& bytes) {
          return raw->Read(fd, out, size, bytes, -1, cancel);
        }))
      return FALSE;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  return FinishPipeIo(*p, ov, status, got, read);
}

int PipeWriteFile(HANDLE h, LPCVOID buffer, DWORD size, LPDWORD written, LPOVERLAPPED ov) {
  auto p = LookupPipe(h);
  if (!p) return -1;
  const int fd = StartPipeIo(*p, buffer, size, written);
  if (fd < 0) return FALSE;
  const DWORD status = PipeObject::Write(fd, static_cast<const char*>(buffer), size, -1);
  return FinishPipeIo(*p, ov, status, status == ERROR_SUCCESS ? size : 0, written);
}

}  // namespace win::detail

using namespace win::detail;

// ---- the pipe functions ----

HANDLE CreateNamedPipeW(LPCWSTR name, DWORD openMode, DWORD pipeMode, DWORD maxInstances, DWORD, DWORD,
                        DWORD defaultTimeout, void*) {
  std::string path;
  if (!PipePath(name, path)) return INVALID_HANDLE_VALUE;
  if (maxInstances == 0 || maxInstances > PIPE_UNLIMITED_INSTANCES) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const bool messageType = (pipeMode & PIPE_TYPE_MESSAGE) != 0;
  std::shared_ptr<Listener> listener;
  std::shared_ptr<PipeObject> pipe;
  auto newInstance = [&] {
    auto instance = std::make_shared<PipeObject>(listener, -1, listener->messageType);
    instance->messageRead = (pipeMode & PIPE_READMODE_MESSAGE) != 0;
    return instance;
  };
  {
    std::unique_lock<std::mutex> lock(g_listenersMu);
    // The last instance of the name may be closing on another thread: its listener is
    // then expired but its socket still answers, which Open would take for another
    // process's server. Its teardown is waited for, as the name is free once it is done.
    for (auto entry = Listeners().find(path); entry != Listeners().end() && !(listener = entry->second.lock());
         entry = Listeners().find(path))
      g_listenerGone.wait(lock);
    if (listener && (openMode & FILE_FLAG_FIRST_PIPE_INSTANCE)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (!listener) {
      listener = std::make_shared<Listener>();
      listener->path = path;
      listener->messageType = messageType;
      listener->defaultTimeout = defaultTimeout;
      // The first instance is there before the socket takes clients: one that came in
      // between would be told the pipe is busy by a server that has just made its instance.
      pipe = newInstance();
      listener->instances.push_back(pipe.get());
      if (!listener->Open()) return INVALID_HANDLE_VALUE;
      Listeners()[path] = listener;
      listener->registered = true;
    }
  }
  if (!pipe) {
    pipe = newInstance();
    {
      std::lock_guard<std::mutex> lock(listener->mu);
      const bool unlimited = maxInstances == PIPE_UNLIMITED_INSTANCES;
      if (!unlimited && listener->instances.size() >= maxInstances) {
        SetLastError(ERROR_PIPE_BUSY);
        return INVALID_HANDLE_VALUE;
      }
      listener->instances.push_back(pipe.get());
    }
    listener->Wake();  // a waiting client may take it
  }
  HANDLE h = AddHandle(pipe);
  SetLastError(ERROR_SUCCESS);
  return h;
}

BOOL ConnectNamedPipe(HANDLE h, LPOVERLAPPED ov) {
  auto p = RequireServer(h);
  if (!p) return FALSE;
  std::unique_lock<std::mutex> lock(*p->mu);
  if (p->state == PipeState::Connected) {
    SetLastError(ERROR_PIPE_CONNECTED);
    return FALSE;
  }
  if (p->state == PipeState::Disconnected) {
    p->state = PipeState::Listening;
    p->listener->Wake();
  }
  if (ov != nullptr) {
    if (p->connectOv != nullptr) {
      SetLastError(ERROR_BUSY);
      return FALSE;
    }
    ov->InternalHigh = 0;
    ov->Internal = kPending;
    if (ov->hEvent != nullptr) ResetEvent(ov->hEvent);
    p->connectOv = ov;
    SetLastError(ERROR_IO_PENDING);
    return FALSE;
  }
  p->cv.wait(lock, [&] { return p->state != PipeState::Listening; });
  if (p->state != PipeState::Connected) {
    SetLastError(ERROR_PIPE_NOT_CONNECTED);
    return FALSE;
  }
  return TRUE;
}

BOOL DisconnectNamedPipe(HANDLE h) {
  auto p = RequireServer(h);
  if (!p) return FALSE;
  p->CancelAsync();
  std::lock_guard<std::mutex> lock(*p->mu);
  p->AbortConnectLocked();
  p->DropClientLocked();
  p->state = PipeState::Disconnected;
  p->cv.notify_all();
  return TRUE;
}

BOOL WaitNamedPipeW(LPCWSTR name, DWORD timeout) {
  std::string path;
  if (!PipePath(name, path)) return FALSE;
  const int fd = ConnectTo(path);
  if (fd < 0) {
    if (GetLastError() == ERROR_PIPE_BUSY) SetLastError(ERROR_SEM_TIMEOUT);
    return FALSE;
  }
  const int ms = timeout == NMPWAIT_WAIT_FOREVER ? -1
                 : timeout == NMPWAIT_USE_DEFAULT_WAIT ? static_cast<int>(kDefaultWaitMs)
                                                       : static_cast<int>(std::min<DWORD>(timeout, 0x7FFFFFFF));
  if (send(fd, &kHelloWait, 1, MSG_NOSIGNAL) != 1) {
    close(fd);
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const int w = WaitFd(fd, POLLIN, ms, -1);
  char reply = 0;
  const ssize_t n = w == 1 ? recv(fd, &reply, 1, MSG_DONTWAIT) : -1;
  close(fd);
  if (n == 1 && reply == kReady) return TRUE;
  SetLastError(w == 0 ? ERROR_SEM_TIMEOUT : ERROR_FILE_NOT_FOUND);
  return FALSE;
}

BOOL SetNamedPipeHandleState(HANDLE h, LPDWORD mode, LPDWORD, LPDWORD) {
  auto p = RequirePipe(h);
  if (!p) return FALSE;
  if (mode != nullptr) {
    const bool message = (*mode & PIPE_READMODE_MESSAGE) != 0;
    if (message && !p->messageType) {
      SetLastError(ERROR_INVALID_PARAMETER);  // a byte pipe has no messages to keep apart
      return FALSE;
    }
    p->messageRead = message;
  }
  return TRUE;
}

BOOL TransactNamedPipe(HANDLE h, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD read,
                       LPOVERLAPPED ov) {
  auto p = RequirePipe(h);
  if (!p) return FALSE;
  if (read != nullptr) *read = 0;
  if (!p->messageRead) {
    SetLastError(ERROR_BAD_PIPE);
    return FALSE;
  }
  if ((in == nullptr && inSize > 0) || (out == nullptr && outSize > 0)) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  const int fd = p->ConnectedFd();
  if (fd < 0) return FALSE;
  const DWORD wrote = PipeObject::Write(fd, static_cast<const char*>(in), inSize, -1);
  if (wrote != ERROR_SUCCESS) {
    SetLastError(wrote);
    return FALSE;
  }
  return PipeReadFile(h, out, outSize, read, ov) == TRUE ? TRUE : FALSE;
}

BOOL PeekNamedPipe(HANDLE h, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available, LPDWORD left) {
  auto p = RequirePipe(h);
  if (!p) return FALSE;
  const int fd = p->ConnectedFd();
  if (fd < 0) return FALSE;
  DWORD got = 0, all = 0;
  p->Peek(fd, static_cast<char*>(buffer), size, got, all);
  if (read != nullptr) *read = got;
  if (available != nullptr) *available = all;
  if (left != nullptr) *left = all - got;
  return TRUE;
}

BOOL GetOverlappedResult(HANDLE h, LPOVERLAPPED ov, LPDWORD transferred, BOOL wait) {
  if (ov == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (OverlappedStatus(ov) == kPending) {
    if (!wait) {
      SetLastError(ERROR_IO_INCOMPLETE);
      return FALSE;
    }
    if (auto p = LookupPipe(h)) {
      std::unique_lock<std::mutex> lock(*p->mu);
      p->cv.wait(lock, [&] { return OverlappedStatus(ov) != kPending; });
    } else if (ov->hEvent != nullptr) {
      WaitForSingleObject(ov->hEvent, INFINITE);
    }
  }
  const ULONG_PTR status = OverlappedStatus(ov);
  if (transferred != nullptr) *transferred = static_cast<DWORD>(ov->InternalHigh);
  if (status != ERROR_SUCCESS) {
    SetLastError(static_cast<DWORD>(status));
    return FALSE;
  }
  return TRUE;
}

BOOL CancelIo(HANDLE h) {
  auto p = RequirePipe(h);
  if (!p) return FALSE;
  p->CancelAsync();
  std::lock_guard<std::mutex> lock(*p->mu);
  p->AbortConnectLocked();
  return TRUE;
}
