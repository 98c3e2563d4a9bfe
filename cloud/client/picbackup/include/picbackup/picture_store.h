// The picture backup's files, each a record-file set of owner 9527 (foundation/
// record_file_set.h) of UTF-16LE lines:
//
//   "pic_backup.dat"       key|path|flags|size|created|written|progress|camera   (hidden ones left out)
//   "pic_backup_hide.dat"  1|folder|           one per hidden folder, in set order
//                          0|key|path          one per hidden picture, in key order
//
// A "|" or line feed inside a text becomes a blank, so every record stays one line. A set that
// fails to read is deleted by the Load operations, and the caller starts with nothing.
#pragma once
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "picbackup/picture_record.h"

namespace picbackup {

constexpr unsigned kPictureFileOwner = 9527;
constexpr size_t kRecordLineChars = 8192;  // a longer line is cut

struct HideListRecord {
  int kind = 0;  // 1 hidden folder, 0 hidden picture
  std::wstring first;   // the folder, or the picture key
  std::wstring second;  // empty, or the picture path
};

using HiddenFolders = std::set<std::wstring>;
using HiddenPictures = std::map<std::wstring, std::wstring>;  // key -> path

// Every "|" and line feed becomes a blank.
std::wstring SanitizeRecordField(std::wstring text);
// One line with its line feed, cut to kRecordLineChars.
std::wstring FormatPictureLine(const PIC_INFO& info);
std::wstring FormatHideLine(const HideListRecord& record);
// Null for a line of fewer than 6 fields; progress and camera only from 8 fields on.
PicPtr ParsePictureLine(std::wstring_view line);
bool ParseHideLine(std::wstring_view line, HideListRecord& record);

bool WritePictureCache(const std::wstring& set, const PicList& pictures);
// Empties `pictures` and reads the set; a record joins the list only when `admit` takes it
// (the manager admits keys it does not know yet and indexes them).
bool ReadPictureCache(const std::wstring& set, PicList& pictures, const std::function<bool(const PicPtr&)>& admit);
// ReadPictureCache; on failure the list is emptied and the set deleted.
bool LoadPictureCache(const std::wstring& set, PicList& pictures, const std::function<bool(const PicPtr&)>& admit);

bool WriteHideFile(const std::wstring& set, const HiddenFolders& folders, const HiddenPictures& pictures);
// Keeps the records whose folder (kind 1) or picture file (kind 0) still exists.
bool ReadHideFile(const std::wstring& set, std::vector<HideListRecord>& records);
// ReadHideFile into the two collections; on failure the set is deleted.
bool LoadHideFile(const std::wstring& set, HiddenFolders& folders, HiddenPictures& pictures);

}  // namespace picbackup
