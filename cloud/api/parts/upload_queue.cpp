/*
 * Packs each waiting upload into a run of variable-length numbers at the back of one byte queue
 * and rebuilds it from the front. Push writes a mask of the fields that differ from their
 * defaults, the two paths, then those fields; Pop reads them back in the same order. Nothing in
 * the bytes marks where a field starts, so the two sequences must change together. Folder texts
 * sit in a use-counted table that the records refer to by number. There is no lock here, so
 * threads that share a queue must take turns.
 */
#include "parts/upload_queue.h"

#include <type_traits>

namespace skyapi {

namespace {

// Which fields of the node a record carries after its two paths (the others hold their
// defaults).
enum FieldBit : uint32_t {
  // Each bit needs its line in both Push and Pop. The mask is stored as a variable-length number
  // too: with bits 0 to 6 alone it takes one byte, while kPriority makes it three.
  kSize = 1u << 0,
  kCtime = 1u << 1,
  kMtime = 1u << 2,
  kAttr = 1u << 3,
  kVer = 1u << 4,
  kHash = 1u << 5,
  kName = 1u << 6,
  kIsFolder = 1u << 7,
  kNid = 1u << 8,
  kPid = 1u << 9,
  kNv = 1u << 10,
  kStatus = 1u << 11,
  kGroupContext = 1u << 12,
  kTransferred = 1u << 13,
  kPercent = 1u << 14,
  kHashing = 1u << 15,
  kStarted = 1u << 16,
  kStartTick = 1u << 17,
  kPriority = 1u << 18,
};

using WideUnit = std::make_unsigned_t<wchar_t>;

// Index just past the last separator of either kind: "C:\a\b.txt" gives 5, so the folder is
// "C:\a\" and the name "b.txt". Without a separator it is 0 and the folder is the empty text,
// which is shared like any other.
size_t FolderEnd(std::wstring_view path) {
  const size_t sep = path.find_last_of(L"\\/");
  return sep == std::wstring_view::npos ? 0 : sep + 1;
}

}  // namespace

// Seven bits a byte, lowest first, with the high bit set while more follow: 300 becomes 0xAC 0x02.
// Zero still takes one byte, and the largest value takes ten.
void PackedUploadQueue::PutNumber(uint64_t value) {
  while (value >= 0x80) {
    bytes_.push_back(static_cast<uint8_t>(value | 0x80));
    value >>= 7;
  }
  bytes_.push_back(static_cast<uint8_t>(value));
}

// Reads what PutNumber wrote: 0xAC 0x02 gives 44 + (2 << 7) = 300. It also stops when the bytes
// run out and returns what it has gathered so far.
uint64_t PackedUploadQueue::TakeNumber() {
  uint64_t value = 0;
  for (int shift = 0; !bytes_.empty(); shift += 7) {
    const uint8_t byte = bytes_.front();
    bytes_.pop_front();
    value |= static_cast<uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) break;
  }
  return value;
}

void PackedUploadQueue::PutText(std::wstring_view text) {
  PutNumber(text.size());
  // The step through the unsigned type matters where wchar_t is signed: a negative unit would
  // otherwise widen to 64 bits and take ten bytes.
  for (wchar_t c : text) PutNumber(static_cast<WideUnit>(c));
}

std::wstring PackedUploadQueue::TakeText() {
  std::wstring text(static_cast<size_t>(TakeNumber()), L'\0');
  for (wchar_t& c : text) c = static_cast<wchar_t>(static_cast<WideUnit>(TakeNumber()));
  return text;
}

// Each call adds one use, which one TakePath later gives back. Folders are compared exactly, so a
// difference in case or slash makes another entry. Freed numbers are taken first, which keeps
// folders_ no longer than the most folders held at once.
uint32_t PackedUploadQueue::ShareFolder(std::wstring_view folder) {
  auto it = folderIndex_.find(folder);
  if (it == folderIndex_.end()) {
    uint32_t index;
    if (!freeFolders_.empty()) {
      index = freeFolders_.back();
      freeFolders_.pop_back();
    } else {
      index = static_cast<uint32_t>(folders_.size());
      folders_.emplace_back();
    }
    it = folderIndex_.emplace(folder, index).first;
    folders_[index].path = &it->first;  // a map's keys stay where they are while they are in it
    folderChars_ += folder.size();
  }
  ++folders_[it->second].uses;
  return it->second;
}

void PackedUploadQueue::PutPath(std::wstring_view path) {
  const size_t end = FolderEnd(path);
  PutNumber(ShareFolder(path.substr(0, end)));
  PutText(path.substr(end));
}

std::wstring PackedUploadQueue::TakePath() {
  const auto index = static_cast<uint32_t>(TakeNumber());
  std::wstring path;
  if (index < folders_.size()) {
    Folder& folder = folders_[index];
    if (folder.uses > 0) {
      // Copied before the use is dropped: the erase below destroys the key that folder.path points
      // to, and the copy also serves as the key to erase.
      path = *folder.path;
      if (--folder.uses == 0) {
        folderChars_ -= path.size();
        folderIndex_.erase(path);
        folder.path = nullptr;
        // Only a folder without uses gives up its number, because waiting records name their
        // folders by number alone.
        freeFolders_.push_back(index);
      }
    }
  }
  // The name is read even when no folder was found, so the queue stands at the next field.
  path += TakeText();
  return path;
}

