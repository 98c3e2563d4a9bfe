// The operation history's row: its pictures, drawing, expansion and input.
#include "lists/activity_row.h"
#include "lists/simple_list.h"

#include <algorithm>

#include "ui/list_control.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/skin_manager.h"

namespace {

IActivityFileIcons*& IconSource() {
  static IActivityFileIcons* icons = nullptr;
  return icons;
}

// The skin's image of that name; an empty description when the skin lacks it.
TUIImageInfo SkinImage(const wchar_t* name, int frames = 1) {
  TUIImageInfo image;
  CSkinManager* skins = GetSkinManager();
  if (skins == nullptr || !LoadSkinStrip(*skins, name, frames, &image)) return TUIImageInfo{};
  return image;
}

bool Valid(const TUIImageInfo* image) { return image != nullptr && image->pImage != nullptr; }

// Kinds 1 to 5, then the two share kinds.
const wchar_t* KindIconName(int kind) {
  switch (kind) {
    case kActivityAdd: return L"dynamic_file\\icon_add.png";
    case kActivityChange: return L"dynamic_file\\icon_change.png";
    case kActivityDelete: return L"dynamic_file\\icon_delete.png";
    case kActivityRename: return L"dynamic_file\\icon_rename.png";
    case kActivityMove: return L"dynamic_file\\icon_move.png";
    case kActivityShare:
    case kActivityShareCancel: return L"dynamic_file\\icon_share.png";
    default: return nullptr;
  }
}

// A name from the service as label markup shows it: it cannot open a tag.
std::wstring PlainName(std::wstring name) {
  std::replace(name.begin(), name.end(), L'<', L'\uFF1C');
  return name;
}

constexpr UINT kLineFormat = DT_SINGLELINE | DT_VCENTER;  // 0x24
constexpr int kThemeExpandedBack = 22;                   // colour pair of the file list's band

}  // namespace

void SetActivityFileIcons(IActivityFileIcons* icons) { IconSource() = icons; }

CUIListExpandElement::CUIListExpandElement() = default;

CUIListExpandElement::~CUIListExpandElement() { delete m_entries; }

LPVOID CUIListExpandElement::GetInterface(LPCWSTR name) {
  if (name != nullptr && wcscmp(name, L"IContainer") == 0) return static_cast<IContainerUI*>(this);
  return CUIListTextElement::GetInterface(name);
}

RECT CUIListExpandElement::GetLinkRect(int index) const {
  return index >= 0 && index < m_linkCount ? m_linkRects[index] : RECT{0, 0, 0, 0};
}

// ---- the record ----

void CUIListExpandElement::RebuildText() { m_markup = BuildActivityText(m_record, m_linkColour, m_markup); }

void CUIListExpandElement::SetLinkColor(const std::wstring& colour) {
  m_linkColour = colour;
  if (m_record.kind != 0) {
    RebuildText();
    NeedUpdate(true);
    Invalidate();
  }
}

void CUIListExpandElement::SetActivity(const ActivityRecord& record) {
  m_record = record;
  SortActivityEntries(&m_record.entries);
  const wchar_t* kindIcon = KindIconName(m_record.kind);
  m_kindIcon = kindIcon ? SkinImage(kindIcon) : TUIImageInfo{};

  const std::wstring relative = GetActivityIconPath(m_record);
  IActivityFileIcons* icons = IconSource();
  if (icons != nullptr) {
    std::wstring root = icons->GetDiskRoot();
    if (!relative.empty()) {
      // The cloud path is "\" separated; the mirror on disk uses "/".
      std::wstring tail = relative;
      std::replace(tail.begin(), tail.end(), L'\\', L'/');
      while (!tail.empty() && tail.front() == L'/') tail.erase(tail.begin());
      while (!root.empty() && root.back() == L'/') root.pop_back();
      m_thumbnailPath = root + L"/" + tail;
    } else {
      m_thumbnailPath = root;
    }
    if (Gdiplus::Image* picture = icons->GetImageOrIcon(relative.empty() ? std::wstring() : m_thumbnailPath, 32))
      SetThumbnail(std::unique_ptr<Gdiplus::Image>(picture).get());
  }
  m_expandable = IsActivityExpandable(m_record);
  RebuildText();
}

