// The photo import's small windows: the texts they share, the settings dialog of the import
// mode, the result dialog and the floating notice (device/photo_import_ui.h).
#include <algorithm>
#include <tuple>

#include "device/photo_import_ui.h"
#include "foundation/text_format.h"
#include "foundation/ui_config.h"
#include "ui/button.h"
#include "ui/image_ctrl.h"
#include "ui/label.h"
#include "ui/menu.h"
#include "ui/skin_manager.h"

namespace skydesk {

CString ImportSourceName(const CString& shortName) {
  CString text;
  text.Format(L"来自-%s", shortName.IsEmpty() ? L"电脑导入的照片" : shortName.GetString());
  return text;
}

CString ShortAccountName(const CString& name) {
  if (name.GetLength() <= 10) return name;
  return name.Left(8) + L"...";
}

CString ImportTimeLeftText(DWORD seconds) {
  const DWORD minutes = seconds / 60;
  if (minutes == 0) return L"不到1分钟";
  CString text;
  text.Format(L"%d分钟", static_cast<int>(minutes));
  return text;
}

CString ImportTimeSpentText(DWORD seconds) {
  if (seconds < 60) return L"・花费了不足 1 分钟";
  CString text;
  text.Format(L"・花费了 %d 分钟", static_cast<int>(seconds / 60));
  return text;
}

TUIImageInfo PhotoPicture(LPCWSTR name, int states) {
  TUIImageInfo image;
  CComSkinDialog::LoadImage(name, image, states);
  return image;
}

void DressPhotoButton(CComSkinDialog& dlg, int id, LPCWSTR image, LPCWSTR style, bool primary) {
  auto* button = dynamic_cast<CUIButton*>(dlg.GetControl(id));
  if (button == nullptr) return;
  const TUIImageInfo look = PhotoPicture(image, 4);
  if (look.pImage == nullptr) {
    dlg.DressButton(id, primary);
    return;
  }
  button->SetImage(look);
  dlg.SetButtonTextStyles(id, style);
}

namespace {

// The common frame of the import's dialogs: the background over the client area.
void PhotoFrame(CComSkinDialog& dlg) { dlg.AddLayoutBackground(L"backup_photo\\dlg_backup_bk.png", RECT{30, 60, 30, 30}); }

}  // namespace

// ---- CPhotoBackupSettingDialog ----------------------------------------------------------------

CPhotoBackupSettingDialog::CPhotoBackupSettingDialog(HWND parent, int form, CUIConfig* config)
    : CComSkinDialog(kTemplateId, parent), form_(form), config_(config) {
  m_nMarginLeft = 15, m_nMarginTop = 14, m_nMarginRight = 15, m_nMarginBottom = 18;
}

BOOL CPhotoBackupSettingDialog::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(538, 388, true);
  if (form_ == 0)
    SetDefaultButtons(kStart, kFrameClose);
  else
    SetDefaultButtons(kOk, kCancel);
  return TRUE;
}

void CPhotoBackupSettingDialog::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int x = c.left + 20, y = c.top + 60, w = c.right - c.left - 40;
  const int x1 = x + 15, y1 = y + 53, y2 = y1 + 68;
  const int cx = (c.left + c.right) / 2;
  AddLabel(kTitle, x, y, x + w, y + 20);
  AddGroup(kGroup, x, y + 35, x + w, y + 210);
  for (int id : {kQuick, kOriginal}) {
    const int top = id == kQuick ? y1 : y2;
    if (CUIButton* radio = AddButton(id, x1, top, x1 + 150, top + 22)) {
      radio->SetButtonType(UIBTN_RADIO);
      radio->SetGroupRange(kQuick, kOriginal);
      radio->SetIconRect(0, 1, 20, 21);
      radio->SetTextRect(20, 0, w - 20, 22);
    }
  }
  AddLabel(kRecommended, x1 + 80, y1, x1 + 150, y1 + 22);
  if (CUILabel* text = AddLabel(kQuickText, x1 + 20, y1 + 25, x1 + w - 50, y1 + 55))
    text->SetTextStyle(DT_WORDBREAK | DT_END_ELLIPSIS);
  if (CUILabel* text = AddLabel(kOriginalText, x1 + 20, y2 + 25, x1 + w - 50, y2 + 65))
    text->SetTextStyle(DT_WORDBREAK | DT_END_ELLIPSIS);
  if (form_ == 0) {
    AddButton(kStart, cx - 50, c.bottom - 72, cx + 50, c.bottom - 38);
  } else {
    AddButton(kOk, c.right - 240, c.bottom - 72, c.right - 140, c.bottom - 38);
    AddButton(kCancel, c.right - 120, c.bottom - 72, c.right - 20, c.bottom - 38);
  }
}

