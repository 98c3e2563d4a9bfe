// Module-wide operations of skybar that its bar, band, top band and menu share.
#pragma once
#include <string>

#include "win/types.h"

namespace bar {

// The file manager host lays its windows out as the later systems do (frame, tab, view
// host, shell view, item window), so the later-system paths are the ones taken.
bool IsVistaOrLater();
bool IsWindowsXP();

// Lets a message through the window-message filter of a higher-integrity process. Nothing
// to do here: only the user's own processes reach a window (the bus's private folder), so
// it answers 0 as on systems without the filter.
BOOL AllowMessageThroughFilter(UINT message);

// [global] explorer_bar of the older client's "VexaCloudWin/config.ini" (default 1); 0 turns
// the docking off while the bar object still attaches.
bool IsExplorerBarEnabled();

// Text equality without regard to letter case (class names, locations, program names).
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

// True for the web browser's program ("iexplore.exe", letter case aside), in which the
// module hands out no classes.
bool IsWebBrowserProgram(const std::wstring& programPath);

// Sends every bar window (top-level windows of the bars' class, any letter case) the close
// code 33774 without data, 500 ms each, in enumeration order; the number of windows sent to.
int CloseEveryBarWindow();

}  // namespace bar
