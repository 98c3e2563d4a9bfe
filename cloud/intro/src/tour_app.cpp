// The application object, the run decision and the program entry.
#include "intro/tour_app.h"

#include <algorithm>

#include "com/objbase.h"
#include "intro/paths.h"
#include "win/error.h"
#include "win/file.h"
#include "win/gdiplus.h"
#include "win/registry.h"
#include "win/remote.h"
#include "win/sync.h"
#include "win/window.h"

namespace intro {

namespace {

bool HasSwitch(const std::vector<std::wstring>& args, const wchar_t* name) {
  return std::any_of(args.begin(), args.end(), [&](const std::wstring& a) { return EqualNoCase(a, name); });
}

void DeletePreviewFlag() { SHDeleteValueW(HKEY_LOCAL_MACHINE, kPreviewKey, kPreviewValue); }

}  // namespace

// ---- the message loop ---------------------------------------------------------------------

void CMessageLoop::RemoveMessageFilter(IMessageFilter* filter) {
  filters_.erase(std::remove(filters_.begin(), filters_.end(), filter), filters_.end());
}

void CMessageLoop::Process(MSG* msg) {
  // Filters are asked from the back of the list, and the first one to return true keeps the
  // message from being translated and dispatched.
  for (auto it = filters_.rbegin(); it != filters_.rend(); ++it)
    if ((*it)->PreTranslateMessage(msg)) return;
  TranslateMessage(msg);
  DispatchMessageW(msg);
}

int CMessageLoop::Run() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == -1) continue;
    if (got == 0) break;
    Process(&msg);
  }
  return static_cast<int>(msg.wParam);
}

// ---- the application ----------------------------------------------------------------------

CVexaFunPreApp& TheApp() {
  static CVexaFunPreApp app;
  return app;
}

bool CVexaFunPreApp::ShouldRunTour(const std::wstring& state) {
  std::wstring force;
  ui_.GetText(L"FunPreForceRun", &force);
  if (EqualNoCase(TrimText(force), L"true")) return true;
  std::vector<wchar_t> buffer(kStateCapacity, L'\0');
  DWORD type = 0, size = kStateCapacity * sizeof(wchar_t);
  const LSTATUS status = SHGetValueW(HKEY_CURRENT_USER, kStateKey, kStateValue, &type, buffer.data(), &size);
  // A missing value is no error: the buffer stays all zeros and compares as an empty state. Other
  // failures, such as a value too long for the buffer, mean no tour.
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return false;
  buffer.back() = L'\0';
  // With 1 stored, state 2 starts the tour and state 1 does not.
  return !EqualNoCase(state, std::wstring(buffer.data()));
}

bool CVexaFunPreApp::DecideToRun(const std::vector<std::wstring>& args) {
  // Handled before the mutex, so the flag can be set while a tour is open; a later run that shows
  // the tour deletes it.
  if (HasSwitch(args, L"/VexaPreview")) {
    const DWORD one = 1;
    SHSetValueW(HKEY_LOCAL_MACHINE, kPreviewKey, kPreviewValue, REG_DWORD, &one, sizeof(one));
    return false;
  }
  // Cleared first, so that the test below can't take an older error code for one from
  // CreateMutexW.
  SetLastError(ERROR_SUCCESS);
  mutex_ = CreateMutexW(nullptr, TRUE, kTourMutexName);
  if (mutex_ != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
    if (HWND open = FindWindowW(kTourWindowClass, nullptr)) {
      ShowWindow(open, SW_RESTORE);
      SetForegroundWindow(open);
    }
    return false;
  }
  // This path runs the tour without reading or writing the stored state, so a forced run doesn't
  // use up the state's own run.
  if (args.empty() || HasSwitch(args, L"/ForceRun")) {
    DeletePreviewFlag();
    return true;
  }
  std::wstring state;
  ui_.GetText(L"FunPreRunState", &state);
  if (!ShouldRunTour(state)) return false;
  // Stored before the window is shown, so a tour cut short still counts as shown for this state.
  // The size is in bytes and includes the closing NUL.
  SHSetValueW(HKEY_CURRENT_USER, kStateKey, kStateValue, REG_SZ, state.c_str(),
              static_cast<DWORD>((state.size() + 1) * sizeof(wchar_t)));
  DeletePreviewFlag();
  return true;
}

int CVexaFunPreApp::ShowAndLoop() {
  CMessageLoop loop;
  result_ = 1;
  ShowWindow(dialog_.hwnd(), SW_SHOW);
  loop.AddMessageFilter(&dialog_);
  loop.Run();
  loop.RemoveMessageFilter(&dialog_);
  EndTour();
  return result_;
}

void CVexaFunPreApp::EndTour() {
  // Messages that other threads or programs sent to the tour while the loop was ending fail
  // as the window goes, so their senders do not wait out their time-outs.
  dialog_.DestroyWin();
}

int CVexaFunPreApp::Run(const std::vector<std::wstring>& args) {
  Gdiplus::GdiplusStartupInput input;
  Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
  UsePackagePictures();
  const std::wstring dataFile = DataFilePath();
  // Early returns leave GDI+ running, and further down the mutex open as well; RunSkyintro calls
  // Term after Run, which releases both.
  if (dataFile.empty() || GetFileAttributesW(dataFile.c_str()) == INVALID_FILE_ATTRIBUTES) return 0;
  ui_.Load(dataFile, L"FunPre");
  if (!DecideToRun(args)) return 0;
  if (dialog_.Create() == nullptr) return 0;
  return ShowAndLoop();
}

void CVexaFunPreApp::Term() {
  if (gdiplusToken_ != 0) Gdiplus::GdiplusShutdown(gdiplusToken_);
  // Cleared so that a second call doesn't shut GDI+ down again; the mutex handle below is treated
  // the same way.
  gdiplusToken_ = 0;
  if (mutex_ != nullptr) CloseHandle(mutex_);
  mutex_ = nullptr;
}

int RunSkyintro(const std::vector<std::wstring>& args) {
  CoInitialize(nullptr);
  win::EnsureGui();
  InitCommonControls();
  RegisterTourWindowClass();
  // Other processes (skydesk's WM_CLOSE, a second instance) find the tour by its class.
  win::StartMessageBus();
  if (!ProgramFolder().empty()) {
    TheApp().Run(args);
    TheApp().Term();
  }
  CoUninitialize();
  // The result is 0 whether or not the tour was shown; what Run returns is not passed on.
  return 0;
}

}  // namespace intro
