// The waiting and loading boxes: centred animation and text, time-out and minimum time.
#include "dialogs/dlg_com_waiting.h"

#include "ui/label.h"
#include "ui/skin_xml_records.h"

namespace {
// Builds two boxes that show an animation beside a line of text. CDlgComWaiting records its window
// in g_openWaiting, so that CloseOpen can reach it without the object, and closes itself once
// m_nTimeout has passed. CDlgComLoading waits for WM_POCKLE_SETTINGS_APPLIED and stays up for at
// least m_nMinimum. Both end by posting WM_CLOSE to their own window, so the closing happens after
// the current handler has returned.
HWND g_openWaiting = nullptr;  // the open waiting box (one at a time)

// The animation label and the text label, vertically centred in the content.
void AddWaitControls(CComSkinDialog& dlg, const RECT& c, const std::wstring& text, int frames, int frameSize) {
  // Centres the 40-pixel animation: content from 0 to 200 gives 80 to 120. The 25-pixel text below
  // gets 87 to 112, so both share nearly the same middle line.
  const int animTop = (c.bottom - c.top - 40) / 2 + c.top;
  if (CUILabel* anim = dlg.AddLabel(1000, c.left + 32, animTop, c.left + 72, animTop + 40)) {
    anim->SetFrameCount(frames);
    anim->SetFrameSize(frameSize, frameSize);
    anim->SetAnimationInterval(100);
    anim->StartAnimation(100);
  }
  const int textTop = (c.bottom - c.top - 25) / 2 + c.top;
  dlg.AddLabel(1001, c.left + 84, textTop, c.left + 284, textTop + 25, text.c_str());
}
}  // namespace

CDlgComWaiting::CDlgComWaiting(HWND parent) : CComSkinDialog(kTemplateId, parent) {}

HWND CDlgComWaiting::OpenWindow() { return g_openWaiting; }

// The close is posted, not awaited. The handle is cleared at once, so OpenWindow reports no box
// even while the old one is still closing.
void CDlgComWaiting::CloseOpen() {
  if (g_openWaiting != nullptr && IsWindow(g_openWaiting)) PostMessageW(g_openWaiting, WM_CLOSE, 0, 0);
  g_openWaiting = nullptr;
}

BOOL CDlgComWaiting::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(m_nWidth, m_nHeight, true);
  g_openWaiting = m_hWnd;
  m_dwOpened = GetTickCount();
  // The time-out is checked once a second, so the box closes at the first tick past the limit. A
  // limit of 4500 ms ends at about 5000 ms.
  SetDialogTimer(kTickTimer, 1000);
  SetForegroundWindow(m_hWnd);
  return TRUE;
}

void CDlgComWaiting::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  AddWaitControls(*this, GetContentRect(), m_sText, m_nFrames, 36);
}

void CDlgComWaiting::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo background;
  // The standard background is cleared only after the custom image has loaded, so a bad name
  // leaves the box with its normal look.
  if (!m_sBackground.empty() && LoadImage(m_sBackground.c_str(), background)) {
    ClearBkImages();
    AddLayoutBackground(m_sBackground.c_str(), RECT{10, 10, 10, 10});
  }
  if (auto* text = dynamic_cast<CUILabel*>(GetControl(kText))) text->SetFont(m_textStyle);
  TUIImageInfo anim;
  // The image is loaded with the same m_nFrames that CreateFrameControls gave the label. The two
  // must agree for the frames to be cut correctly.
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kAnimation));
      label != nullptr && !m_sAnimation.empty() && LoadImage(m_sAnimation.c_str(), anim, m_nFrames))
    label->SetImage(anim.pImage);
}

void CDlgComWaiting::OnTimer(UINT_PTR id) {
  if (id != kTickTimer) return;
  // Unsigned tick arithmetic: a wrap of the tick count between the two reads is harmless.
  if (static_cast<DWORD>(GetTickCount() - m_dwOpened) > static_cast<DWORD>(m_nTimeout)) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    KillDialogTimer(kTickTimer);
  }
}

void CDlgComWaiting::OnDestroy() {
  KillDialogTimer(kTickTimer);
  // The comparison protects a newer waiting box that has registered itself in the meantime.
  if (g_openWaiting == m_hWnd) g_openWaiting = nullptr;
  CSkinDialog::OnDestroy();
}

CDlgComLoading::CDlgComLoading(HWND parent, IPockleNotifier* companion)
    : CComSkinDialog(kTemplateId, parent), m_pCompanion(companion) {}

BOOL CDlgComLoading::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(350, 200, true);
  // Paired with RemoveNotifyWindow in OnDestroy, so that the companion does not keep a dead
  // handle. The companion may be null and is not freed here.
  if (m_pCompanion != nullptr) m_pCompanion->AddNotifyWindow(m_hWnd);
  m_dwOpened = GetTickCount();
  SetForegroundWindow(m_hWnd);
  return TRUE;
}

void CDlgComLoading::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  AddWaitControls(*this, GetContentRect(), m_sText, 10, 40);
}

void CDlgComLoading::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  TUIImageInfo anim;
  if (auto* label = dynamic_cast<CUILabel*>(GetControl(kAnimation)); label != nullptr && LoadImage(L"waiting.png", anim, 10))
    label->SetImage(anim.pImage);
}

// Past the minimum time the box closes right away. Before it, the timer runs for a full m_nMinimum
// from now: with a minimum of 1000 ms and settings applied after 300 ms, the box closes at about
// 1300 ms.
void CDlgComLoading::OnSettingsApplied() {
  if (static_cast<DWORD>(GetTickCount() - m_dwOpened) < static_cast<DWORD>(m_nMinimum)) {
    SetDialogTimer(kMinimumTimer, static_cast<UINT>(m_nMinimum));
  } else {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
  }
}

LRESULT CDlgComLoading::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_POCKLE_SETTINGS_APPLIED) {
    OnSettingsApplied();
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

void CDlgComLoading::OnTimer(UINT_PTR id) {
  // The timer is used once, so it is stopped before the close is posted.
  if (id != kMinimumTimer) return;
  KillDialogTimer(kMinimumTimer);
  PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}

void CDlgComLoading::OnDestroy() {
  KillDialogTimer(kMinimumTimer);
  if (m_pCompanion != nullptr) m_pCompanion->RemoveNotifyWindow(m_hWnd);
  CSkinDialog::OnDestroy();
}
