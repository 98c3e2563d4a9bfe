// Overlay identifiers and context-menu handlers as the file manager loads them.
#include "filemanager/host.h"

#include <sys/stat.h>

#include <algorithm>
#include <cwctype>
#include <set>

#include "win/error.h"
#include "win/gdi.h"
#include "win/registry.h"
#include "win/text.h"

namespace filemanager {

namespace {

// The subkey names of a key, as registered.
std::vector<std::wstring> SubkeyNames(HKEY root, const std::wstring& path) {
  std::vector<std::wstring> names;
  HKEY key = nullptr;
  // A missing key counts as one without subkeys, so callers need no separate error path.
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return names;
  for (DWORD i = 0;; ++i) {
    wchar_t name[1024];
    // The call replaces the length with that of the name it found, so each round starts again from
    // the full size.
    DWORD length = 1024;
    if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    names.emplace_back(name, length);
  }
  RegCloseKey(key);
  return names;
}

std::wstring DefaultValue(HKEY root, const std::wstring& path) {
  wchar_t text[260] = {};
  // The size offered is one character less than the zeroed buffer, so the text stays terminated
  // even if the stored value is not.
  DWORD size = sizeof text - sizeof(wchar_t);
  DWORD type = 0;
  // A value that is missing, too long or not a plain string gives an empty result, which
  // ParseClsid rejects.
  if (SHGetValueW(root, path.c_str(), nullptr, &type, text, &size) != ERROR_SUCCESS || type != REG_SZ) return {};
  return text;
}

bool ParseClsid(const std::wstring& text, CLSID& out) {
  return !text.empty() && SUCCEEDED(CLSIDFromString(text.c_str(), &out));
}

// ---- the selection's data object ----

class SelectionData final : public IDataObject {
 public:
  // Takes its own copy of the paths. With withDrop false the object exists but offers no format,
  // so every GetData call fails with DV_E_FORMATETC.
  SelectionData(std::vector<std::wstring> paths, bool withDrop) : m_paths(std::move(paths)), m_withDrop(withDrop) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject)) return E_NOINTERFACE;
    *out = static_cast<IDataObject*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_ref); }
  ULONG Release() override {
    const LONG left = --m_ref;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (!format || !medium) return E_INVALIDARG;
    // Uses the same test as QueryGetData, so a format that was reported as available is also the
    // one delivered.
    HRESULT hr = QueryGetData(format);
    if (FAILED(hr)) return hr;
    medium->tymed = TYMED_HGLOBAL;
    // Each call makes a new memory block. The null pUnkForRelease below tells the receiver that it
    // owns the block and frees it with ReleaseStgMedium.
    medium->hGlobal = win::MakeDropFiles(m_paths);
    medium->pUnkForRelease = nullptr;
    return medium->hGlobal ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (!format) return E_INVALIDARG;
    if (!m_withDrop || format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
    // tymed is a set of bits: a caller may accept several media, and memory has to be among them.
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  // Starts at 0, unlike the browser site's count: the smart pointer in MakeSelectionData takes the
  // first reference.
  std::atomic<LONG> m_ref{0};
  std::vector<std::wstring> m_paths;
  bool m_withDrop;
};

// Copies a menu into plain entries in menu order and calls itself for submenus, so the result is a
// tree that no longer depends on the menu handle, apart from the bitmap handles it carries.
void ReadEntries(HMENU menu, std::vector<MenuEntry>& out) {
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    wchar_t text[512] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_ID | MIIM_SUBMENU | MIIM_STATE | MIIM_CHECKMARKS | MIIM_BITMAP;
    info.dwTypeData = text;
    // GetMenuItemInfoW writes the text length back into cch, so the structure is set up anew for
    // each item.
    info.cch = 512;
    // TRUE selects items by position, which also reaches separators and items that share an id.
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) continue;
    MenuEntry entry;
    // A separator stays in the list with empty text; Find passes over it.
    if ((info.fType & MFT_SEPARATOR) == 0) entry.text = text;
    entry.id = info.wID;
    entry.enabled = (info.fState & MFS_GRAYED) == 0;
    entry.checkedBitmap = info.hbmpChecked;
    entry.uncheckedBitmap = info.hbmpUnchecked;
    entry.itemBitmap = info.hbmpItem;
    if (info.hSubMenu) ReadEntries(info.hSubMenu, entry.children);
    out.push_back(std::move(entry));
  }
}

