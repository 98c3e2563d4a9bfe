// The message bus: windows of the user's other processes (see win/remote.h).
//
// Files in <runtime>/bus (0700):
//   p<pid>     the Unix stream socket on which process <pid> answers for its windows
//   b<block>   a symbolic link to the p<pid> that took handle block <block>
//   handles    the next free handle block (a 32-bit counter, changed under flock)
// One request per connection: a 64-byte header and its bytes, answered by a 20-byte
// header and its payload (all little-endian, see Request and Reply below). The server
// checks the header's lengths against fixed limits before it reads or allocates
// anything, and drops a connection whose request is malformed or slower than
// kRequestMs; a sender that gets no reply in its time-out gives up.
#include "win/remote.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "win/error.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/window.h"
#include "window_internal.h"

namespace win::wnd {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uintptr_t kFirstBusHandle = 0x00100000;  // below: handles of windows no other process sees
constexpr uintptr_t kBlockSpan = 0x4000;           // one block: 4096 handles, 4 apart
constexpr uint32_t kHandlesPerBlock = kBlockSpan / 4;
constexpr uint32_t kBlockCount = (0x7FFFFFFF - kFirstBusHandle) / kBlockSpan;  // handles stay positive in 32 bits
constexpr uintptr_t kFirstLocalHandle = 0x10010;
// Finding, listing and describing windows: a process that does not answer in this time
// is passed over (a stopped process must not stall FindWindowW for long).
constexpr int kQueryMs = 500;
// A request must arrive whole within this time, and a reply must be taken within it.
constexpr int kRequestMs = 5000;
// While a thread waits for a reply it handles messages sent to it this often.
constexpr int kPumpMs = 5;
constexpr int kMaxHandlers = 64;          // requests served at once
constexpr uint32_t kMaxText = 4096;       // bytes of a class name, title or message name
constexpr uint32_t kAbsent = 0xFFFFFFFFu;  // a null text
constexpr uint32_t kMaxReply = 1024 * 1024;

constexpr uint32_t kRequestMagic = 0x31534257;  // "WBS1"
constexpr uint32_t kReplyMagic = 0x31524257;    // "WBR1"
enum Op : uint32_t {
  kFind = 1,
  kList = 2,
  kInfo = 3,
  kSend = 4,
  kPost = 5,
  kNotify = 6,
  kShow = 7,
  kReparent = 8,
  kDock = 9,        // to the host's process: the child wParam is docked in the window
  kHostMoved = 10,  // to the child's process: its host wParam is at the point lParam now
};
constexpr size_t kRequestHeader = 64;
constexpr size_t kReplyHeader = 20;

// ---- encoding ----

struct Writer {
  std::vector<char> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  }
  void Raw(const void* p, size_t n) { bytes.insert(bytes.end(), static_cast<const char*>(p), static_cast<const char*>(p) + n); }
  void Text(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
};

struct Reader {
  const char* p;
  size_t size;
  size_t at = 0;
  bool ok = true;
  uint64_t Take(int n) {
    if (at + static_cast<size_t>(n) > size) {
      ok = false;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(p[at + i])) << (8 * i);
    at += static_cast<size_t>(n);
    return v;
  }
  uint32_t U32() { return static_cast<uint32_t>(Take(4)); }
  uint64_t U64() { return Take(8); }
  std::string Bytes(size_t n) {
    if (n > size - std::min(at, size)) {
      ok = false;
      return {};
    }
    std::string s(p + at, n);
    at += n;
    return s;
  }
  std::string Text() { return Bytes(U32()); }
};

// One request. Texts are UTF-8; a null text travels as kAbsent.
struct Request {
  uint32_t op = 0;
  uint64_t hwnd = 0;
  uint32_t msg = 0;
  uint32_t timeout = 0;
  uint64_t wParam = 0;
  uint64_t lParam = 0;
  uint64_t dwData = 0;
  std::string name;  // registered message name
  bool hasClass = false, hasTitle = false;
  std::string className, title;
  std::vector<char> data;  // WM_COPYDATA record

  std::vector<char> Encode() const {
    Writer w;
    w.U32(kRequestMagic);
    w.U32(op);
    w.U64(hwnd);
    w.U32(msg);
    w.U32(timeout);
    w.U64(wParam);
    w.U64(lParam);
    w.U64(dwData);
    w.U32(static_cast<uint32_t>(name.size()));
    w.U32(hasClass ? static_cast<uint32_t>(className.size()) : kAbsent);
    w.U32(hasTitle ? static_cast<uint32_t>(title.size()) : kAbsent);
    w.U32(static_cast<uint32_t>(data.size()));
    w.Raw(name.data(), name.size());
    w.Raw(className.data(), className.size());
    w.Raw(title.data(), title.size());
    w.Raw(data.data(), data.size());
    return std::move(w.bytes);
  }
};

struct Reply {
  DWORD status = ERROR_SUCCESS;
  uint64_t result = 0;
  std::vector<char> payload;
};

// ---- sockets ----

bool PeerIsSameUser(int fd) {
  struct ucred cred {};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

int MsUntil(Clock::time_point deadline) {
  if (deadline == Clock::time_point::max()) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 0x7FFFFFFF));
}

