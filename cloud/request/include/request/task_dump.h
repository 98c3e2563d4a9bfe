// Two diagnostics both engines keep: the environment line written to the engine log once per
// engine start, and the task dump "tasks.txt" that shows support what the engine waits for.
//
// The dump is written at most every 5 seconds and only while the log's queue category (9)
// is on. It is rewritten whole each time, as UTF-16LE with a byte-order mark:
//
//   changes: 1, down:0, up:2[, tick:123456]
//   --------------changes-----------------
//   req:7, type:2(ren), tick:123000, report.doc
//   --------------end-----------------
//
// skyapi adds the tick of the dump to the first line; skysync does not.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace cloudreq {

// One queued change as the dump shows it.
struct TaskDumpEntry {
  uint32_t request = 0;
  uint32_t kind = 0;
  uint32_t tick = 0;
  std::wstring name;
};

// "add", "mod", "ren", "del", "not_found"; "unknown" for any other kind.
const wchar_t* ChangeKindName(uint32_t kind);

// `withTick`: the first line ends with ", tick:<now>".
std::wstring FormatTaskDump(const std::vector<TaskDumpEntry>& changes, uint32_t downloads, uint32_t uploads,
                            uint32_t now, bool withTick = true);

// Replaces the file with the text as UTF-16LE after a byte-order mark. A read-only file is
// made writable for a second attempt; false when it still cannot be written.
bool WriteTaskDumpFile(const std::wstring& path, const std::wstring& text);

// When the next dump is due: more than 5000 ms after the last one. The first call after
// load is due as soon as the tick count passes 5000.
class TaskDumpThrottle {
 public:
  static constexpr uint32_t kIntervalMs = 5000;
  // True (and the time taken) when a dump is due now.
  bool Take(uint32_t now) {
    if (!(now - last_ > kIntervalMs)) return false;
    last_ = now;
    return true;
  }

 private:
  uint32_t last_ = 0;
};

// The fields of the environment line.
struct EnvironmentFields {
  std::string libraryVersion;  // the library's own file version
  std::string devType;
  std::string clientVersion;   // the host program's file version
  std::string osVersion;       // "major.minor"
  std::string ieVersion;       // empty: this platform has no such browser
  std::string devId;
  std::string devName;
};

// "DLL[%s] DEV[%s %s] os%s ie%s %s %s".
std::string FormatEnvironmentLine(const EnvironmentFields& fields);

}  // namespace cloudreq
