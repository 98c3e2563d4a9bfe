// Reading a solid 7z payload on several threads. A folder of the archive coded with
// LZMA2 alone, whose stream resets its dictionary now and then (as a multi-threaded
// encoder writes it), falls into blocks that decode on their own: the chunk headers
// carry their sizes, so the blocks are found by a scan, decoded in parallel with
// liblzma's raw LZMA2 decoder, checked against every CRC the archive carries, and only
// then written. Archives of another shape are left to libarchive.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace setup {

// One entry written below the output folder (a file written in part counts too).
struct UnpackedItem {
  std::uint32_t index;
  std::wstring path;
  bool isFolder;
};

enum class ParallelUnpack {
  NotHandled,  // another shape of archive (or one block per folder): nothing was written
  Done,        // every entry written and every CRC matched
  Failed,      // damage (a CRC, a decoder error) or a refused entry; done lists what was written
};

// The archive's folders and the blocks in them that decode on their own; both 0 when the
// archive is not made only of LZMA2 folders (another coder or filter, a header this reader
// does not take, damage). Several blocks in a folder are decoded in parallel.
struct BlockCount {
  size_t folders = 0;
  size_t blocks = 0;
};
BlockCount CountIndependentBlocks(const void* data, size_t size);

// Extracts the archive as described above when at least one folder holds several blocks;
// NotHandled otherwise. The entries are checked as ExtractArchive checks them.
ParallelUnpack ExtractParallel(const void* data, size_t size, const std::wstring& outputFolder,
                               std::vector<UnpackedItem>& done);
// The same decode and checks, nothing written: Done when the archive would unpack, Failed
// on damage or a refused entry, NotHandled for an archive of another shape.
ParallelUnpack CheckParallel(const void* data, size_t size);

}  // namespace setup
