// The engine's error report as the viewer's observers read it.
#pragma once
#include <cstdint>

#include "binding/view_handler.h"

namespace viewer_detail {

// The engine state of a status record that reports an error; the error's kind, code, text
// and (for a file's failure) the file in the detail text come with it.
inline constexpr uint32_t kEngineErrorState = 7;

// A status record (callback code 100) in the error state.
inline bool IsEngineErrorReport(uint32_t code, const desk::SyncStatusRecord& status) {
  return code == skyapi::CLOUDMSG_STATUS &&
         status.U32(desk::SyncStatusRecord::kDisplayStatus) == kEngineErrorState;
}

}  // namespace viewer_detail
