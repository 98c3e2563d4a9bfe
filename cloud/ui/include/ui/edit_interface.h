// The second interface of every edit-capable control (found with GetInterface
// "UIEdit"); the native edit window it opens carries it in the window property
// UI_EDIT_PROP.
#pragma once
#include "ui/ui_string.h"
#include "win/user.h"

inline constexpr const wchar_t* UI_EDIT_PROP = L"PROP_UIEDIT_ID";

class IUIEdit {
 public:
  virtual bool IsReadOnly() = 0;
  virtual int GetLimitText() = 0;
  virtual RECT GetEditRect() = 0;
  virtual DWORD GetEditStyle() = 0;
  // The native window lost the focus (it closes itself next).
  virtual void OnEditLostFocus() = 0;
  // The native window is gone; the control forgets it here.
  virtual void OnEditClosed(bool closedByEnter, bool closedByEscape) = 0;
  virtual void SetText(LPCWSTR text, bool notify, bool updateWindow) = 0;
  virtual bool IsTransparent() = 0;
  virtual CStdString GetInvalidChars() = 0;
  // The native window follows the text: 20 pixels wide while the text is empty,
  // placed again after every change and paste.
  virtual bool NeedCheckPos() = 0;
  // Where the native window sends Enter, Escape, Up, Down and the wheel; null for none.
  virtual HWND GetKeyForwardWindow() = 0;

 protected:
  ~IUIEdit() = default;
};