// 0 done, ERROR_TIMEOUT, or ERROR_BROKEN_PIPE when the peer closed or failed. With pump,
// messages sent to the calling thread are handled while it waits.
DWORD Transfer(int fd, char* buf, size_t n, bool reading, Clock::time_point deadline, bool pump) {
  size_t done = 0;
  while (done < n) {
    const ssize_t k = reading ? recv(fd, buf + done, n - done, MSG_DONTWAIT)
                              : send(fd, buf + done, n - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (k > 0) {
      done += static_cast<size_t>(k);
      continue;
    }
    if (k == 0 || (errno != EAGAIN && errno != EINTR)) return ERROR_BROKEN_PIPE;
    int wait = MsUntil(deadline);
    if (wait == 0) return ERROR_TIMEOUT;
    if (pump) {
      DeliverSentMessages();
      wait = wait < 0 ? kPumpMs : std::min(wait, kPumpMs);
    }
    pollfd p{fd, static_cast<short>(reading ? POLLIN : POLLOUT), 0};
    if (poll(&p, 1, wait) < 0 && errno != EINTR) return ERROR_BROKEN_PIPE;
  }
  return ERROR_SUCCESS;
}

std::string BusDir() {
  const std::wstring runtime = RuntimeDir();
  return runtime.empty() ? std::string() : WideToUtf8(runtime) + "/bus";
}

// Sends one request to the socket at `path` and reads the reply. ERROR_SUCCESS, or:
// ERROR_INVALID_WINDOW_HANDLE when nobody answers there (or the peer left or answered
// nonsense), ERROR_TIMEOUT when the reply did not come in time, ERROR_ACCESS_DENIED for a
// socket of another user.
DWORD Exchange(const std::string& path, const Request& request, Clock::time_point deadline, bool pump, Reply& out,
               bool* refused = nullptr) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  if (path.size() >= sizeof a.sun_path) return ERROR_INVALID_WINDOW_HANDLE;
  std::memcpy(a.sun_path, path.c_str(), path.size());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return ERROR_INVALID_WINDOW_HANDLE;
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  if (connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
    if (refused != nullptr) *refused = errno == ECONNREFUSED;
    return errno == EAGAIN ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE;
  }
  if (!PeerIsSameUser(fd)) return ERROR_ACCESS_DENIED;
  std::vector<char> bytes = request.Encode();
  DWORD r = Transfer(fd, bytes.data(), bytes.size(), false, deadline, pump);
  if (r == ERROR_SUCCESS) {
    char header[kReplyHeader];
    r = Transfer(fd, header, sizeof header, true, deadline, pump);
    if (r == ERROR_SUCCESS) {
      Reader in{header, sizeof header};
      const uint32_t magic = in.U32();
      out.status = in.U32();
      out.result = in.U64();
      const uint32_t length = in.U32();
      if (magic != kReplyMagic || length > kMaxReply) return ERROR_INVALID_WINDOW_HANDLE;
      out.payload.resize(length);
      r = Transfer(fd, out.payload.data(), length, true, deadline, pump);
    }
  }
  if (r == ERROR_BROKEN_PIPE) return ERROR_INVALID_WINDOW_HANDLE;
  return r;
}

// ---- this process's end ----

// A listening socket and the eventfd that stops its accept loop, which then closes both
// and frees the record.
struct Listener {
  int fd = -1;
  int stop = -1;
};

struct Bus {
  std::string dir;
  std::string socketPath;
  Listener* listener = nullptr;  // owned by its accept loop once that runs
  std::atomic<int> handlers{0};
  // Signalled when a handler ends, for the wait at the process's end.
  std::mutex handlersMu;
  std::condition_variable handlersDone;
  // Guarded by g_busMu.
  uint32_t block = 0;
  uint32_t used = kHandlesPerBlock;  // none left: the first window takes a block
  uint32_t floor = 0;                // the next block taken is at least this one
  std::vector<uint32_t> blocks;
};

std::mutex g_busMu;
Bus* g_bus = nullptr;
std::atomic<BusNoteHandler> g_notifyHandler{nullptr};  // set once, never freed (its thread runs until the process ends)
uintptr_t g_nextLocal = kFirstLocalHandle;

bool IsBusHandle(uintptr_t h) { return h >= kFirstBusHandle && h < kFirstBusHandle + kBlockCount * kBlockSpan; }
uint32_t BlockOf(uintptr_t h) { return static_cast<uint32_t>((h - kFirstBusHandle) / kBlockSpan); }

