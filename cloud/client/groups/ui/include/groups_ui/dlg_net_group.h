// CDlgNetGroup: the groups tab of the main window. A tree of the user's groups on the left
// ("热门共享群", "我的共享群" and one entry per group, with its logo and its count of new
// files), an address bar with back and forward, and on the right the group home page or the
// file list of a group folder (both behind IGroupViewPages).
//
//   tree click / address typed / back / forward / drop-down
//        --> WM_GROUP_NAVIGATE (2161, wParam the number of a local cache path or 0)
//        --> the group's entry selected, the page shown, the manager's ListGroupFolder
//   manager: WM_GROUP_FOLDER_CACHED (1288)  --> the cached listing to the file page, only
//                                               while the reply's group and folder are shown
//            WM_GROUP_FOLDER_FAILED (1285)  --> 10108 the parent folder; 10210/10202 my groups
//            WM_GROUP_LIST_CURRENT (1281)   --> the group entries rebuilt (numbers kept)
//   WM_VIEW_ACTIVATED (2040) the first time: the hot groups entry, the group list, the guide
//   details button hovered 800 ms: the group card; its leave / disband: the manager
//   file buttons, add menu, sign-in: WM_VIEW_COMMAND (2165) to the file page (RunCommand);
//            the manager's file results (1290-1293, 1304) go to it as well
//   manager: sign-in, join, batch join, node lookup, count results --> texts, badges, links;
//            WM_GROUP_JOINED (1328) announces a joined group once the fresh list holds it
//
// Paths come in three forms: the local cache path of a group folder (the manager's
// GetGroupLocalPath; the groups cache folder alone is all my groups), the group id with a
// remote path, and the address text "我的共享群\name<g id>\folder\sub".
//
// The manager's records come by number (TakeGroupResult); the view's own texts too
// (GroupViewText). Records relayed to a registered window (the manager's 1304, 1310 and 1311)
// are lent to it for the time of a synchronous send (HandedForSend: the window takes its copy
// by number) and the view's own record is freed afterwards.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "foundation/posted_records.h"
#include "groups/group_records.h"
#include "netdisk/group_records.h"

class CUIConfig;
class CUITree;
class CUITreeElement;
class CUIFilePathCtrl;

