// COutLookEmbedEdit: the one-line edit embedded after the recipients of the share-by-mail
// editor. It shows a grey cue while empty, wants every key, and lets its parent see each
// key first (WM_EMBEDEDIT_KEYDOWN; a nonzero answer swallows the key). Also three window
// geometry helpers the dialogs use.
#pragma once
#include <string>

#include "mfc/edit.h"

constexpr UINT WM_EMBEDEDIT_KEYDOWN = WM_USER + 1001;  // sent: wParam virtual key, lParam 0

class COutLookEmbedEdit : public CEdit {
 public:
  // cueWhileFocused: the cue shows even while the edit has the focus.
  BOOL SetCueText(const std::wstring& text, BOOL cueWhileFocused);
  BOOL GetCueText(std::wstring* text) const;
  // Whether a paint now shows the cue instead of the text.
  bool ShowsCue() const;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  virtual void OnLButtonDown(UINT flags, POINT point);
  virtual void OnLButtonDblClk(UINT flags, POINT point);

 private:
  void PaintCue();

  std::wstring m_cueText;
  BOOL m_cueWhileFocused = FALSE;
};

// (left, top, left + width, top + height).
void SetRectFromSize(RECT* out, int left, int top, int width, int height);
// Resizes the window (not moving it) so its client area is width × height; -1 keeps the
// current value. The SetWindowPos result, or 0 when the frame cannot be computed.
BOOL ResizeClientTo(HWND window, int width, int height, BOOL redraw);
// Makes the client area exactly one line of the window's font high.
void FitHeightToFont(HWND window);
