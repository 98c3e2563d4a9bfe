// CPictureBackupChildPane: the shared window handling of the picture backup panes.
#include "picbackup_ui/child_pane.h"

namespace picbackup_ui {

namespace {
// Gives the panes of the window a common life cycle: creation as a child window, registration with
// the manager, fitting to a host group and removal on destruction. Create runs OnInitDialog
// through the window creation, and the OnPaneCreated and OnPaneShown hooks mark the two stages for
// derived panes. Keys and presses on the resize corner are passed on to the parent and the main
// window.
constexpr int kCornerSize = 10;
constexpr WPARAM kSizeBottomRight = 8;  // WMSZ_BOTTOMRIGHT
}  // namespace

CPictureBackupChildPane::CPictureBackupChildPane(picbackup::CPictureBackupManager& manager, IPictureBackupPaneHost& app,
                                                 int groupKind)
    : m_manager(manager), m_app(app), m_groupKind(groupKind) {}

CPictureBackupChildPane::~CPictureBackupChildPane() {
  // Covers a pane whose WM_DESTROY has not already removed the registration.
  if (m_listening) m_manager.RemoveNotify(this);
}

bool CPictureBackupChildPane::Create(const RECT& rc, HWND parent, skydesk::IMainWnd* host) {
  if (CreateDialogWindow(parent, WS_CHILD) == nullptr) return false;
  // Set after the window exists, so OnInitDialog and OnPaneCreated run before this host is known.
  m_host = host;
  SetWindowPos(m_hWnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
  OnPaneShown();
  ::ShowWindow(m_hWnd, SW_SHOWNA);
  return true;
}

bool CPictureBackupChildPane::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  // Comes before the registration, so the manager's calls find the pane's controls prepared.
  OnPaneCreated();
  m_manager.AddNotify(this);
  m_listening = true;
  return true;
}

void FitWindowToGroup(HWND hwnd, skydesk::IMainWnd* host, int groupKind) {
  if (hwnd == nullptr || !IsWindow(hwnd)) return;
  RECT rc{};
  // Without a host or a matching group the window fills its parent's client area.
  if (CUIControl* group = host != nullptr ? host->GetGroup(groupKind) : nullptr)
    rc = group->GetPos();
  else
    GetClientRect(GetParent(hwnd), &rc);
  SetWindowPos(hwnd, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER);
}

void CPictureBackupChildPane::FitToGroup() { FitWindowToGroup(m_hWnd, m_host, m_groupKind); }

bool CPictureBackupChildPane::InCorner(POINT client) const {
  RECT rc{};
  GetClientRect(m_hWnd, &rc);
  // In a client area of 300 by 200 the corner covers x from 290 to 299 and y from 190 to 199.
  return client.x >= rc.right - kCornerSize && client.x < rc.right && client.y >= rc.bottom - kCornerSize &&
         client.y < rc.bottom;
}

LRESULT CPictureBackupChildPane::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DESTROY:
      if (m_listening) m_manager.RemoveNotify(this);
      m_listening = false;
      break;
    case WM_KEYDOWN: {
      // The pane handles the key first and its result is returned; the parent gets a posted copy
      // for refreshing and list navigation.
      const LRESULT r = CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
      if (HWND parent = GetParent(m_hWnd)) PostMessageW(parent, WM_KEYDOWN, wParam, lParam);
      return r;
    }
    case WM_NCLBUTTONDOWN:
      // A press on the corner becomes a sizing command for the main window, as the pane is a child
      // and has no sizing border of its own. A maximised main window cannot be sized, so the press
      // then goes to the base class.
      if (wParam == HTBOTTOMRIGHT) {
        const HWND main = m_app.MainWindow();
        if (main != nullptr && IsWindow(main) && !IsZoomed(main)) {
          PostMessageW(main, WM_SYSCOMMAND, SC_SIZE + kSizeBottomRight, lParam);
          return 0;
        }
      }
      break;
    default:
      break;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CPictureBackupChildPane::SetLabel(const wchar_t* name, const CString& text) {
  // A skin without this control is accepted, and the text is dropped.
  if (FindControl(name) != nullptr) SetText(name, text);
}

void CPictureBackupChildPane::ShowControl(const wchar_t* name, bool show) {
  if (CUIControl* c = FindControl(name)) c->SetVisible(show);
}

void CPictureBackupChildPane::EnableControl(const wchar_t* name, bool enable) {
  if (CUIControl* c = FindControl(name)) c->SetEnabled(enable);
}

}  // namespace picbackup_ui
