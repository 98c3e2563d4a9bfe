// The block work that skyapi's and skysync's transfer tasks share: reading a file in 512 KiB
// blocks with their SHA-1 digests and the content hash, the block list document of an upload
// request, the compression rule of outgoing blocks, the decoding of a downloaded block
// (decryption, inflation, digest check), the registry of blocks already on the local disk,
// and the final move of a finished temporary file onto its target. What the two engines do
// differently (limits, log lines, error numbers, what a block is recorded in) stays with the
// callers: these pieces take it as parameters or hand back values for it.
//
// Example: a download scans its temporary file with ScanBlocks, marks the blocks whose index
// and digest match, asks LocalBlockCache for full blocks other files hold, fetches the rest,
// passes each reply body through DecodeBlock and writes the bytes it returns; once every block
// is there, MoveIntoPlace puts the file where it belongs.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/hash.h"
#include "win/types.h"

namespace engine {

// ---------------------------------------------------------------- reading in blocks

// A piece of a file as a block scan read it: index from 1, the SHA-1 digest in lower-case
// hex, the byte count and the offset.
struct BlockPiece {
  uint32_t index = 0;
  std::wstring hash;
  uint32_t size = 0;
  uint64_t offset = 0;
};

struct ScanHooks {
  // Asked before every read: true ends the scan there.
  std::function<bool()> stop;
  // Every piece read, with its bytes (valid during the call only).
  std::function<void(const BlockPiece&, const unsigned char* bytes)> piece;
};

// Reads the file from its current position in pieces of kBlockSize bytes until the end, a
// read error or the stop hook; `buffer` holds kBlockSize bytes. The offset of the first piece
// is `startOffset`. Returns the bytes read; `stopped` tells whether the stop hook ended it.
uint64_t ScanBlocks(HANDLE file, unsigned char* buffer, const ScanHooks& hooks, bool* stopped = nullptr,
                    uint64_t startOffset = 0);

// The content hash of a file: SHA-1 over the lower-case hex digests of its blocks, joined in
// order as 8-bit text. A file of no bytes has the digest of no bytes.
class ContentHasher {
 public:
  void Add(const std::wstring& blockHash);
  std::wstring Finish() const;