bool OwnBlock(uint32_t block) {
  std::lock_guard<std::mutex> lock(g_busMu);
  return g_bus != nullptr && std::find(g_bus->blocks.begin(), g_bus->blocks.end(), block) != g_bus->blocks.end();
}

// Links `block` of the bus folder to this process's socket; `replace` takes the name over
// from a link left there. g_busMu held.
bool LinkBlockLocked(const Bus& bus, uint32_t block, bool replace) {
  const std::string link = bus.dir + "/b" + std::to_string(block);
  const std::string target = "p" + std::to_string(getpid());
  if (!replace) return symlink(target.c_str(), link.c_str()) == 0;
  const std::string temp = link + ".new" + std::to_string(getpid());
  unlink(temp.c_str());
  if (symlink(target.c_str(), temp.c_str()) != 0 || rename(temp.c_str(), link.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// Takes the next block from the shared counter (at least the bus's floor) and links it to
// this process's socket. g_busMu held.
bool TakeBlockLocked(Bus& bus) {
  const std::string counter = bus.dir + "/handles";
  const int fd = open(counter.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  uint32_t next = 0;
  bool ok = flock(fd, LOCK_EX) == 0;
  if (ok) {
    if (pread(fd, &next, sizeof next, 0) != static_cast<ssize_t>(sizeof next)) next = 0;
    next = std::max(next, bus.floor) % kBlockCount;
    const uint32_t after = (next + 1) % kBlockCount;
    ok = pwrite(fd, &after, sizeof after, 0) == static_cast<ssize_t>(sizeof after);
    flock(fd, LOCK_UN);
  }
  close(fd);
  if (!ok || !LinkBlockLocked(bus, next, true)) return false;
  bus.block = next;
  bus.used = 0;
  bus.floor = 0;
  bus.blocks.push_back(next);
  return true;
}

// Removes this process's socket and block links from the bus folder. g_busMu held.
void UnlinkBusFilesLocked(const Bus& bus) {
  unlink(bus.socketPath.c_str());
  const std::string mine = "p" + std::to_string(getpid());
  for (uint32_t b : bus.blocks) {
    const std::string link = bus.dir + "/b" + std::to_string(b);
    char target[64] = {};
    if (readlink(link.c_str(), target, sizeof target - 1) > 0 && mine == target) unlink(link.c_str());
  }
}

// Removes this process's files when it ends normally (a crashed process leaves them;
// others then find its socket refusing and remove it). Then lets the requests being served
// write their replies: a message posted or sent here may be what ends the process, and its
// sender must not take the reply cut off by the end for a failure.
void RemoveBusFiles() {
  Bus* bus = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_busMu);
    if (g_bus == nullptr) return;
    bus = g_bus;
    UnlinkBusFilesLocked(*bus);
  }
  // Bounded: a handler may still wait on a send to a thread that has ended.
  std::unique_lock<std::mutex> lock(bus->handlersMu);
  bus->handlersDone.wait_for(lock, std::chrono::milliseconds(kRequestMs), [bus] { return bus->handlers.load() == 0; });
}

// The pointer-free messages below WM_USER that cross as plain numbers.
bool CarriedAsNumbers(UINT msg) {
  if (msg >= WM_USER) return true;
  switch (msg) {
    case 0x0000:  // WM_NULL
    case WM_MOVE:
    case WM_SIZE:
    case WM_ACTIVATE:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_SETREDRAW:
    case WM_CLOSE:
    case WM_QUIT:
    case WM_SHOWWINDOW:
    case WM_ACTIVATEAPP:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL: return true;
    default: return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
  }
}

std::string Utf8(LPCWSTR s) { return s != nullptr ? WideToUtf8(s) : std::string(); }

// ---- serving requests ----

// A window of this process that others may address.
std::shared_ptr<Window> Addressable(uint64_t h) {
  if (!IsBusHandle(static_cast<uintptr_t>(h))) return nullptr;
  return Get(reinterpret_cast<HWND>(static_cast<uintptr_t>(h)));
}

// One that others find and enumerate: a top-level window that is neither message-only nor
// docked in a window of another process.
std::shared_ptr<Window> Published(uint64_t h) {
  auto w = Addressable(h);
  return w && w->parent == nullptr && w->remoteParent == nullptr && !w->messageOnly ? w : nullptr;
}

// The window a request addresses, or null with the reply's status set.
std::shared_ptr<Window> Target(const Request& q, Reply& r) {
  auto w = Addressable(q.hwnd);
  if (!w) r.status = ERROR_INVALID_WINDOW_HANDLE;
  return w;
}

void ServeFind(const Request& q, Reply& r) {
  if (!q.hasClass && !q.hasTitle) return;
  const std::wstring cls = Utf8ToWide(q.className), title = Utf8ToWide(q.title);
  HWND h = nullptr;
  while ((h = FindWindowExW(nullptr, h, q.hasClass ? cls.c_str() : nullptr, q.hasTitle ? title.c_str() : nullptr))) {
    if (Published(reinterpret_cast<uintptr_t>(h))) {
      r.result = reinterpret_cast<uintptr_t>(h);
      return;
    }
  }
}

void ServeList(Reply& r) {
  Writer w;
  std::vector<uint64_t> handles;
  for (const auto& win : AllWindows())  // creation order; the newest is listed first, as EnumWindows does
    if (Published(reinterpret_cast<uintptr_t>(win->handle))) handles.insert(handles.begin(), reinterpret_cast<uintptr_t>(win->handle));
  w.U32(static_cast<uint32_t>(handles.size()));
  for (uint64_t h : handles) w.U64(h);
  r.payload = std::move(w.bytes);
}

void ServeInfo(const Request& q, Reply& r) {
  auto w = Target(q, r);
  if (!w) return;
  HWND h = w->handle;
  RECT rect{};
  GetWindowRect(h, &rect);
  Writer out;
  std::wstring text;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    text = w->text;
  }
  out.Text(WideToUtf8(w->cls->name));
  out.Text(WideToUtf8(text));
  out.U32(static_cast<uint32_t>(getpid()));
  out.U32(w->thread);
  out.U32(static_cast<uint32_t>(rect.left));
  out.U32(static_cast<uint32_t>(rect.top));
  out.U32(static_cast<uint32_t>(rect.right));
  out.U32(static_cast<uint32_t>(rect.bottom));
  r.payload = std::move(out.bytes);
}

void ServeMessage(const Request& q, Reply& r) {
  auto w = Target(q, r);
  if (!w) return;
  HWND h = w->handle;
  UINT msg = q.msg;
  if (msg >= 0xC000) {  // registered: numbered by this process's own table
    if (q.name.empty()) {
      r.status = ERROR_INVALID_PARAMETER;
      return;
    }
    msg = RegisterWindowMessageW(Utf8ToWide(q.name).c_str());
  }
  const bool copyData = msg == WM_COPYDATA;
  if ((!copyData && !q.data.empty()) || (!copyData && !CarriedAsNumbers(msg)) || (copyData && q.op == kPost)) {
    r.status = ERROR_INVALID_PARAMETER;
    return;
  }
  std::vector<char> record = q.data;  // the receiver may write into its copy
  COPYDATASTRUCT cds{static_cast<ULONG_PTR>(q.dwData), static_cast<DWORD>(record.size()),
                     record.empty() ? nullptr : record.data()};
  const LPARAM lParam = copyData ? reinterpret_cast<LPARAM>(&cds) : static_cast<LPARAM>(q.lParam);
  if (q.op == kPost) {
    if (!PostMessageW(h, msg, static_cast<WPARAM>(q.wParam), lParam)) r.status = GetLastError();
    return;
  }
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(h, msg, static_cast<WPARAM>(q.wParam), lParam, SMTO_NORMAL, q.timeout, &result)) {
    r.status = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_TIMEOUT;
    return;
  }
  r.result = result;
}

