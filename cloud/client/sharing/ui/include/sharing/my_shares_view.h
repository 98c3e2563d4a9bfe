// CDlgMyShare: the main window's view of the user's share links: a list of every link the
// user made, with its access code ("提取码"), download count, size and share date, fetched
// through the engine binding. From it the user opens a link in the browser, copies links
// with their codes, cancels shares, opens the share-link dialog on one share and sorts.
//
// Threads: the binding calls the IShareListSink operations on its own thread. Each one only
// decodes the record into a heap copy and posts it to the view's window, whose handler
// owns it; the records, the pending cancels and the rows are touched on the window's
// thread alone, so they need no lock of their own.
//
// Requests are throttled (ShareListRequests): a refresh within a second of the last does
// nothing, within five seconds it rebuilds the rows from the kept records; a list that
// never arrives ends its loading look after ShareListRequests::kTimeoutMs, and refresh
// works as before.
//
// Thumbnails: the rows in view (and up to ten below) whose shares have a thumbnail and have
// not had it yet are asked of the binding at "58_58" once the list settles; the binding
// answers OnThumbnailReady on its thread (a copy is posted), the icon manager makes the
// picture and hands it to the window as WM_THUMBNAIL_READY.
#pragma once
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "lists/file_list.h"
#include "shell/thumbnail_common.h"
#include "sharing/my_shares.h"
#include "sharing/share_link_dialog.h"
#include "sharing/sharing_engine.h"

class CUIConfig;

constexpr UINT WM_VIEW_SHOW = WM_USER + 1016;
constexpr UINT WM_VIEW_HIDE = WM_USER + 1017;
constexpr UINT WM_REBUILD_LIST = WM_USER + 1101;
// lParam of these: the number of the record handed to PostedRecords, taken back by the view.
constexpr UINT WM_MYSHARE_LIST = WM_USER + 3010;       // std::vector<ShareListEntry>
constexpr UINT WM_MYSHARE_CANCELLED = WM_USER + 3011;  // ShareCancelState
constexpr UINT WM_MYSHARE_CHANGED = WM_USER + 3012;    // a create (0) or password result (SharePasswordState): refresh
constexpr UINT WM_MYSHARE_THUMB = WM_USER + 3013;      // MyShareThumbnail

// A thumbnail the binding fetched: the mirror path asked for and the stored picture.
struct MyShareThumbnail {
  std::wstring path;
  std::wstring file;
};

// The status bar's record of the view's selection: the picture of the one selected share,
// or the folder picture for none or several (the view's; valid until it sends the next
// record), the share's name and type name, and the detail line. All empty when the view
// goes.
struct MyShareStatus {
  Gdiplus::Image* icon = nullptr;
  std::wstring name;
  std::wstring typeName;
  std::wstring detail;
};

// What the view asks of the main window.
struct MySharesLinks {
  // Brings the net-disk view up on the folder that holds this mirror path; false when it
  // cannot.
  std::function<bool(const std::wstring& localPath)> showInNetDisk;
  // Shows the record of the view's selection in the status bar.
  std::function<void(const MyShareStatus& status)> setStatus;
  // What the share-link dialog opened on one share is lent (the user's folder defaults to
  // the view's settings').
  ShareLinkHooks shareDialog;
};

class CDlgMyShare : public CComSkinDialog, public desk::IShareListSink, public desk::NetDiskViewHandler {
 public:
  enum : int {
    kTemplateId = 300,
    kBtnBack = 1001, kBtnNext = 1002, kPathBar = 1003, kBtnRefresh = 1004, kBtnShareView = 1005,
    kBtnShareCancel = 1006, kBtnShareCopy = 1007, kBtnSortType = 1008, kListId = 1010,
  };
  // Commands of the menus (WM_LIST_COMMAND).
  enum : int {
    kCmdSortName = 2, kCmdSortDownloads = 3, kCmdSortSize = 4, kCmdSortDate = 5, kCmdAscending = 6,
    kCmdDescending = 7, kCmdRefreshList = 10028, kCmdOpenLocation = 10031, kCmdViewLink = 10034,
    kCmdCancelShare = 10035, kCmdCopyLinks = 10036,
  };
  static constexpr UINT_PTR kTimerFit = 1001, kTimerRefresh = 1002, kTimerThumbs = 1003, kTimerLoading = 1004;
  static constexpr const wchar_t* kThumbSize = L"58_58";
  static constexpr UINT kThumbRetryMs = 300;  // thumbnails asked again after a folder listing
  static constexpr const wchar_t* kCaption = L"Vexa云盘";

  // `config`: the user's settings (column widths and sort); may be null.
  CDlgMyShare(skydesk::ISharingEngine& engine, CUIConfig* config, HWND parent);
  ~CDlgMyShare() override;

