// Window messages: sending (also across threads), posting, dispatching, the default
// window procedure, timers, mouse hover/leave tracking and the per-thread queue hooks.
#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <cwctype>
#include <unordered_map>
#include <vector>

#include "win/detail/queue.h"
#include "win/error.h"
#include "win/menu.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/window.h"
#include "window_internal.h"

namespace win::wnd {
namespace {

struct SendRecord {
  HWND hwnd;
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  DWORD sender;
  LRESULT result = 0;
  bool taken = false;
  bool done = false;
  bool failed = false;  // done without being handled: the window or its thread went
  bool abandoned = false;
};

struct ThreadInbox {
  std::deque<std::shared_ptr<SendRecord>> sent;
  std::condition_variable cv;
  bool closed = false;  // the thread ended: it takes no more
};

std::mutex g_sendMu;
std::unordered_map<DWORD, std::shared_ptr<ThreadInbox>>& Inboxes() {
  static auto* m = new std::unordered_map<DWORD, std::shared_ptr<ThreadInbox>>();
  return *m;
}
std::shared_ptr<ThreadInbox> InboxOf(DWORD thread) {  // g_sendMu held
  auto& p = Inboxes()[thread];
  if (!p) p = std::make_shared<ThreadInbox>();
  return p;
}
// Wakes the sender of a record if it is still there (an ended sender has no inbox left and
// gets none made for it). g_sendMu held.
void WakeSender(const SendRecord& r) {
  auto it = Inboxes().find(r.sender);
  if (it != Inboxes().end()) it->second->cv.notify_all();
}

thread_local int t_inSend = 0;
thread_local bool t_hooks = false;
thread_local bool t_guiHooks = false;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT interval;
  ULONGLONG due;
  TIMERPROC proc;
  DWORD thread;
};
std::vector<Timer>& Timers() {  // Lock() held
  static auto* v = new std::vector<Timer>();
  return *v;
}
UINT_PTR g_nextThreadTimer = 1;

struct Tracking {
  bool leave = false;
  bool hover = false;
  DWORD hoverTime = 400;
  ULONGLONG hoverDue = 0;
  QPoint hoverStart;
  DWORD thread = 0;
};
std::map<HWND, Tracking>& Tracks() {  // Lock() held
  static auto* m = new std::map<HWND, Tracking>();
  return *m;
}

LRESULT Call(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w || w->proc == nullptr) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

void DeliverSent() {
  const DWORD self = GetCurrentThreadId();
  for (;;) {
    std::shared_ptr<SendRecord> r;
    {
      std::lock_guard<std::mutex> lock(g_sendMu);
      auto inbox = InboxOf(self);
      while (!inbox->sent.empty() && !r) {
        r = inbox->sent.front();
        inbox->sent.pop_front();
        if (r->abandoned) r.reset();
      }
      if (!r) return;
      r->taken = true;
    }
    ++t_inSend;
    const LRESULT result = Call(r->hwnd, r->msg, r->wParam, r->lParam);
    --t_inSend;
    std::lock_guard<std::mutex> lock(g_sendMu);
    r->result = result;
    r->done = true;
    WakeSender(*r);
  }
}

// Answers the waiting records of the inbox for hwnd (null: all) with failure. g_sendMu held.
void FailLocked(ThreadInbox& inbox, HWND hwnd) {
  auto& sent = inbox.sent;
  for (auto it = sent.begin(); it != sent.end();) {
    const auto& r = *it;
    if (hwnd != nullptr && r->hwnd != hwnd) {
      ++it;
      continue;
    }
    r->done = r->failed = true;
    WakeSender(*r);
    it = sent.erase(it);
  }
}

void DropThreadTimers(DWORD thread);

// At the end of a thread that had windows or sent to one. Its windows go, as the system's do
// when their thread ends: out of the window table with their timers, posted messages and
// input state, without WM_DESTROY / WM_NCDESTROY, since the thread's code has ended and its
// thread-local objects (which window procedures use) are being destroyed in no set order.
// What was sent to the thread and not taken is answered with failure, and its inbox is
// released: later sends and notifies fail at once, as the thread has no windows left.
// The GUI thread ends with the process: its windows stay, its inbox is only closed.
struct InboxCloser {
  DWORD thread = 0;  // noted when armed: the thread's id may no longer be known at its end
  bool gui = false;
  void Arm(bool onGui) {
    if (thread == 0) thread = GetCurrentThreadId();
    gui = gui || onGui;
  }
  ~InboxCloser() {
    if (thread == 0) return;
    if (!gui) {
      DropThreadWindows(thread);
      DropThreadTimers(thread);
    }
    std::lock_guard<std::mutex> lock(g_sendMu);
    auto it = Inboxes().find(thread);
    if (it == Inboxes().end()) return;
    const std::shared_ptr<ThreadInbox> inbox = it->second;
    inbox->closed = true;
    FailLocked(*inbox, nullptr);
    if (!gui) Inboxes().erase(it);
  }
};
thread_local InboxCloser t_inboxCloser;

bool FilterMatches(HWND msgHwnd, UINT message, HWND hwnd, UINT fmin, UINT fmax) {
  if (hwnd == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) {
    if (msgHwnd != nullptr) return false;
  } else if (hwnd != nullptr && msgHwnd != hwnd) {
    return false;
  }
  return (fmin == 0 && fmax == 0) || (message >= fmin && message <= fmax);
}

}  // namespace

