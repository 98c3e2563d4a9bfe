// The search box of the file views: a skinned frame with a prompt, a native edit
// window while the user types, and a search button at its right end whose click is
// the search request (notification 0 with wParam 0).
#pragma once
#include "ui/edit_interface.h"
#include "ui/list_base.h"

class CUIEditWnd;

class CUISearchCtrl : public CUIBasicList, public IUIEdit {
 public:
  CUISearchCtrl();
  ~CUISearchCtrl() override;

  // IUIEdit
  bool IsReadOnly() override { return false; }
  int GetLimitText() override { return 0; }
  RECT GetEditRect() override;
  DWORD GetEditStyle() override { return 0; }
  void OnEditLostFocus() override;
  void OnEditClosed(bool closedByEnter, bool closedByEscape) override;
  void SetText(LPCWSTR text, bool notify, bool updateWindow) override;
  bool IsTransparent() override { return false; }
  CStdString GetInvalidChars() override { return m_sInvalidChars; }
  bool NeedCheckPos() override { return false; }
  HWND GetKeyForwardWindow() override { return nullptr; }

  LPVOID GetInterface(LPCWSTR name) override;
  bool Activate() override { return false; }
  CStdString GetText() const override { return m_sText; }
  void SetText(LPCWSTR text) override;
  UINT GetControlFlags() const override { return UIFLAG_TABSTOP | UIFLAG_SETCURSOR; }
  void DoEvent(TEventUI& event) override;
  LPCWSTR GetClass() const override { return L"UISearchCtrl"; }
  void DoPaint(HDC dc, const RECT& paint) override;

  void SetFrameImage(const TUIImageInfo& image);
  void SetSearchIcon(const TUIImageInfo& image);
  void SetEditTextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                         const TUIFontInfo& disabled);
  // 0 normal, 1 hot, 2 pushed, 3 disabled.
  const TUIFontInfo& GetEditTextStyle(int index) const { return m_styles[index & 3]; }
  void SetDefaultText(LPCWSTR text) { m_sPrompt = text; }
  void SetInvalidChars(LPCWSTR chars) { m_sInvalidChars = chars; }
  void SetSel(int start, int end);

  HWND GetEditWindow() const;
  RECT GetButtonRect() const;
  UINT GetFrameState() const { return m_uFrameState; }
  UINT GetButtonState() const { return m_uButtonState; }
  // What a paint writes (the text, or the prompt while the text is empty; empty
  // while editing) and the style index it uses (0 normal, 1 hot, 2 pushed, 3 disabled).
  CStdString GetPaintText(int* style) const;

 private:
  void OpenEditWindow();
  UINT BoxState() const;

  TUIImageInfo m_frame;
  TUIImageInfo m_button;
  UINT m_uFrameState = 0;
  UINT m_uButtonState = 0;
  CStdString m_sPrompt;
  TUIFontInfo m_styles[4];
  CStdString m_sInvalidChars;
  CUIEditWnd* m_pWindow = nullptr;
  HCURSOR m_hCursor = nullptr;
  bool m_bDying = false;
};