  // desk::IShareListSink, on the binding's thread.
  void OnShareCreated(const void* record, uint32_t length) override;
  void OnShareCancelled(const void* record, uint32_t length) override;
  void OnSharePasswordSet(const void* record, uint32_t length) override;
  void OnShareList(const void* data, uint32_t count) override;
  // desk::NetDiskViewHandler, on the binding's thread: only heard while the view shows.
  void OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) override;
  int IsViewIdle() override { return shown_.load() ? 0 : 1; }

  BOOL OnInitDialog() override;
  // A child view of the main window: no frame and no caption band, so that a press on the
  // toolbar along its top reaches the buttons instead of dragging the window.
  int GetFrameStyle() override { return 3; }
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Dresses the list from the skin again (the first show and every change of skin): its
  // colours, pictures, selection band, the pictures of its icon size and the view's own.
  void ReloadSkin();
  void OnViewShow();
  void OnViewHide();
  void RequestShareList(bool forced);
  void CopySelectedLinks();
  void CancelSelectedShares();
  void ViewShareLink();
  void OpenSelectedLink();
  void OnListCommand(int command);
  // "打开文件位置": the net-disk view on the folder of the one selected share's item.
  void OpenSelectedLocation();
  // Asks the thumbnails of the shares in view that have none yet (timer kTimerThumbs).
  void RequestVisibleThumbnails();
  void SetLinks(MySharesLinks links) { links_ = std::move(links); }
  // Ends a list request that has timed out (timer kTimerLoading).
  void CheckLoading();

  CFileListCtrlEx& List() { return list_; }
  const std::vector<skydesk::ShareLinkItem>& Records() const { return records_; }
  skydesk::ShareSort Sort() const { return sort_; }
  bool IsShown() const { return shown_; }
  bool Loading() { return requests_.Loading(Now()); }
  size_t PendingCancels() const { return pending_.size(); }
  // The text over the empty list ("" while rows show).
  const std::wstring& PlaceholderText() const { return placeholder_; }
  // The row's share, or null.
  const skydesk::ShareLinkItem* ShareOfRow(int row);

  // Seams a test stands in for: the clock, message boxes, toasts, the clipboard, the
  // browser, the share-link dialog and the net-disk view's folder.
  virtual uint32_t Now() { return GetTickCount(); }
  virtual int Ask(const std::wstring& text, UINT style) { return MessageBox(text.c_str(), kCaption, style); }
  virtual void ShowToast(const std::wstring& text);
  virtual bool CopyText(const std::wstring& text) { return skydesk::CopyTextToClipboard(m_hWnd, text); }
  virtual bool OpenLink(const std::wstring& url) { return skydesk::OpenWebLink(m_hWnd, url); }
  virtual void OpenShareDialog(const skydesk::ExistingShare& share);

 protected:
  void OnTimer(UINT_PTR id) override;

 private:
  void InitList();
  void OnRebuildList();
  void OnListArrived(std::vector<skydesk::ShareListEntry>& entries);
  void OnCancelResult(const skydesk::ShareCancelState& state);
  void ScheduleRefresh();
  void AddRow(const skydesk::ShareLinkItem& share, bool select);
  // The row's 16-pixel picture: the mixed-share icon, the views' folder, or the file's type.
  Gdiplus::Image* ShareIcon(const skydesk::ShareLinkItem& share);
  void ClearRows();
  void UpdateEmptyState();
  void SetPlaceholder(int state, const wchar_t* text, bool wake);
  void OnSelectionChanged();
  // Sends the texts with `icon` (copied; null sends none) while the view shows.
  void SendStatus(const skydesk::ShareStatusTexts& texts, Gdiplus::Image* icon, const std::wstring& typeName);
  Gdiplus::Image* FolderIcon();
  void OnThumbnailArrived(const MyShareThumbnail& thumb);
  // The picture the icon manager made: on the share's row when it is one of 16 or 48 pixels.
  void OnImageLoaded(const ThumbnailReadyRecord& record);
  skydesk::ShareLinkItem* ShareOfLocalPath(const std::wstring& localPath);
  void ApplySort(bool redraw);
  void SaveSettings();
  void FitList();
  void ShowSortMenu();
  // The four keys (the current one checked), a separator and the two directions.
  void AppendSortItems(HMENU menu, const wchar_t* const texts[4], UINT separatorId);
  void ShowContextMenu(POINT at);
  std::vector<skydesk::ShareLinkItem> SelectedShares();
  int RunMenu(HMENU menu, POINT at);
  // The item's icon from the skin (none when the skin lacks it), kept until the menu closes.
  void SetMenuIcon(HMENU menu, UINT command, const wchar_t* name);

  skydesk::ISharingEngine& engine_;
  CUIConfig* config_;
  CFileListCtrlEx list_;
  std::vector<skydesk::ShareLinkItem> records_;
  struct PendingCancel {
    bool mixed = false;
    std::wstring shareId;
    std::wstring target;  // the short code of a mixed share, else the item's local path
  };
  std::map<std::wstring, PendingCancel> pending_;
  skydesk::ShareListRequests requests_;
  skydesk::ShareSort sort_;
  bool firstShow_ = true;
  std::atomic<bool> shown_{false};
  bool observing_ = false;
  MySharesLinks links_;
  bool refreshPending_ = false;
  bool sinkSet_ = false;
  std::wstring placeholder_;
  TUIImageInfo mixedIcon_;
  std::vector<HBITMAP> menuIcons_;  // the open menu's item pictures
  // The status bar's picture and the mirror path it is of (the one selected share's), so
  // that a picture made later reaches the status bar as well.
  std::unique_ptr<Gdiplus::Image> statusIcon_;
  std::wstring statusPath_;
  skydesk::ShareStatusTexts statusTexts_;
  std::wstring statusType_;
};

// The view over the binding, owning its engine (for the main window's my-shares slot).
std::unique_ptr<CComSkinDialog> MakeMySharesView(desk::ZErozeimpl& binding, CUIConfig* config, HWND parent,
                                                 MySharesLinks links = {});
