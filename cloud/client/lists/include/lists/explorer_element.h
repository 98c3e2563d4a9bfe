// CUIExplorerElement: an item of the folder trees built on the framework's tree, standing
// for one folder of the user's cloud space by its path relative to the cloud root. Asked
// to refresh, it lists the folders of its path in the mirror's local catalogue and makes
// its children match them in path order (kept children stay the same objects, so the
// tree neither flickers nor loses its selection). CUIExplorerElementEx is the same item
// with a text its owner sets, which never fills children by itself.
//
// The catalogue is reached through IExplorerCatalogue; the file view serves it from the
// engine binding (BindingExplorerCatalogue, netdisk/explorer_catalogue.h).
#pragma once
#include <string>
#include <vector>

#include "ui/tree_ctrl.h"

class IExplorerCatalogue {
 public:
  // The local cache root of the user's cloud mirror.
  virtual std::wstring GetDiskRoot() = 0;
  // The full paths of the folders directly inside fullPath; false when it cannot be listed.
  virtual bool ListFolders(const std::wstring& fullPath, std::vector<std::wstring>* folders) = 0;

 protected:
  ~IExplorerCatalogue() = default;
};

class IUIExplorerElement {
 public:
  virtual void SetPath(const std::wstring& path) = 0;
  virtual std::wstring GetPath() const = 0;
  // text: what the item shows; tooltip: null for the text itself.
  virtual void SetTexts(LPCWSTR text, LPCWSTR tooltip) = 0;
  // Fills the children; true when the item has children afterwards.
  virtual bool Refresh() = 0;

 protected:
  ~IUIExplorerElement() = default;
};

class CUIExplorerElement : public CUITreeElement, public IUIExplorerElement {
 public:
  explicit CUIExplorerElement(IExplorerCatalogue* catalogue = nullptr);

  // Selection off: selecting still reports the item (notification 19), but it never
  // becomes the tree's selected item.
  void DisableSelection() { m_selectable = false; }
  bool IsSelectable() const { return m_selectable; }
  void SetCatalogue(IExplorerCatalogue* catalogue) { m_catalogue = catalogue; }
  // An item of the empty path lists the cloud root only as the tree's first item, unless
  // it is marked as the root's item (a tree whose root stands below other entries).
  void SetRootItem(bool root) { m_rootItem = root; }

  // IUIExplorerElement
  void SetPath(const std::wstring& path) override;
  std::wstring GetPath() const override { return m_path; }
  void SetTexts(LPCWSTR, LPCWSTR) override {}
  bool Refresh() override;

  // Tree item and control.
  bool Select(bool select, bool notify) override;
  LPVOID GetInterface(LPCWSTR name) override;
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"UIExplorerElement"; }

  // The last component of a relative path ("\" and "/" both separate).
  static std::wstring LastComponent(const std::wstring& path);

 protected:
  // The control name of an item of path: ">" joined with the path.
  void SetNameFromPath();
  CUITree* OwnerTree() const;

  std::wstring m_path;  // relative to the cloud root
  bool m_selectable = true;
  bool m_rootItem = false;
  IExplorerCatalogue* m_catalogue = nullptr;
};

class CUIExplorerElementEx : public CUIExplorerElement {
 public:
  using CUIExplorerElement::CUIExplorerElement;
  void SetPath(const std::wstring& path) override;
  void SetTexts(LPCWSTR text, LPCWSTR tooltip) override;
  bool Refresh() override { return false; }
};
