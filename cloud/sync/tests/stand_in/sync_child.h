// skysync in a process of its own (SyncCycleChild.SyncsUntilKilled in sync_cycle_test.cpp):
// the brief it is started with and the sync log it keeps.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "../../../../platform/win/tests/child_process.h"
#include "../sync_temp.h"
#include "win/text.h"

namespace skysync::testing {

struct SyncChildBrief {
  std::wstring settings;    // its "sync.ini"
  std::wstring dataFolder;  // the data folder ("VexaCloudWin2/sync.log" in it)
  std::string user;
  std::string loginText;
  std::wstring syncFolder;
  std::string deviceId = "dev1";
  // The engine's first wait before it fetches failed downloads again (0: its own).
  uint32_t retryFirstMs = 0;
};

// Writes `brief` to `file` in `tree` and starts the process on it.
inline pid_t StartSyncChild(const TempTree& tree, const std::string& file, const SyncChildBrief& brief) {
  std::string text;
  for (const std::string& line : {win::WideToUtf8(brief.settings), win::WideToUtf8(brief.dataFolder), brief.user,
                                  brief.loginText, win::WideToUtf8(brief.syncFolder), brief.deviceId,
                                  std::to_string(brief.retryFirstMs)})
    text += line + "\n";
  return testchild::Start("SyncCycleChild.SyncsUntilKilled", "SKYSYNC_SYNC_CHILD", win::WideToUtf8(tree.Write(file, text)));
}

// The brief the process was started with; false when it has not all its lines.
inline bool ReadSyncChildBrief(const std::string& file, SyncChildBrief& brief) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> f;
  for (std::string line; std::getline(in, line);) f.push_back(line);
  if (f.size() != 7) return false;
  brief = {win::Utf8ToWide(f[0]), win::Utf8ToWide(f[1]), f[2], f[3], win::Utf8ToWide(f[4]), f[5],
           static_cast<uint32_t>(std::stoul(f[6]))};
  return true;
}

// The process's sync log (UTF-16 with a byte-order mark) in the data folder `dataFolder` of
// `tree`, as UTF-8.
inline std::string SyncChildLog(const TempTree& tree, const std::string& dataFolder) {
  std::string bytes = tree.Read(dataFolder + "/VexaCloudWin2/sync.log");
  if (bytes.starts_with("\xff\xfe")) bytes.erase(0, 2);
  return win::WideToUtf8(win::Utf16LeToWide(bytes));
}

}  // namespace skysync::testing
