/*
 * Forwards the name to the SetThreadName in the global namespace.
 */
#include "engine/thread.h"

#include "foundation/process_util.h"

namespace engine {

void NameCurrentThread(const char* name) { ::SetThreadName(name); }

}  // namespace engine
