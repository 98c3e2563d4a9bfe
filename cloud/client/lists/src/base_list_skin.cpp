// The thumbnail list's skin images: the group buttons, the cells' buttons and progress
// bar, and the default picture; and the drawing of a cell's buttons.
#include <algorithm>
#include <cmath>

#include "lists/base_list.h"
#include "ui/render.h"
#include "ui/skin_manager.h"

namespace {
// The right and bottom edges are outside, as in GDI rectangles, so an empty rectangle holds no
// point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
}  // namespace

// The image is compared and stored under the list lock, which is released before the redraw is
// queued under the draw-state lock. Passing -1 as the row wakes the drawing without a visibility
// check, and nothing is laid out or sorted again.
void CBaseListCtrl::SetGroupButtonImage(const TUIImageInfo& image) {
  {
    CAutoLock lock(&m_listLock);
    if (image.pImage == m_groupButton.pImage && image.nFrameCount == m_groupButton.nFrameCount) return;
    m_groupButton = image;
  }
  RequestRedraw(false, false, -1);
}

// Draws into m_composeDC, with the button first and the progress bar after it. Mode 0 draws
// neither, mode 1 takes the cancel image and any other mode the remove image.
void CBaseListCtrl::DrawItemButtons(CBaseListRow* row, BaseSubItem* cell, const RECT& picture) {
  if (row == nullptr || cell == nullptr || cell->m_buttonMode == 0 || IsRectEmpty(&picture)) return;
  const bool cancel = cell->m_buttonMode == 1;
  const TUIImageInfo& image = cancel ? m_cancelButton : m_removeButton;
  // The cancel button is drawn at any icon width, the remove button only above 16.
  if (image.pImage != nullptr && (cancel || m_iconWidth > 16)) {
    // The frames lie side by side, so a strip 96 wide with 4 frames gives 24 each. The max keeps a
    // frame count of 0 from dividing by zero.
    const int frameWidth = static_cast<int>(image.pImage->GetWidth()) / std::max(1, image.nFrameCount);
    const int frameHeight = static_cast<int>(image.pImage->GetHeight());
    int inX = 0, inY = 0;
    if (cancel && row->IsSelected()) {
      // Clear of the selection frame, which is given in image pixels.
      inX = inY = 4;
      if (row->m_imageWidth > 0 && row->m_imageHeight > 0) {
        // Scales the frame from image pixels to drawn ones: a frame of 8 on an image 400 wide
        // drawn at 100 adds 2, so inX becomes 6. Multiplying first keeps the integer division from
        // losing the fraction early.
        inX += m_checkedFrameWidth * (picture.right - picture.left) / row->m_imageWidth;
        inY += m_checkedFrameWidth * (picture.bottom - picture.top) / row->m_imageHeight;
      }
    }
    const RECT button{picture.right - inX - frameWidth, picture.top + inY, picture.right - inX,
                      picture.top + inY + frameHeight};
    cell->m_buttonRect = button;
    // 0 is normal, 1 hot, 2 pressed and 3 disabled. Disabled wins over the mouse position.
    int state = 0;
    if (!cell->m_buttonEnabled) state = 3;
    else if (row->m_hot && Inside(button, m_mousePoint)) state = m_groupButtonPressed ? 2 : 1;
    // A strip with too few frames falls back to its last one: state 3 with 3 frames draws frame 2.
    CUIRender::DrawImageFrameDC(m_composeDC, button, image, std::min(state, image.nFrameCount - 1), UIDRAW_RIGHTTOP);
  }
  // The bar does not depend on the button, so it is drawn even when the button image is missing.
  if (m_progressImage.pImage == nullptr || m_iconWidth <= 16) return;
  // An icon height of 96 gives a bar 9 high that starts 10 above the picture's bottom, which
  // leaves one pixel free below it.
  const int barHeight = std::max(1, m_iconHeight / 10);
  const int barWidth = (picture.right - picture.left) - 6;
  if (barWidth <= 0) return;
  const int top = picture.bottom - static_cast<int>(1.2 * barHeight);
  const RECT bar{picture.left + 3, top, picture.left + 3 + barWidth, top + barHeight};
  CUIRender::DrawImageFrameDC(m_composeDC, bar, m_progressImage, 0, UIDRAW_STYLEBOX);
  // Progress outside 0 to 100 is clamped. A bar 90 wide at 45 percent gives 40.5, rounded to 41.
  int fill = std::min(barWidth, static_cast<int>(std::lround(barWidth * std::clamp(row->m_progress, 0, 100) / 100.0)));
  if (fill > 0) {
    // A started bar is at least as wide as its two fixed ends: with 5 on each side, 3 percent of
    // 90 is drawn 10 wide and not 3.
    fill = std::max<int>(fill, m_progressImage.rcStyleBox.left + m_progressImage.rcStyleBox.right);
    CUIRender::DrawImageFrameDC(m_composeDC, RECT{bar.left, bar.top, bar.left + fill, bar.bottom}, m_progressImage, 1,
                                UIDRAW_STYLEBOX);
  }
}

