// The right-click menus of the three file views (net disk, shared group, safe box).
//
// One FileMenuBuilder per view fills the view's skinned pop-up menu (CUIMenuButton) for the
// current selection and folder: which items appear, which are disabled or ticked and which
// carry icons. A click comes back to the view as a command with the item's id (the table
// below); the same id always means the same command in every view.
//
// What a menu needs to know of the client (item records, the engine's status, the view
// path's kind, group roles, the safe box's remote paths, the transfer switch, the folder's
// sort order and icon size) comes through FileMenuContext, so the menus can be checked
// without an engine; BindingFileMenuContext answers from the engine binding, the group and
// safe-box managers and the application.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "shell/shell_menus.h"
#include "ui/ui_image.h"
#include "win/types.h"

class CUIMenuButton;
class CUISubMenu;
class CUIConfig;

// The command ids of the file menus.
enum FileMenuCommand : int {
  kFileMenuSortName = 10004,
  kFileMenuSortDate = 10005,
  kFileMenuSortType = 10006,
  kFileMenuSortSize = 10007,
  kFileMenuSortLocation = 10008,
  kFileMenuSortSharer = 10009,
  kFileMenuSortHeat = 10010,
  kFileMenuNewFolder = 10012,
  kFileMenuViewDetail = 10013,
  kFileMenuViewMedium = 10014,
  kFileMenuViewLarge = 10015,
  kFileMenuViewHuge = 10016,
  kFileMenuDelete = 10018,
  kFileMenuOpen = 10020,
  kFileMenuCopy = 10021,
  kFileMenuCut = 10022,
  kFileMenuPaste = 10023,
  kFileMenuRename = 10024,
  kFileMenuUpload = 10025,
  kFileMenuCancelTransfer = 10026,
  kFileMenuRetryTransfers = 10027,
  kFileMenuRefresh = 10028,
  kFileMenuProperties = 10029,
  kFileMenuHistoryVersions = 10030,
  kFileMenuOpenLocation = 10031,
  kFileMenuShare = 10033,
  kFileMenuShowShare = 10034,
  kFileMenuCancelShare = 10035,
  kFileMenuDownloadTo = 10037,
  kFileMenuDownloadDesktop = 10038,
  kFileMenuDownloadCache = 10039,
  kFileMenuPrioritize = 10040,
  kFileMenuToSafeBox = 10041,
  kFileMenuGroupUpload = 11000,
  kFileMenuGroupNewFolder = 11001,
  kFileMenuGroupDownloadTo = 11002,
  kFileMenuGroupDownloadDesktop = 11003,
  kFileMenuSaveToDisk = 11004,  // group: save into the cloud disk; safe box: move out
  kFileMenuImportFromDisk = 11005,
  kFileMenuRemoveMember = 11006,
  kFileMenuRemoveMemberAndFiles = 11007,
  kFileMenuSafeBoxMove = 11010,
  kFileMenuMoveTo = 11011,
  kFileMenuOpenWithParent = 11012,
  kFileMenuDownloadParent = 11013,
  kFileMenuViewParent = 11014,
  kFileMenuSortParent = 11015,
  kFileMenuNewParent = 11016,
  kFileMenuSeparator = 11017,
  kFileMenuFirstNewFile = 16000,  // + index of the ShellNew entry, at most 100
  kFileMenuFirstOpenWith = 17000,  // + index of the program, at most 100
  kFileMenuChooseProgram = 17101,
};
constexpr int kFileMenuListLimit = 100;

// Icon keys of the menus (a numbering of their own).
enum FileMenuIcon : int {
  kIconShareLink = 10001,
  kIconFolder = 10002,
  kIconDesktop = 10003,
  kIconDownToCache = 10004,
};

