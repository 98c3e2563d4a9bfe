// Image lists: a row of same-sized 32-bit images (icons or bitmaps) that controls draw by
// index. The tree control draws its item and state images from them.
#pragma once
#include "win/gdi.h"
#include "win/types.h"

struct _IMAGELIST;
using HIMAGELIST = _IMAGELIST*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

// cx x cy images; flags, initial and grow are accepted as given (every list keeps 32-bit
// images with alpha and grows as needed).
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Puts the icon at index, or adds it when index is -1; the icon's index, -1 on failure.
// The icon is copied: the caller may destroy its own.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
// Adds the bitmap cut into images of the list's width (left to right); the mask is not
// used (the bitmap's alpha is). The index of the first image added, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
BOOL ImageList_Remove(HIMAGELIST list, int index);  // -1: all
// Draws image index with its top left at (x, y), blended over what is there.
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
