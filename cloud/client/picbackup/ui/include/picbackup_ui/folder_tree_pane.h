// CViewPictureBackupLeftPane: the folder tree column of the picture backup window
// ("picture_bakcup\skin_leftpane.xml": the group "grpMainView", the tree "treeDirList" and
// the menu button "Menu"). Its tree view, CViewPictureBackupLeftPaneInner2, shows the
// manager's folder tree: three top nodes, then every folder with found pictures down to
// its root, each "name (count)".
//
//   "照片 (n)"      tag 1, empty path    photos with camera data
//   "大图 (n)"      tag 2, empty path    large pictures without camera data
//   "所有图片 (n)"  tag 0, empty path    the root node
//     "D: (n)"      tag 0, "D:"          each prefix of a folder key has a node
//       "x (n)"     tag 0, "D:/x"        siblings in natural order of their lowered keys
//
// Clicking a node (or Enter on it) posts WM_PICBACKUP_FOLDER_FILTER to the window with the
// number of a FolderFilterPath (the node's path) handed to PostedRecords, which the window
// takes back, and the tag as the kind. A
// right click on a folder offers "忽略此文件夹" (enabled while the manager is idle).
//
// The view follows the manager: a scan start empties the tree, the scan's folders are
// added as they come, the loaded list rebuilds it, an ignored folder goes at once (its
// ancestors' counts drop by its count) and the refresh after it makes every count exact.
// The first folder makes the top nodes and asks the window (through the pane) to show the
// tree column. User-interface thread only; rebuilds asked by notifications are sent to the
// view's own window, so they are done when the notification returns.
#pragma once
#include <string>
#include <vector>

#include "albums/view_base.h"
#include "foundation/posted_records.h"
#include "lists/explorer_element.h"
#include "picbackup/picture_backup_manager.h"
#include "picbackup_ui/child_pane.h"

class CUITree;
class CUITreeElement;

namespace picbackup_ui {

// The folder a node's filter names.
struct FolderFilterPath {
  std::wstring path;
};

inline constexpr UINT WM_PICBACKUP_FOLDER_FILTER = WM_USER + 3104;   // 4128, to the window: a FolderFilterPath
inline constexpr UINT WM_PICBACKUP_PLACE_SPLITTER = WM_USER + 3105;  // 4129, to the window
inline constexpr UINT kMsgTreeRebuild = WM_USER + 3001;              // 4025, the view: wParam the kind
inline constexpr UINT kMsgPaneRelayout = WM_USER + 3005;             // 4029, the view to the pane
inline constexpr UINT kMsgMenuCommand = WM_USER + 1141;              // 2165: wParam the command
inline constexpr UINT kMsgContextMenu = WM_USER + 1139;              // 2163: wParam window, lParam point
inline constexpr const wchar_t* kLeftPaneSkin = L"picture_bakcup\\skin_leftpane.xml";
inline constexpr int kMenuIdIgnoreFolder = 5;

// Kinds of Rebuild.
enum TreeRebuildKind : int { kRebuildFirst = 1, kRebuildLoaded = 2, kRebuildAfterIgnore = 3 };
// Tags of the nodes (the kind the picture list filters by).
enum FolderNodeTag : int { kNodeAll = 0, kNodePhotos = 1, kNodeLarge = 2 };

// "name (count)".
CString FolderNodeText(const std::wstring& name, int count);
// The natural order of two folder keys lowered in A-Z (<0, 0, >0).
int CompareFolderKeys(const std::wstring& a, const std::wstring& b);

class CViewPictureBackupLeftPaneInner2 : public skydesk::IViewBase, public picbackup::CPictureBackupNotify {
 public:
  explicit CViewPictureBackupLeftPaneInner2(picbackup::CPictureBackupManager& manager);
  ~CViewPictureBackupLeftPaneInner2() override;

  // The pane's tree, before Create.
  void SetTree(CUITree* tree) { m_tree = tree; }
  CUITree* Tree() const { return m_tree; }

