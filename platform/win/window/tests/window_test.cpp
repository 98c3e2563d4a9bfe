// Window layer: classes and procedures, creation and destruction, messages in order,
// cross-thread sends, timers and hover on the manual clock, painting, input and focus.
#include <gtest/gtest.h>

#include <QCursor>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include "win/error.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/tooltip_anchor.h"
#include "win/window.h"
#include "win/testing/wait.h"

namespace {

struct Seen {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};
thread_local std::vector<Seen>* t_log = nullptr;
thread_local LRESULT t_hit = HTCLIENT;  // what the windows answer WM_NCHITTEST

LRESULT LoggingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (t_log != nullptr) t_log->push_back({h, m, w, l});
  if (m == WM_USER + 1) return static_cast<LRESULT>(GetCurrentThreadId());
  if (m == WM_NCHITTEST) return t_hit;
  return DefWindowProcW(h, m, w, l);
}

const wchar_t* RegisterLogging() {
  static const wchar_t* name = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = LoggingProc;
    wc.lpszClassName = L"WwLogging";
    wc.cbWndExtra = 16;
    RegisterClassW(&wc);
    return L"WwLogging";
  }();
  return name;
}

std::vector<UINT> Messages(const std::vector<Seen>& log, HWND h) {
  std::vector<UINT> out;
  for (const auto& s : log)
    if (s.hwnd == h) out.push_back(s.msg);
  return out;
}

void Pump() {
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
}

void EnsureApp() {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "window_test";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureApp();
    t_log = &log;
    Pump();
  }
  void TearDown() override {
    for (HWND h : created)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
    t_log = nullptr;
    t_hit = HTCLIENT;
  }
  HWND Make(DWORD style, HWND parent = nullptr, QRect r = QRect(10, 10, 200, 100), DWORD ex = 0, int id = 0) {
    HWND h = CreateWindowExW(ex, RegisterLogging(), L"t", style, r.x(), r.y(), r.width(), r.height(), parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    created.push_back(h);
    return h;
  }
  // A shown pop-up at (100, 100), 200 x 100, with a 40 x 40 child at (50, 20), and its widget.
  struct Shown {
    HWND top, child;
    QWidget* widget;
  };
  Shown ShownWithChild() {
    HWND top = Make(WS_POPUP, nullptr, QRect(100, 100, 200, 100));
    HWND child = Make(WS_CHILD | WS_VISIBLE, top, QRect(50, 20, 40, 40));
    ShowWindow(top, SW_SHOWNORMAL);
    Pump();
    return {top, child, win::WidgetOf(top)};
  }
  std::vector<Seen> log;
  std::vector<HWND> created;
};

}  // namespace

TEST_F(WindowTest, CreationSendsTheStartMessagesAndDestructionTheEndOnes) {
  HWND top = Make(WS_POPUP);
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, QRect(5, 5, 20, 20), 0, 42);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(child, nullptr);
  std::vector<UINT> expect{WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(Messages(log, top), expect);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetDlgItem(top, 42), child);
  EXPECT_EQ(GetDlgCtrlID(child), 42);
  EXPECT_TRUE(IsChild(top, child));
  EXPECT_FALSE(IsWindowVisible(child));  // its parent is hidden

  log.clear();
  ASSERT_TRUE(DestroyWindow(top));
  // WM_DESTROY goes parent first; WM_NCDESTROY children first.
  std::vector<std::pair<HWND, UINT>> order;
  for (auto& s : log)
    if (s.msg == WM_DESTROY || s.msg == WM_NCDESTROY) order.push_back({s.hwnd, s.msg});
  std::vector<std::pair<HWND, UINT>> want{{top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY},
                                          {top, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(SendMessageW(top, WM_USER + 1, 0, 0), 0);
}

TEST_F(WindowTest, ClassesRegisterOnceAndSuperclassTheEditControl) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"WwTwice";
  EXPECT_NE(RegisterClassW(&wc), 0);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
  HWND w = CreateWindowExW(0, L"wwtwice", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(UnregisterClassW(L"WwTwice", nullptr));  // a window still uses it
  DestroyWindow(w);
  EXPECT_TRUE(UnregisterClassW(L"WwTwice", nullptr));
  WNDCLASSEXW edit{};
  edit.cbSize = sizeof edit;
  ASSERT_TRUE(GetClassInfoExW(nullptr, L"Edit", &edit));  // class names ignore case
  EXPECT_NE(edit.lpfnWndProc, nullptr);
  EXPECT_FALSE(GetClassInfoExW(nullptr, L"NoSuchClass", &edit));
  EXPECT_EQ(CreateWindowExW(0, L"NoSuchClass", L"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, WindowDataPropertiesAndExtraBytes) {
  HWND h = Make(WS_POPUP);
  EXPECT_TRUE(SetPropW(h, L"WndX", reinterpret_cast<HANDLE>(0x1234)));
  EXPECT_EQ(GetPropW(h, L"WndX"), reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(GetPropW(h, L"Other"), nullptr);
  EXPECT_EQ(RemovePropW(h, L"WndX"), reinterpret_cast<HANDLE>(0x1234));
  EXPECT_EQ(GetPropW(h, L"WndX"), nullptr);
  SetWindowLongPtrW(h, 8, 77);
  EXPECT_EQ(GetWindowLongPtrW(h, 8), 77);
  EXPECT_EQ(SetWindowLongPtrW(h, GWLP_USERDATA, 5), 0);
  EXPECT_EQ(GetWindowLongPtrW(h, GWLP_USERDATA), 5);
  // Replacing the procedure returns the old one (subclassing).
  auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcW)));
  EXPECT_EQ(old, LoggingProc);
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  EXPECT_TRUE(SetWindowTextW(h, L"标题"));
  wchar_t buf[8];
  EXPECT_EQ(GetWindowTextW(h, buf, 8), 2);
  EXPECT_EQ(std::wstring(buf), L"标题");
  EXPECT_EQ(GetWindowTextLengthW(h), 2);
}

TEST_F(WindowTest, PostedAndSentMessagesKeepTheirOrderAndQuitEndsTheLoop) {
  HWND h = Make(WS_POPUP);
  log.clear();
  PostMessageW(h, WM_USER + 10, 1, 0);
  PostMessageW(h, WM_USER + 11, 2, 0);
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), static_cast<LRESULT>(GetCurrentThreadId()));  // sent: at once
  PostMessageW(h, WM_USER + 12, 3, 0);
  PostQuitMessage(7);
  MSG m;
  std::vector<UINT> got;
  while (GetMessageW(&m, nullptr, 0, 0)) {
    got.push_back(m.message);
    DispatchMessageW(&m);
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 10, WM_USER + 11, WM_USER + 12}));
  EXPECT_EQ(Messages(log, h), (std::vector<UINT>{WM_USER + 1, WM_USER + 10, WM_USER + 11, WM_USER + 12}));
  // Posting to a destroyed window fails; posted messages of a destroyed window vanish.
  PostMessageW(h, WM_USER + 13, 0, 0);
  DestroyWindow(h);
  EXPECT_FALSE(PostMessageW(h, WM_USER, 0, 0));
  EXPECT_FALSE(PeekMessageW(&m, nullptr, WM_USER + 13, WM_USER + 13, PM_REMOVE));
}