void CUIListExpandElement::SetThumbnail(Gdiplus::Image* source) {
  if (source == nullptr) return;
  std::unique_ptr<Gdiplus::Image> copy(source->Clone());
  if (!copy) return;
  m_fileIcon = TUIImageInfo{};
  m_fileIcon.pImage = copy.get();
  m_fileIcon.rcSource = RECT{0, 0, static_cast<LONG>(copy->GetWidth()), static_cast<LONG>(copy->GetHeight())};
  m_fileIcon.nFrameCount = 1;
  m_fileIcon.nAlpha = 255;
  m_fileImage = std::move(copy);
  Invalidate();
}

std::wstring CUIListExpandElement::GetLinkTarget() const { return GetActivityLinkTarget(m_record, m_hotLink); }

void CUIListExpandElement::BuildEntryLabels() {
  if (m_entries == nullptr) return;
  IActivityFileIcons* icons = IconSource();
  for (const ActivityEntry& entry : m_record.entries) {
    auto* label = new CUIExpandLabel();
    label->SetFullPath(GetActivityEntryText(m_record.kind, entry).c_str());
    const std::wstring name = ActivityLastComponent(entry.fname);
    if (icons != nullptr) {
      if (Gdiplus::Image* icon = icons->GetFileImage(name, 16)) {
        m_entryIcons.emplace_back(icon);
        label->SetImage(icon);
      }
    }
    label->SetText((L"<a>" + PlainName(name) + L"</a>").c_str());
    label->SetIconRect(5, 4, 21, 20);
    label->SetTextRect(29, 1, 425, 21);
    label->SetTextStyle(DT_VCENTER | DT_SINGLELINE);
    m_entries->Add(label);
  }
  // The row grew: the list places its rows again.
  if (auto* list = dynamic_cast<CUIList*>(m_pList)) list->SetPos(list->GetPos());
}

// ---- expansion ----

bool CUIListExpandElement::Expand(bool expand) {
  if (m_pOwner == nullptr) return false;
  if (expand == m_expanded) return true;
  m_expanded = expand;
  if (!m_pOwner->ExpandItem(m_iIndex, expand)) {
    m_expanded = !expand;  // the list kept the row as it was
    return false;
  }
  if (expand) {
    delete m_entries;
    m_entryIcons.clear();
    m_entries = new CUIVerticalLayout();
    m_entries->SetChildPadding(4);
    if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemExpanded);
    if (m_pManager != nullptr) m_pManager->InitControls(m_entries, this);
    else m_entries->SetManager(nullptr, this);
  } else {
    if (m_entries != nullptr) m_entries->SetVisible(false);
    if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyItemCollapsed);
  }
  m_entryListHeight = 0;
  return true;
}

int CUIListExpandElement::LineHeight() {
  CUIListTextElement::EstimateSize(SIZE{0, 0});  // measures the line once
  return m_nItemHeight;
}

RECT CUIListExpandElement::GetTopLineRect() const {
  RECT r = m_rcItem;
  if (m_expandable && m_expanded) r.bottom = std::min<LONG>(r.bottom, r.top + m_nItemHeight);
  return r;
}

SIZE CUIListExpandElement::EstimateSize(SIZE) {
  if (m_pList == nullptr) return SIZE{0, 0};
  const int line = LineHeight();
  const int labels = m_entries != nullptr ? m_entries->GetCount() : 0;
  if (m_expanded && labels > 0) {
    m_entryListHeight = labels * kEntryHeight;
    return SIZE{m_nWidth, line + m_entryListHeight + 6};
  }
  return SIZE{m_nWidth, line};
}

void CUIListExpandElement::SetPos(RECT rc) {
  if (m_entries != nullptr) {
    const int line = m_nItemHeight;
    m_entries->SetPos(RECT{rc.left + 90, rc.top + line, rc.right - 8, std::max(rc.top + line, rc.bottom - 6)});
  }
  CUIListTextElement::SetPos(rc);
}

void CUIListExpandElement::SetVisibleWithChildren(bool visible) {
  if (m_entries != nullptr)
    for (int i = 0; i < m_entries->GetCount(); ++i) m_entries->GetItemAt(i)->SetVisible(visible);
  SetVisible(visible);
}

