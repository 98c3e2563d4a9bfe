// The trends commands and the records of the trends feed.
#include "sharing/trends_cmd.h"

#include <ctime>

#include "commands/cloud_api_link.h"
#include "win/text.h"

namespace skydesk {

namespace {

constexpr int kTrendsServerKind = 0;

CString TextAttr(const XmlNode* element, const char* name) {
  return CString(cloudreq::GetAttrStrW(element, name, L"").c_str());
}

TrendRecord ReadRecord(const XmlNode* element) {
  TrendRecord record;
  record.id = TextAttr(element, "id");
  record.action = TextAttr(element, "action");
  record.fileType = TextAttr(element, "ftype");
  record.time = cloudreq::GetAttrInt64(element, "ctime", 0);
  record.count = cloudreq::GetAttrInt(element, "count", 0);
  record.target = TextAttr(element, "target");
  record.extra = TextAttr(element, "extra");
  record.terminal = TextAttr(element, "terminal");
  return record;
}

TrendExtra ReadExtra(const XmlNode* element) {
  TrendExtra extra;
  extra.nid = TextAttr(element, "nid");
  extra.scid = TextAttr(element, "scid");
  extra.hash = TextAttr(element, "fhash");
  extra.destination = TextAttr(element, "dest");
  extra.fileName = TextAttr(element, "fname");
  extra.fileName.Replace(L"/", L"\\");
  extra.shortLink = TextAttr(element, "shorturl");
  extra.thumbnail = TextAttr(element, "thumb");
  extra.size = cloudreq::GetAttrInt64(element, "fsize", 0);
  extra.modified = cloudreq::GetAttrInt64(element, "mtime", 0);
  return extra;
}

}  // namespace

int32_t GetTrendActionType(const CString& action) {
  if (action == L"file_add") return kTrendFileAdd;
  if (action == L"file_update") return kTrendFileUpdate;
  if (action == L"file_delete") return kTrendFileDelete;
  if (action.CompareNoCase(L"file_rename") == 0) return kTrendFileRename;
  if (action.CompareNoCase(L"file_move") == 0) return kTrendFileMove;
  if (action == L"share_add") return kTrendShareAdd;
  if (action == L"share_delete") return kTrendShareDelete;
  return kTrendUnknown;
}

CString FormatTrendTime(int64_t seconds) {
  if (seconds < 0) return CString();
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&when, &local)) return CString();
  char text[64];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return CString();
  return CString(win::Utf8ToWide(text).c_str());
}

std::vector<TrendItem> BuildTrendItems(const std::vector<TrendRecord>& trends, const TrendExtrasByTid& extras) {
  std::vector<TrendItem> items;
  for (const TrendRecord& record : trends) {
    const int32_t type = GetTrendActionType(record.action);
    if (type == kTrendUnknown) continue;
    TrendItem item;
    item.type = type;
    item.count = record.count;
    item.target = record.target;
    item.timeText = FormatTrendTime(record.time);
    item.terminal = record.terminal;
    if (auto found = extras.find(record.id); found != extras.end()) item.extras = found->second;
    if (type == kTrendShareAdd && !item.extras.empty()) {
      if (item.count == 1) item.name = item.extras.front().fileName;
      item.target = item.extras.front().shortLink;
    }
    items.push_back(std::move(item));
  }
  return items;
}

void CCloudCmdTrends::RequestWithToken(const wchar_t* method, HWND window, UINT message, bool withCount) {
  CUserToken token;
  token.Fill();
  CSignRequest cookies;
  cookies.AddParam("token", token.token);
  if (withCount) cookies.AddParamUInt(L"count", kTrendsListCount);
  Request(method, kTrendsServerKind, window, message, cookies);
  Start();
  CloudCmdLog(L"[req] %s", CString(method));
}

void CCloudCmdTrends::RequestTrendsList(HWND window, UINT message) {
  RequestWithToken(kTrendsListMethod, window, message, true);
}

void CCloudCmdTrends::RequestRemoveTrends(HWND window, UINT message) {
  RequestWithToken(kTrendsRemoveMethod, window, message, false);
}

bool CCloudCmdTrends::ParseTrendsList(std::vector<TrendRecord>& trends, TrendExtrasByTid& extras) {
  CmdDocument document;
  const XmlNode* response = ParseResponse(&document);
  if (response) {
    trends.clear();
    extras.clear();
    for (const XmlNode* child = response->first_node("trends_list"); child;
         child = child->next_sibling("trends_list")) {
      trends.push_back(ReadRecord(child));
    }
    for (const XmlNode* child = response->first_node("extra_list"); child;
         child = child->next_sibling("extra_list")) {
      extras[TextAttr(child, "tid")].push_back(ReadExtra(child));
    }
  }
  CloudCmdLog(L"[resp] %s %s, trends:%d, extra:%d", Method(), Error().Format(),
              response ? static_cast<int>(trends.size()) : 0, response ? static_cast<int>(extras.size()) : 0);
  Reset();
  return response != nullptr;
}

bool CCloudCmdTrends::ParseRemoveTrends() {
  CmdDocument document;
  ParseResponse(&document);
  const bool ok = Error().type == kCmdOk;
  CloudCmdLog(L"[resp] %s %s", Method(), Error().Format());
  Reset();
  return ok;
}

}  // namespace skydesk
