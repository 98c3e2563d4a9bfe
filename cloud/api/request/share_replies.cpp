// Reading the sharing and media replies (see share_replies.h).
#include "request/share_replies.h"

#include <memory>

#include "engine/sync_log.h"
#include "request/cmd_context.h"
#include "request/command_table.h"

namespace skyapi {

namespace {

std::wstring Attr(const XmlNode* e, const char* name) { return GetAttrStrW(e, name, L""); }

std::wstring JoinSharePath(std::wstring folder, const std::wstring& name) {
  std::wstring path = folder + L"\\" + name;
  for (wchar_t& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

}  // namespace

bool ParseShareReply(const XmlNode* response, CmdContext& context) {
  switch (context.command) {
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
