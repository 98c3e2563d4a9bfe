// The instant-upload tip: its texts, the grow and shrink steps and its closing requests.
#include "skydesk/sec_upload_tip.h"

#include <cstdio>

#include "foundation/text_format.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/layout.h"

namespace desk {

namespace {
// Shows a tip with the instant-upload totals that slides up from the bottom edge of a view and
// back down. Create opens it at the collapsed height, and repeated calls of Step then move the
// height towards the full or the collapsed size, as m_bGrowing directs. A click on the close
// button or a loss of focus does not close the tip but posts a request to the main window. The
// window goes away when a shrinking Step finds it collapsed and posts WM_CLOSE.
constexpr int kStep = 10;
// The background group is drawn nine-grid.
constexpr int kGroupDrawStyleBox = 11;
}  // namespace

CDlgSecUploadTip::CDlgSecUploadTip(HWND mainWindow) : CComSkinDialog(kTemplateId, mainWindow), m_hMain(mainWindow) {}

bool CDlgSecUploadTip::Create() {
  if (m_hWnd != nullptr && IsWindow(m_hWnd)) return true;
  return CWindowWnd::Create(m_hMain, L"", WS_POPUP, WS_EX_TOOLWINDOW, 0, 0, kWidth, GetCollapsedHeight()) != nullptr;
}

// Gives at most two units and drops the rest: 125 s reads as 2 minutes 5 seconds, 3725 s as 1 hour
// 2 minutes, and 90000 s as just 1 day. Negative input counts as 0.
std::wstring CDlgSecUploadTip::FormatSavedTime(int64_t s) {
  if (s < 0) s = 0;
  wchar_t text[64];
  if (s >= 86400) std::swprintf(text, 64, L"%d天", static_cast<int>(s / 86400));
  else if (s >= 3600) std::swprintf(text, 64, L"%d小时%d分钟", static_cast<int>(s / 3600), static_cast<int>(s % 3600 / 60));
  else if (s >= 60) std::swprintf(text, 64, L"%d分钟%d秒", static_cast<int>(s / 60), static_cast<int>(s % 60));
  else std::swprintf(text, 64, L"%d秒", static_cast<int>(s));
  return text;
}

std::wstring CDlgSecUploadTip::StatisticsText() const {
  wchar_t text[256];
  std::swprintf(text, 256, L"云盘累计帮您<b> 秒传 </b>了 %d 个文件，总共 %ls 大小，节省大约 %ls 的时间", m_nFiles,
                FormatSizeText(m_nBytes).c_str(), FormatSavedTime(m_nSeconds).c_str());
  return text;
}

BOOL CDlgSecUploadTip::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The controls must exist before the next two calls, which look them up by id to set pictures,
  // fonts and texts.
  CreateFrameControls();
  InitFrameSkin();
  InitControlTexts();
  if (UseLayered()) UpdateLayered(-1, true);
  m_bGrowing = true;
  return TRUE;
}

void CDlgSecUploadTip::CreateFrameControls() {
  // Positions are worked out for the full height although the window opens collapsed; Step changes
  // only the window's height.
  SetLayoutPos(RECT{0, 0, kWidth, GetFullHeight()});
  const int l = 0, t = 0, r = kWidth, w = kWidth;
  AddGroup(kBackground, l, t, r, t + GetFullHeight());
  AddButton(kClose, r - 20, t + 8, r - 8, t + 20);
  if (CUILabel* title = AddLabel(kTitle, l + 80, t + 10, l + 80 + w - 100, t + 32))
    title->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  if (CUILabel* text = AddLabel(kText, l + 80, t + 32, l + 80 + w - 100, t + 76)) text->SetTextStyle(DT_WORDBREAK);
  if (CUILabel* stats = AddLabel(kStatistics, l + 20, t + 82, l + 20 + w - 40, t + 104))
    stats->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
}

void CDlgSecUploadTip::InitFrameSkin() {
  TUIImageInfo image;
  if (auto* group = dynamic_cast<CUIGroup*>(GetControl(kBackground));
      group != nullptr && LoadImage(L"sec_upload\\bg_sec_upload.png", image)) {
    // Set after LoadImage has filled the image: margins of 10 on each side for the nine-grid
    // drawing.
    image.rcStyleBox = RECT{10, 10, 10, 10};
    group->SetImage(image, kGroupDrawStyleBox);
  }
  if (auto* close = dynamic_cast<CUIButton*>(GetControl(kClose)); close != nullptr && LoadImage(L"sec_upload\\btn_close.png", image, 4))
    close->SetImage(image);
  SetLabelFont(kTitle, L"bold");
  SetLabelFont(kText, L"default");
  SetLabelFont(kStatistics, L"default");
}

void CDlgSecUploadTip::InitControlTexts() {
  SetControlText(kTitle, L"秒传");
  SetControlText(kText, L"当上传的文件在服务器上已经存在，会直接在云端复制该文件到您的云盘中，大幅节约上传时间和网络带宽。");
  SetControlText(kStatistics, StatisticsText().c_str());
}

// Returns an existing window to the collapsed height and rebuilds the texts, so the statistics
// line takes up the current totals.
void CDlgSecUploadTip::Prepare() {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return;
  SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, GetCollapsedHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  InitControlTexts();
  if (UseLayered()) UpdateLayered(-1, true);
}

int CDlgSecUploadTip::Height() {
  RECT rc{};
  GetWindowRect(m_hWnd, &rc);
  return rc.bottom - rc.top;
}

// Centres the tip across the view and puts its lower edge on the view's bottom, so that added
// height extends upwards.
void CDlgSecUploadTip::Place(const RECT& view) {
  const int h = Height();
  const int x = view.left + ((view.right - view.left) - kWidth) / 2;
  SetWindowPos(m_hWnd, nullptr, x, view.bottom - h, kWidth, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns true while another step is wanted. With a full height of 96, a tip at 80 goes to 90 and
// then 96, both returning true; the next call changes nothing and returns false.
bool CDlgSecUploadTip::Step(const RECT& view) {
  if (m_hWnd == nullptr || !IsWindow(m_hWnd)) return false;
  int h = Height();
  bool again = false;
  if (m_bGrowing) {
    if (h < GetFullHeight()) {
      h = std::min(h + kStep, GetFullHeight());
      again = true;
    } else if (h > GetFullHeight()) {
      h = GetFullHeight();
    }
  } else {
    if (h > GetCollapsedHeight()) {
      // The limit keeps the last step from passing the collapsed height; closing waits for the
      // following call.
      h = std::max(h - kStep, GetCollapsedHeight());
      again = true;
    } else {
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      return false;
    }
  }
  SetWindowPos(m_hWnd, nullptr, 0, 0, kWidth, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Place reads the height back from the window, so it has to follow the resize.
  Place(view);
  if (UseLayered()) UpdateLayered(-1, true);
  return again;
}

void CDlgSecUploadTip::AskToClose() {
  if (m_hMain != nullptr) PostMessageW(m_hMain, WM_SHOW_SECURE_UPLOAD_TIP, 0, 0);
}

void CDlgSecUploadTip::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr && static_cast<int>(msg.pSender->GetID()) == kClose)
    AskToClose();
}

LRESULT CDlgSecUploadTip::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Losing focus only sends the request; the message still goes on to the base class, unlike
  // WM_CLOSE, which ends here.
  if (msg == WM_KILLFOCUS) AskToClose();
  if (msg == WM_CLOSE) {
    DestroyWindow(m_hWnd);
    return 0;
  }
  return CComSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace desk
