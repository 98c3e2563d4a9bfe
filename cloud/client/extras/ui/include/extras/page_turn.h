// CDlgAnimation: the user guide's page turn over the net-disk view's file list. The picture
// of the file list curls away from its top-right corner and uncovers the guide page beneath.
// Frames are drawn on a render thread a little ahead of the display; a 15 ms timer shows
// them one after the other; after the last frame the window hides itself and lets go of
// both pictures.
//
// Frames 0 to 8 curl the corner (the pictures "turn_page\turn_page_2.png" to "_10.png");
// from frame 9 the curl grows by a tenth a frame until it is as tall as the window, then
// travels to the left by a twentieth of the width a frame ("turn_page\turn_page_max.png")
// until it has left the page. At most 31 frames are drawn for one start.
//
// Threads: the render thread and the window's thread share the frame map and the display
// index under the frame lock; the render thread never touches the window.
#pragma once
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "ui/skin_dialog.h"
#include "win/gdiplus.h"

namespace extras {

constexpr int kAnimationLabelId = 1000;
constexpr UINT_PTR kAnimationFrameTimer = 1000;
constexpr UINT kAnimationFramePeriodMs = 15;
constexpr int kMaxBufferedFrames = 30;

// Where frame i puts its pieces on a W x H window.
struct TurnFrameLayout {
  bool valid = false;        // false: no such frame (the animation is complete)
  bool corner = false;       // frames 0..8: the corner picture at its size, top right
  int picture = 0;           // corner picture number 2..10; 0 for the travelling curl
  bool useMax = false;       // the curl is "turn_page_max.png" (else "turn_page_10.png")
  std::vector<Gdiplus::PointF> clip;  // where the page beneath shows
  Gdiplus::Rect beneath;     // the part of the page beneath drawn (source = destination)
  Gdiplus::Rect curl;        // where the curl picture is drawn, scaled
  int x = 0;                 // the curl's position (travelling frames)
};

struct TurnPictureSizes {
  Gdiplus::Size corner[11];  // [2..10]: the corner pictures
  Gdiplus::Size max;         // the travelling curl
};

TurnFrameLayout ComputeTurnFrame(int frame, int width, int height, const TurnPictureSizes& sizes);

// The skin's pictures of the curl ([2..10] the corner, then the travelling curl); null
// where the skin has none.
struct TurnPictures {
  Gdiplus::Image* corner[11] = {};
  Gdiplus::Image* max = nullptr;
  static TurnPictures FromSkin();
  TurnPictureSizes Sizes() const;
};

// Draws frame i from the two pages and the pictures; null when there is no frame (past the
// last one, or a picture is missing). `beneath` is the guide page at the window's size.
std::unique_ptr<Gdiplus::Bitmap> RenderTurnFrame(int frame, int width, int height, Gdiplus::Image* turning,
                                                 Gdiplus::Bitmap* beneath, const TurnPictures& pictures);

class CDlgAnimation : public CSkinDialog {
 public:
  static constexpr UINT kTemplateId = 196;
  explicit CDlgAnimation(HWND owner);
  ~CDlgAnimation() override;

  HWND CreateOver(HWND owner, const RECT& screenRect);
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI&) override {}

  // Takes both pictures and shows the turning page.
  void SetPages(std::unique_ptr<Gdiplus::Image> turning, std::unique_ptr<Gdiplus::Bitmap> beneath);
  // Starts the animation, or ends a running one.
  void Start();

  // Read-outs for the tests.
  bool IsRendering();
  int DisplayIndex();
  size_t BufferedFrames();
  int FramesShown() const { return shown_; }
  bool HasPages() const { return turning_ != nullptr || beneath_ != nullptr; }
  // Tests: a delay before each frame is drawn (the render thread falls behind).
  void SetRenderDelayForTest(int milliseconds) { renderDelay_ = milliseconds; }

 private:
  void RenderThread(int width, int height);
  void OnFrameTimer();
  void StopRender();
  void ClearFrames();

  HWND owner_;
  std::unique_ptr<Gdiplus::Image> turning_;
  std::unique_ptr<Gdiplus::Bitmap> beneath_;
  std::mutex frameLock_;
  int display_ = 0;
  std::map<int, std::unique_ptr<Gdiplus::Bitmap>> frames_;
  std::unique_ptr<Gdiplus::Bitmap> shownFrame_;
  TurnPictures pictures_;  // the label's current picture
  std::thread render_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> rendering_{false};
  int shown_ = 0;
  int renderDelay_ = 0;
};

}  // namespace extras
