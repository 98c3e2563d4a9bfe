// The safe-box tab of skydesk's main window: CDlgSafeBox and its two pages.
//
//   CDlgSafeBox (the view of the tab; the manager's reply window)
//     page 101/102 CSafeBoxChildOfCommonDlg: the welcome page (enable on the web) and the
//                  password page ("进入": CheckPassword, its MD5 only leaves the manager)
//     page 103     CSafeBoxChildOfFileDlg: the file list of one safe-box folder with its
//                  toolbar, menus and file actions
//
// The tab's first activation asks the manager whether the safe box is enabled and open
// (WM_SAFEBOX_OPEN_STATE picks the page); an accepted password posts WM_SAFEBOX_SHOW_PAGE
// 103; a lock (button, lock screen, engine notice 1002, any reply with 1002) forgets the
// key and shows page 102. Every window here is a notify window of the manager and frees the
// payloads of the results it does not act on. All of it runs on the user-interface thread.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "lists/file_list.h"
#include "safebox/safebox_view_common.h"

class CUIConfig;
class CFileListDragDrop;
class CDlgCopyProgress;
class CDlgOpenFile;
namespace Gdiplus {
class Image;
}

namespace skydesk {

class CDlgSafeBox;
class SafeBoxCopyHost;

// What both pages share: the owning safe-box window, the start (white background, the three
// skin hooks, registration with the manager) and no frame.
class CSafeBoxPage : public CComSkinDialog {
 public:
  static constexpr UINT kTemplateId = 255;
  explicit CSafeBoxPage(CDlgSafeBox& owner) : CComSkinDialog(kTemplateId, nullptr), m_owner(owner) {}

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void OnCancel() override {}  // Esc never closes a page
  // WM_SIZE and WM_DIALOG_RELAYOUT lay the page out; a manager result the page does not act
  // on is freed.
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void Relayout() = 0;
  // Lays the root layout over the client rectangle (896 x 460 before the window has a size).
  RECT FillClient();
  // Leaves the manager's notify windows.
  void OnDestroy() override;
  CDlgSafeBox& m_owner;
};

// Pages 101 and 102.
class CSafeBoxChildOfCommonDlg : public CSafeBoxPage {
 public:
  enum : int {
    kWelcomeImage = 1001, kWelcomeTitle = 1002, kWelcomeText = 1003, kEnable = 1004, kIntroLink = 1005,
    kLockImage = 1006, kLockTitle = 1007, kError = 1008, kPassword = 1009, kEnter = 1010, kForgetLink = 1011,
    kModifyLink = 1012,
  };
  // Usage events: the enable button, the password edit emptied, "进入".
  enum : int { kStatEnable = 133, kStatPasswordEmptied = 134, kStatEnter = 135 };
  explicit CSafeBoxChildOfCommonDlg(CDlgSafeBox& owner) : CSafeBoxPage(owner) {}

  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  void SelectPage(int page);
  int Page() const { return m_nPage; }
  void SubmitPassword();
  void ShowPasswordError(const std::wstring& text);
  // The error line's text for a password answer; nullptr for answers that leave it.
  static const wchar_t* PasswordErrorText(int code);
  // The answers after which the service wants its web verification.
  static bool NeedsWebVerification(int code) { return code == 31306 || code == 31307 || code == 31304; }

 private:
  void Relayout() override;
  void OnPasswordResult(int code);
  void OpenEnableWebPage();