void PackedUploadQueue::Push(const std::wstring& localPath, const CloudNode& item) {
  uint32_t fields = 0;
  if (item.size) fields |= kSize;
  if (item.ctime) fields |= kCtime;
  if (item.mtime) fields |= kMtime;
  if (item.attr) fields |= kAttr;
  if (item.ver) fields |= kVer;
  if (!item.hash.empty()) fields |= kHash;
  if (!item.name.empty()) fields |= kName;
  if (item.isFolder) fields |= kIsFolder;
  if (!item.nid.empty()) fields |= kNid;
  if (!item.pid.empty()) fields |= kPid;
  if (item.nv) fields |= kNv;
  if (item.status) fields |= kStatus;
  if (!item.groupContext.empty()) fields |= kGroupContext;
  if (item.transferred) fields |= kTransferred;
  if (item.percent) fields |= kPercent;
  if (item.hashing) fields |= kHashing;
  if (item.started) fields |= kStarted;
  if (item.startTick) fields |= kStartTick;
  if (item.priority) fields |= kPriority;
  PutNumber(fields);
  PutPath(localPath);
  PutPath(item.serverPath);
  if (fields & kSize) PutNumber(item.size);
  if (fields & kCtime) PutNumber(item.ctime);
  if (fields & kMtime) PutNumber(item.mtime);
  if (fields & kAttr) PutNumber(item.attr);
  if (fields & kVer) PutNumber(item.ver);
  if (fields & kHash) PutText(item.hash);
  if (fields & kName) PutText(item.name);
  // PutSigned folds the sign into the lowest bit: -1 becomes 1 and 1 becomes 2, one byte each,
  // where a plain cast of -1 would take ten.
  if (fields & kIsFolder) PutSigned(item.isFolder);
  if (fields & kNid) PutText(item.nid);
  if (fields & kPid) PutText(item.pid);
  if (fields & kNv) PutSigned(item.nv);
  if (fields & kStatus) PutSigned(item.status);
  if (fields & kGroupContext) PutText(item.groupContext);
  if (fields & kTransferred) PutNumber(item.transferred);
  if (fields & kPercent) PutSigned(item.percent);
  if (fields & kHashing) PutSigned(item.hashing);
  if (fields & kStarted) PutSigned(item.started);
  if (fields & kStartTick) PutNumber(item.startTick);
  if (fields & kPriority) PutSigned(item.priority);
  ++count_;
}

// On an empty queue both outputs keep what they held.
bool PackedUploadQueue::Pop(std::wstring& localPath, CloudNode& item) {
  if (count_ == 0) return false;
  --count_;
  const auto fields = static_cast<uint32_t>(TakeNumber());
  // Fields whose bit is clear are not written below, so values left in a reused node must go
  // first.
  item = CloudNode{};
  localPath = TakePath();
  item.serverPath = TakePath();
  if (fields & kSize) item.size = TakeNumber();
  if (fields & kCtime) item.ctime = static_cast<uint32_t>(TakeNumber());
  if (fields & kMtime) item.mtime = static_cast<uint32_t>(TakeNumber());
  if (fields & kAttr) item.attr = static_cast<uint32_t>(TakeNumber());
  if (fields & kVer) item.ver = static_cast<uint32_t>(TakeNumber());
  if (fields & kHash) item.hash = TakeText();
  if (fields & kName) item.name = TakeText();
  if (fields & kIsFolder) item.isFolder = static_cast<int>(TakeSigned());
  if (fields & kNid) item.nid = TakeText();
  if (fields & kPid) item.pid = TakeText();
  if (fields & kNv) item.nv = TakeSigned();
  if (fields & kStatus) item.status = static_cast<int>(TakeSigned());
  if (fields & kGroupContext) item.groupContext = TakeText();
  if (fields & kTransferred) item.transferred = TakeNumber();
  if (fields & kPercent) item.percent = static_cast<int>(TakeSigned());
  if (fields & kHashing) item.hashing = static_cast<int>(TakeSigned());
  if (fields & kStarted) item.started = static_cast<int>(TakeSigned());
  if (fields & kStartTick) item.startTick = static_cast<uint32_t>(TakeNumber());
  if (fields & kPriority) item.priority = static_cast<int>(TakeSigned());
  // Shrinking may move the bytes that remain, so the spare memory of a long backlog is given back
  // only when none are left.
  if (count_ == 0) bytes_.shrink_to_fit();
  return true;
}

// A folder's characters count once however many records use it; the overhead of the containers is
// not included.
size_t PackedUploadQueue::PackedBytes() const { return bytes_.size() + folderChars_ * sizeof(wchar_t); }

}  // namespace skyapi
