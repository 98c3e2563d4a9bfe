// skybar's context-menu handler.
#include "bar/context_menu.h"

#include <sys/stat.h>

#include <algorithm>

#include "bar/accounts.h"
#include "bar/module_ops.h"
#include "bar/pipe_queries.h"
#include "bar/protocol.h"
#include "bar/resources.h"
#include "win/error.h"
#include "win/menu.h"
#include "win/shell.h"
#include "win/text.h"
#include "win/time.h"
#include "win/user.h"

namespace bar {

namespace {

constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);
constexpr int kMenuTextChars = 512;
constexpr size_t kFolderChars = 1024;

bool IsDirectory(const std::wstring& path) {
  struct stat st {};
  return stat(win::WideToUtf8(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
bool Exists(const std::wstring& path) {
  struct stat st {};
  return stat(win::WideToUtf8(path).c_str(), &st) == 0;
}

template <class C>
HRESULT CopyOut(const std::basic_string<C>& text, C* buffer, UINT capacity) {
  if (buffer == nullptr || capacity == 0) return E_INVALIDARG;
  const size_t n = std::min<size_t>(text.size(), capacity - 1);
  std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), buffer);
  buffer[n] = 0;
  return n < text.size() ? STRSAFE_E_INSUFFICIENT_BUFFER : S_OK;
}

std::wstring ParentFolder(const std::wstring& path) {
  std::vector<wchar_t> buffer(path.begin(), path.end());
  buffer.push_back(L'\0');
  PathRemoveFileSpecW(buffer.data());
  return buffer.data();
}

HWND CloudBarWindow() { return FindWindowW(kClientWindowClass, nullptr); }

}  // namespace

CShellContextMenu::~CShellContextMenu() {
  for (auto& [id, item] : m_items)
    if (item.bitmap) DeleteObject(item.bitmap);
}

HRESULT CShellContextMenu::FinalConstruct() {
  const bool later = IsVistaOrLater();
  m_items[kItemRoot] = {L"Vexa云盘", LoadArtBitmap(later ? IDB_MENU_CLOUD : IDB_MENU_SMALL)};
  m_items[kItemShare] = {L"分享给好友", LoadPngBitmap(later ? IDP_SHARE : IDP_SHARE_SMALL)};
  m_items[kItemOpenWeb] = {L"打开云盘网页版", nullptr};
  m_items[kItemRecover] = {L"找回误删的文件", nullptr};
  m_items[kItemSave] = {L"保存到Vexa云盘", LoadArtBitmap(later ? IDB_MENU_SAVE : IDB_MENU_SMALL)};
  m_items[kItemUploadFirst] = {L"优先上传到Vexa云盘", LoadPngBitmap(later ? IDP_UPLOAD_FIRST : IDP_UPLOAD_FIRST_SMALL)};
  return S_OK;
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

// ---- Initialize ----------------------------------------------------------------------------

HRESULT CShellContextMenu::Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY) {
  if (!FindWindowW(kMessageCenterClass, nullptr) || !CloudBarWindow()) return E_INVALIDARG;
  m_syncRoot.clear();
  if (!GetSyncRootFromPipe(m_syncRoot)) return E_INVALIDARG;
  if (m_syncRoot.empty() || !IsDirectory(m_syncRoot)) {
    m_syncRoot.clear();
    return E_INVALIDARG;
  }
  while (m_syncRoot.size() > 1 && m_syncRoot.back() == L'/') m_syncRoot.pop_back();

  POINT cursor{};
  if (GetCursorPos(&cursor))
    if (HWND under = WindowFromPoint(cursor))
      if (HWND top = GetAncestor(under, GA_ROOT)) m_cursorWindow = HandleField(top);

  if (data != nullptr) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return E_INVALIDARG;
    m_selection.clear();
    HRESULT hr = S_OK;
    auto drop = static_cast<HDROP>(medium.hGlobal);
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      DragQueryFileW(drop, i, path.data(), length + 1);
      path.resize(length);
      if (PathIsRootW(path.c_str())) {
        m_selection.clear();
        hr = E_INVALIDARG;
        break;
      }
      m_selection.push_back(std::move(path));
    }
    ReleaseStgMedium(&medium);
    return hr;
  }
  if (folder != nullptr) {
    m_background.clear();
    wchar_t path[kFolderChars] = {};
    if (!SHGetPathFromIDListW(folder, path) || path[0] == 0) return E_INVALIDARG;
    m_background = path;
    return InSyncFolder() ? S_OK : E_INVALIDARG;
  }
  return E_INVALIDARG;
}