void CPhotoBackupSettingDialog::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  PhotoFrame(*this);
  SetLabelFont(kTitle, L"new_user_task_title");
  SetLabelFont(kRecommended, L"funtions_title");
  for (int id : {kQuick, kOriginal}) {
    if (auto* radio = dynamic_cast<CUIButton*>(GetControl(id))) {
      TUIImageInfo icon = PhotoPicture(L"backup_photo\\radio_box.png", 8);
      if (icon.pImage == nullptr && CComSkinDialog::LoadImage(L"radiobox.png", icon, 8)) icon.nFramesPerRow = 4;
      if (icon.pImage != nullptr) radio->SetIcon(icon, UIDRAW_CENTER);
    }
    SetButtonTextStyles(id, L"funtions_title");
  }
  DressPhotoButton(*this, kStart, L"backup_photo\\backup_btn_bk.png", L"login_btn_common", true);
  DressPhotoButton(*this, kOk, L"backup_photo\\backup_btn_bk.png", L"login_btn_common", true);
  DressPhotoButton(*this, kCancel, L"backup_photo\\btn_cancel_bk.png", L"prize_title", false);
}

void CPhotoBackupSettingDialog::InitControlTexts() {
  const wchar_t* title = form_ == 0 ? L"首次导入设置" : L"导入设置";
  SetWindowTextW(m_hWnd, title);
  SetControlText(kFrameTitle, title);
  SetControlText(kTitle, form_ == 0 ? L"这是您第一次导入照片，请选择默认方式" : L"默认导入方式");
  SetControlText(kQuick, L"快速导入");
  SetControlText(kRecommended, L"<c #497ad5>（推荐）</c>");
  SetControlText(kQuickText, L"快速上传高清照片到云盘，会调整照片的尺寸到合适大小。适合分享照片和在电脑、手机上查看。");
  SetControlText(kOriginal, L"原图导入");
  CString original = L"上传原始照片到云盘，速度较慢。适合摄影爱好者永久保存照片原图到云端。";
  if (form_ == 0) original += L"<c #636363>（这次导入的时间很长，使用快速导入，可以大幅缩短上传时间）</c>";
  SetControlText(kOriginalText, original.GetString());
  SetControlText(kStart, L"开始导入");
  SetControlText(kOk, L"确定");
  SetControlText(kCancel, L"取消");
  const int mode = config_ != nullptr ? config_->GetBackupFromMobileDevice() : 0;
  SetButtonChecked(kQuick, mode == 0 || mode == 1);
  SetButtonChecked(kOriginal, mode == 2);
}

void CPhotoBackupSettingDialog::StoreMode() {
  const int mode = IsButtonChecked(kQuick) ? 1 : IsButtonChecked(kOriginal) ? 2 : 0;
  if (config_ != nullptr) config_->SetBackupFromMobileDevice(mode);
}

void CPhotoBackupSettingDialog::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (id == kStart || id == kOk) {
    StoreMode();
    EndDialog(IDOK);
  } else if (id == kCancel || id == kFrameClose) {
    EndDialog(IDCANCEL);
  }
}

// ---- CPhotoBackupResultDialog -----------------------------------------------------------------

CPhotoBackupResultDialog::CPhotoBackupResultDialog(IPhotoImportUiHost* host)
    : CComSkinDialog(kTemplateId, nullptr), host_(host) {
  m_nMarginLeft = 15, m_nMarginTop = 14, m_nMarginRight = 15, m_nMarginBottom = 18;
}

void CPhotoBackupResultDialog::SetResult(const ImportPicProgress& result, const CString& folderName) {
  result_ = result;
  folderName_ = folderName;
}

BOOL CPhotoBackupResultDialog::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(417, 349, true);
  SetDefaultButtons(kOk, kFrameClose);
  return TRUE;
}

