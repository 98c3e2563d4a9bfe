// The trends commands: the user's operation history ("操作历史") from the cloud service,
// and clearing it. The trends view owns two commands, one per request:
//
//   RequestTrendsList(window, msg) --reply posted as msg--> ParseTrendsList(records, extras)
//                                                           BuildTrendItems -> list elements
//   RequestRemoveTrends(window, msg) --reply posted as msg--> ParseRemoveTrends -> bool
//
// Both parses log the result and reset the command, so it can be started again.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "commands/cloud_cmd.h"

namespace skydesk {

constexpr const wchar_t* kTrendsListMethod = L"Trends.getTrendsList";
constexpr const wchar_t* kTrendsRemoveMethod = L"Trends.removeTrendsByQid";
// The feed has no paging: it asks once for the newest 200 operations.
constexpr unsigned kTrendsListCount = 200;

// One "trends_list" element.
struct TrendRecord {
  CString id;      // links the record to its extras
  CString action;  // see GetTrendActionType
  CString fileType;
  int64_t time = 0;  // seconds since 1970 (UTC)
  int32_t count = 0;  // files the operation touched
  CString target;
  CString extra;
  CString terminal;  // the device the operation came from
};

// One "extra_list" element: one file of an operation.
struct TrendExtra {
  CString nid;
  CString scid;
  CString hash;
  CString destination;
  CString fileName;  // with "\" for "/"
  CString shortLink;
  CString thumbnail;
  int64_t size = 0;
  int64_t modified = 0;
};

using TrendExtrasByTid = std::map<CString, std::vector<TrendExtra>>;

// What one list element of the trends view shows.
struct TrendItem {
  int32_t type = 0;  // never 0
  int32_t count = 0;
  CString target;    // a new share with extras: the first extra's short link
  CString name;      // a new share of one file: that file's name; else empty
  CString timeText;  // local time "%Y-%m-%d %H:%M:%S", empty when it cannot be converted
  CString terminal;
  std::vector<TrendExtra> extras;
};

enum TrendActionType : int32_t {
  kTrendUnknown = 0,
  kTrendFileAdd = 1,
  kTrendFileUpdate = 2,
  kTrendFileDelete = 3,
  kTrendFileRename = 4,
  kTrendFileMove = 5,
  kTrendShareAdd = 6,
  kTrendShareDelete = 7,
};

// The action code of an action text: rename and move are matched ignoring case, the others
// exactly; anything else is 0 (the record is dropped).
int32_t GetTrendActionType(const CString& action);

// The list elements of the records, in order, unknown actions dropped.
std::vector<TrendItem> BuildTrendItems(const std::vector<TrendRecord>& trends, const TrendExtrasByTid& extras);

// A time in local time as the feed shows it; empty for a negative time or one the C library
// cannot convert.
CString FormatTrendTime(int64_t seconds);

class CCloudCmdTrends : public CloudCmd {
 public:
  // "Trends.getTrendsList" with "token" and "count" = 200 on the hosts of kind 0.
  void RequestTrendsList(HWND window, UINT message);
  // True when the reply's "response" element was read; on failure both outputs stay as they
  // were. Logs and resets the command in every case.
  bool ParseTrendsList(std::vector<TrendRecord>& trends, TrendExtrasByTid& extras);
  // "Trends.removeTrendsByQid" with only "token".
  void RequestRemoveTrends(HWND window, UINT message);
  // True when the command ended without any error. Logs and resets the command.
  bool ParseRemoveTrends();

 private:
  void RequestWithToken(const wchar_t* method, HWND window, UINT message, bool withCount);
};

}  // namespace skydesk