bool CShellContextMenu::InSyncFolder() const {
  const std::wstring folder = m_selection.empty() ? m_background : ParentFolder(m_selection.front());
  return !folder.empty() && PathIsPrefix(m_syncRoot, folder);
}

// ---- QueryContextMenu ------------------------------------------------------------------------

bool CShellContextMenu::InsertItem(HMENU menu, UINT position, int item, bool enabled, HMENU submenu) {
  const Item& it = m_items[item];
  const UINT offset = item == kItemSave ? 0u : static_cast<UINT>(item);
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE | MIIM_ID | MIIM_CHECKMARKS | MIIM_STRING | (submenu ? MIIM_SUBMENU : 0);
  info.wID = m_firstId + offset;
  info.fState = enabled ? 0 : MFS_GRAYED | MFS_DISABLED;
  info.hSubMenu = submenu;
  info.hbmpChecked = info.hbmpUnchecked = it.bitmap;
  info.dwTypeData = const_cast<wchar_t*>(it.text.c_str());
  info.cch = static_cast<UINT>(it.text.size());
  if (!InsertMenuItemW(menu, position, TRUE, &info)) return false;
  if (item != kItemRoot) m_commands[static_cast<int>(offset)] = item;
  m_highestId = std::max(m_highestId, info.wID);
  return true;
}

bool CShellContextMenu::ShareEnabled() const {
  const auto existing = std::count_if(m_selection.begin(), m_selection.end(), Exists);
  if (existing == 0) return false;
  if (existing >= 2) return true;
  return QueryPathSyncState(m_selection.front()) == kStateSynced;
}

bool CShellContextMenu::UploadFirstEnabled() const {
  return m_selection.size() == 1 && Exists(m_selection[0]) && !IsDirectory(m_selection[0]) &&
         QueryPathSyncState(m_selection[0]) == kStateWaitingUpload;
}

