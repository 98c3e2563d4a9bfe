// CDlgSafeBoxDir: the modal picker of a safe-box folder, the target of a move inside the safe
// box. Its tree (the window layer's "SysTreeView32", control 1015) shows "文件保险箱" and below
// it the folders the manager lists; a folder's sub-folders are asked for (ListSubfolders,
// answered by WM_SAFEBOX_SUBFOLDERS) the first time the tree asks whether it has children
// (TVN_GETDISPINFO), and inserted when it is first expanded (TVN_ITEMEXPANDING). The folders
// being moved, and everything below them, are left out, so nothing can be moved into itself.
// Each item's data is a heap copy of its remote path, freed with the item.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "safebox/safebox_view_common.h"
#include "win/treeview.h"

namespace skydesk {

class CDlgSafeBoxDir : public CComSkinDialog {
 public:
  enum : int { kPrompt = 1001, kOk = 1003, kCancel = 1004, kFrame = 1005, kTree = 1015 };
  static constexpr UINT kTemplateId = 189;

  CDlgSafeBoxDir(HWND parent, CCloudSafeBoxMgr& manager, ISafeBoxViewHost* host = nullptr);
  ~CDlgSafeBoxDir() override;

  // The folder the items move from, the remote paths of the folders among them and the
  // operation value (the move passes 1); 1.
  int Init(const std::wstring& sourceFolder, const std::vector<std::wstring>& movedFolders, int operation);
  std::wstring GetSelectedPath() const { return m_strSelected; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  void OnOK() override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  HWND TreeWindow() const { return m_tree; }
  // The tree's items: the root, then by remote path (null when not in the tree).
  HTREEITEM RootItem() const { return m_hRoot; }
  HTREEITEM ItemOf(const std::wstring& path) const;
  // Selects the item of a remote path (as a click on it would).
  bool SelectPath(const std::wstring& path);
  // Expands an item (as a click on its button would).
  void ExpandPath(const std::wstring& path);
  // 1 or 0 once the item's sub-folders are known, -1 before.
  int HasChildren(const std::wstring& path) const;

 protected:
  void OnDestroy() override;

 private:
  int InsertRoot();
  HTREEITEM InsertItem(const std::wstring& path, const std::wstring& text, HTREEITEM parent);
  std::wstring PathOf(HTREEITEM item) const;
  int OnGetDispInfo(NMTVDISPINFOW& info);
  // Asks the manager for the item's sub-folders, once.
  void RequestChildren(HTREEITEM item);
  void OnSubFolders(WPARAM item, std::unique_ptr<std::vector<std::wstring>> folders);
  void OnItemExpanding(HTREEITEM item);
  std::vector<std::wstring> RemoveMovedPaths(const std::vector<std::wstring>& paths) const;
  void DeleteItem(HTREEITEM item);

  HWND m_tree = nullptr;
  HTREEITEM m_hRoot = nullptr;
  std::wstring m_strSrcFolder;
  std::vector<std::wstring> m_movedPaths;
  std::wstring m_strSelected;
  int m_bClosing = 0;
  int m_nOperation = 0;
  HIMAGELIST m_images = nullptr;
  std::vector<std::wstring> m_knownFolders;
  std::set<HTREEITEM> m_requested;
  std::set<HTREEITEM> m_expanded;
  std::map<HTREEITEM, int> m_hasChildren;
  std::vector<HTREEITEM> m_items;  // the manager's caller value of an item is its index here + 1
  CCloudSafeBoxMgr& m_manager;
  ISafeBoxViewHost* m_pHost;
};

}  // namespace skydesk
