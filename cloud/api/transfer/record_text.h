// skyapi's record text helpers are the engines' shared ones (engine/record_text.h).
#pragma once
#include "engine/record_text.h"

namespace skyapi {
using engine::FormatText;
using engine::ReadRecordPayload;
using engine::ReadTextRecord;
using engine::SplitFields;
using engine::WriteTextRecord;
}  // namespace skyapi
