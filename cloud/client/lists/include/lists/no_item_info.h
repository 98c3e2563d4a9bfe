// CNoItemInfoEx: what a picture list draws in place of its rows when it has nothing to
// show: a centred picture, or a centred line of text (which may hold links) with an
// optional toggle image in front. The owning lists keep copies of these records by id.
#pragma once
#include <string>

#include "lists/base_list.h"
#include "ui/ui_image.h"
#include "ui/ui_style.h"

class CUIPaintManager;

class CNoItemInfoEx : public CBaseListItem {
 public:
  static constexpr int kMaxLinks = 8;

  explicit CNoItemInfoEx(CBaseListCtrl* owner);
  CNoItemInfoEx(const CNoItemInfoEx&) = default;
  CNoItemInfoEx& operator=(const CNoItemInfoEx&) = default;
  void CopyFrom(const CNoItemInfoEx& other) { *this = other; }

  void SetTexts(const std::wstring& text, const TUIFontInfo& normal, const TUIFontInfo& hot,
                const TUIFontInfo& pressed, const TUIFontInfo& disabled);

  // 3 disabled, 2 pressed, 1 hot, 0 otherwise.
  int StateIndex() const;
  // The state index, plus 4 when toggled.
  int FrameIndex() const { return StateIndex() + (m_toggled ? 4 : 0); }

  // Draws centred in rc (nothing while not shown), placing the record, the toggle and
  // the text, and finding the links.
  void Draw(HDC dc, const RECT& rc);
  // Whether the text carries tags ("<c #3a8cf2><a>…</a></c>").
  bool HasMarkup() const {
    return m_text.find(L'<') != std::wstring::npos && m_text.find(L'>') != std::wstring::npos;
  }
  bool HitTestPart(int x, int y, int* part) override;  // the link under the point
  void OnMouseMove(UINT flags, int x, int y) override;
  void OnLButtonDown(UINT flags, int x, int y) override;
  void OnLButtonUp(UINT flags, int x, int y, int* extra) override;
  // The cursor the last move asked for: the hand over a link.
  bool WantsHandCursor() const { return m_handCursor; }

  BYTE m_toggleActive = 0;  // the toggle area takes part in input
  BYTE m_toggled = 0;
  int m_toggleOffset = 5;  // from the record's left edge
  TUIImageInfo m_picture;      // drawn instead of the text when set
  TUIImageInfo m_toggleImage;  // drawn in front of the text when set
  std::wstring m_text;         // may hold link markup
  TUIFontInfo m_styles[4];     // normal, hot, pressed, disabled
  RECT m_textRect{};
  RECT m_toggleRect{};  // (-1,-1,-1,-1) without a toggle image
  int m_linkCount = 0;
  CUIPaintManager* m_manager = nullptr;  // the window's paint manager: its renderer finds the links
  RECT m_links[kMaxLinks]{};

 private:
  bool InToggle(int x, int y) const;
  int LinkAt(int x, int y) const;  // -1 none
  bool m_handCursor = false;
};
