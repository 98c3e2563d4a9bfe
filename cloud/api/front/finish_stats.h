// The finish statistics across restarts: the finished-transfer list in "history.dat" (a
// record file of "%s|%s|%I64d|%d" lines: path, name, size, finish value) and the five
// "finish_task_*" user settings.
//
// Load runs once per process when the user's data folder is known; Save runs when the
// engine worker ends and as part of Reset; Reset is the client's "clear finish count".
// A damaged or hand-edited history.dat costs only its bad lines: the settings are read all
// the same, so the next save does not write the figures over with zeros.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "front/task_list.h"

namespace skyapi {

// The user settings as the statistics read and write them.
struct FinishStatsStore {
  std::function<int64_t(const std::wstring& key, int64_t def)> read;
  std::function<void(const std::wstring& key, int64_t value)> write;
};

// Fills the finished list from history.dat (without counting the entries as finished) and
// the counters from the settings. Lines that are not exactly four fields, or whose size or
// finish value is not a number in range, are logged and skipped.
void LoadFinishStats(const std::wstring& historyPath, TransferTracker& finished, FinishCounters& counters,
                     const FinishStatsStore& store);
// Writes history.dat from the finished list (or deletes it when the list is empty), folds
// the instant uploads since the last save into the saved seconds and writes the five keys.
void SaveFinishStats(const std::wstring& historyPath, TransferTracker& finished, FinishCounters& counters,
                     const FinishStatsStore& store);
// Zeroes the counters (upload speed back to 200), empties the finished list and saves.
void ResetFinishStats(const std::wstring& historyPath, TransferTracker& finished, FinishCounters& counters,
                      const FinishStatsStore& store);

// One history.dat line, and its reading; false for a line to skip.
std::wstring FormatHistoryLine(const CloudNode& item);
bool ParseHistoryLine(const std::wstring& line, CloudNode& item);

}  // namespace skyapi
