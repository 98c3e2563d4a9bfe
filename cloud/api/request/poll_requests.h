// The change-notification poll held open at the push server, and the plain version
// request that replaces it when the push route is off.
#pragma once
#include <cstdint>

#include "request/cmd_mgr.h"

namespace skyapi {

// Makes a new poll (releasing the held one) naming the tree version the engine holds; its
// sequence number, or 0 when no task could be made (the context stays held without one).
uint32_t RequestChangePoll(CmdMgr& mgr, uint32_t version);
uint32_t ReqGetVersion(CmdMgr& mgr);

}  // namespace skyapi
