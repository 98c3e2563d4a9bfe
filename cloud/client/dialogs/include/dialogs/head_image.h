// Helpers of the head-image capture and crop window: a bitmap written to a BMP file, a
// BMP file loaded as a DIB section, and the table of the crop frame's eight handles.
#pragma once
#include <cstdint>

#include "win/gdi.h"

// One handle of the square crop frame: each side moves by its multiplier times the
// mouse movement in its direction (left and right horizontal, top and bottom vertical).
struct CropHandleInfo {
  int32_t id = -1;
  int32_t left = 0;
  int32_t right = 0;
  int32_t top = 0;
  int32_t bottom = 0;
};

// 1 and the row when the id is a handle (1..8), else 0 and out unchanged.
int FindCropHandle(int id, CropHandleInfo& out);

// Writes the bitmap as a BMP file at the display's depth (24 bits on displays of more
// than 8 bits: rows padded to 4 bytes, no colour table). 1 when the whole file was
// written; 0 when the bitmap cannot be read or the file cannot be created or written.
int SaveBitmapToFile(HBITMAP bitmap, const wchar_t* path);

// Loads a BMP file as a DIB section: 1 with the handle, else 0 (missing, truncated or
// undecodable files).
int LoadBitmapFromFile(const wchar_t* path, HBITMAP& out);
