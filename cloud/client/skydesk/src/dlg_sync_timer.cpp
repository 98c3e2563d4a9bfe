// The transfer time window: loading, checking and storing the hours, Tab between the edits.
#include "skydesk/dlg_sync_timer.h"

#include <cwctype>

#include "foundation/ui_config.h"
#include "ui/message_box.h"

namespace desk {

namespace {
// These names find the edits in the skin and are also compared with the focused control's name, so
// Tab and the error focus depend on them.
constexpr const wchar_t* kBegin = L"EditTimeBegin";
constexpr const wchar_t* kEnd = L"EditTimeEnd";

// The leading digits of a text (after blanks) as a number; none, or too many, give 0 or a
// value outside the hours.
int LeadingNumber(const std::wstring& text) {
  size_t i = 0;
  while (i < text.size() && std::iswspace(text[i])) ++i;
  long long value = 0;
  bool any = false;
  for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
    any = true;
    value = value * 10 + (text[i] - L'0');
    // Stopping here keeps a long run of digits from overflowing: "99999" reaches 9999, which is
    // over 1000, and comes back as 1000, far outside 0 to 24.
    if (value > 1000) return 1000;
  }
  return any ? static_cast<int>(value) : 0;
}
}  // namespace

// Returns 0 when the hours are usable, 1 when the begin edit is at fault and 2 for the end edit;
// OnOK picks the focus from this. Both outputs are written even on failure. The begin may be later
// than the end: "22" and "6" pass and give 22 and 6. Empty text counts as 0.
int CheckSyncHours(const std::wstring& beginText, const std::wstring& endText, int& begin, int& end) {
  begin = LeadingNumber(beginText);
  end = LeadingNumber(endText);
  if (begin < 0 || begin > 24) return 1;
  if (end < 0 || end > 24) return 2;
  // An empty window is refused, but 0 and 24 differ and so pass as a full day.
  if (begin == end) return 1;
  return 0;
}

CDlgSyncTimer::CDlgSyncTimer(CUIConfig& config, StoreHours store) : m_config(config), m_store(std::move(store)) {
  m_box = [](HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) {
    return UIMessageBox(owner, text.c_str(), caption.c_str(), style);
  };
  SetMode(0);
}

// The mode picks the skin here, the pair of hours read in LoadHours, and is handed on to the store
// in SaveHours.
void CDlgSyncTimer::SetMode(int mode) {
  m_nMode = mode;
  SetSkinFile(mode == 1 ? L"zizudodu\\skin_timer.xml" : L"auto_backup\\skin_timer.xml");
}

bool CDlgSyncTimer::OnInitDialog() {
  if (!CUIXmlSkinDialog::OnInitDialog()) return false;
  LoadHours();
  CenterWindow();
  // A one-shot timer: HandleMessage kills it on the first tick and then puts the focus in the
  // begin edit.
  SetTimer(m_hWnd, kFocusTimer, 200, nullptr);
  return true;
}

void CDlgSyncTimer::LoadHours() {
  if (FindControl(kBegin) == nullptr || FindControl(kEnd) == nullptr) return;
  int begin = 0, end = 0;
  const int valid = m_nMode == 1 ? m_config.GetAutoSyncHours(begin, end) : m_config.GetAutoBackupHours(begin, end);
  // Without valid stored hours the edits keep the text the skin gave them.
  if (!valid) return;
  SetText(kBegin, std::to_wstring(begin).c_str());
  SetText(kEnd, std::to_wstring(end).c_str());
}

// Passes on the codes 1 and 2 of CheckSyncHours and adds 9 for missing edits, an empty store
// function or a store that reports failure. The store is called only with checked hours.
int CDlgSyncTimer::SaveHours() {
  CUIControl* beginEdit = FindControl(kBegin);
  CUIControl* endEdit = FindControl(kEnd);
  if (beginEdit == nullptr || endEdit == nullptr) return 9;
  int begin = 0, end = 0;
  const int checked = CheckSyncHours(beginEdit->GetText().GetData(), endEdit->GetText().GetData(), begin, end);
  if (checked != 0) return checked;
  return m_store && m_store(m_nMode, begin, end) ? 0 : 9;
}

void CDlgSyncTimer::FocusControl(LPCWSTR name) {
  if (CUIControl* control = FindControl(name)) m_pm.SetFocus(control);
}

std::wstring CDlgSyncTimer::FocusedName() {
  CUIControl* focus = m_pm.GetFocus();
  return focus != nullptr ? std::wstring(focus->GetName().GetData()) : std::wstring();
}

void CDlgSyncTimer::OnOK() {
  const int result = SaveHours();
  if (result == 0) {
    EndDialog(IDOK);
    return;
  }
  if (m_box) m_box(m_hWnd, L"您设置的时间段有误，请重新设置！", L"Vexa云盘", MB_OK | MB_ICONEXCLAMATION);
  // Only code 2 leads to the end edit; 1 and 9 both land on the begin edit, and the dialog stays
  // open.
  FocusControl(result == 2 ? kEnd : kBegin);
}

void CDlgSyncTimer::Notify(TNotifyUI& msg) {
  if (msg.Type == NotifyClick && msg.pSender != nullptr) {
    const CStdString name = msg.pSender->GetName();
    if (name == L"BtnOK") {
      OnOK();
      return;
    }
    if (name == L"BtnCancel" || name == L"BtnClose") {
      EndDialog(IDCANCEL);
      return;
    }
  }
  CUIXmlSkinDialog::Notify(msg);
}

// True means the key was used up. Tab with the focus on any other control returns false, so normal
// handling goes on.
bool CDlgSyncTimer::PreTranslateMessage(const MSG* msg) {
  if (msg == nullptr || msg->message != WM_KEYDOWN || msg->wParam != VK_TAB) return false;
  const std::wstring focus = FocusedName();
  if (focus == kBegin) FocusControl(kEnd);
  else if (focus == kEnd) FocusControl(kBegin);
  else return false;
  return true;
}

LRESULT CDlgSyncTimer::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kFocusTimer) {
    KillTimer(m_hWnd, kFocusTimer);
    FocusControl(kBegin);
    return 0;
  }
  // WM_CLOSE (EndDialog posts it) destroys the window; the result stays what EndDialog set,
  // IDCANCEL for a window closed otherwise.
  if (msg == WM_KEYDOWN && wParam == VK_TAB) {
    // Tab can also arrive as a plain window message; wrapping it in a MSG lets both routes share
    // one rule. Time and point stay zero because PreTranslateMessage doesn't read them.
    MSG key{m_hWnd, msg, wParam, lParam, 0, {0, 0}};
    if (PreTranslateMessage(&key)) return 0;
  }
  return CUIXmlSkinDialog::HandleMessage(msg, wParam, lParam);
}

}  // namespace desk
