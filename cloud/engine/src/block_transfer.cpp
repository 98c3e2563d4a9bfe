// The block work both engines' transfer tasks share (see block_transfer.h).
#include "engine/block_transfer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <memory>
#include <vector>

#include "engine/aes.h"
#include "engine/file_system.h"
#include "win/error.h"
#include "win/file.h"
#include "win/text.h"
#include "win/time.h"

namespace engine {

// ================================================================ reading in blocks

uint64_t ScanBlocks(HANDLE file, unsigned char* buffer, const ScanHooks& hooks, bool* stopped, uint64_t startOffset) {
  if (stopped) *stopped = false;
  uint64_t offset = startOffset;
  uint32_t index = 0;
  for (;;) {
    if (hooks.stop && hooks.stop()) {
      if (stopped) *stopped = true;
      break;
    }
    DWORD got = 0;
    if (!ReadFile(file, buffer, kBlockSize, &got, nullptr) || got == 0) break;
    BlockPiece piece;
    piece.index = ++index;
    piece.hash = HashBuffer(buffer, got, kHashSha1);
    piece.size = got;
    piece.offset = offset;
    if (hooks.piece) hooks.piece(piece, buffer);
    offset += got;
  }
  return offset - startOffset;
}

void ContentHasher::Add(const std::wstring& blockHash) { joined_ += win::WideToUtf8(blockHash); }

std::wstring ContentHasher::Finish() const { return HashBuffer(joined_.data(), joined_.size(), kHashSha1); }

std::wstring HashBlocks(HANDLE file, uint64_t expectedSize, unsigned char* buffer, const ScanHooks& hooks) {
  LARGE_INTEGER zero{};
  if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN)) return std::wstring();
  ContentHasher content;
  ScanHooks pass = hooks;
  pass.piece = [&](const BlockPiece& piece, const unsigned char* bytes) {
    content.Add(piece.hash);
    if (hooks.piece) hooks.piece(piece, bytes);
  };
  bool stopped = false;
  const uint64_t read = ScanBlocks(file, buffer, pass, &stopped);
  if (stopped || read != expectedSize) return std::wstring();
  return content.Finish();
}

std::string BlockListDocument(const std::vector<BlockPiece>& blocks) {
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?><request totalblock=\"" +
                     std::to_string(static_cast<uint32_t>(blocks.size())) + "\">";
  for (const BlockPiece& b : blocks)
    text += "<block_info bidx=\"" + std::to_string(b.index) + "\" bsize=\"" + std::to_string(b.size) +
            "\" boffset=\"" + std::to_string(b.offset) + "\" bhash=\"" + win::WideToUtf8(b.hash) + "\"/>";
  return text + "</request>";
}

// ================================================================ compression

std::wstring LowerExtension(const std::wstring& path) {
  const size_t sep = path.find_last_of(L"\\/");
  const size_t dot = path.rfind(L'.');
  if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep)) return std::wstring();
  std::wstring ext = path.substr(dot);
  for (wchar_t& c : ext) c = static_cast<wchar_t>(std::towlower(c));
  return ext;
}

uint32_t SampleSlices(uint32_t length, int minRate) {
  // A block's rate is a whole percent rounded down, so it reaches minRate only when it saves
  // more than (99 - minRate) percent of its bytes. A run of bytes that does so on its own is
  // at least that long (it cannot shrink below nothing), and it holds a whole slice when the
  // slices' starts are at most its length less a slice apart.
  const uint64_t run = static_cast<uint64_t>(length) * static_cast<uint64_t>(99 - std::clamp(minRate, 0, 99)) / 100;
  if (length < kSampleSlice * 2 || run <= kSampleSlice) return 0;
  const uint64_t apart = run - kSampleSlice;
  const uint64_t slices = (length - kSampleSlice + apart - 1) / apart + 1;
  if (slices * kSampleSlice * 2 > length) return 0;
  return static_cast<uint32_t>(slices);
}