CUIControl* CUIListExpandElement::FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) {
  if (m_entries != nullptr && m_expanded)
    if (CUIControl* found = m_entries->FindControl(proc, data, flags)) return found;
  return CUIListTextElement::FindControl(proc, data, flags);
}

void CUIListExpandElement::SetManager(CUIPaintManager* manager, CUIControl* parent) {
  if (m_entries != nullptr) m_entries->SetManager(manager, this);
  CUIListTextElement::SetManager(manager, parent);
}

UINT CUIListExpandElement::GetControlFlags() const { return m_linkCount > 0 ? UIFLAG_SETCURSOR : 0; }

CUIControl* CUIListExpandElement::GetItemAt(int index) const {
  return m_entries != nullptr ? m_entries->GetItemAt(index) : nullptr;
}
int CUIListExpandElement::GetCount() const { return m_entries != nullptr ? m_entries->GetCount() : 0; }
bool CUIListExpandElement::Add(CUIControl* control) { return m_entries != nullptr && m_entries->Add(control); }
void CUIListExpandElement::RemoveAll() {
  if (m_entries != nullptr) m_entries->RemoveAll();
}

// ---- input ----

void CUIListExpandElement::DoEvent(TEventUI& event) {
  const POINT pt = event.ptMouse;
  if (!HandleCommonEvent(event)) {
    switch (event.Type) {
      case EventButtonUp: {
        if (!IsEnabled()) break;
        int clicked = -1;
        bool changed = false;
        for (auto& [column, cell] : m_cells) {
          if (!cell.bEnable || (cell.uState & UISTATE_CAPTURED) == 0) continue;
          if (::PtInRect(&cell.rcKey, pt)) clicked = column;
          cell.uState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
          changed = true;
        }
        if (changed) Invalidate();
        if (clicked >= 0 && m_pManager != nullptr)
          m_pManager->SendNotify(m_pParent, NotifyClick, static_cast<WPARAM>(m_iIndex), clicked);
        m_hotLink = -1;
        for (int i = 0; i < m_linkCount; ++i) {
          if (!::PtInRect(&m_linkRects[i], pt)) continue;
          m_hotLink = i;
          if (m_pManager != nullptr) m_pManager->SendNotify(this, NotifyLink, static_cast<WPARAM>(m_iIndex), i);
          break;
        }
        if (m_hotLink < 0 && m_expandable) {
          const RECT top = GetTopLineRect();
          if (::PtInRect(&top, pt)) Expand(!m_expanded);
        }
        break;
      }
      case EventSetCursor: {
        bool overLink = false;
        for (int i = 0; i < m_linkCount && !overLink; ++i) overLink = ::PtInRect(&m_linkRects[i], pt) != FALSE;
        SetCursor(LoadCursorW(nullptr, overLink ? IDC_HAND : IDC_ARROW));
        break;
      }
      case EventDoubleClick:
        if (IsEnabled() && m_pManager != nullptr)
          m_pManager->SendNotify(m_pParent, NotifyDoubleClick, static_cast<WPARAM>(m_iIndex), 0);
        break;
      default:
        break;
    }
  }
  CUIListElement::DoEvent(event);
}

// ---- painting ----

