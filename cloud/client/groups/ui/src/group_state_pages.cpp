// The waiting and failure pages of the group windows, and the file page's sheet.
#include "groups_ui/group_state_pages.h"

#include <algorithm>
#include <utility>

#include "ui/button.h"
#include "ui/label.h"

namespace skydesk {

namespace {

// Centres vertically only: the text starts at the left edge of its control. DT_VCENTER has an
// effect only together with DT_SINGLELINE.
constexpr UINT kTextCentred = DT_SINGLELINE | DT_VCENTER;             // 36
constexpr UINT kTextMiddle = DT_SINGLELINE | DT_VCENTER | DT_CENTER;  // 37

// Takes a size, not a right and bottom edge. An id that has no control is skipped, so a layout may
// run before the controls exist.
void Place(CSkinDialog& dialog, int id, int left, int top, int width, int height) {
  if (CUIControl* control = dialog.GetControl(id)) control->SetPos(RECT{left, top, left + width, top + height});
}

}  // namespace

// Positions are left at zero here because the two layout functions below set them; the sizes are
// the ones those functions use. The controls start hidden and stay so until ShowStatePage picks a
// page.
void CreateStatePageControls(CComSkinDialog& dialog) {
  dialog.AddLabel(kStateWaitIcon, 0, 0, 40, 40);
  if (CUILabel* text = dialog.AddLabel(kStateWaitText, 0, 0, 450, 23)) text->SetTextStyle(kTextCentred);
  if (CUILabel* text = dialog.AddLabel(kStateFailText, 0, 0, 250, 23)) text->SetTextStyle(kTextCentred);
  if (CUIButton* retry = dialog.AddButton(kStateRetry, 0, 0, 80, 23)) {
    retry->SetTextStyle(kTextCentred);
    retry->SetShowHand(true, false);
  }
  for (int id : {kStateWaitIcon, kStateWaitText, kStateFailText, kStateRetry}) dialog.SetControlVisible(id, false);
}

void SkinStatePageControls(CComSkinDialog& dialog) {
  dialog.SetLabelFont(kStateWaitText, L"group_list_empty_msg");
  dialog.SetLabelFont(kStateFailText, L"group_list_empty_msg");
  dialog.SetButtonTextStyles(kStateRetry, L"group_list_btn_link_n", L"group_list_btn_link_f", L"group_list_btn_link_p",
                             L"group_list_btn_link_d");
  TUIImageInfo image;
  if (auto* wait = dynamic_cast<CUILabel*>(dialog.GetControl(kStateWaitIcon));
      wait != nullptr && CComSkinDialog::LoadImage(L"waiting.png", image)) {
    wait->SetImage(image.pImage);
    // The frame count belongs to the picture: waiting.png is cut into ten frames, so a new picture
    // needs its own number here. Without the picture neither is set.
    wait->SetFrameCount(10);
  }
}

void LayoutLoadingPage(CSkinDialog& dialog, const RECT& rc) {
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // Icon and text are placed as one row, moved 200 pixels left of the icon's centred position. In
  // a page 656 by 391 the icon starts at 308 - 200 = 108, 175 down, and the text at 158, 184 down.
  const int left = rc.left + (w - 40) / 2 - 200;
  Place(dialog, kStateWaitIcon, left, rc.top + (h - 40) / 2, 40, 40);
  Place(dialog, kStateWaitText, left + 40 + 10, rc.top + (h - 23) / 2, 450, 23);
}

void LayoutFailurePage(CSkinDialog& dialog, const RECT& rc) {
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // 250 pixels, or as wide as the text in the skin's style, which is not cut.
  int width = 250;
  if (auto* text = dynamic_cast<CUILabel*>(dialog.GetControl(kStateFailText)))
    width = std::max<int>(width, text->MeasureText(text->GetText().GetData()).cx + 4);
  // The retry button follows the text, so it moves right when a long text widens the label. With
  // the minimum width of 250 in a page 656 wide, the text starts at 203 - 60 = 143 and the button
  // at 403.
  const int left = rc.left + (w - width) / 2 - 60, top = rc.top + (h - 23) / 2;
  Place(dialog, kStateFailText, left, top, width, 23);
  Place(dialog, kStateRetry, left + width + 10, top, 80, 23);
}

// The two flags are independent; with both false the controls of both pages are hidden and the
// waiting animation is stopped.
void ShowStatePage(CSkinDialog& dialog, bool waiting, bool failed) {
  for (int id : {kStateWaitIcon, kStateWaitText}) dialog.SetControlVisible(id, waiting);
  for (int id : {kStateFailText, kStateRetry}) dialog.SetControlVisible(id, failed);
  if (auto* wait = dynamic_cast<CUILabel*>(dialog.GetControl(kStateWaitIcon))) {
    // The animation is touched only when its state has to change, so a repeated call for the
    // loading page does not restart a running one.
    if (waiting && !wait->IsAnimating()) wait->StartAnimation(100);
    else if (!waiting && wait->IsAnimating()) wait->StopAnimation();
  }
}

// ============================================================================
// The file page's sheet
// ============================================================================

CGroupChildPage::~CGroupChildPage() {
  // The window may already be gone, for instance destroyed together with its parent, while the
  // handle is still kept here.
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

// The rectangle is in the parent's client coordinates. The window is created without WS_VISIBLE,
// so the owner has to show it.
bool CGroupChildPage::Create(HWND parent, const RECT& rc) {
  return CComSkinDialog::Create(parent, L"", WS_CHILD | WS_CLIPCHILDREN, 0, rc.left, rc.top, rc.right - rc.left,
                                rc.bottom - rc.top) != nullptr;
}

BOOL CGroupChildPage::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetBkColor(0xFFFFFF, 255);
  FillClientLayout();
  // The order matters: styles and pictures are put on controls that must exist, and the layout
  // afterwards measures the failure text, which needs both its style and its words.
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  // With the texts in their styles (the failure line is as wide as its text).
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  Layout(rc);
  return TRUE;
}

RECT CGroupChildPage::FillClientLayout() {
  RECT rc{0, 0, 0, 0};
  GetClientRect(m_hWnd, &rc);
  // Each side falls back on its own when the client area is still empty: a page created with no
  // size is filled as 656 by 391.
  return ResizeAndFillLayout(rc.right > 0 ? rc.right : 656, rc.bottom > 0 ? rc.bottom : 391);
}

LRESULT CGroupChildPage::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT result = CComSkinDialog::HandleMessage(msg, wParam, lParam);
  // The base class sees the new size first, then the controls are placed from the current client
  // area. A size message sent during creation can come before the controls are added; Place then
  // skips them.
  if (msg == WM_SIZE && m_hWnd != nullptr) {
    RECT rc{0, 0, 0, 0};
    GetClientRect(m_hWnd, &rc);
    Layout(rc);
  }
  return result;
}

