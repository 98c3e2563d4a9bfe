// The skinned message box that stands in for the system one in every skinned window:
// a popup built in code over a dialog layout (frame image, small icon, caption, close
// button, a large icon, the message and one or two buttons), run modally, answering
// the result code of the button pressed. Its looks are process-wide and set once when
// the skin is loaded; RefreshAllMessageBoxes makes open boxes take them again.
#pragma once
#include "ui/dialog_layout.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

// Results and styles of message boxes (those the window layer does not define).
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;
constexpr UINT MB_ICONERROR = 0x00000010;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr UINT MB_TOPMOST = 0x00040000;

// Message that makes an open message box re-apply the process-wide skin.
constexpr UINT WM_MSGBOX_RESKIN = 1384;

class CMessageBoxWnd : public CWindowWnd, public INotifyUI {
 public:
  CMessageBoxWnd();
  ~CMessageBoxWnd() override;
  LPCWSTR GetWindowClassName() const override { return L"MessageBoxWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnFinalMessage(HWND hwnd) override;
  void Notify(TNotifyUI& msg) override;

  HWND Create(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, HWND modalOwner);
  int GetResult() const { return m_nResult; }
  CUIPaintManager& GetPaintManager() { return m_pm; }

  // The result of a box of this style closed without one of its answer buttons.
  static int DefaultResult(UINT style);

 private:
  void Build();
  void ApplyLayoutImages();
  void RefreshFrame();
  void AddLabel(int id, const RECT& rc, LPCWSTR text);
  class CUIButton* AddButton(int id, const RECT& rc, LPCWSTR text);

  CUIPaintManager m_pm;
  CUIDialogLayout* m_pRoot = nullptr;
  HWND m_hOwner = nullptr;
  CStdString m_sCaption;
  CStdString m_sText;
  UINT m_uStyle = 0;
  Gdiplus::Bitmap* m_pIcon = nullptr;
  int m_nResult = 0;
};

int UIMessageBoxWnd(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, HWND modalOwner = nullptr);
int UIMessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT style, HWND modalOwner = nullptr);
// The box UIMessageBox or UIMessageBoxWnd runs at this moment on this thread over `owner`
// (the innermost when several stand), or null. Its WM_CLOSE ends it as its close button
// does, with the answer a box of its style gives when closed.
HWND ShownMessageBox(HWND owner);

void SetMessageBoxFrameImage(const TUIImageInfo& image);
void SetMessageBoxCloseImage(const TUIImageInfo& image);
void SetMessageBoxButton1Image(const TUIImageInfo& image);
void SetMessageBoxButton2Image(const TUIImageInfo& image);
void SetMessageBoxIcon(const TUIImageInfo& image);
void SetMessageBoxTitleStyle(const TUIFontInfo& style);
void SetMessageBoxTextStyle(const TUIFontInfo& style);
void SetMessageBoxButton1TextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                                    const TUIFontInfo& disabled);
void SetMessageBoxButton2TextStyles(const TUIFontInfo& normal, const TUIFontInfo& hot, const TUIFontInfo& pushed,
                                    const TUIFontInfo& disabled);
void RefreshAllMessageBoxes();

// The large icon of a message box style (warning, question, error or information),
// drawn once per kind and kept for the process: the system's icons of this platform.
Gdiplus::Bitmap* GetMessageBoxSystemIcon(UINT style);
