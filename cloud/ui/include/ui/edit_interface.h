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
  virtual void OnKillFocus() = 0;
  virtual void OnWindowClosed(bool closedByEnter, bool closedByEscape) = 0;
  virtual void SetText(LPCWSTR text, bool notify, bool updateWindow) = 0;
  virtual bool IsTransparent() = 0;
  virtual CStdString GetInvalidChars() = 0;
  virtual bool GetPromptFlag() = 0;
  virtual HWND GetAssociatedWindow() = 0;

 protected:
  ~IUIEdit() = default;
};
