// The last install step: the first-run tour's mark, the Run value when asked for, and
// skydesk started with the switches that tell it how it was installed.
#include "setup/helpers.h"
#include "setup/install_steps.h"

#include <cstdio>

#include "win/folders.h"
#include "win/process.h"
#include "win/profile.h"
#include "win/sync.h"

namespace setup {

void SetShowIntroFlag() {
  const std::wstring file = JoinPath(win::SpecialFolder(CSIDL_APPDATA), L"VexaCloudUI/uiconfig.ini");
  if (FileExists(file)) WritePrivateProfileStringW(L"setting", L"ShowIntro", L"1", file.c_str());
}

bool ShellExecAsUser(const std::wstring&, const std::wstring&, int) { return false; }

bool RunProgram(const std::wstring& commandLine) {
  HANDLE process = StartCommandLine(commandLine, 0);
  if (process == nullptr) return false;
  CloseHandle(process);
  return true;
}

bool FinishInstall(const CInstallSteps& steps, const InstallRun& run) {
  std::wstring p = L"\"" + steps.clientProgramPath + L"\"";
  const std::wstring q = p;
  std::wstring r;
  if (steps.tourSizesRecorded &&
      (GetFileSize64(JoinPath(steps.currentInstallFolder, L"skyintro.ui")) != steps.tourPictureSize ||
       GetFileSize64(JoinPath(steps.currentInstallFolder, L"skyintro.xml")) != steps.tourXmlSize))
    SetShowIntroFlag();
  bool start, runValue;
  if (!run.options.silent) {
    start = steps.openAfter;
    runValue = steps.startWithSystem;
  } else {
    runValue = false;
    start = run.options.runAfterSilent;
    if (start) {
      if (run.options.bakName) {
        // The installer's own switches follow as arguments of their own.
        p += L" " + run.commandLine;
        r = run.commandLine;
      } else if (steps.installState == kOlderInstalled || steps.installState == kSameInstalled) {
        p += L" /autostart";
        r += L" /autostart";
      }
    }
  }
  if (steps.lightEdition) {
    p += L" /renametip";
    r = L"/renametip";
  }
  const bool recorded = !runValue || WriteRunValue(steps);
  if (start && !HasDisplay()) {
    // The client is a desktop program: without a display it could only fail.
    std::fprintf(stderr, "Install: no display, so skydesk was not started; it starts at the next login or by hand.\n");
    start = false;
  }
  if (start && !ShellExecAsUser(q, r, 10)) RunProgram(p);
  return recorded;
}

}  // namespace setup
