#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwctype>

#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "request/cmd_mgr.h"
#include "request/command_table.h"
#include "request/reply_envelope.h"
#include "request/reply_records.h"
#include "request/reply_xml.h"
#include "request/service_replies.h"
#include "win/text.h"

namespace skyapi {

namespace {

constexpr const char kXmlDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";

bool IsLogin(int command) { return command == kCmdLogin || command == kCmdLevelLogin; }

// The reply read last on this thread, kept so that its owner reads its records from the same
// parse (ParseExtendedReply) instead of parsing the body once more. Keyed by the context and
// a mark of that reading: a context freed and another made at its address never matches.
struct LastReply {
  ReplyEnvelope envelope;
  const CmdContext* owner = nullptr;
  uint64_t mark = 0;
};
thread_local std::unique_ptr<LastReply> t_lastReply;
std::atomic<uint64_t> g_replyMarks{0};

std::wstring NormaliseHost(std::wstring host) {
  for (wchar_t& c : host)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c + 32);
  for (const wchar_t* prefix : {L"https://", L"http://"}) {
    size_t at;
    while ((at = host.find(prefix)) != std::wstring::npos) host.erase(at, std::wcslen(prefix));
  }
  const size_t first = host.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return std::wstring();
  const size_t last = host.find_last_not_of(L" \t\r\n");
  return host.substr(first, last - first + 1);
}

void ReadAddressGroup(const XmlNode* element, HostGroup& group, const std::wstring& testAddr, bool urls,
                      int command, AddressRegistry& registry) {
  group.http = GetAttrStrW(element, "http", L"");
  group.backup = GetAttrStrW(element, "backup", L"");
  SplitAddressTriple(GetAttrStrW(element, "addr_1", L""), group.addr1);
  SplitAddressTriple(GetAttrStrW(element, "addr_2", L""), group.addr2);
  if (urls) {
    if (!group.addr1[0].empty()) group.url1 = L"http://" + group.addr1[0] + testAddr;
    if (!group.addr2[0].empty()) group.url2 = L"http://" + group.addr2[0] + testAddr;
  }
  registry.AddBackupAddresses(group.backup, command);
  registry.AddTypedAddresses(group.addr1[0], group.addr1[1], group.addr1[2], command);
  registry.AddTypedAddresses(group.addr2[0], group.addr2[1], group.addr2[2], command);
}

std::unique_ptr<ConfigReply> ParseConfig(const XmlNode* response, int command, AddressRegistry& registry) {
  auto config = std::make_unique<ConfigReply>();
  const std::wstring testAddr = GetAttrStrW(response, "test_addr", L"");
  config->cip = GetAttrStrW(response, "cip", L"");
  config->limit = 170;
  config->diff = 10;
  config->exptime = 86400;
  config->dtimeout = 300000;
  config->ptimeout = 1800000;
  if (const XmlNode* cfg = FirstChild(response, "cfg")) {
    const uint32_t limit = static_cast<uint32_t>(GetAttrInt(cfg, "limit", 0));
    const uint32_t diff = static_cast<uint32_t>(GetAttrInt(cfg, "diff", 0));
    const uint32_t exptime = static_cast<uint32_t>(GetAttrInt(cfg, "exptime", 0));
    const uint32_t dtimeout = static_cast<uint32_t>(GetAttrInt(cfg, "dtimeout", 0));
    const uint32_t ptimeout = static_cast<uint32_t>(GetAttrInt(cfg, "ptimeout", 0));
    config->limit = (limit < 10 || limit > 10240) ? 170 : static_cast<int32_t>(limit);
    config->diff = (diff < 1 || diff > 10240) ? 10 : static_cast<int32_t>(diff);
    config->exptime = exptime < 3600 ? 604800 : static_cast<int32_t>(exptime);
    config->dtimeout = dtimeout < 60000 ? 300000 : static_cast<int32_t>(dtimeout);
    config->ptimeout = ptimeout < 60000 ? 1800000 : static_cast<int32_t>(ptimeout);
  }
  if (const XmlNode* api = FirstChild(response, "api")) ReadAddressGroup(api, config->api, testAddr, true, command, registry);
  if (const XmlNode* wapi = FirstChild(response, "wapi"))
    ReadAddressGroup(wapi, config->wapi, testAddr, false, command, registry);
  if (const XmlNode* q = FirstChild(response, "q")) config->q.http = GetAttrStrW(q, "http", L"");
  if (const XmlNode* p = FirstChild(response, "p")) config->p.http = GetAttrStrW(p, "http", L"");
  for (HostGroup* group : {&config->api, &config->wapi, &config->q, &config->p}) group->http = NormaliseHost(group->http);
  return config;
}

}  // namespace

