// Thread base of the engine's long-lived workers (the client foundation's CMyThread: Start
// runs Run on a new thread that owns a message queue and a seeded random generator; Stop
// clears the running flag and waits) and the naming of threads for debuggers.
#pragma once
#include "foundation/thread.h"

namespace engine {

using ::CMyThread;

// Names the calling thread (the system keeps the first 15 characters).
void NameCurrentThread(const char* name);

}  // namespace engine
