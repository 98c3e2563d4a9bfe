// The file page of the groups view: one folder of one group in the client's file list.
//
//   CDlgNetGroup --OpenFolder(gid, creator, remote)--> loading page, rows of another folder dropped
//                --ShowListing(gid, listing, reselect)--> rows merged, page 102 or 103 by the rows
//                --ShowListingFailed()--> page 105
//
// A listing is taken only while its group and folder (its first record) are the ones the page
// was last told to open; any other reply changes nothing. Rows are keyed by the local cache
// path of their record (CCloudCmdGroup::GroupCachePath under the data root); a row the new
// listing no longer names is removed. The home page's calls (ShowPage, ShowMyGroups) go on to
// the home page set with SetHomePage.
//
// Commands (WM_VIEW_COMMAND from the groups view's buttons and menus, the list's keys and the
// context menu) act on the selected rows through the group manager; its results come back
// through the groups view (OnFileResult), which takes their records by number and keeps them.
//
// Copies with the user's own space (the service copies, no file data moves here):
//
//   collect: picker (a mirror folder) --WM_GROUPLIST_COLLECT--> DumpToPan(selected rows)
//   import:  picker (mirror items) --"确认导入…"--WM_GROUPLIST_IMPORT--> DumpFromPan(folder shown)
//   both:    one CDumpFileOperate at a time, modeless; its close (WM_DUMP_DIALOG_CLOSED) and an
//            import's end (WM_GROUP_DUMP_TO_GROUP_DONE) list the folder again quietly
//
// Local files dropped on the list are uploaded into the folder row under the cursor or the
// folder shown; a drag resting on a folder row opens it.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_state_pages.h"
#include "dialogs/open_file.h"
#include "lists/file_list.h"
#include "netdisk/group_records.h"
#include "safebox/dump_file_operate.h"
#include "shell/thumbnail_common.h"

class CUIConfig;
class IFileOperatePrompt;

namespace skydesk {

class CCloudCmdGroup;
class IGroupDialogHost;
class ISafeBoxViewHost;

// At most one modeless move-and-copy dialog, owned. Reset (dialog) frees the one held when it is
// another (its window closed first, so that it lets go of the managers), then holds the new one;
// Reset (nullptr) empties it.
class ModalDialogHolder {
 public:
  ModalDialogHolder() = default;
  ~ModalDialogHolder() { Reset(nullptr); }
  ModalDialogHolder(const ModalDialogHolder&) = delete;
  ModalDialogHolder& operator=(const ModalDialogHolder&) = delete;
  void Reset(CDumpFileOperate* dialog);
  CDumpFileOperate* Get() const { return m_dialog.get(); }
  // A dialog is held and its window is open.
  bool IsOpen() const;

 private:
  std::unique_ptr<CDumpFileOperate> m_dialog;
};

// A picture the engine stored for a row's thumbnail (WM_GROUP_THUMB_NOTICE).
struct GroupThumbNotice {
  std::wstring key, picture;
};

// Opening a file: a folder row opens in the groups view; a file with a whole local copy in the
// group's cache folder opens from it; any other file is fetched into the cache folder by the
// open-file box (CDlgOpenFile, which the page serves as IOpenFileServices: the manager's
// transfer records reach it as the box's progress records) and opened when it is in.
class CGroupFileListView : public IGroupViewPages, public GroupFileListIdentity, private IOpenFileServices {
 public:
  enum : int { kPageNone = 100, kPageList = 102, kPageEmpty = 103, kPageLoading = 104, kPageFailed = 105 };
  enum : UINT { kListId = 1001 };
  enum Column : int { kName = 0, kHot = 1, kSize = 2, kTime = 3, kSharer = 4, kType = 5 };

  // `dataRoot` is the client's data root the rows' cache paths are built under.
  explicit CGroupFileListView(std::wstring dataRoot) : m_dataRoot(std::move(dataRoot)) {}
  ~CGroupFileListView() override;
  CGroupFileListView(const CGroupFileListView&) = delete;
  CGroupFileListView& operator=(const CGroupFileListView&) = delete;

