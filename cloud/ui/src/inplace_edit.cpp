#include "ui/inplace_edit.h"

#include <vector>

#include "ui/paint_manager.h"
#include "ui/ui_theme.h"

namespace {
constexpr UINT kReflectedCommand = WM_COMMAND + 0x2000;
constexpr WPARAM kBothMargins = 3;  // left and right margin flags of EM_SETMARGINS
constexpr int kMaxCheckedChars = 1024;
constexpr int kPromptWidth = 20;
}  // namespace

std::wstring ReadClipboardText() {
  HWND probe = CreateWindowExW(0, L"EDIT", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  if (probe == nullptr) return std::wstring();
  SendMessageW(probe, EM_LIMITTEXT, 0x7FFFFFFE, 0);
  SendMessageW(probe, WM_PASTE, 0, 0);
  std::vector<wchar_t> buf(static_cast<size_t>(GetWindowTextLengthW(probe)) + 1, 0);
  GetWindowTextW(probe, buf.data(), static_cast<int>(buf.size()));
  DestroyWindow(probe);
  return std::wstring(buf.data());
}

LPCWSTR CUIEditWnd::GetWindowClassName() const { return L"SingleLineEditWnd"; }
LPCWSTR CUIEditWnd::GetSuperClassName() const { return L"Edit"; }
UINT CUIEditWnd::GetClassStyle() const { return 0; }

IUIEdit* CUIEditWnd::Edit() const {
  return m_pControl != nullptr ? static_cast<IUIEdit*>(m_pControl->GetInterface(L"UIEdit")) : nullptr;
}

bool CUIEditWnd::IsHostLayered() const {
  return m_pControl != nullptr && m_pControl->GetManager() != nullptr &&
         m_pControl->GetManager()->IsLayeredTransparent(false);
}

HWND CUIEditWnd::Init(CUIControl* control) {
  m_bClosedByEnter = FALSE;
  m_bClosedByEscape = FALSE;
  if (control == nullptr) return nullptr;
  auto* edit = static_cast<IUIEdit*>(control->GetInterface(L"UIEdit"));
  CUIPaintManager* pm = control->GetManager();
  if (edit == nullptr || pm == nullptr) return nullptr;
  RECT rc = edit->GetEditRect();
  if (edit->NeedCheckPos() && control->GetText().IsEmpty()) rc.right = rc.left + kPromptWidth;
  HWND host = pm->GetPaintWindow();
  DWORD kind = WS_CHILD;
  if (pm->IsLayeredTransparent(false)) {
    MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&rc), 2);
    kind = WS_POPUP;
  }
  if (Create(host, nullptr, edit->GetEditStyle() | kind, 0, rc) == nullptr) return nullptr;
  SetPropW(m_hWnd, UI_EDIT_PROP, static_cast<HANDLE>(edit));
  SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(pm->GetThemeFont(1)), TRUE);
  SetWindowTextW(m_hWnd, control->GetText().GetData());
  SendMessageW(m_hWnd, EM_SETMODIFY, FALSE, 0);
  SendMessageW(m_hWnd, EM_SETMARGINS, kBothMargins, MAKELPARAM(2, 2));
  SendMessageW(m_hWnd, EM_SETSEL, 0, -1);
  EnableWindow(m_hWnd, control->IsEnabled() ? TRUE : FALSE);
  SendMessageW(m_hWnd, EM_SETREADONLY, edit->IsReadOnly() ? TRUE : FALSE, 0);
  if (edit->GetLimitText() > 0) SendMessageW(m_hWnd, EM_LIMITTEXT, static_cast<WPARAM>(edit->GetLimitText()), 0);
  if (control->IsVisible() && IsWindowVisible(host)) ::ShowWindow(m_hWnd, SW_SHOW);
  if ((edit->GetEditStyle() & ES_PASSWORD) != 0 && !IsVistaOrLater()) SendMessageW(m_hWnd, EM_SETPASSWORDCHAR, L'*', 0);
  SetWindowPos(m_hWnd, host, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOREDRAW | SWP_NOACTIVATE);
  m_pControl = control;
  ::SetFocus(m_hWnd);
  return m_hWnd;
}

std::wstring CUIEditWnd::WindowText() const {
  std::vector<wchar_t> buf(static_cast<size_t>(GetWindowTextLengthW(m_hWnd)) + 1, 0);
  GetWindowTextW(m_hWnd, buf.data(), static_cast<int>(buf.size()));
  return std::wstring(buf.data());
}

int CUIEditWnd::NationalByteLength(const std::wstring& text) {
  int bytes = 0;
  for (wchar_t c : text) bytes += static_cast<unsigned>(c) < 0x80 ? 1 : 2;
  return bytes;
}

int CUIEditWnd::ByteLengthWith(const std::wstring& addition) const {
  std::wstring text = WindowText();
  if (text.size() > static_cast<size_t>(kMaxCheckedChars)) text.resize(kMaxCheckedChars);
  if (text.size() + addition.size() >= static_cast<size_t>(kMaxCheckedChars)) return 0;
  return NationalByteLength(text + addition);
}