void ServeShow(const Request& q, Reply& r) {
  if (!Target(q, r)) return;
  r.result = ShowWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(q.hwnd)), static_cast<int>(q.wParam));
}

// SetParent asked by another process: to a window of this process as usual, or to a window
// of another process (the caller's), which docks the window there.
void ServeReparent(const Request& q, Reply& r) {
  auto w = Target(q, r);
  if (!w) return;
  HWND h = w->handle;
  HWND parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(q.wParam));
  if (parent == nullptr || Get(parent) != nullptr) {
    r.result = reinterpret_cast<uintptr_t>(SetParent(h, parent));
    return;
  }
  if (!IsRemote(parent)) {
    r.status = ERROR_INVALID_WINDOW_HANDLE;
    return;
  }
  HWND old = SetParent(h, nullptr);  // out of a parent of this process, if it had one
  const QPoint origin = RemoteClientOrigin(parent);
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    w->remoteParent = parent;
    w->style |= WS_CHILD;
    w->rect.moveTo(origin + w->remoteOffset);
  }
  GeometryChanged();
  SyncWidgetGeometry(h);
  AnnounceDock(h, parent);
  r.result = reinterpret_cast<uintptr_t>(old);
}

// ---- docked children follow their hosts ----

uint64_t PackPoint(QPoint p) {
  return static_cast<uint64_t>(static_cast<uint32_t>(p.x())) | (static_cast<uint64_t>(static_cast<uint32_t>(p.y())) << 32);
}
QPoint UnpackPoint(uint64_t v) {
  return QPoint(static_cast<int32_t>(static_cast<uint32_t>(v)), static_cast<int32_t>(static_cast<uint32_t>(v >> 32)));
}

