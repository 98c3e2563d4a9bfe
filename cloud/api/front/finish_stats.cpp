/*
 * Keeps the finished transfers and their counters across restarts, the list as lines of a record
 * file and the figures in a settings store. Loading parses the lines into the tracker and then
 * reads the figures, whatever became of the file. Saving writes both back, and a reset clears the
 * values in memory and then goes through the same save.
 */
#include "front/finish_stats.h"

#include <cerrno>
#include <climits>
#include <cwchar>
#include <vector>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "transfer/record_text.h"

namespace skyapi {
namespace {

constexpr const wchar_t* kFinishCountKey = L"finish_task_count";
constexpr const wchar_t* kFastCountKey = L"finish_task_have_count";
constexpr const wchar_t* kFastBytesKey = L"finish_task_have_size";
constexpr const wchar_t* kSavedSecondsKey = L"finish_task_save_time";
constexpr const wchar_t* kUploadSpeedKey = L"finish_task_last_uspeed";
constexpr uint32_t kDefaultUploadSpeed = 200;  // KB/s until the statistics reporter measures one

// A whole decimal number within [low, high]; anything else (empty, trailing text, out of
// range) is refused.
bool ParseWhole(const std::wstring& text, long long low, long long high, long long& value) {
  if (text.empty()) return false;
  // wcstoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  wchar_t* end = nullptr;
  const long long v = std::wcstoll(text.c_str(), &end, 10);
  // The end pointer must reach the end of the text, which refuses "12x".
  if (errno == ERANGE || end != text.c_str() + text.size() || v < low || v > high) return false;
  value = v;
  return true;
}

// Cuts at the last backslash, then at the last slash, so "a\b/c" gives "c". Without a separator,
// npos + 1 wraps to 0 and the whole text is kept.
std::wstring NamePart(const std::wstring& path) {
  std::wstring name = path.substr(path.find_last_of(L'\\') + 1);
  return name.substr(name.find_last_of(L'/') + 1);
}

uint32_t ReadU32(const FinishStatsStore& store, const wchar_t* key, uint32_t def) {
  const int64_t v = store.read(key, def);
  // A stored -1 or 4294967296 does not fit and yields the default instead of a truncated number.
  return v < 0 || v > UINT32_MAX ? def : static_cast<uint32_t>(v);
}

}  // namespace

// The finish value is written as a signed number, so 0xFFFFFFFF becomes "-1"; ParseHistoryLine
// casts it back to the same bits.
std::wstring FormatHistoryLine(const CloudNode& item) {
  const std::wstring name = NamePart(item.serverPath);
  return FormatText(L"%s|%s|%I64d|%d", item.serverPath.c_str(), name.c_str(), static_cast<int64_t>(item.size),
                    static_cast<int32_t>(item.startTick));
}

bool ParseHistoryLine(const std::wstring& line, CloudNode& item) {
  // The split has no limit, so a fifth field shows up in the count and the line is refused instead
  // of being folded into the fourth.
  const std::vector<std::wstring> fields = SplitFields(line, L'|', SIZE_MAX);
  long long size = 0, finish = 0;
  if (fields.size() != 4 || fields[0].empty()) return false;
  if (!ParseWhole(fields[2], 0, LLONG_MAX, size) || !ParseWhole(fields[3], INT32_MIN, INT32_MAX, finish)) return false;
  // Reached only when every check has passed, so a refused line leaves the caller's item
  // untouched.
  item = CloudNode{};
  item.serverPath = fields[0];
  item.name = fields[1];
  item.size = static_cast<uint64_t>(size);
  item.startTick = static_cast<uint32_t>(static_cast<int32_t>(finish));
  item.percent = 100;
  item.isFolder = 0;
  return true;
}

void LoadFinishStats(const std::wstring& historyPath, TransferTracker& finished, FinishCounters& counters,
                     const FinishStatsStore& store) {
  std::wstring text;
  if (ReadTextRecord(historyPath, text)) {
    int loaded = 0, skipped = 0;
    for (std::wstring& line : SplitFields(text, L'\n', SIZE_MAX)) {
      // Lines are split at the newline alone, so a file with CRLF endings would otherwise leave a
      // carriage return on the finish value and fail to parse.
      if (!line.empty() && line.back() == L'\r') line.pop_back();
      if (line.empty()) continue;
      CloudNode item;
      if (!ParseHistoryLine(line, item)) {
        ++skipped;
        engine::WriteSyncLog(0, L"[history] skip bad line: %s\r\n", line);
        continue;
      }
      finished.AddOrMoveToEnd(item);
      ++loaded;
    }
    engine::WriteSyncLog(0, L"[history] load %d items, skipped %d\r\n", loaded, skipped);
  } else if (engine::PathExists(historyPath)) {
    // Damaged: its lines are lost, but the figures in the settings stand.
    engine::WriteSyncLog(0, L"[history] damaged, not loaded: %s\r\n", historyPath);
  }
  // Read outside the branches above, so a missing or damaged list does not reset the figures.
  counters.finished = ReadU32(store, kFinishCountKey, 0);
  counters.fastCount = ReadU32(store, kFastCountKey, 0);
  const int64_t bytes = store.read(kFastBytesKey, 0);
  counters.fastBytes = bytes < 0 ? 0 : static_cast<uint64_t>(bytes);
  counters.savedSeconds = ReadU32(store, kSavedSecondsKey, 0);
  counters.lastUploadSpeed = ReadU32(store, kUploadSpeedKey, kDefaultUploadSpeed);
}

void SaveFinishStats(const std::wstring& historyPath, TransferTracker& finished, FinishCounters& counters,
                     const FinishStatsStore& store) {
  const std::vector<CloudNode> items = finished.CopyItems(kTaskListBound);
  if (items.empty()) {
    // Removing the file keeps the next load from bringing back entries that are no longer in the
    // list.
    engine::DeletePath(historyPath);
  } else {
    std::wstring text;
    for (const CloudNode& item : items) text += FormatHistoryLine(item) + L"\n";
    // A failed write is only logged; the figures below are still stored.
    if (!WriteTextRecord(historyPath, text)) engine::WriteSyncLog(0, L"[history] save failed: %s\r\n", historyPath);
  }
  // The figures are written with or without a list: an empty list must not cost the
  // instant uploads since the last save.
  counters.savedSeconds += counters.UnsavedSeconds();
  // Cleared after the fold above, so the next save adds only the instant uploads that follow this
  // one.
  counters.unsavedBytes = 0;
  counters.unsavedCount = 0;
  store.write(kFinishCountKey, counters.finished);
  store.write(kFastCountKey, counters.fastCount);
  store.write(kFastBytesKey, static_cast<int64_t>(counters.fastBytes));
  store.write(kSavedSecondsKey, counters.savedSeconds);
  store.write(kUploadSpeedKey, counters.lastUploadSpeed);
}

void ResetFinishStats(const std::wstring& historyPath, TransferTracker& finished, FinishCounters& counters,
                      const FinishStatsStore& store) {
  counters = FinishCounters{};
  // Must follow the assignment above, which replaces every counter.
  counters.lastUploadSpeed = kDefaultUploadSpeed;
  // Emptied before the save, which then deletes the history file and stores the reset figures.
  finished.Reset();
  SaveFinishStats(historyPath, finished, counters, store);
}

}  // namespace skyapi
