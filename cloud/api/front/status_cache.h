// The status cache: one record per path of the sync folder that the engine has met, with
// folder summaries computed when asked, and item-change notices to the directory views.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "front/file_item.h"
#include "request/cloud_node.h"

namespace skyapi {

struct ViewFilter;

// What the cache needs of the engine and the views.
class ICacheHost {
 public:
  virtual ~ICacheHost() = default;
  virtual std::wstring Root() = 0;
  // The local path of an engine item's relative path.
  virtual std::wstring LocalPath(const std::wstring& relative) = 0;
  virtual uint32_t SyncPass() = 0;
  virtual uint32_t EngineState() = 0;
  // kind 0 transfer routing (operation 0 to 5), 1 group, 2 safe box
  virtual void AddTaskRecord(int kind, const CloudNode& item, int operation) = 0;
  virtual void AddErrorRecord(const CloudNode& item) = 0;
  virtual void PostItemChange(const FileItemRecord& record, uint32_t kind) = 0;
};

bool IsIgnoredCacheName(const std::wstring& path);
// The record of an engine item at a local path.
void MakeFileItemRecord(FileItemRecord& record, const std::wstring& localPath, const CloudNode& item);

class CCache {
 public:
  explicit CCache(ICacheHost& host) : host_(host) {}
  virtual ~CCache() = default;

  bool Update(const std::wstring& path, const CloudNode& item, uint32_t state, bool notify, bool exclude, bool insert);
  void UpdateProgress(const CloudNode& item, int64_t doneBytes, uint32_t state);
  bool ChangeStatus(const std::wstring& path, uint32_t state, bool noDescendants);
  void SetError(const std::wstring& path, int32_t code, int32_t type);
  bool SetShareFlag(const std::wstring& path, uint8_t flag);
  int Delete(const std::wstring& path, bool notify);
  void Rename(const std::wstring& oldPath, const std::wstring& newPath);
  void AddMissingParents(const std::wstring& path);
  void ClearAll();
  bool GetItem(const std::wstring& path, FileItemRecord& out);
  bool GetFileInfo(const std::wstring& path, FileItemRecord& out);
  bool GetFileInfoProgress(const std::wstring& path, FileItemRecord& out);
  bool FindById(const wchar_t* id, FileItemRecord& out);
  bool ListChildren(const std::wstring& path, std::vector<FileItemRecord>& out);
  // The records at and below the path; with a test, only the entries it keeps (the records
  // are large, so a caller after a few of many filters here).
  bool ListSubtree(const std::wstring& path, std::vector<FileItemRecord>& out,
                   const std::function<bool(const CacheItem&)>& keep = nullptr);
  bool Search(std::vector<FileItemRecord>& out, ViewFilter& filter);
  FileItemRecord* GetPathInfo(const std::wstring& path, bool recursion, uint32_t* count);
  PathInfoEntry* GetPathInfoList(const std::wstring& path, bool recursion, uint32_t* count);

  std::wstring MakeKey(const std::wstring& path);
  static bool IsRootKey(const std::wstring& key) { return key.empty() || key == L"/" || key == L"\\"; }
  size_t Size();

 private:
  using Map = std::map<std::wstring, CacheItem>;
  std::wstring LocalPathOfKey(const std::wstring& key);
  void Fill(FileItemRecord& out, const CacheItem& item, const std::wstring& localPath);
  // The descendants of a key, in key order.
  template <typename F>
  void ForDescendants(const std::wstring& key, F&& f);
  void Post(const CacheItem& item, const std::wstring& localPath, uint32_t kind);

  ICacheHost& host_;
  std::recursive_mutex lock_;
  Map map_;
};

// Frees the arrays and blocks the cache hands out.
void FreeCacheBuffer(void* buffer);
// One block of entries (each the head of its record) and their path texts behind them; free
// it with FreeCacheBuffer. Null when it cannot be had.
PathInfoEntry* PackPathInfoList(const std::vector<std::pair<FileItemRecord, std::wstring>>& items);

}  // namespace skyapi
