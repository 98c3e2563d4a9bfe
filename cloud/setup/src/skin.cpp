#include "setup/skin.h"

#include <algorithm>

#include "setup/resources.h"
#include "win/gdiplus.h"

namespace setup {

HBITMAP LoadResourceBitmap(const std::wstring& name, const std::wstring& type) {
  ResourceBytes bytes;
  if (!FindResourceBytes(name, type, bytes)) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromBytes(bytes.data, bytes.size));
  if (!image || image->GetLastStatus() != Gdiplus::Ok || image->GetWidth() == 0) return nullptr;
  HBITMAP bitmap = nullptr;
  // Over a transparent background, so that the bitmap keeps the picture's alpha.
  if (image->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &bitmap) != Gdiplus::Ok) return nullptr;
  return bitmap;
}

// ---- image lists -----------------------------------------------------------------------

CSkinImageList::~CSkinImageList() {
  if (strip_) DeleteObject(strip_);
}

bool CSkinImageList::Add(HBITMAP picture) {
  BITMAP info{};
  if (picture == nullptr || GetObjectW(picture, sizeof info, &info) == 0 || width_ <= 0) return false;
  // A copy of the whole picture; the list shows as many images as it holds whole.
  HDC from = CreateCompatibleDC(nullptr), to = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), info.bmWidth, -info.bmHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP copy = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldFrom = SelectObject(from, picture), oldTo = SelectObject(to, copy);
  BitBlt(to, 0, 0, info.bmWidth, info.bmHeight, from, 0, 0, SRCCOPY);
  SelectObject(from, oldFrom);
  SelectObject(to, oldTo);
  DeleteDC(from);
  DeleteDC(to);
  if (strip_) DeleteObject(strip_);
  strip_ = copy;
  stripWidth_ = info.bmWidth;
  stripHeight_ = info.bmHeight;
  count_ = info.bmWidth / width_;
  return copy != nullptr;
}

bool CSkinImageList::Draw(HDC dc, int index, int x, int y) const {
  if (strip_ == nullptr || index < 0 || index >= count_) return false;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, strip_);
  const int h = std::min(height_, stripHeight_);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  const BOOL ok = AlphaBlend(dc, x, y, width_, h, memory, index * width_, 0, width_, h, blend);
  SelectObject(memory, old);
  DeleteDC(memory);
  return ok != FALSE;
}

// ---- skin ------------------------------------------------------------------------------

CInstallSkin::~CInstallSkin() {
  for (auto& [id, bitmap] : pictures_)
    if (bitmap) DeleteObject(bitmap);
  for (HFONT font : {standard_, bold_, button_})
    if (font) DeleteObject(font);
}

void CInstallSkin::CreateFonts() {
  auto make = [](int height, int weight, const wchar_t* face) {
    return CreateFontW(height, 0, 0, 0, weight, FALSE, FALSE, FALSE, 0, 0, 0, 0, 0, face);
  };
  if (!standard_) standard_ = make(14, FW_NORMAL, L"Tahoma");
  if (!bold_) bold_ = make(14, 700, L"Tahoma");
  if (!button_) button_ = make(28, FW_NORMAL, L"微软雅黑");
}

HBITMAP CInstallSkin::LoadSkinImage(UINT id, const std::wstring& type) {
  return LoadResourceBitmap(std::to_wstring(id), type.empty() ? kPictureType : type);
}

HBITMAP CInstallSkin::Picture(UINT id) {
  auto it = pictures_.find(id);
  if (it == pictures_.end()) it = pictures_.emplace(id, LoadSkinImage(id)).first;
  return it->second;
}

std::unique_ptr<CSkinImageList> CInstallSkin::GetMainButtonImages() {
  auto list = std::make_unique<CSkinImageList>(175, 43);
  list->Add(Picture(kPicMainButton));
  return list;
}

CSkinImageList* CInstallSkin::Kept(std::unique_ptr<CSkinImageList>& list, UINT id, int width, int height) {
  if (!list) {
    list = std::make_unique<CSkinImageList>(width, height);
    list->Add(Picture(id));
  }
  return list.get();
}

void CInstallSkin::Blend(HDC dc, UINT id, int dx, int dy, int dw, int dh, int sx, int sy, int sw, int sh) {
  HBITMAP picture = Picture(id);
  if (picture == nullptr || dw <= 0 || dh <= 0) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, picture);
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, dx, dy, dw, dh, memory, sx, sy, sw, sh, blend);
  SelectObject(memory, old);
  DeleteDC(memory);
}

void CInstallSkin::DrawProgress(HDC dc, const RECT& rect, int position) {
  const int x = rect.left, y = rect.top;
  int w = position * 474 / 100;
  Blend(dc, kPicProgressTrack, x, y, 474, 4, 0, 0, 474, 4);
  if (position < 0) return;
  w = std::min(w, 468);
  Blend(dc, kPicProgressFill, x, y, 3, 4, 0, 0, 3, 4);
  Blend(dc, kPicProgressFill, x + 3, y, w, 4, 3, 0, 1, 4);
  // The fill picture carries its right end in columns 4 to 6, so that fill and track end
  // together at 100; at 0 only the left end shows.
  if (w > 0) Blend(dc, kPicProgressFill, x + 3 + w, y, 3, 4, 4, 0, 3, 4);
}

void CInstallSkin::DrawSeparator(HDC dc, const RECT& r) {
  Blend(dc, kPicSeparator, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, r.right - r.left,
        r.bottom - r.top);
}

void CInstallSkin::DrawEditFrame(HDC dc, const RECT& r, bool enabled) {
  Blend(dc, enabled ? kPicEditFrame : kPicEditFrameDisabled, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0,
        r.right - r.left, r.bottom - r.top);
}

}  // namespace setup
