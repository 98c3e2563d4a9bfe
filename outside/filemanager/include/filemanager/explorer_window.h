// The file manager's browser window with its browser helper objects, as the desktop's file
// manager on Windows runs them.
//
// Windows, each filling its parent:
//
//   "CabinetWClass" (the frame; obeys WM_SYSCOMMAND SC_CLOSE and SC_MAXIMIZE)
//     "ShellTabWindowClass" > "DUIViewWndClassName" > "DirectUIHWND"
//       > "CtrlNotifySink" (holds the shell view)
//         > "SHELLDLL_DefView" (the shell view) > "DirectUIHWND" (the items: rows, selection)
//
// For each window the classes under HKLM "...\Explorer\Browser Helper Objects" are made
// (CoCreateInstance, IObjectWithSite) and given the window's site with SetSite. The site's
// IServiceProvider answers the shell browser (QueryActiveShellView) and, under
// SID_SWebBrowserApp, the web-browser object, whose DWebBrowserEvents2 connection point
// fires NavigateComplete2 (the folder as a "file:" URL) on every navigation and OnQuit when
// the window closes; then every helper gets SetSite(null) and is released. The shell view
// answers GetWindow, Refresh and its selection as CF_HDROP.
//
// A click selects a row (Ctrl adds), a double click opens a folder, Backspace goes up.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "com/atlbase.h"
#include "com/browser_interfaces.h"
#include "filemanager/folder_window.h"

namespace filemanager {

inline constexpr const wchar_t* kBrowserHelperObjectsKey =
    L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Browser Helper Objects";

// "file:///home/a/My%20Files": UTF-8 bytes outside the unreserved set and "/" escaped.
std::wstring FileUrl(const std::wstring& path);

class BrowserSite;

class ExplorerWindow {
 public:
  ExplorerWindow();
  ~ExplorerWindow();
  ExplorerWindow(const ExplorerWindow&) = delete;
  ExplorerWindow& operator=(const ExplorerWindow&) = delete;

  // Makes the windows, gives the registered helpers the site and shows the folder. The
  // thread must have initialised COM as an apartment.
  bool Open(const std::wstring& folder, int width = 720, int height = 420, bool visible = true);
  // Shows another folder and fires NavigateComplete2.
  void Navigate(const std::wstring& folder);
  // OnQuit, SetSite(null) on every helper, then the windows end. Runs once.
  void Close();
  bool IsOpen() const { return m_frame != nullptr; }

  // Destroys the shell view's windows and makes them anew (as a change of view does).
  void RecreateView();
  // Destroys the shell view's windows; the browser then has no active view.
  void DestroyView();
  // Selects rows by index (none: an empty selection), as clicks would.
  void SelectRows(const std::vector<int>& rows);

  HWND Frame() const { return m_frame; }
  HWND ViewHost() const { return m_viewHost; }
  HWND ShellView() const { return m_shellView; }
  HWND Items() const { return m_items; }
  const std::wstring& Folder() const { return m_view.Folder(); }
  std::vector<std::wstring> Selection() const { return m_view.SelectedPaths(); }
  size_t HelperCount() const { return m_helpers.size(); }
  int RefreshCount() const { return m_refreshes; }
  bool Maximized() const { return m_maximized; }
  IUnknown* Site() const;

  // The shell view's side (called by the site).
  void RefreshView();

 private:
  static LRESULT Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(HWND hwnd, int role, UINT msg, WPARAM wParam, LPARAM lParam);
  HWND MakeChild(const wchar_t* cls, HWND parent, int role);
  void MakeShellView();
  void LoadHelpers();
  void FillParent(HWND child);

  FolderView m_view;
  HWND m_frame = nullptr, m_viewHost = nullptr, m_shellView = nullptr, m_items = nullptr;
  BrowserSite* m_site = nullptr;  // one reference held
  std::vector<com::CComPtr<IObjectWithSite>> m_helpers;
  int m_refreshes = 0;
  bool m_maximized = false;
  bool m_closing = false;
};

// Shows the folder in a browser window with its helpers and runs the message loop until the
// window is closed; the exit code.
int RunExplorerWindow(const std::wstring& folder);

}  // namespace filemanager