TEST_F(WindowTest, SendMessageToAnotherThreadRunsThereAndTimeoutGivesUp) {
  std::promise<HWND> made;
  std::atomic<bool> block{false};
  HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread worker([&] {
    std::vector<Seen> own;
    t_log = &own;
    HWND h = CreateWindowExW(0, RegisterLogging(), L"w", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    made.set_value(h);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) {
      if (m.message == WM_USER + 5) {
        block = true;
        WaitForSingleObject(release, INFINITE);  // busy: sent messages wait
      }
      DispatchMessageW(&m);
    }
    DestroyWindow(h);
    t_log = nullptr;
  });
  HWND h = made.get_future().get();
  const DWORD workerId = GetWindowThreadProcessId(h, nullptr);
  EXPECT_NE(workerId, GetCurrentThreadId());
  EXPECT_EQ(SendMessageW(h, WM_USER + 1, 0, 0), static_cast<LRESULT>(workerId));
  DWORD_PTR result = 0;
  EXPECT_TRUE(SendMessageTimeoutW(h, WM_USER + 1, 0, 0, SMTO_NORMAL, 5000, &result));
  EXPECT_EQ(result, workerId);

  PostMessageW(h, WM_USER + 5, 0, 0);
  while (!block) std::this_thread::yield();
  result = 99;
  EXPECT_FALSE(SendMessageTimeoutW(h, WM_USER + 1, 0, 0, SMTO_NORMAL, 30, &result));
  EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
  EXPECT_EQ(result, 99u);
  SetEvent(release);
  PostThreadMessageW(workerId, WM_QUIT, 0, 0);
  worker.join();
  CloseHandle(release);
}

// A send waiting in the inbox of another thread is answered with failure, at once, when its
// window is destroyed or its thread ends before taking it; later sends fail at once too.
TEST_F(WindowTest, ASendFailsAtOnceWhenItsWindowGoesOrItsThreadEndsBeforeTakingIt) {
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "the window is destroyed" : "the thread ends");
    std::promise<HWND> made;
    std::vector<Seen> seen;  // the worker's log, read once it has ended
    std::thread worker([&] {
      t_log = &seen;
      // Message-only: a window left behind by its ended thread shows nowhere.
      HWND h = CreateWindowExW(0, RegisterLogging(), L"w", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
      made.set_value(h);
      // Busy, taking no messages, until the send waits; then the window or the thread goes.
      win::testing::WaitFor([] { return win::SentMessagesWaiting() == 1; });
      if (destroy) DestroyWindow(h);
      t_log = nullptr;
    });
    const HWND h = made.get_future().get();
    ASSERT_NE(h, nullptr);
    DWORD error = 0;
    std::chrono::steady_clock::duration waited{};
    std::thread sender([&] {
      const auto start = std::chrono::steady_clock::now();
      DWORD_PTR result = 0;
      SetLastError(ERROR_SUCCESS);
      EXPECT_FALSE(SendMessageTimeoutW(h, WM_USER + 1, 0, 0, SMTO_NORMAL, 20000, &result));
      error = GetLastError();
      waited = std::chrono::steady_clock::now() - start;
    });
    sender.join();
    worker.join();
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_LT(waited, std::chrono::seconds(10));  // not the send's time-out
    for (const Seen& s : seen) EXPECT_NE(s.msg, static_cast<UINT>(WM_USER + 1));  // never handled

    DWORD_PTR result = 0;
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(SendMessageTimeoutW(h, WM_USER + 1, 0, 0, SMTO_NORMAL, 20000, &result));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
  }
}

// When a thread ends, its windows go with it (a shown one's widget too), and what was sent,
// notified or posted to them or to it is dropped: none of it reaches a window procedure, and
// later posts and notifies fail instead of waiting in a queue nobody reads.
TEST_F(WindowTest, AThreadsWindowsGoWhenItEndsAndNothingMeantForItStaysQueued) {
  struct Made {
    HWND top, child, hidden;
    DWORD thread;
  };
  std::promise<Made> made;
  std::vector<Seen> seen;  // the worker's log, read once it has ended
  std::thread worker([&] {
    t_log = &seen;
    const wchar_t* cls = RegisterLogging();
    HWND top = CreateWindowExW(0, cls, L"w", WS_POPUP, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
    HWND child = CreateWindowExW(0, cls, L"c", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
    HWND hidden = CreateWindowExW(0, cls, L"m", 0, 0, 0, 5, 5, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetTimer(nullptr, 0, 10, nullptr);
    ShowWindow(top, SW_SHOWNA);
    made.set_value({top, child, hidden, GetCurrentThreadId()});
    // Ends without taking the notify and the post that wait for it.
    win::testing::WaitFor([] { return win::SentMessagesWaiting() == 1; });
    t_log = nullptr;
  });
  const Made m = made.get_future().get();
  ASSERT_NE(m.top, nullptr);
  // The worker's widget is made and deleted by queued calls to this, the GUI thread.
  const auto qtEvents = [] { QApplication::processEvents(); };
  QPointer<QWidget> widget;
  EXPECT_TRUE(win::testing::PumpUntil([&] { return (widget = win::WidgetOf(m.top)) != nullptr; }, win::testing::Pace{}, qtEvents));
  EXPECT_TRUE(PostMessageW(m.top, WM_USER + 4, 0, 0));
  EXPECT_TRUE(SendNotifyMessageW(m.hidden, WM_USER + 3, 0, 0));  // the worker ends on it
  worker.join();

  for (HWND h : {m.top, m.child, m.hidden}) {
    EXPECT_FALSE(IsWindow(h));
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), 0u);
    SetLastError(ERROR_SUCCESS);
    EXPECT_FALSE(PostMessageW(h, WM_USER + 4, 0, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(SendNotifyMessageW(h, WM_USER + 3, 0, 0));
  }
  EXPECT_FALSE(PostThreadMessageW(m.thread, WM_USER + 4, 0, 0));
  EXPECT_EQ(win::SentMessagesWaiting(m.thread), 0u);
  std::vector<HWND> listed;
  EnumThreadWindows(
      m.thread, [](HWND h, LPARAM out) { return reinterpret_cast<std::vector<HWND>*>(out)->push_back(h), TRUE; },
      reinterpret_cast<LPARAM>(&listed));
  EXPECT_TRUE(listed.empty());
  EXPECT_TRUE(win::testing::PumpUntil([&] { return widget.isNull(); }, win::testing::Pace{}, qtEvents));  // the widget is deleted
  for (const Seen& s : seen) {
    EXPECT_NE(s.msg, static_cast<UINT>(WM_USER + 3));
    EXPECT_NE(s.msg, static_cast<UINT>(WM_USER + 4));
    EXPECT_NE(s.msg, static_cast<UINT>(WM_DESTROY)) << "its procedure is not called at the thread's end";
  }
}

// A thread that waits for the answer to its send handles what is sent to it meanwhile, also
// with a time-out; and a message whose handler destroys its window still brings its answer.
namespace {
HANDLE g_destroyed = nullptr;
HANDLE g_go = nullptr;
LRESULT DestroyingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 2) {
    DestroyWindow(h);
    SetEvent(g_destroyed);
    WaitForSingleObject(g_go, INFINITE);
    return 7;
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST_F(WindowTest, AWaitingSenderTakesSendsMeanwhileAndAHandlerThatDestroysItsWindowStillAnswers) {
  g_destroyed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  WNDCLASSW wc{};
  wc.lpfnWndProc = DestroyingProc;
  wc.lpszClassName = L"WwDestroying";
  RegisterClassW(&wc);
  std::promise<HWND> made;
  std::atomic<DWORD> workerThread{0};
  std::thread worker([&] {
    workerThread = GetCurrentThreadId();
    HWND h = CreateWindowExW(0, L"WwDestroying", L"", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    made.set_value(h);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
  });
  const HWND target = made.get_future().get();
  ASSERT_NE(target, nullptr);
  std::promise<HWND> own;
  DWORD_PTR answer = 0;
  BOOL answered = FALSE;
  std::thread sender([&] {
    HWND h = CreateWindowExW(0, RegisterLogging(), L"s", 0, 0, 0, 10, 10, HWND_MESSAGE, nullptr, nullptr, nullptr);
    own.set_value(h);
    answered = static_cast<BOOL>(SendMessageTimeoutW(target, WM_USER + 2, 0, 0, SMTO_NORMAL, 20000, &answer));
    DestroyWindow(h);
  });
  const HWND senders = own.get_future().get();
  ASSERT_EQ(WaitForSingleObject(g_destroyed, 20000), WAIT_OBJECT_0);
  EXPECT_FALSE(IsWindow(target));
  // The sender waits for its answer, yet answers this.
  DWORD_PTR r = 0;
  EXPECT_TRUE(SendMessageTimeoutW(senders, WM_USER + 1, 0, 0, SMTO_NORMAL, 20000, &r));
  EXPECT_EQ(r, static_cast<DWORD_PTR>(GetWindowThreadProcessId(senders, nullptr)));
  SetEvent(g_go);
  sender.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(answer, 7u);
  PostThreadMessageW(workerThread, WM_QUIT, 0, 0);
  worker.join();
  CloseHandle(g_destroyed);
  CloseHandle(g_go);
}

// Another thread's send waits in this thread's inbox until this thread takes it; one whose
// time-out ended is no longer waiting.
TEST_F(WindowTest, SentMessagesWaitingCountsTheSendsThisThreadHasNotTakenYet) {
  HWND h = Make(WS_POPUP);
  EXPECT_EQ(win::SentMessagesWaiting(), 0u);
  std::atomic<bool> answered{false};
  std::thread sender([&] {
    SendMessageW(h, WM_USER + 1, 0, 0);
    answered = true;
  });
  ASSERT_TRUE(win::testing::WaitFor([] { return win::SentMessagesWaiting() == 1; }, std::chrono::seconds(60)));
  EXPECT_FALSE(answered.load());
  std::thread timedOut([&] {
    DWORD_PTR result = 0;
    EXPECT_FALSE(SendMessageTimeoutW(h, WM_USER + 2, 0, 0, SMTO_NORMAL, 1, &result));
  });
  timedOut.join();
  EXPECT_EQ(win::SentMessagesWaiting(), 1u);
  ASSERT_TRUE(win::testing::PumpUntil([&] { return answered.load(); }, std::chrono::seconds(60)));
  sender.join();
  EXPECT_EQ(win::SentMessagesWaiting(), 0u);
}

TEST_F(WindowTest, TimersFireOnTheManualClockAndCoalesce) {
  win::ManualClock clock(1000);
  HWND h = Make(WS_POPUP);
  EXPECT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(99);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(350);  // several periods pass: still one WM_TIMER
  ASSERT_TRUE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  clock.Advance(100);
  EXPECT_TRUE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  // Setting the same id again restarts it with the new period.
  EXPECT_EQ(SetTimer(h, 7, 500, nullptr), 7u);
  clock.Advance(100);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_FALSE(KillTimer(h, 7));
  clock.Advance(1000);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  // A timer with a procedure calls it through DispatchMessage.
  static int calls;
  calls = 0;
  SetTimer(h, 8, 10, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
  clock.Advance(10);
  ASSERT_TRUE(PeekMessageW(&m, h, WM_TIMER, WM_TIMER, PM_REMOVE));
  DispatchMessageW(&m);
  EXPECT_EQ(calls, 1);
}

TEST_F(WindowTest, InvalidationsCoalesceIntoOnePaint) {
  HWND h = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 60));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_NOREMOVE));  // hidden windows get no paint
  ShowWindow(h, SW_SHOWNOACTIVATE);
  PAINTSTRUCT ps;
  BeginPaint(h, &ps);  // the first full paint
  EndPaint(h, &ps);
  RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, FALSE);
  ASSERT_TRUE(PeekMessageW(&m, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_PAINT);
  HDC dc = BeginPaint(h, &ps);
  EXPECT_EQ(ps.rcPaint.left, 10);
  EXPECT_EQ(ps.rcPaint.top, 5);
  EXPECT_EQ(ps.rcPaint.right, 40);
  EXPECT_EQ(ps.rcPaint.bottom, 20);
  RECT all{0, 0, 100, 60};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);  // clipped to the update region
  EndPaint(h, &ps);
  DeleteObject(red);
  EXPECT_FALSE(PeekMessageW(&m, h, WM_PAINT, WM_PAINT, PM_REMOVE));
  QImage surface = win::SurfaceOf(h);
  EXPECT_EQ(surface.pixel(15, 15), 0xFFFF0000u);
  EXPECT_EQ(surface.pixel(35, 10), 0xFFFF0000u);
  EXPECT_NE(surface.pixel(25, 30), 0xFFFF0000u);  // outside the update region
}

TEST_F(WindowTest, ChildPaintsAtItsOffsetAndParentDoesNotPaintOverIt) {
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, QRect(50, 50, 20, 20));
  ShowWindow(top, SW_SHOWNOACTIVATE);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  HDC cdc = GetDC(child);
  RECT cr{0, 0, 20, 20};
  FillRect(cdc, &cr, green);
  ReleaseDC(child, cdc);
  HDC pdc = GetDC(top);
  RECT pr{0, 0, 100, 100};
  FillRect(pdc, &pr, blue);
  ReleaseDC(top, pdc);
  QImage s = win::SurfaceOf(top);
  EXPECT_EQ(s.pixel(55, 55), 0xFF00FF00u);
  EXPECT_EQ(s.pixel(10, 10), 0xFF0000FFu);
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(WindowFromPoint(POINT{55, 55}), child);
  DeleteObject(blue);
  DeleteObject(green);
}