WPARAM MouseKeyFlags() {
  WPARAM k = 0;
  if (GetKeyState(VK_LBUTTON) < 0) k |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) k |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) k |= MK_MBUTTON;
  if (GetKeyState(VK_XBUTTON1) < 0) k |= MK_XBUTTON1;
  if (GetKeyState(VK_XBUTTON2) < 0) k |= MK_XBUTTON2;
  if (GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  return k;
}

LRESULT CopyWindowText(const std::wstring& text, WPARAM capacity, LPARAM out) {
  if (capacity == 0 || out == 0) return 0;
  auto* dst = reinterpret_cast<LPWSTR>(out);
  const size_t n = std::min<size_t>(text.size(), capacity - 1);
  std::wmemcpy(dst, text.data(), n);
  dst[n] = 0;
  return static_cast<LRESULT>(n);
}

namespace {

bool Synthesize(MSG& msg, HWND hwnd, UINT fmin, UINT fmax, bool remove) {
  const DWORD self = GetCurrentThreadId();
  const ULONGLONG now = GetTickCount64();
  std::lock_guard<std::recursive_mutex> lock(Lock());
  const POINT cursor = LastCursorPos();
  // Mouse hover, due on the layer's clock.
  for (auto& [h, t] : Tracks()) {
    if (t.thread != self || !t.hover || now < t.hoverDue) continue;
    if (!FilterMatches(h, WM_MOUSEHOVER, hwnd, fmin, fmax)) continue;
    auto w = Get(h);
    if (!w) continue;
    const QPoint local = QPoint(cursor.x, cursor.y) - ScreenOrigin(*w);
    msg = MSG{h, WM_MOUSEHOVER, MouseKeyFlags(), MAKELPARAM(local.x(), local.y()), static_cast<DWORD>(now), cursor};
    if (remove) t.hover = false;
    return true;
  }
  // WM_PAINT stays until the window validates its update region.
  for (auto& w : AllWindows()) {
    if (w->thread != self || w->update.isEmpty() || !Visible(w->handle)) continue;
    if (!FilterMatches(w->handle, WM_PAINT, hwnd, fmin, fmax)) continue;
    msg = MSG{w->handle, WM_PAINT, 0, 0, static_cast<DWORD>(now), cursor};
    return true;
  }
  // WM_TIMER: the earliest due timer; at most one pending per timer.
  Timer* best = nullptr;
  for (auto& t : Timers()) {
    if (t.thread != self || t.due > now || !FilterMatches(t.hwnd, WM_TIMER, hwnd, fmin, fmax)) continue;
    if (best == nullptr || t.due < best->due) best = &t;
  }
  if (best != nullptr) {
    msg = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), static_cast<DWORD>(now), cursor};
    if (remove) best->due = now + best->interval;
    return true;
  }
  return false;
}

