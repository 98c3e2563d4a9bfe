// CViewPictureBackupToolbar: the strip at the bottom of the picture backup window with
// select all, select none, the ignored pictures and the selection counts. Its commands go
// to the parent as WM_PICBACKUP_TOOLBAR_COMMAND (1 all, 2 none, 3 ignored pictures); a
// scan or backup start turns the selection commands off, and only the list's selection
// state (WM_PICBACKUP_SELECTION_STATE, forwarded by the window as EnableSelectionButtons)
// turns them on again. Its bottom-right corner resizes the main window at all times.
#pragma once
#include "picbackup_ui/child_pane.h"

namespace picbackup_ui {

inline constexpr UINT WM_PICBACKUP_SELECTION_STATE = WM_USER + 3106;
inline constexpr UINT WM_PICBACKUP_TOOLBAR_COMMAND = WM_USER + 3107;
// The list's item count, forwarded by the window: wParam > 0 shows the selection controls.
inline constexpr UINT WM_PICBACKUP_LIST_COUNT = WM_USER + 1151;
inline constexpr const wchar_t* kToolbarSkin = L"picture_bakcup\\skin_toolbar.xml";
enum ToolbarCommand { kToolbarSelectAll = 1, kToolbarSelectNone = 2, kToolbarIgnored = 3 };

class CViewPictureBackupToolbar : public CPictureBackupChildPane {
 public:
  CViewPictureBackupToolbar(picbackup::CPictureBackupManager& manager, IPictureBackupPaneHost& app);

  void EnableSelectionButtons(bool on);
  void SetSelectionInfo(int photos, int largePictures);

  bool ReloadSkin() override { return true; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT HitTest(POINT client) override;
  void Notify(TNotifyUI& msg) override;

  void OnPictureScanState(int state, uint64_t count, int elapsedMs, const std::wstring& folder) override;
  void OnPictureBackupState(int state, uint64_t completed, uint32_t scanStartTick,
                            const picbackup::PicList& pictures) override;
};

}  // namespace picbackup_ui
