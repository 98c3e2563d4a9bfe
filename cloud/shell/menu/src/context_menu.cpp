// skyshell's context-menu handler.
#include "shell/context_menu.h"

#include <algorithm>
#include <cwctype>
#include <mutex>

#include "shell/handover.h"
#include "win/error.h"
#include "win/menu.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/user.h"

namespace shell {

namespace {

enum ItemKey { kItemRoot = 2, kItemSave = 3, kItemShare = 4 };

std::mutex g_folderMu;
std::wstring g_moduleFolder;

std::wstring ModuleFolder() {
  std::lock_guard<std::mutex> lock(g_folderMu);
  return g_moduleFolder;
}

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

bool InsertSeparator(HMENU menu, UINT position) {
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE;
  info.fType = MFT_SEPARATOR;
  return InsertMenuItemW(menu, position, TRUE, &info) != FALSE;
}

// Copies text into a buffer of `capacity` units; the insufficient-buffer error when cut.
template <typename C>
HRESULT CopyOut(const std::basic_string<C>& text, C* buffer, UINT capacity) {
  if (buffer == nullptr || capacity == 0) return E_INVALIDARG;
  const size_t n = std::min<size_t>(text.size(), capacity - 1);
  std::copy_n(text.data(), n, buffer);
  buffer[n] = 0;
  return n < text.size() ? HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER) : S_OK;
}

}  // namespace

HBITMAP LoadMenuBitmap(int id) { return ArtBitmap(FindArtIn(kMenuArt, kMenuArtCount, id)); }

bool IsSyncClientRunning() {
  return FindWindowW(kMessageCenterClass, nullptr) != nullptr && FindWindowW(kCloudBarClass, nullptr) != nullptr;
}

bool MenuHasCloudItems(HMENU menu) {
  const std::wstring texts[] = {Lower(kMenuRootText), Lower(kMenuSaveText), Lower(kMenuShareText)};
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[513] = {};
    if (GetMenuStringW(menu, static_cast<UINT>(i), text, 513, MF_BYPOSITION) <= 0) continue;
    if (std::find(std::begin(texts), std::end(texts), Lower(text)) != std::end(texts)) return true;
  }
  return false;
}

void CShellContextMenu::SetModuleFolder(const std::wstring& folder) {
  std::lock_guard<std::mutex> lock(g_folderMu);
  g_moduleFolder = folder;
}

CShellContextMenu::CShellContextMenu() {
  // This platform is one of the later systems: their 16 x 16 bitmaps.
  constexpr bool later = true;
  m_items[kItemRoot] = {kMenuRootText, LoadMenuBitmap(later ? IDB_MENU_ROOT : IDB_MENU_ROOT_SMALL)};
  m_items[kItemSave] = {kMenuSaveText, LoadMenuBitmap(later ? IDB_MENU_SAVE : IDB_MENU_SAVE_SMALL)};
  m_items[kItemShare] = {kMenuShareText, LoadMenuBitmap(later ? IDB_MENU_SHARE : IDB_MENU_SHARE_SMALL)};
}

CShellContextMenu::~CShellContextMenu() {
  for (auto& [key, item] : m_items)
    if (item.bitmap) DeleteObject(item.bitmap);
  m_items.clear();
  m_commands.clear();
}

// An enabled entry with its text and its bitmap in the check-mark place for both states.
bool CShellContextMenu::InsertItem(HMENU menu, UINT position, int key, UINT id, HMENU submenu) const {
  const Item& item = m_items.at(key);
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_CHECKMARKS | (submenu ? MIIM_SUBMENU : 0);
  info.fState = MFS_ENABLED;
  info.wID = id;
  info.hSubMenu = submenu;
  info.hbmpChecked = info.hbmpUnchecked = item.bitmap;
  info.dwTypeData = const_cast<LPWSTR>(item.text);
  return InsertMenuItemW(menu, position, TRUE, &info) != FALSE;
}

