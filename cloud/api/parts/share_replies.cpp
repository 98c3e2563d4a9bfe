// The handlers of the sharing and media replies: each turns its reply (or its failure) into
// one fixed-layout record for the client's callback and writes one log line.
#include <cstdlib>
#include <cstring>

#include "engine/sync_log.h"
#include "parts/transfer_parts.h"
#include "request/command_table.h"
#include "request/service_replies.h"
#include "request/transfer_replies.h"
#include "skyapi/client_api.h"

namespace skyapi {

namespace {

// CLOUDMSG_SHARE_CREATED.
struct ShareCreatedRecord : ClientRecord<4940> {};
// CLOUDMSG_SHARE_CANCELLED.
struct ShareCancelledRecord : ClientRecord<1688> {};
// CLOUDMSG_SHARE_PASSWORD.
struct SharePasswordRecord : ClientRecord<2712> {};
// CLOUDMSG_LINK_SENT.
struct LinkSentRecord : ClientRecord<1296> {};
// CLOUDMSG_PLAY_URL.
struct PlayUrlRecord : ClientRecord<17816> {};
// One element of the CLOUDMSG_SHARE_LIST array.
struct ShareListRecord : ClientRecord<3216> {};

// The result of a finished command: 0, or its error type (a success without the record
// counts as a data error).
uint32_t ResultOf(const CmdContext& c) { return c.errorType != kErrOk ? static_cast<uint32_t>(c.errorType) : 0; }

std::wstring Param(const CmdContext& c, const wchar_t* name) {
  std::wstring value = c.commandParams.GetParam(name);
  if (value.empty()) value = c.secondList.GetParam(name);
  return value;
}

int32_t ParamNumber(const CmdContext& c, const wchar_t* name) {
  return static_cast<int32_t>(std::wcstol(Param(c, name).c_str(), nullptr, 10));
}

}  // namespace

void TransferParts::OnServiceReply(CmdContext* c) {
  if (!c) return;
  ParseExtendedReply(Commands(), *c);
  const uint32_t result = ResultOf(*c);
  const uint32_t code = static_cast<uint32_t>(c->errorCode);
  switch (c->command) {
    case kCmdShareCreate: {
      ShareCreatedRecord r;
      r.PutU32(0, static_cast<uint32_t>(ParamNumber(*c, L"client_context")));
      r.PutU32(4, result);
      r.PutU32(8, code);
      auto* reply = c->Reply<ShareCreateReply>();
      if (result != 0 || !reply) {
        r.PutText(12, 200, c->errorMessage);
        engine::WriteSyncLog(0, L"[resp] share create failed %d\r\n", c->errorCode);
      } else {
        r.PutText(412, 300, reply->name);
        r.PutText(1012, 512, reply->url);
        r.PutText(2036, 512, reply->shorturl);
        r.PutText(3060, 300, reply->password);
        r.PutText(3660, 512, reply->preview);
        engine::WriteSyncLog(0, L"[resp] share create %s -> %s, have_password(%d)\r\n", reply->name, reply->url,
                             reply->password.empty() ? 0 : 1);
      }
      engine_.NotifyClient(CLOUDMSG_SHARE_CREATED, ShareCreatedRecord::kSize, r.bytes);
      return;
    }
    case kCmdShareCancelLink:
    case kCmdShareCancelNode: {
      ShareCancelledRecord r;
      std::wstring which = Param(*c, L"shorturl");
      if (which.empty()) which = Param(*c, L"path");
      r.PutText(0, 512, which);
      r.PutU32(1024, result);
      r.PutU32(1028, code);
      if (result != 0) {
        r.PutText(1032, 200, c->errorMessage);
        engine::WriteSyncLog(0, L"[resp] share cancel failed %d\r\n", c->errorCode);
      } else {
        engine::WriteSyncLog(0, L"[resp] share cancel ok: %s\r\n", which);
      }
      engine_.NotifyClient(CLOUDMSG_SHARE_CANCELLED, ShareCancelledRecord::kSize, r.bytes);
      return;
    }
    case kCmdSharePassword: {
      SharePasswordRecord r;
      const std::wstring shortUrl = Param(*c, L"shorturl");
      r.PutText(0, 512, shortUrl);
      r.PutU32(2048, result);
      r.PutU32(2052, code);
      auto* reply = c->Reply<SharePasswordReply>();
      if (result != 0 || !reply) {
        r.PutText(2056, 200, c->errorMessage);
        engine::WriteSyncLog(0, L"[resp] share password failed %d\r\n", c->errorCode);
      } else {
        r.PutText(1024, 512, reply->password);
        engine::WriteSyncLog(0, L"[resp] share password enable(%d) %s\r\n", reply->password.empty() ? 0 : 1, shortUrl);
      }
      engine_.NotifyClient(CLOUDMSG_SHARE_PASSWORD, SharePasswordRecord::kSize, r.bytes);
      return;
    }
    case kCmdShareSendLink: {
      LinkSentRecord r;
      r.PutU32(0, static_cast<uint32_t>(ParamNumber(*c, L"client_context")));
      r.PutU32(4, result);
      r.PutU32(8, code);
      if (result != 0) {
        r.PutText(16, 512, c->errorMessage);
        engine::WriteSyncLog(0, L"[resp] SendLinkToSmsOrEmail failed %d\r\n", c->errorCode);
      } else {
        if (auto* reply = c->Reply<SendLinkReply>()) {
          r.PutU32(12, static_cast<uint32_t>(reply->retstatus));
          r.PutText(16, 512, reply->retmsg);
        }
        engine::WriteSyncLog(0, L"[resp] SendLinkToSmsOrEmail ok\r\n");
      }
      engine_.NotifyClient(CLOUDMSG_LINK_SENT, LinkSentRecord::kSize, r.bytes);
      return;
    }
    case kCmdShareNames: {
      auto* reply = c->Reply<ShareNameListReply>();
      if (result != 0 || !reply) {
        engine::WriteSyncLog(0, L"[resp] Share List failed %d\r\n", c->errorCode);
        return;
      }
      for (const std::wstring& path : reply->names) MarkShared(path);
      return;
    }
    case kCmdShareList: {
      auto* reply = c->Reply<ShareListReply>();
      if (result != 0 || !reply) {
        engine::WriteSyncLog(0, L"[resp] Get Share List failed %d\r\n", c->errorCode);
        return;
      }
      // The client owns the array and frees it with FreeBuffer (std::free).
      const size_t n = reply->entries.size();
      auto* array = static_cast<unsigned char*>(std::calloc(n == 0 ? 1 : n, ShareListRecord::kSize));
      if (!array) return;
      for (size_t i = 0; i < n; ++i) {
        const ShareLinkEntry& e = reply->entries[i];
        ShareListRecord r;
        r.PutText(0, 512, e.path);
        r.PutU64(1024, static_cast<uint64_t>(e.sid));
        r.PutU64(1032, static_cast<uint64_t>(e.nid));
        r.PutU64(1040, static_cast<uint64_t>(e.update_time));
        r.PutU32(1048, static_cast<uint32_t>(e.total_hits));
        r.PutU32(1052, static_cast<uint32_t>(e.is_use_password));
        r.PutText(1056, 5, e.password);
        r.PutText(1066, 41, e.fhash);
        r.PutU64(1148, static_cast<uint64_t>(e.node_count));
        r.PutU64(1156, static_cast<uint64_t>(e.file_size));
        r.PutU32(1164, e.status);
        r.PutText(1168, 512, e.url);
        r.PutText(2192, 512, e.thumb);
        std::memcpy(array + i * ShareListRecord::kSize, r.bytes, ShareListRecord::kSize);
      }
      engine_.NotifyClient(CLOUDMSG_SHARE_LIST, static_cast<uint32_t>(n), array);
      return;
    }
    case kCmdVideoPlayUrl:
    case kCmdGroupVideoUrl:
    case kCmdSafeBoxVideoUrl: {
      PlayUrlRecord r;
      r.PutU32(0, result);
      r.PutU32(4, code);
      r.PutText(408, 4096, Param(*c, L"context"));
      if (result != 0) {
        r.PutText(8, 200, c->errorMessage);
        engine::WriteSyncLog(0, L"[resp] live play failed %d\r\n", c->errorCode);
      } else {
        std::wstring first, second;
        if (auto* play = c->Reply<PlayUrlReply>()) {
          first = play->origin;
          second = play->normal;
        } else if (auto* video = c->Reply<VideoUrlReply>()) {
          first = video->url;
          second = video->play_url;
        }
        r.PutText(8600, 2048, first);
        r.PutText(12696, 2048, second);
        engine::WriteSyncLog(0, L"[resp] live play url \r\n%s\r\n", first);
      }
      engine_.NotifyClient(CLOUDMSG_PLAY_URL, PlayUrlRecord::kSize, r.bytes);
      return;
    }
    default:
      engine::WriteSyncLog(0, L"[resp] %s not handled\r\n", c->Describe());
      return;
  }
}

}  // namespace skyapi