void CmdMgr::ParseReply(CmdContext* context) {
  const HttpTaskResult& r = context->result;
  ReplyEnvelopeOptions options;
  options.tag = context->Describe();
  options.server = win::Utf8ToWide(std::string(r.serverIp, strnlen(r.serverIp, sizeof r.serverIp)));
  options.url = win::Utf8ToWide(r.url ? r.url : "");
  options.secret = IsLogin(context->command);  // the login reply is neither logged nor dumped
  options.errnoFree = context->command == kCmdDirectTest || context->command == kCmdProxyTest;
  if (protocolDump_) options.dumpFile = env_.protocolFolder + L"/" + context->name + L".txt";
  if (!t_lastReply) t_lastReply = std::make_unique<LastReply>();
  LastReply& last = *t_lastReply;
  last.owner = nullptr;
  context->replyMark = 0;
  ReplyEnvelope& envelope = last.envelope;
  const bool open = envelope.Open(r.body, r.bodyLength, options);
  context->errorType = envelope.type();
  context->errorCode = envelope.code();
  context->errorMessage = envelope.message();
  if (!open || options.errnoFree) return;
  XmlNode* response = envelope.Response();
  last.owner = context;
  last.mark = context->replyMark = ++g_replyMarks;

  switch (context->command) {                                                               // 8
    case kCmdLogin: {
      LoginValues login = env_.Login();
      login.qid = GetAttrStrA(response, "qid", "");
      login.token = GetAttrStrA(response, "token", "");
      login.transKey = GetAttrStrA(response, "key", "");
      login.transIv = GetAttrStrA(response, "iv", "");
      env_.SetLogin(login);
      if (login.transKey.empty() || login.transIv.empty()) {
        engine::WriteSyncLog(0, L"[error] bad iv or key");
        context->errorType = kErrLoginRefused;
        context->errorCode = kCodeNoValidReply;
      } else if (win::AnsiToWide(login.qid) != env_.userName) {
        engine::WriteSyncLog(0, L"[Need ReLogin] qid=%s, UserName=%s", win::AnsiToWide(login.qid), env_.userName);
        context->errorType = kErrLoginRefused;
        context->errorCode = kCodeNoValidReply;
      }
      break;
    }
    case kCmdLogout:
      env_.ClearLogin();
      break;
    case kCmdUserDetail:
    case kCmdUserSpace: {
      auto detail = std::make_unique<UserDetailReply>();
      detail->level = GetAttrInt(response, "level", 0);
      detail->last_login_time = GetAttrInt(response, "last_login_time", 0);
      detail->last_login_ip = GetAttrStrW(response, "last_login_ip", L"");
      detail->login_count = GetAttrInt(response, "login_count", 0);
      detail->max_file_size = GetAttrInt64(response, "max_file_size", 0);
      detail->used_size = GetAttrInt64(response, "used_size", 0);
      detail->total_size = GetAttrInt64(response, "total_size", 0);
      detail->count_node = GetAttrInt(response, "count_node", 0);
      detail->ver = GetAttrInt(response, "ver", 0);
      detail->is_certified_user = GetAttrInt(response, "is_certified_user", 0);
      context->reply = std::move(detail);
      break;
    }
    case kCmdGetVersion: {
      auto version = std::make_unique<VersionReply>();
      version->ver = GetAttrInt(response, "ver", 0);
      if (context->task) {
        char date[1024] = {};
        int length = 1023;
        if (context->task->GetHeaderA("Date", date, &length)) {
          date[std::clamp(length, 0, 1023)] = 0;
          version->server_time = HttpDateToUnixTime(date);
        }
      }
      context->reply = std::move(version);
      break;
    }
    case kCmdGetConfigV4:
    case kCmdQueryConfigV4:
      context->reply = ParseConfig(response, context->command, registry_);
      break;
    default:
      ParseServiceReply(response, *context);  // the side commands; others: envelope only
      break;
  }
}

XmlNode* CmdMgr::ParsedResponse(const CmdContext& context) {
  const LastReply* last = t_lastReply.get();
  if (!last || last->owner != &context || context.replyMark == 0 || last->mark != context.replyMark) return nullptr;
  return last->envelope.Response();
}

PollReplyKind CmdMgr::ClassifyPollReply(CmdContext* context) {
  if (!context || context != pollCmd_) {
    engine::WriteSyncLog(0, L"comet orphan ignore.");
    return kPollFailed;
  }
  const HttpTaskResult& r = context->result;
  if (r.httpStatus != 200) {
    if (r.state == 3 && r.httpStatus == 0 && (!r.body || r.bodyLength == 0) && r.wireBytes == 0) return kPollTimeout;
    return kPollFailed;
  }
  if (!r.body || r.bodyLength == 0) return kPollFailed;
  std::string text;
  try {
    text.reserve(sizeof kXmlDeclaration - 1 + r.bodyLength);
  } catch (const std::bad_alloc&) {
    return kPollFailed;
  }
  text.append(kXmlDeclaration);
  text.append(r.body, r.bodyLength);
  XmlReplyDocument document;
  if (!document.Parse(text.data(), text.size())) return kPollFailed;
  XmlNode* response = document.Response();
  if (!response) return kPollFailed;
  context->errorCode = GetAttrInt(response, "errno", 0);
  if (context->errorCode != 0) {
    context->errorMessage = GetAttrStrW(response, "errmsg", L"");
    return kPollFailed;
  }
  const std::wstring type = GetAttrStrW(response, "type", L"");
  if (type == L"version") {
    char date[1024] = {};
    int length = 1023;
    if (context->task && context->task->GetHeaderA("Date", date, &length)) {
      date[std::clamp(length, 0, 1023)] = 0;
      context->serverTime = HttpDateToUnixTime(date);
    }
    return kPollVersion;
  }
  if (type == L"timeout") return kPollTimeout;
  if (type == L"refuse") {
    engine::WriteSyncLog(0, L"Server refuse!");
    return kPollRefused;
  }
  engine::WriteSyncLog(0, L"Unknow Type : %s ", type);
  return kPollUnknownType;
}

}  // namespace skyapi