// What the menus ask of the client.
class FileMenuContext {
 public:
  virtual ~FileMenuContext() = default;
  // The item's record; false when the engine does not know the path.
  virtual bool GetFileInfo(const std::wstring& path, desk::FileItemRecord& out) = 0;
  virtual desk::SyncStatusRecord GetSyncStatus() = 0;
  // One click line for the usage statistics ("{ver}" and the others are filled in later).
  virtual void SendStat(const std::wstring& line) = 0;
  // The engine binding's current view path.
  virtual std::wstring GetViewPath() = 0;
  virtual bool IsVirtualPath(const std::wstring& path) { return desk::IsCategoryOrVirtualPath(path); }
  virtual bool IsSearchResultPath(const std::wstring& path) { return desk::IsSearchResultPath(path); }
  virtual bool IsPhotosFolder(const std::wstring& path) { return desk::IsPhotosFolderName(path); }
  virtual bool IsImageType(const std::wstring& path) = 0;
  // The key under which a net-disk folder's icon size and order are kept.
  virtual std::wstring GetDisplayPath(const std::wstring& path) = 0;
  virtual bool IsGroupPath(const std::wstring& path) = 0;
  virtual bool IsSafeBoxPath(const std::wstring& path) = 0;
  // False while the user has paused the transfers.
  virtual bool IsSyncRunning() = 0;
  // The sort column of the folder the net-disk view shows.
  virtual int GetCurrentFolderOrder() = 0;
  // A folder's icon size (16, 48, 96, 256) and sort column under a key.
  virtual int GetFolderIconSize(const std::wstring& key) = 0;
  virtual int GetFolderOrder(const std::wstring& key) = 0;

  // ---- groups ----
  // The group id of a local group path; empty outside groups.
  virtual std::wstring GroupIdOf(const std::wstring& localPath) = 0;
  virtual int GetMyRole(const std::wstring& gid) = 0;
  virtual bool CanManageItem(const std::wstring& gid, const std::wstring& itemPath) = 0;
  // The key of a group folder's view settings; empty outside groups.
  virtual std::wstring GetGroupFolderKey(const std::wstring& localPath) = 0;

  // ---- safe box ----
  // The cloud path of a local safe-box path; false when it is not one.
  virtual bool SafeBoxRemotePath(const std::wstring& localPath, std::wstring& out) = 0;

  // ---- clipboard (the client's own data, the shell's file list) ----
  // True when the clipboard holds the client's own data; its source folder in `folder`.
  virtual bool HasOwnClipboardData(std::wstring& folder);
  virtual bool IsClipboardCut(HWND window);
  virtual std::vector<std::wstring> ClipboardFiles(HWND window);
  virtual std::vector<std::wstring> OwnClipboardFiles();
};

// The context over the engine binding, the group and safe-box managers and the application
// (the transfer switch and the folder order come from callbacks the application sets).
class BindingFileMenuContext : public FileMenuContext {
 public:
  BindingFileMenuContext(desk::ZErozeimpl& binding, CUIConfig* config);
  std::function<bool()> isSyncRunning;
  std::function<int()> currentFolderOrder;

  bool GetFileInfo(const std::wstring& path, desk::FileItemRecord& out) override;
  desk::SyncStatusRecord GetSyncStatus() override;
  void SendStat(const std::wstring& line) override;
  std::wstring GetViewPath() override;
  bool IsImageType(const std::wstring& path) override;
  std::wstring GetDisplayPath(const std::wstring& path) override;
  bool IsGroupPath(const std::wstring& path) override;
  bool IsSafeBoxPath(const std::wstring& path) override;
  bool IsSyncRunning() override;
  int GetCurrentFolderOrder() override;
  int GetFolderIconSize(const std::wstring& key) override;
  int GetFolderOrder(const std::wstring& key) override;
  std::wstring GroupIdOf(const std::wstring& localPath) override;
  int GetMyRole(const std::wstring& gid) override;
  bool CanManageItem(const std::wstring& gid, const std::wstring& itemPath) override;
  std::wstring GetGroupFolderKey(const std::wstring& localPath) override;
  bool SafeBoxRemotePath(const std::wstring& localPath, std::wstring& out) override;

 private:
  desk::ZErozeimpl& binding_;
  CUIConfig* config_;
};

// An item the group and safe-box views pass: its name or path and whether it is a folder.
struct FileMenuItem {
  std::wstring path;
  bool isFolder = false;
};

