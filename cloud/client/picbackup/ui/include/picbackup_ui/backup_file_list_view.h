// CViewPictureBackupFileList: the picture list of the picture backup window. It shows the
// pictures the picture backup manager knows in a CPictureBackupListCtrl, keeps its rows in
// step with the manager's notifications, filters them by folder and kind, lets the user
// check the pictures to back up, loads the thumbnails of the rows on screen, opens the
// picture viewer and offers a menu to open a picture's folder or to ignore pictures.
//
//   Create --OnPictureLoaded(1), AddNotify, Reload(1)--> "正在载入照片列表"
//   OnPictureLoaded(2) --Reload(2)--> the manager's pictures, or "尚未开始扫描电脑中的照片"
//   scan: rows dropped and the filter cleared at the start, batches of rows while it runs
//         (no thumbnail prefetch), "没有找到需要备份的照片" when it found nothing
//   backup: rows refreshed at the start, per batch, at a stop and at the end
//
// One folder rule filters the rows, when they arrive as when the list filters again: a
// picture belongs to the folder when its path begins with the folder and the separator.
//
// Threads and locks: OnPictureAddItem arrives on the manager's thread and
// OnPictureBackupState on the manager's or the album manager's; the rest, the timers and
// the private messages run on the user-interface thread. The manager posts its scan states
// to its window but hands the scan's batches over directly, so a batch could overtake the
// start of its own scan (whose handling drops every row): the batches are therefore queued
// and applied on the user-interface thread behind the states posted before them
// (AddBatch). The view lock (re-entrant; the
// filter and the batches) comes before the list's lock. What must happen on the
// user-interface thread (timers, dropping a thumbnail) is posted to the view's window.
//
// Row data: each row owns a FileListItem (name the picture's path, time its creation
// time, kind 1 or 2) that the view frees with the row.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "albums/view_base.h"
#include "foundation/lock.h"
#include "foundation/posted_records.h"
#include "picbackup/picture_backup_manager.h"
#include "picbackup_ui/backup_list_ctrl.h"

namespace picbackup_ui {

// Flags of AddItem.
enum PictureRowFlag : int {
  kRowAddAtEnd = 0x1,      // a picture not in the list is appended
  kRowRefill = 0x2,        // an existing row takes the picture's data again
  kRowReloadThumb = 0x4,   // an existing row drops its thumbnail and asks for a new one
  kRowFromScan = 0x8,      // set by the add-item notification; no effect
  kRowChecked = 0x10,      // a new row starts checked
  kRowAddAtFront = 0x80,   // a picture not in the list goes first
  kRowHidden = 0x200,      // the row is hidden by the current filter
};

// Messages of the view's window and to the list's parent.
inline constexpr UINT kMsgSelectionChanged = WM_USER + 1125;   // 2149, to the parent
inline constexpr UINT kMsgCheckableState = WM_USER + 3106;     // 4130, to the parent: wParam 1 some row can be checked
inline constexpr UINT kMsgViewScrollLater = WM_USER + 3010;    // own window: wParam 1 top, 2 bottom, 3 top if at the bottom
inline constexpr UINT kMsgViewReloadThumbs = WM_USER + 3011;   // own window: lParam a ReloadThumbKey number
inline constexpr UINT kMsgViewAddBatches = WM_USER + 3012;     // own window: the scan's batches are waiting

// Menu items of the picture menu.
enum PictureMenuId : int {
  kMenuIdSeparator = 2,
  kMenuIdOpenFolder = 4,
  kMenuIdIgnoreOne = 5,
  kMenuIdIgnoreSelected = 6,
};

// A count of the manager's (64-bit) as the list's batches take it: at most INT32_MAX, so a
// count of 2^32 or more is no small or negative one.
int RowCountOf(uint64_t count);

// Thumbnail rows beyond the visible ones, outside a scan.
inline constexpr int kThumbPrefetch = 30;

// Runs the picture viewer modally over the keys, starting at `current`, owned by `owner`;
// answers the key of the picture it showed last (empty for none).
using PictureViewerRunner =
    std::function<CString(HWND owner, const std::vector<CString>& keys, const CString& current)>;

class CViewPictureBackupFileList : public skydesk::IViewBase, public picbackup::CPictureBackupNotify {
 public:
  explicit CViewPictureBackupFileList(picbackup::CPictureBackupManager& manager);
  ~CViewPictureBackupFileList() override;