HRESULT CShellContextMenu::InsertCloudSubmenu(HMENU menu, UINT index) {
  HMENU popup = CreatePopupMenu();
  if (!popup) return E_FAIL;
  UINT next = 0;
  if (InsertItem(popup, next, kItemUploadFirst, UploadFirstEnabled(), nullptr)) {
    InsertMenuW(popup, next + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    next += 2;
  } else {
    next += 1;
  }
  if (InsertItem(popup, next, kItemShare, ShareEnabled(), nullptr)) {
    InsertMenuW(popup, next + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    next += 2;
  }
  if (InsertItem(popup, next, kItemOpenWeb, true, nullptr)) ++next;
  InsertItem(popup, next, kItemRecover, true, nullptr);
  InsertMenuW(menu, index, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  if (!InsertItem(menu, index + 1, kItemRoot, true, popup)) DestroyMenu(popup);
  InsertMenuW(menu, index + 2, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  return m_highestId == 0 ? MAKE_HRESULT(0, 0, 0) : MAKE_HRESULT(0, 0, m_highestId - m_firstId + 1);
}

HRESULT CShellContextMenu::InsertSaveItem(HMENU menu, UINT index) {
  if (InsertItem(menu, index, kItemSave, true, nullptr)) m_commands[0] = kItemSave;
  InsertMenuW(menu, index + 1, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  return MAKE_HRESULT(0, 0, 1);
}

HRESULT CShellContextMenu::QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) {
  if ((flags & CMF_DEFAULTONLY) != 0 || menu == nullptr) return MAKE_HRESULT(0, 0, 0);
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[kMenuTextChars + 1] = {};
    if (GetMenuStringW(menu, static_cast<UINT>(i), text, kMenuTextChars + 1, MF_BYPOSITION) <= 0) continue;
    if (EqualsNoCase(text, m_items[kItemRoot].text) || EqualsNoCase(text, m_items[kItemSave].text))
      return MAKE_HRESULT(0, 0, 0);
  }
  m_firstId = firstId;
  m_lastId = lastId;
  m_highestId = 0;
  m_commands.clear();
  return InSyncFolder() ? InsertCloudSubmenu(menu, index) : InsertSaveItem(menu, index);
}

// ---- commands ------------------------------------------------------------------------------

HRESULT CShellContextMenu::Dispatch(int item) {
  switch (item) {
    case kItemRoot: return S_OK;
    case kItemShare: return SendShare();
    case kItemOpenWeb: return SendOpenWeb();
    case kItemRecover: return SendRecoverDeleted();
    case kItemSave: return SendSaveToCloud();
    case kItemUploadFirst: return SendUploadFirst();
    default: return E_INVALIDARG;
  }
}

HRESULT CShellContextMenu::InvokeCommand(LPCMINVOKECOMMANDINFO info) {
  if (info == nullptr) return E_INVALIDARG;
  if (!IsCommandOffset(info->lpVerb)) {
    const std::wstring verb = win::AnsiToWide(info->lpVerb);
    for (int item : {kItemRoot, kItemUploadFirst, kItemShare, kItemOpenWeb, kItemRecover, kItemSave})
      if (EqualsNoCase(verb, m_items[item].text)) return Dispatch(item);
    return E_INVALIDARG;
  }
  auto it = m_commands.find(static_cast<int>(reinterpret_cast<ULONG_PTR>(info->lpVerb) & 0xFFFF));
  return it == m_commands.end() ? E_INVALIDARG : Dispatch(it->second);
}

HRESULT CShellContextMenu::GetCommandString(UINT_PTR command, UINT type, UINT*, LPSTR buffer, UINT capacity) {
  auto it = m_commands.find(static_cast<int>(command));
  if (it == m_commands.end()) return E_INVALIDARG;
  const std::wstring& text = m_items[it->second].text;
  switch (type) {
    case GCS_VERBA:
    case GCS_HELPTEXTA: return CopyOut(win::WideToAnsi(text), buffer, capacity);
    case GCS_VERBW:
    case GCS_HELPTEXTW: return CopyOut(text, reinterpret_cast<wchar_t*>(buffer), capacity);
    default: return E_INVALIDARG;
  }
}

HRESULT CShellContextMenu::SendShare() {
  if (!CloudBarWindow()) return S_OK;
  if (m_selection.empty()) return E_FAIL;
  SendToClient(ZIZUDODU_CMD_SHARE, Encode(ShareInfo{m_cursorWindow, m_selection}));
  return S_OK;
}

HRESULT CShellContextMenu::SendOpenWeb() { return SendToClient(ZIZUDODU_CMD_OPEN_WEB, {}) ? S_OK : E_FAIL; }

HRESULT CShellContextMenu::SendRecoverDeleted() {
  return SendToClient(ZIZUDODU_CMD_RECOVER_DELETED, {}) ? S_OK : E_FAIL;
}

HRESULT CShellContextMenu::SendSaveToCloud() {
  if (!CloudBarWindow()) return S_OK;
  if (m_selection.empty()) return E_FAIL;
  SendToClient(ZIZUDODU_CMD_SAVE_TO_CLOUD, EncodePathList(m_selection));
  return S_OK;
}

HRESULT CShellContextMenu::SendUploadFirst() {
  if (!CloudBarWindow()) return S_OK;
  if (m_selection.empty()) return E_FAIL;
  SendToClient(ZIZUDODU_CMD_UPLOAD_FIRST, EncodePathList(m_selection));
  return S_OK;
}

}  // namespace bar