namespace skydesk {

class ISafeBoxViewHost;
class IGroupGuideEngine;

class CCloudCmdGroup;
class CDlgGroupCard;
struct GroupSignInResult;
class IGroupDialogHost;
class IGroupEngineBinding;

class CDlgNetGroup;
// A text of one of the view's own messages, posted as its number: a number handed for one
// message gives nothing when taken for another, a number never handed out nothing at all.
template <UINT Message>
using GroupViewText = PostedText<CDlgNetGroup, Message>;

// "a text" below: the number of a GroupViewText of the message.
enum : UINT {
  WM_GROUP_CLEAR_ENTRIES = WM_USER + 272,     // 1296
  WM_GROUP_SHOW_PATH = WM_USER + 279,         // 1303, wParam a text (local path), lParam force
  WM_GROUP_VIEW_REFRESH = WM_USER + 1013,     // 2037, from the main window
  WM_GROUP_NAVIGATE = WM_USER + 1137,         // 2161, wParam a text (local path) or 0, lParam force
  WM_GROUP_STATUS_TEXTS = WM_USER + 2000,     // 3024, to the main window: wParam the number of a
                                              // GroupSelectionStatus lent for the send, lParam the view
  WM_GROUP_RELAYOUT = WM_USER + 2013,         // 3037
  WM_GROUP_LAST_SEGMENT_ARROW = WM_USER + 2014,  // 3038
  WM_GROUP_JOINED = WM_USER + 304,            // 1328, lParam a text (group id)
  WM_GROUP_FIT_LEFT_PANE = WM_USER + 302,     // 1326, to itself: the left pane open or folded
  WM_GROUP_MAIN_EXTRAS_MARK = WM_USER + 1093, // 2117, to the main window: the groups tile of the extras
  WM_GROUP_MAIN_BADGE_CLEAR = WM_USER + 301,  // 1325, to the main window: no group, no badge on its tab
  WM_GROUP_SELECT_TAB = WM_USER + 2019,       // 3043, to the main window: wParam the tab button
  // Posted by the file page to the groups view (the list's parent) between a picker and a copy:
  WM_GROUPLIST_COLLECT = WM_USER + 285,       // 1309, lParam a text (mirror folder to copy into)
  WM_GROUPLIST_IMPORT = WM_USER + 288,        // 1312, lParam the number of a GroupImportPaths
  // Posted by the file page's engine relay: lParam the number of a GroupThumbNotice (a picture stored).
  WM_GROUP_THUMB_NOTICE = WM_USER + 2021,     // 3045
};

// Commands of WM_VIEW_COMMAND that the file page of a group folder runs.
enum GroupViewCommand : int {
  GROUPCMD_SORT_ASCENDING = 10002,  // the sort key kept
  GROUPCMD_SORT_DESCENDING = 10003,
  GROUPCMD_SORT_BY_NAME = 10004,
  GROUPCMD_SORT_BY_TIME = 10005,
  GROUPCMD_SORT_BY_TYPE = 10006,
  GROUPCMD_SORT_BY_SIZE = 10007,
  GROUPCMD_SORT_BY_SHARER = 10009,
  GROUPCMD_SORT_BY_HOT = 10010,
  GROUPCMD_VIEW_DETAILS = 10013,
  GROUPCMD_VIEW_ICONS_48 = 10014,
  GROUPCMD_VIEW_ICONS_96 = 10015,
  GROUPCMD_VIEW_ICONS_256 = 10016,
  GROUPCMD_VIEW_PICTURES = 10017,  // the picture viewer on the single selected row
  GROUPCMD_DELETE = 10018,
  GROUPCMD_OPEN_ROW = 10020,
  GROUPCMD_COPY = 10021,
  GROUPCMD_PASTE = 10023,
  GROUPCMD_RENAME = 10024,
  GROUPCMD_REFRESH = 10028,
  GROUPCMD_PROPERTIES = 10029,  // the properties window of the selection
  GROUPCMD_UPLOAD = 11000,
  GROUPCMD_NEW_FOLDER = 11001,
  GROUPCMD_DOWNLOAD = 11002,
  GROUPCMD_DESKTOP = 11003,
  GROUPCMD_COLLECT = 11004,
  GROUPCMD_IMPORT = 11005,
  GROUPCMD_KICK = 11006,
  GROUPCMD_KICK_WITH_FILES = 11007,
  GROUPCMD_OPEN = 11008,
  GROUPCMD_DOWNLOAD_TO = 11013,  // the head of the download sub-menu
  GROUPCMD_OPEN_WITH_FIRST = 17000,  // program number id - 17000 of the open-with list
  GROUPCMD_OPEN_WITH_LAST = 17100,
  GROUPCMD_OPEN_WITH_CHOOSER = 17101,  // the system's program chooser
};
inline bool IsSortCommand(int command) {
  return (command >= GROUPCMD_SORT_ASCENDING && command <= GROUPCMD_SORT_BY_SIZE) || command == GROUPCMD_SORT_BY_SHARER ||
         command == GROUPCMD_SORT_BY_HOT;
}
inline bool IsViewCommand(int command) { return command >= GROUPCMD_VIEW_DETAILS && command <= GROUPCMD_VIEW_ICONS_256; }

// The main window's tab button of the groups tab.
constexpr WPARAM kGroupsTabButton = 1022;

// One file-command button of the groups view's toolbar row.
struct ToolbarButtonDef {
  int id = 0;
  RECT rect{};  // its place, set by the layout
  std::wstring caption, background, icon;
  RECT smallRect{0, 0, 32, 24};
  RECT wideRect{28, 0, 0, 24};
  int stateCount = 4;
  int textFormat = 36;
  std::wstring textStyles[4];  // normal, focused, pushed, disabled
  int width = 0, height = 24;
};

// The mirror paths of an import into the group (WM_GROUPLIST_IMPORT).
struct GroupImportPaths {
  std::vector<std::wstring> paths;
};

// A result of the group manager for the file page, taken by the view (the records stay the
// view's; at most one is set).
struct GroupFileResult {
  UINT message = 0;
  WPARAM wParam = 0;
  const GroupRecycleRequest* recycled = nullptr;
  const GroupRenameRequest* renamed = nullptr;  // a rename or a new folder
  const GroupKickRequest* kicked = nullptr;
  const GroupTransferItem* transfer = nullptr;
};

// What the status bar shows of the file page's selection. The icon is the sender's and is valid
// only during the call that hands the record over (the receiver keeps a copy).
struct GroupSelectionStatus {
  // The name (one row) or the count line first, then type, size and time (one row).
  std::vector<std::wstring> texts;
  // The row's thumbnail or type icon; for no row or several the folder picture.
  Gdiplus::Image* icon = nullptr;
};

// The two pages on the right. The view tells them what to show; they never call back into
// the view's navigation except through WM_GROUP_NAVIGATE and RememberSelection.
class IGroupViewPages {
 public:
  virtual ~IGroupViewPages() = default;
  // Page 102 (home) or 103 (files) is to be shown.
  virtual void ShowPage(int page) = 0;
  // The home page's "my groups" overview (reloaded when `force`).
  virtual void ShowMyGroups(bool force) = 0;
  // The file page is to show a folder of a group; its listing follows (ShowListing).
  virtual void OpenFolder(const std::wstring& gid, const std::wstring& creatorId, const std::wstring& remotePath) = 0;
  // The folder's listing, the folder itself first; `reselect` names the item to select.
  virtual void ShowListing(const std::wstring& gid, const std::vector<CloudFileInfo>& listing,
                           const std::wstring& reselect) = 0;
  // The listing could not be fetched (network failure).
  virtual void ShowListingFailed() = 0;

