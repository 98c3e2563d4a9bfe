#include "ui/list_base.h"

#include <cwchar>
#include <memory>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/vscrollbar.h"

namespace {
bool IsTrue(LPCWSTR value) { return value != nullptr && wcscmp(value, L"true") == 0; }
bool ValidButton(int button) { return button >= 1 && button <= 3; }

// "button1" .. "button3" (or a longer name starting so, like "size_button2") → 1..3.
int ButtonNumber(LPCWSTR name, LPCWSTR prefix) {
  const size_t n = wcslen(prefix);
  if (wcsncmp(name, prefix, n) != 0 || name[n] < L'1' || name[n] > L'3' || name[n + 1] != 0) return 0;
  return name[n] - L'0';
}

std::vector<POINT> CornerOr(const std::vector<POINT>& corner, POINT fallback) {
  return corner.empty() ? std::vector<POINT>{fallback} : corner;
}
}  // namespace

CUIBasicList::CUIBasicList() = default;

CUIBasicList::~CUIBasicList() { ClearImageCache(); }

int CUIBasicList::GetCurSel() const { return m_iCurSel; }

bool CUIBasicList::SelectItem(int index) {
  if (index == m_iCurSel) return true;
  if (m_iCurSel >= 0) {
    if (CUIControl* old = m_items.GetAt(m_iCurSel)) {
      if (auto* item = static_cast<IListItemUI*>(old->GetInterface(L"ListItem"))) item->Select(false);
    }
    m_iCurSel = -1;
  }
  const int count = m_items.GetSize();
  if (count == 0) return false;
  if (index < 0) return true;
  if (index >= count) index = count - 1;
  CUIControl* c = m_items.GetAt(index);
  if (c == nullptr || !c->IsVisible() || !c->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(c->GetInterface(L"ListItem"));
  if (item == nullptr) return false;
  m_iCurSel = index;
  item->Select(true);
  Invalidate();
  return true;
}

void CUIBasicList::SetItemCheck(int index, bool checked) {
  CUIControl* c = m_items.GetAt(index);
  if (c == nullptr) return;
  if (auto* item = static_cast<IListItemUI*>(c->GetInterface(L"ListItem"))) item->SetCheck(checked);
}

bool CUIBasicList::GetItemCheck(int index) {
  CUIControl* c = m_items.GetAt(index);
  if (c == nullptr) return false;
  auto* item = static_cast<IListItemUI*>(c->GetInterface(L"ListItem"));
  return item != nullptr && item->GetCheck();
}

void CUIBasicList::DoEvent(TEventUI& event) {
  if (event.Type == EventScrollWheel && m_pScrollBar != nullptr) m_pScrollBar->DoEvent(event);
  if (event.Type == EventKeyDown) {
    if (event.chKey == VK_UP) SelectItem(FindSelectable(m_iCurSel - 1, false));
    else if (event.chKey == VK_DOWN) SelectItem(FindSelectable(m_iCurSel + 1, true));
  }
  CUIContainer::DoEvent(event);
}

const TUIImageInfo* CUIBasicList::GetDefaultImage() { return &m_itemIconImage; }

const TUIImageInfo* CUIBasicList::GetListImage(LPCWSTR name) {
  if (name == nullptr) return nullptr;
  struct Entry {
    const wchar_t* name;
    const TUIImageInfo* image;
  };
  const Entry entries[] = {{L"list_bg", &m_listBkImage},     {L"vscroll", &m_vscrollImage},
                           {L"item_bg", &m_itemBkImage},     {L"item_status", &m_itemStatusImage},
                           {L"separator", &m_separatorImage}, {L"header", &m_headerImage},
                           {L"checkbox", &m_checkBoxImage},  {L"button1", &m_buttonImages[0]},
                           {L"button2", &m_buttonImages[1]}, {L"button3", &m_buttonImages[2]}};
  for (const Entry& e : entries)
    if (wcscasecmp(name, e.name) == 0) return e.image;
  return nullptr;
}

const TUIFontInfo* CUIBasicList::GetItemTextStyle(UINT state) {
  if ((state & UISTATE_DISABLED) != 0) return &m_textStyles[3];
  if ((state & UISTATE_PUSHED) != 0) return &m_textStyles[2];
  if ((state & UISTATE_HOT) != 0) return &m_textStyles[1];
  return &m_textStyles[0];
}

RECT CUIBasicList::GetListRect() const { return m_rcList; }
void CUIBasicList::OnDropDownClosed() {}
int CUIBasicList::GetItemHeight() const { return m_nItemHeight; }
int CUIBasicList::GetItemLeftMargin() const { return m_nItemLeftMargin; }

SIZE CUIBasicList::GetButtonSize(int button) const { return ValidButton(button) ? m_szButtons[button - 1] : SIZE{0, 0}; }
CStdString CUIBasicList::GetButtonText(int button) const {
  return ValidButton(button) ? m_sButtonTexts[button - 1] : CStdString();
}
CStdString CUIBasicList::GetButtonTip(int button) const {
  return ValidButton(button) ? m_sButtonTips[button - 1] : CStdString();
}
bool CUIBasicList::IsButtonHoverShow(int button) const { return ValidButton(button) && m_bHoverShow[button - 1]; }

const TUIImageInfo* CUIBasicList::GetButtonImage(int button) const {
  return ValidButton(button) ? &m_buttonImages[button - 1] : nullptr;
}

std::vector<POINT> CUIBasicList::GetTopLeftCorner() const {
  return CornerOr(m_corners[0], POINT{GetShadowLeft(), GetShadowTop()});
}
std::vector<POINT> CUIBasicList::GetTopRightCorner() const {
  return CornerOr(m_corners[1], POINT{-GetShadowRight(), GetShadowTop()});
}
std::vector<POINT> CUIBasicList::GetBottomRightCorner() const {
  return CornerOr(m_corners[2], POINT{-GetShadowRight(), -GetShadowBottom()});
}
std::vector<POINT> CUIBasicList::GetBottomLeftCorner() const {
  return CornerOr(m_corners[3], POINT{GetShadowLeft(), -GetShadowBottom()});
}

void CUIBasicList::SetCorners(std::vector<POINT> topLeft, std::vector<POINT> topRight, std::vector<POINT> bottomRight,
                              std::vector<POINT> bottomLeft) {
  m_corners[0] = std::move(topLeft);
  m_corners[1] = std::move(topRight);
  m_corners[2] = std::move(bottomRight);
  m_corners[3] = std::move(bottomLeft);
}

int CUIBasicList::GetColumnWidth(int) const { return 0; }
int CUIBasicList::GetColumnCount() const { return 1; }
bool CUIBasicList::IsColumnReserved() const { return false; }
int CUIBasicList::GetColumnType(int) const { return 0; }
UINT CUIBasicList::GetColumnFormat(int) const { return 0; }
bool CUIBasicList::IsAutoUpdate() const { return true; }

const TUIImageInfo* CUIBasicList::GetCachedStateImage(LPCWSTR name, int index, int width, int height) {
  if (name == nullptr) return nullptr;
  const TUIImageInfo* source = nullptr;
  ImageCache* cache = nullptr;
  if (wcscasecmp(name, L"item_status") == 0) {
    source = &m_itemStatusImage;
    cache = &m_stateCache;
  } else if (wcscasecmp(name, L"item_bg") == 0) {
    source = &m_itemBkImage;
    cache = &m_bkCache;
  } else if (wcscasecmp(name, L"progress") == 0) {
    source = &m_progressImage;
    cache = &m_progressCache;
  } else {
    return nullptr;
  }
  if (index < 0 || index > source->nFrameCount - 1 || source->pImage == nullptr) return nullptr;
  auto it = cache->find(index);
  if (it != cache->end()) {
    Gdiplus::Image* image = it->second.pImage;
    if (image != nullptr && static_cast<int>(image->GetWidth()) == width &&
        static_cast<int>(image->GetHeight()) == height)
      return &it->second;
    delete image;
    cache->erase(it);
  }
  TUIImageInfo& entry = (*cache)[index];
  if (width <= 0 || height <= 0) return &entry;
  std::unique_ptr<Gdiplus::Bitmap> bitmap(new (std::nothrow) Gdiplus::Bitmap(width, height, Gdiplus::PixelFormat32bppARGB));
  if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok) return &entry;
  {
    Gdiplus::Graphics g(bitmap.get());
    CUIRender::DrawImageFrame(g, RECT{0, 0, width, height}, *source, index, UIDRAW_STYLEBOX);
  }
  entry = *source;
  entry.pImage = bitmap.release();
  entry.rcSource = RECT{0, 0, width, height};
  // The bitmap holds the one frame: frame 0 must cover all of it.
  entry.nFrameCount = 1;
  entry.nFramesPerRow = 1;
  return &entry;
}

