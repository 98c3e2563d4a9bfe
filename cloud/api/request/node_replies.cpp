#include "request/node_replies.h"

#include <memory>

#include "engine/sync_log.h"
#include "request/cmd_context.h"
#include "request/command_table.h"

namespace skyapi {

namespace {

std::wstring Backslashes(std::wstring text) {
  for (wchar_t& c : text)
    if (c == L'/') c = L'\\';
  return text;
}

std::wstring AfterLastBackslash(const std::wstring& text) {
  const size_t at = text.rfind(L'\\');
  return at == std::wstring::npos ? text : text.substr(at + 1);
}

void StripTrailingBackslashes(std::wstring& text) {
  while (!text.empty() && text.back() == L'\\') text.pop_back();
}

// "dir_info" and "file_info" of the full listing.
CloudNode ReadListedNode(const XmlNode* e, bool folder) {
  CloudNode node;
  node.ctime = static_cast<uint32_t>(GetAttrInt(e, "fctime", 0));
  node.mtime = static_cast<uint32_t>(GetAttrInt(e, "fmtime", 0));
  node.attr = static_cast<uint32_t>(GetAttrInt(e, "fattr", 0));
  node.ver = static_cast<uint32_t>(GetAttrInt(e, "ver", 0));
  node.nid = GetAttrStrW(e, "nid", L"");
  node.pid = GetAttrStrW(e, "pid", L"");
  const std::wstring name = GetAttrStrW(e, "fname", L"");
  if (folder) {
    node.name = NodeNameFromDir(name);
    node.isFolder = 1;
  } else {
    node.size = static_cast<uint64_t>(GetAttrInt64(e, "fsize", 0));
    node.hash = GetAttrStrW(e, "fhash", L"");
    node.name = NodeNameFromFile(name);
  }
  return node;
}

template <class Reply>
std::unique_ptr<Reply> ReadNodeList(const XmlNode* response, int* folders, int* files) {
  auto reply = std::make_unique<Reply>();
  reply->ver = GetAttrInt(response, "ver", 0);
  reply->total = GetAttrInt(response, "total", 0);
  reply->retnum = GetAttrInt(response, "retnum", 0);
  reply->gsp = GetAttrStrW(response, "gsp", L"");
  reply->spnid = GetAttrStrW(response, "spnid", L"");
  for (const XmlNode* e = FirstChild(response, "node_list"); e; e = e->next_sibling("node_list")) {
    CloudNode node;
    node.nid = GetAttrStrW(e, "nid", L"");
    node.pid = GetAttrStrW(e, "pid", L"");
    node.hash = GetAttrStrW(e, "file_hash", L"");
    node.size = static_cast<uint64_t>(GetAttrInt64(e, "count_size", 0));
    node.nv = GetAttrInt64(e, "nv", 0);
    node.ctime = static_cast<uint32_t>(GetAttrInt(e, "create_time", 0));
    node.mtime = static_cast<uint32_t>(GetAttrInt(e, "modify_time", 0));
    node.attr = static_cast<uint32_t>(GetAttrInt(e, "attribute", 0));
    node.ver = static_cast<uint32_t>(GetAttrInt(e, "version", 0));
    node.isFolder = GetAttrInt(e, "type", 0);
    node.status = GetAttrInt(e, "status", 0);
    node.name = NodeNameFromList(GetAttrStrW(e, "name", L""));
    if (node.isFolder == 0)
      ++*files;
    else
      ++*folders;
    reply->nodes[node.nid] = std::move(node);
  }
  return reply;
}

}  // namespace

std::wstring NodeNameFromDir(std::wstring text) {
  text = Backslashes(std::move(text));
  StripTrailingBackslashes(text);
  return AfterLastBackslash(text);
}

std::wstring NodeNameFromFile(std::wstring text) { return AfterLastBackslash(Backslashes(std::move(text))); }

std::wstring NodeNameFromList(std::wstring text) {
  text = Backslashes(std::move(text));
  StripTrailingBackslashes(text);
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring::npos) return std::wstring();
  text = text.substr(first, text.find_last_not_of(L' ') - first + 1);
  return AfterLastBackslash(text);
}

bool ParseNodeReply(const XmlNode* response, CmdContext& context) {
  const HttpTaskResult& r = context.result;
  const int bodyLength = static_cast<int>(r.bodyLength);
  const int wireLength = static_cast<int>(r.wireBytes);
  switch (context.command) {
    case kCmdGetAllNodesV2: {
      auto reply = std::make_unique<AllNodesReply>();
      reply->ver = GetAttrInt(response, "ver", 0);
      reply->position = GetAttrStrW(response, "position", L"");
      int folders = 0, files = 0;
      for (const XmlNode* e = FirstChild(response, "dir_info"); e; e = e->next_sibling("dir_info")) {
        CloudNode node = ReadListedNode(e, true);
        reply->nodes[node.nid] = std::move(node);
        ++folders;
      }
      for (const XmlNode* e = FirstChild(response, "file_info"); e; e = e->next_sibling("file_info")) {
        CloudNode node = ReadListedNode(e, false);
        reply->nodes[node.nid] = std::move(node);
        ++files;
      }
      engine::WriteSyncLog(0,
                           L"[resp] GetAllNodes ret:%d, dir:%d, file:%d, ver %d, next_pos:%s, xml_size:%d, "
                           L"gzip_size:%d\r\n",
                           static_cast<int>(reply->nodes.size()), folders, files, reply->ver, reply->position,
                           bodyLength, wireLength);
      context.reply = std::move(reply);
      return true;
    }
    case kCmdGetBgsp: {
      auto reply = std::make_unique<BgspReply>();
      reply->bgsp = GetAttrStrW(response, "bgsp", L"");
      reply->ver = GetAttrInt(response, "ver", 0);
      reply->total = GetAttrInt(response, "total", 0);
      engine::WriteSyncLog(0, L"[resp] GetBgsp bgsp:%s, ver:%d\r\n", reply->bgsp, reply->ver);
      context.reply = std::move(reply);
      return true;
    }
    case kCmdGlobalNodes: {
      int folders = 0, files = 0;
      auto reply = ReadNodeList<GlobalNodesReply>(response, &folders, &files);
      engine::WriteSyncLog(0,
                           L"[resp] GetGlobalNodes retnum:%d, ver:%d, gsp:%s, dir:%d, file:%d, xml_size:%d, "
                           L"gzip_size:%d\r\n",
                           static_cast<int>(reply->nodes.size()), reply->ver, reply->gsp, folders, files,
                           bodyLength, wireLength);
      context.reply = std::move(reply);
      return true;
    }
    case kCmdIncrGlobal: {
      int folders = 0, files = 0;
      auto reply = ReadNodeList<IncrGlobalReply>(response, &folders, &files);
      engine::WriteSyncLog(0,
                           L"[resp] GetIncrGlobal retnum:%d, dir:%d, file:%d, ver:%d, gsp:%s, spnid:%s, "
                           L"xml_size:%d, gzip_size:%d\r\n",
                           static_cast<int>(reply->nodes.size()), folders, files, reply->ver, reply->gsp,
                           reply->spnid, bodyLength, wireLength);
      context.reply = std::move(reply);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace skyapi
