// CGenerateThumb: the small pictures the import dialog shows for the pictures found on a
// device, made one at a time on the thread "ImportGenThumb" and kept for the current import
// in a cache keyed by path.
//
//   SetRequests (UI thread): the waiting requests are replaced, the worker woken
//   worker: take the first request; a cached path takes the cached image, else the picture
//           is loaded, turned upright by its Exif orientation and reduced so that its shorter
//           side is 100 pixels (a picture with a side of at most 100 comes as it is); the
//           listener hears every request, with a null image when the picture was unreadable
//   ClearQueue / ClearCache / a stop: the queue and the cache are emptied
//
// Who owns a thumbnail. The cache and the dialog share each image (a shared pointer): the
// cache lets go of its references when it is emptied, and an image the dialog still shows
// lives on until the dialog drops it too, so emptying the cache never frees a picture in use.
//
// The listener is called outside the queue's lock but under a lock of its own, so that
// SetListener (null when the dialog goes) returns only once no call to the old listener is
// running; the dialog may be deleted right after.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "device/device_namespace.h"
#include "device/monitor_thread.h"
#include "mfc/cstring.h"
#include "win/gdiplus.h"
#include "win/types.h"

namespace skydesk {

using ThumbImage = std::shared_ptr<Gdiplus::Bitmap>;

// A thumbnail request of the import dialog, and its result.
struct ImportThumbItem {
  enum Kind : int32_t { kGrid = 1, kRoll = 2 };
  CString path;                // the picture's parsing name as the scan gave it
  int32_t kind = kGrid;        // handed back unchanged
  ThumbImage image;            // null in a request and in a result without a picture
};

// Implemented by the import dialog; called on the generator's thread. It only posts to the
// dialog's window: the user-interface thread may be waiting in SetListener for it to return.
class IThumbCallback {
 public:
  virtual ~IThumbCallback() = default;
  // S_OK taken, E_FAIL refused; the generator does not look at it.
  virtual HRESULT OnThumbReady(const ImportThumbItem& item) = 0;
};

// The thumbnail's size for a picture of W x H (after turning): the shorter side becomes
// kThumbSide and the other keeps the proportions (factors in single precision, sizes cut to
// whole pixels); a picture with a side of at most kThumbSide keeps its own size; 0 x 0 for
// an empty picture.
struct ThumbSize {
  int width = 0;
  int height = 0;
  bool scaled = false;
};
ThumbSize ThumbSizeFor(int width, int height);

class CGenerateThumb : public CMonitorThread {
 public:
  static constexpr int kThumbSide = 100;

  CGenerateThumb();
  // Closes the work event and empties the cache. The owner stops the thread first.
  ~CGenerateThumb() override;

  // Replaces what was still waiting by these requests, in order, and wakes the worker.
  bool SetRequests(const std::vector<ImportThumbItem>& requests);
  // Null detaches the dialog; returns once no call to the old listener is in progress
  // (unless called from within that call).
  bool SetListener(IThumbCallback* listener);
  // Empties the queue, then the cache.
  bool ClearQueue();
  // Lets go of every cached image (those the dialog still holds live on with it).
  void ClearCache();
  // Where pictures are read from: the device's namespace (not owned; null reads paths as
  // files) and the file a picture without a local path is fetched into.
  void SetSource(IDeviceNamespace* ns, const CString& scratchPath);

  // Loads a picture and makes its thumbnail: upright, reduced, on opaque white. Null when
  // the picture cannot be read or is empty.
  static ThumbImage MakeThumb(const CString& path);

  // For tests: requests still waiting, images cached.
  size_t QueuedCount();
  size_t CachedCount();

 protected:
  void ResetStopEvent() override;
  void SetStopEvent() override;
  int Run() override;

 private:
  struct Request {
    CString path;
    int32_t kind = ImportThumbItem::kGrid;
  };
  void ProcessQueue();

  HANDLE workEvent_ = nullptr;  // manual reset; lives as long as the object
  std::mutex lock_;             // guards queue_ and cache_
  std::deque<Request> queue_;
  std::vector<ImportThumbItem> cache_;
  IDeviceNamespace* source_ = nullptr;  // guarded by lock_, as is scratch_
  CString scratch_;
  std::recursive_mutex listenerLock_;  // held while the listener is called and while it is changed
  IThumbCallback* listener_ = nullptr;
};

}  // namespace skydesk
