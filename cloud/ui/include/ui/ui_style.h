// Text style and colour records of skins and controls.
#pragma once
#include "ui/ui_string.h"
#include "win/types.h"

// The framework's "no colour" value for fills and backgrounds.
constexpr COLORREF UI_NO_COLOR = 0x010101;

struct TUIFontInfo {
  TUIFontInfo();
  CStdString strFaceName;  // the default face unless a skin names one
  int nSize = 12;
  bool bBold = false;
  bool bUnderline = false;
  bool bStrikeout = false;
  bool bItalic = false;
  bool bGlow = false;
  bool bShadow = false;
  int nAlpha = 254;
  COLORREF crText = 0;
};

struct tagTUIColorInfo {
  virtual bool operator==(const tagTUIColorInfo& other) const {
    return crColor == other.crColor && nAlpha == other.nAlpha;
  }
  virtual bool operator!=(const tagTUIColorInfo& other) const { return !(*this == other); }
  virtual ~tagTUIColorInfo() = default;
  COLORREF crColor = 0xFF0000;
  int nAlpha = 100;
};
using TUIColorInfo = tagTUIColorInfo;

// Takes a text-style property of a control with four state styles (normal, focus,
// push, disable; "text" sets the first three), names compared ignoring case. False
// when the name is none of these.
bool TakeStateTextStyle(TUIFontInfo (&styles)[4], LPCWSTR property, const TUIFontInfo& style);

// Descriptions that later parts of the framework define; controls take them
// through their property operations.
struct TUIBkImageInfo;
struct TUIIconInfo;
struct TUIListSubItemInfo;