  // ---- the view base ----
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  int Create(const RECT& rect, HWND parent, skydesk::IMainWnd* owner) override;
  void Destroy() override;
  void ApplySkin() override;
  void CreateListCtrl(const RECT& rect, HWND parent, skydesk::IMainWnd* owner) override;
  void OnListViewItemChange(std::vector<CString>& need, std::vector<CString>& keep, int limit) override;
  void OnImageLoaded(WPARAM keyCopy, LPARAM lParam) override;
  // A row activated (2152): the viewer over the shown rows; 0 when no viewer is set.
  int OpenItem(int mode, int row) override;
  void OnContextMenu(HWND window, POINT point) override;
  void OnCommand(int id, LPARAM lParam) override;
  void ThumbPull(const std::vector<CString>& keys) override;
  // The base's header notice, then 2149 to the list's parent (the selection counts).
  void RequestHeaderUpdate() override;
  // F5 and the refresh commands: only the throttle takes note; nothing reloads.
  void Refresh() override { CheckRefreshInterval(); }
  int RemoveItem(const CString& key) override;
  int RemoveAllItems() override;

  // ---- the view's own ----
  void SetViewerRunner(PictureViewerRunner runner) { m_viewer = std::move(runner); }
  // 1 checks every row, 2 clears every check mark; 0.
  int SelectAll(int how);
  void Reload(int reason);
  // Keys of the unchecked rows (shownOnly: of the shown ones).
  void GetUncheckedKeys(std::vector<CString>& keys, bool shownOnly);
  // The checked rows by kind: camera pictures and the others.
  void CountSelectedByKind(int* camera, int* other);
  void PostSelectionState();
  // Hides the checked pictures (allSelected) or the right-clicked one through the manager.
  void IgnorePictures(bool allSelected);
  void OpenContainingFolder();
  void SetFilter(const CString& folder, int kind);
  void ClearFilter() { SetFilter(CString(), kKindAll); }
  PictureFilter GetFilter();
  bool IsFilteredOut(const picbackup::PIC_INFO& picture);
  void OnPictureItem(const picbackup::PIC_INFO& picture, int flags);
  int AddItem(const picbackup::PIC_INFO* picture, int flags);
  void ShowFolderEmptyText(int count);
  bool RemoveFolderPictures(const picbackup::PIC_DIR_INFO& folder);
  static void FillFromPicture(FileListItem& item, const picbackup::PIC_INFO& picture);

  CPictureBackupListCtrl* List() const { return static_cast<CPictureBackupListCtrl*>(m_list.get()); }
  int Prefetch() const { return m_prefetch.load(); }
  CString RightClickedKey();
  int ShownRowCount();

  // ---- the manager's notifications ----
  void OnPictureLoaded(int phase) override;
  // Queues the batch for the user-interface thread (any thread).
  void OnPictureAddItem(const picbackup::PicList& infos, int context, int errCode, const std::wstring& errMsg) override;
  // Applies one batch of a scan: new rows, checked when they carry camera data, hidden
  // when the filter leaves them out (user-interface thread).
  void AddBatch(const picbackup::PicList& infos);
  void OnPictureThumbReady(const std::vector<std::wstring>& keys, const std::vector<std::wstring>& thumbs) override;
  void OnPictureScanState(int state, uint64_t found, int elapsedMs, const std::wstring& folder) override;
  void OnPictureBackupState(int state, uint64_t completed, uint32_t scanStartTick,
                            const picbackup::PicList& pictures) override;
  void OnPictureHideChanged(int code, int folders, const std::vector<std::wstring>& items) override;

 private:
  void SetEmptyText(const CString& text);
  void EmptyUpdate();
  void CheckAllWhenNoneChecked();
  void RefreshAll(bool scrollToTop);
  void RefreshBatch(const picbackup::PicList& pictures, bool underListLock);
  bool PostToSelf(UINT message, WPARAM wParam, LPARAM lParam);
  static void FreeRowData(DWORD_PTR data);

  picbackup::CPictureBackupManager& m_manager;
  CAutoCriticalSection m_viewLock;
  // Changed under m_viewLock and m_filterLock; read under either. Under the list's lock it is
  // read through m_filterLock only: a filter change holds the view lock while it takes the
  // list's.
  PictureFilter m_filter;
  CAutoCriticalSection m_filterLock;
  CString m_rightClicked;  // under the list's lock
  std::atomic<int> m_prefetch{kThumbPrefetch};
  PictureViewerRunner m_viewer;
  bool m_notifying = false;  // registered with the manager
  CAutoCriticalSection m_batchLock;
  std::vector<picbackup::PicList> m_batches;  // under m_batchLock
};

// The key of a row whose thumbnail is loaded again, posted to the view itself
// (kMsgViewReloadThumbs).
using ReloadThumbKey = PostedText<CViewPictureBackupFileList, kMsgViewReloadThumbs>;

}  // namespace picbackup_ui
