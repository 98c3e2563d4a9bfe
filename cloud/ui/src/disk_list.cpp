#include "ui/disk_list.h"

#include <algorithm>

#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/vscrollbar.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/shellinfo.h"
#include "win/volumes.h"

namespace {

constexpr UINT kPressed = UISTATE_PUSHED | UISTATE_CAPTURED;

// Whether the path lies on the volume mounted at root.
bool OnVolume(const std::wstring& path, const std::wstring& root) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  return root.back() == L'/' || path.size() == root.size() || path[root.size()] == L'/';
}

// The icon of a volume's mount point from the extra-large system image list, as a 32-bit
// picture with its alpha; null when the shell has none.
Gdiplus::Image* DriveIcon(const std::wstring& root) {
  SHFILEINFOW info{};
  if (SHGetFileInfoW(root.c_str(), 0, &info, sizeof info, SHGFI_SYSICONINDEX) == 0) return nullptr;
  IImageList* list = nullptr;
  if (FAILED(SHGetImageList(SHIL_EXTRALARGE, IID_IImageList, reinterpret_cast<void**>(&list))) || list == nullptr)
    return nullptr;
  HICON icon = nullptr;
  const bool got = SUCCEEDED(list->GetIcon(info.iIcon, ILD_TRANSPARENT, &icon)) && icon != nullptr;
  list->Release();
  if (!got) return nullptr;
  Gdiplus::Image* picture = CUIRender::IconToBitmap(icon);
  DestroyIcon(icon);
  return picture;
}

}  // namespace

// ---- tiles ----

CUIDiskListElement::~CUIDiskListElement() = default;

void CUIDiskListElement::SetDriveIcon(Gdiplus::Image* icon) {
  m_driveIcon.reset(icon);
  m_iconImage = TUIImageInfo{};
  m_iconImage.pImage = icon;
  m_iconImage.nFrameCount = 1;
  m_iconImage.nDrawMode = UIDRAW_CENTER;
  m_iconImage.nAlpha = 255;
  Invalidate();
}

void CUIDiskListElement::SetDrive(const std::wstring& root, const std::wstring& name, const std::wstring& detail,
                                  unsigned long long freeBytes, unsigned long long totalBytes) {
  m_sText = root.c_str();
  m_sDriveName = name;
  m_sDetail = detail;
  m_ullFree = freeBytes;
  m_ullTotal = totalBytes;
}

SIZE CUIDiskListElement::EstimateSize(SIZE) {
  const int font = m_pManager != nullptr ? m_pManager->GetThemeFontInfo(1).tmHeight : 12;
  return SIZE{80, font + 50};
}

int CUIDiskListElement::UsedWidth(int width) const {
  if (m_ullTotal == 0 || width <= 0) return 0;
  const unsigned long long used = m_ullTotal > m_ullFree ? m_ullTotal - m_ullFree : 0;
  return static_cast<int>(std::min<unsigned long long>(width, used * static_cast<unsigned long long>(width) / m_ullTotal));
}

void CUIDiskListElement::DoEvent(TEventUI& event) {
  const bool inside = ::PtInRect(&m_rcItem, event.ptMouse) != FALSE;
  switch (event.Type) {
    case EventButtonDown:
      if (inside && IsEnabled()) {
        m_ptPress = event.ptMouse;
        m_uItemState |= kPressed;
        Select(true);
        Invalidate();
        return;
      }
      break;
    case EventMouseMove:
      if (!inside || !IsEnabled()) m_uItemState &= ~UISTATE_HOT;
      else if ((event.wKeyState & UIKEY_LBUTTON) == 0) m_uItemState |= UISTATE_HOT;
      Invalidate();
      return;
    case EventButtonUp:
      if (IsEnabled() && (m_uItemState & UISTATE_CAPTURED) != 0) {
        m_uItemState &= ~kPressed;
        Invalidate();
        if (m_pManager != nullptr && m_pParent != nullptr) m_pManager->SendNotify(m_pParent, NotifyClick);
      }
      return;
    case EventMouseEnter:
      if (inside && IsEnabled() && (event.wKeyState & UIKEY_LBUTTON) == 0) {
        m_uItemState |= UISTATE_HOT;
        Invalidate();
      }
      return;
    case EventMouseLeave:
      m_uItemState &= ~UISTATE_HOT;
      Invalidate();
      return;
    case EventDoubleClick:
      if (IsEnabled()) {
        Select(true);
        Activate();
        Invalidate();
      }
      return;
    case EventKeyDown:
      if (IsEnabled()) {
        if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
        if (event.chKey == VK_RETURN) Activate();
      }
      return;
    case EventScrollWheel:
      if (m_pOwner != nullptr) m_pOwner->DoEvent(event);
      return;
    default: break;
  }
  CUIListElement::DoEvent(event);
}

