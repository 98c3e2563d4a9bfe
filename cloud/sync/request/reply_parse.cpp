// skysync's reply parser: the service's "response" element into error triple and record.
#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

#include "engine/sync_log.h"
#include "request/reply_envelope.h"
#include "request/reply_xml.h"
#include "sync/request/reply_records.h"
#include "sync/base/system.h"
#include "sync/base/util.h"
#include "win/file.h"
#include "win/text.h"
#include "engine/file_system.h"

namespace skysync {
namespace {

using Node = cloudreq::XmlNode;

// skysync's switch "allnodes" of the [log] section (its numbering is not skyapi's).
constexpr int kLogAllNodes = 12;

// Attribute readers of the shared reply reading (absent: 0 or empty).
int32_t Int(const Node* node, const char* name) { return node ? cloudreq::GetAttrInt(node, name, 0) : 0; }
int64_t Int64(const Node* node, const char* name) { return node ? cloudreq::GetAttrInt64(node, name, 0) : 0; }
std::wstring Text(const Node* node, const char* name) { return node ? cloudreq::GetAttrStrW(node, name, L"") : L""; }
std::string Narrow(const Node* node, const char* name) { return node ? cloudreq::GetAttrStrA(node, name, "") : ""; }

void ReadAttr(const Node* node, const char* name, int32_t& v) { v = Int(node, name); }
void ReadAttr(const Node* node, const char* name, uint32_t& v) { v = static_cast<uint32_t>(Int(node, name)); }
void ReadAttr(const Node* node, const char* name, int64_t& v) { v = Int64(node, name); }
void ReadAttr(const Node* node, const char* name, std::wstring& v) { v = Text(node, name); }
void ReadAttr(const Node* node, const char* name, std::string& v) { v = Narrow(node, name); }

// An attribute and the member of the record that holds it.
template <class Rec>
struct Field {
  const char* name;
  std::variant<int32_t Rec::*, uint32_t Rec::*, int64_t Rec::*, std::wstring Rec::*, std::string Rec::*> member;
};

// Reads the attributes of `node` into the members of `rec`, each by its member's type.
template <class Rec>
void ReadFields(const Node* node, Rec& rec, std::initializer_list<Field<Rec>> fields) {
  for (const Field<Rec>& f : fields) std::visit([&](auto member) { ReadAttr(node, f.name, rec.*member); }, f.member);
}

// A new record with the attributes of `node` read into it.
template <class Rec>
std::unique_ptr<Rec> NewRecord(const Node* node, std::initializer_list<Field<Rec>> fields) {
  auto rec = std::make_unique<Rec>();
  ReadFields(node, *rec, fields);
  return rec;
}

template <typename F>
void EachChild(const Node* parent, const char* name, F&& f) {
  for (const Node* c = parent->first_node(name); c; c = c->next_sibling(name)) f(c);
}

size_t CountChildren(const Node* parent, const char* name) {
  size_t n = 0;
  EachChild(parent, name, [&](const Node*) { ++n; });
  return n;
}

std::wstring Slashes(std::wstring path) {
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring HostOnly(std::wstring host) {
  host = LowerAscii(std::move(host));
  for (const wchar_t* scheme : {L"https://", L"http://"})
    for (size_t at = host.find(scheme); at != std::wstring::npos; at = host.find(scheme))
      host.erase(at, std::wstring_view(scheme).size());
  return TrimSpace(host);
}

void ReadTriple(const Node* node, const char* name, AddressTriple& triple) {
  std::vector<std::wstring> pieces;
  if (SplitBySeparator(L",", Text(node, name), pieces) >= 3) triple = {pieces[0], pieces[1], pieces[2]};
}

// Host, two address triples and backup list of a group element (also of file_info and of
// the upload address reply); with emptyFirstIsHost the host stands in for a missing first
// address, marked "d".
void ReadGroup(const Node* node, HostGroup& group, bool emptyFirstIsHost) {
  group.host = Text(node, "http");
  ReadTriple(node, "addr_1", group.first);
  ReadTriple(node, "addr_2", group.second);
  if (emptyFirstIsHost && group.first.a.empty()) {
    group.first.a = group.host;
    group.first.c = L"d";
  }
  group.backup = Text(node, "backup");
}

// The group's proxy addresses and its backup list under the command's family. The backup
// list is cut the way the sender cuts it: a text without any "," holds no address.
void RegisterGroup(const HostGroup& group, int32_t command, cloudreq::AddressRegistry* registry) {
  if (!registry) return;
  std::vector<std::wstring> backups;
  SplitBySeparator(L",", group.backup, backups);
  for (const std::wstring& host : backups) registry->AddBackupAddresses(host, command);
  registry->AddTypedAddresses(group.first.a, group.first.b, group.first.c, command);
  registry->AddTypedAddresses(group.second.a, group.second.b, group.second.c, command);
}

// ---- per command ----

std::unique_ptr<ReplyRecord> ReadConfig(const Node* r, const ReplyInput& in) {
  auto rec = std::make_unique<ServiceConfigRecord>();
  rec->cip = Text(r, "cip");
  if (const Node* cfg = r->first_node("cfg")) {
    const int32_t limit = Int(cfg, "limit"), diff = Int(cfg, "diff"), exptime = Int(cfg, "exptime");
    const int32_t dtimeout = Int(cfg, "dtimeout"), ptimeout = Int(cfg, "ptimeout");
    rec->limit = limit >= 10 && limit <= 10240 ? limit : 170;
    rec->diff = diff >= 1 && diff <= 10240 ? diff : 10;
    rec->exptime = exptime >= 3600 ? exptime : 604800;
    rec->dtimeout = dtimeout >= 60000 ? dtimeout : 300000;
    rec->ptimeout = ptimeout >= 60000 ? ptimeout : 1800000;
  }
  const std::wstring testAddr = Text(r, "test_addr");
  if (const Node* api = r->first_node("api")) {
    ReadGroup(api, rec->api, false);
    if (!rec->api.first.a.empty()) rec->api.testUrl1 = L"http://" + rec->api.first.a + testAddr;
    if (!rec->api.second.a.empty()) rec->api.testUrl2 = L"http://" + rec->api.second.a + testAddr;
  }
  if (const Node* wapi = r->first_node("wapi")) ReadGroup(wapi, rec->wapi, false);
  RegisterGroup(rec->api, in.command, in.registry);
  RegisterGroup(rec->wapi, in.command, in.registry);
  if (const Node* q = r->first_node("q")) rec->q.host = Text(q, "http");
  if (const Node* p = r->first_node("p")) rec->p.host = Text(p, "http");
  for (HostGroup* g : {&rec->api, &rec->wapi, &rec->q, &rec->p}) g->host = HostOnly(g->host);
  return rec;
}

// One page of the full listing: "dir_info" folders and "file_info" files with their names.
std::unique_ptr<ReplyRecord> ReadAllNodes(const Node* r, const ReplyInput& in, size_t length) {
  using R = AllNodesPageRecord;
  auto rec = NewRecord<R>(r, {{"ver", &R::ver}, {"position", &R::position}});
  int folders = 0, files = 0;
  // Folders first, then files: a file that shares a folder's node id replaces it.
  for (const bool folder : {true, false}) {
    EachChild(r, folder ? "dir_info" : "file_info", [&](const Node* n) {
      using F = SyncFileRecord;
      F f;
      ReadFields<F>(n, f,
                    {{"fctime", &F::createTime}, {"fmtime", &F::modifyTime}, {"fattr", &F::attributes},
                     {"ver", &F::version}, {"nid", &F::nodeId}, {"pid", &F::parentNodeId}});
      std::wstring name = Slashes(Text(n, "fname"));
      if (folder) {
        while (!name.empty() && name.back() == L'\\') name.pop_back();
        f.type = 1;
        ++folders;
      } else {
        ReadFields<F>(n, f, {{"fsize", &F::size}, {"fhash", &F::contentHash}});
        ++files;
      }
      f.name = ExtractFileName(name);
      const std::wstring id = f.nodeId;
      rec->nodes[id] = std::move(f);
    });
  }
  engine::WriteSyncLog(kLogAllNodes, L"[resp] GetAllNodes ret:%d, dir:%d, file:%d, ver %d, next_pos:%s, xml_size:%d, gzip_size:%d\r\n",
                       static_cast<int>(rec->nodes.size()), folders, files, rec->ver, rec->position,
                       static_cast<int>(length), static_cast<int>(in.wireBytes));
  return rec;
}

std::unique_ptr<ReplyRecord> ReadNodes(const Node* r, int32_t command, const ReplyInput& in, size_t length) {
  using R = NodesRecord;
  auto rec = NewRecord<R>(r, {{"ver", &R::ver}, {"total", &R::total}, {"retnum", &R::retnum}, {"gsp", &R::gsp},
                              {"spnid", &R::spnid}});
  int folders = 0, files = 0;
  EachChild(r, "node_list", [&](const Node* n) {
    using F = SyncFileRecord;
    F f;
    ReadFields<F>(n, f,
                  {{"nid", &F::nodeId}, {"pid", &F::parentNodeId}, {"file_hash", &F::contentHash},
                   {"count_size", &F::size}, {"nv", &F::nodeVersion}, {"create_time", &F::createTime},
                   {"modify_time", &F::modifyTime}, {"attribute", &F::attributes}, {"version", &F::version},
                   {"status", &F::status}});
    f.type = Int(n, "type") == 0 ? 0 : 1;
    f.name = ExtractFileName(NormalizePath(Text(n, "name")));
    (f.type ? folders : files)++;
    const std::wstring id = f.nodeId;
    rec->nodes[id] = std::move(f);
  });
  if (command == kCmdGlobalNodes)
    engine::WriteSyncLog(2, L"[resp] GetGlobalNodes retnum:%d, ver:%d, gsp:%s, dir:%d, file:%d, xml_size:%d, gzip_size:%d\r\n",
                         static_cast<int>(rec->nodes.size()), rec->ver, rec->gsp, folders, files, static_cast<int>(length),
                         static_cast<int>(in.wireBytes));
  else
    engine::WriteSyncLog(2, L"[resp] GetIncrGlobal retnum:%d, dir:%d, file:%d, ver:%d, gsp:%s, spnid:%s, xml_size:%d, gzip_size:%d\r\n",
                         static_cast<int>(rec->nodes.size()), folders, files, rec->ver, rec->gsp, rec->spnid,
                         static_cast<int>(length), static_cast<int>(in.wireBytes));
  return rec;
}

std::unique_ptr<ReplyRecord> ReadDevices(const Node* r) {
  auto rec = std::make_unique<DeviceListRecord>();
  rec->bytes.serverTime = static_cast<int64_t>(UnixTimeToFileTime(Int(r, "server_time")));
  struct Device {
    std::wstring type, id, name;
    int32_t time;
  };
  std::vector<Device> devices;
  EachChild(r, "devices", [&](const Node* d) {
    if (const int32_t t = Int(d, "time"); t != 0) devices.push_back({Text(d, "devtype"), Text(d, "devid"), Text(d, "devname"), t});
  });
  std::stable_sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) { return a.time > b.time; });
  const size_t kept = std::min<size_t>(devices.size(), 256);
  std::wstring listing;
  rec->bytes.count = static_cast<int32_t>(kept);
  for (size_t i = 0; i < kept; ++i) {
    DeviceEntry& e = rec->bytes.devices[i];
    PutText(e.type, devices[i].type);
    PutText(e.id, devices[i].id);
    PutText(e.name, devices[i].name);
    e.lastTime = static_cast<int64_t>(UnixTimeToFileTime(devices[i].time));
    const auto padded = [](std::wstring text, size_t width) {
      if (text.size() < width) text.append(width - text.size(), L' ');
      return text;
    };
    listing += L"\t" + padded(devices[i].type, 10) + L" " + padded(devices[i].id, 40) + L" " +
               FormatFileTime(static_cast<uint64_t>(e.lastTime), true) + L"\r\n";
  }
  engine::WriteSyncLog(0, L"[resp] DevList %d items\r\n", static_cast<int>(kept));
  engine::WriteSyncLog(999, L"\r\n%s\r\n", listing);
  return rec;
}

std::unique_ptr<ReplyRecord> ReadBlocks(const Node* r, bool download) {
  const int32_t total = Int(r, "btotal");
  std::vector<BlockInfo> blocks;
  if (total != 0) {
    if (CountChildren(r, "block_info") == static_cast<size_t>(total)) {
      EachChild(r, "block_info", [&](const Node* b) {
        BlockInfo info;
        info.index = Int(b, "bidx");
        info.hash = Text(b, "bhash");
        if (download) {
          info.size = Int(b, "bsize");
          info.offset = Int64(b, "boffset");
          info.dt = Text(b, "dt");
          info.flag = 1;
        } else {
          info.flag = Int(b, "found") == 1 ? 1 : 0;
        }
        blocks.push_back(std::move(info));
      });
    } else {
      engine::WriteSyncLog(0, download ? L"[XMLParse], CMD::DownloadInfo btotal error\r\n"
                                       : L"[XMLParse], NET_TASK_TYPE_SyncRequestCompare btotal error\r\n");
    }
  }
  if (download) {
    auto rec = std::make_unique<BlockListRecord>();
    rec->fileSize = Int64(r, "fsize");
    rec->blocks = std::move(blocks);
    return rec;
  }
  auto rec = std::make_unique<UploadCheckRecord>();
  rec->tid = Text(r, "tid");
  rec->blocks = std::move(blocks);
  return rec;
}

std::unique_ptr<ReplyRecord> ReadValues(const Node* r, const ReplyInput& in, size_t length, ReplyOutcome& out) {
  switch (in.command) {
    case kCmdGetConfig:
    case kCmdQueryConfig: return ReadConfig(r, in);
    case kCmdLogin: {
      using R = LoginRecord;
      auto rec = NewRecord<R>(r, {{"qid", &R::qid}, {"token", &R::token}, {"key", &R::key}, {"iv", &R::iv}});
      if (rec->key.empty() || rec->iv.empty()) {
        engine::WriteSyncLog(0, L"[error] bad iv or key");
        out.type = kErrLoginRefused;
        out.code = kCodeNoValidReply;
        return nullptr;
      }
      if (win::Utf8ToWide(rec->qid) != in.currentUserId) {
        engine::WriteSyncLog(0, L"[Need ReLogin] qid=%s, UserName=%s", win::Utf8ToWide(rec->qid), in.currentUserId);
        out.type = kErrLoginRefused;
        out.code = kCodeNoValidReply;
        return nullptr;
      }
      return rec;
    }
    case kCmdUserDetail:
    case kCmdUserSpace: {
      using R = UserDetailRecord;
      return NewRecord<R>(r, {{"level", &R::level},
                              {"last_login_time", &R::lastLoginTime},
                              {"last_login_ip", &R::lastLoginIp},
                              {"login_count", &R::loginCount},
                              {"max_file_size", &R::maxFileSize},
                              {"used_size", &R::usedSize},
                              {"total_size", &R::totalSize},
                              {"ver", &R::ver}});
    }
    case kCmdGetVersion: {
      auto rec = std::make_unique<VersionReplyRecord>();
      rec->ver = Int(r, "ver");
      rec->serverTime = ParseHttpDate(in.dateHeader.substr(0, 1023));
      return rec;
    }
    case kCmdAllNodes: return ReadAllNodes(r, in, length);
    case kCmdFolderList:
    case kCmdGetDirList: {
      auto rec = std::make_unique<FolderListRecord>();
      EachChild(r, "dir_info", [&](const Node* d) {
        std::wstring name = Text(d, "fname");
        if (!name.empty() && name.back() == L'/') name.pop_back();
        name = Slashes(name);
        if (!name.empty() && LowerAscii(name) != L"\\.vexasyslib") rec->folders.push_back(name);
      });
      return rec;
    }
    case kCmdGetBgsp: {
      using R = BgspRecord;
      auto rec = NewRecord<R>(r, {{"bgsp", &R::bgsp}, {"ver", &R::ver}, {"total", &R::total}});
      engine::WriteSyncLog(2, L"[resp] GetBgsp bgsp:%s, ver:%d\r\n", rec->bgsp, rec->ver);
      return rec;
    }
    case kCmdGlobalNodes:
    case kCmdIncrGlobal: return ReadNodes(r, in.command, in, length);
    case kCmdCreateDir:
    case kCmdAddFile: return NewRecord<NodeVersionRecord>(r, {{"ver", &NodeVersionRecord::ver}});
    case kCmdDownloadInfo: {
      auto rec = std::make_unique<DownloadInfoRecord>();
      if (const Node* f = r->first_node("file_info")) {
        using F = SyncFileRecord;
        using R = DownloadInfoRecord;
        ReadFields<F>(f, rec->file,
                      {{"fhash", &F::contentHash}, {"fsize", &F::size}, {"ctime", &F::createTime},
                       {"mtime", &F::modifyTime}, {"ver", &F::version}});
        rec->file.serverPath = Slashes(Text(f, "fpath"));
        rec->file.name = ExtractFileName(rec->file.serverPath);
        ReadFields<R>(f, *rec,
                      {{"url_1", &R::url1}, {"url_2", &R::url2}, {"nid", &R::nid}, {"dt", &R::dt},
                       {"compress", &R::compress}});
        ReadGroup(f, rec->group, true);
        RegisterGroup(rec->group, in.command, in.registry);
      }
      return rec;
    }
    case kCmdMetaInfo: return ReadBlocks(r, true);
    case kCmdUploadRequest: return ReadBlocks(r, false);
    case kCmdUploadAddr: {
      using R = UploadAddressRecord;
      auto rec = NewRecord<R>(r, {{"tk", &R::tk},
                                  {"url_1", &R::url1},
                                  {"url_2", &R::url2},
                                  {"ver", &R::ver},
                                  {"autoCommit", &R::autoCommit},
                                  {"compress", &R::compress}});
      ReadGroup(r, rec->group, true);
      RegisterGroup(rec->group, in.command, in.registry);
      return rec;
    }
    case kCmdUploadCommit:
    case kCmdUploadFile: {
      using R = CommitRecord;
      return NewRecord<R>(r, {{"ver", &R::ver}, {"autoCommit", &R::autoCommit}, {"tk", &R::tk}});
    }
    case kCmdDevices: return ReadDevices(r);
    case kCmdClientTask:
      engine::WriteSyncLog(0, L"[resp] ClientTask %s reward size:%I64d, exp:%d\r\n", in.taskId,
                           static_cast<long long>(Int64(r, "reward_size")), Int(r, "reward_exp"));
      return nullptr;
    case kCmdUserTask: {
      auto rec = std::make_unique<SignInfoRecord>();
      rec->currentTime = Int(r, "current_time");
      rec->isAllow = Int(r->first_node("sign_info"), "is_allow");
      return rec;
    }
    case kCmdSignIn: return NewRecord<AwardRecord>(r, {{"award_size", &AwardRecord::awardSize}});
    case kCmdLevelInfo: {
      using R = LevelRecord;
      auto rec = NewRecord<R>(r, {{"level", &R::level}, {"exp", &R::exp}});
      rec->nextExp = std::max(Int(r, "nextexp"), rec->exp);
      return rec;
    }
    case kCmdTaskReward: {
      using R = RewardRecord;
      return NewRecord<R>(r, {{"reward_size", &R::rewardSize}, {"reward_to_size", &R::rewardToSize}});
    }
    case kCmdCreateShare: {
      using R = ShareLinkRecord;
      return NewRecord<R>(r, {{"url", &R::url},
                              {"shorturl", &R::shortUrl},
                              {"name", &R::name},
                              {"password", &R::password},
                              {"preview", &R::preview}});
    }
    case kCmdSharePassword: return NewRecord<SharePasswordRecord>(r, {{"password", &SharePasswordRecord::password}});
    case kCmdSendLink: {
      auto rec = std::make_unique<SendLinkRecord>();
      if (const Node* m = r->first_node("msgprompt")) {
        rec->retStatus = Int(m, "retstatus");
        rec->retMsg = Text(m, "retmsg");
      }
      return rec;
    }
    case kCmdHashList: {
      auto rec = std::make_unique<HashListRecord>();
      EachChild(r, "list", [&](const Node* l) {
        HashListEntry e{Text(l, "name"), Text(l, "fhash"), Text(l, "md5"), Text(l, "sha1")};
        if (!e.name.empty() && !e.md5.empty()) rec->entries.push_back(std::move(e));
      });
      return rec;
    }
    default: return nullptr;
  }
}

}  // namespace

