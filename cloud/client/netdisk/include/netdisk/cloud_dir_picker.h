// The cloud folder pickers: modal dialogs with a tree of the cloud space's folders, filled
// branch by branch from the engine's listing of the local mirror the first time a branch
// opens.
//
//   CDlgCloudDir    picks one folder ("move to", the sync-folder setup): OK answers the
//                   selected folder's local path in GetSelectedPath.
//   CDlgCloudDirMu  "自定义排重目录": ticks any number of folders; OK answers the cloud
//                   paths of the topmost ticked folders joined with "|".
//
// Both share CDlgCloudDirBase: the parameters, the tree control (id 1015) with one folder
// image, the lazy filling, the children indicator (asked once per item and cached), the
// right-button filter and the clean-up. Each tree item carries its folder's local path as a
// separately allocated text in its item data, freed when the dialog goes.
//
// Use:
//   CDlgCloudDir dlg(parent);
//   dlg.SetParams(L"我的云盘", binding.GetDiskRoot(), &binding, 1);
//   dlg.SetTitle(L"请选择目标文件夹：");
//   dlg.AddExcludedPaths(sources);
//   if (dlg.DoModal() == IDOK) target = dlg.GetSelectedPath();
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "binding/view_handler.h"
#include "dialogs/com_skin_dialog.h"
#include "win/treeview.h"

namespace desk {
class ZErozeimpl;
}

class CDlgCloudDirBase : public CComSkinDialog {
 public:
  enum : int { kTitle = 1001, kOk = 1003, kCancel = 1004, kFrame = 1005, kTree = 1015 };
  static constexpr UINT kTemplateId = 189;
  static constexpr const wchar_t* kChooseFolder = L"请选择一个文件夹！";

  ~CDlgCloudDirBase() override;

  // rootName is shown for the root, rootPath is its local path; mode is kept (callers pass 1).
  int SetParams(const std::wstring& rootName, const std::wstring& rootPath, desk::ZErozeimpl* engine, int mode);
  void SetTitle(const std::wstring& text) { title = text; }
  const std::wstring& GetTitle() const { return title; }
  // The window's caption (its frame title and window text).
  void SetCaption(const std::wstring& text) { caption = text; }
  // 1 lets the root itself be chosen.
  void SetFlags(int value) { allowRoot = value; }
  std::wstring GetSelectedPath() const { return selectedPath; }

  HWND GetTree() const { return tree; }
  HTREEITEM GetRootItem() const { return rootItem; }
  // The local path an item carries (empty for none).
  std::wstring PathOf(HTREEITEM item) const;
  // The item whose path is exactly path among the items listed so far; null when none.
  HTREEITEM FindItem(const std::wstring& path) const;
  // How often the engine was asked for a children indicator (the answers are cached).
  int GetChildrenQueries() const { return childrenQueries; }

  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(const MSG* msg) override;
  // Enter and Esc in the tree press the default buttons, also in the picker's modal run.
  bool TakeModalKey(const MSG& msg) override;
  void Notify(TNotifyUI& msg) override;
  void InitFrameSkin() override;
  void OnOK() override { OnOkButton(); }

 protected:
  CDlgCloudDirBase(HWND parent);

  // The frame base, the tree control and its image list (the tree's place is set apart).
  void CreateTreeControl(const RECT& place);
  // Inserts an item last under parent (null: at the top) with the label, the path and its
  // children count left to the indicator.
  virtual HTREEITEM InsertItem(HTREEITEM parent, const std::wstring& label, const std::wstring& path);
  // TVN_ITEMEXPANDINGW: lists the item's folders the first time.
  void OnItemExpanding(HTREEITEM item);
  // One listed folder was inserted (the single picker selects the initial folder here).
  virtual void OnFolderInserted(HTREEITEM item, const std::wstring& path) {
    (void)item;
    (void)path;
  }
  // The children indicator of an item (TVN_GETDISPINFOW with TVIF_CHILDREN).
  int ChildrenOf(HTREEITEM item);
  // NM_CLICK in the tree.
  virtual void OnTreeClick() { selectionValid = 1; }
  virtual void OnOkButton() = 0;
  // The warnings go through here (the skinned message box, "Vexa云盘", warning icon).
  virtual void ShowWarning(const std::wstring& text);
  void OnDestroy() override;
  void DeleteSubtree(HTREEITEM item);

  // Members in the order the pickers share.
  desk::ZErozeimpl* engine = nullptr;
  HWND tree = nullptr;
  HTREEITEM rootItem = nullptr;
  std::wstring rootName, rootPath;
  std::wstring selectedPath;
  int destroying = 0;
  int mode = 0;
  HIMAGELIST imageList = nullptr;
  std::vector<desk::FileItemRecord> entries;
  std::set<HTREEITEM> expandedItems;
  std::map<HTREEITEM, int> childrenCache;
  std::wstring title;
  std::wstring caption = L"选择云盘文件夹";
  std::wstring rootMessage;
  int allowRoot = 0;
  int checkAllChildren = 1;
  std::set<std::wstring> excludedPaths;  // lower-cased
  int selectionValid = 1;
  std::wstring initialPath;

 private:
  int childrenQueries = 0;
};

class CDlgCloudDir : public CDlgCloudDirBase {
 public:
  explicit CDlgCloudDir(HWND parent = nullptr) : CDlgCloudDirBase(parent) {}
  LPCWSTR GetWindowClassName() const override { return L"skydesk_DLG_CLOUD_DIR"; }

  void SetRootMessage(const std::wstring& text) { rootMessage = text; }
  // 0: only the root asks the engine for sub-folders (only the root can be opened).
  void SetCheckAllChildren(int value) { checkAllChildren = value; }
  // 0: OK only says "请选择一个文件夹！" until the user clicks in the tree.
  void SetSelectionValid(int value) { selectionValid = value; }
  void AddExcludedPaths(const std::vector<std::wstring>& paths);
  // The folder to open at; the root when empty.
  void SetInitialPath(const std::wstring& path);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitControlTexts() override;

 protected:
  void OnFolderInserted(HTREEITEM item, const std::wstring& path) override;
  void OnOkButton() override;

 private:
  void FillTree();
};

class CDlgCloudDirMu : public CDlgCloudDirBase {
 public:
  static constexpr const wchar_t* kCaption = L"自定义排重目录";
  static constexpr int kClose = 8003;
  // A ticked folder whose path holds the separator of the answer; its name follows.
  static constexpr const wchar_t* kSeparatorInName = L"文件夹名称中含有“|”，不能作为排重目录：";

  explicit CDlgCloudDirMu(HWND parent = nullptr) : CDlgCloudDirBase(parent) {}
  LPCWSTR GetWindowClassName() const override { return L"skydesk_DLG_CLOUD_DIR_MU"; }

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitControlTexts() override;
  const std::vector<std::wstring>& GetChosenFolders() const { return chosenFolders; }

 protected:
  HTREEITEM InsertItem(HTREEITEM parent, const std::wstring& label, const std::wstring& path) override;
  void OnTreeClick() override;
  void OnOkButton() override;

 private:
  void SetSubtreeCheck(HTREEITEM item, bool ticked);
  void CollectTicked(HTREEITEM first, std::vector<std::wstring>& out);

  std::vector<std::wstring> chosenFolders;
};
