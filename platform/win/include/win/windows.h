// Umbrella header of the Windows stand-in.
#pragma once
#include "win/types.h"
#include "win/error.h"
#include "win/text.h"
#include "win/time.h"
#include "win/sync.h"
#include "win/message.h"
#include "win/file.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/folders.h"
#include "win/instance.h"
// Parts of the layer added as they are needed.
#if __has_include("win/crypt.h")
#include "win/crypt.h"
#endif
#if __has_include("win/process.h")
#include "win/process.h"
#endif
#if __has_include("win/module.h")
#include "win/module.h"
#endif
#if __has_include("win/shell.h")
#include "win/shell.h"
#endif
#if __has_include("win/pipe.h")
#include "win/pipe.h"
#endif
