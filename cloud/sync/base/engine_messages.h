// The engine thread's message numbers: what the interface, the request sender and the
// engine's own helpers post to the engine thread.
#pragma once
#include "win/types.h"

namespace skysync {

// Engine thread messages (their handling belongs to the engine thread).
enum SyncMessage : UINT {
  SYNCMSG_COMMAND_DONE = 9235,
  SYNCMSG_REPLY = 9236,
  SYNCMSG_USER_REQUEST = 9241,
  SYNCMSG_SELECT_SYNC = 9248,
  SYNCMSG_NODE_LIST = 9249,
  SYNCMSG_HTTPS_TEST = 9251,
  SYNCMSG_FAST_UPLOAD = 9252,
  SYNCMSG_TASK_LIST = 9253,
  SYNCMSG_FINISH_COUNT = 9254,
  SYNCMSG_FAST_DOWN = 9255,
  SYNCMSG_DB_REBUILD = 9256,
  SYNCMSG_VERSION_REPLY = 9257,
};

}  // namespace skysync
