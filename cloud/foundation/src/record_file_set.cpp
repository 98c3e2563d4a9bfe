// Record-file sets: a header record file and numbered chunk record files.
#include "foundation/record_file_set.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/file_util.h"
#include "foundation/record_file.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/time.h"

namespace {

void Put32(BYTE* at, DWORD v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<BYTE>((v >> (8 * i)) & 0xff);
}
DWORD Get32(const BYTE* at) {
  return static_cast<DWORD>(at[0]) | static_cast<DWORD>(at[1]) << 8 | static_cast<DWORD>(at[2]) << 16 |
         static_cast<DWORD>(at[3]) << 24;
}

bool ChunkExists(const CString& path) { return FileInfoExists(path); }

// The UTF-16LE text of a chunk as wide text, into `text` (whose room is kept from chunk to
// chunk). Text without surrogates or a dangling byte is widened unit by unit; anything else
// goes through the full conversion.
void ChunkText(const BYTE* bytes, size_t size, std::wstring& text) {
  const size_t units = size / 2;
  text.resize(units);
  wchar_t* out = text.data();
  bool plain = size % 2 == 0;
  for (size_t k = 0; k < units; ++k) {
    const unsigned u = static_cast<unsigned>(bytes[2 * k]) | static_cast<unsigned>(bytes[2 * k + 1]) << 8;
    plain &= (u & 0xF800) != 0xD800;
    out[k] = static_cast<wchar_t>(u);
  }
  if (!plain) text = win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(bytes), size));
}

}  // namespace

CString RecordSetChunkPath(const CString& set, int number) {
  CString path;
  path.Format(L"%s.%d", set.GetString(), number);
  return path;
}

bool ReadRecordSetHeader(const CString& set, RecordFileSetHeader& header) {
  size_t size = 0;
  auto image = ReadArchiveFile(set.GetString(), &size);
  if (!image || size != kArchiveHeaderSize + kRecordSetHeaderSize) return false;
  const BYTE* p = image.get() + kArchiveHeaderSize;
  header.version = Get32(p);
  header.reserved = Get32(p + 4);
  header.generation = Get32(p + 8);
  header.time = Get32(p + 12);
  header.chunks = Get32(p + 16);
  header.owner = static_cast<uint64_t>(Get32(p + 20)) | static_cast<uint64_t>(Get32(p + 24)) << 32;
  header.extra = static_cast<uint64_t>(Get32(p + 28)) | static_cast<uint64_t>(Get32(p + 32)) << 32;
  return header.version == kRecordSetVersion;
}

void DeleteRecordFileSet(const CString& set) {
  DeleteFileForce(set);
  for (int n = 1;; ++n) {
    const CString chunk = RecordSetChunkPath(set, n);
    if (!ChunkExists(chunk)) break;
    DeleteFileForce(chunk);
  }
}

bool WriteRecordFileSet(const CString& set, uint64_t owner, uint64_t extra,
                        const std::function<bool(std::wstring& line)>& next, RecordFileSetHeader* written) {
  RecordFileSetHeader header;
  header.generation = static_cast<DWORD>(std::rand());
  header.time = GetTickCount();
  header.owner = owner;
  header.extra = extra;
  const DWORD ownerLow = static_cast<DWORD>(owner & 0xffffffffu), ownerHigh = static_cast<DWORD>(owner >> 32);

  std::wstring chunk, line;
  chunk.reserve(kRecordSetChunkChars + 0x2000);
  bool more = true;
  // Whether the set on disk is no longer the old one: a chunk of this write replaced one of
  // it, or the write is of nothing (an empty set is stored as no file).
  bool oldSetGone = false;
  auto flush = [&]() {
    const std::string bytes = win::WideToUtf16Le(chunk);
    ++header.chunks;
    const bool ok = WriteArchiveFile(RecordSetChunkPath(set, static_cast<int>(header.chunks)).GetString(),
                                     bytes.data(), static_cast<int>(bytes.size()), header.generation, header.time,
                                     ownerLow, ownerHigh) != 0;
    oldSetGone = oldSetGone || ok || bytes.empty();
    chunk.clear();
    return ok;
  };
  while (more) {
    line.clear();
    more = next(line);
    if (more) chunk += line;
    if ((more && chunk.size() > kRecordSetChunkChars) || (!more && (!chunk.empty() || header.chunks == 0))) {
      if (!flush()) {
        // A first chunk that could not be written (a full disk) left the old set whole: it
        // stays, rather than losing what it holds (the pictures the user hid) with the write.
        if (oldSetGone) DeleteRecordFileSet(set);
        return false;
      }
    }
  }
  BYTE payload[kRecordSetHeaderSize];
  Put32(payload, header.version);
  Put32(payload + 4, 0);
  Put32(payload + 8, header.generation);
  Put32(payload + 12, header.time);
  Put32(payload + 16, header.chunks);
  Put32(payload + 20, ownerLow);
  Put32(payload + 24, ownerHigh);
  Put32(payload + 28, static_cast<DWORD>(extra & 0xffffffffu));
  Put32(payload + 32, static_cast<DWORD>(extra >> 32));
  if (!WriteArchiveFile(set.GetString(), payload, sizeof payload, 0, 0, 0, 0)) {
    DeleteRecordFileSet(set);
    return false;
  }
  if (written) *written = header;
  return true;
}

bool ReadRecordFileSet(const CString& set, RecordFileSetHeader& header,
                       const std::function<void(std::wstring_view line)>& onLine) {
  if (!ReadRecordSetHeader(set, header)) return false;
  const DWORD ownerLow = static_cast<DWORD>(header.owner & 0xffffffffu),
              ownerHigh = static_cast<DWORD>(header.owner >> 32);
  DWORD read = 0;
  std::wstring text;
  for (DWORD n = 1; n <= header.chunks; ++n) {
    size_t size = 0;
    auto image = ReadArchiveFile(RecordSetChunkPath(set, static_cast<int>(n)).GetString(), &size);
    if (!image) break;
    const ArchiveHeader chunk = DecodeArchiveHeader(image.get());
    if (chunk.values[0] != header.generation || chunk.values[1] != header.time || chunk.values[2] != ownerLow ||
        chunk.values[3] != ownerHigh)
      break;
    ChunkText(image.get() + kArchiveHeaderSize, size - kArchiveHeaderSize, text);
    const std::wstring_view all(text);
    size_t start = 0;
    while (start < all.size()) {
      size_t end = all.find(L'\n', start);
      if (end == std::wstring_view::npos) end = all.size();
      if (end > start) onLine(all.substr(start, end - start));
      start = end + 1;
    }
    ++read;
  }
  return read == header.chunks;
}