HRESULT CShellContextMenu::InternalQueryInterface(REFIID iid, void** out) {
  return com::QueryInterfaces(iid, out, com::Iface<IShellContextMenu>(this, IID_IShellContextMenu),
                              com::Iface<IShellContextMenu>(this, IID_IDispatch),
                              com::Iface<IShellExtInit>(this, IID_IShellExtInit),
                              com::Iface<IContextMenu>(this, IID_IContextMenu));
}

HRESULT CShellContextMenu::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CShellContextMenu::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY) {
  if (IsSyncClientRunning()) return E_INVALIDARG;
  std::wstring program;
  if (!data || !FindClientExe(ModuleFolder(), program)) return E_INVALIDARG;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return E_INVALIDARG;
  const bool ok = medium.tymed == TYMED_HGLOBAL && ReadSelection(static_cast<HDROP>(medium.hGlobal));
  ReleaseStgMedium(&medium);
  return ok ? S_OK : E_INVALIDARG;
}

bool CShellContextMenu::ReadSelection(HDROP drop) {
  m_paths.clear();
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring path(length + 1, L'\0');
    DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(length);
    // A root in the selection shows no menu at all.
    if (path.empty() || PathIsRootW(path.c_str())) {
      m_paths.clear();
      return false;
    }
    m_paths.push_back(std::move(path));
  }
  return true;
}

HRESULT CShellContextMenu::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) {
  if (flags & (CMF_DEFAULTONLY | CMF_VERBSONLY)) return MAKE_HRESULT(0, 0, 0);
  if (!menu || MenuHasCloudItems(menu)) return MAKE_HRESULT(0, 0, 0);
  if (lastId < firstId || lastId - firstId < 1) return MAKE_HRESULT(0, 0, 0);  // no room for two identifiers
  HMENU submenu = CreatePopupMenu();
  if (!submenu) return E_FAIL;
  m_commands.clear();
  InsertItem(submenu, 0, kItemSave, firstId + 0, nullptr);
  m_commands[0] = kItemSave;
  InsertItem(submenu, 1, kItemShare, firstId + 1, nullptr);
  m_commands[1] = kItemShare;
  InsertSeparator(menu, index);
  InsertItem(menu, index + 1, kItemRoot, kItemRoot, submenu);
  InsertSeparator(menu, index + 2);
  return MAKE_HRESULT(0, 0, 2);
}

HRESULT CShellContextMenu::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
  if (!info) return E_INVALIDARG;
  int share = -1;
  if (!IsCommandOffset(info->lpVerb)) {
    const std::wstring verb = Lower(win::Utf8ToWide(info->lpVerb));
    if (verb == Lower(kMenuSaveText)) share = 0;
    else if (verb == Lower(kMenuShareText)) share = 1;
  } else {
    auto it = m_commands.find(LOWORD(reinterpret_cast<ULONG_PTR>(info->lpVerb)));
    if (it != m_commands.end()) share = it->second == kItemShare ? 1 : 0;
  }
  if (share < 0) return E_INVALIDARG;
  return ForwardToClient(m_paths, share, ModuleFolder());
}

HRESULT CShellContextMenu::GetCommandString(UINT_PTR command, UINT type, UINT*, LPSTR buffer, UINT capacity) {
  auto it = m_commands.find(static_cast<UINT>(command));
  if (command > m_commands.size() || it == m_commands.end()) return E_INVALIDARG;
  const std::wstring text = m_items.at(it->second).text;
  switch (type) {
    case GCS_VERBA:
    case GCS_HELPTEXTA: return CopyOut(win::WideToUtf8(text), buffer, capacity);
    case GCS_VERBW:
    case GCS_HELPTEXTW: return CopyOut(text, reinterpret_cast<wchar_t*>(buffer), capacity);
    default: return E_INVALIDARG;
  }
}

}  // namespace shell
