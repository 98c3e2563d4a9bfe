// The thumbnail queue, worker and makers shared by FileInfoManager and ThumbnailManager.
#include "shell/thumbnail_common.h"

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <memory>
#include <vector>

#include "foundation/process_util.h"
#include "ui/render.h"
#include "win/error.h"
#include "win/shell.h"
#include "win/shellinfo.h"
#include "win/text.h"

namespace shell {

namespace {
// ASCII letters are mapped by arithmetic, so the result for them doesn't depend on the C locale;
// other characters go through towlower, which does.
wchar_t LowerChar(wchar_t c) {
  if (c < 0x80) return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
  return static_cast<wchar_t>(std::towlower(c));
}
}  // namespace

// Makes the key for the pending set, the source map and the thumbnail maps, so paths that differ
// only in case share one entry.
std::wstring Lower(const std::wstring& text) {
  std::wstring out(text);
  for (auto& c : out) c = LowerChar(c);
  return out;
}

// Returns the extension in lower case with its dot: "/a.b/Photo.JPG" gives ".jpg", "/a.b/readme"
// gives "" because the separator is met before a dot, and a bare ".profile" is all extension.
std::wstring LowerExtension(const std::wstring& path) {
  // The last dot, unless a separator comes after it.
  size_t dot = path.size();
  while (dot > 0 && path[dot - 1] != L'.') {
    if (path[dot - 1] == L'/' || path[dot - 1] == L'\\') return L"";
    --dot;
  }
  if (dot == 0) return L"";
  --dot;  // at the dot
  std::wstring ext(path.size() - dot, L'\0');
  for (size_t i = dot; i < path.size(); ++i) ext[i - dot] = LowerChar(path[i]);
  return ext;
}

// Compares exactly, so the caller must pass the lower-case form with the dot that LowerExtension
// returns.
bool IsShellExempt(const std::wstring& ext) {
  return ext == L".bmp" || ext == L".jpg" || ext == L".jpeg" || ext == L".png" || ext == L".gif";
}

// Returns the number under which the record waits to be taken, or 0 when the path is too long. A
// path of exactly kPathChars characters is refused too, since std::copy below adds no terminator.
std::uintptr_t HandThumbnailReady(int size, const std::wstring& path, Gdiplus::Image* picture) {
  if (path.size() >= ThumbnailReadyRecord::kPathChars) return 0;
  auto record = std::make_unique<ThumbnailReadyRecord>();
  record->size = size;
  std::copy(path.begin(), path.end(), record->path);
  record->image = picture;
  return PostedRecords<ThumbnailReadyRecord>::Hand(std::move(record));
}

// Blocks the calling thread until the window has answered, for about 500 ms at most. True means
// that the message was delivered and the window answered 0.
bool SendThumbnailReady(HWND window, int size, const std::wstring& path, Gdiplus::Image* picture) {
  if (window == nullptr) return false;
  const std::uintptr_t number = HandThumbnailReady(size, path, picture);
  if (number == 0) return false;
  // Starts at a refusing value, so only an answer really written by the window can count as
  // acceptance.
  DWORD_PTR answer = 1;
  const LRESULT sent = SendMessageTimeoutW(window, WM_THUMBNAIL_READY, static_cast<WPARAM>(number), 0, SMTO_NORMAL,
                                           500, &answer);
  TakeThumbnailReady(number);  // what the window left (or will only see after the time out)
  return sent != 0 && answer == 0;
}

// ---- queue ----

bool ThumbnailQueue::Enqueue(const ThumbnailRequest& request) {
  std::lock_guard<std::mutex> lock(queueLock_);
  // The path alone is the key, so a second request for a waiting path is refused even when its
  // size or window differs.
  if (!pending_.insert(Lower(request.path)).second) return false;
  queue_.push_back(request);
  return true;
}

bool ThumbnailQueue::Take(ThumbnailRequest& request) {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (queue_.empty()) return false;
  request = std::move(queue_.front());
  queue_.pop_front();
  // The key is built from the request just filled, as the queue's front was moved from. Once it is
  // erased, the same path can be queued again while this request is still being worked on.
  pending_.erase(Lower(request.path));
  return true;
}

void ThumbnailQueue::Cancel(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(queueLock_);
  if (pending_.erase(Lower(path)) == 0) return;
  auto it = std::find_if(queue_.begin(), queue_.end(), [&](const ThumbnailRequest& r) { return r.path == path; });
  if (it != queue_.end()) queue_.erase(it);
}

void ThumbnailQueue::Clear() {
  std::lock_guard<std::mutex> lock(queueLock_);
  pending_.clear();
  queue_.clear();
}

size_t ThumbnailQueue::Size() {
  std::lock_guard<std::mutex> lock(queueLock_);
  return queue_.size();
}

bool ThumbnailQueue::IsPending(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(queueLock_);
  return pending_.count(Lower(path)) != 0;
}

// Returns 1 when the stored file changed and 0 when it was the same already. sources_ has its own
// lock, and no method holds both locks at once.
int ThumbnailQueue::SetSource(const std::wstring& path, const std::wstring& file) {
  std::lock_guard<std::mutex> lock(sourceLock_);
  auto& slot = sources_[Lower(path)];
  if (slot == file) return 0;
  slot = file;
  return 1;
}

bool ThumbnailQueue::GetSource(const std::wstring& path, std::wstring& file) {
  std::lock_guard<std::mutex> lock(sourceLock_);
  auto it = sources_.find(Lower(path));
  // An entry with an empty file name counts as no source.
  if (it == sources_.end() || it->second.empty()) return false;
  file = it->second;
  return true;
}

void ThumbnailQueue::ForgetSource(const std::wstring& path) {
  std::lock_guard<std::mutex> lock(sourceLock_);
  sources_.erase(Lower(path));
}

void ThumbnailQueue::ClearSources() {
  std::lock_guard<std::mutex> lock(sourceLock_);
  sources_.clear();
}

// A path that doesn't exist on disk still qualifies if a source file was registered for it.
bool ThumbnailQueue::CanMakeThumbnail(const std::wstring& path) {
  if (PathFileExistsW(path.c_str())) return true;
  std::wstring file;
  return GetSource(path, file);
}

// ---- worker ----

ThumbnailWorker::~ThumbnailWorker() { Stop(); }

// The new thread sleeps until the first Wake or Resume. threadName is kept as a bare pointer and
// read on the new thread, so it must outlive this call; a string literal does.
void ThumbnailWorker::Start(const char* threadName, Job job) {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mu_);
    wake_ = pause_ = stop_ = false;
  }
  thread_ = std::thread([this, threadName, job = std::move(job)] { Loop(threadName, job); });
}

