// "AR02" record files of the engine (out-upload list, copy cache, node page store): the
// client foundation's format, key and atomic writer serve both.
#pragma once
#include "foundation/hash.h"
#include "foundation/record_file.h"

namespace engine {
using ::Crc32;
using ::ReadArchiveFile;
using ::WriteArchiveFile;
}  // namespace engine