  // The list window, a hidden child of `parent` until a listing with rows is shown, and beside
  // it the sheet of the other pages (loading, failure, the empty folder's guide) over the same
  // rectangle.
  bool Create(HWND parent, const RECT& rc);
  // The list and the sheet moved to `rc` (client coordinates of the parent).
  void Move(const RECT& rc);
  // The sheet of pages 103 to 105 (null before Create).
  CGroupFilePageSheet* PageSheet() const { return m_sheet.get(); }
  void SetHomePage(IGroupViewPages* home) { m_home = home; }
  // The settings the column widths are read from on Create and stored to when the view goes.
  void SetConfig(CUIConfig* config) { m_config = config; }
  // What the commands use: the group manager, the view host (menus, message boxes, pickers,
  // dialogs) and the application host of the upload dialog. Without the manager no command runs.
  void SetServices(CCloudCmdGroup* groups, ISafeBoxViewHost* viewHost, IGroupDialogHost* dialogHost) {
    m_groups = groups;
    m_viewHost = viewHost;
    m_dialogHost = dialogHost;
  }
  // The name-clash prompt of uploads and imports (the client's common prompt unless set).
  void SetPrompt(IFileOperatePrompt* prompt) { m_prompt = prompt; }
  // The six widths from the settings, each clamped into its column's range.
  void LoadColumnWidths();
  void SaveColumnWidths();

  // IGroupViewPages
  void ShowPage(int page) override;
  void ShowMyGroups(bool force) override;
  void OpenFolder(const std::wstring& gid, const std::wstring& creatorId, const std::wstring& remotePath) override;
  void ShowListing(const std::wstring& gid, const std::vector<CloudFileInfo>& listing,
                   const std::wstring& reselect) override;
  void ShowListingFailed() override;
  // Shows only the rows whose name holds `text` (substring) or starts with it, either without
  // regard to case; an empty text shows every row. The filter holds over later listings of the
  // folder and ends when another folder opens; the page stays the file list while the folder
  // has rows, however many the filter shows.
  void FilterByName(const std::wstring& text, bool substring) override;
  std::vector<std::wstring> GetSelectedKeys() override;
  bool IsLoading() override { return m_page == kPageLoading; }
  bool CanRunCommand(int command) override;
  void RunCommand(int command) override;
  void OnFileResult(const GroupFileResult& result) override;
  bool OnListMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
  bool GetViewState(int& iconSize, int& sortKey, int& descending) override;
  // One row: its thumbnail (made at the icon size shown or at 48 pixels) or its type icon,
  // name, type, size and time; no row or several: the skin's folder picture and a count.
  bool GetStatus(GroupSelectionStatus& status) override;
  bool IsPlayable(const std::wstring& key) override;
  void OnViewDestroying() override;
  // The home page's calls go on to it.
  void OnGroupListState(UINT msg) override {
    if (m_home != nullptr) m_home->OnGroupListState(msg);
  }
  void OnHomeAction(int button) override {
    if (m_home != nullptr) m_home->OnHomeAction(button);
  }

  // ---- commands ----
  void DeleteSelection();
  void BeginRename();
  // The list's end of an in-place edit of row `row`: always 1 (the row changes when the
  // service agrees).
  LRESULT OnEndRename(int row, const std::wstring& text);
  void KickMember(bool withFiles);
  // The selected rows (folders with what they hold) into a local folder; nothing for "".
  void DownloadSelection(const std::wstring& target);
  // The selection into a local folder the user picks (starting at the one picked last).
  void DownloadToChosenFolder();
  // Into the folder shown, or into `targetKey` (the row key of a folder of the group shown).
  void UploadFiles(const std::vector<std::wstring>& files, const std::wstring& targetKey = std::wstring());
  // Copies with the personal space (commands 11004 and 11005): the picker, then the message
  // to the view; nothing while the last copy's dialog is open (it is brought forward).
  void CollectToCloud();
  void ImportFromCloud();
  // The steps after the pickers: the copy started and its dialog shown. The chosen mirror
  // folder (-1 without the engine binding or a folder, else 0) and the chosen mirror paths.
  LRESULT OnCollectTarget(const std::wstring& mirrorFolder);
  // Files of the user's own space copied into a folder of the group (the one shown when the
  // remote folder is empty), followed in the copy dialog.
  void OnImportPaths(const std::vector<std::wstring>& mirrorPaths, const std::wstring& remoteFolder = {});
  // Of the paths, those inside the user's own mirror; empty without the engine.
  std::vector<std::wstring> MirrorItems(const std::vector<std::wstring>& paths) const;
  void OnDumpDialogClosed();
  CDumpFileOperate* TransferDialog() const { return m_transferDialog.Get(); }
  // A local folder the list's drops may go into: the folder shown or one of its folder rows.
  bool IsDropFolder(const std::wstring& key) const;
  // The key names the folder shown (a trailing '/' or not).
  bool IsFolderShown(const std::wstring& key) const;
  void CreateFolder();
  // Local files on the clipboard (not the client's own items): uploaded into the folder shown;
  // a cut's clipboard is emptied after.
  bool ClipboardFiles(std::vector<std::wstring>& files);
  void PasteFromClipboard();
  // The selected rows on the clipboard as the client's items (another program that takes
  // them gets the files fetched into the cache); the page's object leaves it when the page goes.
  void CopyToClipboard();
  void ReleaseClipboardData();
  // The object the last copy put on the clipboard (null when none).
  IDataObject* ClipboardData() const { return m_clipboardData; }
  // A row opened (see above); false when nothing was done.
  bool OpenItem(const std::wstring& key);
  // The client's picture viewer over the folder's pictures from the row `key`; false when the
  // key is no picture of the folder or the application has no viewer.
  bool ShowPictures(const std::wstring& key);
  bool IsViewingPictures() override { return m_viewingPictures; }
  // The picture types the client's viewer shows (bmp, jpg, jpeg, png).
  static bool IsViewerPictureName(const std::wstring& name);
  // The properties window of the selected rows; refused with a message while a folder is
  // among them (its size is not known yet).
  void ShowSelectionProperties();
  // The row's file opened with a program's command line (as OpenItem, the copy fetched first).
  bool OpenWithProgram(const std::wstring& key, const std::wstring& program);
  // The row's file has a whole local copy at its key (its listed size).
  bool HasLocalCopy(const std::wstring& key);
  // The open-file box's window while it runs (null otherwise).
  HWND OpenFileWindow() const { return m_openFileWindow; }
  // The folder listed again: quietly (the rows kept and merged) or with the loading page.
  void RequestRefresh(bool showLoading);
  void ShowContextMenu();
  // The open-with sub-menu of a single file row (the system's programs for its type).
  void AddOpenWithMenu(HMENU menu);
  // The picture types that have thumbnails (and no separator before their open-with menu).
  static bool IsThumbPictureName(const std::wstring& name);