// The host side: the windows of this process that children of other processes are docked
// in, and where each host was last told to be. A watcher thread, started with the first
// dock, looks at the hosts after every geometry change and tells the children's processes
// of a host that moved. Never freed: the thread runs until the process ends.
struct Docks {
  std::mutex mu;  // never held while the window lock is taken
  std::condition_variable changed;
  unsigned generation = 0;
  struct Host {
    QPoint origin;
    std::vector<uint64_t> children;
  };
  std::map<uint64_t, Host> hosts;
};
std::atomic<Docks*> g_docks{nullptr};
std::once_flag g_docksOnce;

// Where a host is, as the children's process sees it (the rectangle of ServeInfo).
bool HostOrigin(HWND host, QPoint& out) {
  RECT rect{};
  if (!Get(host) || !GetWindowRect(host, &rect)) return false;
  out = QPoint(rect.left, rect.top);
  return true;
}

bool TellChild(uint64_t child, uint64_t host, QPoint origin);

void WatchHosts(Docks* docks) {
  unsigned seen = 0;
  for (;;) {
    std::map<uint64_t, Docks::Host> hosts;
    {
      std::unique_lock<std::mutex> lock(docks->mu);
      docks->changed.wait(lock, [&] { return docks->generation != seen; });
      seen = docks->generation;
      hosts = docks->hosts;
    }
    for (auto& [host, entry] : hosts) {
      QPoint origin;
      const bool alive = HostOrigin(reinterpret_cast<HWND>(static_cast<uintptr_t>(host)), origin);
      std::vector<uint64_t> gone;
      if (alive && origin != entry.origin) {
        for (uint64_t child : entry.children)
          if (!TellChild(child, host, origin)) gone.push_back(child);
      }
      std::lock_guard<std::mutex> lock(docks->mu);
      auto it = docks->hosts.find(host);
      if (it == docks->hosts.end()) continue;
      if (!alive) {
        docks->hosts.erase(it);
        continue;
      }
      if (origin != entry.origin) it->second.origin = origin;
      auto& children = it->second.children;
      for (uint64_t child : gone) children.erase(std::remove(children.begin(), children.end(), child), children.end());
      if (children.empty()) docks->hosts.erase(it);
    }
  }
}

void ServeDock(const Request& q, Reply& r) {
  auto w = Target(q, r);
  if (!w) return;
  QPoint origin;
  if (!HostOrigin(w->handle, origin)) {
    r.status = ERROR_INVALID_WINDOW_HANDLE;
    return;
  }
  std::call_once(g_docksOnce, [] {
    auto* docks = new Docks;
    g_docks = docks;
    std::thread(WatchHosts, docks).detach();
  });
  Docks* docks = g_docks.load();
  std::lock_guard<std::mutex> lock(docks->mu);
  Docks::Host& host = docks->hosts[q.hwnd];
  if (host.children.empty()) host.origin = origin;
  if (std::find(host.children.begin(), host.children.end(), q.wParam) == host.children.end())
    host.children.push_back(q.wParam);
}

// The child side: a child still docked in that host goes where the host now is.
void ServeHostMoved(const Request& q, Reply& r) {
  auto w = Target(q, r);
  if (!w) return;
  const HWND host = reinterpret_cast<HWND>(static_cast<uintptr_t>(q.wParam));
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (w->remoteParent != host) {
      r.status = ERROR_INVALID_WINDOW_HANDLE;  // undocked meanwhile: the host forgets it
      return;
    }
    w->rect.moveTo(UnpackPoint(q.lParam) + w->remoteOffset);
  }
  GeometryChanged();
  SyncWidgetGeometry(w->handle);
}

// Reads and checks one request: false for a malformed or late one.
bool ReadRequest(int fd, Request& q) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(kRequestMs);
  char header[kRequestHeader];
  if (Transfer(fd, header, sizeof header, true, deadline, false) != ERROR_SUCCESS) return false;
  Reader in{header, sizeof header};
  if (in.U32() != kRequestMagic) return false;
  q.op = in.U32();
  q.hwnd = in.U64();
  q.msg = in.U32();
  q.timeout = in.U32();
  q.wParam = in.U64();
  q.lParam = in.U64();
  q.dwData = in.U64();
  const uint32_t nameLen = in.U32(), classLen = in.U32(), titleLen = in.U32(), dataLen = in.U32();
  q.hasClass = classLen != kAbsent;
  q.hasTitle = titleLen != kAbsent;
  if (q.op < kFind || q.op > kHostMoved || nameLen > kMaxText || (q.hasClass && classLen > kMaxText) ||
      (q.hasTitle && titleLen > kMaxText) || dataLen > kMaxCopyData)
    return false;
  auto take = [&](std::string& s, uint32_t n) {
    s.resize(n);
    return Transfer(fd, s.data(), n, true, deadline, false) == ERROR_SUCCESS;
  };
  if (!take(q.name, nameLen) || !take(q.className, q.hasClass ? classLen : 0) ||
      !take(q.title, q.hasTitle ? titleLen : 0))
    return false;
  q.data.resize(dataLen);
  return Transfer(fd, q.data.data(), dataLen, true, deadline, false) == ERROR_SUCCESS;
}

