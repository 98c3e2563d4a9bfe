// The duplicate-file search (see duplicate_search.h).
#include "front/duplicate_search.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "engine/sync_log.h"
#include "front/path_rules.h"
#include "front/status_cache.h"
#include "win/time.h"

namespace skyapi {

// Splits at each bar, so "/a|/b" gives two folders and "/a|" gives "/a" and an empty name. A
// whole-cloud scope returns early and leaves the old folder list in place; that is harmless
// because InScope looks at the flag first.
void DuplicateSearch::SetScope(const std::wstring& folders) {
  // The whole cloud: "\\" as the client has always named it, or the root "/" of the
  // native cloud paths.
  if (folders == L"\\" || folders == L"/") {
    allFolders_ = true;
    return;
  }
  allFolders_ = false;
  folders_.clear();
  size_t start = 0;
  while (true) {
    const size_t bar = folders.find(L'|', start);
    folders_.push_back(folders.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
    if (bar == std::wstring::npos) break;
    start = bar + 1;
  }
}

bool DuplicateSearch::InScope(const std::wstring& serverPath) const {
  if (allFolders_) return true;
  // An empty name is passed over, so a stray bar in the scope adds nothing to the search.
  for (const std::wstring& folder : folders_)
    if (!folder.empty() && IsUnderRoot(folder, serverPath)) return true;
  return false;
}

// The request flag stays up until Filter takes it down.
void DuplicateSearch::MarkRequested() {
  requested_ = true;
  stop_ = false;
}

// The fixed width keeps size and hash from running into each other: 1048576 bytes gives
// "000100000" and then the hash. Sizes a multiple of 4 GiB apart share the same head, so only the
// hash separates them.
std::wstring DuplicateSearch::GroupKey(uint64_t size, const std::wstring& hash) {
  wchar_t head[16];
  std::swprintf(head, 16, L"%09x", static_cast<unsigned>(size & 0xffffffffu));
  return head + hash;
}

void DuplicateSearch::ReportProgress(int percent, const std::wstring& text) {
  const uint32_t now = GetTickCount();
  // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFF00 to 0x00000100 is
  // 512 ms, so a report goes out. A call that comes too early is dropped, not kept for later.
  if (now - progressTick_ <= 500) return;
  engine::WriteSyncLog(0, L"[FindDuplicateFile] progress: [%d%%][%s]\r\n", percent, text);
  DuplicateProgressRecord record{};
  record.percent = static_cast<uint32_t>(percent);
  CopyText(record.text, text);
  notify_(CLOUDMSG_DUP_PROGRESS, sizeof record, &record);
  progressTick_ = now;
}

// Not throttled like progress. The zeroed record carries a null block and a count of 0 beside the
// error text.
void DuplicateSearch::ReportError() {
  engine::WriteSyncLog(0, L"[FindDuplicateFile] Error\r\n");
  DuplicateResultRecord record{};
  CopyText(record.error, L"error");
  notify_(CLOUDMSG_DUP_RESULT, sizeof record, &record);
}

// groups_ holds pointers into the caller's map, so the map must not change between the grouping
// step and the copying in BuildResult. Nodes are erased only in step 1, before any pointer is
// taken.
void DuplicateSearch::Filter(NodeMap& nodes, const std::function<bool()>& engineStopped,
                             const std::function<bool(const std::wstring&)>& skipName) {
  stop_ = false;
  requested_ = false;
  duplicates_ = 0;
  groups_.clear();
  const uint32_t start = GetTickCount();
  // Starting the clock here means the first progress report comes more than 500 ms into the run.
  progressTick_ = start;
  // 1. Paths: a node without one cannot be placed and leaves the map.
  size_t count = nodes.size() ? nodes.size() : 1;
  uint64_t work = 0;
  for (auto it = nodes.begin(); it != nodes.end();) {
    if (it->second.serverPath.empty()) {
      it = nodes.erase(it);
      continue;
    }
    // Each node adds 10 and the sum is divided by the node count, so this step runs from about 1
    // to 11 percent. With 4 nodes, the last gives 40 / 4 + 1 = 11.
    work += 10;
    ReportProgress(static_cast<int>(work / count + 1), it->second.serverPath);
    ++it;
  }
  engine::WriteSyncLog(0, L"[FindDuplicateFile] calc path [%d][coust:%d]\r\n", static_cast<int>(nodes.size()),
                       static_cast<int>(GetTickCount() - start));
  // 2. Candidates by size and hash.
  count = nodes.size() ? nodes.size() : 1;
  work = 0;
  for (const auto& [key, node] : nodes) {
    // Added before the checks, so skipped nodes move the percentage too. With 4 nodes the values
    // go from 85 / 4 + 10 = 31 up to 340 / 4 + 10 = 95.
    work += 85;
    // Returning here sends no result. The pointers left in groups_ are not read again, as the next
    // run clears them first.
    if (stop_ || (engineStopped && engineStopped())) return;
    // Empty files are left out, as they would all count as copies of one another.
    if (node.isFolder || node.size == 0 || (skipName && skipName(node.serverPath)) || !InScope(node.serverPath))
      continue;
    groups_[GroupKey(node.size, node.hash)].push_back(&node);
    ReportProgress(static_cast<int>(work / count + 10), node.serverPath);
  }
  engine::WriteSyncLog(0, L"[FindDuplicateFile] duplicate by hash[%d][coust:%d]\r\n",
                       static_cast<int>(groups_.size()), static_cast<int>(GetTickCount() - start));
  // 3. Only groups of two or more.
  for (auto it = groups_.begin(); it != groups_.end();) {
    if (it->second.size() < 2) {
      it = groups_.erase(it);
      continue;
    }
    // Groups of 3, 1 and 2 files leave two groups and a count of 5. The count is taken before the
    // entry limit applies.
    duplicates_ += static_cast<uint32_t>(it->second.size());
    ++it;
  }
  engine::WriteSyncLog(0, L"[FindDuplicateFile] filter duplicate: [%d][%dms]\r\n", static_cast<int>(groups_.size()),
                       static_cast<int>(GetTickCount() - start));
  BuildResult(nodes.size());
}

void DuplicateSearch::BuildResult(size_t nodeCount) {
  const uint32_t start = GetTickCount();
  DuplicateResultRecord record{};
  record.duplicates = duplicates_;
  std::vector<std::pair<FileItemRecord, std::wstring>> items;
  for (const auto& [key, files] : groups_) {
    for (const CloudNode* node : files) {
      // Leaves only the inner loop; later groups then stop at their first file. The limit can cut
      // through a group: with a limit of 4 and two groups of 3, the second sends one file while
      // duplicates still says 6.
      if (items.size() >= limit_) break;
      FileItemRecord item;
      MakeFileItemRecord(item, std::wstring(), *node);
      items.emplace_back(item, node->serverPath);
    }
  }
  // The items now hold what the result needs, so the node pointers can go before the block is
  // allocated.
  groups_.clear();
  // A null block has two meanings, told apart by items: nothing found, which is still sent as a
  // success with count 0, or no memory.
  PathInfoEntry* block = items.empty() ? nullptr : PackPathInfoList(items);
  if (!items.empty() && !block) {
    // Short of memory: a smaller result, then none.
    items.resize(std::min<size_t>(items.size(), 500));
    block = PackPathInfoList(items);
  }
  if (!items.empty() && !block) {
    engine::WriteSyncLog(0, L"[FindDuplicateFile] catch Exception!\r\n");
    engine::WriteSyncLog(0, L"[FindDuplicateFile] No Memory!!\r\n");
    CopyText(record.error, L"memory");
    notify_(CLOUDMSG_DUP_RESULT, sizeof record, &record);
    return;
  }
  record.block = block;
  record.count = static_cast<uint32_t>(items.size());
  engine::WriteSyncLog(0, L"[FindDuplicateFile] get view [%d/%d][const:%d]\r\n", static_cast<int>(record.count),
                       static_cast<int>(nodeCount), static_cast<int>(GetTickCount() - start));
  notify_(CLOUDMSG_DUP_RESULT, sizeof record, &record);
}

}  // namespace skyapi
