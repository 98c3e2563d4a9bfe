// Input contexts: whether a window takes the desktop's input method.
//
// Every window starts with the process's default context, open. A window without a context
// (ImmAssociateContext with null), or whose context is closed (ImmSetOpenStatus FALSE),
// tells the input method framework (IBus, through Qt) that it takes no input method while
// it has the keyboard focus: its keys then reach it directly, with no composition. The
// framework's engine and its mode stay as the user set them: on this desktop an input
// method is switched per window by the toolkit, not by the program.
#pragma once
#include "win/user.h"

struct HIMC__;
using HIMC = HIMC__*;

// The context of a window (null when it has none); ImmReleaseContext gives it back.
HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC himc);
// Gives the window another context (null: none) and answers the one it had.
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
HIMC ImmCreateContext();
BOOL ImmDestroyContext(HIMC himc);  // not the default context
BOOL ImmGetOpenStatus(HIMC himc);
BOOL ImmSetOpenStatus(HIMC himc, BOOL open);

namespace win {
// Whether the window takes the input method: it has a context and the context is open.
bool TakesInputMethod(HWND hwnd);
}  // namespace win
