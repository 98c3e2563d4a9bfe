// The application object: one per process, made before the program's entry runs the
// framework. AfxWinMain calls InitInstance; when it answers TRUE the message loop runs
// (Run) until WM_QUIT, and ExitInstance follows in either case and gives the exit code.
#pragma once
#include <string>

#include "win/user.h"

class CWinApp {
 public:
  // Becomes the process's application object (AfxGetApp) until it is destroyed.
  explicit CWinApp(LPCWSTR appName = nullptr);
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance() { return TRUE; }
  // The exit code: WM_QUIT's wParam after Run, else 0.
  virtual int ExitInstance() { return m_nExitCode; }
  // The thread's message loop: each message is offered to the windows' PreTranslateMessage
  // and then dispatched. Ends with ExitInstance's answer.
  virtual int Run();
  virtual BOOL PreTranslateMessage(MSG* msg);

  std::wstring m_pszAppName;
  std::wstring m_lpCmdLine;
  int m_nCmdShow = SW_SHOWNORMAL;

 protected:
  int m_nExitCode = 0;
};

// The extended application class of the framework; what it adds to CWinApp (state kept in
// the registry, visual managers) no program here uses.
class CWinAppEx : public CWinApp {
 public:
  using CWinApp::CWinApp;
};

CWinApp* AfxGetApp();
// OLE and COM on the calling thread (the user-interface thread); TRUE when both are ready.
BOOL AfxOleInit();
// Runs the application object: InitInstance, then Run or ExitInstance. -1 without one.
int AfxWinMain(LPCWSTR commandLine = L"", int showCommand = SW_SHOWNORMAL);
