// Record-file sets: one logical file stored as a header record file N and numbered chunk
// record files N.1, N.2, ... (AR02, see record_file.h). The picture backup keeps its picture
// list and hide list this way, the photo albums their all-photo list ("all_phtot.dat").
//
//   N     36-byte header: version 1, 0, generation (rand), time (GetTickCount), chunk count,
//         owner (64-bit), extra (64-bit); record values 0, 0, 0, 0
//   N.n   UTF-16LE lines, each ending in a line feed; record values generation, time,
//         owner low, owner high
//
// A chunk is closed after the line that takes it past 0x80000 characters, so every line is
// in exactly one chunk. A reader accepts the set only when every chunk up to the count is
// there with the header's generation, time and owner: a chunk left from another write
// breaks the set instead of mixing two lists.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "mfc/cstring.h"
#include "win/types.h"

constexpr DWORD kRecordSetVersion = 1;
constexpr DWORD kRecordSetHeaderSize = 36;
constexpr size_t kRecordSetChunkChars = 0x80000;  // a chunk ends once it holds more than this
constexpr DWORD kPictureBackupOwner = 9527;

struct RecordFileSetHeader {
  DWORD version = kRecordSetVersion;
  DWORD reserved = 0;
  DWORD generation = 0;  // rand() at the write
  DWORD time = 0;        // GetTickCount() at the write
  DWORD chunks = 0;
  uint64_t owner = 0;    // words 5-6: the owner id, or the all-photo list's bgsp
  uint64_t extra = 0;    // words 7-8: 0, or the all-photo list's nid
};

// The chunk file name: "%s.%d".
CString RecordSetChunkPath(const CString& set, int number);

// Reads the header file: false when it is missing or damaged, its payload is not exactly
// 36 bytes, or its version is not 1.
bool ReadRecordSetHeader(const CString& set, RecordFileSetHeader& header);

// Deletes the header file, then N.1, N.2, ... up to the first that does not exist.
void DeleteRecordFileSet(const CString& set);
// The name the album and backup code know the same deletion by.
inline void DeleteChunkedCacheFiles(const CString& set) { DeleteRecordFileSet(set); }

// Writes the set from the lines `next` gives (each with its line feed) until it answers
// false. Generation and time are drawn here; `header` receives what was written. Any
// write that fails (also the first chunk when there are no lines: an empty record file is
// refused) deletes the whole set and answers false.
bool WriteRecordFileSet(const CString& set, uint64_t owner, uint64_t extra,
                        const std::function<bool(std::wstring& line)>& next, RecordFileSetHeader* header = nullptr);

// Reads the header, then hands every line (without its line feed) of each chunk from 1 up
// to `onLine`, stopping at the first chunk that is missing, damaged or of another write.
// True only when the chunks read equal the header's count; the caller drops what it got
// otherwise. Chunks past the count (left by an older, longer set) are not read.
bool ReadRecordFileSet(const CString& set, RecordFileSetHeader& header,
                       const std::function<void(std::wstring_view line)>& onLine);