// A job already running is finished first, because the join waits for it; work not yet begun is
// dropped. Calling it again does no harm.
void ThumbnailWorker::Stop() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Set under the mutex so the loop can't test its condition, miss the change and then sleep
    // through the notification.
    stop_ = true;
  }
  cv_.notify_all();
  // A thread can't join itself, so a call made from inside the job only sets the flag and the loop
  // ends after that job.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ThumbnailWorker::Wake() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    wake_ = true;
  }
  cv_.notify_all();
}

// Doesn't interrupt a running job; it only keeps the loop from beginning another.
void ThumbnailWorker::Pause() {
  std::lock_guard<std::mutex> lock(mu_);
  wake_ = false;
  pause_ = true;
}

void ThumbnailWorker::Resume() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    pause_ = false;
    // Wakes that came during the pause were consumed by the loop without running the job, so
    // Resume raises one of its own.
    wake_ = true;
  }
  cv_.notify_all();
}

bool ThumbnailWorker::IsPaused() {
  std::lock_guard<std::mutex> lock(mu_);
  return pause_;
}

bool ThumbnailWorker::IsRunning() { return thread_.joinable(); }

// Wakes are a flag, not a count: several calls before the loop gets round give one run of the job.
// A job that handles one item must therefore wake the worker again for the rest.
void ThumbnailWorker::Loop(const char* threadName, Job job) {
  SetThreadName(threadName);
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mu_);
      cv_.wait(lock, [this] { return wake_ || stop_; });
      if (stop_) return;
      wake_ = false;  // auto-reset
      if (pause_) continue;
    }
    // Runs without the mutex, so the job itself may call Wake or IsPaused.
    job();
    std::this_thread::yield();
  }
}

// ---- making pictures ----

