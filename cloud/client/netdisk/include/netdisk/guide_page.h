// The new-user guide page of the net-disk view: the cover picture, the page turn from the
// file list to it (WM_PLAY_USER_GUIDE, the list's corner-badge click), and the end of the
// guide for good when the user skips or finishes it ("ShowGuide" 0).
//
// The view owns one CGuidePage and calls it from its handlers:
//   WM_PLAY_USER_GUIDE (posted by the list, wParam 0)  -> OnShowGuidePage(list snapshot)
//   clicks of 1028 (skip) and 1030 (finish)           -> OnGuideEnded()
//   its listing of the disk root                       -> ShouldListRoot()
//   the page closing                                   -> OnPageClosed()
#pragma once

#include <functional>
#include <memory>

#include "netdisk/guide_script.h"
#include "win/gdiplus.h"
#include "win/types.h"
#include "win/user.h"

class CUIConfig;
namespace extras {
class CDlgAnimation;
}

namespace netdisk {

constexpr UINT WM_PLAY_USER_GUIDE = WM_USER + 1149;  // the list's corner-badge click (posted)
constexpr UINT WM_NETDISK_RELAYOUT = WM_USER + 2015;
constexpr UINT WM_UPDATE_TASK_BUTTON = WM_USER + 1068;
constexpr int kGuideSkipId = 1028;
constexpr int kGuideFinishId = 1030;

// The "ShowGuide" setting; OfConfig reads and writes the account's ui settings.
struct GuideSetting {
  std::function<int()> get;
  std::function<void(int)> set;
  static GuideSetting OfConfig(CUIConfig& config);
};

// A w x h opaque white picture with the guide's cover, its play button and its "skip"
// link centred on it; pictures missing from the skin are left out.
std::unique_ptr<Gdiplus::Bitmap> BuildGuideCoverImage(int width, int height, const GuideImageLookup& images);

class CGuidePage {
 public:
  CGuidePage(HWND view, HWND mainWindow, GuideSetting setting, GuideImageLookup images);
  ~CGuidePage();

  // Turns the file list over to the guide page: does nothing while the page turn shows or
  // once the guide ended. `list` is the list window; `snapshot` its picture as shown.
  bool OnShowGuidePage(HWND list, std::unique_ptr<Gdiplus::Image> snapshot);
  // Skip or finish: the guide does not come back.
  void OnGuideEnded();
  void OnPageClosed() { pageShown_ = false; }

  bool IsPageShown() const { return pageShown_; }
  // While the page replaces the list of a guide still wanted, the root is not listed.
  bool ShouldListRoot() const;
  extras::CDlgAnimation* PageTurn() const { return pageTurn_.get(); }

 private:
  HWND view_;
  HWND main_;
  GuideSetting setting_;
  GuideImageLookup images_;
  std::unique_ptr<extras::CDlgAnimation> pageTurn_;
  bool pageShown_ = false;
};

}  // namespace netdisk
