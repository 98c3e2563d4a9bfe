// IViewBase: the base of every view that shows pictures in a list inside a host window
// (the album tiles, the photos of an album, the all-pictures time line, the picture-backup
// views). A view is no window itself: it owns its list (made by the subclass as a child of
// the host), a hidden message window for its timers and private messages, a thumbnail
// loader thread "ViewInstagram_GetImage" at the lowest priority, and a menu builder. The
// list reaches its view through a weak reference and does nothing once the view is gone.
//
// Thumbnails: the host answers the list's 2170 (rows on screen changed) with RefreshThumbs;
// 100 ms after the last such call the pass asks the subclass (ThumbPull) for the thumbnail
// files of the on-screen rows without a picture, the subclass answers with ThumbUpdate, the
// loader decodes them one at a time and posts 4026, and 30 ms after the last decoded one
// they go into the list together. Rows further than a page from the screen lose theirs.
//
//   constructed --Create (events, loader, list, skin)--> shown/hidden by the host
//               --Destroy (loader stopped and waited for, rows and pictures dropped,
//                          list window destroyed; may run twice)--> released
//
// Threads and locks: everything but the loader runs on the user-interface thread. The
// loader takes the queue, path and image locks one at a time and never touches the list.
// On the user-interface thread the image lock is taken before the list's lock, never after.
// Pictures are deleted only on the user-interface thread, after they left their row.
#pragma once
#include <list>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "albums/album_menus.h"
#include "albums/main_wnd.h"
#include "albums/photo_downloads.h"
#include "backup/message_window.h"
#include "foundation/lock.h"
#include "mfc/cstring.h"
#include "ui/ui_image.h"

namespace Gdiplus {
class Bitmap;
}
class CUIControl;
class CUIMenuButton;

