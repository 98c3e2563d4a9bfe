// CDlgSafeBoxDir: the modal picker of a safe-box folder, the target of a move inside the safe
// box. Its tree shows "文件保险箱" and below it the folders the manager lists; a folder's
// sub-folders are asked for (ListSubfolders, answered by WM_SAFEBOX_SUBFOLDERS) when it
// is shown, and inserted when it is first expanded. The folders being moved, and everything
// below them, are left out, so nothing can be moved into itself.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dialogs/com_skin_dialog.h"
#include "safebox/safebox_view_common.h"

class CUITree;
class CUITreeElement;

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

  // The tree's items: the root, then by remote path.
  CUITreeElement* RootItem() const { return m_hRoot; }
  CUITreeElement* ItemOf(const std::wstring& path) const;
  // Selects the item of a remote path (as a click on it would).
  bool SelectPath(const std::wstring& path);
  // Expands an item (as a click on its arrow would): its children are inserted once.
  void ExpandPath(const std::wstring& path);
  // 1 or 0 once the item's sub-folders are known, -1 before.
  int HasChildren(const std::wstring& path) const;

 protected:
  void OnDestroy() override;

 private:
  CUITree* Tree();
  int InsertRoot();
  CUITreeElement* InsertItem(const std::wstring& path, const std::wstring& text, CUITreeElement* parent);
  void RequestChildren(CUITreeElement* item);
  void OnSubFolders(WPARAM item, std::vector<std::wstring>* folders);
  void OnItemExpanding(CUITreeElement* item);
  std::vector<std::wstring> RemoveMovedPaths(const std::vector<std::wstring>& paths) const;

  CUITreeElement* m_hRoot = nullptr;
  std::wstring m_strSrcFolder;
  std::vector<std::wstring> m_movedPaths;
  std::wstring m_strSelected;
  int m_bClosing = 0;
  int m_nOperation = 0;
  std::vector<std::wstring> m_knownFolders;
  std::set<CUITreeElement*> m_requested;
  std::set<CUITreeElement*> m_expanded;
  std::map<CUITreeElement*, int> m_hasChildren;
  std::map<CUITreeElement*, std::wstring> m_paths;  // each item's remote path
  std::vector<CUITreeElement*> m_items;  // the manager's caller value is the index here + 1
  CCloudSafeBoxMgr& m_manager;
  ISafeBoxViewHost* m_pHost;
};

}  // namespace skydesk