DWORD NextSynthesized() {
  const DWORD self = GetCurrentThreadId();
  const ULONGLONG now = GetTickCount64();
  std::lock_guard<std::recursive_mutex> lock(Lock());
  ULONGLONG next = ~0ull;
  for (auto& w : AllWindows())
    if (w->thread == self && !w->update.isEmpty() && Visible(w->handle)) return 0;
  for (auto& t : Timers())
    if (t.thread == self) next = std::min(next, t.due);
  for (auto& [h, t] : Tracks())
    if (t.thread == self && t.hover) next = std::min(next, t.hoverDue);
  if (next == ~0ull) return INFINITE;
  return next <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(next - now, 0x7FFFFFFF));
}

}  // namespace

void EnsureThreadHooks() {
  const bool gui = OnGuiThread();
  t_inboxCloser.Arm(gui);
  if (gui) {
    InstallGuiHooks();
    return;
  }
  if (t_hooks) return;
  t_hooks = true;
  win::detail::QueueHooks hooks;
  hooks.deliverSent = DeliverSent;
  hooks.synthesize = Synthesize;
  hooks.nextSynthesized = NextSynthesized;
  win::detail::SetQueueHooks(std::move(hooks));
}

void InstallGuiHooks() {
  if (t_guiHooks) return;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread());
  if (dispatcher == nullptr) return;
  t_hooks = t_guiHooks = true;
  win::detail::QueueHooks hooks;
  hooks.deliverSent = DeliverSent;
  hooks.synthesize = Synthesize;
  hooks.nextSynthesized = NextSynthesized;
  // The GUI thread keeps Qt's event loop running while it waits for messages.
  hooks.wait = [](DWORD ms) {
    QTimer timer;
    if (ms != INFINITE) {
      timer.setSingleShot(true);
      timer.start(static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF)));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  };
  hooks.wake = [dispatcher] { dispatcher->wakeUp(); };
  win::detail::SetQueueHooks(std::move(hooks));
}

void DropWindowTimers(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto& v = Timers();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd; }), v.end());
}

namespace {
void DropThreadTimers(DWORD thread) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto& v = Timers();
  v.erase(std::remove_if(v.begin(), v.end(), [&](const Timer& t) { return t.thread == thread; }), v.end());
}
}  // namespace

void DropTracking(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Tracks().erase(hwnd);
}

void NotifyMouseMoved(HWND hwnd, QPoint screen) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto it = Tracks().find(hwnd);
  if (it == Tracks().end() || !it->second.hover) return;
  // Moving outside the hover rectangle restarts the hover time.
  if ((screen - it->second.hoverStart).manhattanLength() > 4) {
    it->second.hoverStart = screen;
    it->second.hoverDue = GetTickCount64() + it->second.hoverTime;
  }
}

void NotifyMouseLeft(HWND hwnd) {
  bool leave = false;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto it = Tracks().find(hwnd);
    if (it == Tracks().end()) return;
    leave = it->second.leave;
    Tracks().erase(it);
  }
  if (leave) PostMessageW(hwnd, WM_MOUSELEAVE, 0, 0);
}

std::mutex g_remoteMu;
std::shared_ptr<win::RemoteWindows> g_remote;
namespace {
std::shared_ptr<win::RemoteWindows> Remote() {
  std::lock_guard<std::mutex> lock(g_remoteMu);
  return g_remote;
}
}  // namespace

bool IsRemote(HWND hwnd) {
  auto r = Remote();
  return r && r->owns && Get(hwnd) == nullptr && r->owns(hwnd);
}

HWND FindRemote(LPCWSTR className, LPCWSTR windowName) {
  auto r = Remote();
  return r && r->find ? r->find(className, windowName) : nullptr;
}

std::vector<HWND> RemoteTopLevels() {
  auto r = Remote();
  return r && r->enumerate ? r->enumerate() : std::vector<HWND>{};
}

bool RemoteInfo(HWND hwnd, win::RemoteWindowInfo& info) {
  auto r = Remote();
  return r && r->info && Get(hwnd) == nullptr && r->info(hwnd, &info);
}

void DeliverSentMessages() { DeliverSent(); }