  // ---- view and sort ----
  // Sort keys of the columns (what the folder's remembered order names).
  enum SortKey : int { kSortName = 0, kSortTime = 1, kSortType = 2, kSortSize = 3, kSortSharer = 6, kSortHot = 7 };
  // Icon size 16 (the detail list), 48, 96 or 256; any other size is refused.
  void ApplyIconSize(int size, bool notice);
  int GetIconSize();
  // The list sorted by a key and direction; with `store` the order is remembered for the folder.
  void ApplySort(int sortKey, int descending, bool store);
  // The order remembered for the folder shown (the name, ascending, when none).
  void LoadFolderSort(int& sortKey, int& descending);
  void SaveFolderSort();
  // The folder shown as the settings name it: "我的共享群\<gid>\a\b" ("我的共享群" alone for no group).
  std::wstring FolderDisplayPath() const;
  // A sort command's new order: its own key and direction, 10002/10003 keep the key; the key
  // already in use gets the opposite of its remembered direction.
  static void SortCommandToOrder(int command, int curKey, int curDescending, int& sortKey, int& descending);
  // The column comparisons the list sorts by (true when row a goes before row b).
  static bool CompareGroupTypeColumn(const RowInfo* a, const RowInfo* b);
  static bool CompareGroupOwnerColumn(const RowInfo* a, const RowInfo* b);
  static bool CompareGroupTimeColumn(const RowInfo* a, const RowInfo* b);
  static bool CompareGroupHotColumn(const RowInfo* a, const RowInfo* b);

  // ---- thumbnails (icon views) ----
  void RequestVisibleThumbnails();
  // The thumbnails of rows that left the view given back (their rows show the type icon): a
  // folder of thousands of pictures holds only those on screen.
  void ReleaseThumbnailsOutOfView();
  void OnThumbNotice(const GroupThumbNotice& notice);
  // A made thumbnail (0 when a row shows it, else 1; the caller frees the record).
  LRESULT OnThumbnailImage(const ThumbnailReadyRecord& record);

  int Page() const { return m_page; }
  std::wstring CurrentFolder() const { return m_remoteFolder; }
  // The row key of a record of the group shown ("" when the path could leave the cache).
  std::wstring RowKey(const std::wstring& remotePath) const;
  CFileListCtrlEx& List() { return m_list; }
  // A name as its row shows it: a final ".lnk" (any case) is not shown.
  static std::wstring DisplayName(const std::wstring& name);

