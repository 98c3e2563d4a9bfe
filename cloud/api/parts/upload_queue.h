// The uploads that wait for a slot, as compact records. A first backup queues every file of
// the folders it takes (a hundred thousand and more), so a waiting upload must cost tens of
// bytes, not a node with its strings: each record is a run of variable-length numbers in one
// shared byte queue (a text takes one byte for each ASCII character), and the folder part of
// its local and server paths is kept once for all the records that share that folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "request/cloud_node.h"

namespace skyapi {

class PackedUploadQueue {
 public:
  // Records come out in the order they went in, with every field of the node as it was.
  void Push(const std::wstring& localPath, const CloudNode& item);
  // Takes the first record; false when the queue is empty.
  bool Pop(std::wstring& localPath, CloudNode& item);
  size_t Size() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // What the records take: their bytes and the shared folders' characters.
  size_t PackedBytes() const;
  // Distinct folders the waiting records use.
  size_t SharedFolders() const { return folderIndex_.size(); }

 private:
  void PutNumber(uint64_t value);
  void PutSigned(int64_t value) { PutNumber((static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63)); }
  void PutText(std::wstring_view text);
  // A path as its shared folder (up to and with its last separator) and its own name.
  void PutPath(std::wstring_view path);
  uint64_t TakeNumber();
  int64_t TakeSigned() {
    const uint64_t v = TakeNumber();
    return static_cast<int64_t>((v >> 1) ^ (~(v & 1) + 1));
  }
  std::wstring TakeText();
  std::wstring TakePath();
  uint32_t ShareFolder(std::wstring_view folder);

  // Looks a folder up by a view of the path it is in, without making a string of it.
  struct FolderHash {
    using is_transparent = void;
    size_t operator()(std::wstring_view folder) const { return std::hash<std::wstring_view>()(folder); }
  };
  struct Folder {
    const std::wstring* path = nullptr;  // the key in folderIndex_
    size_t uses = 0;
  };
  std::deque<uint8_t> bytes_;
  size_t count_ = 0;
  std::vector<Folder> folders_;  // by number; a free number has no uses
  std::vector<uint32_t> freeFolders_;
  std::unordered_map<std::wstring, uint32_t, FolderHash, std::equal_to<>> folderIndex_;
  size_t folderChars_ = 0;
};

}  // namespace skyapi