// The loading, failure and guide pages share this one window, one above the other. All controls
// start hidden, and SetPage decides which set is seen.
void CGroupFilePageSheet::CreateFrameControls() {
  CreateStatePageControls(*this);
  AddLabel(kGuidePicture, 0, 0, 159, 163);
  if (CUILabel* text = AddLabel(kGuideText, 0, 0, 450, 30)) text->SetTextStyle(kTextMiddle);
  if (CUIButton* share = AddButton(kShare, 0, 0, 146, 46)) {
    share->SetTextStyle(kTextMiddle);
    share->SetShowHand(true, false);
  }
  for (int id : {kGuidePicture, kGuideText, kShare}) SetControlVisible(id, false);
}

void CGroupFilePageSheet::InitFrameSkin() {
  SkinStatePageControls(*this);
  SetLabelFont(kGuideText, L"group_list_empty_msg");
  SetButtonTextStyles(kShare, L"group_list_empty_btn_n");
  TUIImageInfo image;
  if (auto* picture = dynamic_cast<CUILabel*>(GetControl(kGuidePicture));
      picture != nullptr && LoadImage(L"AddFileGuide.png", image))
    picture->SetImage(image.pImage);
  if (auto* share = dynamic_cast<CUIButton*>(GetControl(kShare)); share != nullptr && LoadImage(L"BtnAddFileGuide.png", image, 3))
    share->SetImage(image);
}

void CGroupFilePageSheet::InitControlTexts() {
  SetControlText(kStateWaitText, L"正在刷新群文件列表，请稍候...");
  SetControlText(kStateFailText, L"啊哦，网络不畅通，刷新群文件列表失败！");
  SetControlText(kStateRetry, L"重新刷新");
  SetControlText(kGuideText, L"立即把文件分享到群吧！");
  SetControlText(kShare, L"立即分享文件");
}

// Every page is placed on each call, shown or not, so that SetPage has only to switch visibility
// and needs no layout of its own.
void CGroupFilePageSheet::Layout(const RECT& rc) {
  LayoutLoadingPage(*this, rc);
  LayoutFailurePage(*this, rc);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  // Picture, text and button form a column moved up 100 pixels from the picture's centred
  // position. At a height of 391 the picture starts at 114 - 100 = 14, the text at 207, and the
  // button runs from 257 to 303.
  const int top = rc.top + (h - 163) / 2 - 100;
  Place(*this, kGuidePicture, rc.left + (w - 159) / 2, top, 159, 163);
  Place(*this, kGuideText, rc.left + (w - 450) / 2, top + 163 + 30, 450, 30);
  Place(*this, kShare, rc.left + (w - 146) / 2, top + 163 + 30 + 30 + 20, 146, 46);
}

// Call it after Create: the controls are created hidden, and OnInitDialog does not apply a page
// number stored earlier. A number other than the three known pages hides everything.
void CGroupFilePageSheet::SetPage(int page) {
  m_page = page;
  ShowStatePage(*this, page == kPageLoading, page == kPageFailed);
  for (int id : {kGuidePicture, kGuideText, kShare}) SetControlVisible(id, page == kPageEmpty);
  if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CGroupFilePageSheet::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  const int id = msg.pSender->GetID();
  // A click counts only while its own page is the current one, so a button's late click after a
  // page change is dropped. The owner's callback is optional and receives the control id.
  if ((id == kStateRetry && m_page == kPageFailed) || (id == kShare && m_page == kPageEmpty))
    if (m_onClick) m_onClick(id);
}

void CGroupFilePageSheet::OnDestroy() {
  // Stops the waiting animation while the controls can still be reached, before the base class
  // handles the destruction.
  ShowStatePage(*this, false, false);
  CComSkinDialog::OnDestroy();
}

}  // namespace skydesk