namespace skydesk {

class CPhotoListCtrlEx;

// Timers of the hidden window (one-shot).
enum ViewTimer : UINT_PTR {
  kTimerThumbPass = 2030,    // 100 ms after RefreshThumbs
  kTimerRelayout = 2031,     // 50 ms after a size change or a show
  kTimerPutImages = 2032,    // 30 ms after the last decoded picture
  kTimerLocate = 2033,       // 50 ms: bring the locate key into view
  kTimerScrollTop = 2034,    // 30 ms
  kTimerScrollBottom = 2035, // 30 ms
};

// Messages of the hidden window and to the host (the list's parent).
inline constexpr UINT kViewReloadMessage = 4025;       // subclasses: rebuild, wParam the reason
inline constexpr UINT kViewImageLoadedMessage = 4026;  // wParam the number of a LoadedImageKey
// The key of a picture the loader decoded, handed to PostedRecords and taken back by the view.
struct LoadedImageKey {
  CString key;
};
inline constexpr UINT kViewRenameMessage = 4027;
inline constexpr UINT kViewBeginRenameMessage = 4028;
inline constexpr UINT kViewHeaderMessage = 4029;       // to the host: refresh header and toolbar
inline constexpr UINT kViewOpenJoinedMessage = 4030;
inline constexpr UINT kViewRowsChangedMessage = 2170;  // to the host: answer with RefreshThumbs
inline constexpr UINT kViewOpenItemMessage = 2152;     // to the host: wParam mode, lParam row
inline constexpr UINT kViewUpdateBeganMessage = 2174;
inline constexpr UINT kViewUpdateEndedMessage = 2175;  // wParam the row count

class IViewBase : public backup::CMessageWindow, public std::enable_shared_from_this<IViewBase> {
 public:
  IViewBase();
  ~IViewBase() override;

  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  virtual int Create(const RECT& rect, HWND parent, IMainWnd* owner);
  virtual void Destroy();
  virtual void ApplySkin();
  virtual void CreateListCtrl(const RECT& rect, HWND parent, IMainWnd* owner);
  virtual void SetSortType(int /*type*/, bool /*save*/) {}
  virtual void SetGroupMode(int /*mode*/, bool /*save*/) {}
  virtual void OnSize(UINT type, int cx, int cy);
  virtual void OnShowWindow(BOOL show, UINT status);
  virtual void OnTimer(UINT_PTR id);
  virtual void OnListViewItemChange(std::vector<CString>& need, std::vector<CString>& keep, int limit);
  virtual void RefreshThumbs(WPARAM wParam = 0, LPARAM lParam = 0);
  virtual void OnSelChanged(WPARAM, LPARAM) {}
  virtual void SetItemThumbnail(const CString& key, Gdiplus::Bitmap* picture, int flag);
  // wParam: the number of a LoadedImageKey; one of no key of this process is no picture.
  virtual void OnImageLoaded(WPARAM keyCopy, LPARAM lParam);
  // 0: not handled, the host opens the row its own way.
  virtual int OpenItem(int /*mode*/, int /*row*/) { return 0; }
  struct RenameRecord {
    int row = -1;
    int column = 0;
    CString text;
    bool cancelled = false;  // ended by Esc: the text is the one the edit began with
  };
  // 1: the list must not keep the typed text.
  virtual int OnItemRenamed(const RenameRecord* /*record*/, LPARAM) { return 0; }
  virtual void OnContextMenu(HWND /*window*/, POINT /*point*/) {}
  virtual void OnCommand(int /*id*/, LPARAM /*lParam*/) {}
  virtual void OnLabelEdit(WPARAM, LPARAM) {}
  virtual void Show(bool show, bool refresh);
  // Keys of the selected rows (as the model knows them, not lower-cased).
  virtual void GetSelectedKeys(std::vector<CString>& keys);
  virtual bool IsAllPhotoView() { return false; }
  // The kind the album tiles look their albums up with (6 the user's, 7 popular).
  virtual int GetAlbumKind() { return 6; }
  // The placeholder text of a list state (may hold colour and link markup).
  virtual CString GetStateText(int /*state*/) { return CString(); }
  virtual void Relayout();
  virtual int BeginUpdate(int count);
  virtual int AddOrUpdateItem(const void* /*record*/, int /*flags*/) { return 0; }
  virtual int RemoveItem(const CString& key);
  virtual int EndUpdate(int count, BOOL drawA, BOOL drawB, bool useListCount);
  virtual int RemoveAllItems();
  virtual void ShowLoading(bool show);
  virtual void ThumbPull(const std::vector<CString>& /*keys*/) {}
  virtual void ThumbUpdate(const CString& key, const CString& path);
  virtual void GetPreviewImages(const std::vector<CString>& /*keys*/, CString& /*firstName*/,
                                std::vector<CString>& /*paths*/, int /*limit*/) {}
  virtual void RequestHeaderUpdate();
  virtual void LocateItemLater(const CString& key);
  // 1 refresh from the service (more than 5 s since the last accepted one), 2 rebuild from
  // the model's data (more than 1 s), 0 ignore.
  virtual int CheckRefreshInterval();
  virtual CUIMenuButton* CreatePopupMenu(CUIControl* anchor, POINT point);
  virtual void ShowPopupMenu(CUIMenuButton* menu);
  virtual void AddNew() {}
  // Pictures dropped onto the album of that key (empty: none under the drop point).
  virtual void OnFilesDroppedOnAlbum(const CString& /*albumKey*/, const std::vector<CString>& /*files*/) {}
  virtual void AddToAlbum(int /*id*/) {}
  virtual void CopyPhotos(const CString& destination, const CString& source, const std::vector<CString>& ids);
  virtual void DeletePhotos(bool /*completely*/) {}
  virtual void ViewSelected(int /*id*/) {}
  virtual void DownloadSelected(int /*id*/) {}
  // Rows dragged out to a folder: their (album id, photo id) pairs, in order.
  virtual void DownloadItemsToFolder(const std::vector<std::pair<CString, CString>>& items, const CString& folder);
  virtual void RenameSelected(int /*row*/) {}
  virtual void Refresh() {}
  virtual void SetCover() {}
  virtual void ShowAddMenu(CUIControl*, int, int) {}
  virtual void ShowViewsMenu(CUIControl*, int, int) {}
  virtual void ShowOperationsMenu(CUIControl*, int, int) {}
  virtual void ShowMoreMenu(CUIControl*, int, int) {}