void CUIDiskListElement::DrawItem(HDC dc, const RECT& rc) {
  if (m_pOwner == nullptr) return;
  TUIRenderClip clip;
  CUIRender::GenerateClip(dc, rc, clip);
  const UINT state = PaintState();
  const int index = GetStateIndex(state);
  if (const TUIImageInfo* status = m_pOwner->GetListImage(L"item_status"); status != nullptr && status->pImage != nullptr) {
    int frame = index;
    if (frame == 2 && frame >= status->nFrameCount) frame = 0;
    if (frame >= 0 && frame < status->nFrameCount) CUIRender::DrawImageFrameDC(dc, rc, *status, frame, UIDRAW_STYLEBOX);
  }
  int textLeft = rc.left + 5;
  if (m_iconImage.pImage != nullptr) {
    const int frame = index >= 0 && index < m_iconImage.nFrameCount ? index : 0;
    RECT icon{rc.left + 5, rc.top, rc.right, rc.bottom};
    if (CUIRender::DrawImageFrameDC(dc, icon, m_iconImage, frame, UIDRAW_LEFTMIDDLE))
      textLeft = rc.left + static_cast<int>(m_iconImage.pImage->GetWidth()) / std::max(1, m_iconImage.nFrameCount) + 10;
  }
  const int third = (rc.bottom - rc.top) / 3;
  const TUIFontInfo* style = m_pOwner->GetItemTextStyle(state);
  TUIFontInfo plain;
  RECT name{textLeft, rc.top, rc.right - 10, rc.top + third};
  CUIRender::DrawStyledText(dc, name, m_sDriveName.c_str(), style != nullptr ? *style : plain,
                            DT_SINGLELINE | DT_VCENTER, false, m_pManager);
  RECT detail{textLeft, rc.bottom - third, rc.right - 10, rc.bottom};
  CUIRender::DrawStyledText(dc, detail, m_sDetail.c_str(), style != nullptr ? *style : plain,
                            DT_SINGLELINE | DT_VCENTER, false, m_pManager);
  const int barTop = rc.top + third + (third - 12) / 2;
  const RECT bar{textLeft, barTop, rc.right - 10, barTop + 12};
  const TUIImageInfo* progress = m_pOwner->GetListImage(L"progress");
  if (progress == nullptr) {
    if (auto* list = dynamic_cast<CUIBasicList*>(m_pOwner)) progress = &list->GetProgressImage();
  }
  if (progress != nullptr && progress->pImage != nullptr) {
    CUIRender::DrawImageFrameDC(dc, bar, *progress, 0, UIDRAW_STYLEBOX);
    const RECT used{bar.left, bar.top, bar.left + UsedWidth(bar.right - bar.left), bar.bottom};
    if (used.right > used.left) CUIRender::DrawImageFrameDC(dc, used, *progress, 1, UIDRAW_STYLEBOX);
  }
  CUIRender::ClearClip(clip);
}

// ---- list ----

CUIDiskList::CUIDiskList() {
  m_nShowType = UILIST_SHOW_ICON;
  m_bScrollBarEnabled = true;
}

std::wstring CUIDiskList::SizeText(unsigned long long bytes) {
  wchar_t text[64];
  if (bytes <= 1073741824ULL) swprintf(text, 64, L"%d MB", static_cast<int>(bytes / 1048576ULL));
  else swprintf(text, 64, L"%d GB", static_cast<int>(bytes / 1073741824ULL));
  return text;
}