class FileMenuBuilder {
 public:
  explicit FileMenuBuilder(FileMenuContext& context);
  ~FileMenuBuilder();
  FileMenuBuilder(const FileMenuBuilder&) = delete;
  FileMenuBuilder& operator=(const FileMenuBuilder&) = delete;

  // The folder the view shows, set before each build.
  void SetFolderPath(const std::wstring& folder) { m_strFolder = folder; }
  const std::wstring& FolderPath() const { return m_strFolder; }
  void SetWindow(HWND window) { m_hWnd = window; }

  // Fill an emptied menu for the selection; an empty one gives the blank-area menu.
  void BuildNetDiskMenu(CUIMenuButton* menu, const std::vector<std::wstring>& paths);
  void BuildNetDiskBlankMenu(CUIMenuButton* menu);
  void BuildGroupMenu(CUIMenuButton* menu, const std::vector<FileMenuItem>& items);
  void BuildGroupBlankMenu(CUIMenuButton* menu);
  void BuildSafeBoxMenu(CUIMenuButton* menu, const std::vector<FileMenuItem>& items);
  void BuildSafeBoxBlankMenu(CUIMenuButton* menu);

  bool CanPasteInto(const std::wstring& target);
  bool CanPasteIntoSafeBox(const std::wstring& target);
  bool CanRetryTransfers();

  // The programs of the open-with list last loaded; false when it is empty.
  bool GetOpenWithHandlers(std::vector<OpenWithApp>& out) const;
  void SetFolderIcon(HBITMAP bitmap) { m_mapIcons[kIconFolder] = bitmap; }
  void SetDesktopIcon(HBITMAP bitmap) { m_mapIcons[kIconDesktop] = bitmap; }
  const std::map<int, HBITMAP>& IconMap() const { return m_mapIcons; }
  // The ShellNew entries of the "新建" submenu (the shell's list unless a test sets them).
  std::function<std::vector<ShellNewItem>()> newMenuItems;
  // The open-with list for an extension (the shell's associations unless a test sets them).
  std::function<std::vector<OpenWithApp>(const std::wstring& extension)> openWithPrograms;

 private:
  // Net-disk pieces.
  void AddSingleNetDiskItems(CUIMenuButton* menu, const std::wstring& path, bool move, bool& downloadAdded);
  void AddMultiNetDiskItems(CUIMenuButton* menu, const std::vector<std::wstring>& paths, bool move,
                            bool& downloadAdded);
  void AddOpenWithMenu(CUIMenuButton* menu, const std::wstring& path);
  void AddViewAndSortSubmenus(CUIMenuButton* menu, const std::wstring& key, int iconSize, int column,
                              const std::vector<std::pair<int, int>>& sortItems);
  void LoadOpenWith(const std::wstring& path);
  void StatClick(int from);

  FileMenuContext& m_context;
  std::wstring m_strFolder;
  std::vector<OpenWithApp> m_openWith;
  std::map<int, HBITMAP> m_mapIcons;
  HWND m_hWnd = nullptr;
};

// Called by each file view once while its window is set up: the share-link and
// down-to-cache pictures of the skin, the folder and desktop icons.
void LoadFileListStateIcons(FileMenuBuilder& builder);

// Menu icons from the process-wide cache, filled on first use; false (an empty picture) when
// there is no bitmap to make one from.
bool GetMenuIcon(TUIImageInfo& out, int id, const std::map<int, HBITMAP>& icons);
bool GetNewMenuItemIcon(TUIImageInfo& out, int index, const std::vector<ShellNewItem>& entries);
bool GetOpenWithItemIcon(TUIImageInfo& out, int index, const std::vector<OpenWithApp>& programs);

// Pastes the clipboard's files into a local folder as the file manager would: copied, or
// moved when they were cut; a name taken in the folder gets " (2)", " (3)"... 1 when every
// file arrived.
int ShellPasteIntoFolder(const std::wstring& folder);

// The menu's text of an item id in the net-disk menus (the first column of the table).
const wchar_t* FileMenuText(int id);