TEST_F(WindowTest, QtMouseInputBecomesMessagesWithCaptureAndDoubleClicks) {
  const auto [top, child, w] = ShownWithChild();
  ASSERT_NE(w, nullptr);
  log.clear();
  auto send = [&](QEvent::Type type, QPoint pos) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    Pump();
  };
  send(QEvent::MouseButtonPress, QPoint(60, 30));
  ASSERT_FALSE(log.empty());
  const Seen* down = nullptr;
  for (auto& s : log)
    if (s.msg == WM_LBUTTONDOWN) down = &s;
  ASSERT_NE(down, nullptr);
  EXPECT_EQ(down->hwnd, child);
  EXPECT_EQ(GET_X_LPARAM(down->l), 10);  // client coordinates of the child
  EXPECT_EQ(GET_Y_LPARAM(down->l), 10);
  EXPECT_TRUE(down->w & MK_LBUTTON);
  EXPECT_EQ(GetActiveWindow(), top);

  // With capture, moves outside the child still go to it, in its coordinates.
  SetCapture(child);
  log.clear();
  send(QEvent::MouseMove, QPoint(5, 5));
  ASSERT_EQ(Messages(log, child).size(), 2u);  // WM_SETCURSOR, WM_MOUSEMOVE
  EXPECT_EQ(log.back().msg, WM_MOUSEMOVE);
  EXPECT_EQ(GET_X_LPARAM(log.back().l), -45);
  ReleaseCapture();
  log.clear();
  send(QEvent::MouseButtonDblClick, QPoint(60, 30));
  EXPECT_EQ(Messages(log, child).back(), WM_LBUTTONDBLCLK);  // the class has CS_DBLCLKS
  send(QEvent::MouseButtonRelease, QPoint(60, 30));
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

