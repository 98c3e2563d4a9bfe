// The pushed-tip pop-up: placement, fade-out, hover, link and the picture's clean-up.
#include "skydesk/dlg_ps_run_tips.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "ui/button.h"
#include "ui/label.h"
#include "win/file.h"
#include "win/text.h"

namespace desk {

namespace {
// Shows one pushed picture in a small pop-up at the bottom right of the work area, lets it fade
// away by itself and opens the tip's link on a click. SetTip has to come before Show, because
// OnInitDialog takes the window size and the picture from m_tip. StartShowTimer begins the wait,
// OnTimer turns its end into the fade, and hovering halts both until the pointer leaves. Closing
// goes through a posted WM_CLOSE; OnDestroy then resets the state and lets go of the picture, so
// the same object can serve another tip.
constexpr UINT kAnchorAll = 15;

// Links and dot segments are resolved before anything is compared. A path that cannot be resolved
// comes back empty, which IsInsideFolder answers with false.
std::filesystem::path Resolved(const std::wstring& path) {
  std::error_code error;
  std::filesystem::path p = std::filesystem::weakly_canonical(std::filesystem::path(win::WideToUtf8(path)), error);
  return error ? std::filesystem::path() : p;
}
}  // namespace

bool IsWebLink(const std::wstring& link) {
  std::wstring scheme;
  const size_t colon = link.find(L"://");
  if (colon == std::wstring::npos) return false;
  for (size_t i = 0; i < colon; ++i) scheme += static_cast<wchar_t>(std::towlower(link[i]));
  return (scheme == L"http" || scheme == L"https") && link.size() > colon + 3;
}

// Compares whole path components, not text: "/tips/a.png" is inside "/tips", while "/tips2/a.png"
// fails at its second component although the text begins the same. OnDestroy deletes a file on
// this answer, so a doubtful path has to give false.
bool IsInsideFolder(const std::wstring& file, const std::wstring& folder) {
  if (file.empty() || folder.empty()) return false;
  const std::filesystem::path f = Resolved(file), d = Resolved(folder);
  if (f.empty() || d.empty()) return false;
  auto fi = f.begin();
  for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
    if (di->empty()) continue;  // a trailing separator of the folder
    if (fi == f.end() || *fi != *di) return false;
  }
  return fi != f.end();  // the folder itself is not inside it
}

// A work area ending at 1920 x 1040 and a tip of 300 x 200 give 1920 - 10 - 300 = 1610 and 1040 -
// 15 - 200 = 825.
POINT PsRunTipPlace(const RECT& work, int width, int height) {
  return POINT{work.right - 10 - width, work.bottom - 15 - height};
}

CDlgPsRunTips::CDlgPsRunTips() : CComSkinDialog(kTemplateId, nullptr) {
  m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 0;
}

CDlgPsRunTips::~CDlgPsRunTips() = default;

void CDlgPsRunTips::SetTip(const PsRunTip& tip, IPsRunTipHost* host) {
  m_tip = tip;
  m_pHost = host;
}

bool CDlgPsRunTips::Show(HWND owner) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) {
    if (CWindowWnd::Create(owner, L"", WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_TOPMOST, 0, 0, 100, 100) == nullptr)
      return false;
  }
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  return true;
}

BOOL CDlgPsRunTips::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  RECT work{0, 0, 0, 0};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const POINT place = PsRunTipPlace(work, m_tip.width, m_tip.height);
  // Show creates the window at a provisional 100 x 100. The real size must be set before the two
  // calls below, since both lay things out from the client rectangle.
  SetWindowPos(m_hWnd, nullptr, place.x, place.y, m_tip.width, m_tip.height, SWP_NOZORDER | SWP_NOACTIVATE);
  CreateFrameControls();
  InitFrameSkin();
  if (UseLayered()) UpdateLayered(255, true);
  else ApplyWindowRegion(nullptr, 0, 50);
  StartShowTimer();
  return TRUE;
}

void CDlgPsRunTips::CreateFrameControls() {
  RECT client{0, 0, 0, 0};
  GetClientRect(m_hWnd, &client);
  SetLayoutPos(client);
  const int w = client.right - client.left;
  AddLabel(kIcon, 6, 7, 22, 23);
  AddLabel(kMark, 24, 7, 69, 24);
  if (CUIButton* close = AddButton(kClose, w - 41, 1, w - 4, 23)) SetControlStretch(close, 15);
}

