#include "ui/ui_font_table.h"

#include "win/text.h"

namespace {
UISkinLookup& Lookup() {
  static UISkinLookup l;
  return l;
}
}  // namespace

void SetUISkinLookup(const UISkinLookup& lookup) { Lookup() = lookup; }
const UISkinLookup& GetUISkinLookup() { return Lookup(); }

TUIFontInfo* CUIFontTable::GetStyle(const char* name) {
  const std::wstring key = win::Utf8ToWide(name != nullptr ? name : "");
  auto it = m_styles.find(key);
  if (it == m_styles.end()) {
    it = m_styles.emplace(key, TUIFontInfo()).first;
    if (Lookup().GetFont != nullptr) Lookup().GetFont(key.c_str(), it->second);
  }
  return &it->second;
}

TUIImageInfo* CUIFontTable::GetImage(const char* name) {
  return GetImage(win::Utf8ToWide(name != nullptr ? name : "").c_str());
}

TUIImageInfo* CUIFontTable::GetImage(LPCWSTR name) {
  const std::wstring key(name != nullptr ? name : L"");
  auto it = m_images.find(key);
  if (it == m_images.end()) {
    it = m_images.emplace(key, TUIImageInfo()).first;
    if (Lookup().GetImage != nullptr) Lookup().GetImage(key.c_str(), it->second);
  }
  return &it->second;
}

Gdiplus::Image* CUIFontTable::GetImageObject(LPCWSTR name) { return GetImage(name)->pImage; }
