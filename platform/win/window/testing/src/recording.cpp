/*
 * Makes a window that files the messages it is meant to keep into a vector, which tests then query
 * or take from. The procedure finds its object through GWLP_USERDATA, set only after
 * CreateWindowExW returns, so messages sent during creation go to DefWindowProcW unrecorded.
 * Posted messages arrive only when the owning thread pumps, as WaitFor does.
 */
#include "win/testing/recording.h"

#include <mutex>
#include <set>

namespace win::testing {
namespace {

bool Register(const std::wstring& name, WNDPROC proc) {
  static std::mutex lock;
  static std::set<std::wstring> registered;
  std::lock_guard<std::mutex> hold(lock);
  // RegisterClassW fails for a name already registered, so a repeat counts as success here and
  // keeps the first procedure.
  if (registered.count(name) != 0) return true;
  WNDCLASSW wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name.c_str();
  if (RegisterClassW(&wc) == 0) return false;
  registered.insert(name);
  return true;
}

}  // namespace

RecordingWindow::RecordingWindow() : RecordingWindow(Options{}) {}

RecordingWindow::RecordingWindow(Options options) : keeps_(std::move(options.keeps)) {
  if (!Register(options.className, &RecordingWindow::Proc)) return;
  hwnd = CreateWindowExW(0, options.className.c_str(), options.title.c_str(), options.style, options.x, options.y, options.width,
                         options.height, options.parent, nullptr, nullptr, nullptr);
  if (hwnd) SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

RecordingWindow::~RecordingWindow() {
  if (hwnd) {
    // Cleared first, so messages sent by DestroyWindow no longer reach this object.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    DestroyWindow(hwnd);
  }
}

int RecordingWindow::Count(UINT message) const {
  int n = 0;
  for (const Posted& p : posted) n += p.message == message;
  return n;
}

const Posted* RecordingWindow::Last(UINT message) const {
  for (auto it = posted.rbegin(); it != posted.rend(); ++it)
    if (it->message == message) return &*it;
  return nullptr;
}

bool RecordingWindow::WaitFor(UINT message, Posted* out, const Pace& pace) {
  // TakeFirst removes what it finds; PumpUntil returns at once on true, so one call takes one
  // record.
  return PumpUntil([&] { return TakeFirst(posted, message, out); }, pace);
}

LRESULT RecordingWindow::Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<RecordingWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr && (self->keeps_ ? self->keeps_(message) : message >= WM_USER)) {
    self->posted.push_back({message, wParam, lParam});
    // A copy, since a callback may change `posted` and so invalidate a reference into it.
    const Posted got = self->posted.back();
    if (self->onMessage) self->onMessage(got);
    return self->answer ? self->answer(got) : 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace win::testing
