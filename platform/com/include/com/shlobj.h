// The file manager's extension interfaces: handlers initialised with a selection
// (IShellExtInit), context-menu handlers (IContextMenu) and icon overlay identifiers
// (IShellIconOverlayIdentifier), with the records and flags their callers pass. Both the
// host (outside/filemanager) and the extension modules use these declarations.
#pragma once
#include "win/ole.h"
#include "win/pidl.h"
#include "win/registry.h"
#include "win/unknwn.h"

struct HMENU__;
using HMENU = HMENU__*;

inline constexpr IID IID_IShellExtInit = {0x000214E8, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IContextMenu = {0x000214E4, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IShellIconOverlayIdentifier = {
    0x0C6C4200, 0xC589, 0x11D0, {0x99, 0x9A, 0x00, 0xC0, 0x4F, 0xD6, 0x55, 0xE1}};

struct IShellExtInit : IUnknown {
  virtual HRESULT Initialize(PCIDLIST_ABSOLUTE folder, IDataObject* data, HKEY progId) = 0;
};

// QueryContextMenu flags.
constexpr UINT CMF_NORMAL = 0x00000000;
constexpr UINT CMF_DEFAULTONLY = 0x00000001;
constexpr UINT CMF_VERBSONLY = 0x00000002;
constexpr UINT CMF_EXPLORE = 0x00000004;

// GetCommandString types.
constexpr UINT GCS_VERBA = 0x00000000;
constexpr UINT GCS_HELPTEXTA = 0x00000001;
constexpr UINT GCS_VALIDATEA = 0x00000002;
constexpr UINT GCS_VERBW = 0x00000004;
constexpr UINT GCS_HELPTEXTW = 0x00000005;
constexpr UINT GCS_VALIDATEW = 0x00000006;

// lpVerb is either text or a command offset in its low word (the high word zero).
struct CMINVOKECOMMANDINFO {
  DWORD cbSize;
  DWORD fMask;
  HWND hwnd;
  LPCSTR lpVerb;
  LPCSTR lpParameters;
  LPCSTR lpDirectory;
  int nShow;
  DWORD dwHotKey;
  HANDLE hIcon;
};
using LPCMINVOKECOMMANDINFO = CMINVOKECOMMANDINFO*;
inline bool IsCommandOffset(LPCSTR verb) { return (reinterpret_cast<ULONG_PTR>(verb) >> 16) == 0; }
inline LPCSTR CommandOffsetVerb(UINT offset) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(offset & 0xFFFF)); }

struct IContextMenu : IUnknown {
  // A success code whose code part is the number of identifiers used from `firstId` on.
  virtual HRESULT QueryContextMenu(HMENU menu, UINT index, UINT firstId, UINT lastId, UINT flags) = 0;
  virtual HRESULT InvokeCommand(LPCMINVOKECOMMANDINFO info) = 0;
  virtual HRESULT GetCommandString(UINT_PTR command, UINT type, UINT* reserved, LPSTR buffer, UINT capacity) = 0;
};

// GetOverlayInfo flags.
constexpr DWORD ISIOI_ICONFILE = 0x00000001;
constexpr DWORD ISIOI_ICONINDEX = 0x00000002;

struct IShellIconOverlayIdentifier : IUnknown {
  // S_OK: the path carries this overlay; S_FALSE: it does not.
  virtual HRESULT IsMemberOf(LPCWSTR path, DWORD attributes) = 0;
  virtual HRESULT GetOverlayInfo(LPWSTR iconFile, int capacity, int* index, DWORD* flags) = 0;
  virtual HRESULT GetPriority(int* priority) = 0;
};
