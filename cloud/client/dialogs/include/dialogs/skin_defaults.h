// Process-wide start-up pieces of the dialogs: the drawing library's start and end, and
// the skin defaults pushed into the framework when the skin is loaded, after each login
// and after the user picks another skin.
#pragma once
#include "win/types.h"

// Starts the drawing library once for the process; answers 1.
int StartupGdiplus();
// Ends what StartupGdiplus started; answers 1.
int ShutdownGdiplus();
// The framework's default check-box, radio-box and combo-box images from the skin
// ("checkbox.png", "radiobox.png", "combo_box.png"), each only when the skin has it.
void ApplyControlSkinDefaults();
// The look of the framework's message boxes from the skin (frame, icon, close button,
// the two buttons and their text styles, title and body styles), then every open box
// takes it again.
void ApplyMessageBoxSkinDefaults();