  // The file page's side; the home page keeps the defaults.
  // The keys (local cache paths) of the selected rows, in row order.
  virtual std::vector<std::wstring> GetSelectedKeys() { return {}; }
  // Shows only the rows whose name holds the text (substring) or starts with it; an empty
  // text shows every row.
  virtual void FilterByName(const std::wstring& text, bool substring) { (void)text, (void)substring; }
  // True while the loading page is shown.
  virtual bool IsLoading() { return false; }
  // Whether a command of WM_VIEW_COMMAND would act now (for the selection shown).
  virtual bool CanRunCommand(int command) { (void)command; return false; }
  virtual void RunCommand(int command) { (void)command; }
  // A result of the group manager for the file page; the record stays the caller's.
  virtual void OnFileResult(const GroupFileResult& result) { (void)result; }
  // The view state of the folder shown: icon size (16, 48, 96, 256), sort key and direction
  // (1 descending); false while no folder is shown.
  virtual bool GetViewState(int& iconSize, int& sortKey, int& descending) {
    (void)iconSize, (void)sortKey, (void)descending;
    return false;
  }
  // The view is going (before its child windows): the pages let go of their rows' records and
  // of the engine, whose windows go with the view.
  virtual void OnViewDestroying() {}
  // True while the file page's picture viewer runs: the manager's picture addresses
  // (WM_GROUP_THUMBS_READY) are the viewer's then.
  virtual bool IsViewingPictures() { return false; }
  // The row's file plays from a whole local copy (the open button reads "播放").
  virtual bool IsPlayable(const std::wstring& key) { (void)key; return false; }
  // The status bar's record of the selection; false for no change.
  virtual bool GetStatus(GroupSelectionStatus& status) { (void)status; return false; }
  // A message of the file list window (whose parent is the groups view); true when taken.
  virtual bool OnListMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    (void)msg, (void)wParam, (void)lParam, (void)result;
    return false;
  }
  // The home page's side. The manager's list messages as the groups view gets them
  // (WM_GROUP_LIST_CURRENT, _LOADED, _FAILED, WM_GROUP_HOT_LIST_CURRENT).
  virtual void OnGroupListState(UINT msg) { (void)msg; }
  // The groups view's "创建群" (kCreate) or "查找群" (kFind) on the home page.
  virtual void OnHomeAction(int button) { (void)button; }
};

