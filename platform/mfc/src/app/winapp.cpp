/*
 * Runs the application object: its constructor publishes it in g_app, and AfxWinMain takes it
 * through InitInstance, the message loop and ExitInstance. AfxOleInit records in the application
 * that OLE was taken and on which thread. ReleaseOle reads both, so AfxOleTerm and the destructor
 * may each call it and the work is undone once.
 */
#include "mfc/winapp.h"

#include "com/objbase.h"
#include "mfc/wnd.h"
#include "win/dragdrop.h"

namespace {
CWinApp* g_app = nullptr;
}

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName != nullptr ? appName : L"") { g_app = this; }

CWinApp::~CWinApp() {
  ReleaseOle();
  if (g_app == this) g_app = nullptr;
}

void CWinApp::ReleaseOle() {
  // COM is initialized per thread, so only the thread that took it may give it back.
  if (!m_oleTaken || m_oleThread != std::this_thread::get_id()) return;
  m_oleTaken = false;
  CoUninitialize();
  OleUninitialize();
}

BOOL CWinApp::PreTranslateMessage(MSG* msg) { return CWnd::WalkPreTranslateTree(nullptr, msg); }

int CWinApp::Run() {
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (PreTranslateMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // GetMessageW also ends the loop with -1 on error, when wParam carries no exit code.
  if (msg.message == WM_QUIT) m_nExitCode = static_cast<int>(msg.wParam);
  return ExitInstance();
}

CWinApp* AfxGetApp() { return g_app; }

BOOL AfxOleInit() {
  CWinApp* app = g_app;
  if (app != nullptr && app->m_oleTaken) return TRUE;
  if (FAILED(OleInitialize(nullptr))) return FALSE;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
    OleUninitialize();
    return FALSE;
  }
  if (app != nullptr) {
    app->m_oleTaken = true;
    app->m_oleThread = std::this_thread::get_id();
  }
  return TRUE;
}

void AfxOleTerm() {
  if (g_app != nullptr) g_app->ReleaseOle();
}

int AfxWinMain(LPCWSTR commandLine, int showCommand) {
  CWinApp* app = g_app;
  if (app == nullptr) return -1;
  app->m_lpCmdLine = commandLine != nullptr ? commandLine : L"";
  app->m_nCmdShow = showCommand;
  const int code = app->InitInstance() ? app->Run() : app->ExitInstance();
  AfxOleTerm();
  return code;
}