// The extra buttons (X buttons 8 and 9: back and forward) are WM_XBUTTON* messages with the
// button in the high word of wParam and its MK_XBUTTON flag in the key state while it is down;
// they follow capture and hit tests like the other buttons. A button beyond them makes none.
TEST_F(WindowTest, TheExtraMouseButtonsBecomeXButtonMessagesThatNameTheButton) {
  const auto [top, child, w] = ShownWithChild();
  ASSERT_NE(w, nullptr);
  auto send = [&](QEvent::Type type, Qt::MouseButton button, QPoint pos) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button), Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    Pump();
  };
  auto lastButtonMessage = [&]() -> const Seen* {
    const Seen* found = nullptr;
    for (auto& s : log)
      if (s.msg != WM_MOUSEMOVE && s.msg != WM_SETCURSOR && s.msg != WM_NCHITTEST && s.msg != WM_MOUSEACTIVATE &&
          ((s.msg >= WM_LBUTTONDOWN && s.msg <= WM_MOUSELAST) || (s.msg >= WM_NCMOUSEMOVE && s.msg <= WM_NCXBUTTONDBLCLK)))
        found = &s;
    return found;
  };
  struct Case {
    QEvent::Type type;
    Qt::MouseButton button;
    UINT msg;
    WORD xbutton;
    WPARAM keys;  // the extra buttons' flags in the key state
    bool down;    // the button's virtual key afterwards
  };
  const Case cases[] = {
      {QEvent::MouseButtonPress, Qt::BackButton, WM_XBUTTONDOWN, XBUTTON1, MK_XBUTTON1, true},
      {QEvent::MouseButtonRelease, Qt::BackButton, WM_XBUTTONUP, XBUTTON1, 0, false},
      {QEvent::MouseButtonPress, Qt::ForwardButton, WM_XBUTTONDOWN, XBUTTON2, MK_XBUTTON2, true},
      {QEvent::MouseButtonDblClick, Qt::ForwardButton, WM_XBUTTONDBLCLK, XBUTTON2, MK_XBUTTON2, true},
      {QEvent::MouseButtonRelease, Qt::ForwardButton, WM_XBUTTONUP, XBUTTON2, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    log.clear();
    send(c.type, c.button, QPoint(60, 30));
    const Seen* got = lastButtonMessage();
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->hwnd, child);
    EXPECT_EQ(got->msg, c.msg);
    EXPECT_EQ(GET_XBUTTON_WPARAM(got->w), c.xbutton);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(got->w) & (MK_XBUTTON1 | MK_XBUTTON2), c.keys);
    EXPECT_EQ(GET_KEYSTATE_WPARAM(got->w) & MK_LBUTTON, 0u);
    EXPECT_EQ(GET_X_LPARAM(got->l), 10);  // the child's client coordinates
    EXPECT_EQ(GET_Y_LPARAM(got->l), 10);
    EXPECT_EQ(GetKeyState(c.xbutton == XBUTTON1 ? VK_XBUTTON1 : VK_XBUTTON2) < 0, c.down);
  }

  // With capture the button goes to the capturing window wherever the pointer is.
  SetCapture(child);
  log.clear();
  send(QEvent::MouseButtonPress, Qt::BackButton, QPoint(5, 5));
  send(QEvent::MouseButtonRelease, Qt::BackButton, QPoint(5, 5));
  ReleaseCapture();
  const Seen* captured = lastButtonMessage();
  ASSERT_NE(captured, nullptr);
  EXPECT_EQ(captured->hwnd, child);
  EXPECT_EQ(captured->msg, WM_XBUTTONUP);
  EXPECT_EQ(GET_X_LPARAM(captured->l), -45);

  // Over a part the window calls non-client: WM_NCXBUTTON* with the hit code and the button.
  t_hit = HTCAPTION;
  log.clear();
  send(QEvent::MouseButtonRelease, Qt::ForwardButton, QPoint(60, 30));
  const Seen* frame = lastButtonMessage();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->msg, WM_NCXBUTTONUP);
  EXPECT_EQ(LOWORD(frame->w), HTCAPTION);
  EXPECT_EQ(GET_XBUTTON_WPARAM(frame->w), XBUTTON2);
  EXPECT_EQ(GET_X_LPARAM(frame->l), 160);  // screen coordinates
  t_hit = HTCLIENT;

  // A further button of a many-button mouse is no click of the left one.
  log.clear();
  send(QEvent::MouseButtonPress, Qt::ExtraButton3, QPoint(60, 30));
  send(QEvent::MouseButtonRelease, Qt::ExtraButton3, QPoint(60, 30));
  EXPECT_EQ(lastButtonMessage(), nullptr);
  EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0);
}

TEST_F(WindowTest, KeysGoToTheFocusWindowAndTranslateIntoCharacters) {
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, QRect(0, 0, 10, 10));
  ShowWindow(top, SW_SHOWNORMAL);
  EXPECT_EQ(GetFocus(), top);  // activation focuses the window
  log.clear();
  EXPECT_EQ(SetFocus(child), top);
  auto kill = std::find_if(log.begin(), log.end(), [](const Seen& s) { return s.msg == WM_KILLFOCUS; });
  ASSERT_NE(kill, log.end());
  EXPECT_EQ(kill->hwnd, top);
  EXPECT_EQ(reinterpret_cast<HWND>(kill->w), child);
  QWidget* w = win::WidgetOf(top);
  ASSERT_NE(w, nullptr);
  log.clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(w, &press);
  EXPECT_LT(GetKeyState('A'), 0);
  Pump();  // the key is read (and translated) before the finger comes up
  QApplication::sendEvent(w, &release);
  Pump();
  std::vector<UINT> keys;
  for (auto& s : log)
    if (s.hwnd == child && s.msg >= WM_KEYFIRST && s.msg <= WM_KEYLAST) keys.push_back(s.msg);
  EXPECT_EQ(keys, (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  for (auto& s : log) {
    if (s.msg == WM_KEYDOWN) { EXPECT_EQ(s.w, static_cast<WPARAM>('A')); }
    if (s.msg == WM_CHAR) { EXPECT_EQ(s.w, static_cast<WPARAM>(L'a')); }
  }
}

// Hiding the window with the focus (or a window around it) hands the focus to the hidden
// window's parent, which learns it by WM_SETFOCUS; a hidden top-level window leaves none.
TEST_F(WindowTest, HidingTheFocusWindowHandsTheFocusToItsParent) {
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 100));
  HWND page = Make(WS_CHILD | WS_VISIBLE, top, QRect(0, 0, 80, 80));
  HWND list = Make(WS_CHILD | WS_VISIBLE, page, QRect(0, 0, 40, 40));
  HWND other = Make(WS_CHILD | WS_VISIBLE, top, QRect(80, 0, 20, 20));
  ShowWindow(top, SW_SHOWNORMAL);
  SetFocus(list);
  log.clear();
  ShowWindow(list, SW_HIDE);
  EXPECT_EQ(GetFocus(), page);
  EXPECT_NE(std::find_if(log.begin(), log.end(), [&](const Seen& s) { return s.hwnd == page && s.msg == WM_SETFOCUS; }),
            log.end());
  ShowWindow(list, SW_SHOWNA);
  SetFocus(list);
  ShowWindow(page, SW_HIDE);  // the focus was inside it
  EXPECT_EQ(GetFocus(), top);
  SetFocus(other);
  ShowWindow(page, SW_SHOWNA);
  ShowWindow(page, SW_HIDE);  // the focus was elsewhere: it stays
  EXPECT_EQ(GetFocus(), other);
  ShowWindow(top, SW_HIDE);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, HoverAndLeaveTrackingOnTheManualClock) {
  win::ManualClock clock(5000);
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 100));
  ShowWindow(top, SW_SHOWNOACTIVATE);
  Pump();
  QWidget* w = win::WidgetOf(top);
  ASSERT_NE(w, nullptr);
  QMouseEvent move(QEvent::MouseMove, QPointF(20, 20), QPointF(w->mapToGlobal(QPoint(20, 20))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &move);
  Pump();
  TRACKMOUSEEVENT tme{sizeof tme, TME_HOVER | TME_LEAVE, top, 1000};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  log.clear();
  clock.Advance(999);
  Pump();
  EXPECT_TRUE(Messages(log, top).empty());
  clock.Advance(1);
  Pump();
  ASSERT_EQ(Messages(log, top), (std::vector<UINT>{WM_MOUSEHOVER}));
  EXPECT_EQ(GET_X_LPARAM(log.back().l), 20);
  log.clear();
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(w, &leave);
  Pump();
  EXPECT_EQ(Messages(log, top), (std::vector<UINT>{WM_MOUSELEAVE}));
}