  std::shared_ptr<CPhotoListCtrlEx> GetListCtrl() const { return m_list; }
  HWND GetListHwnd() const;
  HWND GetListParent() const;
  IMainWnd* GetOwnerWnd() const { return m_owner; }
  void LockList();
  void UnlockList();
  BOOL SuspendDrawing();
  void ResumeDrawing(BOOL flag);
  void LoadScrollBarSkin();
  CString GetThumbPath(const CString& key);
  Gdiplus::Bitmap* GetLoadedImage(const CString& key);
  void ClearThumbExclude(const std::vector<CString>& keep);
  void ClearAllThumbs() { ClearThumbExclude({}); }
  void ForgetThumbs(const std::vector<CString>& keys);
  // The batch with its name handling; answers how many downloads were started.
  int DownloadBatch(const std::vector<PhotoDownloadItem>& items, const CString& folder);
  void ScrollToTopLater();
  void ScrollToBottomLater();
  BOOL IsScrolledToBottom() const;
  bool IsLoaderRunning() const { return m_thread != nullptr; }
  bool IsListComplete();
  // The keys of the last thumbnail pass and the keys waiting for the loader (tests).
  const std::vector<CString>& RequestedKeys() const { return m_requested; }
  size_t QueuedKeyCount();

 protected:
  // The key of one of the list's rows (CPhotoListCtrlEx::GetRowKey).
  CString RowKey(int row) const;
  // Subclasses set their list through this (the base owns nothing else of it).
  void SetList(std::shared_ptr<CPhotoListCtrlEx> list) { m_list = std::move(list); }
  // Makes the list a visible child of the parent with its one column "名称" and the setup
  // every picture view shares (several rows selectable, no busy indicator, no checked
  // frame, the weak reference to this view), then keeps it as the view's list.
  void CreateViewList(const std::shared_ptr<CPhotoListCtrlEx>& list, const RECT& rect, HWND parent, int iconWidth,
                      int iconHeight);
  // Posts to the list's parent; false without one.
  bool PostToHost(UINT message, WPARAM wParam, LPARAM lParam);
  HWND MainWindow() const;
  // Statistics event through the album environment.
  static void RecordStat(int id);
  // The keys of the selected rows for a right-click on the list's own window, and the point
  // with its vertical coordinate made relative to the list's parent; false for another
  // window or no selection.
  bool ContextMenuKeys(HWND window, POINT& point, std::vector<CString>& keys);
  // Asks the host to open the first selected row (2152 with the mode).
  void PostOpenFirstSelected(WPARAM mode);
  // The folder a download command goes to: the desktop for "桌面", else the one the user
  // picks; false when there is none.
  bool ChooseDownloadFolder(int id, CString& folder);

  IMainWnd* m_owner = nullptr;
  std::shared_ptr<CPhotoListCtrlEx> m_list;
  CAlbumMenuBuilder m_menus;

 private:
  static DWORD LoaderEntry(LPVOID self);
  DWORD GetImageThreadFun();
  void StopLoader();
  void OnThumbPass();
  void PutLoadedImages();
  void LayoutAndRun(void (*action)(CPhotoListCtrlEx&, const CString&), const CString& key);

  int m_listComplete = 1;
  CAutoCriticalSection m_stateLock;
  HANDLE m_thread = nullptr;
  HANDLE m_workEvent = nullptr;
  HANDLE m_stopEvent = nullptr;
  CAutoCriticalSection m_pathLock;
  std::map<CString, CString> m_mapThumbnailPath;
  CAutoCriticalSection m_imageLock;
  std::map<CString, Gdiplus::Bitmap*> m_mapFileThumbnail;
  CAutoCriticalSection m_queueLock;
  std::list<CString> m_queue;
  DWORD m_threadId = 0;
  std::vector<CString> m_requested;
  std::set<CString> m_loaded;
  CString m_locateKey;
  DWORD m_lastRefresh = 0;
  bool m_refreshedOnce = false;
};

// The lower-cased key the view's maps use.
CString ThumbKey(const CString& key);

// A row-frame image of the skin, the lists' state overlay: 8 frames side by side, one a draw
// state. Without nine-grid edges from the skin it gets `edges` (left, top, right, bottom), so
// that its rim keeps its width over cells of any size. False when the skin lacks it.
inline constexpr RECT kRowFrameEdges{6, 6, 6, 6};
// The multi-select images carry a check box in the top-right corner of each frame: a corner
// of 13 pixels keeps it round.
inline constexpr RECT kCheckBoxFrameEdges{6, 13, 13, 6};
bool LoadRowFrameImage(const wchar_t* name, TUIImageInfo& image, const RECT& edges = kRowFrameEdges);

}  // namespace skydesk