void FailSentMessages(DWORD thread, HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_sendMu);
  auto it = Inboxes().find(thread);
  if (it != Inboxes().end()) FailLocked(*it->second, hwnd);
}

BOOL RemoteShow(HWND hwnd, int cmd) {
  auto r = Remote();
  return r && r->show ? r->show(hwnd, cmd) : FALSE;
}

HWND RemoteReparent(HWND child, HWND parent) {
  auto r = Remote();
  return r && r->reparent ? r->reparent(child, parent) : nullptr;
}

QPoint RemoteClientOrigin(HWND hwnd) {
  win::RemoteWindowInfo info;
  return RemoteInfo(hwnd, info) ? QPoint(info.rect.left, info.rect.top) : QPoint();
}

}  // namespace win::wnd

size_t win::SentMessagesWaiting() { return SentMessagesWaiting(GetCurrentThreadId()); }

size_t win::SentMessagesWaiting(DWORD thread) {
  std::lock_guard<std::mutex> lock(win::wnd::g_sendMu);
  auto it = win::wnd::Inboxes().find(thread);
  if (it == win::wnd::Inboxes().end()) return 0;
  size_t waiting = 0;
  for (const auto& r : it->second->sent) waiting += r->abandoned ? 0 : 1;
  return waiting;
}

win::RemoteWindows win::SetRemoteWindows(RemoteWindows remote) {
  std::shared_ptr<RemoteWindows> replaced = std::make_shared<RemoteWindows>(std::move(remote));
  {
    std::lock_guard<std::mutex> lock(win::wnd::g_remoteMu);
    win::wnd::g_remote.swap(replaced);
  }
  // Callers that took the old seam before the swap keep their own reference to it.
  return replaced ? *replaced : RemoteWindows{};
}

using namespace win::wnd;

// Messages for a window of another process, through the installed bus.
static bool SendRemote(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, LRESULT& result) {
  auto r = Remote();
  if (!r || !r->send) return false;
  return r->send(hwnd, msg, wParam, lParam, timeout, &result);
}

// ---- sending and posting ------------------------------------------------------------------------

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc != nullptr ? proc(hwnd, msg, wParam, lParam) : 0;
}

// Puts a record into the inbox of the window's thread and wakes it; false when the window
// or its thread is gone.
static bool Enqueue(const std::shared_ptr<Window>& w, const std::shared_ptr<SendRecord>& rec) {
  {
    std::lock_guard<std::mutex> lock(g_sendMu);
    // Checked under the lock the record goes in with, before the inbox is looked up: a
    // window destroyed after this check finds the record and answers it (FailSentMessages,
    // or its thread's end), so no record waits for a gone window, and an ended thread's
    // inbox is not made again.
    if (!IsWindow(w->handle)) return false;
    auto inbox = InboxOf(w->thread);
    if (inbox->closed) return false;
    inbox->sent.push_back(rec);
    inbox->cv.notify_all();  // a receiver that waits for a send of its own takes it meanwhile
  }
  win::detail::WakeThread(w->thread);
  return true;
}

// Sends to a window of another thread: ERROR_SUCCESS with the result, ERROR_TIMEOUT when
// the receiver did not take the message before the deadline (the record is then dropped
// unread), ERROR_INVALID_WINDOW_HANDLE when the window or its thread is gone or goes
// before it took the message.
static DWORD SendAcross(const std::shared_ptr<Window>& w, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout,
                        LRESULT& result) {
  const DWORD self = GetCurrentThreadId();
  auto rec = std::make_shared<SendRecord>(SendRecord{w->handle, msg, wParam, lParam, self});
  if (!win::detail::HasQueue(w->thread)) return ERROR_INVALID_WINDOW_HANDLE;
  t_inboxCloser.Arm(false);  // the sender's own inbox goes with it
  if (!Enqueue(w, rec)) return ERROR_INVALID_WINDOW_HANDLE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
  std::unique_lock<std::mutex> lock(g_sendMu);
  auto mine = InboxOf(self);
  while (!rec->done) {
    if (!mine->sent.empty()) {
      // Messages sent to this thread meanwhile are handled while it waits.
      lock.unlock();
      DeliverSent();
      lock.lock();
      continue;
    }
    // Once taken, the message is answered even if its handler destroys the window.
    if (!win::detail::HasQueue(w->thread) || (!rec->taken && !IsWindow(w->handle))) {
      rec->abandoned = true;
      return ERROR_INVALID_WINDOW_HANDLE;
    }
    if (timeout == INFINITE) {
      mine->cv.wait_for(lock, std::chrono::milliseconds(100));
    } else if (mine->cv.wait_until(lock, deadline) == std::cv_status::timeout && !rec->done) {
      rec->abandoned = true;
      return ERROR_TIMEOUT;
    }
  }
  if (rec->failed) return ERROR_INVALID_WINDOW_HANDLE;
  result = rec->result;
  return ERROR_SUCCESS;
}

