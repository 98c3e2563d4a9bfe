// Reading the side commands' replies (see service_replies.h).
#include "request/service_replies.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <cwchar>

#include <memory>

#include "engine/sync_log.h"
#include "request/byte_record.h"
#include "request/cmd_context.h"
#include "request/command_table.h"
#include "request/service_records.h"

namespace skyapi {

namespace {

std::wstring Attr(const XmlNode* e, const char* name) { return GetAttrStrW(e, name, L""); }

std::wstring JoinSharePath(std::wstring folder, const std::wstring& name) {
  std::wstring path = folder + L"\\" + name;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

// Unix seconds as FILETIME; 0 and -1 give the start of 1970.
int64_t UnixToFileTime(int64_t seconds) {
  if (seconds == 0 || seconds == -1) seconds = 0;
  return (seconds + 11644473600LL) * 10000000LL;
}

std::unique_ptr<DeviceListReply> ParseDevices(const XmlNode* response) {
  constexpr size_t kEntry = 520, kMax = 256, kFirst = 8, kServerTime = 133128;
  struct Device {
    int64_t time;
    std::wstring type, id, name;
  };
  auto r = std::make_unique<DeviceListReply>();
  cloudreq::PutU64LE(r->bytes + kServerTime, static_cast<uint64_t>(UnixToFileTime(GetAttrInt(response, "server_time", 0))));
  std::vector<Device> devices;
  for (const XmlNode* e = FirstChild(response, "devices"); e; e = e->next_sibling("devices")) {
    const int64_t time = GetAttrInt(e, "time", 0);
    if (time == 0) continue;
    devices.push_back({time, Attr(e, "devtype"), Attr(e, "devid"), Attr(e, "devname")});
  }
  std::stable_sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) { return a.time > b.time; });
  const size_t count = std::min(devices.size(), kMax);
  std::wstring lines;
  for (size_t i = 0; i < count; ++i) {
    unsigned char* entry = r->bytes + kFirst + i * kEntry;
    cloudreq::PutUtf16Field(entry, 64, devices[i].type);
    cloudreq::PutUtf16Field(entry + 128, 64, devices[i].id);
    cloudreq::PutUtf16Field(entry + 256, 64, devices[i].name);
    cloudreq::PutU64LE(entry + 384, static_cast<uint64_t>(UnixToFileTime(devices[i].time)));
    const time_t when = static_cast<time_t>(devices[i].time);
    struct tm t {};
    localtime_r(&when, &t);
    wchar_t line[512];
    std::swprintf(line, 512, L"\t%-10ls %-40ls %04u-%02u-%02u %02u:%02u:%02u:%03u\r\n",
                  devices[i].type.substr(0, 63).c_str(), devices[i].id.substr(0, 63).c_str(), t.tm_year + 1900,
                  t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, 0u);
    lines += line;
  }
  r->bytes[4] = static_cast<unsigned char>(count);
  r->bytes[5] = static_cast<unsigned char>(count >> 8);
  engine::WriteSyncLog(0, L"[resp] DevList %d items\r\n", static_cast<int>(count));
  engine::WriteSyncLog(engine::kLogDebug, L"\r\n%s\r\n", lines);
  return r;
}

}  // namespace

