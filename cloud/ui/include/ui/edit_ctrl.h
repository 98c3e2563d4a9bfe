// The skinned single-line text box. While idle it paints its background, icon and
// text (or its prompt); with the focus it opens a native edit window exactly over
// its edit rectangle, which does the typing and reports back through IUIEdit.
#pragma once
#include "ui/control.h"
#include "ui/edit_interface.h"
#include "ui/window_wnd.h"

class CUIEditWnd;

// Shared by the controls that open native windows over themselves.
namespace uictl {
// The window's handle while it is still a window, else null.
HWND LiveWindow(const CWindowWnd* wnd);
// Forgets the window and destroys it when it is still there.
template <class W>
void DestroyLive(W*& wnd) {
  HWND hwnd = LiveWindow(wnd);
  wnd = nullptr;
  if (hwnd != nullptr) ::DestroyWindow(hwnd);
}
// What an edit window hands its control: the text is stored, shown in the window
// when asked, and reported as notification 12 when asked.
void TakeEditText(CUIControl* control, CStdString& store, HWND window, LPCWSTR text, bool notify, bool updateWindow);
// Opens the native edit window over the control unless one is open; null when it
// cannot be made (a byte limit above 0 is handed to it first).
CUIEditWnd* OpenEditWindow(CUIEditWnd*& wnd, CUIControl* control, int byteLimit = 0);
// The four text styles of a control by state: normal, hot or focus, pushed, disabled.
void SetFourStyles(TUIFontInfo (&styles)[4], const TUIFontInfo& normal, const TUIFontInfo& hot,
                   const TUIFontInfo& pushed, const TUIFontInfo& disabled);
}  // namespace uictl

class CUIEdit : public CUIControl, public IUIEdit {
 public:
  CUIEdit();
  ~CUIEdit() override;

  // IUIEdit
  bool IsReadOnly() override { return m_bReadOnly; }
  int GetLimitText() override { return m_nLimit; }
  RECT GetEditRect() override;
  DWORD GetEditStyle() override { return m_dwEditStyle; }
  void OnEditLostFocus() override;
  void OnEditClosed(bool closedByEnter, bool closedByEscape) override;
  void SetText(LPCWSTR text, bool notify, bool updateWindow) override;
  bool IsTransparent() override { return m_bTransparent; }
  CStdString GetInvalidChars() override { return m_sInvalidChars; }
  bool NeedCheckPos() override { return m_bNeedCheckPos; }
  HWND GetKeyForwardWindow() override { return nullptr; }

  // Control side.
  LPVOID GetInterface(LPCWSTR name) override;
  void SetText(LPCWSTR text) override { CUIControl::SetText(text); }
  void SetFocus() override;
  void SetVisible(bool visible = true, bool internal = false) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCWSTR name, LPCWSTR value) override;
  LPCWSTR GetClass() const override { return L"EditUI"; }
  SIZE EstimateSize(SIZE available) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool SetFontAttribute(LPCWSTR property, const TUIFontInfo& style) override;
  bool SetImageAttribute(LPCWSTR property, const TUIImageInfo& image) override;
  // Two further slots, true from construction.
  virtual bool IsEditControl() const { return m_bEditSlot1; }
  virtual bool IsTextControl() const { return m_bEditSlot2; }

  void SetReadOnly(bool readOnly);
  void SetEditStyle(DWORD style);
  void SetPasswordChar(bool password);
  bool SetLimitText(int count);
  void SetLimitAnsiText(int count);
  void SetBkImage(Gdiplus::Image* image, int frames, int left, int top, int right, int bottom);
  void SetSel(int start, int end);
  void SetTextStyles(const TUIFontInfo& normal, const TUIFontInfo& focus, const TUIFontInfo& push,
                     const TUIFontInfo& disable);
  void SetDefaultText(LPCWSTR text) { m_sDefaultText = text; }
  void SetEditRect(int left, int top, int right, int bottom) { m_rcEdit = RECT{left, top, right, bottom}; }
  void SetEditMargin(int left, int right) {
    m_nMarginLeft = left;
    m_nMarginRight = right;
  }
  int GetDefaultHeight() const;
  void SetBorder(bool border);
  void SetCursor(HCURSOR cursor) { m_hCursor = cursor; }
  void SetTransparent(bool transparent) { m_bTransparent = transparent; }
  void SetInvalidChars(LPCWSTR chars) { m_sInvalidChars = chars; }
  void SetNeedCheckPos(bool need) { m_bNeedCheckPos = need; }
  void SetPromptOnFocus(bool prompt) { m_bPromptOnFocus = prompt; }
  void SetEditBkColor(COLORREF color) { m_crEditBk = color; }
  void SetIconRect(int left, int top, int right, int bottom) { m_rcIcon = RECT{left, top, right, bottom}; }

  bool IsPassword() const { return m_bPassword; }
  int GetLimitAnsiText() const { return m_nAnsiLimit; }
  HWND GetEditWindow() const;
  UINT GetState() const { return m_uState; }
  bool IsUsingGdiplus() const { return m_bGdiplus; }
  // What a paint writes: the text (masked in password mode) or the prompt, and
  // whether it goes right-aligned.
  CStdString GetPaintText(bool* rightAligned, bool* isPrompt) const;
  // The state word a paint uses.
  UINT PaintState() const;

 private:
  void OpenEditWindow();

  CUIEditWnd* m_pWindow = nullptr;
  TUIImageInfo m_image;
  TUIImageInfo m_icon;
  bool m_bReadOnly = false;
  bool m_bPassword = false;
  DWORD m_dwEditStyle = 0;
  int m_nLimit = 0;
  int m_nAnsiLimit = 0;
  TUIFontInfo m_styles[4];  // normal, focus, push, disable
  UINT m_uState = 0;
  RECT m_rcEdit{0, 0, 0, 0};
  RECT m_rcIcon{0, 0, 0, 0};
  int m_nMarginLeft = 0;
  int m_nMarginRight = 0;
  CStdString m_sDefaultText;
  HCURSOR m_hCursor = nullptr;
  bool m_bGdiplus = false;
  bool m_bTransparent = false;
  CStdString m_sInvalidChars;
  bool m_bNeedCheckPos = false;
  bool m_bPromptOnFocus = false;
  COLORREF m_crEditBk = UI_NO_COLOR;
  bool m_bEditSlot1 = true;
  bool m_bEditSlot2 = true;
  bool m_bDying = false;
};
