// The native single-line edit window an edit-capable control opens over itself while
// it has the focus. It filters what is typed and pasted (a byte limit counted in the
// Chinese national code page, characters the control refuses), forwards navigation
// keys to the control's key-forward window, reports text changes and closes itself
// when it loses the focus, telling the control whether Enter or Escape closed it.
#pragma once
#include <string>

#include "ui/control.h"
#include "ui/edit_interface.h"
#include "ui/window_wnd.h"

class CUIEditWnd : public CWindowWnd {
 public:
  // The text of the balloon shown for a refused character, before the characters.
  static constexpr const wchar_t* kInvalidCharsTip = L"不能包含下列字符串：";

  // Creates and shows the edit window over the control; null without a control that
  // answers "UIEdit" or without a manager.
  HWND Init(CUIControl* control);
  void SetByteLimit(int limit) { m_nByteLimit = limit; }
  int GetByteLimit() const { return m_nByteLimit; }

  LPCWSTR GetWindowClassName() const override;
  LPCWSTR GetSuperClassName() const override;
  UINT GetClassStyle() const override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;

  // Bytes the text takes in the national code page (1 for ASCII, 2 for the rest).
  static int NationalByteLength(const std::wstring& text);
  // The length the limit is checked against: the window text with the addition, or
  // 0 when the two reach 1024 characters.
  int ByteLengthWith(const std::wstring& addition) const;
  // The text of the last balloon tip shown (empty when none).
  const std::wstring& LastBalloon() const { return m_lastBalloon; }

 private:
  IUIEdit* Edit() const;
  bool IsHostLayered() const;
  std::wstring WindowText() const;
  // False (with a balloon tip and a beep) when the text holds a refused character.
  bool CheckInvalidChars(const std::wstring& text);
  void UpdateWidth(bool hasText);
  void CloseWith(bool enter, WPARAM ch, LPARAM lParam);

  CUIControl* m_pControl = nullptr;
  BOOL m_bClosedByEnter = FALSE;
  BOOL m_bClosedByEscape = FALSE;
  int m_nByteLimit = -1;
  bool m_bFocusLost = false;
  std::wstring m_lastBalloon;
};

// The clipboard's text, read through a hidden edit window; empty when there is none.
std::wstring ReadClipboardText();
