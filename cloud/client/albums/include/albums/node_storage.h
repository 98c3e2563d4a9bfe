// "NodeStorage": the all-photo list on disk, a record-file set ("all_phtot.dat" and its
// chunks "all_phtot.dat.1", ...; see foundation/record_file_set.h). The head's owner words
// hold the bgsp and its extra words the nid of the sync point at which the list was whole;
// each chunk holds UTF-16 lines
//
//   nid|file_hash|fname|qid|fsize|create_time|modify_time|ext_time|add_time\n
//
// with '|' and line feeds in fname written as blanks. A line that does not split into
// exactly 9 fields is skipped when read (a nid holding '|' loses its photo).
#pragma once
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/record_file_set.h"
#include "mfc/cstring.h"
#include "photo/album_records.h"

namespace skydesk {

constexpr int kNodeStorageLineChars = 8191;  // a longer line is cut

// Signed decimal text -> number, 0 when it is not one.
int64_t NodeStorageNumber(const CString& text);
// The index of the first character of `text` that is in `chars`, -1 when there is none.
int FindAnyOf(const CString& text, const wchar_t* chars);
// One line with its line feed.
std::wstring FormatNodeStorageLine(const PhotoInfo& record);
// A line of exactly 9 fields -> a record; false otherwise.
bool ParseNodeStorageLine(std::wstring_view line, PhotoInfo& record);

bool ReadNodeStorageHead(const CString& path, RecordFileSetHeader& head);
// True when the files at `path` already hold the list of that bgsp whole.
bool CheckNodeStorage(int64_t bgsp, const CString& path);
// Writes the records (nothing when CheckNodeStorage says they are there); false, with every
// file of the set deleted, when a file could not be written (also for no records).
bool SaveNodeStorage(const CString& bgsp, const CString& nid, const CString& path, const std::list<PhotoInfo>& records);
// False when the head or any chunk is missing, damaged or of another save. The records are
// read into list nodes of their own, in file order, so that they can be spliced, not moved.
bool LoadNodeStorage(const CString& path, CString& bgsp, CString& nid, std::list<PhotoInfo>& records);

}  // namespace skydesk