class CDlgNetGroup : public CComSkinDialog {
 public:
  enum : int {
    kTree = 1001, kSearch = 1002, kCreate = 1003, kFind = 1004, kBack = 1005, kForward = 1007, kPath = 1008, kRefresh = 1009,
    kDetails = 1011, kSignIn = 1012, kSort = 1014, kView = 1015, kAdd = 1016, kDownload = 1017, kCollect = 1018,
    kDelete = 1019, kOpen = 1020, kSplitter = 1040,
  };
  // Items of the add menu.
  enum : UINT { kMenuUpload = 1036, kMenuImport = 1037, kMenuSpacer = 1023, kMenuNewFolder = 1038 };
  enum : UINT { kMenuGroupSettings = 32781 };
  // Items of the sort menu and the view menu.
  enum : UINT {
    kMenuSortName = 1024, kMenuSortTime = 1025, kMenuSortType = 1026, kMenuSortSize = 1027, kMenuSortSharer = 1028,
    kMenuSortHot = 1029, kMenuSortAscending = 1030, kMenuSortDescending = 1031,
    kMenuViewList = 1032, kMenuView48 = 1033, kMenuView96 = 1034, kMenuView256 = 1035,
  };
  // kBatchRefreshTimer: an upload batch's end lists the folder shown again kBatchRefreshMs later
  // (the service has the last files by then).
  enum : UINT_PTR { kCardTimer = 1000, kSelectTabTimer = 902, kGuideTimer = 903, kBatchRefreshTimer = 904 };
  static constexpr UINT kBatchRefreshMs = 200;
  static constexpr UINT kTemplateId = 103;
  static constexpr int kPageNone = 100;
  // With the left pane folded, the address row starts after "创建群" and "查找群".
  static constexpr int kFoldedHeadWidth = 148;
  static constexpr UINT kCardHoverMs = 800;
  static constexpr const wchar_t* kRootText = L"我的共享群";

  CDlgNetGroup(HWND parent, CCloudCmdGroup& groups, IGroupDialogHost& host, CUIConfig* config);
  ~CDlgNetGroup() override;

  // Before Create: the engine binding the manager is registered with.
  int SetEngineBinding(IGroupEngineBinding* binding);
  void SetPages(IGroupViewPages* pages) { m_pages = pages; }
  // Where the texts the view shows go (the client's message box when not set).
  void SetNoticeSink(std::function<void(const std::wstring&)> sink) { m_notice = std::move(sink); }
  // Where the status records go (WM_GROUP_STATUS_TEXTS to the top window when not set).
  void SetStatusSink(std::function<void(const GroupSelectionStatus&)> sink) { m_statusSink = std::move(sink); }
  // Asks the user a yes-or-no question (the client's message box when not set).
  void SetConfirmSink(std::function<bool(const std::wstring&)> sink) { m_confirm = std::move(sink); }
  // The window that receives the relayed transfer and copy records besides the manager's
  // notify windows (null: none).
  void SetRelayWindow(HWND window) { m_relay = window; }
  // Menus, message boxes and dialogs of the actions (the client's own when not set).
  void SetViewHost(ISafeBoxViewHost* host) { m_viewHost = host; }
  ISafeBoxViewHost& ViewHost() const;
  // The engine of the group guide shown to a user without groups (null: no guide).
  void SetGuideEngine(IGroupGuideEngine* engine) { m_guideEngine = engine; }

  // ---- the tree ----
  void BuildRootItems();
  int ClearGroupItems();
  void AddGroupItems(const std::vector<CloudGroupInfo>& groups);
  void SelectItem(int number, bool selectInTree, bool navigate, bool force);
  bool GetItemRecord(int number, GroupTreeNode* record) const { return m_nodes.Find(number, record); }
  // The number of the group's entry; the hot groups entry for an empty id; -1 when none.
  int FindItemByGroupId(const std::wstring& gid) const;
  bool GetGroupCreator(const std::wstring& gid, std::wstring& creator) const;
  virtual void SelectGroupById(const std::wstring& gid);
  CUITreeElement* FindTreeEntry(int number) const;
  int CurrentItem() const { return m_currentItem; }
  int CurrentPage() const { return m_currentPage; }
  const std::wstring& CurrentGroupId() const { return m_currentGid; }
  const std::wstring& CurrentFolderPath() const { return m_currentFolder; }

