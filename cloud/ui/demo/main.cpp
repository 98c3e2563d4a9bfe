// uidemo: opens the demo window and runs until it is closed.
//   uidemo                       show the window
//   uidemo --render FILE.png     draw the window once, save it and exit
//   uidemo --quit-after MS       close the window by itself after MS milliseconds
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_window.h"
#include "ui/ui_app.h"
#include "win/text.h"

int main(int argc, char** argv) {
  std::string render;
  int quitAfter = -1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--render") == 0 && i + 1 < argc) render = argv[++i];
    else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) quitAfter = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: uidemo [--render FILE.png] [--quit-after MS]\n");
      return 2;
    }
  }
  InitUIApplication(nullptr);
  DemoWindow window;
  if (window.CreateDemo(true) == nullptr) {
    std::fprintf(stderr, "uidemo: the window could not be created\n");
    return 1;
  }
  window.ShowWindow(true, true);
  if (!render.empty()) {
    UpdateWindow(window.GetHWND());
    PumpUIMessages();
    const bool saved = window.SavePng(win::Utf8ToWide(render));
    std::fprintf(saved ? stdout : stderr, saved ? "uidemo: saved %s\n" : "uidemo: could not save %s\n",
                 render.c_str());
    return saved ? 0 : 1;
  }
  if (quitAfter >= 0) SetTimer(window.GetHWND(), 0x7FFF, static_cast<UINT>(quitAfter), [](HWND h, UINT, UINT_PTR, DWORD) {
      PostMessageW(h, WM_CLOSE, 0, 0);
    });
  return RunUIMessageLoop();
}
