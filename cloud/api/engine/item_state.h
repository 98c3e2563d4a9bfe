// The names of the status-cache states of an item, as the engine log writes them.
#pragma once
#include <cstdint>

namespace skyapi {

// "unknow", "ignore", "synced", "uping", "err", "downing", "pause", "checking", "wait up",
// "wait down", "not down" for states 0 to 10; "undefined" for any other.
const wchar_t* ItemStateName(uint32_t state);

}  // namespace skyapi
