// CDlgNetDisk: the browser of the user's cloud space, the child view under the main
// window's net-disk tab. It holds the file list (CFileListCtrlEx, id 2200) below a tool bar
// and fills it from the engine binding's directory events.
//
// Two threads: OnListRefresh, the list notices, the commands and the timers run on the
// window thread; the binding delivers each update (OnItemUpdateBegin, OnDirEntry,
// OnDirEntryRemoved, OnItemUpdateEnd) from its worker thread. Rows and their records
// change only under the list's item lock. The view's own state that both threads touch
// is guarded: m_csState (m_bUpdateDone), m_csRefresh (m_bIsRefreshing and the comparison
// with m_strCurPath), m_csShared (m_strSelectKey, m_mapTransfers); the flags the worker sets
// and the window thread reads are atomic. No two of these locks are held at once.
//
// What the view asks of the application (the current tab, tips, opening a cloud file)
// goes through INetDiskViewHost.
#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "binding/zeroze_impl.h"
#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"
#include "lists/explorer_element.h"
#include "lists/file_list.h"
#include "lists/file_list_dnd.h"
#include "lists/file_menu.h"
#include "mfc/oledrop.h"
#include "netdisk/explorer_catalogue.h"
#include "netdisk/guide_page.h"
#include "netdisk/reward_pane.h"

class CUIMenuButton;
class CUIFilePathCtrl;
class CUIConfig;
class CDlgCloudDir;
class CDlgNetDisk;
class CDlgComLoading;

// Private messages of the view (WM_USER plus an offset).
// The folder paths of the view's messages (wParam) are handed to PostedRecords, one record
// type per message (NetDiskPath below), and the view takes each back once by its number: a
// number it was not handed, made up or another window's, shows and changes nothing.
constexpr UINT WM_LIST_REFRESH = WM_USER + 1137;          // wParam a handed-out path (empty: the one shown), lParam keep rows
constexpr UINT WM_NETDISK_ITEM_SETTLED = WM_USER + 1074;  // a selected item settled
constexpr UINT WM_NETDISK_SHOW_PARENT = WM_USER + 1090;   // wParam a handed-out parent path
constexpr UINT WM_NETDISK_ITEMS_CHANGED = WM_USER + 2014;
// An update ended: lParam the rows delivered shifted left 16 bits, the first-listing flag
// in the low 16 bits; wParam 0 from the view itself, or the number of an UpdateEndedFolder
// this process handed to PostedRecords (the application's: the view shows that folder).
constexpr UINT WM_NETDISK_UPDATE_ENDED = WM_USER + 2025;
struct UpdateEndedFolder {
  std::wstring folder;
};
// The application's word that the disk root is listed: 9999 rows, a first listing.
constexpr LPARAM kRootShownUpdate = (9999 << 16) | 1;
constexpr UINT WM_CANCEL_SHARE_RESULT = WM_USER + 1052;   // wParam the number of a handed-out skydesk::ShareCancelState
constexpr UINT WM_NETDISK_PROPERTIES = WM_USER + 1046;    // the properties window of the selection
constexpr UINT WM_NAVIGATE_PATH = WM_USER + 1050;         // wParam a handed-out path, lParam show the path itself
constexpr UINT WM_NETDISK_HISTORY = WM_USER + 1086;       // the history versions of the first selected row
// The main window's "refresh the net disk": the view goes back to the disk root (wParam 0 also
// makes it the list's root).
constexpr UINT WM_NETDISK_RESET_ROOT = WM_USER + 2002;
// The left tree's item of a folder: selected (wParam a handed-out path, lParam force in the
// low word), or removed with its branch once the folder is gone (wParam a handed-out path).
constexpr UINT WM_SELECT_TREE_PATH = WM_USER + 2027;
constexpr UINT WM_REMOVE_TREE_PATH = WM_USER + 2028;
// The main window folded or unfolded the left pane (its WM_TOGGLE_LEFT_PANE, the same number
// it posts to every view): the pane and its side-bar button follow "NetDiskLeftPaneExpand".
constexpr UINT WM_UPDATE_EXPAND_BUTTON = WM_USER + 1101;
// To the main window (the same number): the side-bar button of a view without a tree of its
// own folds the main window's tree away or brings it back.
constexpr UINT WM_MAIN_TOGGLE_LEFT_PANE = WM_USER + 1101;
// The engine made a file's thumbnail (wParam a handed-out path): its picture is asked for.
constexpr UINT WM_NETDISK_THUMB_READY = WM_USER + 2029;

// The paths of the view's messages (their numbers: foundation/posted_records.h).
struct NetDiskPathKind;
template <UINT Message>
using NetDiskPath = PostedText<NetDiskPathKind, Message>;
// Posts `path` with `Message` to the window; the record is taken back when the post fails.
template <UINT Message>
bool PostNetDiskPath(HWND window, const std::wstring& path, LPARAM lParam = 0) {
  const std::uintptr_t id = NetDiskPath<Message>::Hand(path);
  if (PostMessageW(window, Message, static_cast<WPARAM>(id), lParam)) return true;
  NetDiskPath<Message>::Take(id);
  return false;
}
// To the main window: wParam a tab button (kNetDiskTabButton), lParam 1 (the main window's
// own number for it, which this layer cannot include).
constexpr UINT WM_MAIN_SELECT_TAB = WM_USER + 2019;
constexpr WPARAM kNetDiskTabButton = 1019;
// To the main window: wParam 1 shows the reminder of the reward tasks (the task alert).
constexpr UINT WM_SHOW_TASK_ALERT = WM_USER + 1071;