  int m_nPage = SAFEBOX_PAGE_NONE;
};

// Page 103.
class CSafeBoxChildOfFileDlg : public CSafeBoxPage {
 public:
  enum : int {
    kBack = 1001, kForward = 1002, kPathBar = 1003, kRefresh = 1004, kSort = 1006, kView = 1007,
    kAdd = 1008, kDownload = 1009, kMoveOut = 1010, kSpare = 1011, kOpen = 1012, kLock = 1013,
    kList = 1031, kWaiting = 1033, kWaitingText = 1034, kFailedText = 1035, kRetry = 1036,
  };
  // Menu items of the add, sort and view menus.
  enum : UINT {
    kMenuSortName = 1017, kMenuSortTime = 1018, kMenuSortType = 1019, kMenuSortSize = 1020,
    kMenuAscending = 1021, kMenuDescending = 1022, kMenuDetails = 1023, kMenuIcons48 = 1024,
    kMenuIcons96 = 1025, kMenuIcons256 = 1026, kMenuUpload = 1027, kMenuMoveIn = 1028, kMenuNewFolder = 1029,
  };
  enum : UINT_PTR { kImagesTimer = 1001, kRelistTimer = 1002, kCutTimer = 1003, kRefreshingTimer = 1004 };
  // Usage events of the add menu's items, and the list's overlay of the video mark.
  enum : int { kStatUpload = 138, kStatMoveIn = 139, kStatNewFolder = 140, kVideoOverlay = 7 };

