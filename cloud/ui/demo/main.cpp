// uidemo: opens the demo window and runs until it is closed.
//   uidemo                       show the window
//   uidemo --render FILE.png     draw the window once, save it and exit
//   uidemo --quit-after MS       close the window by itself after MS milliseconds
//   uidemo --skin                show the dialog of the default skin (its "Message..."
//                                button opens the skinned message box)
//   uidemo --skin-shots FOLDER   save pictures of that dialog and of a message box
//                                as skin_dialog.png and message_box.png, then exit
//   uidemo --controls            show the window of the further controls
//   uidemo --controls-shot FILE  draw that window once and save it as FILE.png, its
//                                pop-up menu as FILE_menu.png and FILE_submenu.png
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "controls_demo.h"
#include "demo_window.h"
#include "skin_demo.h"
#include "ui/menu.h"
#include "ui/message_box.h"
#include "ui/ui_app.h"
#include "win/text.h"

int main(int argc, char** argv) {
  std::string render;
  int quitAfter = -1;
  bool skin = false;
  std::string shots;
  bool controls = false;
  std::string controlsShot;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--render") == 0 && i + 1 < argc) render = argv[++i];
    else if (std::strcmp(argv[i], "--skin") == 0) skin = true;
    else if (std::strcmp(argv[i], "--skin-shots") == 0 && i + 1 < argc) shots = argv[++i];
    else if (std::strcmp(argv[i], "--controls") == 0) controls = true;
    else if (std::strcmp(argv[i], "--controls-shot") == 0 && i + 1 < argc) controlsShot = argv[++i];
    else if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) quitAfter = std::atoi(argv[++i]);
    else {
      std::fprintf(stderr, "usage: uidemo [--render FILE.png] [--quit-after MS] [--skin] [--skin-shots FOLDER] [--controls]\n"
                   "              [--controls-shot FILE.png]\n");
      return 2;
    }
  }
  InitUIApplication(nullptr);
  if (controls || !controlsShot.empty()) {
    // The glyphs of the control buttons come from the default skin.
    if (!LoadDemoSkin())
      std::fprintf(stderr, "uidemo: the default skin (skin_std.stg beside the program) could not be loaded; "
                           "the controls show plain stand-in images\n");
    ControlsDemoWindow window;
    if (window.CreateDemo(controlsShot.empty()) == nullptr) return 1;
    window.ShowWindow(true, true);
    if (controlsShot.empty()) return RunUIMessageLoop();
    UpdateWindow(window.GetHWND());
    PumpUIMessages();
    bool saved = SaveWindowPicture(window.GetHWND(), win::Utf8ToWide(controlsShot));
    // The pop-up menu with its sub-menu open, beside the window's picture.
    window.Menu()->SetPos(RECT{30, 250, 50, 270});
    if (window.Menu()->Activate()) {
      window.Menu()->SelectItem(3);  // "Share", which has a sub-menu
      PumpUIMessages();
      const std::wstring base = win::Utf8ToWide(controlsShot);
      const std::wstring stem = base.size() > 4 ? base.substr(0, base.size() - 4) : base;
      if (CUIMenuWnd* menu = window.Menu()->GetMenuWindow()) saved = SaveWindowPicture(menu->GetHWND(), stem + L"_menu.png") && saved;
      if (CUIMenuWnd* sub = window.Menu()->GetSubMenuWindow()) saved = SaveWindowPicture(sub->GetHWND(), stem + L"_submenu.png") && saved;
    }
    std::fprintf(saved ? stdout : stderr, saved ? "uidemo: saved %s\n" : "uidemo: could not save %s\n",
                 controlsShot.c_str());
    return saved ? 0 : 1;
  }
  if (skin || !shots.empty()) {
    if (!LoadDemoSkin()) {
      std::fprintf(stderr, "uidemo: the default skin (skin_std.stg beside the program) could not be loaded\n");
      return 1;
    }
    SkinDemoDialog dialog;
    if (shots.empty()) return dialog.DoModal(nullptr) == IDOK ? 0 : 1;
    if (dialog.CreateDialogWindow(nullptr) == nullptr) return 1;
    dialog.ShowWindow(true, false);
    PumpUIMessages();
    dialog.RefreshFrame();
    const std::wstring folder = win::Utf8ToWide(shots);
    bool saved = SaveWindowPicture(dialog.GetHWND(), folder + L"/skin_dialog.png");
    CMessageBoxWnd box;
    box.Create(dialog.GetHWND(), L"Keep the local copies of files that were removed from the cloud space?",
               L"skydesk", MB_YESNO | MB_ICONQUESTION, nullptr);
    PumpUIMessages();
    saved = SaveWindowPicture(box.GetHWND(), folder + L"/message_box.png") && saved;
    std::fprintf(saved ? stdout : stderr, saved ? "uidemo: saved the pictures in %s\n" : "uidemo: could not save in %s\n",
                 shots.c_str());
    return saved ? 0 : 1;
  }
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
