// The import dialog's thumbnails (device/import_thumbs.h).
#include "device/import_thumbs.h"

#include <algorithm>

#include "photo/picture_files.h"
#include "win/error.h"
#include "win/file.h"
#include "win/sync.h"

namespace skydesk {

ThumbSize ThumbSizeFor(int width, int height) {
  ThumbSize size;
  if (width <= 0 || height <= 0) return size;
  const int side = CGenerateThumb::kThumbSide;
  if (width <= side || height <= side) return ThumbSize{width, height, false};
  const float byWidth = static_cast<float>(side) / static_cast<float>(width);
  const float byHeight = static_cast<float>(side) / static_cast<float>(height);
  if (byWidth > byHeight) {  // portrait: the width is the shorter side
    size.width = side;
    size.height = static_cast<int>(static_cast<float>(height) * byWidth);
  } else {
    size.width = static_cast<int>(static_cast<float>(width) * byHeight);
    size.height = side;
  }
  size.scaled = true;
  return size;
}

CGenerateThumb::CGenerateThumb() : CMonitorThread("ImportGenThumb") {
  workEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

CGenerateThumb::~CGenerateThumb() {
  if (workEvent_) CloseHandle(workEvent_);
  ClearCache();
}

bool CGenerateThumb::SetRequests(const std::vector<ImportThumbItem>& requests) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    queue_.clear();
    for (const ImportThumbItem& r : requests) queue_.push_back(Request{r.path, r.kind});
  }
  if (workEvent_) SetEvent(workEvent_);
  return true;
}

bool CGenerateThumb::SetListener(IThumbCallback* listener) {
  std::lock_guard<std::recursive_mutex> hold(listenerLock_);
  listener_ = listener;
  return true;
}

bool CGenerateThumb::ClearQueue() {
  {
    // Under the queue's lock, and never over a stop asked for (the import's worker clears
    // the queue as it starts, maybe just as the generator is stopped): the stop's set of
    // the work event is what ends the worker's wait.
    std::lock_guard<std::mutex> hold(lock_);
    queue_.clear();
    if (workEvent_ && !IsStopRequested()) ResetEvent(workEvent_);
  }
  ClearCache();
  return true;
}

void CGenerateThumb::ClearCache() {
  std::vector<ImportThumbItem> dropped;
  {
    std::lock_guard<std::mutex> hold(lock_);
    dropped.swap(cache_);
  }
  // The images go here, outside the lock; any the dialog still holds stay with it.
}

size_t CGenerateThumb::QueuedCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return queue_.size();
}

size_t CGenerateThumb::CachedCount() {
  std::lock_guard<std::mutex> hold(lock_);
  return cache_.size();
}

void CGenerateThumb::ResetStopEvent() {
  CMonitorThread::ResetStopEvent();
  // Requests given before the thread started are not lost to the reset.
  // A stop asked for already keeps the work event set, or the worker would wait for ever.
  std::lock_guard<std::mutex> hold(lock_);
  if (!workEvent_) return;
  if (queue_.empty() && !IsStopRequested()) ResetEvent(workEvent_);
  else SetEvent(workEvent_);
}

void CGenerateThumb::SetStopEvent() {
  CMonitorThread::SetStopEvent();
  {
    // Under the queue's lock: a worker just started checks for a stop and resets the work
    // event under it, so this set cannot fall between its check and its reset.
    std::lock_guard<std::mutex> hold(lock_);
    if (workEvent_) SetEvent(workEvent_);
  }
  ClearCache();
}

int CGenerateThumb::Run() {
  if (!workEvent_) return 0;
  while (WaitForSingleObject(workEvent_, INFINITE) == WAIT_OBJECT_0 && !IsStopRequested()) ProcessQueue();
  return 1;
}

void CGenerateThumb::SetSource(IDeviceNamespace* ns, const CString& scratchPath) {
  std::lock_guard<std::mutex> hold(lock_);
  source_ = ns;
  scratch_ = scratchPath;
}

void CGenerateThumb::ProcessQueue() {
  while (!IsStopRequested()) {
    ImportThumbItem item;
    bool cached = false;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (queue_.empty()) {
        // Reset under the lock: a SetRequests after this point sets the event again, so
        // no request waits for a later one to be made.
        ResetEvent(workEvent_);
        break;
      }
      item.path = queue_.front().path;
      item.kind = queue_.front().kind;
      queue_.pop_front();
      auto hit = std::find_if(cache_.begin(), cache_.end(), [&](const ImportThumbItem& c) { return c.path == item.path; });
      if (hit != cache_.end()) {
        item.image = hit->image;
        cached = true;
      }
    }
    if (!cached) {
      IDeviceNamespace* source = nullptr;
      CString scratch;
      {
        std::lock_guard<std::mutex> hold(lock_);
        source = source_;
        scratch = scratch_;
      }
      const CString local = source ? source->LocalCopy(item.path, scratch) : item.path;
      item.image = local.IsEmpty() ? nullptr : MakeThumb(local);
      if (!local.IsEmpty() && local != item.path) DeleteFileW(local.GetString());
      if (item.image) {
        std::lock_guard<std::mutex> hold(lock_);
        cache_.push_back(item);
      }
    }
    std::lock_guard<std::recursive_mutex> hold(listenerLock_);
    if (listener_) listener_->OnThumbReady(item);
  }
  if (IsStopRequested()) SetEvent(workEvent_);
}

ThumbImage CGenerateThumb::MakeThumb(const CString& path) {
  // A local file: a picture of a device without a mount was fetched into one first.
  const DWORD attributes = GetFileAttributesW(path.GetString());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return nullptr;
  Gdiplus::Bitmap* loaded = Gdiplus::Bitmap::FromFile(path.GetString(), FALSE);
  if (!loaded) return nullptr;
  if (loaded->GetLastStatus() != Gdiplus::Ok) {
    delete loaded;
    return nullptr;
  }
  ApplyExifOrientation(loaded, path);
  ThumbImage picture(loaded);
  const ThumbSize size = ThumbSizeFor(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()));
  if (size.width == 0) return nullptr;
  if (!size.scaled) return picture;
  std::unique_ptr<Gdiplus::Bitmap> thumb = OnWhite(picture.get(), size.width, size.height);
  return ThumbImage(std::move(thumb));
}

}  // namespace skydesk