bool ParseServiceReply(const XmlNode* response, CmdContext& context) {
  switch (context.command) {
    case kCmdUserDevices:
      context.reply = ParseDevices(response);
      return true;
    case kCmdTaskInfo: {
      auto r = std::make_unique<SignStateReply>();
      r->current_time = GetAttrInt(response, "current_time", 0);
      if (const XmlNode* sign = FirstChild(response, "sign_info")) r->is_allow = GetAttrInt(sign, "is_allow", 0);
      context.reply = std::move(r);
      return true;
    }
    case kCmdSignIn: {
      auto r = std::make_unique<SignAwardReply>();
      r->award_size = GetAttrInt64(response, "award_size", 0);
      context.reply = std::move(r);
      return true;
    }
    case kCmdLevelInfo: {
      auto r = std::make_unique<LevelReply>();
      r->level = GetAttrInt(response, "level", 0);
      r->exp = GetAttrInt(response, "exp", 0);
      r->nextexp = GetAttrInt(response, "nextexp", 0);
      if (r->exp > r->nextexp) r->nextexp = r->exp;
      context.reply = std::move(r);
      return true;
    }
    case kCmdClientTask:
      engine::WriteSyncLog(0, L"[resp] ClientTask %s reward size:%I64d, exp:%d\r\n",
                           context.commandParams.GetParam(L"task_id"),
                           static_cast<long long>(GetAttrInt64(response, "reward_size", 0)),
                           GetAttrInt(response, "reward_exp", 0));
      return true;
    case kCmdShareCreate: {
      auto r = std::make_unique<ShareCreateReply>();
      r->url = Attr(response, "url");
      r->shorturl = Attr(response, "shorturl");
      r->name = Attr(response, "name");
      r->password = Attr(response, "password");
      r->preview = Attr(response, "preview");
      context.reply = std::move(r);
      return true;
    }
    case kCmdSharePassword: {
      auto r = std::make_unique<SharePasswordReply>();
      r->password = Attr(response, "password");
      context.reply = std::move(r);
      return true;
    }
    case kCmdShareSendLink: {
      auto r = std::make_unique<SendLinkReply>();
      if (const XmlNode* prompt = FirstChild(response, "msgprompt")) {
        r->retstatus = GetAttrInt(prompt, "retstatus", 0);
        r->retmsg = Attr(prompt, "retmsg");
      }
      context.reply = std::move(r);
      return true;
    }
    case kCmdShareNames: {
      auto r = std::make_unique<ShareNameListReply>();
      for (const XmlNode* e = FirstChild(response, "namelist"); e; e = e->next_sibling("namelist"))
        r->names.push_back(Attr(e, "name"));
      engine::WriteSyncLog(0, L"[resp] Share List %d items\r\n", static_cast<int>(r->names.size()));
      context.reply = std::move(r);
      return true;
    }
    case kCmdShareList: {
      auto r = std::make_unique<ShareListReply>();
      for (const XmlNode* e = FirstChild(response, "linklist"); e; e = e->next_sibling("linklist")) {
        ShareLinkEntry entry;
        entry.path = JoinSharePath(Attr(e, "fpath"), Attr(e, "name"));
        entry.sid = GetAttrInt64(e, "sid", 0);
        entry.nid = GetAttrInt64(e, "nid", 0);
        entry.update_time = GetAttrInt64(e, "update_time", 0);
        entry.password = Attr(e, "password");
        entry.thumb = Attr(e, "thumb");
        entry.total_hits = GetAttrInt(e, "total_hits", 0);
        entry.node_count = GetAttrInt64(e, "node_count", 0);
        entry.file_size = GetAttrInt64(e, "file_size", 0);
        entry.status = GetAttrInt(e, "status", 0);
        entry.url = Attr(e, "url");
        entry.fhash = Attr(e, "fhash");
        entry.is_use_password = GetAttrInt(e, "is_use_password", 0);
        r->entries.push_back(std::move(entry));
      }
      engine::WriteSyncLog(0, L"[resp] Get Share List %d items\r\n", static_cast<int>(r->entries.size()));
      context.reply = std::move(r);
      return true;
    }
    case kCmdVideoPlayUrl:
    case kCmdSafeBoxVideoUrl: {
      auto r = std::make_unique<PlayUrlReply>();
      r->origin = Attr(response, "origin");
      r->normal = Attr(response, "normal");
      context.reply = std::move(r);
      return true;
    }
    case kCmdGroupVideoUrl: {
      auto r = std::make_unique<VideoUrlReply>();
      r->url = Attr(response, "url");
      r->play_url = Attr(response, "play_url");
      context.reply = std::move(r);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace skyapi
