// The installer's skin: its three fonts, its pictures (PNG resources, decoded on first
// request and kept) and image lists, and the drawing of the progress bar, the separator
// line and the folder-edit frame. One lives with the application object; everything is
// used on the window thread only.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "win/gdi.h"

namespace setup {

// Picture resources of type "PNG", by identifier.
inline constexpr UINT kPicProgressFill = 201;
inline constexpr UINT kPicBackground = 202;
inline constexpr UINT kPicMainButton = 204;
inline constexpr UINT kPicExpand = 205;
inline constexpr UINT kPicCollapse = 206;
inline constexpr UINT kPicClose = 207;
inline constexpr UINT kPicProgressTrack = 208;
inline constexpr UINT kPicEditFrame = 211;
inline constexpr UINT kPicEditFrameDisabled = 212;
inline constexpr UINT kPicBrowse = 213;
inline constexpr UINT kPicSeparator = 216;
inline constexpr UINT kPicShadow = 222;
inline constexpr UINT kSkinPictures[] = {201, 202, 204, 205, 206, 207, 208, 211, 212, 213, 216, 222};
inline constexpr wchar_t kPictureType[] = L"PNG";

// Decodes an image resource of Install into a 32-bit bitmap that keeps its alpha; null
// when the resource is missing or is not a picture.
HBITMAP LoadResourceBitmap(const std::wstring& name, const std::wstring& type);

// A row of equal images cut from one picture (the image lists of the window layer's
// common controls are not offered; this is the part the installer uses).
class CSkinImageList {
 public:
  CSkinImageList(int width, int height) : width_(width), height_(height) {}
  ~CSkinImageList();
  CSkinImageList(const CSkinImageList&) = delete;
  CSkinImageList& operator=(const CSkinImageList&) = delete;
  // Takes the picture whole (the list keeps its own copy); false for a null picture.
  bool Add(HBITMAP picture);
  int Count() const { return count_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Blends image `index` at (x, y) with its alpha; nothing for an index out of range.
  bool Draw(HDC dc, int index, int x, int y) const;

 private:
  int width_, height_;
  int count_ = 0;
  HBITMAP strip_ = nullptr;
  int stripWidth_ = 0, stripHeight_ = 0;
};

class CInstallSkin {
 public:
  CInstallSkin() = default;
  ~CInstallSkin();
  CInstallSkin(const CInstallSkin&) = delete;
  CInstallSkin& operator=(const CInstallSkin&) = delete;

  void CreateFonts();
  HFONT GetStandardFont() const { return standard_; }
  HFONT GetBoldFont() const { return bold_; }
  HFONT GetButtonFont() const { return button_; }

  // A new bitmap of the resource (the caller owns it); type empty means "PNG".
  static HBITMAP LoadSkinImage(UINT id, const std::wstring& type = {});

  // The main button's list is made anew on each request (the caller owns it); the
  // others are made once and kept by the skin.
  std::unique_ptr<CSkinImageList> GetMainButtonImages();
  CSkinImageList* GetBrowseImages() { return Kept(browse_, kPicBrowse, 38, 27); }
  CSkinImageList* GetExpandImages() { return Kept(expand_, kPicExpand, 23, 16); }
  CSkinImageList* GetCollapseImages() { return Kept(collapse_, kPicCollapse, 23, 16); }
  CSkinImageList* GetCloseImages() { return Kept(close_, kPicClose, 26, 26); }

  void DrawProgress(HDC dc, const RECT& rect, int position);
  void DrawSeparator(HDC dc, const RECT& rect);
  void DrawEditFrame(HDC dc, const RECT& rect, bool enabled);

 private:
  HBITMAP Picture(UINT id);
  CSkinImageList* Kept(std::unique_ptr<CSkinImageList>& list, UINT id, int width, int height);
  // Blends the source rectangle of a kept picture into the destination rectangle.
  void Blend(HDC dc, UINT id, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh);

  HFONT standard_ = nullptr, bold_ = nullptr, button_ = nullptr;
  std::map<UINT, HBITMAP> pictures_;
  std::unique_ptr<CSkinImageList> browse_, expand_, collapse_, close_;
};

}  // namespace setup
