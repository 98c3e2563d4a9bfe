// The folder-tree item.
#include "lists/explorer_element.h"

#include <cwchar>
#include <map>
#include <string>

#include "foundation/path_util.h"
#include "ui/paint_manager.h"
#include "win/text.h"

namespace {

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring Trim(const std::wstring& path) {
  size_t a = 0, b = path.size();
  while (a < b && IsSeparator(path[a])) ++a;
  while (b > a && IsSeparator(path[b - 1])) --b;
  return path.substr(a, b - a);
}

}  // namespace

// ---- CUIExplorerElement ----

CUIExplorerElement::CUIExplorerElement(IExplorerCatalogue* catalogue) : m_catalogue(catalogue) {}

std::wstring CUIExplorerElement::LastComponent(const std::wstring& path) {
  const std::wstring trimmed = Trim(path);
  size_t cut = trimmed.size();
  while (cut > 0 && !IsSeparator(trimmed[cut - 1])) --cut;
  return trimmed.substr(cut);
}

void CUIExplorerElement::SetNameFromPath() {
  SetName(CombinePath(CString(L">"), CString(m_path.c_str())).GetString());
}

void CUIExplorerElement::SetPath(const std::wstring& path) {
  m_path = Trim(path);
  const std::wstring name = LastComponent(m_path);
  CUITreeElement::SetText(name.c_str());
  SetToolTip(name.c_str());
  SetNameFromPath();
}

CUITree* CUIExplorerElement::OwnerTree() const {
  return dynamic_cast<CUITree*>(const_cast<CUIExplorerElement*>(this)->GetOwner());
}

LPVOID CUIExplorerElement::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"ExplorerItem") == 0) return static_cast<IUIExplorerElement*>(this);
  return CUITreeElement::GetInterface(name);
}

bool CUIExplorerElement::Select(bool select, bool notify) {
  if (m_selectable && !CUITreeElement::Select(select, notify)) return false;
  if (select && notify) {
    if (CUIPaintManager* manager = GetManager()) manager->SendNotify(this, NotifyItemArrow);
    Invalidate();
  }
  return true;
}

void CUIExplorerElement::DoEvent(TEventUI& event) {
  if (event.Type == EventSetCursor) {
    const RECT arrow = GetArrowRect();
    SetCursor(LoadCursorW(nullptr, PtInRect(&arrow, event.ptMouse) ? IDC_HAND : IDC_ARROW));
    return;
  }
  if (event.Type == EventKeyDown && event.chKey == VK_RETURN) {
    if (CUIPaintManager* manager = GetManager()) manager->SendNotify(this, NotifyItemArrow);
    Invalidate();
    return;
  }
  CUITreeElement::DoEvent(event);
}

bool CUIExplorerElement::Refresh() {
  CUITree* tree = OwnerTree();
  if (tree == nullptr || m_catalogue == nullptr) return false;
  CUITreeElement* first = tree->GetFirstItem();
  if (first == nullptr) return false;
  if (m_path.empty() && first != this && !m_rootItem) return false;

  std::wstring root = m_catalogue->GetDiskRoot();
  while (root.size() > 1 && IsSeparator(root.back())) root.pop_back();
  const std::wstring full =
      m_path.empty() ? root : std::wstring(CombinePath(CString(root.c_str()), CString(m_path.c_str())).GetString());
  std::vector<std::wstring> folders;
  if (!m_catalogue->ListFolders(full, &folders)) return false;

  // Folders by relative path, in the order of their narrow form; hidden ones are left out.
  struct Entry {
    std::wstring relative;
    CUIExplorerElement* child = nullptr;
  };
  std::map<std::string, Entry> wanted;
  for (const std::wstring& folder : folders) {
    if (folder.size() <= root.size() + 1) continue;
    const std::wstring relative = folder.substr(root.size() + 1);
    const std::wstring name = LastComponent(relative);
    if (name.empty() || name[0] == L'.') continue;
    wanted.emplace(win::WideToUtf8(relative), Entry{relative, nullptr});
  }

  // Keep the children still there; remove those whose folder went.
  std::vector<CUITreeElement*> gone;
  for (CUITreeElement* child = tree->GetFirstChild(this); child != nullptr; child = tree->GetNextSibling(child, true)) {
    auto* item = static_cast<IUIExplorerElement*>(child->GetInterface(L"ExplorerItem"));
    if (item == nullptr) continue;
    auto it = wanted.find(win::WideToUtf8(item->GetPath()));
    if (it != wanted.end() && it->second.child == nullptr) it->second.child = static_cast<CUIExplorerElement*>(item);
    else gone.push_back(child);
  }
  for (CUITreeElement* child : gone) tree->RemoveItem(child);

  // New folders go after the last kept child before them, so the children stay in order.
  CUITreeElement* anchor = nullptr;
  for (auto& [key, entry] : wanted) {
    if (entry.child != nullptr) {
      anchor = entry.child;
      continue;
    }
    auto* item = new CUIExplorerElement(m_catalogue);
    CUITreeElement* next = anchor != nullptr ? tree->GetNextSibling(anchor, true) : tree->GetFirstChild(this);
    if (next != nullptr) tree->InsertItemBefore(item, this, next, RowHeight());
    else tree->AddItem(item, this, RowHeight());
    item->SetPath(entry.relative);
    anchor = item;
  }

  const bool hasChildren = tree->GetFirstChild(this) != nullptr;
  if (hasChildren || HasChildrenFlag()) {
    if (first == this || m_rootItem) Expand(true);
  } else {
    Expand(false);
  }
  return hasChildren;
}

// ---- CUIExplorerElementEx ----

void CUIExplorerElementEx::SetPath(const std::wstring& path) {
  m_path = path;
  SetNameFromPath();
}

void CUIExplorerElementEx::SetTexts(LPCWSTR text, LPCWSTR tooltip) {
  CUITreeElement::SetText(text != nullptr ? text : L"");
  SetToolTip(tooltip != nullptr ? tooltip : (text != nullptr ? text : L""));
}