void Serve(int fd) {
  Request q;
  if (!ReadRequest(fd, q)) return;
  Reply r;
  switch (q.op) {
    case kFind: ServeFind(q, r); break;
    case kList: ServeList(r); break;
    case kInfo: ServeInfo(q, r); break;
    case kNotify:
      if (auto handler = g_notifyHandler.load()) handler(q.data);
      break;
    case kShow: ServeShow(q, r); break;
    case kReparent: ServeReparent(q, r); break;
    case kDock: ServeDock(q, r); break;
    case kHostMoved: ServeHostMoved(q, r); break;
    default: ServeMessage(q, r); break;
  }
  Writer out;
  out.U32(kReplyMagic);
  out.U32(r.status);
  out.U64(r.result);
  out.U32(static_cast<uint32_t>(r.payload.size()));
  out.Raw(r.payload.data(), r.payload.size());
  Transfer(fd, out.bytes.data(), out.bytes.size(), false, Clock::now() + std::chrono::milliseconds(kRequestMs), false);
}

void AcceptLoop(Bus* bus, Listener* listener) {
  for (;;) {
    pollfd p[2] = {{listener->fd, POLLIN, 0}, {listener->stop, POLLIN, 0}};
    // On a failed wait the loop ends with its listener kept: the stop may still be written.
    if (poll(p, 2, -1) < 0 && errno != EINTR) return;
    if ((p[1].revents & POLLIN) != 0) break;
    const int fd = accept4(listener->fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) continue;
    if (!PeerIsSameUser(fd) || bus->handlers.load() >= kMaxHandlers) {
      close(fd);
      continue;
    }
    ++bus->handlers;
    std::thread([bus, fd] {
      Serve(fd);
      close(fd);
      std::lock_guard<std::mutex> lock(bus->handlersMu);
      --bus->handlers;
      bus->handlersDone.notify_all();
    }).detach();
  }
  close(listener->fd);
  close(listener->stop);
  delete listener;
}

// ---- asking the other processes ----

// The sockets of the other processes of the bus; stale ones are removed as they are met.
std::vector<std::string> PeerSockets() {
  std::vector<std::string> out;
  const std::string dir = BusDir();
  DIR* d = dir.empty() ? nullptr : opendir(dir.c_str());
  if (d == nullptr) return out;
  const std::string self = "p" + std::to_string(getpid());
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 2 || name[0] != 'p' || name == self ||  // also skips "p<pid>.new"
        name.find_first_not_of("0123456789", 1) != std::string::npos)
      continue;
    out.push_back(dir + "/" + name);
  }
  closedir(d);
  return out;
}

// Asks every other process; `each` sees the replies.
template <class Each>
void AskPeers(const Request& q, Each each) {
  for (const std::string& path : PeerSockets()) {
    Reply r;
    bool refused = false;
    const DWORD e = Exchange(path, q, Clock::now() + std::chrono::milliseconds(kQueryMs), false, r, &refused);
    if (refused) unlink(path.c_str());  // its process ended without removing it
    if (e == ERROR_SUCCESS && r.status == ERROR_SUCCESS && !each(r)) return;
  }
}

std::string BlockSocket(HWND hwnd) {
  const std::string dir = BusDir();
  return dir.empty() ? dir : dir + "/b" + std::to_string(BlockOf(reinterpret_cast<uintptr_t>(hwnd)));
}

bool AskWindow(HWND hwnd, Request q, int timeoutMs, bool pump, Reply& r) {
  q.hwnd = reinterpret_cast<uintptr_t>(hwnd);
  const auto deadline = timeoutMs < 0 ? Clock::time_point::max() : Clock::now() + std::chrono::milliseconds(timeoutMs);
  const DWORD e = Exchange(BlockSocket(hwnd), q, deadline, pump, r);
  if (e != ERROR_SUCCESS || r.status != ERROR_SUCCESS) {
    SetLastError(e != ERROR_SUCCESS ? e : r.status);
    return false;
  }
  return true;
}

// False when the child's process says it is not docked there any more (or is gone).
bool TellChild(uint64_t child, uint64_t host, QPoint origin) {
  Request q;
  q.op = kHostMoved;
  q.wParam = host;
  q.lParam = PackPoint(origin);
  Reply r;
  return AskWindow(reinterpret_cast<HWND>(static_cast<uintptr_t>(child)), q, kQueryMs, false, r) ||
         GetLastError() == ERROR_TIMEOUT;  // a busy process keeps its children
}

bool OfAnotherProcess(HWND hwnd) {
  const auto h = reinterpret_cast<uintptr_t>(hwnd);
  return IsBusHandle(h) && !OwnBlock(BlockOf(h));
}