void CPhotoBackupResultDialog::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int x = c.left + 35, y = c.top + 60, w = c.right - c.left - 90;
  const int cx = (c.left + c.right) / 2;
  AddLabel(kTitleLine, x, y, x + w, y + 22);
  AddImage(kHead, c.right - 120, y + 40, c.right - 45, y + 116);
  AddLabel(kCount, x, y + 40, x + 180, y + 54);
  AddLabel(kSize, x, y + 60, x + 180, y + 74);
  AddLabel(kTime, x, y + 80, x + 180, y + 94);
  if (CUILabel* folder = AddLabel(kFolder, x, y + 145, x + 260, y + 165))
    folder->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  AddLabel(kViewAll, c.right - 105, y + 145, c.right - 30, y + 165);
  AddButton(kOk, cx - 70, c.bottom - 75, cx + 70, c.bottom - 41);
}

void CPhotoBackupResultDialog::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  PhotoFrame(*this);
  SetLabelFont(kTitleLine, L"new_user_task_title");
  SetLabelFont(kViewAll, L"hyperlink");
  TUIImageInfo head = PhotoPicture(L"backup_photo\\image_head.png");
  if (auto* image = dynamic_cast<CUIImage*>(GetControl(kHead)); image != nullptr && head.pImage != nullptr)
    image->SetImage(head.pImage);
  DressPhotoButton(*this, kOk, L"backup_photo\\backup_btn_bk.png", L"login_btn_common", true);
}

namespace {
// "<b><c #RRGGBB>name</c></b>" in the colour of the skin's "hyperlink" style.
CString HyperlinkColoured(const CString& name) {
  TUIFontInfo link;
  CStdString hex = L"0000FF";
  if (CComSkinDialog::Skin() != nullptr && CComSkinDialog::Skin()->GetFont(L"hyperlink", link))
    hex = CSkinManager::ColorToHex(link);
  CString text;
  text.Format(L"\"<b><c #%s>%s</c></b>\"", hex.GetData(), name.GetString());
  return text;
}
}  // namespace

void CPhotoBackupResultDialog::InitControlTexts() {
  SetWindowTextW(m_hWnd, L"导入完成");
  SetControlText(kFrameTitle, L"导入完成");
  SetControlText(kTitleLine, L"恭喜您，照片已经成功导入到云盘！");
  CString text;
  text.Format(L"・总共导入 %d 张照片", result_.nCount);
  SetControlText(kCount, text.GetString());
  text.Format(L"・上传大小 %s", FormatSizeTextEx(result_.nBackupSize).GetString());
  SetControlText(kSize, text.GetString());
  SetControlText(kTime, ImportTimeSpentText(result_.dwTime).GetString());
  SetControlText(kFolder, (CString(L"所有照片已经导入到") + HyperlinkColoured(folderName_)).GetString());
  SetControlText(kViewAll, L"<a>查看所有照片</a>");
  SetControlText(kOk, L"我知道了");
}

void CPhotoBackupResultDialog::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const int id = static_cast<int>(msg.pSender->GetID());
  if (msg.Type == NotifyLink && id == kViewAll) {
    if (host_ != nullptr) host_->ShowPhotoView();
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  } else if (msg.Type == NotifyClick && (id == kOk || id == kFrameClose)) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  }
}

LRESULT CPhotoBackupResultDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    DestroyWindow(m_hWnd);
    return 0;
  }
  if (msg == WM_DESTROY) result_ = ImportPicProgress{};
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

// ---- CPhotoBackupFloatWnd ---------------------------------------------------------------------

CPhotoBackupFloatWnd::CPhotoBackupFloatWnd() : CComSkinDialog(kTemplateId, nullptr) {
  m_nMarginLeft = m_nMarginTop = m_nMarginRight = m_nMarginBottom = 0;
}

BOOL CPhotoBackupFloatWnd::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  window_ = m_hWnd;
  SetWindowTextW(m_hWnd, kTitle);
  SetWindowPos(m_hWnd, nullptr, GetSystemMetrics(SM_CXSCREEN), kTop, kWidth, kHeight,
               SWP_NOACTIVATE | SWP_NOREDRAW | SWP_NOZORDER);
  CreateFrameControls();
  InitFrameSkin();
  if (UseLayered())
    UpdateLayered(-1, false);
  else
    SetFrameBitmap(L"backup_photo\\float_mask.png", 0, 0, 0, 0, 0);
  SetDialogTimer(kIdleTimer, 10000);
  return TRUE;
}

RECT CPhotoBackupFloatWnd::InnerRect(bool screen) {
  RECT rc{0, 0, 0, 0};
  if (screen)
    GetWindowRect(m_hWnd, &rc);
  else
    GetClientRect(m_hWnd, &rc);
  rc.left += 11, rc.top += 12, rc.right -= 11, rc.bottom -= 16;
  return rc;
}

