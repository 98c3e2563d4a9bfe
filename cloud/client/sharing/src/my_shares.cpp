// The my-shares view's model.
#include "sharing/my_shares.h"

#include <algorithm>
#include <cwchar>
#include <ctime>

#include "foundation/text_format.h"
#include "foundation/ui_config.h"

namespace skydesk {

namespace {

struct WidthKey {
  const wchar_t* key;
  int low, high;
};
// The download-count and size columns keep their own keys.
constexpr WidthKey kWidthKeys[5] = {{L"MyShareWidthName", 275, 550},
                                    {L"MyShareWidthPsw", 80, 200},
                                    {L"MyShareWidthCount", 80, 200},
                                    {L"MyShareWidthSize", 80, 100},
                                    {L"MyShareWidthDate", 80, 270}};

std::wstring NameOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"/\\");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Folders before files, then names.
bool ByName(const ShareLinkItem& a, const ShareLinkItem& b) {
  if (a.IsFolderShare() != b.IsFolderShare()) return a.IsFolderShare();
  return NameOf(a.path) < NameOf(b.path);
}

std::wstring WithValue(const std::wstring& format, const std::wstring& value) {
  std::wstring out = format;
  const size_t at = out.find(L"%s");
  if (at != std::wstring::npos) out.replace(at, 2, value);
  return out;
}

}  // namespace

ShareStatusTexts MakeShareStatusTexts(const std::vector<ShareLinkItem>& selected, int rowCount,
                                      const ShareStatusFormats& formats) {
  ShareStatusTexts out;
  if (selected.empty()) {
    out.detail = WithValue(formats.objectCount, std::to_wstring(std::max(rowCount, 0)));
    return out;
  }
  if (selected.size() > 1) {
    out.detail = WithValue(formats.selectedCount, std::to_wstring(selected.size()));
    return out;
  }
  const ShareLinkItem& share = selected.front();
  out.name = NameOf(share.path);
  if (!share.IsFolderShare()) out.detail = WithValue(formats.fileSize, FormatSizeText(static_cast<uint64_t>(share.size)));
  if (share.shareTime != 0) {
    const std::time_t t = static_cast<std::time_t>(share.shareTime);
    std::tm local{};
    wchar_t date[64] = L"";
    if (localtime_r(&t, &local) != nullptr && std::wcsftime(date, 64, L"%Y-%m-%d %H:%M", &local) > 0) {
      if (!out.detail.empty()) out.detail += L"  ";
      out.detail += L"分享日期：" + std::wstring(date);
    }
  }
  return out;
}

std::wstring GetShortCode(const std::wstring& link) {
  const size_t slash = link.rfind(L'/');
  return slash == std::wstring::npos ? std::wstring() : link.substr(slash + 1);
}

std::vector<ShareLinkItem> BuildShareItems(const std::vector<ShareListEntry>& entries,
                                           const std::vector<ShareLinkItem>& previous) {
  std::set<std::wstring> done;
  for (const ShareLinkItem& item : previous)
    if (item.thumbnailDone) done.insert(item.shareId);
  std::vector<ShareLinkItem> items;
  for (const ShareListEntry& e : entries) {
    if (e.status != 0) continue;
    ShareLinkItem item;
    item.shareId = std::to_wstring(static_cast<uint64_t>(e.sid));
    item.path = e.path;
    item.nodeId = std::to_wstring(static_cast<uint64_t>(e.nid));
    item.shareTime = e.updateTime;
    item.downloads = e.totalHits;
    item.code = e.password.substr(0, 4);
    item.codeOn = e.usesPassword;
    item.hash = e.fileHash;
    item.thumbnail = e.thumb;
    item.size = e.fileSize;
    item.status = e.status;
    item.link = e.url;
    item.itemCount = e.nodeCount;
    if (item.IsMixed()) item.size = 0;
    if (item.IsFolderShare()) item.downloads = 0;
    item.thumbnailDone = item.IsFolderShare() || item.thumbnail.empty() || done.count(item.shareId) ? 1 : 0;
    items.push_back(std::move(item));
  }
  return items;
}