bool RemoteOwns(HWND hwnd) {
  if (!OfAnotherProcess(hwnd)) return false;
  Request q;
  q.op = kInfo;
  Reply r;
  return AskWindow(hwnd, q, kQueryMs, false, r);
}

bool RemoteDescribe(HWND hwnd, RemoteWindowInfo* info) {
  if (!OfAnotherProcess(hwnd)) return false;
  Request q;
  q.op = kInfo;
  Reply r;
  if (!AskWindow(hwnd, q, kQueryMs, false, r)) return false;
  Reader in{r.payload.data(), r.payload.size()};
  info->className = Utf8ToWide(in.Text());
  info->text = Utf8ToWide(in.Text());
  info->processId = in.U32();
  info->threadId = in.U32();
  info->rect.left = static_cast<LONG>(static_cast<int32_t>(in.U32()));
  info->rect.top = static_cast<LONG>(static_cast<int32_t>(in.U32()));
  info->rect.right = static_cast<LONG>(static_cast<int32_t>(in.U32()));
  info->rect.bottom = static_cast<LONG>(static_cast<int32_t>(in.U32()));
  return in.ok;
}

HWND RemoteFind(LPCWSTR className, LPCWSTR windowName) {
  if (className != nullptr && (reinterpret_cast<uintptr_t>(className) >> 16) == 0) return nullptr;  // atoms are per process
  Request q;
  q.op = kFind;
  q.hasClass = className != nullptr;
  q.hasTitle = windowName != nullptr;
  q.className = Utf8(className);
  q.title = Utf8(windowName);
  HWND found = nullptr;
  AskPeers(q, [&](const Reply& r) {
    found = reinterpret_cast<HWND>(static_cast<uintptr_t>(r.result));
    return found == nullptr;
  });
  return found;
}

std::vector<HWND> RemoteList() {
  Request q;
  q.op = kList;
  std::vector<HWND> out;
  AskPeers(q, [&](const Reply& r) {
    Reader in{r.payload.data(), r.payload.size()};
    const uint32_t n = in.U32();
    for (uint32_t i = 0; i < n && in.ok; ++i) {
      const uint64_t h = in.U64();
      if (in.ok && IsBusHandle(static_cast<uintptr_t>(h))) out.push_back(reinterpret_cast<HWND>(static_cast<uintptr_t>(h)));
    }
    return true;
  });
  return out;
}

// Builds the request of a message, or false with the error for one that cannot cross.
bool MessageRequest(UINT msg, WPARAM wParam, LPARAM lParam, bool post, Request& q) {
  q.op = post ? kPost : kSend;
  q.msg = msg;
  q.wParam = wParam;
  if (msg == WM_COPYDATA) {
    if (post) {
      SetLastError(ERROR_MESSAGE_SYNC_ONLY);
      return false;
    }
    const auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (cds == nullptr || cds->cbData > kMaxCopyData || (cds->cbData > 0 && cds->lpData == nullptr)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    q.dwData = cds->dwData;
    const char* bytes = static_cast<const char*>(cds->lpData);
    q.data.assign(bytes, bytes + cds->cbData);
    return true;
  }
  if (!CarriedAsNumbers(msg)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  q.lParam = static_cast<uint64_t>(lParam);
  if (msg >= 0xC000) {
    wchar_t name[kMaxText / 4];
    if (GetClipboardFormatNameW(msg, name, static_cast<int>(std::size(name))) <= 0) {
      SetLastError(ERROR_INVALID_PARAMETER);  // not a number this process registered
      return false;
    }
    q.name = WideToUtf8(name);
  }
  return true;
}

bool RemoteSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT* result) {
  // Window text is asked for, as its pointer cannot cross.
  if (msg == WM_GETTEXT || msg == WM_GETTEXTLENGTH) {
    RemoteWindowInfo info;
    if (!RemoteDescribe(hwnd, &info)) return false;
    *result = msg == WM_GETTEXTLENGTH ? static_cast<LRESULT>(info.text.size()) : CopyWindowText(info.text, wParam, lParam);
    return true;
  }
  Request q;
  if (!MessageRequest(msg, wParam, lParam, false, q)) return false;
  q.timeout = timeout;
  Reply r;
  if (!AskWindow(hwnd, q, timeout == INFINITE ? -1 : static_cast<int>(std::min<DWORD>(timeout, 0x7FFFFFFF)), true, r))
    return false;
  *result = static_cast<LRESULT>(r.result);
  return true;
}

BOOL RemoteShowWindow(HWND hwnd, int cmd) {
  Request q;
  q.op = kShow;
  q.wParam = static_cast<uint64_t>(cmd);
  Reply r;
  return AskWindow(hwnd, q, kRequestMs, true, r) && r.result != 0 ? TRUE : FALSE;
}

HWND RemoteSetParent(HWND child, HWND parent) {
  Request q;
  q.op = kReparent;
  q.wParam = reinterpret_cast<uintptr_t>(parent);
  Reply r;
  return AskWindow(child, q, kRequestMs, true, r) ? reinterpret_cast<HWND>(static_cast<uintptr_t>(r.result)) : nullptr;
}

bool RemotePost(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Request q;
  if (!MessageRequest(msg, wParam, lParam, true, q)) return false;
  Reply r;
  return AskWindow(hwnd, q, kRequestMs, false, r);
}

}  // namespace

