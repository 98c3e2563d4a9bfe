#include "setup/parallel_7z.h"

#include <archive.h>
#include <archive_entry.h>
#include <lzma.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "entry_files.h"
#include "setup/helpers.h"
#include "win/file.h"
#include "win/folders.h"

namespace setup {
namespace {

// Property ids of the 7z header.
enum : std::uint8_t {
  kEnd = 0x00,
  kHeader = 0x01,
  kArchiveProperties = 0x02,
  kMainStreamsInfo = 0x04,
  kFilesInfo = 0x05,
  kPackInfo = 0x06,
  kUnpackInfo = 0x07,
  kSubStreamsInfo = 0x08,
  kSize = 0x09,
  kCrc = 0x0A,
  kFolder = 0x0B,
  kCodersUnpackSize = 0x0C,
  kNumUnpackStream = 0x0D,
  kEncodedHeader = 0x17,
};

constexpr std::uint8_t kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
constexpr size_t kStartHeaderSize = 32;
// The decoded folders are held in memory until they are checked; larger archives go to libarchive.
constexpr std::uint64_t kMostUnpacked = 1ull << 30;
constexpr std::uint64_t kMostHeader = 4ull << 20;

// A bounds-checked reader over header bytes; a read past the end clears ok.
struct HeaderReader {
  const std::uint8_t* at;
  const std::uint8_t* end;
  bool ok = true;

