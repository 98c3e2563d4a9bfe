// The photo I/O thread.
#include "photo/photo_io_thread.h"

#include <memory>
#include <mutex>
#include <thread>

#include "foundation/posted_records.h"
#include "photo/album_records.h"
#include "photo/picture_files.h"
#include "win/gdiplus.h"
#include "win/message.h"
#include "win/sync.h"
#include "win/time.h"
#include "win/user.h"

namespace skydesk {

namespace {

// The report window's own answers and notices, which the thread's window never handles.
constexpr UINT kFirstSwallowed = 1281;
constexpr UINT kLastSwallowed = 2278;
// The pause before a thumbnail is answered: the file is in place well before the viewer looks.
constexpr DWORD kThumbAnswerDelayMs = 20;
constexpr DWORD kStartPollMs = 20;
constexpr int kStartPolls = 1000;
constexpr DWORD kStopWaitMs = 10000;

struct ThumbJob {
  wchar_t nid[kThumbTextSize];
  wchar_t xid[kThumbTextSize];
  wchar_t source[kThumbTextSize];
  wchar_t thumb[kThumbTextSize];
  wchar_t size[kThumbTextSize];
  int kind;
};

// The picture a load asks for.
struct LoadJob {
  CString path;
};

std::mutex g_lock;
std::atomic<CPhotoIoThread*> g_thread{nullptr};
HANDLE g_handle = nullptr;

const wchar_t* RegisterIoClass(WNDPROC procedure) {
  static const bool registered = [procedure] {
    WNDCLASSW cls{};
    cls.lpfnWndProc = procedure;
    cls.lpszClassName = L"photo_io";
    return RegisterClassW(&cls) != 0;
  }();
  (void)registered;
  return L"photo_io";
}

}  // namespace

LRESULT CPhotoIoThread::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<CPhotoIoThread*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // The window is gone: the object goes with it and the thread's loop ends. Jobs posted
    // after the close are not done: their records are freed.
    MSG queued{};
    while (PeekMessageW(&queued, hwnd, kPhotoIoMakeThumb, kPhotoIoMakeThumb, PM_REMOVE))
      PostedRecords<ThumbJob>::Take(static_cast<std::uintptr_t>(queued.lParam));
    while (PeekMessageW(&queued, hwnd, kPhotoIoLoadImage, kPhotoIoLoadImage, PM_REMOVE))
      PostedRecords<LoadJob>::Take(static_cast<std::uintptr_t>(queued.lParam));
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    g_thread = nullptr;
    delete self;
    PostQuitMessage(-1);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  return self->HandleMessage(message, wParam, lParam);
}