// The pointer going straight from one window into another of the process: the child it left
// hears WM_MOUSELEAVE whichever comes first, the other window's first move or this window's
// leave; the window it went to keeps its own tracking.
TEST_F(WindowTest, ThePointerCrossingIntoAnotherTopLevelWindowLeavesTheFirst) {
  HWND a = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, a, QRect(10, 10, 60, 60));
  HWND b = Make(WS_POPUP, nullptr, QRect(200, 0, 100, 100));
  ShowWindow(a, SW_SHOWNOACTIVATE);
  ShowWindow(b, SW_SHOWNOACTIVATE);
  Pump();
  QWidget* wa = win::WidgetOf(a);
  QWidget* wb = win::WidgetOf(b);
  ASSERT_NE(wa, nullptr);
  ASSERT_NE(wb, nullptr);
  auto moveOver = [](QWidget* w, QPoint local) {
    QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(w, &move);
  };
  auto leave = [](QWidget* w) {
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
  };
  auto leaves = [&](HWND h) {
    return std::count_if(log.begin(), log.end(), [h](const Seen& s) { return s.hwnd == h && s.msg == WM_MOUSELEAVE; });
  };
  for (bool leaveFirst : {true, false}) {
    SCOPED_TRACE(leaveFirst ? "the leave first" : "the other window's move first");
    moveOver(wa, QPoint(20, 20));
    Pump();
    TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, child, 0};
    ASSERT_TRUE(TrackMouseEvent(&tme));
    log.clear();
    if (leaveFirst) leave(wa);
    moveOver(wb, QPoint(20, 20));
    TRACKMOUSEEVENT other{sizeof other, TME_LEAVE, b, 0};
    ASSERT_TRUE(TrackMouseEvent(&other));
    if (!leaveFirst) leave(wa);
    Pump();
    EXPECT_EQ(leaves(child), 1);
    EXPECT_EQ(leaves(b), 0);  // the pointer is over b: b's tracking stays
    leave(wb);
    Pump();
    EXPECT_EQ(leaves(b), 1);
  }
}

// A window shown and activated hands the focus at once to a pop-up it owns (a layered window's
// in-place editor), before the desktop answers the window's own activation. That late answer
// leaves the pop-up active with its focus, and keys arriving at the window reach the pop-up's
// focus. Once the pop-up heard of its own activation, a focus-in of the window is the user's:
// the window becomes active as before.
TEST_F(WindowTest, ALateActivationOfTheOwnerLeavesTheFocusInItsPopup) {
  HWND dialog = Make(WS_POPUP, nullptr, QRect(0, 0, 200, 100));
  HWND editor = Make(WS_POPUP, dialog, QRect(10, 10, 100, 20));
  ShowWindow(dialog, SW_SHOWNORMAL);
  ShowWindow(editor, SW_SHOW);
  SetFocus(editor);
  log.clear();
  Pump();  // the desktop's answers: the dialog's activation, then the editor's
  EXPECT_EQ(GetActiveWindow(), editor);
  EXPECT_EQ(GetFocus(), editor);
  EXPECT_TRUE(std::none_of(log.begin(), log.end(), [&](const Seen& s) { return s.hwnd == editor && s.msg == WM_KILLFOCUS; }));

  QWidget* wd = win::WidgetOf(dialog);
  ASSERT_NE(wd, nullptr);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
  QApplication::sendEvent(wd, &key);
  Pump();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [&](const Seen& s) { return s.hwnd == editor && s.msg == WM_KEYDOWN; }));

  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(win::WidgetOf(editor), &in);
  QApplication::sendEvent(wd, &in);
  EXPECT_EQ(GetActiveWindow(), dialog);
  EXPECT_EQ(GetFocus(), dialog);
}

// A multi-line edit wraps at spaces to its width, breaks at line feeds (Enter types one),
// and moves the caret between lines with Up and Down; a single-line edit drops them.
TEST_F(WindowTest, MultiLineEditWrapsBreaksAndMovesBetweenLines) {
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 300, 200));
  HWND edit = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_CENTER, 0, 0, 70, 120, top,
                              nullptr, nullptr, nullptr);
  created.push_back(edit);
  EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 1);
  SetWindowTextW(edit, L"aaaa bbbb cccc dddd");
  const LRESULT wrapped = SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(wrapped, 1);
  // Every line starts after a space: words are not cut.
  for (LRESULT line = 1; line < wrapped; ++line) {
    const LRESULT start = SendMessageW(edit, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    wchar_t buf[64];
    GetWindowTextW(edit, buf, 64);
    EXPECT_EQ(buf[start - 1], L' ') << line;
  }
  SendMessageW(edit, EM_SETSEL, 19, 19);
  SendMessageW(edit, WM_CHAR, L'\r', 0);
  for (wchar_t c : std::wstring(L"ee")) SendMessageW(edit, WM_CHAR, c, 0);
  wchar_t buf[64];
  GetWindowTextW(edit, buf, 64);
  EXPECT_EQ(std::wstring(buf), L"aaaa bbbb cccc dddd\nee");
  EXPECT_EQ(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), wrapped + 1);
  // Up from the last line lands on the line above it, Down comes back.
  DWORD from = 0;
  SendMessageW(edit, WM_KEYDOWN, VK_UP, 0);
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
  EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, from, 0), wrapped - 1);
  SendMessageW(edit, WM_KEYDOWN, VK_DOWN, 0);
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&from), 0);
  EXPECT_EQ(SendMessageW(edit, EM_LINEFROMCHAR, from, 0), wrapped);
  // A long word with no space breaks inside the word.
  SetWindowTextW(edit, std::wstring(60, L'x').c_str());
  EXPECT_GT(SendMessageW(edit, EM_GETLINECOUNT, 0, 0), 1);

  HWND single = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE, 0, 130, 70, 24, top, nullptr, nullptr, nullptr);
  created.push_back(single);
  SendMessageW(single, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"a\r\nb"));
  GetWindowTextW(single, buf, 64);
  EXPECT_EQ(std::wstring(buf), L"ab");
  EXPECT_EQ(SendMessageW(single, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(WindowTest, EditControlTakesCharactersAndReportsChanges) {
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 200, 40));
  HWND edit = CreateWindowExW(0, L"EDIT", L"ab", WS_CHILD | WS_VISIBLE | ES_NUMBER, 0, 0, 150, 24, top,
                              reinterpret_cast<HMENU>(9), nullptr, nullptr);
  created.push_back(edit);
  wchar_t buf[32];
  GetWindowTextW(edit, buf, 32);
  EXPECT_EQ(std::wstring(buf), L"ab");
  SetWindowTextW(edit, L"");
  log.clear();
  for (wchar_t c : std::wstring(L"1x2")) SendMessageW(edit, WM_CHAR, c, 0);
  GetWindowTextW(edit, buf, 32);
  EXPECT_EQ(std::wstring(buf), L"12");  // ES_NUMBER drops the letter
  int changes = 0;
  for (auto& s : log)
    if (s.hwnd == top && s.msg == WM_COMMAND && HIWORD(s.w) == EN_CHANGE && LOWORD(s.w) == 9) ++changes;
  EXPECT_EQ(changes, 2);
  SendMessageW(edit, EM_SETSEL, 0, 1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"9"));
  GetWindowTextW(edit, buf, 32);
  EXPECT_EQ(std::wstring(buf), L"92");
  SendMessageW(edit, WM_CHAR, L'\b', 0);
  GetWindowTextW(edit, buf, 32);
  EXPECT_EQ(std::wstring(buf), L"2");
  SendMessageW(edit, EM_LIMITTEXT, 2, 0);
  for (wchar_t c : std::wstring(L"345")) SendMessageW(edit, WM_CHAR, c, 0);
  EXPECT_EQ(GetWindowTextLengthW(edit), 2);
}

TEST_F(WindowTest, ShowHideActivationAndDisabledInput) {
  HWND owner = Make(WS_POPUP, nullptr, QRect(0, 0, 50, 50));
  HWND popup = Make(WS_POPUP, owner, QRect(10, 10, 20, 20));
  EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
  EXPECT_FALSE(ShowWindow(owner, SW_SHOWNORMAL));
  EXPECT_TRUE(ShowWindow(owner, SW_SHOWNORMAL));  // reports the previous state
  ShowWindow(popup, SW_SHOWNORMAL);
  EXPECT_EQ(GetActiveWindow(), popup);
  EXPECT_FALSE(EnableWindow(owner, FALSE));
  EXPECT_FALSE(IsWindowEnabled(owner));
  EXPECT_TRUE(EnableWindow(owner, TRUE));  // it was disabled
  ShowWindow(popup, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), owner);  // hiding the active popup activates its owner
  DestroyWindow(owner);
  EXPECT_FALSE(IsWindow(popup));  // owned windows go with their owner
}