void CUIListExpandElement::DrawItem(HDC dc, const RECT&) {
  if (m_pList == nullptr) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, m_pList->GetListRect(), clip, RGN_AND);
  const RECT row = GetTopLineRect();
  if (const TUIImageInfo bg = SkinImage(L"dynamic_file\\bg.png"); Valid(&bg))
    CUIRender::DrawImageFrameDC(dc, row, bg, 0, UIDRAW_STYLEBOX);

  UINT state = m_uRowState | UISTATE_FOCUSED;
  if (m_bSelected) state |= UISTATE_SELECTED;
  if (!IsEnabled()) state |= UISTATE_DISABLED;
  const int width = row.right - row.left, height = row.bottom - row.top;
  if (m_pList->GetShowType() == UILIST_SHOW_LIST && (m_iIndex % 2) != 0) {
    if (const TUIImageInfo* zebra = m_pList->GetCachedStateImage(L"item_bg", 0, width, height); Valid(zebra))
      CUIRender::DrawImageFrameDC(dc, row, *zebra, 0, UIDRAW_CENTER);
  }
  if (const TUIImageInfo* status = m_pList->GetListImage(L"item_status"); Valid(status)) {
    int frame = GetStateIndex(state);
    if (frame == 2 && status->nFrameCount <= 2) frame = 0;
    if (frame >= 0)
      if (const TUIImageInfo* bg = m_pList->GetCachedStateImage(L"item_status", frame, width, height); Valid(bg))
        CUIRender::DrawImageFrameDC(dc, row, *bg, 0, UIDRAW_CENTER);
  }

  const int columns = m_pList->GetColumnCount();
  const TUIFontInfo* style = m_pList->GetItemTextStyle(state);
  int x = row.left;
  RECT timeRect{0, 0, 0, 0};
  for (int column = 0; column < columns && column < 3; ++column) {
    const int w = m_pList->GetColumnWidth(column);
    if (column == 0 && Valid(&m_kindIcon)) {
      CUIRender::DrawImageFrameDC(dc, RECT{x + 16, row.top, x + w, row.bottom}, m_kindIcon, 0, UIDRAW_LEFTMIDDLE);
    } else if (column == 1 && Valid(&m_fileIcon)) {
      CUIRender::DrawImageFrameDC(dc, RECT{x, row.top, x + w, row.bottom}, m_fileIcon, 0, UIDRAW_CENTER);
    } else if (column == 2) {
      RECT text{x, row.top, x + w - 10, row.bottom};
      m_linkCount = kMaxLinks;
      CUIRender::DrawText(dc, m_pManager, text, m_markup.c_str(), style != nullptr ? style->crText : 0,
                          UI_NO_BACKGROUND, m_linkRects, m_linkCount, kLineFormat);
      // The time sits in the last column, after the whole of this one.
      const int last = columns - 1;
      if (last > 2) timeRect = RECT{x + w, row.top, x + w + m_pList->GetColumnWidth(last), row.bottom};
    }
    x += w;
  }
  if (style != nullptr && !::IsRectEmpty(&timeRect) && !m_record.timeText.empty()) {
    RECT r = timeRect;
    CUIRender::DrawStyledText(dc, r, m_record.timeText.c_str(), *style, kLineFormat, false, m_pManager);
    if (m_expandable) {
      RECT measured = timeRect;
      CUIRender::DrawStyledText(dc, measured, m_record.timeText.c_str(), *style, kLineFormat | DT_CALCRECT, false,
                                m_pManager);
      if (const TUIImageInfo arrow = SkinImage(L"dynamic_file\\arrow.png", 2); Valid(&arrow)) {
        const RECT a{measured.right + 15, row.top, measured.right + 15 + 9, row.bottom};
        CUIRender::DrawImageFrameDC(dc, a, arrow, m_expanded ? 1 : 0, UIDRAW_LEFTMIDDLE);
      }
    }
  }
  CUIRender::ClearClip(clip);
}

void CUIListExpandElement::DoPaint(HDC dc, const RECT& paint) {
  DrawItem(dc, m_rcItem);
  if (!m_expanded || m_entries == nullptr) return;
  const RECT box = m_entries->GetPos();
  COLORREF first = RGB(248, 250, 252), second = RGB(238, 242, 246);
  if (m_pManager != nullptr) m_pManager->GetThemeColorPair(kThemeExpandedBack, &first, &second);
  CUIRender::DrawGradient(dc, m_pManager, box, first, second, true, 64);
  if (const TUIImageInfo up = SkinImage(L"dynamic_file_up.png"); Valid(&up))
    CUIRender::DrawImageFrameDC(dc, RECT{m_rcItem.left, box.top - 3, m_rcItem.right, box.top + 2}, up, 0,
                                UIDRAW_CENTER);
  if (const TUIImageInfo back = SkinImage(L"dynamic_list_expand_bg.png"); Valid(&back))
    CUIRender::DrawImageFrameDC(dc, RECT{m_rcItem.left, m_rcItem.top + m_nItemHeight, m_rcItem.right, m_rcItem.bottom},
                                back, 0, UIDRAW_STYLEBOX);
  m_entries->DoPaint(dc, paint);
}