void CUIBasicList::FreeCache(ImageCache& cache) {
  for (auto& [index, image] : cache) delete image.pImage;
  cache.clear();
}

void CUIBasicList::ClearImageCache() {
  FreeCache(m_stateCache);
  FreeCache(m_bkCache);
  FreeCache(m_progressCache);
}

void CUIBasicList::EnsureVisible(int) {}
bool CUIBasicList::ExpandItem(int, bool) { return true; }
int CUIBasicList::GetExpandedItem() const { return -1; }

LPVOID CUIBasicList::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"ListOwner") == 0) return static_cast<IUIList*>(this);
  return CUIContainer::GetInterface(name);
}

CStdString CUIBasicList::GetText() const {
  CUIControl* c = m_iCurSel >= 0 ? m_items.GetAt(m_iCurSel) : nullptr;
  return c != nullptr ? c->GetText() : CStdString();
}

void CUIBasicList::SetPos(RECT rc) { CUIControl::SetPos(rc); }

void CUIBasicList::SetAttribute(LPCWSTR name, LPCWSTR value) {
  if (name == nullptr) return;
  if (value == nullptr) value = L"";
  int n = 0;
  if (wcscmp(name, L"itemheight") == 0) {
    SetItemHeight(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"itemleftmargin") == 0) {
    SetItemLeftMargin(static_cast<int>(wcstol(value, nullptr, 10)));
  } else if (wcscmp(name, L"canselect") == 0) {
    SetCanSelect(IsTrue(value));
  } else if (wcscmp(name, L"canedit") == 0) {
    m_bCanEdit = IsTrue(value);
    Invalidate();
  } else if (wcscmp(name, L"mutisel") == 0) {
    m_bMultiSel = IsTrue(value);
    Invalidate();
  } else if ((n = ButtonNumber(name, L"size_button")) != 0) {
    const SIZE s = ParseSize(value);
    SetButtonSize(n, s.cx, s.cy);
  } else if ((n = ButtonNumber(name, L"text_button")) != 0) {
    SetButtonText(n, value);
  } else if ((n = ButtonNumber(name, L"tip_button")) != 0) {
    SetButtonTip(n, value);
  } else if ((n = ButtonNumber(name, L"hovershow_button")) != 0) {
    SetButtonHoverShow(n, IsTrue(value));
  } else if (wcscmp(name, L"showtype") == 0) {
    SetShowType(wcscmp(value, L"list") == 0 ? UILIST_SHOW_LIST : UILIST_SHOW_ICON);
  } else if (wcscmp(name, L"spansize") == 0) {
    const RECT r = ParseRect(value);
    SetSpanSize(r.left, r.top, r.right, r.bottom);
  } else if (wcscmp(name, L"iconsize") == 0) {
    const SIZE s = ParseSize(value);
    SetIconSize(s.cx, s.cy);
  } else {
    CUIContainer::SetAttribute(name, value);
  }
}

