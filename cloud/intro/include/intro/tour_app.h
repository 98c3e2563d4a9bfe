// skyintro's program: the application object CVexaFunPreApp, the command line, the
// decision whether to show the tour, the message loop and the exit.
//
// Switches (whole arguments, any case): "/VexaPreview" records the preview flag (HKLM
// "SOFTWARE\VexaDesktop\safemon" "VexaPreview" = 1) and shows nothing; "/ForceRun", or no
// argument at all, shows the tour whatever the stored state; anything else shows it only
// when the data file's "FunPreRunState" differs from the stored HKCU
// "Software\VexaDesktop" "FunPreviewState" (or "FunPreForceRun" is "true"). Only one
// instance shows the tour (mutex "840F77CA-2872-4366-B665-ED3F37205588"); a second one
// brings the open tour forward and ends. The exit code is always 0.
#pragma once
#include <string>
#include <vector>

#include "intro/tour_data.h"
#include "intro/tour_window.h"

namespace intro {

inline constexpr const wchar_t* kTourMutexName = L"840F77CA-2872-4366-B665-ED3F37205588";
inline constexpr const wchar_t* kStateKey = L"Software\\VexaDesktop";
inline constexpr const wchar_t* kStateValue = L"FunPreviewState";
inline constexpr const wchar_t* kPreviewKey = L"SOFTWARE\\VexaDesktop\\safemon";
inline constexpr const wchar_t* kPreviewValue = L"VexaPreview";
// The stored state is read into 259 characters with the terminator: a longer one fails.
constexpr DWORD kStateCapacity = 259;

// The idle-aware loop: filters see every message first (last registered first).
class CMessageLoop {
 public:
  void AddMessageFilter(IMessageFilter* filter) { filters_.push_back(filter); }
  void RemoveMessageFilter(IMessageFilter* filter);
  int Run();
  // Offers one message to the filters, then translates and dispatches it when none took it.
  void Process(MSG* msg);

 private:
  std::vector<IMessageFilter*> filters_;
};

class CVexaFunPreApp {
 public:
  CVexaFunPreApp() = default;
  virtual ~CVexaFunPreApp() { Term(); }

  // args: the arguments after the program name.
  virtual int Run(const std::vector<std::wstring>& args);
  virtual void Term();

  bool DecideToRun(const std::vector<std::wstring>& args);
  bool ShouldRunTour(const std::wstring& state);

  UIConfigTables& UiTexts() { return ui_; }
  CVexaFunPreDlg& TourWindow() { return dialog_; }
  bool HoldsMutex() const { return mutex_ != nullptr; }
  // Runs the loop of a created tour window (step 7 of Run); for tests.
  int ShowAndLoop();
  // After the loop: destroys the tour window (what was still sent to it then fails).
  void EndTour();

 private:
  UIConfigTables ui_;
  HANDLE mutex_ = nullptr;
  CVexaFunPreDlg dialog_;
  int result_ = 0;
  ULONG_PTR gdiplusToken_ = 0;
};

// The one application object of the program.
CVexaFunPreApp& TheApp();

// The program entry after the command line is in wide text; always 0.
int RunSkyintro(const std::vector<std::wstring>& args);

}  // namespace intro