LRESULT SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w && IsRemote(hwnd)) {
    LRESULT result = 0;
    SendRemote(hwnd, msg, wParam, lParam, INFINITE, result);
    return result;
  }
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (w->thread == GetCurrentThreadId()) return Call(hwnd, msg, wParam, lParam);
  LRESULT result = 0;
  if (const DWORD error = SendAcross(w, msg, wParam, lParam, INFINITE, result)) SetLastError(error);
  return result;
}

LRESULT SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                            PDWORD_PTR result) {
  auto w = Get(hwnd);
  if (!w && IsRemote(hwnd)) {
    LRESULT r = 0;
    SetLastError(ERROR_TIMEOUT);  // unless the bus names another reason
    if (!SendRemote(hwnd, msg, wParam, lParam, timeout, r)) return 0;
    if (result != nullptr) *result = static_cast<DWORD_PTR>(r);
    return 1;
  }
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LRESULT r = 0;
  if (w->thread == GetCurrentThreadId()) {
    r = Call(hwnd, msg, wParam, lParam);
  } else if (const DWORD error = SendAcross(w, msg, wParam, lParam, timeout, r)) {
    SetLastError(error);
    return 0;
  }
  if (result != nullptr) *result = static_cast<DWORD_PTR>(r);
  return 1;
}

BOOL SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w) return FALSE;
  if (w->thread == GetCurrentThreadId()) {
    Call(hwnd, msg, wParam, lParam);
    return TRUE;
  }
  auto rec = std::make_shared<SendRecord>(SendRecord{hwnd, msg, wParam, lParam, GetCurrentThreadId()});
  if (!Enqueue(w, rec)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  return TRUE;
}

BOOL InSendMessage() { return t_inSend > 0 ? TRUE : FALSE; }

BOOL PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == nullptr) return PostThreadMessageW(GetCurrentThreadId(), msg, wParam, lParam);
  auto w = Get(hwnd);
  if (!w && IsRemote(hwnd)) {
    auto r = Remote();
    return r && r->post && r->post(hwnd, msg, wParam, lParam) ? TRUE : FALSE;
  }
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  MSG m{hwnd, msg, wParam, lParam, GetTickCount(), LastCursorPos()};
  return win::detail::PostToThread(w->thread, m) ? TRUE : FALSE;
}