// Searches depth first and returns the first match in menu order. An entry that opens a submenu is
// never returned itself, and 0 means not found. The text is compared whole, including any "&"
// mark.
UINT Find(const std::vector<MenuEntry>& entries, const std::wstring& text) {
  for (const MenuEntry& e : entries) {
    if (e.children.empty() && !e.text.empty() && e.text == text) return e.id;
    if (UINT id = Find(e.children, text)) return id;
  }
  return 0;
}

}  // namespace

// ---- overlays ----

size_t OverlaySet::Load() {
  // Releases the old handlers, which makes every OverlayHandler pointer from OverlayFor invalid;
  // rows that hold one must be rebuilt afterwards.
  m_handlers.clear();
  std::vector<std::wstring> names = SubkeyNames(HKEY_LOCAL_MACHINE, kOverlayIdentifiersKey);
  // The order sets the priority, because OverlayFor stops at the first handler that claims a path.
  // A name with a leading space sorts ahead of one that starts with a letter.
  std::sort(names.begin(), names.end());
  for (const std::wstring& name : names) {
    // The limit counts handlers that loaded; one that failed takes no place.
    if (m_handlers.size() >= kMaxOverlays) break;
    OverlayHandler h;
    h.name = name;
    if (!ParseClsid(DefaultValue(HKEY_LOCAL_MACHINE, std::wstring(kOverlayIdentifiersKey) + L"\\" + name), h.clsid))
      continue;
    if (FAILED(CoCreateInstance(h.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellIconOverlayIdentifier,
                                reinterpret_cast<void**>(&h.object))) ||
        !h.object)
      continue;
    wchar_t icon[1024] = {};
    int index = 0;
    DWORD flags = 0;
    // A handler that does not name an icon file is dropped, since there would be nothing to draw
    // for it.
    if (h.object->GetOverlayInfo(icon, 1024, &index, &flags) != S_OK || (flags & ISIOI_ICONFILE) == 0) continue;
    icon[1023] = 0;
    h.iconFile = icon;
    // The index has a meaning only if the handler set the matching flag; otherwise the first icon
    // is used.
    h.iconIndex = (flags & ISIOI_ICONINDEX) ? index : 0;
    m_handlers.push_back(std::move(h));
  }
  return m_handlers.size();
}

const OverlayHandler* OverlaySet::OverlayFor(const std::wstring& path, DWORD attributes) const {
  for (const OverlayHandler& h : m_handlers)
    if (h.object->IsMemberOf(path.c_str(), attributes) == S_OK) return &h;
  return nullptr;
}

// ---- menus ----

com::CComPtr<IDataObject> MakeSelectionData(const std::vector<std::wstring>& paths, bool withDrop) {
  return com::CComPtr<IDataObject>(new SelectionData(paths, withDrop));
}

