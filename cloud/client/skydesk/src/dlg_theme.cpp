// The skin chooser: six theme tiles, preview on pointing, choice on click.
#include "skydesk/dlg_theme.h"

#include "dialogs/skin_defaults.h"
#include "netdisk/copy_progress.h"
#include "netdisk/file_operate_prompts.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"

namespace desk {

namespace {
// One corner of the outline, the top-left one, from the top edge down to the left edge;
// the other three are its mirror images.
constexpr POINT kThemeCorner[] = {{12, 7}, {12, 8}, {10, 8}, {10, 9}, {9, 9}, {9, 10}, {8, 10}, {8, 12}, {7, 12}};
// Counted from the array, so the outline follows when corner points are added or removed.
constexpr int kCornerPoints = static_cast<int>(sizeof(kThemeCorner) / sizeof(kThemeCorner[0]));

// Tiles: 76 x 60, three to a row, 78 apart; the mark sits in the tile's lower right.
constexpr int kTileWidth = 76, kTileHeight = 60, kTileStep = 78;
// Relative to the tile: the 20 x 20 mark leaves 6 pixels to the right edge and 7 to the bottom of
// a 76 x 60 tile.
constexpr RECT kMarkRect{50, 33, 70, 53};
// A package's preview of any size is fitted inside the tile's frame.
constexpr RECT kPreviewRect{3, 3, 73, 57};
}  // namespace

// Walks the outline once, counter-clockwise: top-left, bottom-left, bottom-right, top-right. Every
// second corner is read backwards, because mirroring on one axis reverses the direction; without
// that the polygon would cross itself. For 300 x 200 the path runs (12,7) to (7,12), (7,188) to
// (12,193), (288,193) to (293,188), then (293,12) to (288,7).
std::vector<POINT> ThemeRegionPoints(int w, int h) {
  std::vector<POINT> points;
  points.reserve(4 * kCornerPoints);
  for (int i = 0; i < kCornerPoints; ++i) points.push_back({kThemeCorner[i].x, kThemeCorner[i].y});
  for (int i = kCornerPoints - 1; i >= 0; --i) points.push_back({kThemeCorner[i].x, h - kThemeCorner[i].y});
  for (int i = 0; i < kCornerPoints; ++i) points.push_back({w - kThemeCorner[i].x, h - kThemeCorner[i].y});
  for (int i = kCornerPoints - 1; i >= 0; --i) points.push_back({w - kThemeCorner[i].x, kThemeCorner[i].y});
  return points;
}

// The theme is selected first, because everything after it reloads pictures and defaults from the
// skin. The list may hold null dialogs and ones without a window; they are skipped.
void ApplyClientTheme(int index, const std::vector<CSkinDialog*>& dialogs) {
  if (CSkinManager* skin = CComSkinDialog::Skin()) skin->SelectTheme(index);
  ApplyControlSkinDefaults();
  ApplyMessageBoxSkinDefaults();
  for (CSkinDialog* dialog : dialogs) {
    if (dialog == nullptr || dialog->GetHWND() == nullptr || !IsWindow(dialog->GetHWND())) continue;
    dialog->InitFrameSkin();
    if (dialog->UseLayered()) dialog->UpdateLayered(-1, true);
    else InvalidateRect(dialog->GetHWND(), nullptr, FALSE);
  }
  RefreshFileOperatePromptSkins();
  BroadcastProgressReskin();
}

CDlgTheme::CDlgTheme(HWND owner, IThemeHost& host, CSkinDialog* ownerDialog)
    : CComSkinDialog(kTemplateId, owner), m_host(host), m_pOwnerDialog(ownerDialog), m_hOwner(owner) {
  m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 6;
}

// May be called repeatedly: a living window is kept, and ShowBelow relies on that.
bool CDlgTheme::Create() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) return true;
  return CWindowWnd::Create(m_hOwner, L"", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW, 0, 0, kWidth, kHeight) !=
         nullptr;
}

void CDlgTheme::ShowBelow(const RECT& button) {
  if (!Create()) return;
  RECT rc{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &rc);
  // Lines up the right edges and hangs the window under the button. With the button's right at
  // 900, its bottom at 40 and a window 260 wide, the left is 900 - 260 = 640 and the top 40.
  SetWindowPos(m_hWnd, nullptr, button.right - (rc.right - rc.left), button.bottom, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER);
  ShowWindow(true, true);
}

BOOL CDlgTheme::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The size is set before the controls are made, since CreateFrameControls lays them out from the
  // client rectangle.
  SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  CreateFrameControls();
  InitFrameSkin();
  UpdateChecks();
  if (UseLayered()) UpdateLayered(-1, false);
  else ApplyWindowRegion(nullptr, 0, 0);
  return TRUE;
}

void CDlgTheme::CreateFrameControls() {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  const RECT inner = GetContentRect();
  AddLabel(kTitle, client.left + 18, client.top + 16, client.right - 58, client.top + 32, L"更换皮肤");
  for (int i = 0; i < 6; ++i) {
    // Tile 4 is in the middle of the second row: 4 % 3 = 1 gives left 8 + 78 = 86 and top 90
    // within the content. Columns are 2 pixels apart; the rows touch, as 30 + 60 = 90.
    const int left = inner.left + 8 + (i % 3) * kTileStep;
    const int top = inner.top + (i < 3 ? 30 : 90);
    if (CUIButton* tile = AddButton(kFirstTile + i, left, top, left + kTileWidth, top + kTileHeight)) {
      tile->SetOverlayRect(kMarkRect.left, kMarkRect.top, kMarkRect.right, kMarkRect.bottom);
      tile->SetIconRect(kPreviewRect.left, kPreviewRect.top, kPreviewRect.right, kPreviewRect.bottom);
      tile->SetShowOverlay(i == 0);
    }
  }
}

