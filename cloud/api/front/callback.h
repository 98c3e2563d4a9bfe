// The client callback codes that the interface, the views and the thumbnails send
// besides the engine's own (engine/client_api.h, which also sends the status and texts).
#pragma once
#include <cstdint>

#include "engine/client_api.h"

namespace skyapi {

enum FrontMessage : uint32_t {
  CLOUDMSG_VIEW_UPDATE = 200,
  CLOUDMSG_VIEW_DELETE = 201,
  CLOUDMSG_VIEW_DONE = 202,
  CLOUDMSG_CACHE_CLEAN = 302,
  CLOUDMSG_THUMB_READY = 401,
  CLOUDMSG_DISK_CHECK = 403,
  CLOUDMSG_IDLE = 404,
  CLOUDMSG_SHARE_CREATED = 703,
  CLOUDMSG_SHARE_CANCELLED = 704,
  CLOUDMSG_SHARE_PASSWORD = 705,
  CLOUDMSG_LINK_SENT = 706,
  CLOUDMSG_FILEOP_OK = 2000,
  CLOUDMSG_FILEOP_ERROR = 2001,
  CLOUDMSG_PLAY_URL = 5001,
  CLOUDMSG_DUP_RESULT = 5002,
  CLOUDMSG_DUP_PROGRESS = 5003,
  CLOUDMSG_SHARE_LIST = 5005,
};

}  // namespace skyapi
