// The records in which cloud files travel between the file views, the pickers and the
// copy helpers. Plain values: copying a record copies its texts.
#pragma once
#include <cstdint>
#include <string>
#include <utility>

#include "mfc/cstring.h"

// The head that every item record of the engine binding begins with, decoded.
struct ItemHead {
  std::int32_t state = 0;  // engine item state: 2 synced, 3 uploading, 8 waiting to upload, ...
  std::uint8_t isFolder = 0;
  std::uint8_t shared = 0;  // shared by a link
  std::int64_t mtime = 0;   // FILETIME (100 ns since 1601)
  std::int64_t time2 = 0;   // carried along unchanged
  std::uint64_t size = 0;
  std::int32_t progress = 0;
  std::int32_t fileCount = 0;    // files inside (folders)
  std::int32_t folderCount = 0;  // sub-folders inside (folders)
  std::int32_t speed = 0;
  CString name;  // name or full path, as the source record holds it
};

// The data behind one row of a file list.
struct FileListItem {
  std::int32_t iconIndex = 0;     // shell icon index; -1 until known
  std::int32_t overlayIndex = 0;  // second image index; -1 until known
  std::int32_t isFolder = 0;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // FILETIME
  std::int64_t time2 = 0;
  std::int64_t time2Copy = 0;
  CString name;
  std::int32_t state = 0;
  std::int32_t shared = 0;
  std::int32_t fromEngine = 0;  // built from a directory entry
  std::int32_t inSafeBox = 0;
  std::int32_t inGroup = 0;
  std::int32_t reserved = 0;
  std::int32_t fileCount = 0;
  std::int32_t folderCount = 0;
  std::int32_t extra = 0;
  CString extraText1;
  CString extraText2;
  std::int32_t reserved2 = 0;

  FileListItem() = default;
  // From a directory-view item: image indexes unknown (-1), counts left at 0 (only
  // Assign copies them). The head is taken by value: a temporary's name is moved in.
  explicit FileListItem(ItemHead head)
      : iconIndex(-1),
        overlayIndex(-1),
        isFolder(head.isFolder),
        size(head.size),
        mtime(head.mtime),
        time2(head.time2),
        time2Copy(head.time2),
        name(std::move(head.name)),
        state(head.state),
        shared(head.shared),
        fromEngine(1) {}

  // Refreshes what the engine knows; keeps the image indexes, the origin, the group and
  // safe-box flags and the extra fields.
  void Assign(const ItemHead& head) {
    isFolder = head.isFolder;
    size = head.size;
    mtime = head.mtime;
    time2 = time2Copy = head.time2;
    name = head.name;
    state = head.state;
    shared = head.shared;
    fileCount = head.fileCount;
    folderCount = head.folderCount;
  }
};

using NetDiskItemData = FileListItem;

// One entry of a download, copy or drag request.
struct FileCopyItem {
  std::int32_t state = 0;   // engine item state; 2: the local copy is complete
  std::wstring path;        // full local path: in the mirror, or in a group's or the safe box's cache
  std::uint64_t size = 0;
  std::int64_t mtime = 0;   // FILETIME
  std::int64_t time2 = 0;   // the head's second time
  std::int32_t isFolder = 0;
  std::wstring baseFolder;  // for an entry found inside a chosen folder: that folder
  std::int32_t inGroup = 0;
  std::int32_t inSafeBox = 0;
  std::int32_t topLevel = 1;  // chosen by the user, 0 when found while listing a chosen folder
  std::int32_t fileCount = 0;
  std::int32_t folderCount = 0;
  std::int32_t extra = 0;
  std::wstring extraText1;
  std::wstring extraText2;

  FileCopyItem() = default;
  // From an item head (the record of one path): state, path, size, times, folder flag, counts.
  explicit FileCopyItem(const ItemHead& head)
      : state(head.state),
        path(head.name.GetString()),
        size(head.size),
        mtime(head.mtime),
        time2(head.time2),
        isFolder(head.isFolder),
        fileCount(head.fileCount),
        folderCount(head.folderCount) {}
  // From a row of a file list.
  explicit FileCopyItem(const FileListItem& row)
      : state(row.state),
        path(row.name.GetString()),
        size(row.size),
        mtime(row.mtime),
        time2(row.time2),
        isFolder(row.isFolder),
        inGroup(row.inGroup),
        inSafeBox(row.inSafeBox),
        fileCount(row.fileCount),
        folderCount(row.folderCount),
        extra(row.extra),
        extraText1(row.extraText1.GetString()),
        extraText2(row.extraText2.GetString()) {}
};

// One item copied or moved in.
struct AddedItemInfo {
  int kind = 0;
  std::wstring text1;
  std::wstring parentFolder;
  std::wstring baseName;   // file name without its extension
  std::wstring extension;  // with its dot
  int values[4] = {0, 0, 0, 0};
  int one = 1;
  int zero = 0;
};

// The outcome of one copy or move.
struct FileOperateResult {
  int kind = 0;  // 0 none, 1 failed, 2 done
  unsigned code = 0;
  std::wstring text1;  // on failure: the message for the user
  std::wstring text2;
  std::wstring text3;
};
