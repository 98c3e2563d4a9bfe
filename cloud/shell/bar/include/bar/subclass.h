// Window subclassing by id: procedures stacked on a window of this process, each reached
// before the window's own procedure and passing messages on with DefSubclassProc. The last
// procedure removed (or the window's end) gives the window its own procedure back.
#pragma once
#include "win/user.h"

namespace bar {

using SUBCLASSPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM, UINT_PTR id, DWORD_PTR refData);

BOOL SetWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id, DWORD_PTR refData);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);
// Called from a subclass procedure: hands the message to the next procedure down.
LRESULT DefSubclassProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
// Whether the procedure with that id sits on the window.
bool HasWindowSubclass(HWND window, SUBCLASSPROC proc, UINT_PTR id);

}  // namespace bar