class INetDiskViewHost {
 public:
  virtual ~INetDiskViewHost() = default;
  // The main window's current view (1 the net-disk tab).
  virtual int GetCurrentViewId() { return 1; }
  // False before the main window is shown and while the client is locked.
  virtual bool CanAct() { return true; }
  virtual void SendTipMessage(const std::wstring& /*text*/) {}
  // Opens a file of the cloud space (from its local copy, or through the engine).
  virtual void OpenSyncedFile(const std::wstring& /*path*/) {}
  // Opens the picture viewer over the pictures (the folder's, in the list's order) at start;
  // false when this host has none, and the picture is then opened as another file.
  virtual bool ViewPictures(CDlgNetDisk& /*view*/, const std::vector<std::wstring>& /*pictures*/,
                            const std::wstring& /*start*/) {
    return false;
  }
  // Whether the client plays or shows the file itself; its row then carries the video mark.
  // Asked for every file row on the binding's worker thread. The default: the extension is
  // one of the engine's video types (the videos category).
  virtual bool IsPreviewableFile(CDlgNetDisk& view, const std::wstring& path);
  // Whether the client plays the file from a local copy (the tool bar's "播放"): by default a
  // previewable file present in the synchronised folder.
  virtual bool CanOpenLocally(CDlgNetDisk& view, const std::wstring& path);
  // Shows the selection's texts in the main window's status area.
  virtual void SetStatusTexts(const std::wstring& /*name*/, const std::wstring& /*detail*/) {}
  // The user's settings folder (the share dialog's recipient history); empty: none.
  virtual std::wstring UserFolder() { return {}; }
  // The usage statistics (the share dialog's copy, pages and sites) and the client's log (its
  // share errors); the defaults count and log nothing.
  virtual void RecordStatEvent(int /*event*/) {}
  virtual void WriteLog(const std::wstring& /*tag*/, const std::wstring& /*line*/) {}
  // A question to the user over the view (MB_ styles); the button's result (IDYES, IDOK...).
  virtual int AskUser(CSkinDialog& view, const std::wstring& text, const std::wstring& caption, UINT style);
  // The folder a download goes into: chosen in the folder browser (empty when cancelled),
  // or the desktop folder.
  virtual std::wstring ChooseDownloadFolder(HWND owner);
  virtual std::wstring DesktopFolder();
  // Runs a cloud folder picker the view has set up, modally over owner; its result (IDOK
  // when a folder was chosen).
  virtual int RunFolderPicker(CDlgCloudDir& picker, HWND owner);
  // The upload picker: files (and folders unless foldersRefused) chosen for the cloud with
  // the filter ("名称|patterns||"); false when cancelled.
  virtual bool ChooseUploadFiles(HWND owner, const std::wstring& filter, int foldersRefused,
                                 std::vector<std::wstring>& chosen);
  // A save from the shell (or a drop on the floating window) is running; the saved-items
  // notice is shown for it only.
  virtual bool IsShellSaveActive() { return false; }
  virtual void SetShellSaveActive(bool /*active*/) {}
  // Whether the main window is there, visible and not minimised (the view's top window).
  virtual bool IsMainWindowInFront(HWND view);
  // A balloon of the tray icon (UTF-8 text).
  virtual void ShowTrayBalloon(const std::string& /*text*/) {}
  // True when the application had recorded source as a temporary export, which it now
  // forgets; the view then deletes the file.
  virtual bool TakeTemporaryExport(const std::wstring& /*source*/) { return false; }

  // ---- the reward tasks and the new-user guide ----
  // The road of the reward tasks to the service; the default is skydesk's API commands
  // (CRewardTaskChannel), made on the view's thread when its window is set up.
  virtual std::unique_ptr<netdisk::IRewardTaskChannel> MakeRewardChannel();
  // The application's reward-task manager of the session, which the view then uses (and
  // does not own) instead of making its own over MakeRewardChannel; null: none.
  virtual netdisk::CRewardTaskMgr* SessionRewardTasks() { return nullptr; }
  // The user opened the reward task list from the view's tasks button (the main window's
  // button then no longer marks the tasks as new).
  virtual void SetNewHandTaskListShown() {}
  // The user's "ShowGuide" setting. The default keeps it for this host only (1 at start);
  // the application hands in its settings file (GuideSetting::OfConfig).
  virtual netdisk::GuideSetting ShowGuideSetting();
  // The guide's and the cover's pictures (the skin manager by default).
  virtual netdisk::GuideImageLookup GuideImages() { return netdisk::SkinGuideImages(); }
  // The main window the view's notices go to (WM_UPDATE_TASK_BUTTON, the show request of the
  // prize dialog); the default is the view's top-level window when that is not the view.
  virtual HWND MainWindow(HWND view);
  // Runs the prize dialog over owner; its result (IDOK claims task 118).
  virtual int RunPrizeDialog(netdisk::CDlgPrizeInfo& dialog, HWND owner) { return dialog.DoModal(owner); }
  // Opens the phone app installer over owner (the task list's phone task); false when this
  // host has none, and the task's button then stays without an action.
  virtual bool CanOpenPhoneInstaller() { return false; }
  virtual void OpenPhoneInstaller(HWND owner) { (void)owner; }
  // Brings up the picture backup (the task list's photo backup task); false when this host
  // has none, and the task's button then stays disabled.
  virtual bool CanOpenPictureBackup() { return false; }
  virtual void OpenPictureBackup() {}

  // Whether the view shows its own left tree; a host whose window has the same entries in a
  // tree of its own leaves it out, and the list starts at the view's left edge.
  virtual bool ShowsFolderTree() { return true; }

  // The account's settings of the view: the left pane's width and whether it shows, the list's
  // column widths, the icon size remembered per folder and "AutoNavigateToLeftTree". Null: the
  // view keeps its defaults and remembers nothing.
  virtual CUIConfig* UiConfig() { return nullptr; }

  // ---- the main window's own places in the left tree ("?myshare", "?safebox", "?history") ----
  // Whether the main window shows the place; without it the tree's entry is greyed.
  virtual bool CanOpenPlace(const std::wstring& /*root*/) { return false; }
  virtual void OpenPlace(const std::wstring& /*root*/) {}

  // ---- the service's web pages by their link keys ("recycle") ----
  // Without them the recycle bin's empty state offers no entry.
  virtual bool HasWebLinks() { return false; }
  virtual void OpenWebLink(const std::wstring& /*key*/) {}

  // ---- the properties window (the application's, over the binding and the groups) ----
  // Without one the menus grey "属性".
  virtual bool HasPropertiesWindow() { return false; }
  // Runs it modally over owner for the paths: the selected rows, or the folder shown.
  virtual void ShowProperties(HWND /*owner*/, const std::vector<std::wstring>& /*paths*/) {}

