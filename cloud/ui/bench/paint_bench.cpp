// Painting a window of 200 windowless controls into its back buffer: every
// control draws a four-state nine-grid image with alpha and a line of markup text
// through the render engine, inside a container that clips them. Measured is the
// root's paint into the manager's back buffer (what WM_PAINT does before it copies
// the buffer to the window).
#include <benchmark/benchmark.h>

#include <string>

#include "demo_images.h"
#include "ui/container.h"
#include "ui/paint_manager.h"
#include "ui/render.h"
#include "ui/ui_app.h"
#include "ui/window_wnd.h"
#include "ui_bench_support.h"

namespace {

class Tile : public CUIControl {
 public:
  Tile(const TUIImageInfo& image, const std::wstring& text) : m_image(image) { m_sText = text.c_str(); }
  LPCWSTR GetClass() const override { return L"BenchTileUI"; }
  SIZE EstimateSize(SIZE) override { return SIZE{0, 0}; }
  void DoPaint(HDC dc, const RECT&) override {
    CUIRender::DrawImageFrameDC(dc, m_rcItem, m_image, static_cast<int>(m_nID % 4), UIDRAW_STYLEBOX);
    RECT text{m_rcItem.left + 6, m_rcItem.top + 2, m_rcItem.right - 6, m_rcItem.bottom - 2};
    int none = 0;
    CUIRender::DrawText(dc, m_pManager, text, m_sText, RGB(255, 255, 255), UI_NO_BACKGROUND, nullptr, none,
                        DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }

 private:
  TUIImageInfo m_image;
};

class Grid : public CUIContainer {
 public:
  LPCWSTR GetClass() const override { return L"BenchGridUI"; }
  void SetPos(RECT rc) override {
    CUIControl::SetPos(rc);
    for (int i = 0; i < GetCount(); ++i) {
      const int x = rc.left + (i % 10) * 100, y = rc.top + (i / 10) * 35;
      GetItemAt(i)->SetPos(RECT{x + 2, y + 2, x + 98, y + 33});
    }
  }
  void DoPaint(HDC dc, const RECT& paint) override {
    CUIRender::DrawColor(dc, m_pManager, m_rcItem, RGB(236, 242, 250));
    CUIContainer::DoPaint(dc, paint);
  }
};

class BenchWindow : public UiBenchWindow {
 public:
  DemoImages images = MakeDemoImages();

 protected:
  CUIControl* BuildRoot() override {
    auto* grid = new Grid();
    for (int i = 0; i < 200; ++i) {
      auto* tile = new Tile(images.Button(), L"<b>控件</b> Control " + std::to_wstring(i));
      tile->SetID(static_cast<UINT>(i));
      grid->Add(tile);
    }
    return grid;
  }
};

void BM_PaintWindowOf200Controls(benchmark::State& state) {
  BenchWindow window;
  HDC back = OpenBenchWindow(window, 1000, 700);
  CUIControl* root = window.pm.GetRoot();
  const RECT client{0, 0, 1000, 700};
  if (back == nullptr || root == nullptr) {
    state.SkipWithError("no back buffer");
    return;
  }
  for (auto _ : state) PaintInto(back, root, client);
  benchmark::DoNotOptimize(window.pm.GetBackBitmap());
}
// Wall time, the median of interleaved repetitions: Qt's raster engine hands parts of
// image and text drawing to a thread pool, so the main thread's CPU time understates a frame.
BENCHMARK(BM_PaintWindowOf200Controls)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return RunUiBenchmarks(argc, argv); }
