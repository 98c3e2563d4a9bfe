// CResButton: a tile of the resource-recommendation view, a fixed 76 x 145 box with the
// resource's picture (icon rectangle (1, 2)-(73, 102)) over its caption (text rectangle
// (2, 105)-(72, 140), centred, end ellipsis), the resource's tooltip and the hand cursor.
// Whatever rectangle the layout gives it, the box sits centred on that rectangle's centre.
#pragma once
#include <memory>
#include <string>

#include "ui/button.h"

namespace desk {

// What a tile shows of one resource.
struct ResButtonRecord {
  std::wstring caption;
  std::wstring tooltip;
  std::wstring picture;  // a picture file; one that does not load leaves the tile without
};

class CResButton : public CUIButton {
 public:
  static constexpr int kWidth = 76;
  static constexpr int kHeight = 145;

  CResButton();
  ~CResButton() override;

  void SetResource(const ResButtonRecord& record);
  const ResButtonRecord& Resource() const { return m_record; }
  bool HasPicture() const { return m_picture != nullptr; }

  void SetPos(RECT rc) override;
  using CUIButton::SetPos;
  SIZE EstimateSize(SIZE available) override;

 private:
  ResButtonRecord m_record;
  std::unique_ptr<Gdiplus::Bitmap> m_picture;  // premultiplied ARGB at the picture's own size
};

}  // namespace desk
