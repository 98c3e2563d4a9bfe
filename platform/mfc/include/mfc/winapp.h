// The application object: one per process, made before the program's entry runs the
// framework. AfxWinMain calls InitInstance; when it answers TRUE the message loop runs
// (Run) until WM_QUIT, and ExitInstance follows in either case and gives the exit code.
#pragma once
#include <string>
#include <thread>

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

 private:
  friend BOOL AfxOleInit();
  friend void AfxOleTerm();
  // Gives back what AfxOleInit took for this application, on the thread that took it.
  void ReleaseOle();
  // Whether AfxOleInit took OLE and COM for this application, and on which thread.
  bool m_oleTaken = false;
  std::thread::id m_oleThread;
};

// The extended application class of the framework; what it adds to CWinApp (state kept in
// the registry, visual managers) no program here uses.
class CWinAppEx : public CWinApp {
 public:
  using CWinApp::CWinApp;
};

CWinApp* AfxGetApp();
// OLE and COM on the calling thread (the user-interface thread); TRUE when both are ready.
// The application object takes them once and gives them back when its run ends (AfxOleTerm
// after ExitInstance) or, without the framework's run, when it is destroyed on that thread
// (also when another application object has been made since); so a later application of
// the process finds the thread as it was.
BOOL AfxOleInit();
// Gives back what AfxOleInit took for the application object, on the thread that took it.
void AfxOleTerm();
// Runs the application object: InitInstance, then Run or ExitInstance. -1 without one.
int AfxWinMain(LPCWSTR commandLine = L"", int showCommand = SW_SHOWNORMAL);