LRESULT DispatchMessageW(const MSG* msg) {
  if (msg == nullptr) return 0;
  if (msg->message == WM_TIMER && msg->lParam != 0) {
    auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
    proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
    return 0;
  }
  if (msg->hwnd == nullptr) return 0;
  return Call(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  auto w = Get(msg->hwnd);
  if (!w) return FALSE;
  std::wstring text;
  {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    if (w->pendingChars.empty()) return FALSE;
    text = w->pendingChars.front();
    w->pendingChars.pop_front();
  }
  const UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  for (wchar_t c : text) PostMessageW(msg->hwnd, charMsg, static_cast<WPARAM>(c), msg->lParam & 0x00FFFFFF);
  return text.empty() ? FALSE : TRUE;
}

namespace {

bool IsTabItem(HWND hwnd) {
  return IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_TABSTOP) != 0;
}

// The dialog's direct child that holds hwnd (hwnd itself or one of its ancestors).
HWND DialogChildOf(HWND dialog, HWND hwnd) {
  while (hwnd != nullptr && GetParent(hwnd) != dialog) hwnd = GetParent(hwnd);
  return hwnd;
}

// The key message is taken: the text it typed is not to come as WM_CHAR later.
void DropTypedText(HWND hwnd) {
  auto w = Get(hwnd);
  if (!w) return;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (!w->pendingChars.empty()) w->pendingChars.pop_front();
}

constexpr int kIdOk = 1;
constexpr int kIdCancel = 2;
constexpr WORD kClicked = 0;  // BN_CLICKED

}  // namespace

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  if (!IsWindow(dialog)) return nullptr;
  // The tab order is the order the controls were made in: here a new child goes on top of
  // its siblings, so the walk runs from the bottom of the z-order up.
  std::vector<HWND> items;
  for (HWND c = GetWindow(GetWindow(dialog, GW_CHILD), GW_HWNDLAST); c != nullptr; c = GetWindow(c, GW_HWNDPREV))
    items.push_back(c);
  if (items.empty()) return nullptr;
  const HWND from = DialogChildOf(dialog, control);
  const auto n = static_cast<int>(items.size());
  int at = -1;
  for (int i = 0; i < n; ++i)
    if (items[i] == from) at = i;
  const int step = previous ? -1 : 1;
  if (at < 0) at = previous ? 0 : n - 1;  // start at the first (or the last) item
  for (int k = 1; k <= n; ++k) {
    const HWND c = items[((at + step * k) % n + n) % n];
    if (IsTabItem(c)) return c;
  }
  return nullptr;
}

BOOL IsDialogMessageW(HWND dialog, MSG* msg) {
  if (msg == nullptr || !IsWindow(dialog) || msg->hwnd == nullptr) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_CHAR) return FALSE;
  const auto key = static_cast<int>(msg->wParam);
  const LRESULT code = msg->hwnd != dialog
                           ? SendMessageW(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg))
                           : 0;
  if (code & DLGC_WANTALLKEYS) return FALSE;
  if (msg->message == WM_CHAR) {
    // What the keys below type is theirs too.
    return (key == L'\t' && !(code & DLGC_WANTTAB)) || key == L'\r' || key == 0x1B;
  }
  auto command = [&](int id) {
    HWND button = GetDlgItem(dialog, id);
    if (button != nullptr && !IsWindowEnabled(button)) return;
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, kClicked), reinterpret_cast<LPARAM>(button));
  };
  switch (key) {
    case VK_TAB: {
      if (code & DLGC_WANTTAB) return FALSE;
      DropTypedText(msg->hwnd);
      const bool back = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
      if (HWND next = GetNextDlgTabItem(dialog, GetFocus(), back ? TRUE : FALSE)) SetFocus(next);
      return TRUE;
    }
    case VK_RETURN: {
      DropTypedText(msg->hwnd);
      HWND focus = GetFocus();
      const LRESULT focusCode =
          focus != nullptr && focus != dialog && IsChild(dialog, focus) ? SendMessageW(focus, WM_GETDLGCODE, 0, 0) : 0;
      if ((focusCode & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), kClicked), reinterpret_cast<LPARAM>(focus));
        return TRUE;
      }
      const LRESULT def = SendMessageW(dialog, DM_GETDEFID, 0, 0);
      command(HIWORD(def) == DC_HASDEFID ? LOWORD(def) : kIdOk);
      return TRUE;
    }
    case VK_ESCAPE:
      DropTypedText(msg->hwnd);
      command(kIdCancel);
      return TRUE;
    default:
      return FALSE;
  }
}

DWORD GetMessagePos() {
  const POINT p = LastCursorPos();
  return MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
}

LONG GetMessageTime() { return static_cast<LONG>(GetTickCount()); }

namespace {
// One table of registered names for window messages and clipboard formats.
std::mutex g_namesMu;
std::vector<std::wstring> g_names;  // index i has the number 0xC000 + i
}  // namespace

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (name == nullptr || *name == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::wstring key(name);
  for (auto& c : key) c = static_cast<wchar_t>(std::towlower(c));
  std::lock_guard<std::mutex> lock(g_namesMu);
  for (size_t i = 0; i < g_names.size(); ++i) {
    std::wstring known = g_names[i];
    for (auto& c : known) c = static_cast<wchar_t>(std::towlower(c));
    if (known == key) return 0xC000 + static_cast<UINT>(i);
  }
  if (g_names.size() >= 0x4000) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  g_names.emplace_back(name);
  return 0xC000 + static_cast<UINT>(g_names.size() - 1);
}

