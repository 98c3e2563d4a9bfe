// A short-lived cache of named text styles and images taken from the skin, kept by
// dialog code while it builds its controls.
#pragma once
#include <map>
#include <string>

#include "ui/ui_image.h"
#include "ui/ui_style.h"

// Where named styles and images come from: the skin manager installs these once
// it exists. Without them a table hands out the defaults.
struct UISkinLookup {
  // Fills the named text style of the current theme ("default" when missing).
  bool (*GetFont)(LPCWSTR name, TUIFontInfo& style) = nullptr;
  // Fills the named image description.
  bool (*GetImage)(LPCWSTR name, TUIImageInfo& image) = nullptr;
};
void SetUISkinLookup(const UISkinLookup& lookup);
const UISkinLookup& GetUISkinLookup();

class CUIFontTable {
 public:
  CUIFontTable() = default;
  ~CUIFontTable() = default;
  CUIFontTable(const CUIFontTable&) = delete;
  CUIFontTable& operator=(const CUIFontTable&) = delete;

  TUIFontInfo* GetStyle(const char* name);
  TUIFontInfo* GetGrayStyle() { return GetStyle("gray"); }
  TUIImageInfo* GetImage(const char* name);
  TUIImageInfo* GetImage(LPCWSTR name);
  Gdiplus::Image* GetImageObject(LPCWSTR name);

 private:
  std::map<std::wstring, TUIFontInfo> m_styles;
  std::map<std::wstring, TUIImageInfo> m_images;
};