TEST_F(WindowTest, LayeredWindowsAndRegions) {
  HWND h = Make(WS_POPUP, nullptr, QRect(0, 0, 4, 4), WS_EX_LAYERED);
  EXPECT_FALSE(GetLayeredWindowAttributes(h, nullptr, nullptr, nullptr));
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 8, 8);
  HGDIOBJ old = SelectObject(mem, bmp);
  SetPixel(mem, 1, 1, RGB(1, 2, 3));
  POINT dst{30, 40}, src{0, 0};
  SIZE size{8, 8};
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, &dst, &size, mem, &src, 0, &bf, ULW_ALPHA));
  RECT wr;
  GetWindowRect(h, &wr);
  EXPECT_EQ(wr.left, 30);
  EXPECT_EQ(wr.right, 38);
  QImage s = win::SurfaceOf(h);
  EXPECT_EQ(s.pixel(1, 1), 0xFF010203u);
  EXPECT_EQ(qAlpha(s.pixel(0, 0)), 0);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);

  HWND plain = Make(WS_POPUP, nullptr, QRect(0, 0, 10, 10), WS_EX_LAYERED);
  EXPECT_TRUE(SetLayeredWindowAttributes(plain, 0, 200, LWA_ALPHA));
  BYTE alpha = 0;
  EXPECT_TRUE(GetLayeredWindowAttributes(plain, nullptr, &alpha, nullptr));
  EXPECT_EQ(alpha, 200);
  EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &bf, ULW_ALPHA));

  POINT tri[] = {{0, 0}, {10, 0}, {0, 10}};
  SetWindowRgn(plain, CreatePolygonRgn(tri, 3, WINDING), TRUE);
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(plain, copy), COMPLEXREGION);
  EXPECT_TRUE(PtInRegion(copy, 1, 1));
  EXPECT_FALSE(PtInRegion(copy, 9, 9));
  DeleteObject(copy);
}

TEST_F(WindowTest, WorkAreaAndMonitorsAgree) {
  RECT work{};
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_GT(work.right - work.left, 0);
  HMONITOR m = MonitorFromPoint(POINT{work.left, work.top}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  ASSERT_TRUE(GetMonitorInfoW(m, &info));
  EXPECT_EQ(info.rcWork.right, work.right);
  EXPECT_TRUE(info.dwFlags & MONITORINFOF_PRIMARY);
  EXPECT_EQ(MonitorFromPoint(POINT{-100000, -100000}, MONITOR_DEFAULTTONULL), nullptr);
  int count = 0;
  EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR, HDC, LPRECT, LPARAM p) {
    ++*reinterpret_cast<int*>(p);
    return TRUE;
  }, reinterpret_cast<LPARAM>(&count));
  EXPECT_EQ(count, GetSystemMetrics(SM_CMONITORS));
}

TEST_F(WindowTest, TrayIconsKeepTheirTipAndReportClicks) {
  HWND h = Make(WS_POPUP);
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = h;
  nid.uID = 3;
  nid.uFlags = NIF_MESSAGE | NIF_TIP;
  nid.uCallbackMessage = WM_APP + 1;
  wcscpy(nid.szTip, L"云盘");
  ASSERT_TRUE(Shell_NotifyIconW(NIM_ADD, &nid));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &nid));
  EXPECT_EQ(win::TrayIconTip(h, 3), L"云盘");
  log.clear();
  win::ClickTrayIcon(h, 3, WM_LBUTTONUP);
  Pump();
  ASSERT_EQ(Messages(log, h), (std::vector<UINT>{WM_APP + 1}));
  EXPECT_EQ(log.back().w, 3u);
  EXPECT_EQ(log.back().l, static_cast<LPARAM>(WM_LBUTTONUP));
  // The icon lies in another program's window, where this process saw the pointer never
  // move: a click there takes the pointer's place from the display, so a menu opened at
  // GetCursorPos opens at the icon, not where the pointer last left one of our windows.
  SetCursorPos(12, 14);
  QCursor::setPos(760, 590);
  Pump();
  POINT before{};
  GetCursorPos(&before);
  EXPECT_EQ(before.x, 12) << "no move over our windows, no new place";
  win::ClickTrayIcon(h, 3, WM_RBUTTONUP);
  Pump();
  POINT at{};
  GetCursorPos(&at);
  EXPECT_EQ(at.x, 760);
  EXPECT_EQ(at.y, 590);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &nid));
  EXPECT_FALSE(win::TrayIconExists(h, 3));
}

TEST_F(WindowTest, GetMessageRunsQtEventsWhileItWaits) {
  HWND h = Make(WS_POPUP, nullptr, QRect(0, 0, 50, 50));
  ShowWindow(h, SW_SHOWNOACTIVATE);
  Pump();
  QWidget* w = win::WidgetOf(h);
  ASSERT_NE(w, nullptr);
  // The event is queued in Qt; GetMessageW has to pump Qt to see the click.
  QApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, QPointF(7, 8), QPointF(w->mapToGlobal(QPoint(7, 8))),
                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, h, WM_LBUTTONDOWN, WM_LBUTTONDOWN));
  EXPECT_EQ(GET_X_LPARAM(m.lParam), 7);
  EXPECT_EQ(GET_Y_LPARAM(m.lParam), 8);
  QMouseEvent up(QEvent::MouseButtonRelease, QPointF(7, 8), QPointF(w->mapToGlobal(QPoint(7, 8))), Qt::LeftButton,
                 Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &up);
}

TEST_F(WindowTest, TheWidgetShowsWhatWasPainted) {
  HWND h = Make(WS_POPUP, nullptr, QRect(0, 0, 40, 30));
  ShowWindow(h, SW_SHOWNOACTIVATE);
  Pump();
  HDC dc = GetDC(h);
  HBRUSH b = CreateSolidBrush(RGB(10, 200, 30));
  RECT r{0, 0, 40, 30};
  FillRect(dc, &r, b);
  ReleaseDC(h, dc);
  DeleteObject(b);
  QWidget* w = win::WidgetOf(h);
  ASSERT_NE(w, nullptr);
  QImage shown = w->grab().toImage();
  EXPECT_EQ(shown.pixel(20, 15) & 0xFFFFFF, 0x0AC81Eu);
  ShowWindow(h, SW_HIDE);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(WindowTest, AWindowDcKeptOpenFollowsMovesAndResizes) {
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 40));
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, QRect(0, 0, 20, 20));
  HDC dc = GetDC(child);  // kept, as a paint manager keeps its window DC
  SetWindowPos(child, nullptr, 50, 10, 40, 20, SWP_NOZORDER | SWP_NOACTIVATE);
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 200));
  RECT r{0, 0, 40, 20};
  FillRect(dc, &r, b);
  ReleaseDC(child, dc);
  DeleteObject(b);
  QImage s = win::SurfaceOf(top);
  EXPECT_EQ(s.pixel(85, 25), 0xFF0000C8u);  // inside the child's new place
  EXPECT_NE(s.pixel(5, 5), 0xFF0000C8u);    // its old place is left alone
}

namespace {
LRESULT CaptionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (t_log != nullptr) t_log->push_back({h, m, w, l});
  if (m == WM_NCHITTEST) {
    POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    ScreenToClient(h, &p);
    return p.y < 10 ? HTCAPTION : HTCLIENT;  // a caption band at the top
  }
  return DefWindowProcW(h, m, w, l);
}
}  // namespace

