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
