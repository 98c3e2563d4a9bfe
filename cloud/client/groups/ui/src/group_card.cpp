// The group card: its controls and texts from the group record, the space reply, its clicks
// and the hover rule that closes it.
#include "groups_ui/group_card.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <tuple>

#include "foundation/text_format.h"
#include "groups/group_manager.h"
#include "groups_ui/dlg_net_group.h"
#include "groups_ui/group_dialog_host.h"
#include "groups_ui/group_ui_styles.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/progress_bar.h"
#include "ui/skin_manager.h"
#include "ui/ui_theme.h"
#include "net_group_internal.h"

namespace skydesk {

namespace {
constexpr COLORREF kNameColour = 0x444443;
constexpr COLORREF kNumberColour = 0x636363;
constexpr COLORREF kHintColour = 0x8e8e8e;
constexpr COLORREF kLinkColour = 0xe79953;
}  // namespace

CDlgGroupCard::CDlgGroupCard(HWND parent, CCloudCmdGroup& groups, IGroupDialogHost& host)
    : CComSkinDialog(kTemplateId, parent), m_groups(groups), m_host(host) {}

void CDlgGroupCard::SetGroup(int x, int y, int left, int top, int right, int bottom, const CloudGroupInfo& group,
                             HWND owner) {
  m_ptAnchor = POINT{x, y};
  m_rcAnchor = RECT{left, top, right, bottom};
  m_group = group;
  m_hOwner = owner;
}

bool CDlgGroupCard::Open() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) return true;
  CloudGroupInfo current;
  if (m_groups.GetGroupInfo(m_group.gid, current) == 0) return false;
  m_group = current;
  if (Create(GetParentWindow(), L"", WS_POPUP, WS_EX_TOOLWINDOW, m_ptAnchor.x, m_ptAnchor.y, kWidth, kHeight) ==
      nullptr)
    return false;
  ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
  return true;
}

std::wstring CDlgGroupCard::IntroductionText(const std::wstring& introduction) {
  if (introduction.empty()) return L"群简介：无";
  const CString cut = EllipsizeText(CString(introduction.c_str()), kIntroductionLimit);
  return L"群简介：" + std::wstring(cut.GetString());
}

int CDlgGroupCard::SpacePercent(uint64_t used, uint64_t total) {
  if (total == 0) return 0;
  const double percent = static_cast<double>(used) / static_cast<double>(total) * 100.0;
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

std::wstring CDlgGroupCard::SettingsLinkKey(const std::wstring& gid) {
  // The id goes into a key of name=value pairs joined by '&': encoded, it cannot add or end
  // a pair.
  const std::wstring encoded(UrlEncodeUtf8(CString(gid.c_str())).GetString());
  return L"quninfo&gid=" + encoded + L"&";
}

bool CDlgGroupCard::CursorLeft(POINT cursor) const {
  if (PtInRect(&m_rcAnchor, cursor)) return false;
  RECT card{0, 0, 0, 0};
  if (m_hWnd != nullptr && GetWindowRect(m_hWnd, &card) && PtInRect(&card, cursor)) return false;
  return true;
}

BOOL CDlgGroupCard::OnInitDialog() {
  m_groups.QueryGroupSpace(m_group.gid, m_hWnd);
  CSkinDialog::OnInitDialog();
  m_nameStyle = SkinStyle(L"default", 14, kNameColour, true);
  SetWindowPos(m_hWnd, nullptr, m_ptAnchor.x, m_ptAnchor.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  StandardStart(kWidth, kHeight, false);
  SetDialogTimer(kHoverTimer, kHoverMs);
  return TRUE;
}

void CDlgGroupCard::CreateFrameControls() {
  RECT c{0, 0, 0, 0};
  GetClientRect(m_hWnd, &c);
  SetLayoutPos(c);
  // The link buttons sit one pixel lower where the system draws their text one pixel higher.
  const int linkShift = IsVistaOrLater() ? 1 : 0;
  AddLabel(kHead, 14, 20, 57, 63);
  if (CUILabel* name = AddLabel(kName, 68, 25, 68 + kNameMaxWidth, 45))
    name->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  AddLabel(kNumber, 68 + kNameMaxWidth + 2, 25, 68 + kNameMaxWidth + 102, 45);
  AddLabel(kSpaceCaption, 68, 60, 122, 76);
  if (CUIProgressBar* bar = AddProgressBar(kSpaceBar, 118, 60, 293, 75)) {
    bar->SetRange(0, 100);
    bar->SetValue(0);
  }
  AddLabel(kFileCount, 68, 86, c.right - 10, 102);
  AddLabel(kActionCaption, 68, 112, 122, 130);
  for (const auto& [id, left, top, right, bottom] :
       {std::tuple{static_cast<int>(kSettings), 110, 112, 164, 130}, std::tuple{static_cast<int>(kLeave), 164, 111, 229, 131}})
    if (CUIButton* link = AddButton(id, left, top + linkShift, right, bottom + linkShift)) link->SetShowHand(true, false);
  AddLabel(kNoticeIcon, c.left + 9, c.bottom - 36, c.left + 26, c.bottom - 21);
  if (CUILabel* intro = AddLabel(kIntroduction, c.left + 31, c.bottom - 36, c.left + 301, c.bottom - 20))
    intro->SetTextStyle(DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  AddButton(kClose, c.right - 30, c.top + 6, c.right - 8, c.top + 28);
  // Shown by nothing yet: the card has no editing of its own.
  AddButton(kModify, c.right - 30, c.bottom - 36, c.right - 13, c.bottom - 19);
  SetControlVisible(kModify, false);
}

void CDlgGroupCard::InitFrameSkin() {
  ClearBkImages();
  AddLayoutBackground(L"NewGroup\\card_bk.png", RECT{0, 0, 0, 0});
  TUIImageInfo image;
  for (const auto& [id, file] : {std::pair{static_cast<int>(kHead), L"NewGroup\\card_head.png"},
                                 std::pair{static_cast<int>(kNoticeIcon), L"NewGroup\\card_notice.png"}})
    if (auto* label = dynamic_cast<CUILabel*>(GetControl(id)); label != nullptr && LoadImage(file, image))
      label->SetImage(image.pImage);
  for (const auto& [id, file] : {std::pair{static_cast<int>(kClose), L"NewGroup\\card_close.png"},
                                 std::pair{static_cast<int>(kModify), L"NewGroup\\card_modify.png"}})
    if (auto* button = dynamic_cast<CUIButton*>(GetControl(id)); button != nullptr && LoadImage(file, image, 4))
      button->SetImage(image);
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kSpaceBar))) {
    if (LoadImage(L"NewGroup\\card_space_progress.png", image, 2)) {
      image.rcStyleBox = RECT{3, 0, 3, 0};
      bar->SetForeImage(image);
    }
    TUIFontInfo style;
    if (Skin() != nullptr && Skin()->GetFont(L"new_group_card_progressbar", style)) bar->SetTextStyle(style);
  }
  if (auto* name = dynamic_cast<CUILabel*>(GetControl(kName))) name->SetFont(m_nameStyle);
  for (const auto& [id, colour] : {std::pair{static_cast<int>(kNumber), kNumberColour},
                                   std::pair{static_cast<int>(kFileCount), kHintColour},
                                   std::pair{static_cast<int>(kIntroduction), kHintColour}})
    if (auto* label = dynamic_cast<CUILabel*>(GetControl(id))) label->SetFont(SkinStyle(L"default", 12, colour, false));
  SetLabelFont(kSpaceCaption, L"default");
  SetLabelFont(kActionCaption, L"default");
  for (int id : {static_cast<int>(kSettings), static_cast<int>(kLeave)})
    SetLinkStyles(*this, id, kLinkColour);
}

