// The second demo window: every further control of the framework on one canvas
// (edit, search box, combo box, slider, scroll bar, speed gauge, animations, image
// and photo pile, calendar, tree, path bar, drive tiles, page sheet, extended
// buttons, menu button with its pop-up menu, file list), with a drop shadow.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "demo_window.h"
#include "ui/paint_manager.h"
#include "ui/window_wnd.h"

class CUIShadowWnd;
class CUIMenuButton;

class ControlsDemoWindow : public CWindowWnd, public INotifyUI {
 public:
  static constexpr int kWidth = 900;
  static constexpr int kHeight = 640;

  ControlsDemoWindow();
  ~ControlsDemoWindow() override;

  // Creates the (hidden) window; quitOnClose posts WM_QUIT when it is destroyed.
  HWND CreateDemo(bool quitOnClose = false);
  LPCWSTR GetWindowClassName() const override { return L"UIControlsDemoWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void Notify(TNotifyUI& msg) override;

  CUIPaintManager& Manager() { return m_pm; }
  // Class words of the controls on the canvas.
  std::vector<std::wstring> ControlClasses() const;
  CUIMenuButton* Menu() const { return m_pMenu; }
  const std::vector<std::wstring>& Log() const { return m_log; }

 private:
  struct Images;
  CUIControl* Build();

  CUIPaintManager m_pm;
  DemoCaptionDrag m_drag;
  std::unique_ptr<Images> m_images;
  std::unique_ptr<CUIShadowWnd> m_pShadow;
  CUIMenuButton* m_pMenu = nullptr;
  std::vector<std::wstring> m_log;
  bool m_quitOnClose = false;
};