TEST_F(WindowTest, HitTestsTurnClicksIntoNonClientMessagesAndMaximiseFillsTheWorkArea) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = CaptionProc;
  wc.lpszClassName = L"WwCaption";
  wc.style = CS_DBLCLKS;
  RegisterClassW(&wc);
  HWND h = CreateWindowExW(0, L"WwCaption", L"", WS_POPUP | WS_MAXIMIZEBOX, 30, 40, 100, 50, nullptr, nullptr,
                           nullptr, nullptr);
  created.push_back(h);
  ShowWindow(h, SW_SHOWNORMAL);
  Pump();
  QWidget* w = win::WidgetOf(h);
  ASSERT_NE(w, nullptr);
  auto click = [&](QEvent::Type type, QPoint pos) {
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    Pump();
  };
  log.clear();
  click(QEvent::MouseButtonPress, QPoint(50, 5));
  click(QEvent::MouseButtonRelease, QPoint(50, 5));
  std::vector<UINT> got;
  for (auto& s : log)
    if (s.msg == WM_NCLBUTTONDOWN || s.msg == WM_LBUTTONDOWN) got.push_back(s.msg);
  EXPECT_EQ(got, (std::vector<UINT>{WM_NCLBUTTONDOWN}));
  for (auto& s : log)
    if (s.msg == WM_NCLBUTTONDOWN) { EXPECT_EQ(static_cast<LRESULT>(s.w), HTCAPTION); }

  // A double click on the caption maximises; a second one restores.
  click(QEvent::MouseButtonDblClick, QPoint(50, 5));
  click(QEvent::MouseButtonRelease, QPoint(50, 5));
  RECT work{}, r{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(h, &r);
  EXPECT_TRUE(IsZoomed(h));
  EXPECT_EQ(r.left, work.left);
  EXPECT_EQ(r.bottom, work.bottom);
  ShowWindow(h, SW_RESTORE);
  GetWindowRect(h, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right, 130);
  EXPECT_FALSE(IsZoomed(h));
}

TEST_F(WindowTest, MinimisingAndComingBackAreToldWithTheirSizeKinds) {
  HWND h = CreateWindowExW(0, RegisterLogging(), L"", WS_POPUP | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 30, 40, 100, 50,
                           nullptr, nullptr, nullptr, nullptr);
  created.push_back(h);
  ShowWindow(h, SW_SHOWNORMAL);
  Pump();
  RECT client{};
  GetClientRect(h, &client);
  auto sizes = [&] {
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const auto& s : log)
      if (s.hwnd == h && s.msg == WM_SIZE) out.emplace_back(s.w, s.l);
    log.clear();
    return out;
  };
  const LPARAM full = MAKELPARAM(client.right, client.bottom);
  log.clear();
  ShowWindow(h, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_EQ(sizes(), (std::vector<std::pair<WPARAM, LPARAM>>{{SIZE_MINIMIZED, 0}}));
  ShowWindow(h, SW_MINIMIZE);  // already minimised: nothing new to tell
  EXPECT_TRUE(sizes().empty());
  ShowWindow(h, SW_RESTORE);
  EXPECT_FALSE(IsIconic(h));
  EXPECT_EQ(sizes(), (std::vector<std::pair<WPARAM, LPARAM>>{{SIZE_RESTORED, full}}));
  ShowWindow(h, SW_RESTORE);  // a normal window restored stays as it is
  EXPECT_TRUE(sizes().empty());
  ShowWindow(h, SW_SHOWMINNOACTIVE);
  ShowWindow(h, SW_SHOWNORMAL);
  EXPECT_EQ(sizes(), (std::vector<std::pair<WPARAM, LPARAM>>{{SIZE_MINIMIZED, 0}, {SIZE_RESTORED, full}}));
}

// The window manager minimises a window (its key or task bar; here the widget's state
// changes as the desktop changes it): the window is told through its system menu command,
// is minimised for IsIconic, and a restore brings the widget back from the desktop's
// icon list, shown and no longer minimised.
TEST_F(WindowTest, AWindowTheDesktopMinimisedKnowsItAndComesBackWithARestore) {
  HWND h = Make(WS_POPUP | WS_MINIMIZEBOX, nullptr, QRect(30, 40, 100, 50));
  ShowWindow(h, SW_SHOWNORMAL);
  Pump();
  QWidget* widget = win::WidgetOf(h);
  ASSERT_NE(widget, nullptr);
  log.clear();
  widget->setWindowState(widget->windowState() | Qt::WindowMinimized);
  Pump();
  int minimiseCommands = 0;
  for (const auto& s : log) minimiseCommands += s.hwnd == h && s.msg == WM_SYSCOMMAND && (s.w & 0xFFF0) == SC_MINIMIZE;
  EXPECT_EQ(minimiseCommands, 1);
  EXPECT_TRUE(IsIconic(h));
  EXPECT_TRUE(IsWindowVisible(h));
  ShowWindow(h, SW_RESTORE);
  Pump();
  EXPECT_FALSE(IsIconic(h));
  ASSERT_EQ(win::WidgetOf(h), widget);
  EXPECT_TRUE(widget->isVisible());
  EXPECT_FALSE(widget->isMinimized()) << "shown, the widget is no longer on the desktop's icon list";
}

namespace {
// Puts a seam of the test's in for the life of the object, and the one before back after
// (also when the test stops at a failed assertion while the seam points at its locals).
struct ScopedRemoteWindows {
  win::RemoteWindows before;
  explicit ScopedRemoteWindows(win::RemoteWindows seam) : before(win::SetRemoteWindows(std::move(seam))) {}
  ~ScopedRemoteWindows() { win::SetRemoteWindows(std::move(before)); }
};
}  // namespace

// The fake bus is in place only while the test holds it: then the seam that was there
// before (here a stand-in for the process's own bus, which a bus test of this program has
// joined when the cases run in one process) is back.
TEST_F(WindowTest, WindowsOfOtherProcessesGoThroughTheInstalledBus) {
  HWND remote = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7F000010));
  HWND earlier = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7F000020));
  win::RemoteWindows first;
  first.find = [&](LPCWSTR cls, LPCWSTR) { return std::wstring(cls) == L"EarlierProgram" ? earlier : nullptr; };
  first.owns = [&](HWND h) { return h == earlier; };
  ScopedRemoteWindows processBus(first);
  ASSERT_EQ(FindWindowW(L"EarlierProgram", nullptr), earlier);
  EXPECT_EQ(FindWindowW(L"OtherProgram", nullptr), nullptr);
  EXPECT_FALSE(IsWindow(remote));
  std::vector<UINT> sent;
  {
    win::RemoteWindows bus;
    bus.find = [&](LPCWSTR cls, LPCWSTR) { return std::wstring(cls) == L"OtherProgram" ? remote : nullptr; };
    bus.owns = [&](HWND h) { return h == remote; };
    bus.send = [&](HWND, UINT msg, WPARAM, LPARAM, DWORD timeout, LRESULT* result) {
      sent.push_back(msg);
      *result = 5;
      return timeout != 1;  // a 1 ms time-out stands for a peer that does not answer
    };
    bus.post = [&](HWND, UINT msg, WPARAM, LPARAM) {
      sent.push_back(msg);
      return true;
    };
    ScopedRemoteWindows fake(bus);
    ASSERT_EQ(FindWindowW(L"OtherProgram", nullptr), remote);
    EXPECT_EQ(FindWindowW(L"EarlierProgram", nullptr), nullptr);
    EXPECT_TRUE(IsWindow(remote));
    EXPECT_EQ(SendMessageW(remote, WM_USER + 7, 0, 0), 5);
    DWORD_PTR r = 0;
    EXPECT_TRUE(SendMessageTimeoutW(remote, WM_USER + 8, 0, 0, SMTO_NORMAL, 100, &r));
    EXPECT_EQ(r, 5u);
    EXPECT_FALSE(SendMessageTimeoutW(remote, WM_USER + 9, 0, 0, SMTO_NORMAL, 1, &r));
    EXPECT_TRUE(PostMessageW(remote, WM_USER + 10, 0, 0));
    EXPECT_EQ(sent, (std::vector<UINT>{WM_USER + 7, WM_USER + 8, WM_USER + 9, WM_USER + 10}));
  }
  EXPECT_FALSE(IsWindow(remote));
  EXPECT_EQ(FindWindowW(L"EarlierProgram", nullptr), earlier) << "the seam before the fake was not put back";
  EXPECT_TRUE(IsWindow(earlier));
}

