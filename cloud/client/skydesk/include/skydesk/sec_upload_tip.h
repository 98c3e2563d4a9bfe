// CDlgSecUploadTip: the instant-upload tip, a panel (517 wide) that grows up from the
// bottom of the main window's view area and tells how many files the service took over
// without uploading them, their size and the time saved.
//
// The main window opens it (WM_SHOW_SECURE_UPLOAD_TIP, wParam 1: counts set, Prepare,
// growing, shown without activation, its timer 2006 stepping the animation) and closes it
// (wParam 0: shrinking). Each step moves the height 10 px between 10 and 115 and places
// the tip centred on and bottom-aligned with the view area; shrunk to 10 it is closed.
// Its close button and the loss of focus post WM_SHOW_SECURE_UPLOAD_TIP 0 to the main window.
#pragma once
#include <cstdint>
#include <string>

#include "dialogs/com_skin_dialog.h"

namespace desk {

constexpr UINT WM_SHOW_SECURE_UPLOAD_TIP = WM_USER + 1055;

class CDlgSecUploadTip : public CComSkinDialog {
 public:
  enum : int { kBackground = 1001, kClose = 1002, kTitle = 1003, kText = 1005, kStatistics = 1006 };
  static constexpr UINT kTemplateId = 211;
  static constexpr int kWidth = 517;
  static int GetCollapsedHeight() { return 10; }
  static int GetFullHeight() { return 115; }

  explicit CDlgSecUploadTip(HWND mainWindow);
  bool Create();

  void SetCounts(int files, uint64_t bytes, int secondsSaved) {
    m_nFiles = files;
    m_nBytes = bytes;
    m_nSeconds = secondsSaved;
  }
  void SetGrowing(bool growing) { m_bGrowing = growing; }
  bool IsGrowing() const { return m_bGrowing; }
  // Size 517 x 10 (place kept), the texts again, the layered image pushed.
  void Prepare();
  // One step of the animation over the view area (screen coordinates); true when the
  // main window's timer should run again (after 1 ms). Shrunk to 10 px the tip is closed.
  bool Step(const RECT& viewArea);
  // Centred on and bottom-aligned with the view area at the current height.
  void Place(const RECT& viewArea);

  // "%d天", "%d小时%d分钟", "%d分钟%d秒" or "%d秒" of a time span in seconds.
  static std::wstring FormatSavedTime(int64_t seconds);
  std::wstring StatisticsText() const;

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override { AskToClose(); }

 private:
  void AskToClose();
  int Height();

  HWND m_hMain;
  int m_nFiles = 0;
  uint64_t m_nBytes = 0;
  int m_nSeconds = 0;
  bool m_bGrowing = true;
};

}  // namespace desk