void SetBusNoteHandler(BusNoteHandler handler) { g_notifyHandler = handler; }

void AnnounceDock(HWND child, HWND host) {
  if (!OfAnotherProcess(host)) return;
  Request q;
  q.op = kDock;
  q.wParam = reinterpret_cast<uintptr_t>(child);
  Reply r;
  AskWindow(host, q, kQueryMs, false, r);  // a host that does not answer is not followed
}

void DockHostsMayHaveMoved() {
  Docks* docks = g_docks.load();
  if (docks == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(docks->mu);
    ++docks->generation;
  }
  docks->changed.notify_one();
}

void BroadcastBusNote(const std::vector<char>& note) {
  {
    std::lock_guard<std::mutex> lock(g_busMu);
    if (g_bus == nullptr || note.size() > kMaxCopyData) return;
  }
  Request q;
  q.op = kNotify;
  q.data = note;
  AskPeers(q, [](const Reply&) { return true; });
}

HWND NextWindowHandle() {
  std::lock_guard<std::mutex> lock(g_busMu);
  if (g_bus != nullptr && (g_bus->used < kHandlesPerBlock || TakeBlockLocked(*g_bus)))
    return reinterpret_cast<HWND>(kFirstBusHandle + g_bus->block * kBlockSpan + 4 * static_cast<uintptr_t>(g_bus->used++));
  const uintptr_t h = g_nextLocal;
  g_nextLocal += 4;
  return reinterpret_cast<HWND>(h);
}

}  // namespace win::wnd

bool win::StartMessageBus() {
  using namespace win::wnd;
  {
    std::lock_guard<std::mutex> lock(g_busMu);
    const std::string dir = BusDir();
    if (g_bus != nullptr && (dir.empty() || dir == g_bus->dir)) return true;
    if (dir.empty() || !CreateFolderTree(Utf8ToWide(dir), 0700)) return false;
    const std::string socketPath = dir + "/p" + std::to_string(getpid());
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (socketPath.size() >= sizeof a.sun_path) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      return false;
    }
    // Bound and listening under a temporary name first, so that the socket never shows up
    // refusing connections (others take a refusing socket for one left by an ended process).
    const std::string temp = socketPath + ".new";
    std::memcpy(a.sun_path, temp.c_str(), std::min(temp.size(), sizeof a.sun_path - 1));
    auto listener = std::make_unique<Listener>();
    listener->fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    listener->stop = eventfd(0, EFD_CLOEXEC);
    unlink(temp.c_str());
    if (listener->fd < 0 || listener->stop < 0 ||
        bind(listener->fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || listen(listener->fd, 64) != 0 ||
        rename(temp.c_str(), socketPath.c_str()) != 0) {
      SetLastErrorFromErrno(errno);
      if (listener->fd >= 0) close(listener->fd);
      if (listener->stop >= 0) close(listener->stop);
      unlink(temp.c_str());
      return false;
    }
    const bool first = g_bus == nullptr;
    if (first) {
      g_bus = new Bus;
    } else {
      // The runtime folder moved since this process joined (a test's next case): it leaves
      // the bus of the old folder, whose accept loop ends.
      UnlinkBusFilesLocked(*g_bus);
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t woken = write(g_bus->listener->stop, &one, sizeof one);
    }
    g_bus->dir = dir;
    g_bus->socketPath = socketPath;
    g_bus->listener = listener.release();
    if (!first && !g_bus->blocks.empty()) {
      // Its windows keep their handles: the counter here moves past their blocks, which are
      // linked to this process unless another one holds them already.
      const std::vector<uint32_t> carried = g_bus->blocks;
      g_bus->floor = *std::max_element(carried.begin(), carried.end()) + 1;
      g_bus->used = kHandlesPerBlock;
      TakeBlockLocked(*g_bus);
      for (uint32_t b : carried) LinkBlockLocked(*g_bus, b, false);
    }
    std::thread(AcceptLoop, g_bus, g_bus->listener).detach();
    if (first) std::atexit(RemoveBusFiles);
  }
  win::RemoteWindows seam;
  seam.find = RemoteFind;
  seam.owns = RemoteOwns;
  seam.send = RemoteSend;
  seam.post = RemotePost;
  seam.enumerate = RemoteList;
  seam.info = RemoteDescribe;
  seam.show = RemoteShowWindow;
  seam.reparent = RemoteSetParent;
  win::SetRemoteWindows(std::move(seam));
  return true;
}