void CDlgPsRunTips::InitFrameSkin() {
  ClearBkImages();
  // The client's own icon and mark from the skin.
  TUIImageInfo icon, mark, close;
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kIcon)); label != nullptr && LoadImage(L"icon_common_icon.png", icon))
    label->SetImage(icon.pImage);
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kMark)); label != nullptr && LoadImage(L"Pellor.png", mark))
    label->SetImage(mark.pImage);
  if (auto* button = dynamic_cast<CUIButton*>(GetControl(kClose)); button != nullptr && LoadImage(L"close.png", close, 3))
    button->SetImage(close);
  // A picture that does not load leaves the pop-up without background.
  if (!m_picture && !m_tip.picture.empty()) {
    // FromFile can return an object that failed to load, so the status and the width are checked
    // before m_picture takes it over.
    std::unique_ptr<Gdiplus::Image> picture(Gdiplus::Image::FromFile(m_tip.picture.c_str()));
    if (picture != nullptr && picture->GetLastStatus() == Gdiplus::Ok && picture->GetWidth() > 0) m_picture = std::move(picture);
  }
  if (m_picture) {
    RECT client{0, 0, 0, 0};
    GetClientRect(m_hWnd, &client);
    const RECT source{0, 0, static_cast<LONG>(m_picture->GetWidth()), static_cast<LONG>(m_picture->GetHeight())};
    AddBkImage(m_picture.get(), source, client, kAnchorAll, 1, RECT{0, 0, 0, 0});
  }
}

void CDlgPsRunTips::StartShowTimer() {
  // With zero or negative seconds no timer starts, and the tip stays until it is clicked or
  // closed.
  if (m_tip.seconds > 0) SetDialogTimer(kShowTimer, static_cast<UINT>(m_tip.seconds) * 1000);
}

void CDlgPsRunTips::StopTimers() {
  KillDialogTimer(kShowTimer);
  KillDialogTimer(kFadeTimer);
}

void CDlgPsRunTips::OnTimer(UINT_PTR id) {
  if (id == kShowTimer) {
    StopTimers();
    m_nAlpha = 255;
    SetDialogTimer(kFadeTimer, kFadeStepMs);
  } else if (id == kFadeTimer) {
    // The comparison keeps the last step from going below 0, so the test for exactly 0 below is
    // sure to be met and ends the fade.
    m_nAlpha = m_nAlpha > kFadeStep ? m_nAlpha - kFadeStep : 0;
    UpdateLayered(m_nAlpha, true);
    if (m_nAlpha == 0) {
      KillDialogTimer(kFadeTimer);
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
  }
}

void CDlgPsRunTips::OpenLink() {
  if (m_pHost == nullptr || !IsWebLink(m_tip.link)) return;
  if (m_tip.openInClient) m_pHost->OpenWebLink(m_tip.link);
  else m_pHost->OpenShellLink(m_tip.link);
}

void CDlgPsRunTips::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr && static_cast<int>(msg.pSender->GetID()) == kClose)
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

LRESULT CDlgPsRunTips::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  switch (msg) {
    case WM_MOUSEMOVE:
      // TME_LEAVE reports a single leave and must be requested anew on each entry; m_bHover keeps
      // that to one request per visit. Entering during the fade also brings the full opacity back.
      if (!m_bHover) {
        m_bHover = true;
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
        StopTimers();
        m_nAlpha = 255;
        UpdateLayered(m_nAlpha, true);
      }
      break;
    case WM_MOUSELEAVE:
      m_bHover = false;
      StartShowTimer();
      break;
    case WM_SETCURSOR: {
      POINT cursor{0, 0};
      GetCursorPos(&cursor);
      ScreenToClient(m_hWnd, &cursor);
      SetCursor(LoadCursorW(nullptr, cursor.y < kBandHeight ? IDC_ARROW : IDC_HAND));
      return TRUE;
    }
    case WM_LBUTTONDOWN:
      if (pt.y < kBandHeight) {
        CUIControl* at = FindControlAt(pt);
        if (at == nullptr || static_cast<int>(at->GetID()) != kClose) {
          // The release that ends this drag opens nothing.
          m_bDragging = true;
          ReleaseCapture();
          // Posing as a press on the caption hands the move to the system's own window dragging,
          // which needs the mouse capture released first.
          PostMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
          return 0;
        }
      }
      break;
    case WM_LBUTTONUP: {
      if (m_bDragging) {
        m_bDragging = false;
        break;
      }
      CUIControl* at = FindControlAt(pt);
      if (at == nullptr || static_cast<int>(at->GetID()) != kClose) {
        OpenLink();
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      }
      break;
    }
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgPsRunTips::OnDestroy() {
  // The main window keeps the pop-up object and shows its next tip with it.
  m_nAlpha = 255;
  m_bHover = false;
  m_bDragging = false;
  StopTimers();
  ClearBkImages();
  // The background list was given this raw pointer, so it is cleared first. GDI+ keeps the file
  // open as long as the image lives, so the image has to go before the file is deleted.
  m_picture.reset();
  if (m_pHost != nullptr && !m_tip.picture.empty() && IsInsideFolder(m_tip.picture, m_pHost->TipFolder()))
    DeleteFileW(m_tip.picture.c_str());
  CComSkinDialog::OnDestroy();
  if (m_pHost != nullptr) m_pHost->OnTipClosed();
}

}  // namespace desk
