// The main window's menus and the transfer list window.
#include "extras/lottery_dlg.h"
#include "dialogs/transfer_list.h"
#include "sharing/my_shares_view.h"
#include "skydesk/check_update_dlg.h"
#include "skydesk/dlg_suspension.h"
#include "skydesk/main_dlg.h"

#include "main_dlg_common.h"

namespace desk {

using namespace main_window;

bool CTaveloDlg::IsMenuCommandEnabled(UINT id) {
  switch (id) {
    case kMenuExit:
    case kMenuAbout:
    case kMenuContactUs:  // the feedback page is an address of its own
      return true;
    case kMenuSwitchAccount:
      return m_pHost->CanAct();
    case kMenuLogin:
      return !m_pHost->CanAct();
    case kMenuLock:
      return m_pHost->CanAct() && m_pHost->CanLock();
    case kMenuPauseSync:
      return m_pHost->CanAct() && m_pHost->IsSyncRunning();
    case kMenuResumeSync:
      return m_pHost->CanAct() && !m_pHost->IsSyncRunning();
    case kMenuTransferHistory:
      return m_pHost->TransferEngine() != nullptr && m_pHost->TransferListHost() != nullptr;
    case kMenuUpdate:
      return IsUpdateEnginePresent();
    case kMenuPowerOffOn:
    case kMenuPowerOffOff:
      return m_pHost->CanAct();
    case kMenuToggleFloating:
      return m_pHost->HasFloatingWindow();
    case kMenuLottery:
      return m_pLottery != nullptr;
    case kMenuAccountSettings:
    case kMenuChangePassword:
    case kMenuLevel:
    case kMenuHelp:
    case kMenuForum:
      return m_pHost->Binding() != nullptr;  // the engine turns the keys into addresses
    case kMenuHomePage:  // the signed-in user's own page
      return m_pHost->Binding() != nullptr && m_pHost->CanAct();
    case kMenuSettings:
      return m_pHost->CanAct() && m_pHost->SettingsAvailable() && !m_pHost->SettingsOpen();
    default:
      return false;
  }
}

void CTaveloDlg::RecordAction(int from, int event) {
  if (from != 0) m_pHost->SendClickStat(L"control", from, 1);
  if (event != 0) m_pHost->RecordStatEvent(event);
}

void CTaveloDlg::RunMenuCommand(UINT id) {
  if (!IsMenuCommandEnabled(id)) return;
  // The click report's origin and the usage event of each command.
  static constexpr struct {
    UINT id;
    int from, event;
  } kCounted[] = {{kMenuLottery, 0, 5},          {kMenuAccountSettings, 3, 0}, {kMenuExit, 18, 39},
                  {kMenuChangePassword, 5, 0},   {kMenuLevel, 4, 0},           {kMenuLock, 0, 38},
                  {kMenuHomePage, 15, 0},        {kMenuHelp, 16, 0},           {kMenuSettings, 14, 0},
                  {kMenuResumeSync, 0, 26},      {kMenuPauseSync, 11, 26},     {kMenuToggleFloating, 13, 0},
                  {kMenuTransferHistory, 12, 27}, {kMenuContactUs, 17, 0}};
  for (const auto& c : kCounted)
    if (c.id == id) RecordAction(c.from, c.event);
  switch (id) {
    case kMenuExit: m_pHost->RequestExit(m_hWnd); break;
    case kMenuSwitchAccount: m_pHost->RequestSwitchAccount(m_hWnd); break;
    case kMenuLogin: m_pHost->ActivateLoginWindow(); break;
    case kMenuLock:
      LockClient(true);
      break;
    case kMenuPauseSync: m_pHost->PauseSync(); break;
    case kMenuResumeSync: m_pHost->ResumeSync(); break;
    case kMenuTransferHistory: ShowTaskListWindow(true); break;
    case kMenuSettings: PostMessageW(m_hWnd, WM_SHOW_SETTINGS, 0, 0); break;
    case kMenuAbout: PostMessageW(m_hWnd, WM_SHOW_ABOUT, 0, 0); break;
    case kMenuUpdate: PostMessageW(m_hWnd, WM_CHECK_UPDATE, 0, 0); break;
    case kMenuPowerOffOn: m_pHost->SetPowerOffAfterTransfers(true); break;
    case kMenuToggleFloating: m_pHost->ShowFloatingWindow(!m_pHost->FloatingWindowShown()); break;
    case kMenuLottery: m_pLottery->Start(); break;
    case kMenuPowerOffOff: m_pHost->SetPowerOffAfterTransfers(false); break;
    case kMenuAccountSettings: m_pHost->OpenWebLink(L"ucenter"); break;
    case kMenuChangePassword: m_pHost->OpenWebLink(L"cpass"); break;
    case kMenuLevel: m_pHost->OpenWebLink(L"level"); break;
    case kMenuHomePage: m_pHost->OpenWebLink(L"my"); break;
    case kMenuHelp: m_pHost->OpenWebLink(L"help"); break;
    case kMenuForum: m_pHost->OpenWebLink(L"bbs"); break;
    case kMenuContactUs: m_pHost->OpenWebLink(FeedbackAddressOf(m_pHost->Config())); break;
    default: break;
  }
}

std::vector<CTaveloDlg::MenuItem> CTaveloDlg::MenuItems(bool account) {
  struct Row {
    UINT id;  // 0: a separator
    const wchar_t* key;
    const wchar_t* text;  // when the language table lacks the key
  };
  // The power-off item is one entry: 1067 sets the flag, 1068 (checked) clears it. The
  // switch-account item becomes the log-in item while nobody is signed in.
  const bool floatingShown = m_pHost->FloatingWindowShown();
  const Row floating = floatingShown ? Row{kMenuToggleFloating, L"Text_Main_Sub_Menu_Hide_Suspension", L"隐藏悬浮窗(&F)"}
                                     : Row{kMenuToggleFloating, L"Text_Main_Sub_Menu_Show_Suspension", L"显示悬浮窗(&F)"};
  const Row powerOff{m_pHost->PowerOffAfterTransfers() ? kMenuPowerOffOff : kMenuPowerOffOn,
                     L"Text_Main_Sub_Menu_Poweroff", L"传输完成后关机(&O)"};
  const Row session = m_pHost->CanAct() ? Row{kMenuSwitchAccount, L"Text_Main_Sub_Menu_Logout2", L"切换帐号(&W)"}
                                        : Row{kMenuLogin, L"Text_Main_Sub_Menu_Login", L"登录(&I)"};
  const Row lock{kMenuLock, nullptr, nullptr};
  const Row sep{0, nullptr, nullptr};
  const Row exitRow{kMenuExit, L"Text_Main_Sub_Menu_Exit", L"退出(&X)"};
  const std::vector<Row> rows =
      account ? std::vector<Row>{{kMenuAccountSettings, L"Text_Main_Sub_Menu_Account_Setting", L"帐号设置(&C)"},
                                 {kMenuChangePassword, L"Text_Main_Sub_Menu_Modify_Password", L"修改密码(&M)"},
                                 {kMenuLevel, L"Text_Main_Sub_Menu_Level", L"我的等级(&V)"},
                                 sep, lock, session, sep, exitRow}
              : std::vector<Row>{{kMenuSettings, L"Text_Main_Sub_Menu_Show_Setting", L"设置(&S)"},
                                 sep,
                                 {kMenuPauseSync, L"Text_Main_Sub_Menu_Pause_Sync", L"暂停同步(&P)"},
                                 {kMenuResumeSync, L"Text_Main_Sub_Menu_Resume_Sync", L"继续同步(&R)"},
                                 {kMenuTransferHistory, L"Text_Main_Sub_Menu_History", L"传输列表(&T)"},
                                 powerOff, floating, lock, sep,
                                 {kMenuLottery, L"Text_Main_Sub_Menu_Lottery", L"天天抽奖(&D)"},
                                 sep,
                                 {kMenuHomePage, L"Text_Main_Sub_Menu_Home_Page", L"访问云盘网站(&W)"},
                                 {kMenuHelp, L"Text_Main_Sub_Menu_Help", L"使用帮助(&H)"},
                                 {kMenuForum, L"Text_Main_Sub_Menu_Forum", L"论坛(&B)"},
                                 {kMenuContactUs, L"Text_Main_Sub_Menu_Contact_Us", L"意见反馈(&F)"},
                                 {kMenuUpdate, L"Text_Main_Sub_Menu_Update", L"在线升级(&U)"},
                                 {kMenuAbout, L"Text_Main_Sub_Menu_About_US", L"关于(&A)"},
                                 sep, session, exitRow};
  std::vector<MenuItem> items;
  for (const Row& row : rows) {
    MenuItem item;
    item.id = row.id;
    if (row.id == kMenuLock) item.text = LockMenuText();
    else if (row.id != 0) item.text = CComSkinDialog::SkinTextOr(row.key, row.text);
    item.enabled = row.id != 0 && IsMenuCommandEnabled(row.id);
    item.checked = row.id == kMenuPowerOffOff;
    items.push_back(std::move(item));
  }
  return items;
}

void CTaveloDlg::ShowMenu(int buttonId, bool account) {
  HMENU menu = CreatePopupMenu();
  for (const MenuItem& item : MenuItems(account)) {
    if (item.id == 0) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    AppendMenuW(menu, MF_STRING | (item.checked ? MF_CHECKED : 0) | (item.enabled ? 0 : MF_GRAYED), item.id,
                item.text.c_str());
  }
  RECT pos{0, 0, 0, 0};
  if (CUIControl* button = GetControl(buttonId)) pos = button->GetPos();
  POINT at{pos.left, pos.bottom};
  ClientToScreen(m_hWnd, &at);
  const UINT picked = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  if (picked != 0) RunMenuCommand(picked);
}

void CTaveloDlg::ShowTaskListWindow(bool show) {
  if (!show) {
    if (m_pTaskList != nullptr && m_pTaskList->GetHWND() != nullptr && IsWindow(m_pTaskList->GetHWND()))
      DestroyWindow(m_pTaskList->GetHWND());
    m_pTaskList.reset();
    return;
  }
  ITransferListHost* host = m_pHost->TransferListHost();
  ITransferEngine* engine = m_pHost->TransferEngine();
  if (host == nullptr || engine == nullptr) return;
  // A list whose window was closed behind our back is made again.
  if (m_pTaskList != nullptr && (m_pTaskList->GetHWND() == nullptr || !IsWindow(m_pTaskList->GetHWND())))
    m_pTaskList.reset();
  if (m_pTaskList == nullptr) {
    m_pTaskList = std::make_unique<CDlgSyncDetail>(host, m_hWnd);
    m_pTaskList->SetCloud(engine);
    if (!m_pTaskList->CreateWindowFor(m_hWnd)) {
      m_pTaskList.reset();
      return;
    }
  }
  RECT owner{0, 0, 0, 0};
  if (IsWindowVisible(m_hWnd) && !IsIconic(m_hWnd)) {
    GetWindowRect(m_hWnd, &owner);
  } else {
    owner = RECT{0, 0, 1920, 1080};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &owner, 0);
  }
  RECT own{0, 0, 0, 0};
  GetWindowRect(m_pTaskList->GetHWND(), &own);
  const int w = own.right - own.left, h = own.bottom - own.top;
  SetWindowPos(m_pTaskList->GetHWND(), HWND_TOP, owner.left + (owner.right - owner.left - w) / 2,
               owner.top + (owner.bottom - owner.top - h) / 2, 0, 0, SWP_NOSIZE);
  m_pTaskList->ShowAndRefresh();
}

}  // namespace desk
