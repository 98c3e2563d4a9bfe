// The client callback codes that the interface, the views and the thumbnails send
// besides the engine's own (engine/client_api.h, which also sends the status and texts;
// the move and copy results 2000 and 2001 are in parts/change_replies.h).
#pragma once
#include <cstdint>

#include "skyapi/client_api.h"

namespace skyapi {

enum FrontMessage : uint32_t {
  CLOUDMSG_VIEW_UPDATE = 200,
  CLOUDMSG_VIEW_DELETE = 201,
  CLOUDMSG_VIEW_DONE = 202,
  CLOUDMSG_CACHE_CLEAN = 302,
  CLOUDMSG_THUMB_READY = 401,
  CLOUDMSG_DISK_CHECK = 403,
  CLOUDMSG_IDLE = 404,
  CLOUDMSG_DUP_RESULT = 5002,
  CLOUDMSG_DUP_PROGRESS = 5003,
};

}  // namespace skyapi