namespace {

// c * log2(c) for every count a slice's byte value can have.
const std::array<float, kSampleSlice + 1>& CountBits() {
  static const std::array<float, kSampleSlice + 1> table = [] {
    std::array<float, kSampleSlice + 1> t{};
    for (uint32_t c = 1; c <= kSampleSlice; ++c) t[c] = static_cast<float>(c * std::log2(static_cast<double>(c)));
    return t;
  }();
  return table;
}

// The bits a byte of the slice's values carry (their entropy over the slice).
double SliceBits(const unsigned char* slice) {
  // Four tables, so that equal bytes in a row do not wait on each other's count.
  uint16_t counts[4][256] = {};
  for (uint32_t at = 0; at < kSampleSlice; at += 4) {
    ++counts[0][slice[at]];
    ++counts[1][slice[at + 1]];
    ++counts[2][slice[at + 2]];
    ++counts[3][slice[at + 3]];
  }
  const auto& bits = CountBits();
  double sum = 0;
  for (int value = 0; value < 256; ++value)
    sum += bits[counts[0][value] + counts[1][value] + counts[2][value] + counts[3][value]];
  return std::log2(static_cast<double>(kSampleSlice)) - sum / kSampleSlice;
}

// True when kSliceRepeatPercent of the slice's bytes or more repeat earlier ones of it: the
// last place of each 4-byte sequence (by a hash of it) is kept, and every fourth place looks
// for its sequence there, so a repeat of more than a few bytes is found within its first four.
bool SliceRepeats(const unsigned char* slice) {
  constexpr uint32_t kHashBits = 10;
  constexpr uint32_t kLongestMatch = 258;
  uint16_t last[1u << kHashBits] = {};  // place + 1, 0 = none
  constexpr uint32_t kEnough = kSampleSlice * kSliceRepeatPercent / 100;
  uint32_t repeated = 0;
  for (uint32_t i = 0; i + 4 <= kSampleSlice;) {
    uint32_t word;
    std::memcpy(&word, slice + i, 4);
    const uint32_t hashed = (word * 2654435761u) >> (32 - kHashBits);
    const uint32_t seen = last[hashed];
    if ((i & 3) == 0 && seen != 0) {
      uint32_t earlier;
      std::memcpy(&earlier, slice + seen - 1, 4);
      if (earlier == word) {
        uint32_t match = 4;
        while (i + match < kSampleSlice && match < kLongestMatch && slice[seen - 1 + match] == slice[i + match]) ++match;
        repeated += match;
        if (repeated >= kEnough) return true;
        i += match;
        continue;
      }
    }
    last[hashed] = static_cast<uint16_t>(i + 1);
    ++i;
  }
  return false;
}

// True when a piece of kSliceRepeatPercent of the slice or more is a copy of bytes that
// come before it in the block, no farther back than deflate looks. Every place of the slice
// is kept by its 4-byte sequence, and every kCopyStride-th place of the block before it looks
// itself up there: a copy of kCopyStride + 3 bytes or more meets one of those places.
bool SliceCopiedFromBefore(const unsigned char* block, uint64_t at) {
  constexpr uint32_t kHashBits = 11;
  constexpr uint32_t kCopyStride = 32;
  constexpr uint64_t kFarthest = 32768 - 262;  // deflate's farthest match
  constexpr uint32_t kEnough = kSampleSlice * kSliceRepeatPercent / 100;
  if (at < 4) return false;
  const unsigned char* slice = block + at;
  uint16_t places[1u << kHashBits] = {};  // place + 1, 0 = none
  auto hashOf = [](uint32_t word) { return (word * 2654435761u) >> (32 - kHashBits); };
  for (uint32_t i = 0; i + 4 <= kSampleSlice; ++i) {
    uint32_t word;
    std::memcpy(&word, slice + i, 4);
    places[hashOf(word)] = static_cast<uint16_t>(i + 1);
  }
  const uint64_t first = at > kFarthest ? at - kFarthest : 0;
  for (uint64_t p = first; p < at; p += kCopyStride) {
    uint32_t word;
    std::memcpy(&word, block + p, 4);
    const uint32_t place = places[hashOf(word)];
    if (place == 0) continue;
    const uint32_t q = place - 1;
    uint32_t earlier;
    std::memcpy(&earlier, slice + q, 4);
    if (earlier != word || at + q - p > kFarthest) continue;
    // The copy around the meeting place, within the slice.
    uint32_t forward = 4;
    while (q + forward < kSampleSlice && block[p + forward] == slice[q + forward]) ++forward;
    uint32_t back = 0;
    while (back < q && back < p && block[p - back - 1] == slice[q - back - 1]) ++back;
    if (forward + back >= kEnough) return true;
  }
  return false;
}

}  // namespace

bool BlockMayShrink(const unsigned char* source, uint32_t length, int minRate, int& ratio) {
  ratio = 100;
  const uint32_t slices = SampleSlices(length, minRate);
  if (slices == 0) return true;
  double bits = 0;
  bool shrinks = false;
  for (uint32_t i = 0; i < slices; ++i) {
    const unsigned char* slice = source + static_cast<uint64_t>(length - kSampleSlice) * i / (slices - 1);
    const double sliceBits = SliceBits(slice);
    bits += sliceBits;
    if (!shrinks) shrinks = sliceBits < kSliceEntropyBits || SliceRepeats(slice) || SliceCopiedFromBefore(source, slice - source);
  }
  ratio = static_cast<int>(bits / slices * 100 / 8);
  return shrinks;
}