void CDlgGroupCard::InitControlTexts() {
  SetControlText(kName, m_group.name.c_str());
  wchar_t number[160];
  std::swprintf(number, 160, L"群号：%ls", m_group.gid.c_str());
  SetControlText(kNumber, number);
  SetControlText(kSpaceCaption, L"群空间：");
  SetControlText(kFileCount, L"");
  SetControlText(kActionCaption, L"群操作：");
  SetControlText(kSettings, L"群设置");
  SetControlText(kLeave, m_group.role == kRoleCreator ? L"解散群" : L"退出群");
  SetControlText(kIntroduction, IntroductionText(m_group.remark).c_str());
  LayoutName();
}

// The name label is as wide as its text (at most 135), the number right behind it.
void CDlgGroupCard::LayoutName() {
  auto* name = dynamic_cast<CUILabel*>(GetControl(kName));
  CUIControl* number = GetControl(kNumber);
  if (name == nullptr || number == nullptr) return;
  const SIZE text = name->MeasureText(m_group.name.c_str());
  RECT rc = name->GetPos();
  rc.right = rc.left + std::min(static_cast<int>(text.cx) + 5, static_cast<int>(kNameMaxWidth));
  name->SetPos(rc);
  const int left = rc.right + 2;
  number->SetPos(RECT{left, rc.top, left + 100, rc.top + 20});
}

bool CDlgGroupCard::ApplyWindowRegion(Gdiplus::Image*, COLORREF colorKey, int alphaThreshold) {
  TUIImageInfo background;
  if (!LoadImage(L"NewGroup\\card_bk.png", background)) return false;
  return CSkinDialog::ApplyWindowRegion(background.pImage, colorKey, alphaThreshold);
}

void CDlgGroupCard::OnFileCount(int count) {
  // The reply updated the manager's record; a group the user has left since is not shown.
  if (m_groups.GetGroupInfo(m_group.gid, m_group) == 0) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    return;
  }
  if (auto* bar = dynamic_cast<CUIProgressBar*>(GetControl(kSpaceBar))) {
    bar->SetValue(static_cast<UINT>(SpacePercent(m_group.usedSize, m_group.totalSize)));
    const std::wstring text = L"已用" + std::wstring(FormatFileSize(static_cast<int64_t>(m_group.usedSize)).GetString()) +
                              L"/共" + std::wstring(FormatFileSize(static_cast<int64_t>(m_group.totalSize)).GetString());
    bar->SetText(text.c_str());
  }
  wchar_t files[64];
  std::swprintf(files, 64, L"群文件（夹）:%d", count);
  SetControlText(kFileCount, files);
  if (UseLayered()) UpdateLayered(-1, true);
}

void CDlgGroupCard::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kSettings:
      m_host.OpenClientLink(SettingsLinkKey(m_group.gid));
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    case kLeave:
      if (m_hOwner != nullptr && IsWindow(m_hOwner)) {
        const WPARAM disband = m_group.role == kRoleCreator ? 1 : 0;
        PostTextInLParam<CDlgNetGroup, WM_GROUP_CARD_LEAVE>(m_hOwner, disband, m_group.gid);
      }
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    case kClose:
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

void CDlgGroupCard::OnTimer(UINT_PTR id) {
  if (id != kHoverTimer) return;
  POINT cursor{0, 0};
  if (GetCursorPos(&cursor) && CursorLeft(cursor)) PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

LRESULT CDlgGroupCard::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_GROUP_GROUPS_RESULT) {
    OnFileCount(static_cast<int>(wParam));
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace skydesk
