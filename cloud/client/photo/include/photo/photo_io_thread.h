// The photo I/O thread: one hidden message-only window ("Photo_IO") on a thread of its own at
// the lowest priority, which makes JPEG thumbnails of local pictures and loads pictures for
// the viewers, so that neither runs on the user-interface thread. Work arrives as posted
// messages; answers go to the report window given by the first start:
//
//   PostMakeThumb --13313--> SaveReducedJpeg --(20 ms)--> report window: 1287, a ThumbReply
//   PostLoadImage --13314--> Gdiplus::Image::FromFile --> report window: 9218 (id, image)
//
// Every record and image goes by number: it is handed to PostedRecords<its type> and the
// message carries the number, which the receiver takes back (a number this process did not
// hand out gives nothing). One I/O thread per process.
#pragma once
#include <atomic>

#include "mfc/cstring.h"
#include "win/types.h"

namespace skydesk {

constexpr UINT kPhotoIoMakeThumb = 13313;
constexpr UINT kPhotoIoLoadImage = 13314;
constexpr UINT kPhotoIoThumbMade = 1287;   // wParam: the number of a ThumbReply
constexpr UINT kPhotoIoImageLoaded = 9218;  // wParam: the request id, lParam: the number of a Gdiplus::Image (0: none)

class CPhotoIoThread {
 public:
  // Fills a thumbnail job (texts cut to 259 characters) and posts it.
  void PostMakeThumb(const CString& xid, const CString& nid, const CString& sourcePath, const CString& thumbPath,
                     const CString& size, int kind);
  // The request id of the load (1 for the first), answered with 9218.
  uint32_t PostLoadImage(const CString& path);
  HWND Window() const { return window_; }

 private:
  friend bool StartPhotoIoThread(HWND);
  static DWORD ThreadBody(LPVOID);
  static LRESULT WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  explicit CPhotoIoThread(HWND report) : report_(report) {}
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

  HWND report_;
  std::atomic<HWND> window_{nullptr};
  std::atomic<uint32_t> requests_{0};
};

// Starts the thread when there is none: true once its window exists (within 20 s). A start
// while the thread exists changes nothing and gives false.
bool StartPhotoIoThread(HWND report);
// Posts WM_CLOSE to the thread's window; the window and the object go, the thread ends.
void StopPhotoIoThread();
// Waits for the thread (at most 10 s) and forgets it.
void WaitPhotoIoThread();
CPhotoIoThread* GetPhotoIoThread();

}  // namespace skydesk