bool CUIBasicList::SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) {
  TakeStateTextStyle(m_textStyles, property, style);
  return false;
}

bool CUIBasicList::SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) {
  if (property == nullptr) return false;
  struct Entry {
    const wchar_t* name;
    void (CUIBasicList::*set)(const TUIImageInfo&);
  };
  static const Entry kSetters[] = {{L"list_bg", &CUIBasicList::SetListBkImage},
                                   {L"vscroll", &CUIBasicList::SetVScrollImage},
                                   {L"item_bg", &CUIBasicList::SetItemBkImage},
                                   {L"item_status", &CUIBasicList::SetItemStatusImage},
                                   {L"checkbox", &CUIBasicList::SetCheckBoxImage},
                                   {L"itemicon", &CUIBasicList::SetItemIconImage},
                                   {L"separator", &CUIBasicList::SetSeparatorImage},
                                   {L"header", &CUIBasicList::SetHeaderImage},
                                   {L"progressbar", &CUIBasicList::SetProgressBarImage}};
  for (const Entry& e : kSetters) {
    if (wcscasecmp(property, e.name) == 0) {
      (this->*e.set)(image);
      return false;
    }
  }
  for (int n = 1; n <= 3; ++n) {
    const wchar_t name[] = {L'b', L'u', L't', L't', L'o', L'n', static_cast<wchar_t>(L'0' + n), 0};
    if (wcscasecmp(property, name) == 0) SetButtonImage(n, image);
  }
  return false;
}