// Returns how many images were loaded and set. An image that fails to load is skipped, its setter
// is not called, and the rest still load.
int LoadBaseListSkinImages(CBaseListCtrl& list, CSkinManager& skins) {
  using Setter = void (*)(CBaseListCtrl&, const TUIImageInfo&);
  // The lambdas capture nothing, so they convert to plain function pointers and the table can be
  // static. A setter therefore gets its list as an argument.
  static const struct {
    const wchar_t* name;
    int frames;
    RECT styleBox;
    Setter set;
  } kImages[] = {
      {L"instagram\\photo_down.png", 4, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetGroupButtonImage(i); }},
      {L"instagram\\photo_up.png", 4, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetGroupButtonImage2(i); }},
      {L"btn_item_cancel_48.png", 4, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetCancelButtonImage(i); }},
      // The default skin's remove badge has three frames (no disabled look).
      {L"btn_item_romove.png", 3, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetRemoveButtonImage(i); }},
      {L"prg_file_sync_info_48.png", 2, {5, 0, 5, 0},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetProgressImage(i); }},
      {L"instagram\\photo_default.png", 1, {},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetDefaultImage(i); }},
      {L"photo_view\\bg_photo_view.png", 1, {},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetBackgroundImage(i); }},
      {L"photo_view\\bg_group.png", 1, {},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetGroupBackgroundImage(i); }},
      {L"instagram\\photo_overlay.png", 8, {},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetStateOverlayImage(i); }},
      {L"list_title.png", 4, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetColumnHeaderImage(i); }},
      {L"list_title_arrow.png", 2, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetSortArrowImage(i); }},
      {L"bg_count.png", 1, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetCountBadgeImage(i); }},
      {L"bg_icon_256.png", 1, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetSmallPictureFrameImage(i); }},
      {L"instagram\\list_virtual_overlay.png", 1, {10, 10, 10, 10},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetPlaceholderImage(i); }},
      {L"instagram\\edit_album_input.png", 1, {},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetRenameFrameImage(i); }},
      {L"icon_vedio_96.png", 1, {}, [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetStateIcon(1, i.pImage); }},
      {L"instagram\\hot_add_ic.png", 1, {},
       [](CBaseListCtrl& l, const TUIImageInfo& i) { l.SetStateIcon(2, i.pImage); }},
  };
  int loaded = 0;
  for (const auto& entry : kImages) {
    TUIImageInfo image;
    if (!LoadSkinStrip(skins, entry.name, entry.frames, &image)) continue;
    // The style box comes from the table and must be in place before the setter receives the
    // image.
    image.rcStyleBox = entry.styleBox;
    entry.set(list, image);
    ++loaded;
  }
  return loaded;
}
