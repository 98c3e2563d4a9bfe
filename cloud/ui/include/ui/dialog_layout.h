// The root control of every skinned window. Children keep the rectangles they were
// designed with; registered children move or stretch with the window by their anchor
// mode relative to the design area (fixed by the first SetPos). The layout also draws
// the window background (a colour and background images, anchored the same way) into
// a cached bitmap, keeps the window's shadow image and cuts the window region from a
// mask image.
#pragma once
#include <vector>

#include "ui/container.h"
#include "ui/skin_xml_records.h"
#include "win/gdi.h"

class CUIDialogLayout : public CUIContainer {
 public:
  CUIDialogLayout();
  ~CUIDialogLayout() override;

  LPCWSTR GetClass() const override;
  LPVOID GetInterface(LPCWSTR name) override;
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;
  bool SetColorAttribute(LPCWSTR property, const tagTUIColorInfo& color) override;
  bool SetBkImageAttribute(LPCWSTR property, const TUIBkImageInfo& image) override;

  void SetStretch(CUIControl* control, UINT mode);
  void RemoveStretch(CUIControl* control);
  RECT GetDesignArea() const;
  // The anchor mode of a registered control; -1 when it is not registered.
  int GetStretchMode(CUIControl* control) const;
  void AddBkImage(Gdiplus::Image* image, const RECT& source, const RECT& draw, UINT referPosMode, UINT drawMode,
                  const RECT& styleBox);
  void ClearBkImages();
  int GetBkImageCount() const { return static_cast<int>(m_bkImages.size()); }
  // A new region (the caller owns it) without the mask's black and transparent pixels;
  // null without a mask image.
  HRGN GetMaskRegion();
  TUIImageInfo GetShadowImage() const { return m_shadow; }
  COLORREF GetBkColor() const { return m_clrBk; }
  void RebuildBackground();
  // Draws the background pictures alone (no colour under them) into dc, laid out as painted.
  void DrawBkPictures(HDC dc) const;

  // Moves a design rectangle by the anchor mode from the design area to the area.
  static RECT Anchor(const RECT& design, UINT mode, const RECT& area, const RECT& designArea, bool xLikeRight);

 private:
  struct StretchEntry {
    CUIControl* control;
    UINT mode;
    RECT design;
  };
  void DropCache();
  void FixDesignArea(const RECT& rc);

  RECT m_rcDesign{0, 0, 0, 0};
  bool m_bAreaPending = true;
  std::vector<StretchEntry> m_stretch;
  COLORREF m_clrBk = 0xFFFFFF;
  HDC m_hdcCache = nullptr;
  HBITMAP m_hbmCache = nullptr;
  HGDIOBJ m_hbmOld = nullptr;
  std::vector<TUIBkImageInfo> m_bkImages;
  // Per background image: given without a destination rectangle, so it covers the whole
  // layout at its size of the moment (the layout is often sized after its skin was read).
  std::vector<bool> m_bkFillsLayout;
  TUIBkImageInfo m_mask;
  bool m_bHasMask = false;
  int m_nBkAlpha = 0;
  TUIImageInfo m_shadow;
};
