// What the lists' demos share: a plain scroll-bar skin and the message loop that saves
// the window as PNG when asked.
#pragma once
#include <QImage>
#include <QTimer>

#include <memory>

#include "mfc/wnd.h"
#include "win/gdiplus.h"
#include "win/window.h"

// A scroll-bar skin in greys (columns normal, hot, pressed; rows arrows, track, caps,
// grip, body), standing in for the skin package's "list_scroll_v.png".

inline std::unique_ptr<Gdiplus::Bitmap> MakeDemoScrollSkin(int width, int cell) {
  auto skin = std::make_unique<Gdiplus::Bitmap>(4 * width, 6 * cell);
  Gdiplus::Graphics g(skin.get());
  const BYTE shade[6] = {200, 200, 240, 150, 120, 170};
  for (int col = 0; col < 4; ++col)
    for (int row = 0; row < 6; ++row) {
      BYTE v = static_cast<BYTE>(shade[row] - (col == 1 ? 25 : col == 2 ? 50 : 0));
      Gdiplus::SolidBrush brush(Gdiplus::Color(255, v, v, v));
      g.FillRectangle(&brush, col * width, row * cell, width, cell);
    }
  return skin;
}

// Runs the frame's messages until it closes; with grab, saves the frame as that PNG
// file after grabMs and closes it.
inline void RunDemoLoop(HWND frame, const char* grab, int grabMs) {
  if (grab != nullptr) {
    QTimer::singleShot(grabMs, [frame, grab] {
      win::SurfaceOf(frame).save(QString::fromLocal8Bit(grab));
      DestroyWindow(frame);
    });
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    MSG copy = msg;
    if (CWnd::WalkPreTranslateTree(nullptr, &copy)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
