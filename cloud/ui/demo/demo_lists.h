// The list part of the demo: a transfer list with a column header, text rows, check
// boxes, progress cells, a hover button column and a selection band; a name field
// that opens the in-place edit window; and a drop-down choice of the view.
#pragma once
#include <memory>

#include "ui/control.h"
#include "ui/edit_interface.h"
#include "ui/list_control.h"

class CUIEditWnd;
class CUIDropDownWnd;

// Images of the list part, drawn in code.
struct DemoListImages {
  std::unique_ptr<Gdiplus::Bitmap> status;    // 5 frames: (none), hot-alt, hot, selected, selected unfocused
  std::unique_ptr<Gdiplus::Bitmap> zebra;     // 1 frame
  std::unique_ptr<Gdiplus::Bitmap> checkbox;  // 8 frames of 14 x 14
  std::unique_ptr<Gdiplus::Bitmap> header;    // 4 frames
  std::unique_ptr<Gdiplus::Bitmap> button;    // 8 frames of 18 x 16
  std::unique_ptr<Gdiplus::Bitmap> frame;     // list background with a 1-pixel rim
};
DemoListImages MakeDemoListImages();

namespace demo_list_colors {
constexpr COLORREF kSelected = RGB(196, 220, 250);
constexpr COLORREF kHot = RGB(226, 238, 252);
constexpr COLORREF kZebra = RGB(246, 248, 251);
constexpr COLORREF kChecked = RGB(40, 120, 220);
}  // namespace demo_list_colors

// The transfer list of the demo with its columns, looks and rows.
CUIList* MakeDemoTransferList(const DemoListImages& images, const TUIImageInfo& progress, int rows = 8);

// A field that shows a name and edits it in a native edit window while focused.
class DemoNameField : public CUIControl, public IUIEdit {
 public:
  ~DemoNameField() override;
  LPCWSTR GetClass() const override { return L"DemoNameFieldUI"; }
  LPVOID GetInterface(LPCWSTR name) override;
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  bool IsEditing() const { return m_pWindow != nullptr; }
  HWND GetEditWindow() const;

  bool IsReadOnly() override { return false; }
  int GetLimitText() override { return 0; }
  RECT GetEditRect() override;
  DWORD GetEditStyle() override { return ES_AUTOHSCROLL; }
  void OnEditLostFocus() override;
  void OnEditClosed(bool closedByEnter, bool closedByEscape) override;
  void SetText(LPCWSTR text, bool notify, bool updateWindow) override;
  using CUIControl::SetText;
  bool IsTransparent() override { return false; }
  CStdString GetInvalidChars() override { return L"\\/:*?\"<>|"; }
  bool NeedCheckPos() override { return false; }
  HWND GetKeyForwardWindow() override { return nullptr; }

  int byteLimit = 16;

 private:
  CUIEditWnd* m_pWindow = nullptr;
  bool m_bGoing = false;
};

// A choice that opens its items in a drop-down popup and shows the chosen one.
class DemoChoice : public CUIBasicList {
 public:
  ~DemoChoice() override;
  // Only the box itself is hit: the items live in the popup while it is open.
  CUIControl* FindControl(FINDCONTROLPROC proc, LPVOID data, UINT flags) override {
    return CUIControl::FindControl(proc, data, flags);
  }
  LPCWSTR GetClass() const override { return L"DemoChoiceUI"; }
  void SetPos(RECT rc) override;
  using CUIControl::SetPos;
  void DoEvent(TEventUI& event) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void OnDropDownClosed() override;
  bool IsOpen() const { return m_pDropDown != nullptr; }
  HWND GetDropDownWindow() const;
  void Open();

 private:
  CUIDropDownWnd* m_pDropDown = nullptr;
  bool m_bGoing = false;
};