  explicit CSafeBoxChildOfFileDlg(CDlgSafeBox& owner);
  ~CSafeBoxChildOfFileDlg() override;

  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Backspace with the focus on the list or the page goes back (the back button, when it
  // is enabled) and is consumed.
  bool PreTranslateMessage(const MSG* msg) override;

  // ---- navigation and listing ----
  int NavigateTo(const std::wstring& path, bool force, bool fromRow, bool skipIfCurrent);
  void RefreshCurrentFolder(bool delayed);
  // A delayed relisting of the folder waits (set by a change's answer).
  bool RelistPending() const { return HasDialogTimer(kRelistTimer); }
  void SetListState(int state);
  int ListState() const { return m_nListState; }
  const std::wstring& CurrentFolder() const { return m_strCurFolder; }
  CFileListCtrlEx& List() { return m_list; }
  // Keys (local cache paths) and remote paths of the selected rows, in row order.
  std::vector<std::wstring> GetSelectedKeys();
  std::vector<std::wstring> SelectedRemotePaths();
  // The selected rows with item data as copy items of the safe box (their keys as paths).
  std::vector<FileCopyItem> SelectedCopyItems();
  void UpdateToolbar();
  // Posts a view command to the page.
  void PostCommand(int command, LPARAM arg = 0);
  // A view command as it comes off the queue. While the box is locked it does nothing, also
  // one posted before the lock (a menu pick, a key, another window's post: it offered what
  // the box held then, and the box cannot open again before it comes off the queue); a lock
  // always locks.
  void OnCommand(int command, LPARAM arg);
  // The toolbar's buttons as the user would press them.
  void OnToolbarButton(int id);

  // ---- file actions ----
  void DeleteSelected();
  void CreateFolder();
  void BeginRename();
  // The list's end of an in-place edit: always 1 (the row changes when the service agrees).
  LRESULT OnRenameCommitted(int row, const std::wstring& text);
  // Into the folder shown, or into a remote folder of the safe box. The upload starts once the
  // service has listed that folder, so that its name clashes are asked about.
  void UploadFiles(const std::vector<std::wstring>& files);
  void UploadFiles(const std::vector<std::wstring>& files, const std::wstring& remoteFolder);
  // Files of the shell are uploaded; items cut in another safe-box folder move here; items
  // of the user's cloud space move into the safe box after the question.
  void PasteFromClipboard();
  // The selected rows on the clipboard; a cut marks them (timer 1003) until the clipboard
  // moves on.
  void CopyToClipboard(bool cut);
  void MarkCutRows();
  // Flushes the page's object off the clipboard (it must not outlive the page's host).
  void ReleaseClipboardData();
  const std::vector<std::wstring>& CutRowKeys() const { return m_cutRowKeys; }
  // The page's object on the clipboard (null when none), and the copy window of a paste of
  // it in another program while one is up.
  IDataObject* ClipboardData() const;
  CDlgCopyProgress* PasteProgress() const;
  void MoveInFromNetDisk();
  void MoveOut();
  void MoveWithinSafeBox();
  void DownloadSelected();
  // Safe-box items (cache paths) down into a local folder: through the host's copy window,
  // or by the manager when the host has none. Items the manager has no record of are left out.
  void DownloadInto(std::vector<FileCopyItem> items, const std::wstring& folder);
  void OpenSelected();
  // A file neither played nor viewed: the open-file box downloads it into the cache and
  // opens it (only while transfers run).
  void OpenWithDialog(const std::wstring& key, const std::wstring& remote);
  // The picture rows in the host's viewer from `start`; false when the host has none.
  bool ViewPictures(const std::wstring& start);
  bool ViewingPictures() const { return m_bViewingPictures; }
  // The service's page of the first selected item's versions.
  void OpenHistory();
  void Lock();

  // The sort order a command gives (Part of the sort menu): column and direction.
  static void SortCommandToOrder(int command, int curColumn, int curDirection, int& column, int& direction);
  // Width settings of the four columns clamped to their applied and stored ranges.
  static int AppliedWidth(int column, int value);
  static int StoredWidth(int column, int value);

 private:
  void CreateToolbar();
  void CreateFileList(const RECT& rc);
  void Relayout() override;
  void ClearRows();
  void SetupListDragDrop();
  // A drop folder: the folder shown or a folder row of it (keys are cache paths).
  bool IsDropFolder(const std::wstring& path);
  int TakeDrop(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
               const std::vector<std::wstring>& pending);
  // WM_LIST_PREPARE_DRAG: -1 refuses a row without a key; else its drag image, 0.
  LRESULT OnBeginDrag(int row);
  // A drag rests on a folder row (the key the list handed out with WM_LIST_DRAG_HOVER_OPEN;
  // empty for a number it did not hand out, which opens nothing).
  void OnHoverFolder(const std::wstring& path);
  // Thumbnails of the picture rows in the icon views (safebox_thumbnails.cpp).
  class ThumbnailRelay;
  void StartThumbnails();
  void StopThumbnails();
  // A locked safe box leaves no pictures of its files behind: the rows' thumbnails, the
  // recorded pictures and the cached thumbnails go.
  void ForgetThumbnails();
  bool InIconMode();
  // Asks the manager for the folder's thumbnail addresses when it lists pictures.
  void AskForThumbnails();
  // Shows the thumbnails held of the visible picture rows and has the others fetched.
  void RequestVisibleThumbnails();
  // Whether the manager holds the file's thumbnail address (the folder's list came).
  bool HasThumbnailAddress(const std::wstring& remote);
  void OnThumbnailNotice(LPARAM lParam);
  // WM_THUMBNAIL_READY: 0 when the row took the picture.
  LRESULT OnThumbnailImage(WPARAM wParam);
  bool ShowThumbnail(const std::wstring& key, Gdiplus::Image* image);
  // The selected picture's icon in the status bar: its thumbnail drawn into the page's own
  // 16-pixel picture (the thumbnails go with their rows; the status bar keeps this one).
  // Null when no thumbnail of the key is held.
  Gdiplus::Image* StatusThumbnail(const std::wstring& key);
  Gdiplus::Image* DrawStatusThumbnail(Gdiplus::Image* source);
  // Lets the rows' thumbnails go (before the rows go or the icon size changes).
  void ReleaseRowThumbnails();
  // The type icon at the list's icon size for every row without an image (the list clears
  // the images when its icon size changes).
  void GiveRowIcons();
  // "确认移动这%d项到文件保险箱吗？": on OK the local paths move into the remote folder. A lock
  // while it stands takes it away, and nothing moves.
  bool AskMoveIn(const std::vector<std::wstring>& paths, const std::wstring& remoteFolder);
  void ApplyColumnWidths();
  void SaveColumnWidths();
  void ApplyIconSize(int size, bool notify);
  void ApplyIconSizeImages(int size);
  void ApplySortOrder(int column, int direction, bool notify);
  void GetFolderSortOrder(int& column, int& direction, int fallbackColumn);
  // The list's sort key and direction, stored for the folder shown.
  void SaveFolderSortOrder();
  void OnListingLoaded(std::unique_ptr<std::wstring> folder);
  void OnListingFailed(int code, std::unique_ptr<std::wstring> folder);
  void FillList();
  void UpdatePathBar();
  void OnSelectionChanged();
  // Opens a row the list posted with WM_LIST_ITEM_OPEN (how, row), or with row -1 the one
  // row selected: a folder is shown, a file opened.
  void OnOpenItem(WPARAM how, LPARAM row);
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;
  void ReleaseQueuedRecords();
  void ShowMenu(int buttonId);
  void ShowContextMenu();
  // The right button released over the page (its client point).
  void OnRButtonUp(POINT point);
  int Ask(const std::wstring& text, const std::wstring& caption, UINT style);
  // A modal step over what the box holds or is to take (a question, a menu, a picker): runs
  // `step`; a lock while it stands calls `close` to take it off the screen (none: it stays).
  // False when the box locked meanwhile, also when it was opened again before the step ended:
  // nothing the step named may happen then.
  bool OverTheBox(const std::function<void()>& step, std::function<void()> close);
  // The manager holds a key. Otherwise the page takes no file command: no key, click, menu,
  // drag or drop acts on the box (the file page stays shown after the manager's own lock, at
  // an account switch).
  bool BoxOpenToThePage() const;
  // A question about what the box holds or is to take: a lock while it stands takes it off
  // the screen as if closed, and the answer is then 0 (nothing it named may happen), also
  // when the box was opened again before the answer.
  int AskAboutTheBox(const std::wstring& text, const std::wstring& caption, UINT style);
  // The page's menus on the screen: the command picked, 0 for none or when the box locked
  // while the menu stood (the lock closes it).
  UINT TrackPageMenu(HMENU menu, POINT at);
  // The manager's results and the page's own moves, taken from PostedRecords by the message
  // (null for a number not handed to this page).
  void OnDeleteResult(int code, std::unique_ptr<std::wstring> parent);
  void OnCreateDirResult(std::unique_ptr<SafeBoxNameRequest> request);
  void OnRenameResult(std::unique_ptr<SafeBoxNameRequest> request);
  void OnMoveIn(std::unique_ptr<SafeBoxMoveIn> move);
  void OnMoveOutTarget(std::unique_ptr<SafeBoxMoveOut> move);
  void OnTransportResult(int code);
  void OnMoveResult(int code);
  void RunMoveDialog(int type, const std::vector<std::wstring>& items, const std::wstring& target);
  CUIConfig* Config();

  int m_nListState = SAFEBOX_LIST_NONE;
  std::wstring m_strCurFolder = L"/";
  // The folder last asked for: a listing of another folder it was moved to takes its place.
  std::wstring m_strAsked = L"/";
  CFileListCtrlEx m_list;
  int m_bClearOnList = 1;
  int m_nIconSize = 16;
  std::map<std::wstring, std::wstring> m_lastChildOfFolder;
  class Uploads;
  class OpenFiles;
  // A transfer's record (the manager's, freed by the caller): the open-file box's progress,
  // a lock for an expired key.
  void OnTransferProgress(const GroupTransferItem& item);
  // The service (or the engine) refused the key in an answer: the box locks, unless it was
  // locked since the refused request went (a late answer never locks the box opened after it).
  void LockOnRefusal();
  static constexpr LPARAM kRefusalLock = 1;  // VIEWCMD_LOCK's argument from LockOnRefusal
  // The manager locked: the open-file box is cancelled; the question, menu, rename and
  // slow-click rename standing over the box go.
  void OnSafeBoxLocked();
  std::unique_ptr<Uploads> m_uploads;
  // Uploads waiting for the service's listing of their folder (WM_SAFEBOX_UPLOAD_LISTED).
  struct WaitingUpload {
    std::vector<std::wstring> files;
    std::wstring folder;
  };
  std::vector<WaitingUpload> m_waitingUploads;
  void OnUploadFolderListed(int code, std::unique_ptr<std::wstring> folder);
  HWND m_hOpenBox = nullptr;        // the open-file box while it runs
  CDlgOpenFile* m_pOpenBox = nullptr;  // the same box, cancelled when the safe box locks
  // The steps OverTheBox runs, the innermost last: the manager's lock count as each began and
  // how a lock takes it off the screen.
  struct StepOverTheBox {
    int locks;
    std::function<void()> close;
  };
  std::vector<StepOverTheBox> m_stepsOverTheBox;
  std::wstring m_strOpenBoxRemote;  // the remote path of the file it opens
  std::vector<std::wstring> m_cutRowKeys;  // keys of the rows last cut
  std::unique_ptr<SafeBoxCopyHost> m_copyHost;
  IDataObject* m_pClipboardData = nullptr;  // the page's last clipboard object (one reference)
  CFileListDragDrop* m_pListDnd = nullptr;  // owned by the list
  // The engine may still call a handler it has let go of: this one lives with the page.
  std::unique_ptr<ThumbnailRelay> m_thumbRelay;
  bool m_bViewingPictures = false;  // the host's picture viewer runs
  std::set<std::wstring> m_thumbsAsked;  // lower-cased keys whose thumbnails the engine was asked for
  std::wstring m_statusKey;  // the one selected file row's key, whose icon the status bar shows
  std::wstring m_statusName, m_statusText;
  std::unique_ptr<Gdiplus::Image> m_statusThumb, m_oldStatusThumb;  // shown, and the one it replaced
};

class CDlgSafeBox : public CComSkinDialog {
 public:
  enum : UINT_PTR { kWebDoneTimer = 1000, kWebVerifyTimer = 1001, kKeepKeyTimer = kSafeKeyTimerId };
  static constexpr UINT kTemplateId = 253;

