// Digests of the engine: MD5 for request signatures and the journal's path digest, SHA-1
// for transfer blocks and file contents (the client foundation's CHash). Hexadecimal texts
// are lower-case.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/hash.h"

namespace engine {

using ::CHash;

// Transfer block size.
constexpr uint32_t kBlockSize = 524288;

enum HashKind : int { kHashMd5 = 0, kHashSha1 = 1 };

std::wstring HashToHex(const void* bytes, size_t count);
std::wstring HashBuffer(const void* data, size_t length, int kind);
// SHA-1 over the concatenated SHA-1 texts of the file's 512 KiB blocks; "" when the file
// cannot be opened or its size changes while it is read.
std::wstring HashFileBlocks(const std::wstring& path);

}  // namespace engine