Gdiplus::Bitmap* ScaledCopy(Gdiplus::Image* picture, int width, int height) {
  // A very thin picture can round to 0 on one side, as 1000x1 fitted to 48 does, and a bitmap
  // needs at least one pixel each way. The caller owns the result.
  auto* out = new Gdiplus::Bitmap(std::max(1, width), std::max(1, height), Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(out);
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.DrawImage(picture, 0, 0, std::max(1, width), std::max(1, height));
  return out;
}

// margin is the total for both sides, half of it before the picture. The shadow is drawn first so
// the picture covers its middle. The caller owns the new canvas and keeps the old picture.
Gdiplus::Bitmap* ComposeOnCanvas(Gdiplus::Image* picture, int margin, const TUIImageInfo* shadow) {
  const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  auto* canvas = new Gdiplus::Bitmap(w + margin, h + margin, Gdiplus::PixelFormat32bppPARGB);
  Gdiplus::Graphics g(canvas);
  if (shadow != nullptr && shadow->pImage != nullptr) {
    const RECT all{0, 0, w + margin, h + margin};
    CUIRender::DrawImageFrame(g, all, *shadow, 0, UIDRAW_STYLEBOX);
  }
  g.DrawImage(picture, margin / 2, margin / 2, w, h);
  return canvas;
}

Gdiplus::Image* MakePictureThumbnail(const std::wstring& file, int size, int margin, const TUIImageInfo* shadow) {
  if (size == 16 || size <= 0) return nullptr;
  if (!win::PictureFileIsWhole(file)) return nullptr;
  // A camera picture is decoded at the smallest size that still fills the thumbnail.
  UINT fullWidth = 0, fullHeight = 0;
  std::unique_ptr<Gdiplus::Image> loaded(Gdiplus::Bitmap::FromFileForFit(file.c_str(), size, &fullWidth, &fullHeight));
  if (!loaded || loaded->GetLastStatus() != Gdiplus::Ok || loaded->GetWidth() == 0 || loaded->GetHeight() == 0 ||
      fullWidth == 0 || fullHeight == 0)
    return nullptr;
  // The fit is worked out from the full size, since the decoded picture may already be smaller.
  // With size 256 and margin 12, 4000x3000 gives sw 256 and sh 192, a fitted picture of 244x180
  // and a canvas of 256x192.
  const int w = static_cast<int>(fullWidth), h = static_cast<int>(fullHeight);
  const float scale = std::min(static_cast<float>(size) / w, static_cast<float>(size) / h);
  const int sw = static_cast<int>(w * scale + 0.5f), sh = static_cast<int>(h * scale + 0.5f);
  std::unique_ptr<Gdiplus::Image> fitted;
  // With size 96 and margin 6, a 50x40 picture would scale to 96x77; 50 is below 90, so it stays
  // 50x40 on a 56x46 canvas.
  if (w < sw - margin || h < sh - margin)
    fitted.reset(ScaledCopy(loaded.get(), w, h));  // no enlargement
  else
    fitted.reset(ScaledCopy(loaded.get(), std::max(1, sw - margin), std::max(1, sh - margin)));
  return ComposeOnCanvas(fitted.get(), margin, shadow);
}

Gdiplus::Image* MakeShellThumbnail(const std::wstring& path, int size, int margin, const TUIImageInfo* shadow,
                                   bool alpha) {
  if (size == 16 || size <= 0) return nullptr;
  // With a shadow the margin comes off first, so 96 with margin 6 asks for 90 and the canvas
  // brings it back to 96.
  const int edge = shadow != nullptr ? size - margin : size;
  HBITMAP bitmap = win::ShellThumbnailBitmap(path, edge);
  if (bitmap == nullptr) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> picture(
      CUIRender::HBitmapToImage(bitmap, alpha ? Gdiplus::PixelFormat32bppARGB : Gdiplus::PixelFormat32bppRGB));
  // The converted picture is a separate object, so the GDI handle is freed here, before the null
  // check, whether or not the conversion worked.
  DeleteObject(bitmap);
  if (!picture) return nullptr;
  const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  if (w > edge || h > edge) {
    const float scale = std::min(static_cast<float>(edge) / w, static_cast<float>(edge) / h);
    picture.reset(ScaledCopy(picture.get(), static_cast<int>(w * scale + 0.5f), static_cast<int>(h * scale + 0.5f)));
  }
  return ComposeOnCanvas(picture.get(), margin, shadow);
}

}  // namespace shell
