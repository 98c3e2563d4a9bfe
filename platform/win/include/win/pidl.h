// Item identifier lists (PIDLs) of the shell, as far as the programs pass them around:
// made from a path or a special folder, turned back into a path, compared, copied, freed.
//
// Our lists hold one item: a kind byte ('P' a file-system path, 'D' the virtual "Computer"
// folder of CSIDL_DRIVES) and the UTF-8 path, then the terminating zero-length item.
// Callers treat them as opaque and free them with ILFree (or CoTaskMemFree: both are
// free()).
#pragma once
#include <string>

#include "win/types.h"

#pragma pack(push, 1)
struct SHITEMID {
  USHORT cb;  // size of the item including cb
  BYTE abID[1];
};
struct ITEMIDLIST {
  SHITEMID mkid;
};
#pragma pack(pop)
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;

// Null for a relative path or one of 65000 bytes or more.
LPITEMIDLIST ILCreateFromPathW(LPCWSTR path);
LPITEMIDLIST ILClone(LPCITEMIDLIST pidl);
void ILFree(LPITEMIDLIST pidl);
UINT ILGetSize(LPCITEMIDLIST pidl);  // with the terminating item
BOOL ILIsEqual(LPCITEMIDLIST a, LPCITEMIDLIST b);
// The path of a file-system item into path (MAX_PATH characters); FALSE for a virtual one.
BOOL SHGetPathFromIDListW(LPCITEMIDLIST pidl, LPWSTR path);
// S_OK with a list the caller frees; E_INVALIDARG for an unknown folder.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* pidl);

namespace win {
// What a list names: kind 'P' with the path, 'D' for the "Computer" folder; 0 when it is not one of ours.
char PidlKind(LPCITEMIDLIST pidl);
std::wstring PidlPath(LPCITEMIDLIST pidl);
// A list of the given kind and path (the path is empty for 'D').
LPITEMIDLIST MakePidl(char kind, const std::wstring& path);
}  // namespace win
