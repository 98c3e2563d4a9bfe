// The UI-thread services the framework needs of the application object until the
// application shell exists: the program calls InitUIApplication once on the thread
// that owns its windows, before it creates any.
#pragma once
#include "win/types.h"

// Records the calling thread as the UI thread and the module UI resources and
// strings come from.
void InitUIApplication(HINSTANCE instance);
// Runs the calling thread's message loop (keyboard pre-translation first) until
// WM_QUIT; answers the quit code.
int RunUIMessageLoop();
// Handles every message already queued for the calling thread, pre-translation first.
void PumpUIMessages();