bool CompressIfWorth(const CompressionRule& rule, bool& noCompression, const unsigned char* source, uint32_t length,
                     unsigned char* target, uint32_t& targetLength, const std::wstring& serverPath,
                     std::wstring& ratioText) {
  const int level = std::clamp(rule.level, 0, 9);
  if (noCompression || level == 0 || length == 0 || length < static_cast<uint32_t>(std::max(rule.minSize, 0)) ||
      length > rule.maxSize)
    return false;
  noCompression = true;
  const std::wstring ext = LowerExtension(serverPath);
  if (!ext.empty() && rule.blacklist.find(ext + L"|") != std::wstring::npos) return false;
  const uLong bound = compressBound(length);
  if (bound == 0 || bound > targetLength) return false;
  const uint32_t begin = GetTickCount();
  // A large block whose sample does not shrink ends as a failed trial ends, without deflating
  // it whole; any other block goes through the whole trial, so what is sent whenever it runs
  // is unchanged.
  if (int spread = 0; length >= kSampledBlock && !BlockMayShrink(source, length, rule.minRate, spread)) {
    wchar_t text[64];
    std::swprintf(text, 64, L"rate:%d%% %dms", spread, static_cast<int>(GetTickCount() - begin));
    ratioText = text;
    return false;
  }
  uLongf out = targetLength;
  if (compress2(target, &out, source, length, level) != Z_OK || out == 0) return false;
  const int ratio = static_cast<int>(static_cast<uint64_t>(out) * 100 / length);
  wchar_t text[64];
  std::swprintf(text, 64, L"rate:%d%% %dms", ratio, static_cast<int>(GetTickCount() - begin));
  ratioText = text;
  if (ratio > rule.minRate) return false;
  targetLength = static_cast<uint32_t>(out);
  noCompression = false;
  return true;
}

unsigned char* UploadReadBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kUploadBufferSize]);
  return buffer.get();
}

unsigned char* UploadZipBuffer() {
  thread_local std::unique_ptr<unsigned char[]> buffer(new unsigned char[kUploadBufferSize]);
  return buffer.get();
}

// ================================================================ decoding

bool SameDigest(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

namespace {
// Room for a whole block plus what deflate may add at worst.
constexpr uint32_t kInflateBuffer = kBlockSize + 64;
}  // namespace

DecodedBlock DecodeBlock(const BlockCoding& coding, const unsigned char* body, uint32_t length, uint32_t blockSize,
                         const std::wstring& hash, BlockScratch& scratch) {
  DecodedBlock out;
  const unsigned char* data = body;
  if (length != 0 && body && coding.encrypted) {
    if (scratch.plain.size() < static_cast<size_t>(length) + 64) scratch.plain.resize(static_cast<size_t>(length) + 64);
    int result = CAesCipher::kErrNoKey;
    if (coding.key.size() >= 32 && coding.iv.size() >= 16) {
      CAesCipher cipher;
      result = cipher.Init(CAesCipher::kCbc, CAesCipher::kDecrypt, reinterpret_cast<const unsigned char*>(coding.key.data()),
                           CAesCipher::kKey256, reinterpret_cast<const unsigned char*>(coding.iv.data()));
      if (result == 0) result = cipher.PadDecrypt(body, static_cast<int>(length), scratch.plain.data());
    }
    out.decryptResult = result;
    if (result >= 0) {
      data = scratch.plain.data();
      length = static_cast<uint32_t>(result);
    }
  }
  if (coding.compressed && blockSize > 1024 && data) {
    scratch.inflated.resize(kInflateBuffer);
    uLongf inflated = kInflateBuffer;
    const int z = uncompress(scratch.inflated.data(), &inflated, data, length);
    if (z != Z_OK) {
      out.inflateResult = z;
    } else {
      data = scratch.inflated.data();
      length = static_cast<uint32_t>(inflated);
    }
  }
  out.receivedLength = length;
  if (length > blockSize) length = blockSize;
  out.data = data;
  out.length = length;
  out.hashOk = data != nullptr && SameDigest(HashBuffer(data, length, kHashSha1), hash);
  return out;
}

// ================================================================ blocks on the disk

void LocalBlockCache::Add(const std::wstring& hash, uint32_t blockSize, uint64_t offset, const std::wstring& filePath,
                          const std::wstring& tempPath) {
  if (blockSize != kBlockSize) return;
  blocks_.emplace(hash, BlockLocation{offset, filePath, tempPath});
}

bool LocalBlockCache::Find(const std::wstring& hash, std::wstring& path, uint64_t& offset) const {
  auto it = blocks_.find(hash);
  if (it == blocks_.end()) return false;
  offset = it->second.offset;
  if (PathExists(it->second.filePath)) {
    path = it->second.filePath;
    return true;
  }
  if (PathExists(it->second.tempPath)) {
    path = it->second.tempPath;
    return true;
  }
  return false;
}

// ================================================================ the final move

MoveOutcome MoveIntoPlace(const std::wstring& tempPath, const std::wstring& target, const MovePolicy& policy) {
  MoveOutcome outcome = kMoveBusy;
  for (int attempt = 0; attempt < policy.attempts; ++attempt) {
    if (MovePath(tempPath, target)) return kMoved;
    const DWORD error = GetLastError();
    if (policy.failed) policy.failed(error);
    outcome = error == ERROR_PATH_NOT_FOUND ? kMoveNoFolder : error == ERROR_FILE_NOT_FOUND ? kMoveNoSource : kMoveBusy;
    if (policy.stop && policy.stop()) return outcome;
    if (error == ERROR_NOT_SAME_DEVICE) {
      if (!CopyFileW(tempPath.c_str(), target.c_str(), FALSE)) return kMoveBusy;
      RemoveFile(tempPath);
      return kMoved;
    }
    if (policy.wait)
      policy.wait(policy.waitMs);
    else
      Sleep(policy.waitMs);
  }
  return outcome;
}

}  // namespace engine