int CUIBasicList::GetScrollOffset() const { return m_nItemHeight > 0 ? m_nItemHeight : 10; }

bool CUIBasicList::Add(CUIControl* control) {
  if (control != nullptr) {
    if (auto* item = static_cast<IListItemUI*>(control->GetInterface(L"ListItem"))) {
      item->SetOwner(this);
      item->SetIndex(m_items.GetSize());
    }
  }
  return CUIContainer::Add(control);
}

void CUIBasicList::StoreImage(TUIImageInfo& slot, const TUIImageInfo& image, bool dropCache) {
  slot = image;
  if (dropCache) ClearImageCache();
  Invalidate();
}

void CUIBasicList::SetListBkImage(const TUIImageInfo& image) { StoreImage(m_listBkImage, image, true); }
void CUIBasicList::SetItemBkImage(const TUIImageInfo& image) { StoreImage(m_itemBkImage, image, true); }
void CUIBasicList::SetItemStatusImage(const TUIImageInfo& image) { StoreImage(m_itemStatusImage, image, true); }
void CUIBasicList::SetCheckBoxImage(const TUIImageInfo& image) { StoreImage(m_checkBoxImage, image, true); }
void CUIBasicList::SetSeparatorImage(const TUIImageInfo& image) { StoreImage(m_separatorImage, image, true); }
void CUIBasicList::SetProgressBarImage(const TUIImageInfo& image) { StoreImage(m_progressImage, image, true); }
void CUIBasicList::SetVScrollImage(const TUIImageInfo& image) {
  if (m_pScrollBar != nullptr) m_pScrollBar->SetImage(image);
  StoreImage(m_vscrollImage, image, true);
}
void CUIBasicList::SetItemIconImage(const TUIImageInfo& image) { StoreImage(m_itemIconImage, image, false); }
void CUIBasicList::SetHeaderImage(const TUIImageInfo& image) { StoreImage(m_headerImage, image, false); }
void CUIBasicList::SetButtonImage(int button, const TUIImageInfo& image) {
  if (ValidButton(button)) StoreImage(m_buttonImages[button - 1], image, false);
}
void CUIBasicList::SetButtonSize(int button, int cx, int cy) {
  if (!ValidButton(button)) return;
  m_szButtons[button - 1] = SIZE{cx, cy};
  Invalidate();
}
void CUIBasicList::SetButtonText(int button, LPCWSTR text) {
  if (!ValidButton(button)) return;
  m_sButtonTexts[button - 1] = text;
  Invalidate();
}
void CUIBasicList::SetButtonTip(int button, LPCWSTR text) {
  if (ValidButton(button)) m_sButtonTips[button - 1] = text;
}
void CUIBasicList::SetButtonHoverShow(int button, bool show) {
  if (ValidButton(button)) m_bHoverShow[button - 1] = show;
}
void CUIBasicList::SetShowType(int type) {
  m_nShowType = type;
  Invalidate();
}
void CUIBasicList::SetItemHeight(int height) {
  m_nItemHeight = height;
  Invalidate();
}
void CUIBasicList::SetItemLeftMargin(int margin) {
  m_nItemLeftMargin = margin;
  Invalidate();
}
void CUIBasicList::SetCanSelect(bool canSelect) {
  m_bCanSelect = canSelect;
  Invalidate();
}
bool CUIBasicList::SetSpanSize(int left, int top, int right, int bottom) {
  m_rcSpan = RECT{left, top, right, bottom};
  Invalidate();
  return true;
}
void CUIBasicList::SetIconSize(int cx, int cy) {
  m_szIcon = SIZE{cx, cy};
  Invalidate();
}
void CUIBasicList::SetItemTextStyles(const TUIFontInfo& normal, const TUIFontInfo& focus, const TUIFontInfo& push,
                                     const TUIFontInfo& disable) {
  m_textStyles[0] = normal;
  m_textStyles[1] = focus;
  m_textStyles[2] = push;
  m_textStyles[3] = disable;
  Invalidate();
}
