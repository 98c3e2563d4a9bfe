#include "ui/menu_images.h"

#include "ui/render.h"
#include "ui/skin_manager.h"

CMenuItemImages::~CMenuItemImages() {
  for (HBITMAP b : m_bitmaps) DeleteObject(b);
}

bool CMenuItemImages::Set(HMENU menu, UINT id, LPCWSTR skinPath) {
  TUIImageInfo image;
  CSkinManager* skin = GetSkinManager();
  return skin != nullptr && skin->GetImage(skinPath, image) && Set(menu, id, image);
}

bool CMenuItemImages::Set(HMENU menu, UINT id, const TUIImageInfo& image) {
  if (image.pImage == nullptr || !IsMenu(menu)) return false;
  const RECT frame = CUIRender::GetFrameRect(image, 0);
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  if (width <= 0 || height <= 0) return false;
  HBITMAP bitmap = CUIRender::CreateARGB32Bitmap(nullptr, width, height);  // see-through to start with
  if (bitmap == nullptr) return false;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  CUIRender::DrawImageFrameDC(dc, RECT{0, 0, width, height}, image, 0, UIDRAW_STRETCH);
  SelectObject(dc, old);
  DeleteDC(dc);
  MENUITEMINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_BITMAP;
  info.hbmpItem = bitmap;
  if (!SetMenuItemInfoW(menu, id, FALSE, &info)) {
    DeleteObject(bitmap);
    return false;
  }
  m_bitmaps.push_back(bitmap);
  return true;
}