 private:
  // The selected rows as a download takes them: for the copy window and for the manager.
  struct SelectionDownload {
    std::wstring gid, sourceFolder;
    std::vector<FileCopyItem> items;
    std::vector<CloudFileInfo> records;
  };
  SelectionDownload TakeSelectionForDownload();
  void Download(const SelectionDownload& download, const std::wstring& target);
  void SetPage(int page);
  // The list or the sheet shown for the page, the other hidden.
  void ShowPageWindows();
  // A button of the sheet: "重新刷新" lists the group's root again, "立即分享文件" uploads.
  void OnSheetButton(int button);
  // Every row gone, with the record each row holds.
  void ClearRows();
  void RemoveRow(int row);
  // Each row shown or hidden by the name filter (the caller holds the list and draws after).
  void ApplyNameFilter();
  void RunViewCommand(int command);
  void RunSortCommand(int command);
  void StartThumbnails();
  void StopThumbnails();
  bool InIconMode();
  void AskForThumbnails(bool anyPictures);
  bool ShowThumbnail(const std::wstring& key, Gdiplus::Image* image);
  // The thumbnails the rows (or one row) hold given back to the manager.
  void ReleaseRowThumbnails(int onlyRow = -1);
  // The settings the view state is kept in (none in a view made without them).
  CUIConfig* Config() const { return m_config; }
  HWND Owner() const;
  ISafeBoxViewHost& Host() const;
  int Message(const std::wstring& text, const std::wstring& caption, UINT style);
  void FocusList();
  // The cached record of a row key of the group shown (false when none).
  bool RecordOf(const std::wstring& key, CloudFileInfo& record) const;
  std::vector<CloudFileInfo> SelectedRecords();
  std::wstring CurrentFolderKey() const;
  void ChoosePageByRows();
  void OnRecycled(bool parsed, const GroupRecycleRequest& request);
  void OnRenamed(bool parsed, const GroupRenameRequest& request);
  void OnDirCreated(bool parsed, const GroupRenameRequest& request);
  void OnMemberKicked(bool parsed, const GroupKickRequest& request);
  void OnTransferUpdate(const GroupTransferItem& item);
  // The open-file box's progress record of a transfer of the group shown.
  void TellOpenFileBox(const GroupTransferItem& item);
  // True (after showing the running dialog) while the last copy is still going.
  bool RefuseWhileCopying();
  IFileOperatePrompt* Prompt() const;
  void SetupDragDrop();
  // The rows of a drag (or a copy) that a local folder took: downloaded into it.
  void DownloadDraggedItems(const std::vector<FileCopyItem>& items, const std::wstring& folder);
  // A drag of the selection starting on `row`: its picture set (0 goes on, -1 cancels).
  LRESULT OnBeginDrag(int row);
  int TakeDrop(COleDataObject* data, const std::wstring& folder, DROPEFFECT effect);
  void ShowTransferDialog();

  std::wstring m_dataRoot;
  IGroupViewPages* m_home = nullptr;
  CUIConfig* m_config = nullptr;
  CCloudCmdGroup* m_groups = nullptr;
  ISafeBoxViewHost* m_viewHost = nullptr;
  IGroupDialogHost* m_dialogHost = nullptr;
  CFileListCtrlEx m_list;
  std::unique_ptr<CGroupFilePageSheet> m_sheet;
  int m_page = kPageNone;
  std::wstring m_remoteFolder;  // the folder the page was told to open
  std::wstring m_nameFilter;    // lower-cased; empty: every row shown
  bool m_filterSubstring = false;
  // IOpenFileServices (the open-file box's view of the group manager).
  void AddNotifyWindow(HWND window) override { m_openFileWindow = window; }
  void RemoveNotifyWindow(HWND window) override {
    if (m_openFileWindow == window) m_openFileWindow = nullptr;
  }
  bool StartDownload(const std::wstring& localPath, bool safeBox) override;
  std::wstring LocalPathOf(const std::wstring& cloudPath, bool safeBox) override;
  std::wstring ErrorText(int code) override;
  void StartQueuedTransfers(const std::wstring& firstLocalPath, bool safeBox) override;
  void OpenLocalFile(const std::wstring& localPath, const std::wstring& verb) override;

  IFileOperatePrompt* m_prompt = nullptr;
  ModalDialogHolder m_transferDialog;
  // The rows selected when the user asked to collect them, kept across the folder picker.
  std::vector<std::wstring> m_collectKeys;
  HWND m_openFileWindow = nullptr;
  bool m_viewingPictures = false;  // the picture viewer runs (ShowPictures)
  std::vector<std::wstring> m_openWith;  // the command lines of the last open-with sub-menu
  IDataObject* m_clipboardData = nullptr;
  std::vector<std::shared_ptr<class GroupCopyHost>> m_copyHosts;
  std::shared_ptr<class GroupThumbRelay> m_thumbRelay;
  std::set<std::wstring> m_thumbsAsked;  // lower-cased keys whose thumbnail was asked for
  std::map<std::wstring, std::wstring> m_thumbRows;  // lower-cased key -> key of rows showing one
  std::wstring m_statusKey;  // lower-cased key of the row the status bar shows alone ("" for none)
};

}  // namespace skydesk