TEST_F(WindowTest, RegisteredNamesShareOneTable) {
  const UINT wheel = RegisterWindowMessageW(L"MSWHEEL_ROLLMSG");
  EXPECT_GE(wheel, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageW(L"mswheel_rollmsg"), wheel);  // names ignore case
  EXPECT_EQ(RegisterClipboardFormatW(L"MSWHEEL_ROLLMSG"), wheel);
  const UINT format = RegisterClipboardFormatW(L"Ww Private Format");
  EXPECT_NE(format, wheel);
  wchar_t name[64];
  EXPECT_EQ(GetClipboardFormatNameW(format, name, 64), 17);
  EXPECT_EQ(std::wstring(name), L"Ww Private Format");
  EXPECT_EQ(RegisterWindowMessageW(L""), 0u);
}

TEST_F(WindowTest, AWorkerThreadsShownWindowGetsItsWidgetOnTheGuiThread) {
  std::promise<HWND> made;
  HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<UINT> clicked{0};
  std::thread worker([&] {
    static std::atomic<UINT>* s_clicked;
    s_clicked = &clicked;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_LBUTTONDOWN) *s_clicked = static_cast<UINT>(l);
      if (m == WM_USER + 3) PostQuitMessage(0);
      return DefWindowProcW(h, m, w, l);
    };
    wc.lpszClassName = L"WwWorkerWindow";
    RegisterClassW(&wc);
    HWND h = CreateWindowExW(0, L"WwWorkerWindow", L"", WS_POPUP, 0, 0, 30, 30, nullptr, nullptr, nullptr, nullptr);
    ShowWindow(h, SW_SHOWNA);
    made.set_value(h);
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0)) DispatchMessageW(&m);
    DestroyWindow(h);
    SetEvent(quit);
  });
  HWND h = made.get_future().get();
  QWidget* w = nullptr;
  while ((w = win::WidgetOf(h)) == nullptr) QApplication::processEvents();  // created by a queued call
  EXPECT_EQ(w->thread(), QApplication::instance()->thread());
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 4), QPointF(w->mapToGlobal(QPoint(3, 4))), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3, 4), QPointF(w->mapToGlobal(QPoint(3, 4))),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &release);
  // The click is a message in the worker's queue; the worker tells us it saw it.
  SendMessageW(h, WM_USER + 3, 0, 0);
  while (WaitForSingleObject(quit, 0) != WAIT_OBJECT_0) QApplication::processEvents();
  worker.join();
  EXPECT_EQ(clicked.load(), static_cast<UINT>(MAKELPARAM(3, 4)));
  CloseHandle(quit);
}

TEST_F(WindowTest, ModalLoopsEndOnCloseAndPassQuitOnToTheOuterLoop) {
  HWND owner = Make(WS_POPUP, nullptr, QRect(0, 0, 50, 50));
  ShowWindow(owner, SW_SHOWNORMAL);
  // A modal loop in the manner of the dialog bases: owner disabled while it runs.
  auto runModal = [&](std::function<void(HWND)> during) {
    HWND dlg = Make(WS_POPUP, owner, QRect(10, 10, 20, 20));
    ShowWindow(dlg, SW_SHOWNORMAL);
    EnableWindow(owner, FALSE);
    during(dlg);
    MSG m;
    bool quit = false;
    while (IsWindow(dlg)) {
      if (!GetMessageW(&m, nullptr, 0, 0)) {
        quit = true;
        break;
      }
      if (m.message == WM_CLOSE && m.hwnd == dlg) EnableWindow(owner, TRUE);
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    EnableWindow(owner, TRUE);
    if (quit) {
      PostQuitMessage(static_cast<int>(m.wParam));  // the outer loop must see it too
      DestroyWindow(dlg);
    }
    return quit;
  };
  EXPECT_FALSE(runModal([](HWND dlg) { PostMessageW(dlg, WM_CLOSE, 0, 0); }));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(GetActiveWindow(), owner);
  EXPECT_TRUE(runModal([](HWND) { PostQuitMessage(3); }));
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowTest, EditControlCopiesAndPastesButNeverCopiesAPassword) {
  HWND top = Make(WS_POPUP, nullptr, QRect(0, 0, 200, 40));
  auto edit = [&](DWORD style, const wchar_t* text) {
    HWND e = CreateWindowExW(0, L"EDIT", text, WS_CHILD | WS_VISIBLE | style, 0, 0, 150, 24, top, nullptr, nullptr,
                             nullptr);
    created.push_back(e);
    return e;
  };
  auto textOf = [](HWND e) {
    wchar_t buf[64];
    GetWindowTextW(e, buf, 64);
    return std::wstring(buf);
  };
  HWND plain = edit(0, L"云盘帐号");
  HWND secret = edit(ES_PASSWORD, L"hunter2");
  HWND target = edit(0, L"");
  SendMessageW(plain, EM_SETSEL, 0, 2);
  SendMessageW(plain, WM_COPY, 0, 0);
  SendMessageW(secret, EM_SETSEL, 0, -1);
  SendMessageW(secret, WM_COPY, 0, 0);  // refused: the clipboard keeps "云盘"
  SendMessageW(secret, WM_CUT, 0, 0);
  EXPECT_EQ(textOf(secret), L"hunter2");
  SendMessageW(target, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(target), L"云盘");
  SendMessageW(plain, EM_SETSEL, 2, -1);
  SendMessageW(plain, WM_CUT, 0, 0);
  EXPECT_EQ(textOf(plain), L"云盘");
  SendMessageW(target, WM_PASTE, 0, 0);
  EXPECT_EQ(textOf(target), L"云盘帐号");
  DWORD a = 0, b = 0;
  SendMessageW(target, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  EXPECT_EQ(a, 4u);  // the caret follows the pasted text
  EXPECT_EQ(b, 4u);
}

// A tooltip's tool that is a whole window, with its text and rectangle.
static TOOLINFOW WindowTool(HWND window, wchar_t* text, RECT rect) {
  TOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = window;
  ti.uId = reinterpret_cast<UINT_PTR>(window);
  ti.lpszText = text;
  ti.rect = rect;
  return ti;
}

TEST_F(WindowTest, TooltipWindowsShowTheirToolTextWhileTracking) {
  HWND owner = Make(WS_POPUP, nullptr, QRect(0, 0, 100, 100));
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  created.push_back(tip);
  EXPECT_EQ(SendMessageW(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);
  wchar_t text[] = L"上传文件";
  TOOLINFOW ti = WindowTool(owner, text, RECT{10, 10, 266, 30});
  EXPECT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(win::TooltipText(tip), L"");  // added but not shown yet
  SendMessageW(tip, TTM_SETMAXTIPWIDTH, 0, 256);
  SendMessageW(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(win::TooltipText(tip), L"上传文件");
  SendMessageW(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(win::TooltipText(tip), L"");
}

// A tip made over a child window is owned by the top-level window, but its tool's rectangle is
// in the child's client coordinates: the tip shows below the tool, not shifted by the child's place.
TEST_F(WindowTest, ATooltipOverAChildWindowShowsBelowItsTool) {
  HWND top = Make(WS_POPUP, nullptr, QRect(40, 30, 400, 300));
  HWND child = Make(WS_CHILD | WS_VISIBLE, top, QRect(100, 50, 200, 200));
  HWND tip = CreateWindowExW(0, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, child, nullptr,
                             nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  created.push_back(tip);
  EXPECT_EQ(GetWindow(tip, GW_OWNER), top);
  wchar_t text[] = L"n1.txt";
  TOOLINFOW ti = WindowTool(child, text, RECT{10, 12, 110, 32});
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
  POINT expected{10, 32};
  ClientToScreen(child, &expected);
  POINT ownerBased{10, 32};
  ClientToScreen(top, &ownerBased);
  ASSERT_NE(expected.x, ownerBased.x);  // the fixture places the child away from the owner's corner
  const POINT at = win::TooltipAnchor(tip);
  EXPECT_EQ(at.x, expected.x);
  EXPECT_EQ(at.y, expected.y);
  // A tool named without its window: the owner's coordinates.
  ti.hwnd = nullptr;
  SendMessageW(tip, TTM_SETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&ti));
  EXPECT_EQ(win::TooltipAnchor(tip).x, ownerBased.x);
}
