// CImageThumbList: the strip of square thumbnails under the big picture of the picture
// viewers (the album viewer, the general viewer, the picture backup's). One page of cells
// at a time, a current and a hovered cell; only those two show unmasked. It knows the
// pictures by key; the images come from its delegate, which owns them.
//
// Notifications to the owner: 27 the current picture changed (wParam the new index, lParam
// the previous one), 29 the page moved.
#pragma once
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/ui_image.h"

namespace skydesk {

class CImageThumbList : public CUIControl {
 public:
  static constexpr int kCellSize = 65;
  static constexpr int kCellPitch = 75;  // a cell and the gap after it
  static constexpr int kNotifySelect = 27;
  static constexpr int kNotifyScroll = 29;

  class Delegate {
   public:
    // The image of the key, or null while there is none.
    virtual Gdiplus::Image* GetThumbImage(const std::wstring& key) = 0;

   protected:
    ~Delegate() = default;
  };

  LPCWSTR GetClass() const override { return L"ImageThumbListUI"; }
  SIZE EstimateSize(SIZE available) override;
  // As many cells as fit, centred: the rest of the width split on both sides.
  void SetPos(RECT rc) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void DoEvent(TEventUI& event) override;

  // Takes the keys over when they differ from the shown ones.
  void SetItems(const std::vector<std::wstring>& keys);
  const std::vector<std::wstring>& GetItems() const { return m_items; }
  void SetDelegate(Delegate* delegate) { m_delegate = delegate; }
  // Not owned.
  void SetImages(const TUIImageInfo& mask, const TUIImageInfo& highlight, const TUIImageInfo& defaultImage);

  // False for the current index or one outside the list; otherwise it becomes current (the
  // page starts at it when it was not on the page) and notification 27 goes out.
  bool SetCurSel(int index);
  int GetCurSel() const { return m_current; }
  bool Prev();
  bool Next();
  bool ScrollPage(bool back);
  bool CanScroll(bool back) const;
  void SetHotItem(int index);
  int GetHotItem() const { return m_hot; }
  bool IsCurrentVisible() const;
  int GetFirstVisible() const { return m_first; }
  int GetVisibleCount() const { return m_visibleCount; }
  // The cell of the item at `index`, empty when it is not on the page.
  RECT GetCellRect(int index) const;
  // Draws the cell of one item again (its delegate's image changed); nothing off the page.
  void InvalidateItem(int index);

 private:
  // The cell under a point, or -1 outside the cells.
  int CellAt(POINT point) const;
  void Notify(int type, WPARAM wParam, LPARAM lParam);

  std::vector<std::wstring> m_items;
  int m_first = 0;
  int m_current = 0;
  int m_hot = 0;
  int m_visibleCount = 0;
  TUIImageInfo m_mask, m_highlight, m_default;
  Delegate* m_delegate = nullptr;
};

}  // namespace skydesk