void CPhotoBackupFloatWnd::CreateFrameControls() {
  const RECT i = InnerRect(false);
  if (CUIButton* close = AddButton(kClose, i.right - 20, i.top + 2, i.right - 2, i.top + 20)) {
    close->SetImageRect(2, 2, 16, 16);
    close->SetToolTip(L"关闭");
  }
  if (CUIButton* setting = AddButton(kSetting, i.right - 39, i.top + 2, i.right - 21, i.top + 20)) {
    setting->SetImageRect(2, 2, 16, 16);
    setting->SetToolTip(L"设置");
  }
  AddMenuButton(kMenu, 0, 0, 0, 0);
  if (CUILabel* count = AddLabel(kCountLabel, i.left + 66, i.top + 20, i.right, i.bottom - 18)) {
    count->SetTextStyle(DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS);
    count->SetToolTip(L"点击一键导入照片到Vexa云盘");
  }
  SetControlText(kCountLabel, L"<a> 0 张照片未导入</a>");
  if (CUIControl* root = GetRootLayout()) root->SetToolTip(L"点击一键导入照片到Vexa云盘");
}

void CPhotoBackupFloatWnd::InitFrameSkin() {
  // Without its own background the notice takes the plain frame of the message boxes.
  if (PhotoPicture(L"backup_photo\\float_bk.png").pImage == nullptr) CComSkinDialog::InitFrameSkin();
  AddLayoutBackground(L"backup_photo\\float_bk.png", RECT{20, 20, 20, 30});
  // Without their images (the common close button is drawn for the blue title bands) the
  // two buttons show a sign, so that they can still be seen and clicked.
  for (auto [id, name, sign] : {std::tuple{kClose, L"backup_photo\\btn_close.png", L"×"},
                                {kSetting, L"backup_photo\\btn_setting.png", L"▾"}})
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id))) {
      const TUIImageInfo look = PhotoPicture(name, 4);
      if (look.pImage != nullptr)
        button->SetImage(look);
      else
        button->SetText(sign);
    }
  SetLabelFont(kCountLabel, L"com_dlg_14");
}

bool CPhotoBackupFloatWnd::CursorInside() {
  POINT pt{0, 0};
  GetCursorPos(&pt);
  const RECT inner = InnerRect(true);
  return PtInRect(&inner, pt) != FALSE;
}

void CPhotoBackupFloatWnd::StartSlide() { SetDialogTimer(kSlideTimer, 20); }