void CDlgTheme::InitFrameSkin() {
  // This method runs again on every theme change, so the old backgrounds go before the new one is
  // added.
  ClearBkImages();
  AddLayoutBackground(L"bg_common_frame.png", RECT{30, 100, 20, 20});
  SetLabelFont(kTitle, L"setting_title");
  TUIImageInfo strip, selected, hot;
  LoadImage(L"bg_skin_item_frame.png", strip, 2);
  LoadImage(L"icon_skin_selected.png", selected);
  LoadImage(L"icon_skin_hilight.png", hot);
  CSkinManager* skin = Skin();
  for (int id = kFirstTile; id <= kLastTile; ++id) {
    auto* tile = dynamic_cast<CUIButton*>(GetControl(id));
    if (tile == nullptr) continue;
    // A picture that did not load is not set, so the tile keeps the one it had.
    if (strip.pImage != nullptr) tile->SetImage(strip);
    if (selected.pImage != nullptr) tile->SetOverlay(selected);
    if (hot.pImage != nullptr) tile->SetHighlightOverlay(hot);
    TUIThemeInfo theme;
    if (skin != nullptr && skin->GetThemeInfo(id - kFirstTile, theme) && theme.preview.pImage != nullptr)
      tile->SetIcon(theme.preview, UIDRAW_FIT);
  }
}

bool CDlgTheme::IsTileSelected(int id) {
  auto* tile = dynamic_cast<CUIButton*>(GetControl(id));
  return tile != nullptr && tile->IsShowOverlay();
}

void CDlgTheme::UpdateChecks() {
  const int current = m_host.CurrentThemeIndex();
  // Both the theme in use and the tile pointed at are marked: with 2 in use and 4 previewed, tiles
  // 2 and 4 show the mark. A preview of -1 matches no tile.
  for (int i = 0; i < 6; ++i)
    if (auto* tile = dynamic_cast<CUIButton*>(GetControl(kFirstTile + i)))
      tile->SetShowOverlay(i == current || i == m_nPreview);
}

// Each call starts the wait anew, so sweeping over several tiles applies only the last state and
// not a theme per tile.
void CDlgTheme::RestartApplyTimer(UINT ms) {
  KillDialogTimer(kApplyTimer);
  SetDialogTimer(kApplyTimer, ms);
}

void CDlgTheme::ApplyTheme(int index) { ApplyClientTheme(index, {this, m_pOwnerDialog}); }

void CDlgTheme::OnTimer(UINT_PTR id) {
  if (id != kApplyTimer) return;
  KillDialogTimer(kApplyTimer);
  // One timer serves both preview and restore; m_nPreview at the tick decides which. The flag set
  // afterwards tells whether the client now shows a previewed theme that closing must take back.
  ApplyTheme(m_nPreview >= 0 ? m_nPreview : m_host.CurrentThemeIndex());
  m_bPreviewApplied = m_nPreview >= 0;
}

void CDlgTheme::Notify(TNotifyUI& msg) {
  const int id = msg.pSender != nullptr ? static_cast<int>(msg.pSender->GetID()) : -1;
  if (!IsTile(id)) return;
  switch (msg.Type) {
    case NotifyMouseEnter:
      // The marks change at once, while the costly theme change waits for the timer. Entering
      // another tile before the restore delay ends replaces the restore with the new preview.
      RestartApplyTimer(kPreviewDelayMs);
      m_nPreview = id - kFirstTile;
      UpdateChecks();
      break;
    case NotifyMouseLeave:
      RestartApplyTimer(kRestoreDelayMs);
      m_nPreview = -1;
      UpdateChecks();
      break;
    case NotifyClick:
      // A pending preview must not undo the choice.
      KillDialogTimer(kApplyTimer);
      m_nPreview = -1;
      // The host must know the new index before UpdateChecks, which reads the current theme back
      // from it.
      m_host.SetThemeIndex(id - kFirstTile);
      ApplyTheme(id - kFirstTile);
      m_bPreviewApplied = false;
      UpdateChecks();
      // The preview state is already cleared here, so the deactivation that hiding can cause finds
      // nothing to restore.
      ShowWindow(false, false);
      m_host.SendClickStat(L"control", 9, id - 1000);
      break;
    default:
      break;
  }
}

bool CDlgTheme::ApplyWindowRegion(Gdiplus::Image*, COLORREF, int) {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  const std::vector<POINT> points = ThemeRegionPoints(rc.right - rc.left, rc.bottom - rc.top);
  // Once SetWindowRgn succeeds the system owns the region, so it is not deleted here.
  HRGN region = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
  return region != nullptr && SetWindowRgn(m_hWnd, region, TRUE) != 0;
}

LRESULT CDlgTheme::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Covers two cases: a tile is still pointed at, or the pointer has left but the restore
        // timer has not fired. In the second m_nPreview is already -1 and only m_bPreviewApplied
        // shows that the old theme is due.
        const bool previewing = m_nPreview >= 0 || m_bPreviewApplied;
        ShowWindow(false, false);
        // Closed while a tile was only pointed at: the client keeps the theme in use.
        if (previewing) {
          KillDialogTimer(kApplyTimer);
          m_nPreview = -1;
          UpdateChecks();
          // If the preview was still waiting for its timer, the client never changed and needs no
          // new skin.
          if (m_bPreviewApplied) ApplyTheme(m_host.CurrentThemeIndex());
          m_bPreviewApplied = false;
        }
      }
      break;
    case WM_SHOWWINDOW:
      if (wParam != 0) {
        if (UseLayered()) UpdateLayered(-1, true);
        else InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      break;
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace desk
