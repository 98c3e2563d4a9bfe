// The client's task lists and the finish figures: running, failed and finished items, the
// answer of callback 111, and history.dat with the figures in the user settings, so that both
// survive a restart.
#include <cstdlib>
#include <cstring>
#include <list>

#include "engine/file_system.h"
#include "sync/base/settings.h"
#include "sync/base/system.h"
#include "sync/transfer/transfer_queue.h"
#include "win/text.h"

namespace skysync {

namespace {

constexpr size_t kListMost = TransferProgressList::kFinishedKept;  // 0x168 items per list

// Reads up to the terminating zero and passes the text on as bytes, two for each UTF-16 unit,
// because wchar_t may be wider than 16 bits.
std::wstring Text16(const char16_t* text) {
  std::u16string s(text);
  return win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(s.data()), s.size() * 2));
}

std::wstring LastComponent(const std::wstring& path) {
  const size_t at = path.find_last_of(L"/\\");
  return at == std::wstring::npos ? path : path.substr(at + 1);
}

}  // namespace

// The counter covers every finished task, while the list keeps only the latest ones, so the two
// figures drift apart over time.
void TransferQueues::AddFinishedTask(const ProgressItem& item) {
  Settings().finishTaskCount.fetch_add(1);
  finishedList.AddFinished(item);
}

void TransferQueues::AddFinishedFile(const std::wstring& path, const SyncFileRecord& record) {
  ProgressItem item;
  item.file = record;
  item.file.serverPath = path;
  item.percent = 100;
  item.extra = 1;
  AddFinishedTask(item);
}

// Only the path is known here, so the name is cut from it and the size stays at its default.
void TransferQueues::AddWaitingItem(const std::wstring& path) {
  ProgressItem item;
  item.file.serverPath = path;
  item.file.name = LastComponent(path);
  item.extra = 1;
  errorList.Add(item);
}

// Estimates the seconds saved by the uploads counted since the last save. At a speed of 200,
// 1,000,000 bytes give 1,000,000 / 200,001 = 4 seconds; 100,000 bytes give 0, and the file count
// is used instead.
int64_t TransferQueues::PendingSavedTime() const {
  const CSyncSettings& settings = Settings();
  const uint64_t pending = static_cast<uint64_t>(settings.bytesSinceSave.load());
  // The added 1 keeps the divisor above zero when the last speed is 0.
  const uint64_t speed = static_cast<uint64_t>(static_cast<int64_t>(settings.finishTaskLastUspeed.load())) * 1000 + 1;
  const uint64_t estimate = pending / speed;
  // Less than a second each: count the files instead.
  if (pending != 0 && estimate == 0) return pendingHaveCount;
  return static_cast<int64_t>(estimate);
}

// Kind 0 gives the unfinished items and kind 1 the finished ones with their figures; another kind
// gives a record without items. The array comes from calloc and passes to the caller with the
// record.
TaskListRecord TransferQueues::TaskList(int32_t kind) {
  TaskListRecord record{};
  record.kind = kind;
  CSyncSettings& settings = Settings();
  if (kind == 0) {
    const size_t most = 3 * kListMost;
    auto* items = static_cast<TaskItemRecord*>(std::calloc(most, sizeof(TaskItemRecord)));
    size_t n = 0;
    if (items) {
      // Each list writes behind the one before it. With at most 360 entries from each, the three
      // fit into the 1080 allocated.
      n += errorList.CopyOut(items + n, 4, kListMost);
      n += downloadList.CopyOut(items + n, 5, kListMost);
      n += uploadList.CopyOut(items + n, 3, kListMost);
    }
    record.items = items;
    record.count = static_cast<int32_t>(n);
    // The total counts whole lists, so it can exceed count when a list is longer than its share or
    // the allocation failed.
    record.total = static_cast<int32_t>(errorList.Count() + downloadList.Count() + uploadList.Count());
  } else if (kind == 1) {
    auto* items = static_cast<TaskItemRecord*>(std::calloc(kListMost, sizeof(TaskItemRecord)));
    record.items = items;
    record.count = items ? static_cast<int32_t>(finishedList.CopyOut(items, 2, kListMost)) : 0;
    record.total = settings.finishTaskCount.load();
    record.haveCount = settings.finishTaskHaveCount.load();
    record.haveSize = settings.finishTaskHaveSize.load();
    // The time not yet saved is added for display only; the stored figure changes in
    // SaveFinishedTasks.
    record.saveTime = static_cast<int32_t>(settings.finishTaskSaveTime.load() + PendingSavedTime());
  }
  // An empty result carries a null pointer, never an allocated array with a count of 0.
  if (record.items && record.count == 0) {
    std::free(record.items);
    record.items = nullptr;
  }
  return record;
}