std::wstring CopyLinksText(const std::vector<ShareLinkItem>& shares) {
  std::wstring text;
  for (const ShareLinkItem& share : shares) {
    if (!text.empty()) text += L"\r\n";
    text += share.link;
    if (share.codeOn) text += L"  提取码 " + share.code;
  }
  return text;
}

std::wstring CodeCellText(const ShareLinkItem& share) { return share.codeOn ? share.code : L"-"; }

std::wstring DownloadsCellText(const ShareLinkItem& share) {
  return share.IsFolderShare() ? L"-" : std::to_wstring(share.downloads);
}

std::wstring PendingCancelKey(const ShareLinkItem& share) {
  std::wstring key = share.path;
  if (share.IsFolderShare()) key += L"\\";
  std::replace(key.begin(), key.end(), L'\\', L'/');
  // A path that already ended in a separator keeps one.
  while (key.size() > 1 && key.ends_with(L"//")) key.pop_back();
  return key;
}

std::wstring CancelSharesQuestion(bool several) {
  return several ? L"取消分享，将会使您选择的文件分享链接全部失效，无法再访问。\r\n\r\n您确定要取消分享吗？"
                 : L"取消分享后，该文件的分享链接全部失效，无法再访问。\r\n\r\n您确定要取消分享吗？";
}

ShareSort ApplySortCommand(ShareSort current, int command) {
  static const int kKeys[] = {0, 2, 3, 1};  // commands 2..5
  if (command >= 2 && command <= 5) {
    const int key = kKeys[command - 2];
    if (key == current.key) return {key, current.descending ? 0 : 1};
    return {key, command == 5 ? 1 : 0};
  }
  if (command == 6) return {current.key, 0};
  if (command == 7) return {current.key, 1};
  return current;
}

void SortShares(std::vector<ShareLinkItem>& shares, ShareSort sort) {
  auto before = [&](const ShareLinkItem& a, const ShareLinkItem& b) {
    switch (sort.key) {
      case 1:
        if (a.shareTime != b.shareTime) return a.shareTime < b.shareTime;
        break;
      case 2:
        if (a.downloads != b.downloads) return a.downloads < b.downloads;
        break;
      case 3:
        if (a.size != b.size) return a.size < b.size;
        break;
      default:
        break;
    }
    return ByName(a, b);
  };
  std::stable_sort(shares.begin(), shares.end(), before);
  if (sort.descending) std::reverse(shares.begin(), shares.end());
}

ShareColumns LoadShareColumns(CUIConfig& config) {
  ShareColumns columns;
  for (int i = 0; i < 5; ++i) {
    const int stored = config.GetUserInt(kWidthKeys[i].key, i == 4 ? 140 : 50);
    columns.widths[i] = std::clamp(stored, kWidthKeys[i].low, kWidthKeys[i].high);
  }
  return columns;
}

void SaveShareColumns(CUIConfig& config, const ShareColumns& columns) {
  for (int i = 0; i < 5; ++i)
    config.SetUserInt(kWidthKeys[i].key, std::clamp(columns.widths[i], kWidthKeys[i].low, kWidthKeys[i].high));
}

ShareSort LoadShareSort(CUIConfig& config) {
  const CString text = config.GetUserString(L"MyShareSortType", L"");
  int key = 0, descending = 0;
  if (text.IsEmpty() || std::swscanf(text.GetString(), L"%d,%d", &key, &descending) != 2 || key < 0 || key > 3) {
    return ShareSort{};
  }
  return ShareSort{key, descending ? 1 : 0};
}

void SaveShareSort(CUIConfig& config, ShareSort sort) {
  CString text;
  text.Format(L"%d,%d", sort.key, sort.descending);
  config.SetUserString(L"MyShareSortType", text);
}

ShareListRequests::Action ShareListRequests::OnRefresh(uint32_t now, bool forced) {
  const uint32_t since = now - lastTick_;
  Action action = Action::kNothing;
  if (forced || !everAsked_ || since > 5000) {
    action = Action::kRequest;
    loading_ = true;
    requestTick_ = now;
  } else if (since > 1000) {
    action = Action::kRebuild;
  }
  everAsked_ = true;
  lastTick_ = now;
  return action;
}

bool ShareListRequests::Loading(uint32_t now) {
  if (loading_ && now - requestTick_ > kTimeoutMs) loading_ = false;
  return loading_;
}

}  // namespace skydesk
