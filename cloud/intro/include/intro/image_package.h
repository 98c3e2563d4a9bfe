// skyintro's pictures come from one compound file, skyintro.ui, beside the program: its
// storages "skin" and "software" hold each picture as a stream named by its file name.
// A picture is asked for as if it lay in a folder beside the program
// ("<folder>/Skin/bg_02.png"); the path below the package's folder names the storages
// and the stream (matched without regard to case). Only when the package itself is
// missing is an absolute path loaded from the file system instead.
//
// skyintro draws with the skinned drawing classes it shares with Install (setup_drawing);
// its pictures are named by such paths and decoded from the package.
#pragma once
#include <string>

#include "setup/drawing.h"
#include "win/gdiplus.h"

namespace intro {

using setup::CMyBitmap;
using setup::CShadowView;
using setup::MyBitmapSource;
using setup::NewArgbSurface;
using setup::ShadowLook;

// A 32-bit premultiplied copy of the picture, owned by the caller; null on any failure
// (nothing is reported, nothing stays open: the package is opened again for every call).
Gdiplus::Bitmap* LoadImagePackage(const std::wstring& packagePath, const std::wstring& imagePath);

// Makes every CMyBitmap of the process decode its path from the program's image package
// (with per-pixel alpha); call before the first picture draws.
void UsePackagePictures();

}  // namespace intro
