// The items of the left-hand trees: the album tree's entry points (CLeftTreeTopElement) and
// albums (CLeftTreeBaseElement), and the rows of the main window's navigation tree
// (CLeftTreeOldStyleTopElement with its expand arrow, CLeftTreeOldStyleElement).
//
// Every item reports its activation as notification 19 (NotifyItemArrow) with itself as
// sender: once per click (selected on button down, reported on the release inside its
// content), at once on Enter or Select(true, true). An item made non-selectable keeps its
// selection state and acts as a command. Icons and text styles follow the item's state:
// GetStateFlags gives the item's own bits plus 4 disabled, 8 hot, 2 selected; GetImageIndex
// the frame of the icon and of the state background.
//
// CLeftTree is the tree they sit in when it needs its own styles for the top items (the
// selected-item text styles); in a plain CUITree the top items use the item text styles.
// User-interface thread only.
#pragma once
#include "ui/tree_ctrl.h"

namespace skydesk {

enum LeftTreeStateBits : int {
  kLeftTreeSelected = 0x02,
  kLeftTreeDisabled = 0x04,
  kLeftTreeHot = 0x08,
  kLeftTreePressed = 0x10,
  kLeftTreeButtonHeld = 0x80,
};

class CLeftTree : public CUITree {
 public:
  LPCWSTR GetClass() const override { return L"LeftTreeUI"; }
  // Normal, hot, pressed, disabled.
  void SetSelectedTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                             const TUIFontInfo& disabled);
  const TUIFontInfo* GetSelectedTextStyles() const { return m_hasSelected ? m_selected : nullptr; }

 private:
  TUIFontInfo m_selected[4];
  bool m_hasSelected = false;
};

// Makes "lefttree" (and "CLeftTree") a container tag of the skin files.
void RegisterLeftTreeControl();

class CLeftTreeBaseElement : public CUITreeElement {
 public:
  CLeftTreeBaseElement();

  // The icon with its frame count, the offset of the icon from the row's left edge, and a
  // further value the base keeps.
  void SetImages(const TUIImageInfo& icon, int iconOffset, int extra);
  void SetTextFormat(UINT format) { m_textFormat = format; }

  bool Select(bool select, bool notify) override;
  void SetOwner(CUIControl* tree) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;

  virtual int GetStateFlags();
  virtual const TUIFontInfo& GetTextStyle(int flags, const TUITreeStyle& attributes);
  virtual void SetArrowRect(const RECT& /*candidate*/) {}
  virtual int GetImageIndex(int flags);

  bool IsSelectable() const { return m_selectable; }
  int GetOwnBits() const { return m_state; }
  RECT GetPaintedRect() const { return m_painted; }
  RECT GetContentRect() const { return m_content; }
  RECT GetItemArrowRect() const { return m_arrow; }

 protected:
  // The styles of four states (normal, hot, pressed, disabled) picked for the flags.
  static const TUIFontInfo& PickStyle(const TUIFontInfo* styles, int flags);
  // The item's state frame as the tree control draws it: 3 selected or the tree's hot item,
  // 2 under the mouse, 7 disabled, -1 none.
  int ControlStateIndex() const;
  const TUIFontInfo* TreeSelectedStyles() const;
  void NotifyActivated();

  bool m_selectable = true;
  bool m_openWhenOwned = true;
  bool m_mouseHot = false;
  int m_state = 0;
  UINT m_textFormat = DT_VCENTER | DT_SINGLELINE;
  TUIImageInfo m_iconImage;
  int m_iconOffset = 0;
  RECT m_painted{0, 0, 0, 0};
  RECT m_content{0, 0, 0, 0};
  RECT m_arrow{0, 0, 0, 0};
};

class CLeftTreeTopElement : public CLeftTreeBaseElement {
 public:
  const TUIFontInfo& GetTextStyle(int flags, const TUITreeStyle& attributes) override;
  void DoEvent(TEventUI& event) override;
};

class CLeftTreeOldStyleTopElement : public CLeftTreeTopElement {
 public:
  CLeftTreeOldStyleTopElement() { m_openWhenOwned = false; }
  void SetArrowRect(const RECT& candidate) override;
  int GetImageIndex(int flags) override;
};

class CLeftTreeOldStyleElement : public CLeftTreeBaseElement {
 public:
  // The main window's command entries: they never stay selected.
  void DisableSelection() { m_selectable = false; }
  int GetImageIndex(int flags) override;
};

}  // namespace skydesk