LRESULT CPhotoIoThread::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const HWND window = window_.load();
  if (message >= kFirstSwallowed && message <= kLastSwallowed) return 0;
  if (message == kPhotoIoMakeThumb) {
    std::unique_ptr<ThumbJob> job = PostedRecords<ThumbJob>::Take(static_cast<std::uintptr_t>(lParam));
    if (!job) return 0;
    const bool made = SaveReducedJpeg(job->source, job->thumb);
    std::unique_ptr<ThumbReply> reply(NewThumbReply());
    std::copy(std::begin(job->nid), std::end(job->nid), reply->nid);
    std::copy(std::begin(job->xid), std::end(job->xid), reply->xid);
    std::copy(std::begin(job->size), std::end(job->size), reply->size);
    reply->type = job->kind;
    if (made) {
      std::copy(std::begin(job->thumb), std::end(job->thumb), reply->path);
    } else {
      // A picture that does not decode (or a thumbnail that cannot be written) is no
      // thumbnail: the answer says so instead of naming a file that is not there.
      reply->errNo = 1;
      CopyThumbText(reply->errmsg, L"保存缩略图文件失败");
    }
    Sleep(kThumbAnswerDelayMs);
    const std::uintptr_t id = PostedRecords<ThumbReply>::Hand(std::move(reply));
    if (!PostMessageW(report_, kPhotoIoThumbMade, static_cast<WPARAM>(id), 0)) PostedRecords<ThumbReply>::Take(id);
    return 0;
  }
  if (message == kPhotoIoLoadImage) {
    // A number of no load of this process loads nothing and is answered by nothing.
    const std::unique_ptr<LoadJob> job = PostedRecords<LoadJob>::Take(static_cast<std::uintptr_t>(lParam));
    if (!job) return 0;
    std::unique_ptr<Gdiplus::Image> image(Gdiplus::Image::FromFile(job->path.GetString(), FALSE));
    const std::uintptr_t id = image ? PostedRecords<Gdiplus::Image>::Hand(std::move(image)) : 0;
    if (!PostMessageW(report_, kPhotoIoImageLoaded, wParam, static_cast<LPARAM>(id))) PostedRecords<Gdiplus::Image>::Take(id);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void CPhotoIoThread::PostMakeThumb(const CString& xid, const CString& nid, const CString& sourcePath,
                                   const CString& thumbPath, const CString& size, int kind) {
  auto* job = new (std::nothrow) ThumbJob{};
  if (!job) return;
  CopyThumbText(job->nid, nid);
  CopyThumbText(job->xid, xid);
  CopyThumbText(job->source, sourcePath);
  CopyThumbText(job->thumb, thumbPath);
  CopyThumbText(job->size, size);
  job->kind = kind;
  const std::uintptr_t id = PostedRecords<ThumbJob>::Hand(std::unique_ptr<ThumbJob>(job));
  if (!PostMessageW(window_.load(), kPhotoIoMakeThumb, 0, static_cast<LPARAM>(id))) PostedRecords<ThumbJob>::Take(id);
}

uint32_t CPhotoIoThread::PostLoadImage(const CString& path) {
  const uint32_t id = ++requests_;
  const std::uintptr_t job = PostedRecords<LoadJob>::Hand(std::make_unique<LoadJob>(LoadJob{path}));
  if (!PostMessageW(window_.load(), kPhotoIoLoadImage, id, static_cast<LPARAM>(job))) PostedRecords<LoadJob>::Take(job);
  return id;
}

DWORD CPhotoIoThread::ThreadBody(LPVOID) {
  CPhotoIoThread* self = g_thread.load();
  if (!self) return 0;
  HWND window = CreateWindowExW(0, RegisterIoClass(&CPhotoIoThread::WindowProc), L"Photo_IO", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!window) return 0;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  self->window_ = window;
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

bool StartPhotoIoThread(HWND report) {
  CPhotoIoThread* thread = nullptr;
  {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_thread.load()) return false;
    thread = new CPhotoIoThread(report);
    g_thread = thread;
    DWORD id = 0;
    g_handle = CreateThread(nullptr, 0, &CPhotoIoThread::ThreadBody, nullptr, 0, &id);
    if (!g_handle) {
      g_thread = nullptr;
      delete thread;
      return false;
    }
    SetThreadPriority(g_handle, THREAD_PRIORITY_LOWEST);
  }
  for (int i = 0; i < kStartPolls; ++i) {
    if (thread->Window()) return true;
    Sleep(kStartPollMs);
  }
  return false;
}

void StopPhotoIoThread() {
  if (CPhotoIoThread* thread = g_thread.load(); thread && thread->Window()) PostMessageW(thread->Window(), WM_CLOSE, 0, 0);
}

void WaitPhotoIoThread() {
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_handle) {
    // A thread that does not end in time is left to end on its own; it can no longer
    // be reached through these functions.
    WaitForSingleObject(g_handle, kStopWaitMs);
    CloseHandle(g_handle);
  }
  g_handle = nullptr;
  g_thread = nullptr;
}

CPhotoIoThread* GetPhotoIoThread() { return g_thread.load(); }

}  // namespace skydesk