std::wstring CUIDiskList::DriveName(const Volume& v) {
  std::wstring name = v.label;
  if (name.empty()) name = v.removable ? L"可移动磁盘" : L"本地磁盘";
  return name + L"(" + v.root + L")";
}

std::wstring CUIDiskList::DetailText(unsigned long long freeBytes, unsigned long long totalBytes) {
  return SizeText(freeBytes) + L" 可用，共 " + SizeText(totalBytes);
}

bool CUIDiskList::LoadVolumes(const std::vector<Volume>& volumes, const std::wstring& startPath) {
  for (const Volume& v : volumes) {
    auto* tile = new (std::nothrow) CUIDiskListElement();
    if (tile == nullptr) return false;
    tile->SetOwner(this);
    tile->SetDrive(v.root, DriveName(v), DetailText(v.freeBytes, v.totalBytes), v.freeBytes, v.totalBytes);
    tile->SetDriveIcon(DriveIcon(v.root));
    Add(tile);
  }
  SetPos(m_rcItem);
  SelectDrive(startPath);
  return true;
}

bool CUIDiskList::LoadDrives(const std::wstring& startPath) {
  std::vector<Volume> volumes;
  for (const win::VolumeEntry& e : win::ListMountedVolumes()) {
    // A volume that does not answer (an empty card reader) gets no tile.
    wchar_t fsName[64] = {};
    if (!GetVolumeInformationW(e.mountPoint.c_str(), nullptr, 0, nullptr, nullptr, nullptr, fsName, 64)) continue;
    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    if (!GetDiskFreeSpaceExW(e.mountPoint.c_str(), &freeToCaller, &total, &totalFree)) continue;
    volumes.push_back(Volume{e.mountPoint, e.label, e.removable, totalFree.QuadPart, total.QuadPart});
  }
  return LoadVolumes(volumes, startPath);
}

void CUIDiskList::SelectDrive(const std::wstring& path) {
  if (path.empty()) return;
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    const std::wstring root = static_cast<LPCWSTR>(m_items.GetAt(i)->GetText());
    if (OnVolume(path, root) && root.size() >= bestLength) {
      best = i;
      bestLength = root.size();
    }
  }
  if (best >= 0) SelectItem(best);
}

std::wstring CUIDiskList::GetSelectedDrive() const {
  for (int i = 0; i < m_items.GetSize(); ++i) {
    auto* item = static_cast<IListItemUI*>(m_items.GetAt(i)->GetInterface(L"ListItem"));
    if (item != nullptr && item->IsSelected()) return static_cast<LPCWSTR>(m_items.GetAt(i)->GetText());
  }
  return std::wstring();
}

void CUIDiskList::SetPos(RECT rc) {
  CUIControl::SetPos(rc);
  int width = rc.right - rc.left;
  if (m_pScrollBar != nullptr && m_pScrollBar->IsVisible()) width -= m_pScrollBar->GetPartSize().cx + 1;
  const int column = width / 2;
  int y = rc.top - m_nScrollPos;
  int content = 0, smallest = 0, shown = 0, rowHeight = 0;
  for (int i = 0; i < m_items.GetSize(); ++i) {
    CUIControl* tile = m_items.GetAt(i);
    if (!tile->IsVisible()) continue;
    const int h = tile->EstimateSize(SIZE{column, 0}).cy;
    smallest = smallest == 0 ? h : std::min(smallest, h);
    const int col = shown % 2;
    rowHeight = std::max(rowHeight, h);
    tile->SetPos(RECT{rc.left + col * column + 5, y + 5, rc.left + (col + 1) * column - 5, y + h - 5});
    ++shown;
    if (col == 1) {
      y += rowHeight + m_iChildPadding;
      content += rowHeight + m_iChildPadding;
      rowHeight = 0;
    }
  }
  content += rowHeight;
  ProcessScrollBar(rc, content, smallest);
}