UINT RegisterClipboardFormatW(LPCWSTR name) { return RegisterWindowMessageW(name); }

int GetClipboardFormatNameW(UINT format, LPWSTR name, int count) {
  if (name == nullptr || count <= 0) return 0;
  std::lock_guard<std::mutex> lock(g_namesMu);
  if (format < 0xC000 || format - 0xC000 >= g_names.size()) return 0;
  const std::wstring& n = g_names[format - 0xC000];
  const int len = std::min(static_cast<int>(n.size()), count - 1);
  std::wmemcpy(name, n.data(), len);
  name[len] = 0;
  return len;
}

// Focus, activation and capture are one per process here: every thread shares them already.
BOOL AttachThreadInput(DWORD, DWORD, BOOL) { return TRUE; }

BOOL WaitMessage() {
  MSG m;
  if (PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) return TRUE;
  MsgWaitForMultipleObjects(0, nullptr, FALSE, INFINITE, QS_ALLINPUT);
  return TRUE;
}

// ---- timers -------------------------------------------------------------------------------------------

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd != nullptr) {
    auto w = Get(hwnd);
    if (!w || w->thread != GetCurrentThreadId()) {
      SetLastError(w ? ERROR_ACCESS_DENIED : ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  }
  win::detail::EnsureQueue();
  EnsureThreadHooks();
  elapse = std::max(elapse, USER_TIMER_MINIMUM);
  const ULONGLONG due = GetTickCount64() + elapse;
  std::lock_guard<std::recursive_mutex> lock(Lock());
  if (hwnd != nullptr) {
    for (auto& t : Timers()) {
      if (t.hwnd == hwnd && t.id == id) {  // replacing restarts it
        t.interval = elapse;
        t.due = due;
        t.proc = proc;
        return id != 0 ? id : 1;
      }
    }
  } else {
    bool found = false;
    for (auto& t : Timers()) {
      if (t.hwnd == nullptr && t.id == id && id != 0) {
        t.interval = elapse;
        t.due = due;
        t.proc = proc;
        found = true;
      }
    }
    if (found) return id;
    id = g_nextThreadTimer++;
  }
  Timers().push_back(Timer{hwnd, id, elapse, due, proc, GetCurrentThreadId()});
  return hwnd != nullptr ? (id != 0 ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::recursive_mutex> lock(Lock());
  auto& v = Timers();
  auto it = std::find_if(v.begin(), v.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == v.end()) return FALSE;
  v.erase(it);
  return TRUE;
}

// ---- mouse tracking --------------------------------------------------------------------------------------

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme) {
  if (tme == nullptr || !IsWindow(tme->hwndTrack)) return FALSE;
  HWND h = tme->hwndTrack;
  if (tme->dwFlags & TME_CANCEL) {
    std::lock_guard<std::recursive_mutex> lock(Lock());
    auto it = Tracks().find(h);
    if (it != Tracks().end()) {
      if (tme->dwFlags & TME_LEAVE) it->second.leave = false;
      if (tme->dwFlags & TME_HOVER) it->second.hover = false;
    }
    return TRUE;
  }
  if (MouseWindow() != h) {
    // The mouse is not over the window: a requested leave arrives at once.
    if (tme->dwFlags & TME_LEAVE) PostMessageW(h, WM_MOUSELEAVE, 0, 0);
    return TRUE;
  }
  std::lock_guard<std::recursive_mutex> lock(Lock());
  Tracking& t = Tracks()[h];
  t.thread = Get(h)->thread;
  if (tme->dwFlags & TME_LEAVE) t.leave = true;
  if (tme->dwFlags & TME_HOVER) {
    t.hover = true;
    t.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
    const POINT c = LastCursorPos();
    t.hoverStart = QPoint(c.x, c.y);
    t.hoverDue = GetTickCount64() + t.hoverTime;
  }
  win::detail::WakeThread(t.thread);
  return TRUE;
}

// ---- default window procedure --------------------------------------------------------------------------

LRESULT DefWindowProcW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Get(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageW(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        case SC_MOVE: StartSystemMoveOrResize(hwnd, HTCAPTION); break;
        case SC_MOUSEMENU:
        case SC_KEYMENU: ShowSystemMenu(hwnd); break;
        case SC_SIZE:
          // The low bits name the edge: 1 left ... 8 bottom-right, as hit codes minus 9.
          if ((wParam & 0xF) >= 1 && (wParam & 0xF) <= 8) StartSystemMoveOrResize(hwnd, HTLEFT + (wParam & 0xF) - 1);
          break;
        default: break;
      }
      return 0;
    case WM_NCLBUTTONDOWN:
      if (wParam == HTCAPTION) SendMessageW(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
      else if (static_cast<LRESULT>(wParam) >= HTLEFT && static_cast<LRESULT>(wParam) <= HTBOTTOMRIGHT)
        SendMessageW(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + 1), lParam);
      else if (wParam == HTCLOSE) SendMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      return 0;
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
        SendMessageW(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH bg = w->cls->background;
      if (bg == nullptr) return 0;
      RECT rc;
      GetClientRect(hwnd, &rc);
      FillRect(reinterpret_cast<HDC>(wParam), &rc, bg);
      return 1;
    }
    case WM_SETTEXT: {
      {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        w->text = lParam != 0 ? reinterpret_cast<LPCWSTR>(lParam) : L"";
      }
      if (w->parent == nullptr) SetWidgetTitle(hwnd, w->text);
      return TRUE;
    }
    case WM_GETTEXT: {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      return CopyWindowText(w->text, wParam, lParam);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_SETCURSOR: {
      const auto hit = static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam)));
      if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        static const LPCWSTR kEdges[] = {IDC_SIZEWE, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE,
                                         IDC_SIZENESW, IDC_SIZENS, IDC_SIZENESW, IDC_SIZENWSE};
        SetCursor(LoadCursorW(nullptr, kEdges[hit - HTLEFT]));
        return TRUE;
      }
      if (hit != HTCLIENT) {
        SetCursor(ArrowCursor());
        return FALSE;
      }
      {
        // A child without its own cursor asks its parent first.
        if (w->parent != nullptr && SendMessageW(w->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
        SetCursor(w->cls->cursor != nullptr ? w->cls->cursor : ArrowCursor());
      }
      return FALSE;
    }
    case WM_MOUSEACTIVATE: return (w->exStyle & WS_EX_NOACTIVATE) ? MA_NOACTIVATE : MA_ACTIVATE;
    case WM_NCHITTEST: return DefaultHitTest(hwnd, lParam);
    case WM_NCACTIVATE: return TRUE;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd)) {
        HWND f = GetFocus();
        if (f == nullptr || TopLevel(f) != hwnd) SetFocus(hwnd);
      }
      return 0;
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (lParam) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
    case WM_SETICON: {
      HICON old;
      {
        std::lock_guard<std::recursive_mutex> lock(Lock());
        HICON& slot = wParam == ICON_BIG ? w->bigIcon : w->smallIcon;
        old = slot;
        slot = reinterpret_cast<HICON>(lParam);
      }
      if (w->parent == nullptr) SetWidgetIcon(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      std::lock_guard<std::recursive_mutex> lock(Lock());
      if (wParam == ICON_BIG) return reinterpret_cast<LRESULT>(w->bigIcon);
      if (wParam == ICON_SMALL) return reinterpret_cast<LRESULT>(w->smallIcon);
      return reinterpret_cast<LRESULT>(w->smallIcon != nullptr ? w->smallIcon : w->bigIcon);
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    case WM_PRINT:
      if (lParam & PRF_CLIENT) SendMessageW(hwnd, WM_PRINTCLIENT, wParam, lParam);
      return 0;
    case WM_MOUSEWHEEL:
      // Unhandled wheel messages bubble up to the parent.
      if (w->parent != nullptr) return SendMessageW(w->parent, msg, wParam, lParam);
      return 0;
    default:
      return 0;
  }
}