  CDlgSafeBox(HWND parent, CCloudSafeBoxMgr& manager, ISafeBoxViewHost* host = nullptr, CUIConfig* config = nullptr);
  ~CDlgSafeBox() override;

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override {}
  void Notify(TNotifyUI& msg) override { (void)msg; }  // the pages are windows of their own
  void OnOK() override {}
  void OnCancel() override {}
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The application's message loop offers keys here: the file page's while it shows.
  bool PreTranslateMessage(const MSG* msg) override;

  void ShowPage(int page);
  int Page() const { return m_nPage; }
  void LayoutPages();
  // The status texts and icon of the file page's selection, while the tab is current.
  void UpdateStatusTexts(const std::wstring& name, const std::wstring& detail, Gdiplus::Image* icon = nullptr);
  // The engine's notice 1002: the file page locks.
  void RequestLock();
  void ShowWebPrompt(UINT_PTR timer, const std::wstring& message);
  bool IsActive() const { return m_bActive != 0; }

  CCloudSafeBoxMgr& Manager() { return m_manager; }
  ISafeBoxViewHost& Host() { return *m_pHost; }
  CUIConfig* Config() { return m_pConfig; }
  CSafeBoxChildOfCommonDlg& CommonPage() { return m_pageCommon; }
  CSafeBoxChildOfFileDlg& FilePage() { return m_pageFiles; }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  void OnTabActivated();
  void OnOpenState(int code, bool noKey);

  int m_bActive = 0;
  int m_bFirstShow = 1;
  int m_nPage = SAFEBOX_PAGE_NONE;
  std::map<int, HWND> m_pageWnds;
  CCloudSafeBoxMgr& m_manager;
  ISafeBoxViewHost* m_pHost;
  CUIConfig* m_pConfig;
  CSafeBoxChildOfCommonDlg m_pageCommon;
  CSafeBoxChildOfFileDlg m_pageFiles;
};

}  // namespace skydesk
