// skyshell's context-menu handler: while skydesk is installed (and the cloud-bar client's
// two windows do not both exist, when skybar's own handler serves the menu instead), it
// adds "Vexa云盘" framed by separators to the file manager's menu, with the submenu
// "保存到Vexa云盘" (command offset 0, save) and "分享给好友" (offset 1, share); a chosen
// command hands the selected paths to skydesk (shell/handover.h).
//
// The file manager makes one object per right-click: Initialize (the selection as
// CF_HDROP), QueryContextMenu, then at most one InvokeCommand. Every refusal is silent: no
// entry is shown.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "com/atlbase.h"
#include "com/shlobj.h"
#include "shell/art.h"

namespace shell {

inline constexpr CLSID CLSID_ShellContextMenu = {0x1D39A523, 0x4DF5, 0x4562, {0x8F, 0xFF, 0x08, 0xC7, 0x40, 0x63, 0x2F, 0x4F}};
inline constexpr IID IID_IShellContextMenu = {0x680FE8C2, 0x92C3, 0x474E, {0xAF, 0xE4, 0x56, 0x26, 0xC2, 0xB5, 0x60, 0xDD}};
inline constexpr GUID LIBID_skyshellLib = {0x55AE9505, 0x318A, 0x49A6, {0x8D, 0x28, 0x6E, 0xBA, 0xC0, 0x75, 0x04, 0xA2}};
constexpr const wchar_t* kSkyshellAppId = L"{82C88D39-3F60-43A3-802B-71AA9103152D}";

constexpr const wchar_t* kMenuRootText = L"Vexa云盘";
constexpr const wchar_t* kMenuSaveText = L"保存到Vexa云盘";
constexpr const wchar_t* kMenuShareText = L"分享给好友";
// The cloud-bar client's windows; with both present skybar's handler owns the menu.
constexpr const wchar_t* kMessageCenterClass = L"VexaCLOUDMSGCENTER";
constexpr const wchar_t* kCloudBarClass = L"{BCAF2C68-3943-4326-9225-2BCBC2894705}";

// The menu's bitmaps, carried by the module: 16 x 16 on the later systems, 13 x 13 before.
enum MenuBitmapId : int {
  IDB_MENU_ROOT = 201,
  IDB_MENU_ROOT_SMALL = 202,
  IDB_MENU_SAVE_SMALL = 204,
  IDB_MENU_SAVE = 205,
  IDB_MENU_SHARE = 206,
  IDB_MENU_SHARE_SMALL = 207,
};
extern const ArtImage kMenuArt[];
extern const size_t kMenuArtCount;
// The bitmap of an id in its own colours (a 32-bit DIB section, every pixel opaque, as the
// 24-bit picture it is); null for an unknown id. The caller owns it.
HBITMAP LoadMenuBitmap(int id);

// A dual interface with no operations of its own.
struct IShellContextMenu : IDispatch {};

bool IsSyncClientRunning();
// True when the menu already holds one of the three texts (letter case aside).
bool MenuHasCloudItems(HMENU menu);

class CShellContextMenu : public com::CComObjectRoot,
                          public IShellContextMenu,
                          public IShellExtInit,
                          public IContextMenu {
 public:
  // The folder skydesk is looked for first; the module sets it (tests too).
  static void SetModuleFolder(const std::wstring& folder);

  // The item table with its bitmaps; the bitmaps are deleted with the object.
  CShellContextMenu();
  ~CShellContextMenu();
  CShellContextMenu(const CShellContextMenu&) = delete;
  CShellContextMenu& operator=(const CShellContextMenu&) = delete;

  HRESULT InternalQueryInterface(REFIID iid, void** out);
  // IDispatch: no type information and no members.
  HRESULT GetTypeInfoCount(UINT* count) override;
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progId) override;
  HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) override;
  HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) override;
  HRESULT GetCommandString(UINT_PTR command, UINT type, UINT* reserved, LPSTR buffer, UINT capacity) override;

  const std::vector<std::wstring>& Paths() const { return m_paths; }

 private:
  struct Item {
    const wchar_t* text;
    HBITMAP bitmap;
  };
  bool ReadSelection(HDROP drop);
  bool InsertItem(HMENU menu, UINT position, int key, UINT id, HMENU submenu) const;

  std::vector<std::wstring> m_paths;
  std::map<int, Item> m_items;     // item key (2 entry, 3 save, 4 share) -> text and bitmap
  std::map<UINT, int> m_commands;  // command offset -> item key (3 save, 4 share)
};

}  // namespace shell