  std::uint8_t Byte() {
    if (at >= end) {
      ok = false;
      return 0;
    }
    return *at++;
  }
  // The header's variable-length number: the high bits of the first byte tell how many follow.
  std::uint64_t Number() {
    const std::uint8_t first = Byte();
    std::uint8_t mask = 0x80;
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
      if ((first & mask) == 0) return value + (static_cast<std::uint64_t>(first & (mask - 1)) << (8 * i));
      value |= static_cast<std::uint64_t>(Byte()) << (8 * i);
      mask >>= 1;
    }
    return value;
  }
  std::uint32_t Uint32() {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return value;
  }
  // A count that must not exceed what the remaining bytes can describe (each item takes a
  // byte at least, but for a last one whose size is implied).
  std::uint64_t Count(std::uint64_t most) {
    const std::uint64_t n = Number();
    if (n > most || n > static_cast<std::uint64_t>(end - at) + 1) ok = false;
    return ok ? n : 0;
  }
  void Skip(std::uint64_t n) {
    if (n > static_cast<std::uint64_t>(end - at)) {
      ok = false;
      at = end;
    } else {
      at += n;
    }
  }
};

struct Digest {
  bool defined = false;
  std::uint32_t crc = 0;
};

std::vector<Digest> ReadDigests(HeaderReader& r, size_t count) {
  std::vector<Digest> digests(count);
  const bool all = r.Byte() != 0;
  std::uint8_t bits = 0;
  for (size_t i = 0; i < count; ++i) {
    if (!all && i % 8 == 0) bits = r.Byte();
    digests[i].defined = all || (bits & (0x80 >> (i % 8))) != 0;
  }
  for (Digest& d : digests)
    if (d.defined) d.crc = r.Uint32();
  return digests;
}

const std::vector<std::uint8_t> kLzma2Id{0x21};
const std::vector<std::uint8_t> kLzmaId{0x03, 0x01, 0x01};
const std::vector<std::uint8_t> kX86Id{0x03, 0x03, 0x01, 0x03};  // the x86 branch converter

struct Folder {
  bool lzma2 = false;                 // LZMA2 alone, or LZMA2 under the x86 converter; one packed stream
  bool x86 = false;                   // the LZMA2 output goes through the x86 converter
  std::vector<std::uint8_t> coderId;  // of the folder's LZMA or LZMA2 coder
  std::vector<std::uint8_t> props;
  size_t packStreams = 0;
  size_t firstPackStream = 0;
  size_t mainOut = 0;  // the coder output that is the folder's content
  std::vector<std::uint64_t> unpackSizes;  // per coder output
  Digest crc;
  // Sub-streams (the files of the folder).
  size_t streams = 1;
  std::vector<std::uint64_t> streamSizes;
  std::vector<Digest> streamCrcs;
  std::uint64_t UnpackSize() const { return mainOut < unpackSizes.size() ? unpackSizes[mainOut] : 0; }
};

struct StreamsInfo {
  std::uint64_t packPos = 0;
  std::vector<std::uint64_t> packSizes;
  std::vector<Digest> packCrcs;
  std::vector<Folder> folders;
};

struct Coder {
  std::vector<std::uint8_t> id;
  std::vector<std::uint8_t> props;
  bool simple;  // one input, one output
};

bool ReadFolder(HeaderReader& r, Folder& folder) {
  const std::uint64_t count = r.Count(64);
  if (count == 0) return false;
  std::vector<Coder> coders;
  std::uint64_t totalIn = 0, totalOut = 0;
  for (std::uint64_t c = 0; c < count && r.ok; ++c) {
    const std::uint8_t flags = r.Byte();
    if (flags & 0x80) return false;  // alternative methods: not written by any encoder in use
    Coder coder{std::vector<std::uint8_t>(flags & 0x0F), {}, true};
    for (std::uint8_t& b : coder.id) b = r.Byte();
    std::uint64_t in = 1, out = 1;
    if (flags & 0x10) {
      in = r.Count(64);
      out = r.Count(64);
    }
    if (flags & 0x20) {
      coder.props.resize(r.Count(1 << 16));
      for (std::uint8_t& b : coder.props) b = r.Byte();
    }
    coder.simple = in == 1 && out == 1;
    totalIn += in;
    totalOut += out;
    coders.push_back(std::move(coder));
  }
  if (!r.ok || totalOut == 0 || totalIn < totalOut - 1) return false;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> binds;  // (coder input, coder output)
  for (std::uint64_t b = 0; b + 1 < totalOut; ++b) {
    const std::uint64_t in = r.Number();
    binds.emplace_back(in, r.Number());
  }
  folder.packStreams = static_cast<size_t>(totalIn - (totalOut - 1));
  if (folder.packStreams > 1)
    for (size_t k = 0; k < folder.packStreams; ++k) r.Number();
  folder.unpackSizes.resize(static_cast<size_t>(totalOut));
  if (!r.ok) return false;
  // The shapes read here: one simple coder; or LZMA2 feeding the x86 converter (either order).
  const bool simple = std::all_of(coders.begin(), coders.end(), [](const Coder& c) { return c.simple; });
  if (!simple || folder.packStreams != 1) return true;
  if (coders.size() == 1) {
    folder.coderId = coders[0].id;
    folder.props = coders[0].props;
    folder.lzma2 = folder.coderId == kLzma2Id && folder.props.size() == 1;
    folder.mainOut = 0;
  } else if (coders.size() == 2) {
    const size_t lzma = coders[0].id == kLzma2Id ? 0 : 1, x86 = 1 - lzma;
    if (coders[lzma].id == kLzma2Id && coders[lzma].props.size() == 1 && coders[x86].id == kX86Id &&
        coders[x86].props.empty() && binds[0].first == x86 && binds[0].second == lzma) {
      folder.coderId = coders[lzma].id;
      folder.props = coders[lzma].props;
      folder.lzma2 = folder.x86 = true;
      folder.mainOut = x86;
    }
  }
  return true;
}

bool ReadStreamsInfo(HeaderReader& r, StreamsInfo& info) {
  std::uint8_t id = r.Byte();
  if (id == kPackInfo) {
    info.packPos = r.Number();
    info.packSizes.resize(r.Count(1u << 24));
    for (id = r.Byte(); r.ok && id != kEnd; id = r.Byte()) {
      if (id == kSize) {
        for (std::uint64_t& s : info.packSizes) s = r.Number();
      } else if (id == kCrc) {
        info.packCrcs = ReadDigests(r, info.packSizes.size());
      } else {
        return false;
      }
    }
    id = r.Byte();
  }
  if (id == kUnpackInfo) {
    if (r.Byte() != kFolder) return false;
    info.folders.resize(r.Count(1u << 24));
    if (r.Byte() != 0) return false;  // folders kept elsewhere
    size_t pack = 0;
    for (Folder& f : info.folders) {
      if (!ReadFolder(r, f)) return false;
      f.firstPackStream = pack;
      pack += f.packStreams;
    }
    if (pack > info.packSizes.size() || r.Byte() != kCodersUnpackSize) return false;
    for (Folder& f : info.folders)
      for (std::uint64_t& s : f.unpackSizes) s = r.Number();
    for (id = r.Byte(); r.ok && id != kEnd; id = r.Byte()) {
      if (id != kCrc) return false;
      const std::vector<Digest> crcs = ReadDigests(r, info.folders.size());
      for (size_t k = 0; k < crcs.size(); ++k) info.folders[k].crc = crcs[k];
    }
    id = r.Byte();
  }
  bool subStreams = false;
  if (id == kSubStreamsInfo) {
    subStreams = true;
    id = r.Byte();
    if (id == kNumUnpackStream) {
      for (Folder& f : info.folders) f.streams = static_cast<size_t>(r.Count(1u << 24));
      id = r.Byte();
    }
    for (Folder& f : info.folders) {
      f.streamSizes.clear();
      if (f.streams == 0) continue;
      std::uint64_t sum = 0;
      if (id == kSize)
        for (size_t k = 0; k + 1 < f.streams; ++k) {
          f.streamSizes.push_back(r.Number());
          if (f.streamSizes.back() > f.UnpackSize() - sum) return false;
          sum += f.streamSizes.back();
        }
      if (id != kSize && f.streams != 1) return false;
      f.streamSizes.push_back(f.UnpackSize() - sum);
    }
    if (id == kSize) id = r.Byte();
    size_t unknown = 0;
    for (const Folder& f : info.folders)
      if (!(f.streams == 1 && f.crc.defined)) unknown += f.streams;
    for (; r.ok && id != kEnd; id = r.Byte()) {
      if (id != kCrc) return false;
      const std::vector<Digest> crcs = ReadDigests(r, unknown);
      size_t next = 0;
      for (Folder& f : info.folders) {
        f.streamCrcs.assign(f.streams, Digest{});
        if (f.streams == 1 && f.crc.defined)
          f.streamCrcs[0] = f.crc;
        else
          for (Digest& d : f.streamCrcs) d = crcs[next++];
      }
    }
    id = r.Byte();
  }
  for (Folder& f : info.folders) {
    if (!subStreams) {
      f.streams = 1;
      f.streamSizes = {f.UnpackSize()};
    }
    if (f.streamCrcs.empty()) {
      f.streamCrcs.assign(f.streams, Digest{});
      if (f.streams == 1) f.streamCrcs[0] = f.crc;
    }
  }
  return r.ok && id == kEnd;
}

// A packed stream of the archive: where it lies, bounds-checked.
bool PackedStream(const StreamsInfo& info, size_t index, size_t archiveSize, size_t& offset, size_t& length) {
  std::uint64_t at = kStartHeaderSize + info.packPos;
  for (size_t k = 0; k < index; ++k) {
    if (info.packSizes[k] > archiveSize || at > archiveSize) return false;
    at += info.packSizes[k];
  }
  const std::uint64_t n = info.packSizes[index];
  if (at > archiveSize || n > archiveSize - at) return false;
  offset = static_cast<size_t>(at);
  length = static_cast<size_t>(n);
  return true;
}

// Decodes a raw LZMA or LZMA2 stream into exactly out.size() bytes; the input must end there.
// An LZMA stream has no end of its own; it ends with the output (the CRC checks the rest).
bool DecodeRaw(lzma_vli filter, const std::vector<std::uint8_t>& props, const std::uint8_t* in, size_t inSize,
               std::uint8_t* out, size_t outSize, std::uint32_t dictionaryCap) {
  lzma_filter filters[2] = {{filter, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
  if (lzma_properties_decode(&filters[0], nullptr, props.data(), props.size()) != LZMA_OK) return false;
  std::unique_ptr<void, void (*)(void*)> options(filters[0].options, std::free);
  auto* lzma = static_cast<lzma_options_lzma*>(filters[0].options);
  // A block that began with a reset reaches back no further than its own length.
  if (dictionaryCap != 0) lzma->dict_size = std::max<std::uint32_t>(std::min(lzma->dict_size, dictionaryCap), LZMA_DICT_SIZE_MIN);
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, filters) != LZMA_OK) return false;
  s.next_in = in;
  s.avail_in = inSize;
  s.next_out = out;
  s.avail_out = outSize;
  lzma_ret ret = LZMA_OK;
  while (ret == LZMA_OK && s.avail_out > 0 && s.avail_in > 0) ret = lzma_code(&s, LZMA_RUN);
  if (filter == LZMA_FILTER_LZMA1) {
    const bool full = (ret == LZMA_OK || ret == LZMA_STREAM_END) && s.total_out == outSize;
    lzma_end(&s);
    return full;
  }
  // What input is left may only close the last chunk: it must not give a byte more.
  std::uint8_t extra = 0;
  s.next_out = &extra;
  s.avail_out = s.avail_out == 0 ? 1 : 0;
  while ((ret == LZMA_OK) && s.avail_in > 0 && s.avail_out == 1) ret = lzma_code(&s, LZMA_RUN);
  const bool ok = (ret == LZMA_OK || ret == LZMA_STREAM_END) && s.avail_in == 0 && s.avail_out == 1 &&
                  s.total_out == outSize;
  lzma_end(&s);
  return ok;
}

// Undoes the x86 branch conversion of a folder's decoded content in place. The converter
// carries its state from byte to byte, so it runs over the whole folder once the blocks are
// decoded: liblzma's own converter, fed the content as stored LZMA2 chunks.
bool UndoX86(std::uint8_t* data, size_t size) {
  lzma_options_lzma lzma;
  if (lzma_lzma_preset(&lzma, 0)) return false;
  lzma.dict_size = 1u << 20;
  lzma_filter filters[3] = {{LZMA_FILTER_X86, nullptr}, {LZMA_FILTER_LZMA2, &lzma}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_decoder(&s, filters) != LZMA_OK) return false;
  std::vector<std::uint8_t> window(1u << 20);
  size_t read = 0, written = 0;
  lzma_ret ret = LZMA_OK;
  // The output never runs ahead of the input read, so it goes back over bytes already read.
  auto feed = [&](const std::uint8_t* in, size_t n) {
    s.next_in = in;
    s.avail_in = n;
    do {
      s.next_out = window.data();
      s.avail_out = window.size();
      ret = lzma_code(&s, LZMA_RUN);
      const size_t produced = window.size() - s.avail_out;
      if (written + produced > size) ret = LZMA_DATA_ERROR;
      if (ret != LZMA_OK && ret != LZMA_STREAM_END) return false;
      std::memcpy(data + written, window.data(), produced);
      written += produced;
    } while (ret == LZMA_OK && (s.avail_in > 0 || s.avail_out == 0));
    return true;
  };
  bool ok = true;
  while (ok && read < size) {
    const size_t n = std::min<size_t>(size - read, 1u << 16);
    const std::uint8_t head[3] = {static_cast<std::uint8_t>(read == 0 ? 0x01 : 0x02),
                                  static_cast<std::uint8_t>((n - 1) >> 8), static_cast<std::uint8_t>((n - 1) & 0xFF)};
    ok = feed(head, 3) && feed(data + read, n);
    read += n;
  }
  const std::uint8_t end = 0x00;
  ok = ok && feed(&end, 1) && ret == LZMA_STREAM_END && written == size;
  lzma_end(&s);
  return ok;
}

// The header, decoded when it is packed; false when it cannot be read this way.
bool ReadHeader(const std::uint8_t* data, size_t size, StreamsInfo& main) {
  if (size < kStartHeaderSize || std::memcmp(data, kSignature, 6) != 0) return false;
  HeaderReader start{data + 8, data + kStartHeaderSize};
  const std::uint32_t startCrc = start.Uint32();
  if (lzma_crc32(data + 12, 20, 0) != startCrc) return false;
  HeaderReader next{data + 12, data + kStartHeaderSize};
  std::uint64_t offset = 0, length = 0;
  for (int i = 0; i < 8; ++i) offset |= static_cast<std::uint64_t>(next.Byte()) << (8 * i);
  for (int i = 0; i < 8; ++i) length |= static_cast<std::uint64_t>(next.Byte()) << (8 * i);
  const std::uint32_t headerCrc = next.Uint32();
  if (offset > size - kStartHeaderSize || length > size - kStartHeaderSize - offset || length == 0) return false;
  const std::uint8_t* header = data + kStartHeaderSize + offset;
  if (lzma_crc32(header, static_cast<size_t>(length), 0) != headerCrc) return false;
  std::vector<std::uint8_t> decoded;
  HeaderReader r{header, header + length};
  if (header[0] == kEncodedHeader) {
    r.Byte();
    StreamsInfo packed;
    if (!ReadStreamsInfo(r, packed) || packed.folders.size() != 1) return false;
    const Folder& f = packed.folders[0];
    const bool lzma1 = f.coderId == kLzmaId;
    if (f.x86 || !(f.lzma2 || lzma1) || f.UnpackSize() > kMostHeader)
      return false;
    size_t at = 0, n = 0;
    if (!PackedStream(packed, f.firstPackStream, size, at, n)) return false;
    decoded.resize(static_cast<size_t>(f.UnpackSize()));
    if (!DecodeRaw(lzma1 ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA2, f.props, data + at, n, decoded.data(),
                   decoded.size(), 0))
      return false;
    if (f.crc.defined && lzma_crc32(decoded.data(), decoded.size(), 0) != f.crc.crc) return false;
    r = HeaderReader{decoded.data(), decoded.data() + decoded.size()};
  }
  if (r.Byte() != kHeader) return false;
  std::uint8_t id = r.Byte();
  if (id == kArchiveProperties) {
    for (std::uint8_t type = r.Byte(); r.ok && type != kEnd; type = r.Byte()) r.Skip(r.Number());
    id = r.Byte();
  }
  if (id != kMainStreamsInfo) return false;  // additional streams, or no data at all
  return ReadStreamsInfo(r, main) && r.ok;
}

// A run of LZMA2 chunks that starts with a dictionary reset.
struct Block {
  size_t folder;
  const std::uint8_t* in;
  size_t inSize;
  size_t outOffset;
  size_t outSize;
};

// Splits a folder's LZMA2 stream at the chunks that reset the dictionary; false when the
// stream does not scan (then it is left to libarchive, which reports the damage).
bool ScanLzma2(const std::uint8_t* in, size_t size, std::uint64_t unpackSize, size_t folder,
               std::vector<Block>& blocks) {
  size_t pos = 0;
  std::uint64_t out = 0;
  const size_t first = blocks.size();
  for (;;) {
    if (pos >= size) return false;
    const std::uint8_t control = in[pos];
    if (control == 0x00) break;
    std::uint64_t unpacked = 0, packed = 0;
    size_t head = 0;
    bool reset = false;
    if (control == 0x01 || control == 0x02) {
      if (size - pos < 3) return false;
      unpacked = packed = ((std::uint64_t{in[pos + 1]} << 8) | in[pos + 2]) + 1;
      head = 3;
      reset = control == 0x01;
    } else if (control >= 0x80) {
      if (size - pos < 6) return false;
      unpacked = ((std::uint64_t{control & 0x1Fu} << 16) | (std::uint64_t{in[pos + 1]} << 8) | in[pos + 2]) + 1;
      packed = ((std::uint64_t{in[pos + 3]} << 8) | in[pos + 4]) + 1;
      head = ((control >> 5) & 3) >= 2 ? 6 : 5;
      reset = ((control >> 5) & 3) == 3;
    } else {
      return false;
    }
    if (reset) blocks.push_back({folder, in + pos, 0, static_cast<size_t>(out), 0});
    if (blocks.size() == first) return false;  // the stream must begin with a reset
    if (packed + head > size - pos) return false;
    pos += head + static_cast<size_t>(packed);
    out += unpacked;
    if (out > unpackSize) return false;
  }
  if (out != unpackSize) return false;
  for (size_t k = first; k < blocks.size(); ++k) {
    const std::uint8_t* end = k + 1 < blocks.size() ? blocks[k + 1].in : in + pos;
    const size_t outEnd = k + 1 < blocks.size() ? blocks[k + 1].outOffset : static_cast<size_t>(out);
    blocks[k].inSize = static_cast<size_t>(end - blocks[k].in);
    blocks[k].outSize = outEnd - blocks[k].outOffset;
  }
  return true;
}

// The archive's blocks, every folder LZMA2; false when the archive has another shape.
bool PlanBlocks(const std::uint8_t* data, size_t size, StreamsInfo& info, std::vector<Block>& blocks) {
  if (!ReadHeader(data, size, info)) return false;
  std::uint64_t total = 0;
  for (size_t k = 0; k < info.folders.size(); ++k) {
    const Folder& f = info.folders[k];
    if (!f.lzma2 || f.UnpackSize() > kMostUnpacked - total || f.unpackSizes.back() != f.UnpackSize()) return false;
    total += f.UnpackSize();
    size_t at = 0, n = 0;
    if (f.firstPackStream >= info.packSizes.size() || !PackedStream(info, f.firstPackStream, size, at, n))
      return false;
    const Digest packCrc = f.firstPackStream < info.packCrcs.size() ? info.packCrcs[f.firstPackStream] : Digest{};
    if (packCrc.defined && lzma_crc32(data + at, n, 0) != packCrc.crc) return false;
    if (!ScanLzma2(data + at, n, f.UnpackSize(), k, blocks)) return false;
  }
  return true;
}

// An entry as libarchive lists it (its header is read there: names, kinds, times, modes).
struct EntryInfo {
  std::wstring path;
  unsigned type;
  bool hardlink;
  std::uint64_t size;
  mode_t mode;
  bool mtimeSet;
  long long mtime;
  const std::uint8_t* bytes = nullptr;  // the decoded data of a file with a stream
  Digest crc;
};

bool ListEntries(const void* data, size_t size, std::vector<EntryInfo>& entries) {
  struct archive* a = archive_read_new();
  archive_read_support_format_7zip(a);
  struct archive_entry* entry = nullptr;
  int status = archive_read_open_memory(a, data, size);
  if (status == ARCHIVE_OK)
    while ((status = archive_read_next_header(a, &entry)) == ARCHIVE_OK)
      entries.push_back({detail::SafeEntryPath(entry), archive_entry_filetype(entry),
                         archive_entry_hardlink(entry) != nullptr,
                         static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry))),
                         archive_entry_perm(entry), archive_entry_mtime_is_set(entry) != 0,
                         static_cast<long long>(archive_entry_mtime(entry)), nullptr, Digest{}});
  archive_read_free(a);
  return status == ARCHIVE_EOF;
}

}  // namespace