  // ---- the history versions of a file (the service's page of the file's node) ----
  // Without them the menus grey "历史版本".
  virtual bool HasHistoryVersions() { return false; }
  // Asks the service for the node of a file in the cloud; its reply opens the versions page.
  virtual void ShowHistoryVersions(const std::wstring& /*path*/) {}

  // ---- the safe box (the application's safe-box manager and its transfer window) ----
  // Without one the menus grey "移入保险箱".
  virtual bool HasSafeBox() { return false; }
  // Whether the user has opened the safe box (its key is known).
  virtual bool IsSafeBoxOpen() { return false; }
  // Points the user at the main window's safe-box entry, where the box is opened.
  virtual void ShowSafeBoxEntry() {}
  // Asks the service to move the items into the safe box's root and follows the move in the
  // transfer window, modally.
  virtual void MoveIntoSafeBox(const std::vector<std::wstring>& /*paths*/) {}

  // ---- drag and drop (the list's CFileListDragDrop and the view's own target) ----
  // A drop on the list or the view into a cloud folder: files and folders of other programs,
  // or the client's own items (pending: the rows the list itself drags, whose data object
  // carries only the marker file). The default is the view's own handling
  // (CDlgNetDisk::TakeDrop); 1 when something was handed on.
  virtual int HandleDroppedFiles(CDlgNetDisk& view, COleDataObject* data, const std::wstring& folder,
                                 DROPEFFECT effect, const std::vector<std::wstring>& pending, int toRecycle);
  // False while transfers are paused: then no drag out of the list starts (nor do the menus
  // offer transfers). The default has no pause.
  virtual bool IsSyncRunning() { return true; }
  // Whether a path lies in the synchronised folder; the default is the disk root and below.
  virtual bool IsInSyncFolder(CDlgNetDisk& view, const std::wstring& path);
  // Cloud items dragged (or pasted) out of the list land in a local folder: their download
  // there. The default downloads each item the engine knows (CDlgNetDisk::DownloadInto);
  // skydesk shows its copy-progress window.
  virtual void StartCopyToFolder(CDlgNetDisk& view, std::vector<FileCopyItem> items, const std::wstring& folder);
  // The local folders watched for a marker a file manager pasted or dropped there; empty:
  // home, desktop, documents, pictures, music and videos.
  virtual std::vector<std::wstring> MarkerWatchFolders() { return {}; }

  // ---- the task alert (timer 2080) ----
  // Whether the application's transfer list holds tasks; the default asks the binding
  // whether anything is being transferred.
  virtual bool HasTransferTasks(CDlgNetDisk& view);
  // The client is locked (its lock screen is up).
  virtual bool IsClientLocked() { return false; }
  // A full-screen window of another program is in front; the default compares the
  // foreground window with the screen.
  virtual bool IsForegroundFullScreen(HWND view);

 private:
  int m_nShowGuide = 1;
};

// One root entry of the left pane: the place it stands for and the name the list gives that
// place's folder (ApplyFolderAliases).
struct NavPaneEntry {
  int id = 0;
  int parentId = -1;  // -1: a top entry
  int kind = 0;       // 0 the disk root, 2 the category root, 3 a category, 8 browser downloads, 6 the recycle bin
  TUIImageInfo image;  // a three-frame strip of the skin
  std::wstring text;
  std::wstring path;
  std::wstring parentPath;
};

