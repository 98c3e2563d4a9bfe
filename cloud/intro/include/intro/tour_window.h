// The tour window CVexaFunPreDlg: skyintro's only top-level window, borderless,
// 680 x 372, centred, with a soft shadow around it. It reads the slide list, builds at
// most four slides into the pager that fills it, filters the keyboard for the message
// loop, and runs a slide's action when one of its buttons is clicked: a message to the
// window the entry names, or a link handed to the security suite's common library.
// A slide's buttons are offered only while its action can be taken (the named window
// exists, the library is there), checked again every kButtonCheckMs.
// WM_CLOSE ends the message loop; the application destroys the window afterwards.
#pragma once
#include <string>

#include "intro/image_package.h"
#include "intro/slide_view.h"
#include "intro/tour_data.h"
#include "intro/window_base.h"

namespace intro {

// The tour window's class: skydesk closes the tour by it, a second instance finds it.
inline constexpr const wchar_t* kTourWindowClass = L"Qskyintro";
constexpr int kTourWidth = 680;
constexpr int kTourHeight = 372;
constexpr int kMaxSlides = 4;
constexpr UINT_PTR kButtonCheckTimer = 1;
constexpr UINT kButtonCheckMs = 1000;

// Something the message loop offers every message to before dispatching it.
class IMessageFilter {
 public:
  virtual ~IMessageFilter() = default;
  virtual bool PreTranslateMessage(MSG* msg) = 0;
};

bool RegisterTourWindowClass();

class CVexaFunPreDlg : public CWindowBase, public IMessageFilter, public ISlideViewOwner {
 public:
  CVexaFunPreDlg();
  ~CVexaFunPreDlg() override;

  // Creates the (hidden) window and initialises it; null when it cannot be made.
  HWND Create();

  bool PreTranslateMessage(MSG* msg) override;
  void RunEntryAction(int slide) override;
  void ReassertTopmost() override;
  CMyBitmap* OwnerBackground() override { return &background_; }
  HWND OwnerWindow() override { return hwnd_; }

  CSlideView& Pager() { return pager_; }
  CModuleFunPre& SlideList() { return slides_; }
  HWND ShadowWindow() const { return shadow_.GetHWND(); }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  void OnInitDialog();
  void BuildSlides();
  void PlaceShadow(int x, int y);
  // The window a notifying entry names, when it may be sent that entry's message now.
  static HWND NotifyTarget(const PreFunInfo& entry);
  // Whether a click on the entry's buttons would do something now.
  static bool EntryActs(const PreFunInfo& entry);
  // Offers each slide's buttons only while its action can be taken; repaints on a change.
  void RefreshButtons();

  CModuleFunPre slides_;
  CSlideView pager_;
  CShadowView shadow_;
  CMyBitmap lightLevel_;
  CMyBitmap background_;
  HICON bigIcon_ = nullptr;  // the program's icon 128 at the desktop's two sizes
  HICON smallIcon_ = nullptr;
};

}  // namespace intro
