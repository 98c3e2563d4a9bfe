// Shared pieces of the framework's benchmarks: a shown window whose tree is laid out
// and painted once before timing starts, one paint of a control into the window's
// back buffer, and the benchmark entry point on the offscreen display.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "ui/control.h"
#include "ui/paint_manager.h"
#include "ui/ui_app.h"
#include "ui/window_wnd.h"

// A window whose paint manager takes its messages and whose root BuildRoot makes
// when the window is created.
class UiBenchWindow : public CWindowWnd {
 public:
  LPCWSTR GetWindowClassName() const override { return L"UIBenchWnd"; }
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_CREATE) {
      pm.Init(m_hWnd);
      pm.AttachRoot(BuildRoot());
      return 0;
    }
    LRESULT result = 0;
    if (pm.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
  }
  CUIPaintManager pm;

 protected:
  virtual CUIControl* BuildRoot() = 0;
};

// Creates and shows the window; answers its manager's back buffer (null when there
// is none).
inline HDC OpenBenchWindow(UiBenchWindow& window, int width, int height) {
  InitUIApplication(nullptr);
  window.Create(nullptr, L"bench", WS_POPUP, 0, 0, 0, width, height);
  window.ShowWindow(true, false);
  UpdateWindow(window.GetHWND());  // lays the tree out and makes the back buffer
  PumpUIMessages();
  return window.pm.GetBackDC();
}

// Paints the control over the rectangle into the DC, leaving the DC as it was.
inline void PaintInto(HDC dc, CUIControl* control, const RECT& rc) {
  const int saved = SaveDC(dc);
  control->DoPaint(dc, rc);
  RestoreDC(dc, saved);
}

// Runs the benchmarks on the offscreen display, through the given console reporter
// when there is one.
inline int RunUiBenchmarks(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  if (reporter != nullptr) benchmark::RunSpecifiedBenchmarks(reporter);
  else benchmark::RunSpecifiedBenchmarks();
  return 0;
}
