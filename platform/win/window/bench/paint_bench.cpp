// Painting a window-sized back buffer the way a skinned window with 200 controls
// does: per control a background fill, a frame, a line of text and an alpha-blended
// icon, all through one memory DC over a 32-bit DIB section.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "win/gdi.h"
#include "win/gdiplus.h"

// A window-sized back buffer: a memory DC over a 32-bit DIB section.
struct BackBuffer {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = nullptr;
  HGDIOBJ old = nullptr;
  void* bits = nullptr;
  BackBuffer() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 1000;
    bi.bmiHeader.biHeight = 700;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bmp);
  }
  ~BackBuffer() {
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

static void BM_Paint200Controls(benchmark::State& state) {
  BackBuffer buffer;
  HDC back = buffer.dc;
  void* bits = buffer.bits;

  HDC iconDc = CreateCompatibleDC(nullptr);
  HBITMAP icon = CreateCompatibleBitmap(back, 16, 16);
  HGDIOBJ oldIcon = SelectObject(iconDc, icon);
  RECT ir{0, 0, 16, 16};
  HBRUSH iconBrush = CreateSolidBrush(RGB(0, 128, 255));
  FillRect(iconDc, &ir, iconBrush);

  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"微软雅黑");
  HBRUSH bg = CreateSolidBrush(RGB(240, 244, 250));
  HBRUSH frame = CreateSolidBrush(RGB(180, 190, 200));
  // Every control has its own text; between frames the texts stay, as labels do.
  std::vector<std::wstring> texts;
  for (int i = 0; i < 200; ++i) texts.push_back(L"控件 Control 文本 " + std::to_wstring(i));
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 200, AC_SRC_ALPHA};

  for (auto _ : state) {
    SaveDC(back);
    SelectObject(back, font);
    SetBkMode(back, TRANSPARENT);
    SetTextColor(back, RGB(20, 20, 20));
    for (int i = 0; i < 200; ++i) {
      const int x = (i % 10) * 100, y = (i / 10) * 35;
      RECT rc{x + 2, y + 2, x + 98, y + 33};
      FillRect(back, &rc, bg);
      FrameRect(back, &rc, frame);
      AlphaBlend(back, x + 4, y + 9, 16, 16, iconDc, 0, 0, 16, 16, bf);
      RECT tr{x + 24, y + 2, x + 96, y + 33};
      DrawTextW(back, texts[i].c_str(), static_cast<int>(texts[i].size()), &tr,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    RestoreDC(back, -1);
    benchmark::DoNotOptimize(bits);
  }

  SelectObject(iconDc, oldIcon);
  DeleteObject(icon);
  DeleteDC(iconDc);
  DeleteObject(font);
  DeleteObject(bg);
  DeleteObject(frame);
  DeleteObject(iconBrush);
}
// Wall time, the median of interleaved repetitions: Qt's raster engine hands parts of
// image and text drawing to a thread pool, so the main thread's CPU time understates a frame.
BENCHMARK(BM_Paint200Controls)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

// The skinned look of the same 200 controls: each draws its state frame from a
// four-frame image strip as a nine-grid (nine scaled pieces) through GDI+ on the
// back buffer DC, then its caption.
static void BM_Paint200SkinnedControls(benchmark::State& state) {
  BackBuffer buffer;
  HDC back = buffer.dc;
  void* bits = buffer.bits;
  Gdiplus::Bitmap strip(4 * 30, 24, Gdiplus::PixelFormat32bppARGB);
  {
    Gdiplus::Graphics g(&strip);
    Gdiplus::SolidBrush edge(Gdiplus::Color(255, 120, 140, 160));
    Gdiplus::SolidBrush face(Gdiplus::Color(230, 235, 240, 250));
    for (int f = 0; f < 4; ++f) {
      g.FillRectangle(&edge, f * 30, 0, 30, 24);
      g.FillRectangle(&face, f * 30 + 3, 3, 24, 18);
    }
  }
  HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"微软雅黑");
  std::vector<std::wstring> texts;
  for (int i = 0; i < 200; ++i) texts.push_back(L"按钮 Button " + std::to_wstring(i));
  for (auto _ : state) {
    SaveDC(back);
    SelectObject(back, font);
    SetBkMode(back, TRANSPARENT);
    {
      Gdiplus::Graphics g(back);
      g.SetInterpolationMode(Gdiplus::InterpolationModeBilinear);
      for (int i = 0; i < 200; ++i) {
        const int x = (i % 10) * 100 + 2, y = (i / 10) * 35 + 2, w = 96, h = 31;
        const int sx = (i % 4) * 30, e = 4;
        const int dxs[3] = {x, x + e, x + w - e}, dws[3] = {e, w - 2 * e, e};
        const int dys[3] = {y, y + e, y + h - e}, dhs[3] = {e, h - 2 * e, e};
        const int sxs[3] = {sx, sx + e, sx + 30 - e}, sws[3] = {e, 30 - 2 * e, e};
        const int sys[3] = {0, e, 24 - e}, shs[3] = {e, 24 - 2 * e, e};
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c)
            g.DrawImage(&strip, Gdiplus::Rect(dxs[c], dys[r], dws[c], dhs[r]), sxs[c], sys[r], sws[c], shs[r],
                        Gdiplus::UnitPixel);
      }
    }
    for (int i = 0; i < 200; ++i) {
      const int x = (i % 10) * 100, y = (i / 10) * 35;
      RECT tr{x + 6, y + 2, x + 96, y + 33};
      DrawTextW(back, texts[i].c_str(), static_cast<int>(texts[i].size()), &tr,
                DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    RestoreDC(back, -1);
    benchmark::DoNotOptimize(bits);
  }
  DeleteObject(font);
}
// Wall time, the median of interleaved repetitions: Qt's raster engine hands parts of
// image and text drawing to a thread pool, so the main thread's CPU time understates a frame.
BENCHMARK(BM_Paint200SkinnedControls)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

// A vertical gradient over a rectangle of the given height (the full 1000-pixel width),
// as window backgrounds and thin separator strips are drawn.
static void BM_GradientFill(benchmark::State& state) {
  BackBuffer buffer;
  const int height = static_cast<int>(state.range(0));
  TRIVERTEX v[2] = {{0, 0, 0xF000, 0xF400, 0xFA00, 0xFF00}, {1000, height, 0x6000, 0x8000, 0xB000, 0xFF00}};
  GRADIENT_RECT gr{0, 1};
  for (auto _ : state) {
    benchmark::DoNotOptimize(GradientFill(buffer.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_V));
    benchmark::DoNotOptimize(buffer.bits);
  }
}
BENCHMARK(BM_GradientFill)->Arg(3)->Arg(700)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
