// The resource tile: the picture copied into a premultiplied bitmap, the fixed box.
#include "skydesk/res_button.h"

namespace desk {

// Shows one resource as a tile with a picture, a caption and a tooltip. SetResource loads the
// record into the button, while SetPos and EstimateSize hold the tile to its fixed size whatever
// room the layout offers.
CResButton::CResButton() = default;
CResButton::~CResButton() = default;

void CResButton::SetResource(const ResButtonRecord& record) {
  m_record = record;
  // If loading or copying fails, m_picture stays empty and the tile still gets its caption and
  // tooltip.
  m_picture.reset();
  std::unique_ptr<Gdiplus::Image> source(record.picture.empty() ? nullptr : Gdiplus::Image::FromFile(record.picture.c_str()));
  if (source != nullptr && source->GetLastStatus() == Gdiplus::Ok && source->GetWidth() > 0 && source->GetHeight() > 0) {
    const int w = static_cast<int>(source->GetWidth()), h = static_cast<int>(source->GetHeight());
    auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
    if (copy->GetLastStatus() == Gdiplus::Ok) {
      Gdiplus::Graphics g(copy.get());
      // The explicit width and height keep the copy at one pixel per source pixel, whatever
      // resolution the file declares.
      g.DrawImage(source.get(), 0, 0, w, h);
      m_picture = std::move(copy);
    }
  }
  TUIImageInfo icon;
  // A raw pointer: m_picture remains the owner of the bitmap.
  icon.pImage = m_picture.get();
  icon.nFrameCount = 1;
  if (m_picture) icon.rcSource = RECT{0, 0, static_cast<LONG>(m_picture->GetWidth()), static_cast<LONG>(m_picture->GetHeight())};
  SetIcon(icon, UIDRAW_CENTER);
  SetText(record.caption.c_str());
  SetTextStyle(0x8001);
  SetIconRect(1, 2, 73, 102);
  SetTextRect(2, 105, 72, 140);
  SetToolTip(record.tooltip.c_str());
  SetShowHand(true, false);
}

// Centres the tile across the given rectangle and starts it 75 above the middle: with top 100 and
// bottom 300, it starts at 125.
void CResButton::SetPos(RECT rc) {
  const int cx = (rc.left + rc.right) / 2, cy = (rc.top + rc.bottom) / 2;
  const int left = cx - kWidth / 2, top = cy - 75;
  CUIButton::SetPos(RECT{left, top, left + kWidth, top + kHeight});
}

SIZE CResButton::EstimateSize(SIZE available) {
  SIZE size = CUIButton::EstimateSize(available);
  size.cy = kHeight;
  return size;
}

}  // namespace desk
