// CDlgPsRunTips: the pop-up of a pushed tip at the bottom-right corner of the work area (10
// px from its right, 15 from its bottom): the tip's picture as background, the client's icon
// and mark in the top band, a close button. A click below the top band opens the tip's link
// and closes the pop-up; the top band drags it.
//
// Timers: 58 (the tip's seconds, when above 0) starts the fade; 60 (every 40 ms) lowers the
// alpha by 5 and closes the pop-up at 0 (51 steps). Hovering stops both and makes the pop-up
// opaque; leaving restarts 58.
//
// Only http and https links are opened (a pushed record must not run programs or open local
// files), and the picture is deleted at the end only when it lies inside the client's own
// tip folder.
#pragma once
#include <memory>
#include <string>

#include "dialogs/com_skin_dialog.h"

namespace desk {

constexpr UINT WM_SHOW_PS_RUN_TIP = WM_USER + 1076;  // 2100: the main window shows a queued tip

// One pushed tip as the main window's queue keeps it.
struct PsRunTip {
  int width = 0;
  int height = 0;
  int seconds = 0;              // display time; 0: stays until closed
  bool openInClient = false;    // open the link through the client's own web-link opener
  std::wstring picture;         // the picture file (deleted when the pop-up goes)
  std::wstring link;            // empty: a click only closes
  int taskId = 0;               // a task tip's id: marked shown when its pop-up shows
};

// The pop-up's side of the main window's tip queue.
class IPsRunTipHost {
 public:
  // CTaveloApp::OpenWebLink.
  virtual void OpenWebLink(const std::wstring& url) = 0;
  // The shell's default action for the address.
  virtual void OpenShellLink(const std::wstring& url) = 0;
  // The folder the client downloads tip pictures to.
  virtual std::wstring TipFolder() = 0;
  // The pop-up was closed (its window is gone).
  virtual void OnTipClosed() = 0;

 protected:
  ~IPsRunTipHost() = default;
};

// True for an absolute http or https address (scheme in any case).
bool IsWebLink(const std::wstring& link);
// True when the file lies below the folder (after resolving "." and ".." and links).
bool IsInsideFolder(const std::wstring& file, const std::wstring& folder);
// The pop-up's top-left corner in a work area.
POINT PsRunTipPlace(const RECT& workArea, int width, int height);

class CDlgPsRunTips : public CComSkinDialog {
 public:
  enum : int { kIcon = 1000, kMark = 1001, kClose = 1002 };
  enum : UINT_PTR { kShowTimer = 58, kFadeTimer = 60 };
  static constexpr UINT kTemplateId = 230;
  static constexpr UINT kFadeStepMs = 40;
  static constexpr int kFadeStep = 5;
  static constexpr int kBandHeight = 24;

  CDlgPsRunTips();
  ~CDlgPsRunTips() override;

  void SetTip(const PsRunTip& tip, IPsRunTipHost* host);
  // Creates the pop-up (owner the main window) and shows it without activating it.
  bool Show(HWND owner);

  int Alpha() const { return m_nAlpha; }
  bool IsHovering() const { return m_bHover; }
  bool HasBackground() const { return m_picture != nullptr; }

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void StartShowTimer();
  void StopTimers();
  void OpenLink();

  PsRunTip m_tip;
  IPsRunTipHost* m_pHost = nullptr;
  std::unique_ptr<Gdiplus::Image> m_picture;
  int m_nAlpha = 255;
  bool m_bHover = false;
  bool m_bDragging = false;
};

}  // namespace desk