BlockCount CountIndependentBlocks(const void* data, size_t size) {
  StreamsInfo info;
  std::vector<Block> blocks;
  if (data == nullptr || !PlanBlocks(static_cast<const std::uint8_t*>(data), size, info, blocks)) return {};
  return {info.folders.size(), blocks.size()};
}

namespace {

// outputFolder null: everything decoded and checked, nothing written.
ParallelUnpack Extract(const void* data, size_t size, const std::wstring* outputFolder,
                       std::vector<UnpackedItem>& done) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  StreamsInfo info;
  std::vector<Block> blocks;
  if (data == nullptr || !PlanBlocks(bytes, size, info, blocks) || blocks.size() <= info.folders.size())
    return ParallelUnpack::NotHandled;
  std::vector<EntryInfo> entries;
  if (!ListEntries(data, size, entries)) return ParallelUnpack::NotHandled;

  // The decoded folders (left uninitialised: the blocks cover every byte).
  std::vector<std::unique_ptr<std::uint8_t[]>> unpacked(info.folders.size());
  for (size_t k = 0; k < info.folders.size(); ++k)
    unpacked[k].reset(new std::uint8_t[static_cast<size_t>(info.folders[k].UnpackSize())]);
  // The files with data take the folders' streams in order; any other count is another shape.
  size_t folder = 0, stream = 0, offset = 0;
  for (EntryInfo& e : entries) {
    if (e.size == 0) continue;
    while (folder < info.folders.size() && stream >= info.folders[folder].streams) {
      ++folder;
      stream = 0;
      offset = 0;
    }
    if (folder == info.folders.size() || info.folders[folder].streamSizes[stream] != e.size)
      return ParallelUnpack::NotHandled;
    e.bytes = unpacked[folder].get() + offset;
    e.crc = info.folders[folder].streamCrcs[stream];
    offset += static_cast<size_t>(e.size);
    ++stream;
  }
  while (folder < info.folders.size() && stream >= info.folders[folder].streams) {
    ++folder;
    stream = 0;
  }
  if (folder != info.folders.size()) return ParallelUnpack::NotHandled;

