// The duplicate-file search: the client names folders of the cloud (or "\" for all of it),
// the engine fetches the complete node list and groups the files of those folders by size
// and content hash. Every file of a group of two or more goes to the client in one block
// (callback 5002); progress goes as callback 5003 at most every 500 ms. A stop from the
// client, or the engine's own, ends the grouping without a result.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "front/callback.h"
#include "front/file_item.h"
#include "request/cloud_node.h"
#include "request/node_replies.h"

namespace skyapi {

// Callback 5003.
struct DuplicateProgressRecord {
  uint32_t percent;
  wchar_t text[1024];  // a path being processed
};

// Callback 5002. The client keeps the block and gives it back with FreePathInfoList.
struct DuplicateResultRecord {
  PathInfoEntry* block;  // null on error
  uint32_t count;        // entries in the block
  uint32_t duplicates;   // files in groups of two or more (may exceed count)
  wchar_t error[1280];   // "" on success, "error" or "memory"
};

class DuplicateSearch {
 public:
  using Notify = std::function<void(uint32_t code, uint32_t size, const void* data)>;
  explicit DuplicateSearch(Notify notify) : notify_(std::move(notify)) {}

  // "\" (or "/") searches the whole cloud; otherwise "|" separates the folders to search.
  void SetScope(const std::wstring& folders);
  bool InScope(const std::wstring& serverPath) const;
  // The node fetch for a search has started; the next complete node list runs Filter.
  void MarkRequested();
  bool Requested() const { return requested_; }
  // Any thread: the running grouping ends without a result.
  void Stop() { stop_ = true; }

  // Groups the files of the node list. Nodes without a path are dropped from the map.
  // `engineStopped` answers the engine's own stop; `skipName` true for temporary and
  // reserved names.
  void Filter(NodeMap& nodes, const std::function<bool()>& engineStopped,
              const std::function<bool(const std::wstring&)>& skipName);

  void ReportProgress(int percent, const std::wstring& text);
  void ReportError();
  // Tests and the out-of-memory path: the most entries one result may carry.
  void SetEntryLimit(size_t limit) { limit_ = limit; }
  // The group key: the low 32 bits of the size as nine hex digits, then the hash.
  static std::wstring GroupKey(uint64_t size, const std::wstring& hash);

 private:
  void BuildResult(size_t nodeCount);

  Notify notify_;
  bool allFolders_ = false;
  std::vector<std::wstring> folders_;
  bool requested_ = false;
  std::atomic<bool> stop_{false};
  std::map<std::wstring, std::vector<const CloudNode*>> groups_;
  uint32_t duplicates_ = 0;
  uint32_t progressTick_ = 0;
  size_t limit_ = 10000;
};

}  // namespace skyapi
