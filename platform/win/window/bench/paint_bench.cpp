// Painting a window-sized back buffer the way a skinned window with 200 controls
// does: per control a background fill, a frame, a line of text and an alpha-blended
// icon, all through one memory DC over a 32-bit DIB section.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "win/gdi.h"

static void BM_Paint200Controls(benchmark::State& state) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bi.bmiHeader.biWidth = 1000;
  bi.bmiHeader.biHeight = 700;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC back = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateDIBSection(back, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBmp = SelectObject(back, bmp);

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
  SelectObject(back, oldBmp);
  DeleteObject(bmp);
  DeleteDC(back);
  DeleteObject(font);
  DeleteObject(bg);
  DeleteObject(frame);
  DeleteObject(iconBrush);
}
BENCHMARK(BM_Paint200Controls)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
