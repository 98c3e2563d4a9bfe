// CViewPictureBackupOperate: the band at the top of the picture backup window. It shows
// where the scan-and-backup cycle stands, one of four pages (1 scan, 2 scan finished,
// 3 backup, 4 backup finished) in a variant (the sub-state), follows the manager's
// notifications and carries the buttons that start and stop the scan and the backup.
// Every page change is sent to the parent as WM_PICBACKUP_LAYOUT (the window gives the
// pane the whole window on the finish page). Before a running scan or backup is stopped
// it asks in the picture backup message box; a run that ends by itself closes that box.
//
// (page, sub-state): (0,-1) nothing yet; (1,2) loading the list; (1,0) idle (never
// scanned or scan stopped); (1,1) scanning; (2,0) scan finished; (2,1) backup stopped;
// (3,0) backing up; (3,1) choose pictures or all backed up; (4,-1) backup finished.
//
// User-interface thread, except OnPictureBackupState: the manager calls it on its working
// thread, so it only stores the completed count under the lock and posts
// WM_PICBACKUP_BACKUP_EVENT to the pane.
#pragma once
#include <cstdint>
#include <string>
#include <functional>
#include <mutex>

#include "picbackup_ui/child_pane.h"

namespace picbackup_ui {

inline constexpr UINT WM_PICBACKUP_SUBMIT_SELECTION = WM_USER + 3101;
inline constexpr UINT WM_PICBACKUP_LAYOUT = WM_USER + 3102;
inline constexpr UINT WM_SHOW_ALBUM_TAB = WM_USER + 1097;
inline constexpr const wchar_t* kOperateSkin = L"picture_bakcup\\skin_operate.xml";
inline constexpr const wchar_t* kStopScanCaption = L"终止扫描图片";
inline constexpr const wchar_t* kStopBackupCaption = L"终止备份图片";
inline constexpr const wchar_t* kMessageBoxClass = L"Vexapellor_instagram_messagebox";

// The stop-backup box's width for n pictures left.
int StopBackupBoxWidth(std::uint64_t left);
// What the scan looks for and where, as the scan page tells it before a scan and after one
// that found nothing: the disk walk's own limits (size and picture side).
std::wstring ScanScopeText();
// Posts 'N' to the open picture backup message box with that caption; false when none.
bool CloseConfirmBox(const wchar_t* caption);

class CViewPictureBackupOperate : public CPictureBackupChildPane {
 public:
  struct Confirm {
    CString text, subText, caption, okText, cancelText;
    SIZE size;
  };
  // The confirmation's answer (1 for its "ok" button); the picture backup message box,
  // owned by the main window, reversed button order. Tests answer it themselves.
  using Ask = std::function<int(HWND owner, const Confirm& confirm)>;

  CViewPictureBackupOperate(picbackup::CPictureBackupManager& manager, IPictureBackupPaneHost& app);

  void SetAsk(Ask ask) { m_ask = std::move(ask); }
  virtual void InitControls();
  virtual void SetSelectedCount(DWORD high, DWORD low);

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT HitTest(POINT client) override;
  void Notify(TNotifyUI& msg) override;

  void OnPictureLoaded(int state) override;
  void OnPictureScanState(int state, uint64_t count, int elapsedMs, const std::wstring& folder) override;
  void OnPictureBackupState(int state, uint64_t completed, uint32_t scanStartTick,
                            const picbackup::PicList& pictures) override;
  void OnPictureHideChanged(int code, int folders, const std::vector<std::wstring>& items) override;

  void SwitchPage(int page, int subState);
  int Page() const { return m_page; }
  int SubState() const { return m_subState; }

 private:
  void ShowPageChildren(int page, bool show);
  void DrawPage();
  void DrawScan();
  void DrawScanFinished();
  void DrawBackup();
  void DrawBackupFinished();
  void RestoreAnimations(int page, bool play);
  void RequestBackup();
  void RequestStopBackup();
  void StopScanAfterConfirm();
  void OnBackupEvent(int event);
  void OnPaneCreated() override;
  void OnPaneShown() override { OnPictureLoaded(1); }
  uint64_t Count(int kind);

  Ask m_ask;
  int m_page = 0, m_subState = -1;
  int m_prevPage = 0, m_prevSubState = -1;
  int m_savedFrame = 0, m_savedValue = 0;
  std::mutex m_lock;
  uint64_t m_completed = 0;  // under m_lock
};

}  // namespace picbackup_ui
