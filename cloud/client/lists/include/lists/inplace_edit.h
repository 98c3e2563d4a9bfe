// CInPlaceEdit: the one rename edit of the process, opened by the lists over a cell. It
// sizes itself to its text, refuses characters a file name may not hold (typed: a
// balloon tip and a beep; pasted: silently), and reports the final text to the list that
// opened it when it loses the focus (Enter and Esc move the focus away; Esc reports the
// initial text).
#pragma once
#include <string>

#include "mfc/edit.h"

// Sent to the list (wParam: InPlaceEditResult*, alive during the send) when an edit ends.
struct InPlaceEditResult {
  int item;
  int subItem;
  std::wstring text;
};

class CInPlaceEdit : public CEdit {
 public:
  CInPlaceEdit() = default;
  ~CInPlaceEdit() override;

  // Opens the edit over cellRect (parent client coordinates). selectMode 1 selects the
  // whole text, otherwise the name before its last ".". A second call while the window
  // exists changes nothing. Always TRUE.
  BOOL StartEdit(DWORD style, const RECT& cellRect, CWnd* parent, UINT id, int item, int subItem,
                 const std::wstring& invalidChars, const std::wstring& initialText, UINT measureFormat, int limit,
                 int selectMode, int fullWidthMode);
  int GetEditItem() const { return m_editItem; }
  // Ends an edit under way as Esc does: the list hears the initial text. Nothing when none is.
  void Cancel();
  // Whether Esc ended the edit (read while the end is reported).
  BOOL IsCancelled() const { return m_cancelled; }
  // A grey hint drawn while the text is empty; each StartEdit clears it, so a list sets it
  // after starting.
  void SetCueText(const std::wstring& text);
  const std::wstring& GetCueText() const { return m_cueText; }
  // The window rectangle for the current text in the given cell; FALSE for empty text.
  BOOL CalcEditRect(RECT* rect);

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL PreTranslateMessage(MSG* msg) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

  // The text of the balloon tip refused characters show.
  static const wchar_t* InvalidCharsTip();

 private:
  void OnTextChanged();
  void PaintCue();
  void OnKillFocus();
  bool OnChar(wchar_t ch);  // false: the character is dropped
  bool OnPaste();           // false: nothing is pasted

  int m_editItem = -1;
  int m_editSubItem = -1;
  BOOL m_cancelled = FALSE;
  std::wstring m_invalidChars;
  std::wstring m_initialText;
  std::wstring m_cueText;
  RECT m_cellRect{};
  DWORD m_style = 0;
  UINT m_measureFormat = 0;
  BOOL m_pasted = FALSE;
  int m_fullWidthMode = 0;
  HFONT m_font = nullptr;
};

// The shared instance, made on first use; ReleaseInPlaceEdit frees it (and its window).
CInPlaceEdit* GetInPlaceEdit();
void ReleaseInPlaceEdit();
