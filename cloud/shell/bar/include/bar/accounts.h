// The sync account table: which account owns a file-manager location.
//
// The sync clients keep one folder per account under the roaming application data:
// "VexaCloudWin/<id>/config.ini" for the older client (kind 0; [user] syncpath) and
// "VexaCloudWin2/<id>/config.ini" for skydesk (kind 1; [user] syncpathnimbal, folders joined
// by "|": the last piece is the base, each earlier piece names a sync folder by its last
// component inside that base). A sync folder counts only when its "desktop.ini" names the
// account in [Vexacloud] qid, exactly as the account folder is named. The table is sorted
// longest sync folder first, so of two nested sync folders the inner one is found.
//
// Paths are native and compared exactly: a location matches a sync folder that is the
// location itself or one of its parent folders, letter case counting.
#pragma once
#include <string>
#include <vector>

namespace bar {

enum AccountKind : int { kOlderClientAccount = 0, kSkydeskAccount = 1 };

struct SyncAccount {
  int kind = kOlderClientAccount;
  std::wstring syncFolder;
  std::wstring accountId;
  std::wstring nickName;
  std::wstring userName;
  std::wstring headImage;
  bool operator==(const SyncAccount&) const = default;
};
using AccountTable = std::vector<SyncAccount>;

inline constexpr const wchar_t* kOlderClientTree = L"VexaCloudWin";
inline constexpr const wchar_t* kSkydeskTree = L"VexaCloudWin2";

// Empties the table and fills it from both trees; missing folders or files only make it
// shorter. Answers 1.
int LoadAccounts(AccountTable& table);

// The location as a path: a "file:" URL (as the file manager reports it) loses its scheme
// and is percent-decoded (UTF-8). False for a URL with a bad escape ("%" without two hex
// digits) or one that does not decode to UTF-8: such a location names no folder.
bool LocationToPath(const std::wstring& location, std::wstring& path);

// True when `folder` is `path` or one of its parents.
bool PathIsPrefix(const std::wstring& folder, const std::wstring& path);

// The first account whose sync folder holds the location; 1 found, 0 not.
int FindAccountForPath(const AccountTable& table, const std::wstring& location, SyncAccount& out);

}  // namespace bar