  // ---- paths ----
  std::wstring GroupsCacheFolder() const;
  // The local cache path of a folder of a group (the groups cache folder for an empty id);
  // empty when the id or the path could leave the cache.
  std::wstring LocalPathOf(const std::wstring& gid, const std::wstring& remotePath) const;
  std::wstring AddressOfLocalPath(const std::wstring& localPath) const;
  std::wstring AddressText(const std::wstring& gid, const std::wstring& remotePath) const;
  // Reads an address text back: false unless it starts with "我的共享群" and its group segment
  // is "name<g digits>" or the digits alone.
  static bool ParseAddress(const std::wstring& text, std::wstring& gid, std::wstring& remotePath);
  std::wstring GetGroupRootPath(int number) const;
  // The sub-folders (or, for "我的共享群", the groups) of an address segment's drop-down.
  std::vector<std::wstring> ListSubFolders(const std::wstring& segmentText) const;

  // ---- selection memory ----
  // The row key selected alone in the folder shown; an empty key empties an existing entry.
  void RememberSelection(const std::wstring& key);
  std::wstring GetRememberedSelection() const;
  const std::wstring& ItemToReselect() const { return m_reselect; }

  // ---- actions ----
  void InitToolbarButtonDefs();
  const std::vector<ToolbarButtonDef>& ToolbarButtons() const { return m_toolbarButtons; }
  // The five file buttons for the page and the file page's selection.
  void UpdateToolbarState();
  void OnToolbarCommand(int id);
  // The add menu under the button (at the pointer when none); the item chosen goes on.
  void ShowAddMenu(int buttonId);
  void OnMenuCommand(UINT command);
  // The usage event a click on a control counts (0: none).
  int ClickEvent(int controlId);
  // The sort and view menus of the folder shown (its order and icon size checked); the item
  // chosen goes on to the file page.
  void ShowSortMenu();
  void ShowViewMenu();
  // Opens a toolbar button's menu under it and runs the item chosen.
  void RunButtonMenu(HMENU menu, int buttonId);
  // The view button's icon for the file page's icon size.
  void ShowIconSize(int size);
  // Posts a command of WM_VIEW_COMMAND to the view, which hands it to the file page.
  void PostViewCommand(int command);
  void OpenGroupSettingsPage();
  // The menu of the current group's tree entry ("群设置"); other entries have none.
  void ShowGroupEntryMenu(int number);
  void OnListSelChanged();

  // The left pane: open at "SharingLeftWidth" when the user has groups, folded when not
  // (FitLeftPane then ToggleLeftPane); the toggle keeps the width to restore and stores
  // "NetGroupLeftExpand".
  void FitLeftPane();
  void ToggleLeftPane();
  int LeftWidth() const { return m_leftWidth; }

  void SwitchPage(int page);
  // The search box's name filter over the file page's rows: its trimmed text, applied to the
  // rows shown, and emptied (every row shown) when another folder or page comes.
  std::wstring NameFilterText();
  void ApplyNameFilter();
  void ClearNameFilter();
  // The record to the main window's status bar (null: an empty one).
  virtual void UpdateStatusBar(const GroupSelectionStatus* status);
  CDlgGroupCard* Card() const { return m_card.get(); }
  // Opens the card of the current group under the details button (false when none).
  bool ShowGroupCard();

  int GetFrameStyle() override { return 3; }
  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  bool PreTranslateMessage(const MSG* msg) override;
  // A wheel message with the pointer over the tree scrolls the tree (40 pixels a notch).
  bool ScrollTreeByWheel(const MSG& msg);
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnOK() override {}
  void OnCancel() override {}
  bool SetControlStretch(CUIControl*, UINT) override { return true; }

 protected:
  void OnTimer(UINT_PTR id) override;
  void OnDestroy() override;