  // ---- the view base ----
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Listens to the manager and builds the tree from what it knows; no loader, no list.
  int Create(const RECT& rect, HWND parent, skydesk::IMainWnd* owner) override;
  void Destroy() override;
  void ApplySkin() override;
  // point: in the pane's client coordinates.
  void OnContextMenu(HWND window, POINT point) override;
  void OnCommand(int id, LPARAM lParam) override;

  // ---- the tree ----
  void Layout();
  // Nodes for every prefix of the folder's key; false when the key splits into nothing or
  // a node cannot be made.
  bool AddFolder(const picbackup::PIC_DIR_INFO& record);
  // An ignored folder's node goes; its ancestors' counts drop by its count.
  void RemoveFolder(const std::wstring& path);
  void Clear();
  void RequestHostLayout();
  void Rebuild(int kind);
  void RefreshNode(CUITreeElement* node);
  void IgnoreCurrentFolder();

  bool HasTopNodes() const;
  CUIExplorerElementEx* RootNode() const { return m_root; }
  // The node of a folder key below the root node (null when none).
  CUIExplorerElementEx* FindNode(const std::wstring& path);
  // The top node of a tag.
  CUIExplorerElementEx* TopNode(int tag) const;
  const std::wstring& CurrentPath() const { return m_currentPath; }

  // ---- the manager ----
  void OnPictureLoaded(int phase) override;
  void OnPictureFolderChanged(const std::set<picbackup::PIC_DIR_INFO*>& folders) override;
  void OnPictureScanState(int state, uint64_t found, int elapsedMs, const std::wstring& folder) override;
  void OnPictureHideChanged(int code, int folders, const std::vector<std::wstring>& items) override;

 private:
  void AddFolderRecursive(const picbackup::PIC_DIR_INFO& record);
  void EnsureTopNodes();
  void UpdateTopCounts();
  CUIExplorerElementEx* FindChild(CUITreeElement* parent, const std::wstring& path);
  CUIExplorerElementEx* CreateChild(CUITreeElement* parent, const std::wstring& path);
  std::vector<CUIExplorerElementEx*> Children(CUITreeElement* parent) const;
  // The folder's name in the tree ("所有图片" for the top record).
  std::wstring DisplayName(const std::wstring& path) const;
  CString NodeText(const std::wstring& path);
  bool SplitKey(const std::wstring& path, std::vector<std::wstring>& chain) const;
  void RemoveNode(CUITreeElement* node);
  void Repaint();
  void SendToSelf(int kind);

  picbackup::CPictureBackupManager& m_manager;
  CUITree* m_tree = nullptr;
  CUIExplorerElementEx* m_root = nullptr;
  std::wstring m_currentPath;
  bool m_listening = false;
};

class CViewPictureBackupLeftPane : public CPictureBackupChildDialog, public skydesk::IMainWnd {
 public:
  explicit CViewPictureBackupLeftPane(picbackup::CPictureBackupManager& manager);
  ~CViewPictureBackupLeftPane() override;

  // Creates the child dialog over rc under the picture backup window; false without a skin.
  bool Create(const RECT& rc, HWND parent, skydesk::IMainWnd* host);
  // Onto the host's group 2 ("grpLeftPane"), else the parent's client area.
  void FitToGroup();
  // The tree view's window exists and the tree has its top nodes.
  bool HasFolders() const;
  // The wheel over the tree scrolls it and F5 is taken; false for anything else.
  BOOL PreTranslateMessage(MSG* msg);

  bool OnInitDialog() override;
  bool ReloadSkin() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

  // IMainWnd for the tree view: group 3 is "grpMainView".
  CUIControl* GetViewGroup() override { return GetGroup(skydesk::kGroupMainView); }
  CUIControl* GetGroup(int kind) override;
  CUIMenuButton* GetMenuButton(bool rightClick) override;
  void OnGroupModeChanged(int) override {}

  CViewPictureBackupLeftPaneInner2& View() { return *m_view; }
  // A node was activated: the filter request to the parent.
  void OnNodeActivated(CUITreeElement* node);

 private:
  void InitControls();

  skydesk::IMainWnd* m_host = nullptr;
  std::shared_ptr<CViewPictureBackupLeftPaneInner2> m_view;
};

}  // namespace picbackup_ui