void CPhotoBackupFloatWnd::SlideStep() {
  RECT rc{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &rc);
  const int screen = GetSystemMetrics(SM_CXSCREEN);
  isSliding_ = 1;
  if (isOut_) {
    const bool modal = owner_ != nullptr && owner_->Host() != nullptr && owner_->Host()->IsForegroundFullScreen();
    if (!modal) SetWindowPos(m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    if (rc.right - kStep >= screen) {
      SetWindowPos(m_hWnd, nullptr, rc.left - kStep, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      SetWindowPos(m_hWnd, nullptr, screen - (rc.right - rc.left), rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      KillDialogTimer(kSlideTimer);
      isOut_ = 0;
      isSliding_ = 0;
    }
  } else {
    if (screen >= rc.left + kStep) {
      SetWindowPos(m_hWnd, nullptr, rc.left + kStep, rc.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
      KillDialogTimer(kSlideTimer);
      isOut_ = 1;
      isSliding_ = 0;
      SetWindowPos(m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
}

void CPhotoBackupFloatWnd::OnTimer(UINT_PTR id) {
  if (id == kSlideTimer) {
    SlideStep();
  } else if (id == kIdleTimer) {
    if (!isOut_ && !isSliding_ && !isMenuHot_ && !CursorInside()) SetDialogTimer(kHideTimer, 10000);
  } else if (id == kHideTimer) {
    KillDialogTimer(kHideTimer);
    if (!CursorInside() && !isOut_ && !isSliding_ && !isMenuHot_) StartSlide();
  }
}

void CPhotoBackupFloatWnd::OpenImportDialog() {
  if (owner_ == nullptr || !owner_->HasPictures()) return;
  if (!owner_->HasWindow()) owner_->OpenWindow();
  PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CPhotoBackupFloatWnd::ResetOwnerSession() {
  if (owner_ == nullptr || (owner_->HasWindow() && IsWindowVisible(owner_->GetHWND()))) return;
  if (IImportPicInterface* import = owner_->ImportInterface()) {
    import->CancelImport();
    owner_->DropImportInterface();
  }
  owner_->ResetState();
  owner_->ClearScanFinished();
}

void CPhotoBackupFloatWnd::CloseButton() {
  if (owner_ == nullptr) return;
  if (owner_->HasWindow()) {
    PostMessageW(owner_->GetHWND(), WM_CLOSE, 0, 0);
  } else {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    ResetOwnerSession();
  }
}

void CPhotoBackupFloatWnd::DontRemindAgain() {
  if (owner_ != nullptr && owner_->Config() != nullptr) owner_->Config()->SetBackupRemindAlways(0);
  CloseButton();
}

void CPhotoBackupFloatWnd::Notify(TNotifyUI& msg) {
  const int id = msg.pSender != nullptr ? static_cast<int>(msg.pSender->GetID()) : 0;
  switch (msg.Type) {
    case NotifyClick:
      if (id == kClose) {
        CloseButton();
      } else if (id == kSetting) {
        auto* menu = dynamic_cast<CUIMenuButton*>(GetControl(kMenu));
        if (menu == nullptr) return;
        menu->CloseMenu();
        menu->SetAdjustPos(false);
        menu->RemoveAll();
        menu->SetAdjustPos(true);
        const RECT b = msg.pSender->GetPos();
        const RECT i = InnerRect(false);
        const int left = std::min<int>(b.left, i.right - 160);
        menu->SetPos(RECT{left, b.bottom, left + (b.right - b.left), b.bottom});
        menu->AddMenuItem(kMenuImport, L"一键导入照片");
        menu->AddMenuItem(1006, L"");
        menu->AddMenuItem(kMenuNever, L"以后不再提醒");
        menu->SetMenuOwner(msg.pSender);
        menu->Activate();
      } else {
        const RECT inner = InnerRect(false);
        if (PtInRect(&inner, msg.ptMouse)) OpenImportDialog();
      }
      break;
    case NotifyLink:
      OpenImportDialog();
      break;
    case NotifyMenuCommand:
      if (msg.wParam == kMenuImport) OpenImportDialog();
      if (msg.wParam == kMenuNever) DontRemindAgain();
      break;
    case NotifyHotOn:
    case NotifyHotOff:
      if (id == kSetting) isMenuHot_ = msg.Type == NotifyHotOn ? 1 : 0;
      break;
    default:
      break;
  }
}

LRESULT CPhotoBackupFloatWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PHOTOFLOAT_SHOW:
      ShowWindow(m_hWnd, SW_SHOWNA);
      if (isOut_ && !isSliding_) StartSlide();
      return 0;
    case WM_PHOTOFLOAT_CLOSE:
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      if (wParam != 0) ResetOwnerSession();
      return 0;
    case WM_PHOTOFLOAT_COUNT: {
      CString text;
      text.Format(L"<a>%d 张照片未导入</a>", static_cast<int>(wParam));
      SetControlText(kCountLabel, text.GetString());
      if (wParam > 0 && owner_ != nullptr && (!owner_->HasWindow() || !IsWindowVisible(owner_->GetHWND())))
        PostMessageW(m_hWnd, WM_PHOTOFLOAT_SHOW, 0, 0);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(m_hWnd);
      return 0;
    case WM_DESTROY:
      window_ = nullptr;
      isOut_ = 1, isSliding_ = 0, isTracking_ = 0, isMenuHot_ = 0;
      break;  // the base kills the timers
    case WM_MOUSEMOVE:
      if (!isTracking_ && !isMenuHot_) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        isTracking_ = TrackMouseEvent(&track) ? 1 : 0;
        if (isOut_ && !isSliding_) StartSlide();
        InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      if (isTracking_ && !isMenuHot_) {
        isTracking_ = 0;
        if (!isOut_ && !isSliding_) SetDialogTimer(kHideTimer, 1000);
        InvalidateRect(m_hWnd, nullptr, FALSE);
      }
      break;
    case WM_LBUTTONUP: {
      const LRESULT r = CComSkinDialog::HandleMessage(msg, wParam, lParam);
      const POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
      const RECT inner = InnerRect(false);
      CUIControl* hit = FindControlAt(pt);
      const int id = hit != nullptr ? static_cast<int>(hit->GetID()) : 0;
      if (PtInRect(&inner, pt) && id != kClose && id != kSetting && IsWindow(m_hWnd)) OpenImportDialog();
      return r;
    }
    default:
      break;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
