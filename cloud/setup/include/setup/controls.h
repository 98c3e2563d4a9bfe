// The installer window's own controls, drawn over its background picture without
// erasing it: the image button with its 300 ms cross-fade between the normal and hover
// looks, the clickable label, the one-line transparent text, the progress bar, and the
// check box (the window layer offers no system button class, so the box is drawn here).
// A control that shows the background asks its parent to paint it first (WM_PRINTCLIENT
// into the control's DC), as children share their window's surface here.
#pragma once
#include <memory>
#include <string>

#include "setup/skin.h"
#include "ui/window_wnd.h"
#include "win/gdi.h"
#include "win/user.h"

namespace setup {

// Button and static styles and messages of the controls (the layer has no such classes).
inline constexpr DWORD SS_CENTER = 0x0001;
inline constexpr DWORD SS_RIGHT = 0x0002;
inline constexpr DWORD SS_NOTIFY = 0x0100;
inline constexpr WORD STN_CLICKED = 0;
inline constexpr WORD BN_CLICKED = 0;
inline constexpr UINT BM_GETCHECK = 0x00F0;
inline constexpr UINT BM_SETCHECK = 0x00F1;
inline constexpr WPARAM BST_UNCHECKED = 0;
inline constexpr WPARAM BST_CHECKED = 1;
inline constexpr DWORD BMPBTN_AUTOSIZE = 0x0001;
inline constexpr DWORD BMPBTN_HOVER = 0x0008;
inline constexpr UINT_PTR kFadeTimer = 100;
inline constexpr DWORD kFadeMs = 300;

// Paints what the parent shows beneath the control into the control's DC.
void PaintParentBackground(HWND control, HDC dc);

// The controls' common part: they never erase, and a new text repaints them.
class CSkinControl : public CWindowWnd {
 public:
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  bool focus_ = false;  // kept by WM_SETFOCUS / WM_KILLFOCUS; the control draws it
};

class CBitmapButtonEx : public CSkinControl {
 public:
  CBitmapButtonEx() = default;
  ~CBitmapButtonEx() override;
  LPCWSTR GetWindowClassName() const override { return L"SetupBitmapButton"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  HWND CreateButton(HWND parent, int id, const RECT& rect, bool visible);
  void SetBitmapButtonExtendedStyle(DWORD style) { style_ = style; }
  void SetImageList(CSkinImageList* list) { images_ = list; }
  void SetImages(int normal, int pressed = -1, int hover = -1, int disabled = -1);
  void SetToolTipText(const std::wstring& text);
  void SetCaptionColor(COLORREF colour) {
    customColour_ = colour;
    customColourSet_ = true;
  }
  void SetHandCursor(bool hand) { hand_ = hand; }
  void SetFont(HFONT font) { font_ = font; }

  // For tests: the look now.
  bool Fading() const { return fading_; }
  float FadeAlpha() const { return alpha_; }
  bool Hovering() const { return mouseOver_; }
  bool Pressed() const { return pressed_; }
  COLORREF CaptionColour() const { return caption_; }
  // The image DrawLook would pick now.
  int PickedImage();
  const std::wstring& ToolTipText() const { return tip_; }

 private:
  struct Snapshot {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
  };
  void DrawLook(HDC dc);
  void DrawCaption(HDC dc);
  void Paint();
  void Take(Snapshot& snapshot);
  void StartFade();
  void HoverChanged(bool over);

  CSkinImageList* images_ = nullptr;
  int normal_ = 0, pressed_image_ = -1, hover_ = -1, disabled_ = -1;
  DWORD style_ = BMPBTN_AUTOSIZE;
  bool mouseOver_ = false, pressed_ = false, capture_ = false;
  DWORD fadeStart_ = 0;
  bool fading_ = false;
  float alpha_ = 0.0f;
  COLORREF caption_ = RGB(32, 51, 58);
  COLORREF customColour_ = 0;
  bool customColourSet_ = false;
  int captionBottomInset_ = 0;
  bool hand_ = false;
  HFONT font_ = nullptr;
  std::wstring tip_;
  HWND tooltip_ = nullptr;
  Snapshot newLook_, oldLook_;
};

class CSimpleLabel : public CSkinControl {
 public:
  CSimpleLabel();
  ~CSimpleLabel() override;
  LPCWSTR GetWindowClassName() const override { return L"SetupSimpleLabel"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  HWND CreateLabel(HWND parent, int id, const RECT& rect, const std::wstring& text, bool visible);
  CSimpleLabel& SetLabelFont(HFONT font);
  // -1 stands for the system caption-text colour.
  CSimpleLabel& SetLabelColor(COLORREF colour);
  CSimpleLabel& SetClickable(bool clickable);
  CSimpleLabel& SetUnderline(bool underline);
  COLORREF LabelColour() const { return colour_; }
  bool Underlined() const { return font_desc_.lfUnderline != 0; }

 private:
  void Remake();
  void Redraw();
  COLORREF colour_;
  LOGFONTW font_desc_{};
  HFONT font_ = nullptr;
  bool clickable_ = false;
};

class CTransparentStatic : public CSkinControl {
 public:
  LPCWSTR GetWindowClassName() const override { return L"SetupTransparentStatic"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HWND CreateStatic(HWND parent, int id, const RECT& rect, const std::wstring& text, DWORD style, bool visible);

  COLORREF textColour = RGB(0, 0, 0);
  HFONT font = nullptr;
};

class CVexaProgressCtrl : public CSkinControl {
 public:
  explicit CVexaProgressCtrl(CInstallSkin& skin) : skin_(skin) {}
  LPCWSTR GetWindowClassName() const override { return L"SetupProgress"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HWND CreateBar(HWND parent, const RECT& rect);
  void SetPos(int percent);
  int GetPos() const { return position_; }

 private:
  CInstallSkin& skin_;
  int position_ = 0;
};

// An automatic check box: a click toggles it and tells the parent (BN_CLICKED).
class CSkinCheckBox : public CSkinControl {
 public:
  LPCWSTR GetWindowClassName() const override { return L"SetupCheckBox"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  HWND CreateBox(HWND parent, int id, const RECT& rect, const std::wstring& text, bool visible);
  bool Checked() const { return checked_; }
  void SetChecked(bool checked);
  HFONT font = nullptr;

 private:
  bool checked_ = false;
  bool pressed_ = false;
};

}  // namespace setup