SelectionKind KindOf(const std::wstring& path) {
  struct stat st {};
  const std::string p = win::WideToUtf8(path);
  // The directory test comes first, so a folder named "x.lnk" is still a folder. stat follows
  // symbolic links, so a link to a folder counts as one; a path that cannot be read is judged by
  // its name.
  if (stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return SelectionKind::Folder;
  // Lowers the case of the path's tail only, so "A.LNK" matches ".lnk"; the suffix itself has to
  // be given in lower case.
  auto endsWith = [&](const std::wstring& suffix) {
    if (path.size() < suffix.size()) return false;
    std::wstring tail = path.substr(path.size() - suffix.size());
    for (wchar_t& c : tail) c = static_cast<wchar_t>(std::towlower(c));
    return tail == suffix;
  };
  // The desktop's shortcuts are desktop entries; ".lnk" files come from Windows disks.
  if (endsWith(L".lnk") || endsWith(L".desktop")) return SelectionKind::Shortcut;
  return SelectionKind::File;
}

std::vector<CLSID> MenuHandlersFor(SelectionKind kind) {
  std::vector<std::wstring> types;
  switch (kind) {
    case SelectionKind::File: types = {L"*"}; break;
    // A shortcut is also a file, so the handlers for all files come first and its own after them.
    case SelectionKind::Shortcut: types = {L"*", L"lnkfile"}; break;
    case SelectionKind::Folder: types = {L"Directory"}; break;
    case SelectionKind::Background: types = {L"Directory\\Background"}; break;
  }
  std::vector<CLSID> out;
  std::set<std::wstring> seen;
  // The user's registrations are read before the merged classes root. There the base for a folder
  // is "Directory\shellex\ContextMenuHandlers"; under the user's key "Software\Classes\" goes in
  // front.
  const std::pair<HKEY, std::wstring> roots[] = {{HKEY_CURRENT_USER, L"Software\\Classes\\"}, {HKEY_CLASSES_ROOT, L""}};
  for (const std::wstring& type : types) {
    for (const auto& [root, prefix] : roots) {
      const std::wstring base = prefix + type + L"\\shellex\\ContextMenuHandlers";
      for (const std::wstring& name : SubkeyNames(root, base)) {
        CLSID clsid{};
        // The value names the class; a handler key named by its class id may leave it empty.
        if (!ParseClsid(DefaultValue(root, base + L"\\" + name), clsid) && !ParseClsid(name, clsid)) continue;
        // The same class can be registered under both roots or for both types. insert reports
        // false the second time, so each handler adds its items once, at its first place.
        if (!seen.insert(com::GuidText(clsid)).second) continue;
        out.push_back(clsid);
      }
    }
  }
  return out;
}

ContextMenu::ContextMenu() : m_menu(CreatePopupMenu()) {}

ContextMenu::~ContextMenu() {
  // The handlers go first, while the menu they added their items to still exists.
  m_handlers.clear();
  if (m_menu) DestroyMenu(m_menu);
}

// Returns the number of handlers that added items. A handler that fails at any step is left out,
// and the rest of the menu is still built.
size_t ContextMenu::Build(const std::vector<std::wstring>& paths, SelectionKind kind, IDataObject* data) {
  com::CComPtr<IDataObject> selection = data ? com::CComPtr<IDataObject>(data) : MakeSelectionData(paths);
  UINT next = kFirstId;
  for (const CLSID& clsid : MenuHandlersFor(kind)) {
    com::CComPtr<IShellExtInit> init;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                reinterpret_cast<void**>(&init))) ||
        !init)
      continue;
    // The shell extension contract wants the selection set before the menu is queried, so
    // Initialize comes ahead of IContextMenu.
    if (FAILED(init->Initialize(nullptr, selection, nullptr))) continue;
    Handler h;
    if (FAILED(init.QueryInterface(IID_IContextMenu, &h.menu.p)) || !h.menu) continue;
    // GetMenuItemCount returns -1 on failure; the lower bound of 0 keeps that from becoming a huge
    // position.
    const UINT index = static_cast<UINT>(std::max(0, GetMenuItemCount(m_menu)));
    const HRESULT hr = h.menu->QueryContextMenu(m_menu, index, next, kLastId, CMF_NORMAL);
    if (FAILED(hr)) continue;
    h.first = next;
    // The low word of a successful result is the highest id offset used plus one. With next at 100
    // and a result of 3, this handler owns 100 to 102 and the next one starts at 103.
    h.count = static_cast<UINT>(hr & 0xFFFF);
    if (h.count == 0) continue;
    next += h.count;
    m_handlers.push_back(std::move(h));
    if (next > kLastId) break;
  }
  return m_handlers.size();
}

// Gives the pixels row by row from the top as 0xRRGGBB. The outputs are written only on success.
bool ReadBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* rgb) {
  BITMAP bm{};
  if (bitmap == nullptr || GetObjectW(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight <= 0) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks for top-down rows, so pixel x, y is at y * width + x.
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint32_t> bits(static_cast<size_t>(bm.bmWidth) * static_cast<size_t>(bm.bmHeight));
  HDC dc = GetDC(nullptr);
  const int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(bm.bmHeight), bits.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  if (lines != bm.bmHeight) return false;
  // The top byte is not part of the colour and may hold anything, so it is cleared: 0xFF336699
  // becomes 0x336699.
  for (uint32_t& b : bits) b &= 0xFFFFFFu;
  *width = bm.bmWidth;
  *height = bm.bmHeight;
  *rgb = std::move(bits);
  return true;
}

std::vector<MenuEntry> ContextMenu::Entries() const {
  std::vector<MenuEntry> out;
  if (m_menu) ReadEntries(m_menu, out);
  return out;
}

UINT ContextMenu::FindCommand(const std::wstring& text) const { return Find(Entries(), text); }

HRESULT ContextMenu::Invoke(UINT id) {
  for (Handler& h : m_handlers) {
    // The ranges given out by Build do not overlap, so at most one handler matches an id.
    if (id < h.first || id >= h.first + h.count) continue;
    CMINVOKECOMMANDINFO info{};
    info.cbSize = sizeof info;
    // A handler knows its commands by offset, not by menu id: with first at 100, id 102 is passed
    // as 2.
    info.lpVerb = CommandOffsetVerb(id - h.first);
    info.nShow = 1;
    return h.menu->InvokeCommand(&info);
  }
  // Reached when no handler owns the id, for example on a menu that was never built.
  return E_INVALIDARG;
}

}  // namespace filemanager