ReplyOutcome ParseReply(const ReplyInput& in, const char* body, size_t length) {
  ReplyOutcome out;
  cloudreq::ReplyEnvelopeOptions options;
  options.tag = win::Utf8ToWide(in.tag);
  options.server = in.server;
  options.url = in.url;
  options.errnoFree = in.command == kCmdSpeedTest || in.command == kCmdProxyTest;
  options.dumpFile = in.protocolDumpFile;
  cloudreq::ReplyEnvelope envelope;
  const bool open = envelope.Open(body, length, options);
  out.type = envelope.type();
  out.code = envelope.code();
  out.message = envelope.message();
  if (!open || options.errnoFree) return out;
  if (in.command == kCmdAllNodes && in.staleListing) return out;
  out.record = ReadValues(envelope.Response(), in, length, out);
  return out;
}

VersionVerdict ParseVersionReply(const PollInput& in, const char* body, size_t length, int32_t& serverTime) {
  if (in.httpStatus != 200)
    return in.state == 3 && in.httpStatus == 0 && !body && length == 0 ? kPollNothingNew : kPollError;
  if (!body || length == 0) return kPollError;
  static const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>";
  static_assert(sizeof(kDeclaration) - 1 == 39);
  std::string text(kDeclaration, 39);
  text.append(body, length);
  cloudreq::XmlReplyDocument doc;
  const Node* response = doc.Parse(text.data(), text.size()) ? doc.Response() : nullptr;
  if (!response || Int(response, "errno") != 0) return kPollError;
  const std::string type = Narrow(response, "type");
  if (type == "version") {
    serverTime = ParseHttpDate(in.dateHeader.substr(0, 1023));
    return kPollChanged;
  }
  if (type == "timeout") return kPollNothingNew;
  if (type == "refuse") {
    engine::WriteSyncLog(0, L"Server refuse!");
    return kPollRefused;
  }
  engine::WriteSyncLog(0, L"Unknow Type : %s ", win::Utf8ToWide(type));
  return kPollOtherType;
}

}  // namespace skysync