class CDlgNetDisk : public CComSkinDialog,
                    public desk::NetDiskViewHandler,
                    public desk::IShareResultSink,
                    public COleDropTarget {
 public:
  static constexpr UINT kTemplateId = 137;
  enum : int {
    kListId = 2200,
    kBtnRefresh = 1012,
    kBtnRoot = 1013,
    kBtnUpload = 1014,
    kBtnNew = 1015,
    kBtnDownload = 1016,
    kBtnDelete = 1017,
    kBtnShare = 1018,
    kBtnOpen = 1019,
    kCmdOpenButton = 11008,  // the open button's list command (the menu's is kFileMenuOpen)
    kFolderTree = 1000,  // the left tree (CUITree)
    kBtnBack = 1009,
    kBtnForward = 1010,
    kPathLabel = 1011,  // the path bar (CUIFilePathCtrl)
    kSearchBox = 1021,  // CUISearchCtrl
    kBtnSort = 1020,   // the sort menu
    kBtnView = 1022,   // the view menu (icon sizes)
    kBtnTasks = 1023,  // opens the reward-task pane
    kGuideCover = 1025,
    kGuidePlay = 1027,
    kGuideSkip = 1028,
    kGuideReplay = 1029,
    kGuideFinish = 1030,
    kGuideAnimation = 1031,
    kGuideLabel = 1032,
    kRecycleEntry = 1026,     // the recycle bin's page on the service (its empty state)
    kCategoryInfo = 1033,     // the category root's empty state: its picture, its line,
    kCategoryLine = 1034,     // a button per category folder (1035 + i) and its text (1039 + i)
    kCategoryFirst = 1035,
    kCategoryTextFirst = 1039,
    kMenuButton = 1043,
    kSplitter = 1001,     // between the left tree and the list (CUILabelLine)
    kBtnSideBar = 1008,   // shows or hides the left pane
  };
  // The view's timers: a waiting listing (2010), the loading text (2020), the saved-items
  // notice (2030), the cut rows' marks (2100), the tool bar after a download (2110) and the
  // selection notice after a listing (2111).
  enum : UINT_PTR {
    kTimerPending = 2010,
    kTimerLoadingText = 2020,
    kTimerSavedTip = 2030,
    kTimerSearch = 2070,  // the search box lost the focus or its button was pressed
    kTimerPrizeCheck = 2040,
    kTimerMarkCut = 2100,
    kTimerToolbar = 2110,
    kTimerSelNotice = 2111,
    kTimerDrawList = 2000,   // after a listing, until the list reports its first drawing
    kTimerLayout = 2119,     // the layout once the splitter narrowed the pane
    kTimerRowImages = 2112,  // after a listing: the pictures of the rows in view
    kTimerTaskAlert = 2080,      // the reminder of the reward tasks while transfers run
    kTimerRecommendPane = 2115,  // the recommendation pane's place after a layout
    kTimerAwaitPath = 2116,      // the loading overlay waits for the engine to know a path
    kTimerViewItems = 2117,      // the rows in view asked for their pictures again
  };
  // The task alert waits N to 2N minutes (N the setting "ShowTaskAlertMinute") and is armed
  // at most this many times in the view's life.
  static constexpr int kMostTaskAlerts = 4;
  // The loading overlay gives up after this many ticks of 300 ms.
  static constexpr int kMostAwaitTicks = 100;
  // The left tree without settings; with them its width is the stored one (138 to 233). The
  // list starts 3 pixels right of the tree (the splitter).
  static constexpr int kTreeWidth = 160;
  static constexpr int kLeftMin = 138, kLeftMax = 233;
  static constexpr const wchar_t* kLoadingText = L"正在载入列表，请稍候...";

  CDlgNetDisk(desk::ZErozeimpl& binding, INetDiskViewHost* host, HWND parent);
  ~CDlgNetDisk() override;

  int GetFrameStyle() override { return 3; }  // a child view: no frame
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override {}  // Enter never closes the embedded view
  // The view's keys before their dispatch, while it is enabled and the focus is on the view or
  // its list: Ctrl+F and F3 to the search box, F4 to the path bar's editor, Ctrl+letters and
  // F5 to the list, Backspace and Alt+Left back, Alt+Right forward. An Enter elsewhere is
  // remembered for the search. True when consumed.
  bool PreTranslateMessage(const MSG* msg) override;
  // The view's own keys of PreTranslateMessage only (the main window's loop, which runs the
  // skin's keys itself); true when consumed.
  bool HandleViewKeys(const MSG* msg);
  // A wheel turned over the list, the task pane or the folder tree goes there, whichever
  // window has the focus; false when the pointer is over none of them.
  bool RouteWheel(const MSG& msg);
  bool IsEnterPending() const { return m_bEnterPending != 0; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Shows a folder: posts WM_LIST_REFRESH with the path (empty: the folder shown).
  void ShowFolder(const std::wstring& path, bool keepRows = false);
  // WM_LIST_REFRESH: the folder handed under the number is listed.
  LRESULT OnListRefresh(WPARAM pathNumber, LPARAM keepRows);
  // Lists a folder (empty: the one shown); keepRows 0 also applies its stored icon size and order.
  LRESULT ListFolder(std::wstring path, LPARAM keepRows);

  // ---- NetDiskViewHandler (the binding's worker; OnDirReset also the window thread) ----
  void OnItemUpdateBegin(uint32_t count, const std::wstring& folder, uint32_t total) override;
  void OnItemUpdateEnd(uint32_t count, const std::wstring& folder, uint32_t total) override;
  int OnDirEntry(const desk::FileItemRecord& item, uint32_t flags) override;
  int OnDirEntryRemoved(const desk::FileItemRecord& item) override;
  void OnDirReset() override;
  // The engine made a file's thumbnail (the picture file): the icon manager makes the row's
  // picture at the list's size, which comes back as WM_THUMBNAIL_READY. Any thread.
  void OnThumbnailReady(const std::wstring& path, const std::wstring& thumbnail) override;
  // WM_THUMBNAIL_READY: a picture of the list's icon size goes to its row (a picture of another
  // size was made for the size before and is dropped); 1 when the row refused it. The record
  // is freed here.
  LRESULT OnFileImageReady(WPARAM record);
  LRESULT OnThumbReadyPosted(WPARAM pathNumber);
  // WM_LIST_INVIEWCHANGED: the pictures of the rows in view (at most 30) are asked of the icon
  // manager and their thumbnails of the engine; the detail list shows icons only.
  LRESULT OnListViewItemChange();
  void SelectAllItems(int select) override;
  int GetAllItemNames(std::vector<std::wstring>& paths) override;
  int IsViewIdle() override;

  // ---- share results (the engine's thread): the view asks only for cancels ----
  void OnShareCreated(const void*, uint32_t) override {}
  void OnShareCancelled(const void* record, uint32_t length) override;
  void OnSharePasswordSet(const void*, uint32_t) override {}
  void OnLinkSent(const void*, uint32_t) override {}
  // A cancel's result on the window thread: a failure is shown, a success takes the
  // row's share mark away.
  LRESULT OnCancelShareResult(WPARAM state);
  // Frees the records still queued for the view as it goes (none of them will be handled).
  static void ReleaseQueuedRecords(HWND window);

  // ---- list notices (window thread) ----
  LRESULT OnListSelChanged(WPARAM wParam);
  LRESULT OnListItemOpen(WPARAM how, LPARAM row);
  // WM_LIST_SORT_CHANGED: an order the user chose (byUser nonzero) is kept for the folder shown
  // and counted; the order a listing restores is not.
  LRESULT OnListSortChanged(LPARAM byUser);
  // WM_LIST_PREPARE_DRAG: the drag's picture, the 96-pixel picture of the row's path; 0.
  LRESULT OnListPrepareDrag(int row);
  // 1 when the path is known to the binding. A picture goes to the host's picture viewer
  // (ViewPictures) over FolderPictures.
  int OpenListItem(const std::wstring& path);
  // The pictures of the folder shown in the list's order (files of the binding's picture
  // types); the picture alone when it is not among them.
  std::vector<std::wstring> FolderPictures(const std::wstring& picture);
  // 0 accepts the new text, 1 keeps the old one.
  LRESULT OnListRenameDone(ItemRenameInfo* info);
  LRESULT OnListQueryIsFolder(int row);
  // Fills the menu button for the selection (or the blank area) and opens it; 1.
  LRESULT OnListContextMenu(WPARAM list, LPARAM point);
  // A click on a row (lParam: row and column); the cancel column hands on to the row's cancel.
  LRESULT OnListItemClick(WPARAM list, LPARAM lParam);
  // The row's cancel button: a download stops, an upload stops once the user agrees.
  LRESULT OnCancelRowTransfer(WPARAM list, int row);
  // WM_LIST_COMMAND: one command on the selected rows; 0.
  LRESULT OnListCommand(int id, LPARAM lParam);
  // Whether the view carries out a menu command (the others are disabled in its menus).
  static bool CarriesCommand(int id);
  // Those, and what the host adds: "属性" while the application has a properties window.
  bool OffersCommand(int id);
  // WM_NETDISK_PROPERTIES: the host's properties window for the selected rows, or for the
  // folder shown when none is selected; 0.
  LRESULT OnShowProperties();
  // WM_NETDISK_HISTORY: the history versions of the first selected row, once it is in the
  // cloud (synced, downloading or not downloaded), else a tip; -1 when nothing is selected
  // or the row has no record, else 0.
  LRESULT OnShowHistory();
  // "移入保险箱": the selected items the engine has records of go into the safe box's root,
  // once the box is open and at most kSafeBoxMoveLimit at a time.
  void MoveSelectionIntoSafeBox();
  static constexpr size_t kSafeBoxMoveLimit = 2000;
  // A new document from the shell's template `index` (of the binding's templates) in the
  // folder shown, opened for renaming when listed.
  void NewDocument(int index);
  // The "新建" entries of the templates, as the menus show them.
  std::vector<ShellNewItem> NewDocumentEntries();

  // ---- commands ----
  void RequestListRefresh();
  void OnUpload();
  // The paths of the selected enabled rows.
  std::vector<std::wstring> SelectedPaths();
  // Those of them the engine has records of.
  std::vector<std::wstring> SelectedKnownPaths();
  // The folder new items and pastes go into: the real folder of the one shown; empty in
  // the recycle bin.
  std::wstring GetTargetFolder();
  // Copy (true) or cut (false) of the selected rows onto the clipboard.
  void CopySelectionToClipboard(bool copy);
  void PasteFromClipboard();
  // ---- the main window's paste of cut rows into a local folder ----
  // A cut is waiting for its paste; the folder viewed when the rows were cut; the paths last
  // copied or cut (out is left as it was when the view keeps none).
  bool IsCutPending() const { return m_nClipboardMode == 2; }
  std::wstring GetCutFolder() const { return m_strClipboardSource; }
  void GetClipboardPaths(std::vector<std::wstring>& out) const;
  // A cut row pasted (downloaded) into a local folder: its target there.
  void NotePastedTarget(const std::wstring& source, const std::wstring& target);
  // Ends a cut that was pasted out of the cloud: each cut source whose pasted target is
  // complete (the downloaded copy: the source record's size and modification time; for a
  // folder, every file below it so) is
  // removed from the cloud; a source whose target is missing or incomplete stays. The cut
  // ends and the pasted targets are forgotten in every case; the sources removed.
  std::vector<std::wstring> FinishCutMove();
  // Whether a pasted target holds all of its cloud source.
  bool IsPastedTargetComplete(const std::wstring& source, const std::wstring& target);
  // Asks, then removes the items from the cloud space; the paths removed.
  std::vector<std::wstring> ConfirmRecycle(const std::vector<std::wstring>& paths);
  CUIMenuButton* MenuButton();
  // The tool bar's new menu below its button.
  void ShowNewMenu();
  // The sort menu below the sort button: by name, location (while that column shows), time,
  // type and size, then ascending and descending; the list's order ticked. Its entries
  // (1060 to 1066) come back as the sort commands.
  void ShowSortMenu();
  // The view menu below the view button: the icon sizes the skin names (256, 96, 48, the
  // details list; an entry whose text the skin lacks is left out), the list's size ticked.
  // Its entries (1059 to 1056) switch the list to that size.
  void ShowViewMenu();
  // The rows' cancel, remove and upload buttons, their progress picture and the view
  // button's icon for the list's icon size; a picture the skin lacks leaves the one before.
  void ApplySizeImages();
  // The view's and the list's icon size (equal sides of 16, 48, 96 or 256; others change
  // nothing): 16 is the detail list, the others the icon view; the share and video marks and
  // the size's pictures.
  void SetIconSizeAndLayout(int width, int height, int relayout);
  // The sort commands of the sort menu's last two entries: the list's key, either way.
  static constexpr int kSortAscending = 10002, kSortDescending = 10003;
  FileMenuBuilder& MenuBuilder() { return m_menuBuilder; }
  int ClipboardMode() const { return m_nClipboardMode; }
  int IconSize() const { return m_nIconSize; }
  const std::wstring& LastMoveTarget() const { return m_strLastMoveTarget; }

  CFileListCtrlEx& List() { return m_wndList; }
  desk::ZErozeimpl& Binding() { return m_binding; }
  std::wstring CurrentPath();
  std::wstring PendingPath();
  bool IsUpdateDone();
  bool IsRefreshing();
  bool IsPartialListing() const { return m_bPartialListing.load() != 0; }
  // The transfer map's value of a path: -1 when absent.
  int TransferMark(const std::wstring& path);
  // The notice of items saved into the disk root from outside (a balloon of the tray icon),
  // only while the main window is not in front; the text, empty when none was shown.
  std::wstring ShowSavedTip(const std::vector<std::wstring>& paths);
  const std::vector<std::wstring>& SavedPaths() const { return m_vecSavedPaths; }
  // WM_FILEOP_ITEM_DONE: one carried entry of a copy-in (valid during the call).
  LRESULT OnFileOperateItemDone(WPARAM cancelled, LPARAM item);
  // The text of the empty list: by category, search result or plain folder.
  std::wstring GetEmptyFolderText(const std::wstring& path);
  // The name a row shows: the last component; a file loses a ".lnk" extension.
  static std::wstring RowNameOf(const std::wstring& path, bool isFolder);

  // ---- the reward tasks (the pane at the right edge, the tip, the prize dialog) ----
  netdisk::CRewardTaskMgr* RewardTasks() { return m_pRewardTasks; }
  netdisk::CRewardPane* RewardPane() { return m_pRewardPane.get(); }
  // In view client coordinates: the pane's place, and the list's (narrower while the pane shows).
  RECT GetTaskListRect();
  RECT GetListAreaRect();
  bool IsTaskListShown() const;
  // The tip a step of task 301 or 305 wants (mode 2 or 3 by the selection).
  void ShowTaskTipFor(int taskId);
  // While the share task's tip shows, a new selection moves it to the step it reached.
  void FollowTaskTipSelection();
  // Button 1023 shows while some reward task is not claimed.
  void UpdateTaskButton(bool show);
  // Claims the view makes itself (at most four each); 0 when it may not claim.
  int ClaimRewardTask301();
  int ClaimRewardTask305();
  void SetTask105State(int state);
  // Files from outside went up from this view (a finished copy-in, whether from a drop, a
  // paste or the upload command): the next end of all transfers (OnTransfersFinished, from
  // the main window) claims task 301.
  void NoteUploadStarted() { m_bUploadWatched = true; }
  void OnTransfersFinished();
  // The prize dialog's conditions (timer 2040): the application may act, the view is enabled
  // and shown on the net-disk tab, no mouse button is down and no tip is up.
  bool PrizeCheckPasses();
  // Arms the task alert (timer 2080) for a random whole number of minutes from N to 2N
  // while reward task 301 is still open and transfer tasks exist; the minutes, 0 when it
  // was not armed (also while armed already, and after kMostTaskAlerts arms).
  int ArmTaskAlert();
  bool IsTaskAlertArmed() const { return m_bTaskAlertArmed; }
  // The alert's conditions once the time is up (a failed one waits a second more): the
  // application may act, the client is not locked, no full-screen window is in front, the
  // view is enabled and no mouse button is down.
  bool TaskAlertCheckPasses();

  // ---- the new-user guide ----
  netdisk::CGuidePage* GuidePage() { return m_pGuidePage.get(); }
  // The list's corner click: the page turn from the list to the guide's cover.
  LRESULT OnShowGuidePage();
  // Play or replay: the script from its start.
  void StartGuide();
  bool IsGuideFinished() const { return m_bGuideFinished; }
  // The list or the guide page, by the setting, the folder shown and the guide's state; the
  // list's corner shows while the guide is there to be opened.
  void ShowEmptyState();
  // The place an empty state stands in for the list: 2 the recycle bin (its picture and the
  // entry to its page), 3 the category root (a button per category), 0 none.
  int EmptyPlaceShown();
  void PositionGuideButtons();
  CUIAnimation* GuideAnimation();

  // ---- navigation: the path bar and its history ----
  CUIFilePathCtrl* PathBar();
  // The path bar's text of a path ("所有文件\docs" for the disk root's folder docs), and back.
  std::wstring PathBarText(const std::wstring& path);
  std::wstring PathFromBarText(const std::wstring& text);
  // The bar's check of a path it is about to show (going back or forward, a typed path):
  // virtual places and known folders pass (a missing local folder is made); a known file is
  // opened instead; an unknown path is refused with the tip "%s 是一个无效的路径。".
  bool CheckPathBarPath(const std::wstring& path);
  // The bar's root entries: all files, the four categories, browser downloads, recycle bin.
  void FillPathRoots();
  void GoBack();
  void GoForward();
  // The bar asks for the sub-folders of a segment's drop-down: the folders the engine lists
  // there (31 at most), the four categories under "资料分类", none for the other places.
  void OnPathBarSubFolders();
  // The folder of the path bar's segment under a point (view client coordinates); empty
  // when the point is not on a segment.
  std::wstring PathBarFolderAt(POINT point);
  // ---- the left tree (1000): the fixed entries and the disk root's folders ----
  CUITree* FolderTree();
  // The left pane: its width (0 while collapsed) and the width kept while it is collapsed.
  int LeftPaneWidth() const { return m_nLeftWidth; }
  int CollapsedLeftWidth() const { return m_nCollapsedLeftWidth; }
  // The side-bar button (1008): the pane collapses (its width kept) or comes back.
  void ToggleLeftPane();
  // WM_UPDATE_EXPAND_BUTTON: the pane takes the state stored in the settings (none: it stays).
  void FollowLeftPaneSetting();
  // The splitter (1001) was moved: the tree takes its new left edge as width, stored when it
  // lies in 138 to 233.
  void OnSplitterMoved();
  // WM_SELECT_TREE_PATH: the tree's item of a folder, or its highest collapsed ancestor unless
  // "AutoNavigateToLeftTree" opens the way.
  LRESULT OnSelectTreePath(WPARAM pathNumber, LPARAM flags);
  // The tree's item for a folder shown: the folder's own, opening its way, or with the
  // settings' "AutoNavigateToLeftTree" off the highest closed folder on its way.
  bool SelectTreeItemOf(const std::wstring& path);
  // WM_REMOVE_TREE_PATH: a folder gone from the cloud leaves the tree with its branch.
  LRESULT OnRemoveTreePath(WPARAM pathNumber);
  // The list's column widths into the settings (the view's destruction).
  void SaveColumnWidths();
  // The icon size stored for the display path of the folder shown.
  void SaveFolderIconSize(int size);
  // WM_NETDISK_RESET_ROOT: the path bar and the list go back to the disk root with its size.
  LRESULT OnResetRoot(WPARAM wParam);
  // The left pane's root entries: all files, the category root with its four category folders,
  // browser downloads and the recycle bin (made once while the list is set up).
  void BuildPaneEntries();
  const std::vector<NavPaneEntry>& PaneEntries() const { return m_vecPaneEntries; }
  // The list names the entries' folders by the entries' texts (its drop descriptions; a named
  // place takes drops the list's rules allow though it lies outside the disk root); not the
  // disk root and browser downloads, which are folders of the disk.
  void ApplyFolderAliases();
  // The search button: "clear" (mode 1) while a text stands in the box without the focus.
  void UpdateSearchIcon();
  int SearchButtonMode() const { return m_nSearchMode; }
  // Fills the empty tree: the categories under "资料分类", "我的分享", "来自浏览器", "保险箱",
  // "回收站", "操作历史" with their separators, and "所有文件" ("*") with the disk root's
  // folders; 1 when "*" listed them (and is selected), 0 when the tree was filled already.
  int BuildLeftTree();
  // The place a tree item stands for: "*" the disk root, a folder item its mirror folder,
  // the recycle bin, the browser downloads and the categories their paths, the main
  // window's roots ("?myshare", ...) their names; empty for a separator.
  std::wstring GetTreeItemPath(CUITreeElement* item);
  // Selects (without notice) the tree item of a path shown, loading the folders on its way;
  // a folder the tree does not have selects its nearest parent.
  void SelectTreePath(const std::wstring& path);
  // The drop folder of the tree item under a point (view client coordinates), shown hot when
  // asked: a folder item's folder, "云盘回收站" for the recycle bin, another root's name.
  std::wstring TreeFolderAt(POINT point, bool makeHot);

  // ---- the search box ----
  // The box's text (trimmed, the characters it refuses dropped) as a search of the whole
  // cloud space, shown as the result '"text"的搜索结果'; an empty text returns to the folder
  // shown before the search (the disk root when the engine no longer knows it). force
  // searches again for the text shown.
  void ApplySearchText(bool force);
  // A path the view can list: a virtual place, the disk root, or a folder the engine knows.
  bool IsNavigableFolder(const std::wstring& path);
  const std::wstring& PreSearchFolder() const { return m_strPreSearchFolder; }

  // The slot of a resource-recommendation pane (this client opens none: it stays empty
  // unless a caller puts a window there). A pane in it stands at the list's bottom left,
  // 3 pixels left of the list, after every layout and again 200 ms later (timer 2115).
  void SetRecommendPane(HWND pane) { m_hRecommendPane = pane; }
  void PositionRecommendPane();
  void ClearRecommendPane() { m_hRecommendPane = nullptr; }
  // The loading overlay over the view while the engine does not know a path yet (timer 2116,
  // every 300 ms): it closes once the path is known, or after kMostAwaitTicks ticks; a
  // navigation that waited runs again once the path is known.
  void AwaitPath(const std::wstring& path, LPARAM showItself);
  const std::wstring& AwaitedPath() const { return m_strAwaitedPath; }
  HWND LoadingOverlay() const;

  // WM_NAVIGATE_PATH: with showItself 0 the item's folder is shown and its row selected once
  // listed; otherwise a folder itself. Paths the engine does not know are not shown. 1 when
  // it navigated (and asked the main window for the net-disk tab). A path below the disk
  // root that is on the local disk but not yet known to the engine waits under the loading
  // overlay (AwaitPath).
  LRESULT OnNavigatePath(WPARAM pathNumber, LPARAM showItself);

  // ---- drag and drop ----
  // The list's own drag and drop (drags out, drops on its rows): set up with the list.
  CFileListDragDrop* ListDragDrop() { return m_pListDnd; }
  // The view as a second drop target: the list's area while the guide page (or an empty
  // state) stands in for the hidden list.
  DROPEFFECT OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point) override;
  DROPEFFECT OnDropEx(CWnd* wnd, COleDataObject* data, DROPEFFECT dropEffect, DROPEFFECT dropList,
                      CPoint point) override;
  void OnDragLeave(CWnd* wnd) override;
  // The cloud folder a drop at the point (view client coordinates) on the view's own target
  // goes into: the path bar's segment under it; the disk root while the list is hidden and
  // the point is in its area (not in the recycle bin, nor, while dragging, in the category
  // root). Empty: none (over the shown list the list's own target takes the drop).
  std::wstring DropFolderAt(POINT point, bool dragging);
  // The effect a drop into the folder would have: the list's decision
  // (CFileListDragDrop::HandleDrop). Null data: the drag left, the list forgets.
  DROPEFFECT HandleDropOnList(COleDataObject* data, DWORD keyState, const std::wstring& folder, int toRecycle);
  // The default handling of a drop: own items (or the list's pending dragged rows) moved or
  // copied in the cloud (or recycled), other files copied in; 1 when something was started.
  int TakeDrop(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect,
               const std::vector<std::wstring>& pending, int toRecycle);
  // The download of cloud items into a local folder outside the disk root (the download
  // commands and the default StartCopyToFolder); false, with a tip, for a folder inside it.
  bool DownloadInto(const std::vector<std::wstring>& paths, const std::wstring& folder);
  // WM_LIST_DRAG_HOVER_OPEN: a drag rests on a folder row; the folder the list handed out
  // under the number is shown.
  LRESULT OnListDragHoverOpen(LPARAM pathNumber);
  bool IsDropTargetRegistered() const { return m_bDropRegistered; }

 private:
  void OnTimer(UINT_PTR id);
  // The timers of the task alert, the recommendation pane, the loading overlay and the rows
  // in view; false for another id.
  bool OnLateTimer(UINT_PTR id);
  // WM_ENABLE: the view's parent follows; an enabled view draws its list again.
  void OnEnable(bool enable);
  void SetupList();
  void SetupListDragDrop();
  void SetupPathBar();
  // The menu button emptied and placed below a tool bar button; null without either.
  CUIMenuButton* EmptyMenuBelow(int buttonId);
  // The bar shows the path listed (and records it in its history).
  void UpdatePathBar(const std::wstring& path);
  void UpdateHistoryButtons();
  // The bar's navigation notice (back, forward, a root entry, a segment, a typed path).
  void OnPathBarNavigated();
  // A tree item was chosen: its folder or place is listed.
  void OnTreeSelectionChanged();
  int ListLeft();
  // Whether a path is a drop target folder for the list: in the synchronised folder and not
  // a file row (a drop over a file goes into the folder shown).
  bool IsDropFolder(const std::wstring& path);
  void BringMainWindowForward();
  void SetupRewardsAndGuide();
  void CreateGuideControls();
  void LayoutList();
  // WM_NETDISK_LAYOUT: the view lays itself out again; 0.
  LRESULT OnLayout();
  // WM_NETDISK_ITEMS_CHANGED (an update ended with changed rows): the path bar's last
  // segment offers its drop-down when the place shown holds folders: always in the category
  // root, never in a category folder, "来自-浏览器", the recycle bin or a search result, else
  // when the update brought a folder row or the list's first or last row is a folder (the
  // list keeps folders together at one end); 0.
  LRESULT OnItemsChanged();
  void PositionToolbar(int width);
  // The side-bar button's picture and tooltip for the pane's state.
  void UpdateSideBarButton();
  bool IsDiskRootShown();
  // The selection cleared (the tip of mode 2 points at the list).
  LRESULT OnShowTaskTip(WPARAM show, LPARAM mode);
  // fresh: the row was just added (its cells are still empty).
  void FillCells(int row, const desk::FileItemRecord& item, const std::wstring& path, bool fresh);
  // The location cell of a path: its display path cut before the last separator.
  CString LocationText(const std::wstring& path);
  // fresh: the row was just added (its transfer cells are still empty).
  void ApplyTransferColumns(int row, const desk::FileItemRecord& item, const std::wstring& path, bool fresh);
  void UpdateToolbar();
  bool IsVirtual(const std::wstring& path);
  void DownloadSelection(int id);
  void CancelTransfers();
  void DownloadToCache();
  void OpenLocation();
  void CancelShares();
  void SortBy(int id);
  void NewFolder();
  void SetViewIconSize(int id);
  void OpenWith(int id, const std::vector<std::wstring>& selected);
  // "移动到": the selection moved into a folder chosen in the cloud folder picker.
  void MoveSelectionTo();

  desk::ZErozeimpl& m_binding;
  INetDiskViewHost* m_pHost;
  INetDiskViewHost m_defaultHost;

  CFileListCtrlEx m_wndList;
  std::wstring m_strCurPath;  // m_csRefresh
  std::atomic<int> m_nIconSize{48};  // written on the window thread, read by the worker's rows
  std::atomic<int> m_bItemsChanged{1};
  std::atomic<int> m_bFolderAdded{0};
  // No listing of the view's runs until an update begins: a refresh waits only for one
  // the view has seen begin (the sign-in may have listed the root before the view shows).
  int m_bUpdateDone = 1;  // m_csState
  std::mutex m_csState;
  std::wstring m_strPendingPath;  // window thread
  int m_nPendingKeepRows = 0;
  std::wstring m_strSelectKey;  // m_csShared
  uint32_t m_dwFolderRenameTick = 0;
  int m_bIsRefreshing = 1;  // m_csRefresh
  std::atomic<int> m_bFirstListing{1};
  std::map<std::wstring, int> m_mapTransfers;  // lower-case path -> 0 transferring, 1 left; m_csShared
  std::mutex m_csShared;
  std::mutex m_csRefresh;
  // The location cell the rows of one folder share, made once per update rather than once
  // per row: the path up to its last separator and its text. Kept from an update's begin to
  // its end (and dropped with the rows); single changes outside an update are formatted
  // afresh.
  struct CellTextCache {
    bool active = false;
    std::wstring root;  // the disk root when the update began: its own row is no child
    std::wstring folder;
    CString location;
  };
  CellTextCache m_cellTexts;  // m_csCellTexts
  std::mutex m_csCellTexts;
  // The update began on an empty list: its entries are added without looking for their rows
  // first (a row there already refuses the add and is then found).
  std::atomic<bool> m_bListingIntoEmpty{false};
  std::map<std::wstring, std::wstring> m_mapFolderSel;  // window thread
  int m_bRestoreSel = 0;
  std::atomic<int> m_bThumbsChanged{0};
  std::atomic<int> m_bPartialListing{0};
  std::atomic<bool> m_bRegistered{false};
  int m_nLeftWidth = kTreeWidth;    // window thread; 0 while collapsed
  int m_nCollapsedLeftWidth = 0;    // the width a collapsed pane comes back with
  int m_nSearchMode = 0;            // 0 search, 1 clear
  int m_bEnterPending = 0;          // Enter pressed outside the view: the next search runs again

  // The menus' context: the binding, with the icon size and order of this view's list.
  class MenuContext : public BindingFileMenuContext {
   public:
    explicit MenuContext(CDlgNetDisk& view);
    int GetFolderIconSize(const std::wstring& key) override;
    int GetCurrentFolderOrder() override;

   private:
    CDlgNetDisk& m_view;
  };
  MenuContext m_menuContext;
  FileMenuBuilder m_menuBuilder;
  // The clipboard as this view last filled it (window thread).
  std::vector<std::wstring> m_vecCutPaths;
  std::vector<std::wstring> m_vecClipboardPaths;
  std::wstring m_strClipboardSource;
  int m_nClipboardMode = 0;  // 1 after a copy, 2 after a cut
  std::map<std::wstring, std::wstring> m_mapPastedTargets;  // cut source -> its pasted target (window thread)
  std::vector<std::wstring> m_vecSavedPaths;  // carried entries directly in the disk root, until the notice
  std::unique_ptr<BindingExplorerCatalogue> m_pTreeCatalogue;  // the tree's folders
  std::vector<NavPaneEntry> m_vecPaneEntries;  // window thread
  std::wstring m_strPreSearchFolder;  // the folder shown when a search began (window thread)
  std::wstring m_strLastMoveTarget;  // the folder last chosen by "move to"; the picker opens there

  // The reward tasks and the guide (window thread; made when the window is set up).
  std::unique_ptr<netdisk::IRewardTaskChannel> m_pRewardChannel;
  std::unique_ptr<netdisk::CRewardTaskMgr> m_pOwnRewardTasks;  // without the host's manager
  netdisk::CRewardTaskMgr* m_pRewardTasks = nullptr;            // the host's or m_pOwnRewardTasks
  std::unique_ptr<netdisk::CRewardPane> m_pRewardPane;
  bool m_bUploadWatched = false;  // window thread
  std::unique_ptr<netdisk::CGuidePage> m_pGuidePage;
  netdisk::GuideImageLookup m_guideImages;
  bool m_bGuideFinished = false;  // the script played to its finish page

  // The drop targets (window thread): the list's own (owned by the list), and the view's.
  CFileListDragDrop* m_pListDnd = nullptr;
  CWnd m_dropWnd;
  bool m_bDropRegistered = false;
  IDropTargetHelper* m_pDropHelper = nullptr;

  // The late timers (window thread).
  bool m_bTaskAlertArmed = false;
  int m_nTaskAlertArms = 0;
  HWND m_hRecommendPane = nullptr;
  std::wstring m_strAwaitedPath;
  LPARAM m_nAwaitShowItself = 0;
  int m_nAwaitTicks = 0;
  std::unique_ptr<CDlgComLoading> m_dlgLoading;
};
