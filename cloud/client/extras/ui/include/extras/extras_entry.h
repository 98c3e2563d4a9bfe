// How skydesk's main window opens the extra tools over the session's engine binding.
//
// - OnShowDuplicateCheck (WM_SHOW_DUPLICATE_CHECK, WM_USER+1100): shows the held duplicate
//   window without activating it when it is still a window; else, when the engine has
//   nothing left to transfer, makes a new one (the previous object is deleted) modeless
//   over the main window; else tells the user to wait through `tip`.
// - OpenSpeedTest: the speed test window, modal over the main window.
// - ShowFileTimeMachine: the page that describes the file time machine, modal over the
//   main window.
// - AddExtrasTileActions: the extra-functions panel's tiles whose targets live here.
//
// The search of chosen folders goes through the multi-folder picker (BindingDuplicateHost);
// the rows' "open location" goes through `links` (without `showInNetDisk` the duplicate
// window hides the rows' open-location entries).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "win/types.h"

class CUIConfig;
namespace desk {
class ZErozeimpl;
}

namespace extras {

constexpr UINT WM_SHOW_DUPLICATE_CHECK = 0x0400 + 1100;

using TipFunction = std::function<int(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style)>;

struct DuplicateAppLinks;
void OnShowDuplicateCheck(HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config, const TipFunction& tip,
                          const DuplicateAppLinks& links);
// Without the main window's links: no "open location".
void OnShowDuplicateCheck(HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config, const TipFunction& tip);
// Ends the held duplicate window (the session ends).
void CloseDuplicateCheck();
// The held duplicate window, or null.
class CCheckDuplicateFileDlg;
CCheckDuplicateFileDlg* HeldDuplicateCheck();
// Moves the local paths to the cloud recycle bin through the binding; the removed ones go
// to `removed`, the names of those the engine refused come back with its answers.
struct RecycleFailure {
  std::wstring name;
  int code = 0;
};
std::vector<RecycleFailure> RecycleThroughBinding(desk::ZErozeimpl& binding, const std::vector<std::wstring>& paths,
                                                  std::vector<std::wstring>* removed);

void OpenSpeedTest(HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config,
                   std::function<void(HWND)> registerStatusWindow, std::function<void(HWND)> unregisterStatusWindow);

void ShowFileTimeMachine(HWND mainWindow);

// Fills the actions of "BtnSpeedTest" (OpenSpeedTest), "BtnDuplicate" (posts
// WM_SHOW_DUPLICATE_CHECK to the main window), "BtnFileTimeMachine" (ShowFileTimeMachine)
// and, when a draw is given, "BtnLottery" (CLotteryDraw::Start). The binding, the settings
// and the draw must outlive the panel.
struct ExtendFunctionActions;
class CLotteryDraw;
void AddExtrasTileActions(ExtendFunctionActions& actions, HWND mainWindow, desk::ZErozeimpl& binding, CUIConfig& config,
                          std::function<void(HWND)> registerStatusWindow,
                          std::function<void(HWND)> unregisterStatusWindow, CLotteryDraw* lottery);

}  // namespace extras
