// The about box and the placeholder view.
#include "dialogs/about_box.h"

#include <cstdio>

#include "foundation/install_info.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/skin_manager.h"
#include "ui/skin_xml_records.h"
#include "win/folders.h"

namespace {
constexpr UINT kAnchorLeft = 1;   // background entries kept at the left
constexpr UINT kDrawNatural = 1;  // a picture at its own size
constexpr UINT kStretchMove = 1;  // controls that follow the right and bottom edges

// Adds a skin picture as a background entry at (x, y) at its own size.
void AddPicture(CComSkinDialog& dlg, const wchar_t* name, int x, int y) {
  TUIImageInfo image;
  if (!CComSkinDialog::LoadImage(name, image)) return;
  const LONG w = static_cast<LONG>(image.pImage->GetWidth()), h = static_cast<LONG>(image.pImage->GetHeight());
  dlg.AddBkImage(image.pImage, RECT{0, 0, w, h}, RECT{x, y, x + w, y + h}, kAnchorLeft, kDrawNatural, RECT{0, 0, 0, 0});
}
}  // namespace

CAboutDlg::CAboutDlg(HWND parent, IAboutBoxWatcher* login) : CComSkinDialog(kTemplateId, parent), m_pLogin(login) {}

int CAboutDlg::ShowOne(HWND owner, IAboutBoxWatcher* login) {
  static bool running = false;
  if (running) return 0;
  running = true;
  CAboutDlg box(owner, login);
  box.DoModal(owner);
  running = false;
  return 1;
}

void CAboutDlg::ReadVersion() {
  const std::wstring file = m_sVersionFile.empty() ? win::ProgramPath() : m_sVersionFile;
  // The foundation's reader wants a large buffer; the box shows at most 100 characters.
  std::wstring buffer(2048, L'\0');
  m_sVersion.clear();
  if (GetFileVersionText(file.c_str(), buffer.data(), static_cast<DWORD>(buffer.size())))
    m_sVersion.assign(buffer.c_str(), std::min<size_t>(wcslen(buffer.c_str()), 100));
}

BOOL CAboutDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  ReadVersion();
  StandardStart(470, 300, true);
  if (m_pLogin != nullptr) m_pLogin->SetAboutWindow(m_hWnd);
  SetDefaultButtons(kOk, 0);
  return TRUE;
}

void CAboutDlg::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  RECT r{0, 0, 0, 0};
  GetClientRect(m_hWnd, &r);
  wchar_t version[160];
  std::swprintf(version, 160, L"版本号： %ls", m_sVersion.c_str());
  AddLabel(kVersion, r.left + 45, r.top + 163, r.left + 305, r.top + 193, version);
  AddLabel(kCopyright, r.left + 45, r.top + 179, r.left + 345, r.top + 209, kCopyrightLine);
  if (CUIButton* ok = AddButton(kOk, r.right - 103, r.bottom - 44, r.right - 23, r.bottom - 20, L"确定"))
    SetControlStretch(ok, kStretchMove);
}

void CAboutDlg::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  AddPicture(*this, L"login_about_title.png", 45, 94);
  AddPicture(*this, L"login_about_icon.png", 332, 94);
  TUIImageInfo image;
  if (auto* min = dynamic_cast<CUIButton*>(GetControl(kFrameMinimize)); min != nullptr && LoadImage(L"btn_min.png", image, 4))
    min->SetImage(image);
  if (auto* ok = dynamic_cast<CUIButton*>(GetControl(kOk)); ok != nullptr && LoadImage(L"btn_common_button1.png", image, 4))
    ok->SetImage(image);
  SetButtonTextStyles(kOk, L"setting_btn_cancel_n", L"setting_btn_cancel_f", L"setting_btn_cancel_p",
                      L"setting_btn_cancel_d");
}

void CAboutDlg::InitControlTexts() {
  SetControlText(kFrameTitle, L"关于");
  SetLabelFont(kVersion, L"normal");
  SetLabelFont(kCopyright, L"gray");
}

void CAboutDlg::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kOk) EndDialog(IDOK);
  if (id == kFrameClose) EndDialog(IDCANCEL);
}

CDlgBuilding::CDlgBuilding(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

BOOL CDlgBuilding::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  CreateFrameControls();
  InitFrameSkin();
  return TRUE;
}

void CDlgBuilding::CreateFrameControls() {
  ResizeAndFillLayout(896, 460);
  if (CUILabel* label = AddLabel(kLabel, 0, 0, 472, 408)) label->SetTextStyle(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  CentreLabel();
}

void CDlgBuilding::CentreLabel() {
  CUIControl* label = GetControl(kLabel);
  if (label == nullptr) return;
  RECT r{0, 0, 0, 0};
  GetClientRect(m_hWnd, &r);
  const int left = r.left + (r.right - r.left - 472) / 2, top = r.top + (r.bottom - r.top - 408) / 2;
  label->SetPos(RECT{left, top, left + 472, top + 408});
  RemoveControlStretch(label);
  SetControlStretch(label, kStretchMove);
}

void CDlgBuilding::InitFrameSkin() {
  ClearBkImages();
  AddLayoutBackground(L"bg_share_left_pane.png", RECT{4, 4, 4, 4});
}

LRESULT CDlgBuilding::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT r = CComSkinDialog::HandleMessage(msg, wParam, lParam);
  if (msg == WM_SIZE && GetRootLayout() != nullptr) CentreLabel();
  return r;
}
