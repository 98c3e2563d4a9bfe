// What the file manager does with the shell extensions registered for it, as the
// desktop's file manager on Windows does:
//
// Overlays: the identifiers under kOverlayIdentifiersKey of HKLM, in name order (at most kMaxOverlays of them), each class made
// through CoCreateInstance and asked for its GetOverlayInfo once; for each shown path the
// identifiers are asked in that order and the first S_OK is drawn. An entry that does not
// name a class, cannot be made or gives no icon is left out.
//
// Menus: the handlers registered for the selection's kind (files "*", shortcut files
// "lnkfile", folders "Directory", a folder's background "Directory\Background"), each under
// "<kind>\shellex\ContextMenuHandlers", per-user ones (HKCU\Software\Classes) before
// machine ones, get IShellExtInit::Initialize with a data object holding the selection as
// CF_HDROP, then QueryContextMenu into one popup menu, each with its own identifier range;
// a picked identifier goes back to its handler's InvokeCommand as a command offset.
//
// Every call runs on the thread that made the object, which must have initialised COM as
// an apartment.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "com/atlbase.h"
#include "com/shlobj.h"
#include "win/menu.h"

namespace filemanager {

constexpr const wchar_t* kOverlayIdentifiersKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ShellIconOverlayIdentifiers";
// The file manager shows no more overlays than this; later names are not loaded.
constexpr size_t kMaxOverlays = 15;

struct OverlayHandler {
  std::wstring name;   // the identifier's key name
  CLSID clsid{};
  std::wstring iconFile;
  int iconIndex = 0;
  com::CComPtr<IShellIconOverlayIdentifier> object;
};

class OverlaySet {
 public:
  // Loads the registered identifiers; the count loaded.
  size_t Load();
  const std::vector<OverlayHandler>& Handlers() const { return m_handlers; }
  // The handler whose overlay the path carries, or null.
  const OverlayHandler* OverlayFor(const std::wstring& path, DWORD attributes = 0) const;

 private:
  std::vector<OverlayHandler> m_handlers;
};

// A data object that offers the paths as CF_HDROP (or nothing, for tests of handlers that
// must refuse data without it).
com::CComPtr<IDataObject> MakeSelectionData(const std::vector<std::wstring>& paths, bool withDrop = true);

// The kind of a selection, which decides the handlers asked.
enum class SelectionKind { File, Shortcut, Folder, Background };
SelectionKind KindOf(const std::wstring& path);
// The handler class ids for a kind, per-user registrations first, each class once.
std::vector<CLSID> MenuHandlersFor(SelectionKind kind);

// A bitmap's size and its pixels as 0xRRGGBB, top row first; false for no bitmap.
bool ReadBitmapPixels(HBITMAP bitmap, int* width, int* height, std::vector<uint32_t>* rgb);

struct MenuEntry {
  std::wstring text;  // empty for a separator
  UINT id = 0;
  bool enabled = true;
  // The pictures the menu shows for it: the check-mark bitmaps of both states, the item's.
  HBITMAP checkedBitmap = nullptr, uncheckedBitmap = nullptr, itemBitmap = nullptr;
  std::vector<MenuEntry> children;  // of a submenu
};

class ContextMenu {
 public:
  static constexpr UINT kFirstId = 1;
  static constexpr UINT kLastId = 0x7FFF;

  ContextMenu();
  ~ContextMenu();
  ContextMenu(const ContextMenu&) = delete;
  ContextMenu& operator=(const ContextMenu&) = delete;

  // Asks the handlers for the selection's kind (the first path decides; Background uses
  // `folder`); the number of handlers that added entries.
  size_t Build(const std::vector<std::wstring>& paths, SelectionKind kind, IDataObject* data = nullptr);
  HMENU Menu() const { return m_menu; }
  std::vector<MenuEntry> Entries() const;
  // The identifier of the first entry (at any depth) with the text; 0 when none.
  UINT FindCommand(const std::wstring& text) const;
  // Hands the identifier to the handler that added it; E_INVALIDARG when none did.
  HRESULT Invoke(UINT id);

 private:
  struct Handler {
    com::CComPtr<IContextMenu> menu;
    UINT first = 0;
    UINT count = 0;
  };
  HMENU m_menu = nullptr;
  std::vector<Handler> m_handlers;
};

}  // namespace filemanager
