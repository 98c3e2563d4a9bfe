/*
 * Hashes buffers and files to hex text; a file's hash is the SHA-1 of its blocks' SHA-1 texts
 * joined in order, not of its bytes.
 */
#include "engine/hash.h"

#include <memory>

#include "engine/file_system.h"
#include "win/text.h"

namespace engine {

std::wstring HashToHex(const void* bytes, size_t count) {
  return BytesToHex(static_cast<const unsigned char*>(bytes), count).GetString();
}

std::wstring HashBuffer(const void* data, size_t length, int kind) {
  CHash hash(kind);
  hash.Update(data, length);
  return hash.FinalHex().GetString();
}

std::wstring HashFileBlocks(const std::wstring& path) {
  HANDLE file = CreateFileLongPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::wstring();
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kBlockSize]);
  std::string blockHashes;
  uint64_t total = 0;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.get(), kBlockSize, &got, nullptr) || got == 0) break;
    // The hex text is joined, not the raw digest, so the block size and the letter case of the
    // digits both affect the result.
    blockHashes += win::WideToUtf8(HashBuffer(buffer.get(), got, kHashSha1));
    total += got;
  }
  CloseHandle(file);
  // A read error ends the loop just as the end of the file does; comparing the total with the size
  // tells them apart. An empty file passes and gets the hash of empty input.
  if (total != static_cast<uint64_t>(size.QuadPart)) return std::wstring();
  return HashBuffer(blockHashes.data(), blockHashes.size(), kHashSha1);
}

}  // namespace engine