void TransferQueues::SaveFinishedTasks(const std::wstring& historyFile) {
  std::vector<TaskItemRecord> items(kListMost);
  const size_t n = finishedList.CopyOut(items.data(), 2, kListMost);
  // With nothing finished the file is removed and the settings below are left alone, which is why
  // ResetFinishCount writes its own zeros.
  if (n == 0) {
    engine::RemoveFile(historyFile);
    return;
  }
  std::list<std::wstring> lines;
  for (size_t i = 0; i < n; ++i) {
    wchar_t line[2200];
    // One line holds path, name, size and time added, split by "|"; LoadFinishedTasks expects
    // exactly these four fields in this order.
    std::swprintf(line, sizeof line / sizeof line[0], L"%ls|%ls|%lld|%d", Text16(items[i].path).c_str(),
                  Text16(items[i].name).c_str(), static_cast<long long>(items[i].size), items[i].added);
    lines.emplace_back(line);
  }
  WriteLinesUtf16(historyFile, lines);
  CSyncSettings& settings = Settings();
  // The estimate has to be added before the next two lines clear the bytes and the count it is
  // computed from.
  settings.finishTaskSaveTime.fetch_add(static_cast<int>(PendingSavedTime()));
  settings.bytesSinceSave = 0;
  pendingHaveCount = 0;
  settings.SetUserInt(L"finish_task_count", settings.finishTaskCount.load());
  settings.SetUserInt(L"finish_task_have_count", settings.finishTaskHaveCount.load());
  settings.SetUserInt64(L"finish_task_have_size", settings.finishTaskHaveSize.load());
  settings.SetUserInt(L"finish_task_save_time", settings.finishTaskSaveTime.load());
  settings.SetUserInt(L"finish_task_last_uspeed", settings.finishTaskLastUspeed.load());
}

void TransferQueues::LoadFinishedTasks(const std::wstring& historyFile) {
  std::list<std::wstring> lines;
  ReadLinesToList(historyFile, lines);
  for (const std::wstring& line : lines) {
    std::vector<std::wstring> fields;
    if (SplitToVector(line, L'|', fields, false) != 4) continue;  // a name holding "|" too
    ProgressItem item;
    item.file.serverPath = fields[0];
    item.file.name = fields[1];
    item.file.size = std::wcstoll(fields[2].c_str(), nullptr, 10);
    item.added = static_cast<int32_t>(std::wcstol(fields[3].c_str(), nullptr, 10));
    item.percent = 100;
    item.extra = 1;
    // Goes straight to the list, since AddFinishedTask would also raise the counter. The lines run
    // from oldest to newest, so the order survives the reload.
    finishedList.AddFinished(item);
  }
  CSyncSettings& settings = Settings();
  settings.finishTaskCount = settings.GetUserInt(L"finish_task_count", 0);
  settings.finishTaskHaveCount = settings.GetUserInt(L"finish_task_have_count", 0);
  settings.finishTaskHaveSize = settings.GetUserInt64(L"finish_task_have_size");
  settings.finishTaskSaveTime = settings.GetUserInt(L"finish_task_save_time", 0);
  // 200 stands in until a speed has been stored, the same value ResetFinishCount sets.
  settings.finishTaskLastUspeed = settings.GetUserInt(L"finish_task_last_uspeed", 200);
}

void TransferQueues::ResetFinishCount(const std::wstring& historyFile) {
  CSyncSettings& settings = Settings();
  settings.finishTaskCount = 0;
  settings.finishTaskHaveCount = 0;
  settings.finishTaskHaveSize = 0;
  settings.finishTaskSaveTime = 0;
  settings.bytesSinceSave = 0;
  settings.finishTaskLastUspeed = 200;
  settings.SetUserInt(L"finish_task_count", 0);
  settings.SetUserInt(L"finish_task_have_count", 0);
  settings.SetUserInt64(L"finish_task_have_size", 0);
  settings.SetUserInt(L"finish_task_save_time", 0);
  settings.SetUserInt(L"finish_task_last_uspeed", 200);
  // The list must be empty before the save, which then finds no items and deletes the history
  // file.
  finishedList.Reset();
  SaveFinishedTasks(historyFile);
}

}  // namespace skysync