  const bool decoded = detail::RunParallel(blocks.size(), [&](size_t k) {
    const Block& b = blocks[k];
    return DecodeRaw(LZMA_FILTER_LZMA2, info.folders[b.folder].props, b.in, b.inSize, unpacked[b.folder].get() + b.outOffset, b.outSize,
                     static_cast<std::uint32_t>(std::min<size_t>(b.outSize, UINT32_MAX)));
  });
  // A block that does not decode is left to libarchive, which reports the damage as before.
  if (!decoded) return ParallelUnpack::NotHandled;
  const bool converted = detail::RunParallel(info.folders.size(), [&](size_t k) {
    return !info.folders[k].x86 || UndoX86(unpacked[k].get(), static_cast<size_t>(info.folders[k].UnpackSize()));
  });
  if (!converted) return ParallelUnpack::NotHandled;
  // Every CRC before the first file is written.
  const bool checked = detail::RunParallel(info.folders.size() + entries.size(), [&](size_t k) {
    if (k < info.folders.size()) {
      const Folder& f = info.folders[k];
      return !f.crc.defined || lzma_crc32(unpacked[k].get(), static_cast<size_t>(f.UnpackSize()), 0) == f.crc.crc;
    }
    const EntryInfo& e = entries[k - info.folders.size()];
    return e.bytes == nullptr || !e.crc.defined || lzma_crc32(e.bytes, static_cast<size_t>(e.size), 0) == e.crc.crc;
  });
  if (!checked) return ParallelUnpack::Failed;
  std::set<std::wstring> paths;
  for (const EntryInfo& e : entries) {
    if (e.path.empty() || (e.type != AE_IFREG && e.type != AE_IFDIR) || e.hardlink) return ParallelUnpack::Failed;
    // A name given twice is written in archive order, by one reader.
    if (!paths.insert(e.path).second) return ParallelUnpack::NotHandled;
  }
  if (outputFolder == nullptr) return ParallelUnpack::Done;