 private:
  std::string joined_;
};

// Hashes the whole file from its start: every block goes to the piece hook, and the content
// hash comes back; "" when the bytes read differ from `expectedSize` (the file changed while
// it was read, a read failed, or the stop hook ended the pass).
std::wstring HashBlocks(HANDLE file, uint64_t expectedSize, unsigned char* buffer, const ScanHooks& hooks);

// The body of an upload request: the XML declaration, "<request totalblock=...>" and one
// "block_info" element per block, no line breaks, UTF-8.
std::string BlockListDocument(const std::vector<BlockPiece>& blocks);

// ---------------------------------------------------------------- compression of outgoing blocks

// The [sync] settings of compression.
struct CompressionRule {
  int level = 6;             // zlib level; below 0 counts as 0 (off), above 9 as 9
  std::wstring blacklist;    // "|"-separated lower-case extensions with their dots, e.g. "|.mp4|"
  int minRate = 85;          // compress only when the result is at most this percent of the input
  int minSize = 512;         // inputs below this many bytes go plain
  uint32_t maxSize = kBlockSize;  // inputs above this go plain
};

// The lower-case extension of the last path component with its dot; "" without one.
std::wstring LowerExtension(const std::wstring& path);

// Blocks of kSampledBlock bytes or more are sampled before a trial. BlockMayShrink looks at
// slices of kSampleSlice bytes, spread evenly from the block's first byte to its last, and is
// true when one of them shows what deflate gains from: byte values that carry less than
// kSliceEntropyBits bits each (random bytes carry some 7.8 over a slice), or a piece of
// kSliceRepeatPercent of its bytes or more repeating bytes before it, in the slice or in the
// block within deflate's window (random bytes repeat nowhere); it is also true when the rule
// leaves too little room for a sample (see SampleSlices). There are enough slices that any
// run of bytes long enough to bring the whole block to `minRate` percent on its own holds a
// whole slice. What the sample can miss is a block whose gain lies wholly in pieces that all
// fall between the slices, none of them long enough to reach the rate alone; such a block
// goes plain, which costs bytes on the wire, never the block's content (a plain block is
// always a correct one). `ratio` gets the percent the slices' byte values alone would take.
// The slices are looked at, not deflated: deflate gets through random bytes at some 50 MB/s,
// so deflating the slices would cost about as much as a look at every byte of the block did.
constexpr uint32_t kSampledBlock = 32768;
constexpr uint32_t kSampleSlice = 1024;
constexpr double kSliceEntropyBits = 7.5;
constexpr uint32_t kSliceRepeatPercent = 5;
// The slices a block of `length` bytes is sampled with under `minRate`; 0 when they would
// cover half of the block or more (then the whole trial decides).
uint32_t SampleSlices(uint32_t length, int minRate);
bool BlockMayShrink(const unsigned char* source, uint32_t length, int minRate, int& ratio);

// Compresses `length` bytes into `target` (room for `targetLength`) when the rule says it
// pays. `noCompression` is the task's flag: once set, nothing of the task is compressed. It is
// set by every attempt and cleared only by one that compresses well enough, so a black-listed
// extension, a zlib failure or a poor ratio turns compression off for the rest of the task.
// True: `targetLength` is the compressed length. `ratioText` gets "rate:%d%% %dms" once zlib ran.
bool CompressIfWorth(const CompressionRule& rule, bool& noCompression, const unsigned char* source, uint32_t length,
                     unsigned char* target, uint32_t& targetLength, const std::wstring& serverPath,
                     std::wstring& ratioText);

// The read and compression buffers of outgoing blocks (a block plus 1 KiB each), shared by
// every upload of the calling thread: a block is read, compressed and handed to the sender
// before the next one is read.
constexpr uint32_t kUploadBufferSize = kBlockSize + 1024;
unsigned char* UploadReadBuffer();
unsigned char* UploadZipBuffer();

// ---------------------------------------------------------------- decoding a downloaded block

struct BlockCoding {
  bool encrypted = false;  // the body is AES-256-CBC with the session's transfer key
  std::string key, iv;     // at least 32 and 16 bytes when encrypted
  bool compressed = false; // blocks above 1024 bytes come deflated
};

struct DecodedBlock {
  const unsigned char* data = nullptr;  // into the body or the scratch buffers
  uint32_t length = 0;
  bool hashOk = false;
  int decryptResult = 0;  // negative: decryption failed and the raw body was kept
  int inflateResult = 0;  // zlib's code when inflating failed (then the bytes were kept)
  uint32_t receivedLength = 0;  // after decryption and inflation, before cutting to size
};

// Reusable work buffers of DecodeBlock (one decode at a time per object).
struct BlockScratch {
  std::vector<unsigned char> plain, inflated;
};

// Decrypts and inflates a reply body as the coding says, cuts it to the block's size when it
// is longer and compares its SHA-1 digest with `hash` (ignoring case). Failed decryption or
// inflation keep the bytes as they were; a short body is hashed at its own length, so it
// fails unless its digest happens to match.
DecodedBlock DecodeBlock(const BlockCoding& coding, const unsigned char* body, uint32_t length, uint32_t blockSize,
                         const std::wstring& hash, BlockScratch& scratch);

// Equal hex digests, ignoring case.
bool SameDigest(const std::wstring& a, const std::wstring& b);

// ---------------------------------------------------------------- blocks already on the disk

struct BlockLocation {
  uint64_t offset = 0;
  std::wstring filePath;  // the completed file
  std::wstring tempPath;  // the temporary file the block was written into
};

// Where downloaded full blocks lie on the local disk, so that a block with the same hash is
// copied from there instead of being fetched again. One per engine, engine thread only.
class LocalBlockCache {
 public:
  // Records a block of exactly kBlockSize bytes; the first record of a hash stays.
  void Add(const std::wstring& hash, uint32_t blockSize, uint64_t offset, const std::wstring& filePath,
           const std::wstring& tempPath);
  // The completed file when it exists, else the temporary file when that exists; false when
  // the hash is unknown (outputs untouched) or neither file exists (offset set).
  bool Find(const std::wstring& hash, std::wstring& path, uint64_t& offset) const;
  void Clear() { blocks_.clear(); }
  size_t Size() const { return blocks_.size(); }

 private:
  std::map<std::wstring, BlockLocation> blocks_;
};

// ---------------------------------------------------------------- the final move

enum MoveOutcome : int {
  kMoved = 0,
  kMoveNoFolder = 1,  // the target's folder is missing (path not found)
  kMoveNoSource = 2,  // the temporary file is gone
  kMoveBusy = 3,      // the target is in use, or a copy across devices failed
};

struct MovePolicy {
  int attempts = 10;
  uint32_t waitMs = 1000;
  // Set: the move ends at its first failure.
  std::function<bool()> stop;
  // Every failed attempt, with the platform's error (for the caller's log line).
  std::function<void(DWORD error)> failed;
  // How a wait is spent (tests make it free); Sleep when empty.
  std::function<void(uint32_t ms)> wait;
};

// Moves the temporary file onto the target, replacing it; across devices it copies and
// deletes the temporary file (no further attempt). Between failed attempts it waits
// `waitMs`, also after the last one.
MoveOutcome MoveIntoPlace(const std::wstring& tempPath, const std::wstring& target, const MovePolicy& policy);

}  // namespace engine
