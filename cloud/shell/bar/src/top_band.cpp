// The top bar window.
#include "bar/top_band.h"

#include <cwchar>

#include "bar/module_ops.h"
#include "bar/protocol.h"
#include "win/shell.h"

namespace bar {

namespace {

constexpr const wchar_t* kBandClass = L"SkybarTopBand";
constexpr int kAvatarSize = 28;
constexpr int kStatusIconSize = 14;
constexpr size_t kNameLimit = 13;

void SizeControl(HWND control, int cx, int cy) {
  if (control) SetWindowPos(control, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE WindowSize(HWND hwnd) {
  RECT r{};
  if (hwnd) GetWindowRect(hwnd, &r);
  return {r.right - r.left, r.bottom - r.top};
}

}  // namespace

CTopBand::CTopBand()
    : m_backgroundBitmap(LoadArtBitmap(IDB_BAND_BACKGROUND)),
      m_avatarFrame(LoadArtBitmap(IDB_AVATAR_FRAME)),
      m_statusIcon(LoadPngBitmap(IDP_STATUS_ICON)),
      m_nameFont(CreateFontW(-12, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, IsVistaOrLater() ? L"微软雅黑" : L"Tahoma")) {}

CTopBand::~CTopBand() {
  Destroy();
  if (m_nameFont) DeleteObject(m_nameFont);
  if (m_statusIcon) DeleteObject(m_statusIcon);
  if (m_avatarFrame) DeleteObject(m_avatarFrame);
  if (m_backgroundBitmap) DeleteObject(m_backgroundBitmap);
}

HWND CTopBand::Create(HWND parent) {
  if (m_hwnd) return m_hwnd;
  HWND hwnd = CreateDialogWindow(IDD_TOPBAND, parent, kBandClass, &CTopBand::Proc, this);
  if (hwnd == nullptr) return nullptr;
  m_hwnd = hwnd;
  InitDialog();
  return m_hwnd;
}

void CTopBand::Destroy() {
  if (m_hwnd && IsWindow(m_hwnd)) DestroyWindow(m_hwnd);
  m_hwnd = nullptr;
}

HWND CTopBand::Control(int id) const { return m_hwnd ? GetDlgItem(m_hwnd, id) : nullptr; }

SIZE CTopBand::ClientSize() const {
  RECT r{};
  if (m_hwnd) GetClientRect(m_hwnd, &r);
  return {r.right, r.bottom};
}

void CTopBand::InitDialog() {
  SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE) & ~static_cast<LONG_PTR>(WS_EX_LAYOUTRTL));
  FitDialogFont(m_fit, m_hwnd, IDD_TOPBAND, 96);
  m_avatar.Attach(Control(IDC_AVATAR));
  m_name.Attach(Control(IDC_NAME));
  m_statusText.Attach(Control(IDC_STATUS_TEXT));
  m_statusIconControl.Attach(Control(IDC_STATUS_ICON));
  m_link.Attach(Control(IDC_LOGIN_LINK));
  m_link.SetLinkColours(kLinkColour, kLinkColour);
  m_link.SetHoverColours(kLinkHoverColour, kLinkHoverColour);
  SetBackground(m_backgroundBitmap, 160, 10, 10, 10);
  SizeControl(Control(IDC_AVATAR), kAvatarSize, kAvatarSize);
  SizeControl(Control(IDC_STATUS_ICON), kStatusIconSize, kStatusIconSize);
  BITMAP icon{};
  if (m_statusIcon && GetObjectW(m_statusIcon, sizeof icon, &icon))
    m_statusIconControl.SetImage(m_statusIcon, 0, 0, icon.bmWidth, icon.bmHeight, true);
  m_name.SetFont(m_nameFont);
}

std::wstring CTopBand::DisplayName(const std::wstring& userName, const std::wstring& nickName) {
  std::wstring name = nickName.empty() ? userName : nickName;
  name = name.substr(0, name.find(L'@'));
  if (name.size() > kNameLimit) name = name.substr(0, kNameLimit - 3) + L"...";
  wchar_t formatted[64] = {};
  std::swprintf(formatted, 64, L"%ls  ", name.c_str());
  return formatted;
}

void CTopBand::SetAccountTexts(const std::wstring& userName, const std::wstring& nickName,
                               const std::wstring& accountId, int kind, bool relayout) {
  m_userName = userName;
  m_nickName = nickName;
  m_accountId = accountId;
  m_kind = kind;
  if (kind != 0 && Control(IDC_LOGIN_LINK)) ShowWindow(Control(IDC_LOGIN_LINK), SW_HIDE);
  if (!m_statusText.Window() || !m_name.Window()) return;
  m_name.SetTextRedraw(DisplayName(userName, nickName));
  m_name.SetTextColor(kNameColour);
  m_statusText.SetTextRedraw(kind != 0 ? kSkydeskStatus : LoadModuleString(IDS_LOGIN_STATUS));
  m_statusText.SetTextColor(kStatusColour);
  for (CStaticEx* c : {&m_name, &m_statusText}) {
    const SIZE size = c->MeasureText();
    if (size.cx > 0 && size.cy > 0) SizeControl(c->Window(), size.cx, size.cy);
  }
  if (relayout) {
    const SIZE client = ClientSize();
    ArrangeControls(client.cx, client.cy);
  }
}

void CTopBand::SetHeadImage(const std::wstring& path) {
  m_headImage = path;
  if (!m_avatar.Window()) return;
  m_avatar.SetBackgroundBitmap(m_avatarFrame);
  if (!path.empty() && PathFileExistsW(path.c_str())) {
    m_avatar.SetPictureSource(path);
    m_avatar.SetPictureMargins({3, 2, 3, 4});
  } else {
    m_avatar.SetPictureSource(L"");
    m_avatar.SetPictureMargins({0, 0, 0, 0});
  }
  PostMessageW(m_avatar.Window(), MSG_LOAD_PICTURE, 1, 0);
}

void CTopBand::SetOwnControlsVisible(bool visible) {
  for (int id : {IDC_AVATAR, IDC_NAME, IDC_STATUS_ICON, IDC_STATUS_TEXT})
    if (HWND c = Control(id)) ShowWindow(c, visible ? SW_SHOW : SW_HIDE);
  if (HWND link = Control(IDC_LOGIN_LINK)) ShowWindow(link, visible && m_kind == 0 ? SW_SHOW : SW_HIDE);
}

void CTopBand::SetClientDialog(HWND window) {
  if (window != nullptr && IsWindow(window)) {
    if (m_clientDialog && m_clientDialog != window && IsWindow(m_clientDialog)) ShowWindow(m_clientDialog, SW_HIDE);
    m_clientDialog = window;
    SetParent(window, m_hwnd);
    ShowWindow(window, SW_SHOW);
    SetOwnControlsVisible(false);
  } else {
    SetOwnControlsVisible(true);
    if (m_clientDialog && IsWindow(m_clientDialog)) ShowWindow(m_clientDialog, SW_HIDE);
    m_clientDialog = nullptr;
  }
  const SIZE client = ClientSize();
  ArrangeControls(client.cx, client.cy);
}

bool CTopBand::CheckClientDialog() {
  if (m_clientDialog && IsWindow(m_clientDialog)) return true;
  if (m_clientDialog) SetClientDialog(nullptr);
  return false;
}

bool CTopBand::SendMoveDialog(const RECT& rect) {
  MoveInfo move{m_accountId, HandleField(m_clientDialog), rect.left, rect.top, rect.right, rect.bottom};
  HWND client = FindWindowW(kClientWindowClass, nullptr);
  if (client == nullptr) return false;
  SendRecord(client, ZIZUDODU_CMD_MOVE_DIALOG, Encode(move));
  return true;
}

void CTopBand::ArrangeControls(int width, int height) {
  if (m_clientDialog && IsWindow(m_clientDialog)) {
    SendMoveDialog({0, 0, width, height});
    return;
  }
  HWND avatar = Control(IDC_AVATAR), name = Control(IDC_NAME), icon = Control(IDC_STATUS_ICON),
       status = Control(IDC_STATUS_TEXT), link = Control(IDC_LOGIN_LINK);
  if (!avatar || !name || !icon || !status || !link) return;
  auto place = [&](HWND c, int x, int dy) {
    const SIZE s = WindowSize(c);
    SetWindowPos(c, nullptr, x, (height - s.cy) / 2 + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(c, SW_SHOW);
  };
  const SIZE a = WindowSize(avatar), i = WindowSize(icon), s = WindowSize(status);
  place(avatar, 5, 0);
  place(name, a.cx + 13, 1);
  place(icon, 165, 0);
  place(status, i.cx + 173, 0);
  if (m_kind == 0) place(link, i.cx + s.cx + 180, 0);
  MarkDirty();
  InvalidateRect(m_hwnd, nullptr, FALSE);
}

LRESULT CTopBand::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<CTopBand*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (self->m_hwnd == nullptr) self->m_hwnd = hwnd;
  return self->Handle(msg, wParam, lParam);
}

LRESULT CTopBand::Handle(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hwnd = m_hwnd;
  switch (msg) {
    case WM_DESTROY:
      m_userName.clear();
      m_nickName.clear();
      m_headImage.clear();
      m_clientDialog = nullptr;
      m_avatar.Detach();
      m_name.Detach();
      m_statusText.Detach();
      m_statusIconControl.Detach();
      m_link.Detach();
      RestoreDialogFont(m_fit);
      ReleaseBuffers();
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      m_hwnd = nullptr;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_LOGIN_LINK && m_barWindow && IsWindow(m_barWindow))
        SendMessageW(m_barWindow, WM_ZIZUDODU_REQUEST_DIALOG, 0, reinterpret_cast<LPARAM>(hwnd));
      return 0;
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR: {
      auto dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      SetBkColor(dc, GetSysColor(COLOR_WINDOW));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
    }
    default: {
      LRESULT result = 0;
      if (PainterMessage(hwnd, msg, wParam, lParam, result)) return result;
      return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
  }
}

}  // namespace bar