  // Folders first (in archive order, with the files' own), then the files on several threads.
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    const std::wstring target = JoinPath(*outputFolder, entries[i].path);
    if (entries[i].type != AE_IFDIR) {
      CreateParentFolders(target);
    } else {
      if (!CreateFolderTree(target)) return ParallelUnpack::Failed;
      done.push_back({i, entries[i].path, true});
    }
  }
  std::mutex lock;
  const bool written = detail::RunParallel(entries.size(), [&](size_t i) {
    const EntryInfo& e = entries[i];
    if (e.type == AE_IFDIR) return true;
    const std::wstring target = JoinPath(*outputFolder, e.path);
    DeleteFileW(target.c_str());
    bool ok = !FileExists(target);
    const int fd = ok ? detail::OpenForWriting(target) : -1;
    {
      std::lock_guard<std::mutex> hold(lock);
      done.push_back({static_cast<std::uint32_t>(i), e.path, false});
    }
    if (fd < 0) return false;
    ok = detail::WriteAll(fd, reinterpret_cast<const char*>(e.bytes), e.bytes ? static_cast<size_t>(e.size) : 0);
    ok = detail::FinishFile(fd, e.mode) && ok;
    if (ok) detail::SetModified(target, e.mtimeSet, e.mtime);
    return ok;
  });
  return written ? ParallelUnpack::Done : ParallelUnpack::Failed;
}

}  // namespace

ParallelUnpack ExtractParallel(const void* data, size_t size, const std::wstring& outputFolder,
                               std::vector<UnpackedItem>& done) {
  try {
    return Extract(data, size, &outputFolder, done);
  } catch (const std::bad_alloc&) {
    // Too large to hold in memory: libarchive reads it in a stream.
    return done.empty() ? ParallelUnpack::NotHandled : ParallelUnpack::Failed;
  }
}

ParallelUnpack CheckParallel(const void* data, size_t size) {
  std::vector<UnpackedItem> none;
  try {
    return Extract(data, size, nullptr, none);
  } catch (const std::bad_alloc&) {
    return ParallelUnpack::NotHandled;
  }
}

}  // namespace setup
