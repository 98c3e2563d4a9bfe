// What the two thumbnail caches share: the request queue with its pending set and the
// registered picture sources, the worker thread with its wake, pause and stop states, the
// delivery record WM_THUMBNAIL_READY, and the two ways a thumbnail is made (from a local
// picture file, or from the desktop's thumbnail cache for a file on disk), each put on a
// canvas with a margin and an optional nine-grid drop shadow.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "foundation/posted_records.h"
#include "ui/ui_image.h"
#include "win/gdiplus.h"
#include "win/user.h"

// wParam = the number of a ThumbnailReadyRecord handed to PostedRecords for the time of
// the send (see foundation/posted_records.h), which the receiver takes with
// TakeThumbnailReady; lParam = 0. The receiver returns 0 when it has taken the picture (the
// picture stays the icon manager's).
constexpr UINT WM_THUMBNAIL_READY = WM_USER + 8888;

struct ThumbnailRequest {
  int size = 16;
  std::wstring path;
  HWND window = nullptr;
};

struct ThumbnailReadyRecord {
  static constexpr int kPathChars = 1280;
  int size = 48;
  WCHAR path[kPathChars] = {};  // the last character is always the terminator
  Gdiplus::Image* image = nullptr;
};

// The record sent under `number`; null for a number no icon manager handed out, or one taken.
inline std::unique_ptr<ThumbnailReadyRecord> TakeThumbnailReady(WPARAM number) {
  return PostedRecords<ThumbnailReadyRecord>::Take(static_cast<std::uintptr_t>(number));
}

namespace shell {

std::wstring Lower(const std::wstring& text);
// ".txt" for "a/b.TXT" (lower case, dot included); "" when the name has no dot.
std::wstring LowerExtension(const std::wstring& path);
bool IsShellExempt(const std::wstring& lowerExtension);  // .bmp .jpg .jpeg .png .gif

// Hands out a record for WM_THUMBNAIL_READY: the number to send, or 0 for a path that does
// not fit the record (1280 characters or more: a cut path would name another file).
std::uintptr_t HandThumbnailReady(int size, const std::wstring& path, Gdiplus::Image* picture);

// Sends a WM_THUMBNAIL_READY record to the window (SMTO_NORMAL, 500 ms). Answers true when
// the window took the record and returned 0. A path that does not fit is not sent. A record
// the window did not take by the time the send returned (it failed, timed out or the window
// left it) is taken back here, so a send answered late finds nothing.
bool SendThumbnailReady(HWND window, int size, const std::wstring& path, Gdiplus::Image* picture);

// The queue of thumbnail jobs and the picture sources of the paths (keys in lower case).
class ThumbnailQueue {
 public:
  // Appends the request unless lower(path) is pending; true when it was appended.
  bool Enqueue(const ThumbnailRequest& request);
  // Takes the first request out (and its path out of pending); false when empty.
  bool Take(ThumbnailRequest& request);
  // Removes lower(path) from pending and the first request whose path equals path exactly.
  void Cancel(const std::wstring& path);
  void Clear();
  size_t Size();
  bool IsPending(const std::wstring& path);

  // Returns 1 when the source was new or another file (compared with case), else 0.
  int SetSource(const std::wstring& path, const std::wstring& file);
  bool GetSource(const std::wstring& path, std::wstring& file);
  void ForgetSource(const std::wstring& path);
  void ClearSources();
  // The path exists on disk or has a registered source.
  bool CanMakeThumbnail(const std::wstring& path);

 private:
  std::mutex queueLock_;
  std::set<std::wstring> pending_;
  std::deque<ThumbnailRequest> queue_;
  std::mutex sourceLock_;
  std::map<std::wstring, std::wstring> sources_;
};

// The worker thread: waits to be woken, skips work while paused, ends when stopped. The
// job function runs outside every lock. Start ends a worker that still runs before it
// makes the new one, so two workers never share one cache.
class ThumbnailWorker {
 public:
  using Job = std::function<void()>;  // one round: take one request and make it
  ~ThumbnailWorker();
  void Start(const char* threadName, Job job);
  void Stop();  // sets the stop state and waits for the thread
  void Wake();
  void Pause();   // pause set, wake cleared
  void Resume();  // pause cleared, woken
  bool IsPaused();
  bool IsRunning();

 private:
  void Loop(const char* threadName, Job job);
  std::mutex mu_;
  std::condition_variable cv_;
  bool wake_ = false;
  bool pause_ = false;
  bool stop_ = false;
  std::thread thread_;
};

// The shadow frames drawn behind a thumbnail. shadow may be null (no shadow).
// A size × size picture of the local file (no enlargement), on a canvas with the margin;
// null for size 16 or a file that cannot be read whole.
Gdiplus::Image* MakePictureThumbnail(const std::wstring& file, int size, int margin, const TUIImageInfo* shadow);
// The desktop's cached thumbnail of a file on disk, fitted into (size - margin) when a
// shadow is drawn and size without, on a canvas with the margin; opaque unless alpha.
Gdiplus::Image* MakeShellThumbnail(const std::wstring& path, int size, int margin, const TUIImageInfo* shadow,
                                   bool alpha);
// A (width + margin) x (height + margin) canvas, the shadow stretched over it as a nine-grid
// and the picture centred at its own size.
Gdiplus::Bitmap* ComposeOnCanvas(Gdiplus::Image* picture, int margin, const TUIImageInfo* shadow);
// A resized copy (high-quality scaling) at width x height.
Gdiplus::Bitmap* ScaledCopy(Gdiplus::Image* picture, int width, int height);

}  // namespace shell
