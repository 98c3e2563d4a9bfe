// Shell file information with Win32 names: system icon indices, type names, the system
// image lists and file thumbnails, over freedesktop data instead of a shell.
//
// - Type names come from the shared MIME database ($XDG_DATA_DIRS/mime), the comment of the
//   type matched by the file name; a name the database does not know is "EXT 文件".
// - A system icon index names a list of icon names (the type's icon, then its generic
//   icon, then "application-x-generic"); index 0 is the unknown file, 1 the folder, and a
//   folder where a volume is mounted has the icon of its kind of drive ("drive-harddisk",
//   "drive-removable-media", "media-optical", "folder-remote", each falling back on
//   "folder"). The
//   pictures are found in the icon theme (SUITE_ICON_THEME, else "Adwaita", then
//   "hicolor") under $XDG_DATA_HOME/icons and $XDG_DATA_DIRS/icons: a PNG file large enough,
//   else the scalable SVG picture (drawn at the size asked for), else the largest PNG.
// - Thumbnails come from the freedesktop thumbnail cache ($XDG_CACHE_HOME/thumbnails),
//   checked against the file's modification time; where it holds none large enough, a
//   picture Qt reads gets one made here and stored in the cache (a file that is no such
//   picture is marked in the cache's "fail" folder until it changes).
#pragma once
#include <string>

#include "win/gdi.h"
#include "win/imagelist.h"  // ILD_NORMAL, ILD_TRANSPARENT
#include "win/unknwn.h"

struct SHFILEINFOW {
  HICON hIcon;
  int iIcon;
  DWORD dwAttributes;
  WCHAR szDisplayName[MAX_PATH];
  WCHAR szTypeName[80];
};
constexpr UINT SHGFI_ICON = 0x000000100;
constexpr UINT SHGFI_DISPLAYNAME = 0x000000200;
constexpr UINT SHGFI_TYPENAME = 0x000000400;
constexpr UINT SHGFI_SYSICONINDEX = 0x000004000;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x000000010;
// Answers the system image list's stand-in (non-zero) with SHGFI_SYSICONINDEX, else 1 on
// success; 0 when the path does not exist and SHGFI_USEFILEATTRIBUTES is not given. A path
// "*.ext" names the type alone.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);

constexpr int SHIL_LARGE = 0;       // 32 pixels
constexpr int SHIL_SMALL = 1;       // 16
constexpr int SHIL_EXTRALARGE = 2;  // 48
constexpr int SHIL_SYSSMALL = 3;    // 16
constexpr int SHIL_JUMBO = 4;       // 256
constexpr UINT ILD_IMAGE = 0x0020;

inline constexpr IID IID_IImageList = {0x46EB5926, 0x582E, 0x4017, {0x9F, 0xDF, 0xE8, 0x99, 0x8D, 0xAA, 0x09, 0x50}};
// One of the process's system image lists. GetIcon gives a new icon the caller destroys:
// the theme's picture scaled down to the list's size, or at its own size when the theme
// has none that large (so a 256 list may hand out a 48-pixel icon).
struct IImageList : IUnknown {
  virtual HRESULT GetIcon(int index, UINT flags, HICON* icon) = 0;
  virtual HRESULT GetIconSize(int* cx, int* cy) = 0;
  virtual HRESULT GetImageCount(int* count) = 0;
};
// The lists live as long as the process; Release does nothing.
HRESULT SHGetImageList(int list, REFIID riid, void** object);

namespace win {
// The picture file of the theme (PNG or SVG) that shows an icon index best at size pixels;
// empty for none. Gdiplus::Bitmap and LoadImageW read both kinds.
std::wstring ShellIconFile(int index, int size);
// The cached freedesktop thumbnail of an existing file that is at least size pixels, made and
// cached now for a picture when there is none that large (else the largest cached one), as
// a new 32-bit bitmap the caller deletes; null when there is none for the file as it is.
HBITMAP ShellThumbnailBitmap(const std::wstring& path, int size);
// False for a JPEG file whose bytes stop before its end-of-image marker: cut short, it still
// decodes, the rest grey, and is refused rather than shown so. True for any other file.
bool PictureFileIsWhole(const std::wstring& path);
// Where the thumbnail cache keeps a file's picture of a flavour ("normal", "large",
// "x-large", "xx-large"): <cache>/thumbnails/<flavour>/<md5 of the file URI>.png.
std::wstring ShellThumbnailCacheFile(const std::wstring& path, const std::wstring& flavour);
}  // namespace win