bool CUIEditWnd::CheckInvalidChars(const std::wstring& text) {
  IUIEdit* edit = Edit();
  if (edit == nullptr) return true;
  const CStdString invalid = edit->GetInvalidChars();
  if (invalid.IsEmpty()) return true;
  for (wchar_t c : text) {
    if (invalid.Find(c) < 0) continue;
    m_lastBalloon = std::wstring(kInvalidCharsTip) + invalid.GetData();
    EDITBALLOONTIP tip{sizeof(EDITBALLOONTIP), L"", m_lastBalloon.c_str(), 0};
    SendMessageW(m_hWnd, EM_SHOWBALLOONTIP, 0, reinterpret_cast<LPARAM>(&tip));
    MessageBeep(MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

void CUIEditWnd::UpdateWidth(bool hasText) {
  IUIEdit* edit = Edit();
  if (edit == nullptr || !edit->NeedCheckPos()) return;
  HWND host = m_pControl->GetManager()->GetPaintWindow();
  RECT wanted = edit->GetEditRect();
  RECT now{0, 0, 0, 0};
  GetWindowRect(m_hWnd, &now);
  if (IsHostLayered()) {
    MapWindowPoints(host, nullptr, reinterpret_cast<POINT*>(&wanted), 2);
  } else {
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&now), 2);
    if (m_pControl->GetText().IsEmpty() && !hasText) wanted.right = wanted.left + kPromptWidth;
  }
  if (EqualRect(&wanted, &now)) return;
  SetWindowPos(m_hWnd, nullptr, wanted.left, wanted.top, wanted.right - wanted.left, wanted.bottom - wanted.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void CUIEditWnd::CloseWith(bool enter, WPARAM ch, LPARAM lParam) {
  (enter ? m_bClosedByEnter : m_bClosedByEscape) = TRUE;
  PostMessageW(m_hWnd, WM_KILLFOCUS, 0, 0);
  if (IsHostLayered()) PostMessageW(m_pControl->GetManager()->GetPaintWindow(), WM_CHAR, ch, lParam);
}

LRESULT CUIEditWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  IUIEdit* edit = Edit();
  switch (msg) {
    case WM_KILLFOCUS: {
      const LRESULT r = CWindowWnd::HandleMessage(msg, wParam, lParam);
      // Enter and Escape post a focus loss of their own; the control hears of it once.
      if (m_bFocusLost) return r;
      m_bFocusLost = true;
      if (edit != nullptr) edit->OnEditLostFocus();
      ::ShowWindow(m_hWnd, SW_HIDE);
      PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
      return r;
    }
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_UP || wParam == VK_DOWN) {
        HWND forward = edit != nullptr ? edit->GetKeyForwardWindow() : nullptr;
        if (forward != nullptr && IsWindow(forward)) {
          PostMessageW(forward, WM_KEYDOWN, wParam, lParam);
          return 0;
        }
      }
      break;
    case WM_CHAR:
      switch (wParam) {
        case 8:
          break;
        case 9:
          if (IsHostLayered()) PostMessageW(m_pControl->GetManager()->GetPaintWindow(), WM_KEYDOWN, VK_TAB, 0);
          return 0;
        case 13:
          CloseWith(true, wParam, lParam);
          return 0;
        case 27:
          CloseWith(false, wParam, lParam);
          return 0;
        default: {
          const std::wstring ch(1, static_cast<wchar_t>(wParam));
          if (m_nByteLimit > 0 && ByteLengthWith(ch) > m_nByteLimit) {
            DWORD start = 0, end = 0;
            SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
            if (start == end) return 0;
          }
          if (!CheckInvalidChars(ch)) return 0;
          break;
        }
      }
      break;
    case WM_MOUSEWHEEL: {
      HWND forward = edit != nullptr ? edit->GetKeyForwardWindow() : nullptr;
      if (forward != nullptr && IsWindow(forward)) PostMessageW(forward, msg, wParam, lParam);
      return 0;
    }
    case WM_PASTE: {
      const std::wstring clip = ReadClipboardText();
      if (m_nByteLimit > 0 && ByteLengthWith(clip) > m_nByteLimit) return 0;
      if (!CheckInvalidChars(clip)) return 0;
      UpdateWidth(!clip.empty());
      break;
    }
    case kReflectedCommand:
      if (HIWORD(wParam) == EN_CHANGE && edit != nullptr && m_pControl != nullptr) {
        const std::wstring text = WindowText();
        if (m_pControl->GetText() != text.c_str()) edit->SetText(text.c_str(), true, false);
        UpdateWidth(false);
      }
      break;
    default:
      break;
  }
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

void CUIEditWnd::OnFinalMessage(HWND) {
  if (IUIEdit* edit = Edit()) edit->OnEditClosed(m_bClosedByEnter != FALSE, m_bClosedByEscape != FALSE);
  delete this;
}