 private:
  CUITree* Tree() const;
  CUIFilePathCtrl* PathBar() const;
  void Relayout();
  // fetchLogos: a list fresh from the service; answer: a reply to a request of the list.
  void OnGroupListCurrent(bool fetchLogos, bool answer);
  void RestoreSelection();
  void RememberAndReload(bool force);
  void Navigate(const std::wstring& localPath, bool force);
  void ShowPath(const std::wstring& localPath, bool force);
  LRESULT OnFolderCached(const GroupFolderRequest* request);
  LRESULT OnFolderFailed(int code, const GroupFolderRequest* request);
  bool IsCurrentFolder(const GroupFolderRequest& request) const;
  void UpdateHistoryButtons();
  void UpdateMyGroupsTitle(size_t count);
  void UpdateBadges();
  void UpdateFileButtons();
  void Relay(UINT msg, WPARAM wParam, LPARAM lParam);
  void Notice(const std::wstring& text);
  bool PressButton(int id);
  HWND MainWindow() const;
  // The file page's result, taken by its number: handed on while a group folder is shown.
  void ForwardFileResult(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnSignInResult(int code, const GroupSignInResult* result);
  void OnJoinResult(int code, const std::wstring& gid);
  void OnJoinsDone();
  // HandleMessage's handlers, one per message (or per family of messages it hands on alike).
  void OnGroupListMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnGroupListFailed(UINT msg);
  LRESULT OnFolderListed(LPARAM lParam);
  void OnBatchDone(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnCrawlDone(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnUpdateCount(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnCountClearedMessage(WPARAM wParam, LPARAM lParam);
  void OnSignInMessage(WPARAM wParam, LPARAM lParam);
  void OnNodeFoundMessage(WPARAM wParam, LPARAM lParam);
  void OnJoinResultMessage(WPARAM wParam, LPARAM lParam);
  void OnGroupJoined(LPARAM lParam);
  void OnHotListCurrent(UINT msg);
  void OnViewCommand(WPARAM wParam);
  void OnListSelChangedMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnFileListMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnIconSizeChanged();
  LRESULT OnPrepareDrag(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnThumbsReady(UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT OnFilePageMessage(UINT msg, WPARAM wParam, LPARAM lParam);
  void OnGroupLeft(WPARAM wParam);
  void OnShowPathMessage(WPARAM wParam, LPARAM lParam);
  void OnNavigateMessage(WPARAM wParam, LPARAM lParam);
  void OnLastSegmentArrow();
  void OnViewRefresh();
  void OnCardLeave(WPARAM wParam, LPARAM lParam);
  void OnViewActivated();
  void OnViewDeactivated();
  void OnFitLeftPane();
  void OnNodeFound(int code, const std::wstring* nid);
  void OnCountCleared(int code, const std::wstring& gid);
  // All my groups, the address history forgotten and the last group with it.
  void GoToGroupsRoot();
  // Once the group list holds the join target: its root, announced when asked.
  bool OpenJoinTarget();
  void RunGroupGuide();
  void RequestGroups(bool force);

  CCloudCmdGroup& m_groups;
  IGroupDialogHost& m_host;
  CUIConfig* m_config;
  IGroupEngineBinding* m_binding = nullptr;
  IGroupViewPages* m_pages = nullptr;
  std::function<void(const std::wstring&)> m_notice;
  std::function<bool(const std::wstring&)> m_confirm;
  std::function<void(const GroupSelectionStatus&)> m_statusSink;
  HWND m_relay = nullptr;
  ISafeBoxViewHost* m_viewHost = nullptr;
  IGroupGuideEngine* m_guideEngine = nullptr;
  std::vector<ToolbarButtonDef> m_toolbarButtons;
  std::wstring m_joinTarget;
  // Group lists asked for and arrived; the join target waits for the list asked after the join.
  int m_listsRequested = 0, m_listsArrived = 0, m_joinList = 0;
  bool m_listPending = false;  // a group list asked for by the view has not answered yet
  bool m_announceJoin = false;
  bool m_hotGroupsReady = false;
  bool m_selectTabOnList = false;

  GroupTreeNodes m_nodes;
  std::map<std::wstring, CloudGroupInfo> m_groupMap;
  CUITreeElement* m_myGroups = nullptr;
  std::vector<Gdiplus::Image*> m_logos;
  int m_currentItem = kGroupNodeHotGroups;
  int m_lastRequested = kGroupNodeHotGroups;
  int m_currentPage = kPageNone;
  std::wstring m_currentGid;
  bool m_destroying = false;
  bool m_shown = false;
  bool m_firstShown = true;
  bool m_firstGroupList = true;
  bool m_restorePending = false;
  int m_restoreItem = -1;
  std::wstring m_restoreGid;
  bool m_hover = false;
  std::unique_ptr<CDlgGroupCard> m_card;
  // Upper-cased local folder path -> the item selected there.
  std::map<std::wstring, std::wstring> m_folderSelections;
  bool m_historyNavigation = false;
  std::wstring m_currentFolder;
  std::wstring m_reselect;
  int m_savedLeftWidth = 0;
  int m_leftWidth = 240;
};

}  // namespace skydesk
