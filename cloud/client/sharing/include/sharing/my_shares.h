// The my-shares view's model, apart from its window: the user's share links as the view
// keeps them, the copy text of selected links, the cancel bookkeeping, the sort menu's
// commands, the stored column widths and sort, and the throttle of list requests with the
// time-out that ends a list that never arrives.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sharing/share_records.h"

class CUIConfig;

namespace skydesk {

struct ShareLinkItem {
  std::wstring shareId;  // "%llu" of the share id: the row key
  std::wstring path;     // cloud path of the (first) item
  std::wstring nodeId;
  int64_t shareTime = 0;  // seconds since 1970
  int32_t downloads = 0;  // 0 for a folder share
  std::wstring code;      // access code, at most 4 characters
  int32_t codeOn = 0;
  std::wstring hash;  // empty for a folder
  std::wstring thumbnail;
  int64_t size = 0;  // 0 for a share of two or more items
  int32_t status = 0;
  std::wstring link;
  int64_t itemCount = 0;
  int32_t thumbnailDone = 0;

  bool IsFolderShare() const { return hash.empty(); }
  bool IsMixed() const { return itemCount >= 2; }
};

// The text after the link's last "/"; empty when it has none.
std::wstring GetShortCode(const std::wstring& link);

// The kept shares from a 5005 list: records with a non-zero status left out; the thumbnail
// flag carried over by share id from `previous`.
std::vector<ShareLinkItem> BuildShareItems(const std::vector<ShareListEntry>& entries,
                                           const std::vector<ShareLinkItem>& previous);

// The links of the shares, each with "  提取码 " and its code when the code is on, joined
// by CR LF.
std::wstring CopyLinksText(const std::vector<ShareLinkItem>& shares);

// Cell texts of the code, downloads and size columns ("-" where the share has none).
std::wstring CodeCellText(const ShareLinkItem& share);
std::wstring DownloadsCellText(const ShareLinkItem& share);

// The key of a pending cancel of a share that is not mixed: its path with "/" separators
// and, for a folder share, a closing "/".
std::wstring PendingCancelKey(const ShareLinkItem& share);

// The cancel question: for several shares, or for one mixed share, the wording for several.
std::wstring CancelSharesQuestion(bool several);

// Sort keys: 0 name, 1 date, 2 downloads, 3 size; direction 0 ascending, 1 descending.
struct ShareSort {
  int key = 1;
  int descending = 1;
  bool operator==(const ShareSort&) const = default;
};
// Menu commands 2..5 choose name, downloads, size, date (date newest first, the others
// ascending; the key in use flips the direction); 6 and 7 ascending and descending.
ShareSort ApplySortCommand(ShareSort current, int command);
// Orders the shares by the sort: folders before files then names for key 0; the other keys
// fall back to that order on ties.
void SortShares(std::vector<ShareLinkItem>& shares, ShareSort sort);

// Column widths and sort in the user's settings ("MyShareWidth*", "MyShareSortType").
struct ShareColumns {
  int widths[5] = {275, 80, 80, 80, 140};
};
ShareColumns LoadShareColumns(CUIConfig& config);
void SaveShareColumns(CUIConfig& config, const ShareColumns& columns);
ShareSort LoadShareSort(CUIConfig& config);
void SaveShareSort(CUIConfig& config, ShareSort sort);

// What the main window's status bar shows for the view's selection: nothing selected, the
// number of rows; one share, its name, then its size (not for a folder share) and its share
// date; several, how many. The formats are the skin's language texts, "%s" standing for the
// number or the size.
struct ShareStatusFormats {
  std::wstring objectCount = L"%s 个项目";
  std::wstring selectedCount = L"已选中 %s 个项目";
  std::wstring fileSize = L"大小：%s";
};
struct ShareStatusTexts {
  std::wstring name;
  std::wstring detail;
  bool operator==(const ShareStatusTexts&) const = default;
};
ShareStatusTexts MakeShareStatusTexts(const std::vector<ShareLinkItem>& selected, int rowCount,
                                      const ShareStatusFormats& formats);

// When the list is asked for again, and how long the view waits for it.
class ShareListRequests {
 public:
  enum class Action { kNothing, kRebuild, kRequest };
  // A list that has not arrived by then is given up: the loading text ends.
  static constexpr uint32_t kTimeoutMs = 30000;

  // A refresh at `now` (GetTickCount): forced or 5 s after the last one requests the list;
  // 1 s after it only rebuilds the rows. A request sets the loading flag.
  Action OnRefresh(uint32_t now, bool forced);
  // The list arrived.
  void OnListArrived() { loading_ = false; }
  // True while a request runs and has not timed out at `now`; a timed-out one clears the
  // flag (so the empty look shows and refresh works as ever).
  bool Loading(uint32_t now);

 private:
  uint32_t lastTick_ = 0;
  uint32_t requestTick_ = 0;
  bool everAsked_ = false;
  bool loading_ = false;
};

constexpr const wchar_t* kLoadingListText = L"正在载入列表，请稍候...";
constexpr const wchar_t* kNoSharesText = L"您没有分享过文件哦~";
constexpr const wchar_t* kCopyLinksOkText = L"复制分享链接成功";
constexpr const wchar_t* kCopyLinksFailedText = L"复制分享链接失败";
constexpr const wchar_t* kCancelShareOkText = L"取消分享成功";
constexpr const wchar_t* kCancelShareFailedText = L"取消分享失败";

}  // namespace skydesk
