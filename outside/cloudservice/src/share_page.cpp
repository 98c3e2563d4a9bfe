// The share link's page and downloads.
#include "share_page.h"

#include <cstdio>
#include <set>

#include "pictures.h"
#include "wire.h"

namespace cloudservice {

namespace {

// The most files one page lists (a shared folder is walked to this many).
constexpr size_t kMaxListed = 1000;

// One line of the page: the path is only the text shown, while the download address is built from
// the node's nid.
struct Listed {
  std::string path;  // shown, relative to the shared item's folder
  Node node;
};

// Walks depth first and lengthens the prefix with each folder, so a shared folder "a" holding
// "b/c.txt" gives "a/b/c.txt". A folder without files leaves no entry.
void ListFiles(Store& store, int64_t account, const Node& node, const std::string& prefix, std::vector<Listed>* out) {
  // The limit is tested on entry and a call adds at most one file itself, so the list never grows
  // past kMaxListed. A node with a nonzero status hides everything below it too.
  if (out->size() >= kMaxListed || node.status != 0) return;
  if (!node.isDir) {
    out->push_back({prefix + node.name, node});
    return;
  }
  for (const Node& child : store.Children(account, node.nid)) ListFiles(store, account, child, prefix + node.name + "/", out);
}

// `wrong`: a code was given and it is not the share's.
Reply CodeForm(const std::string& code, bool wrong, int status) {
  std::string body;
  if (wrong) body += "<p class=\"error\">提取码错误，请重新输入。</p>\n";
  // HtmlPage inserts the body as it stands, so the code must be escaped here.
  body += "<form method=\"get\" action=\"/s/" + XmlEscape(code) +
          "\">\n<label>请输入提取码：<input name=\"pwd\" size=\"8\" autofocus></label>\n"
          "<button type=\"submit\">提取文件</button>\n</form>\n";
  return HtmlPage(status, "此分享需要提取码", body);
}

// The share, or the reply that refuses the visitor. `page`: the page asks for a missing code
// (200); a download without the right code, or the page with a wrong one, is refused (403).
std::optional<SharedLink> Admit(Service& service, const std::string& code, const std::string& typedCode, bool page,
                                Reply* refusal) {
  std::optional<SharedLink> link = FindSharedLink(service, code);
  if (!link) {
    *refusal = HtmlPage(404, "分享不存在", "<p>此分享链接不存在或已被取消。</p>\n");
    return std::nullopt;
  }
  if (!link->accessCode.empty() && !ConstantTimeEqual(typedCode, link->accessCode)) {
    // An empty code counts as missing, not wrong, so a first visit shows the form without the
    // error line.
    const bool wrong = !typedCode.empty();
    *refusal = CodeForm(code, wrong, page && !wrong ? 200 : 403);
    return std::nullopt;
  }
  return link;
}

// The present nodes the link shares.
std::vector<Node> SharedNodes(Store& store, const SharedLink& link) {
  std::vector<Node> nodes;
  // Items that are gone are skipped and the order of the link's nids is kept, so the result can be
  // shorter than the list or empty.
  for (int64_t nid : link.nids)
    if (auto node = store.NodeById(link.account, nid); node && node->status == 0) nodes.push_back(*node);
  return nodes;
}

// True when `node` is one of the shared items or lies in a shared folder.
bool IsShared(Store& store, const SharedLink& link, Node node) {
  const std::set<int64_t> shared(link.nids.begin(), link.nids.end());
  // Climbs from the node through its parents. The bound ends the walk even if the parent links
  // formed a loop; a shared folder more than 255 levels above the item is not found.
  for (int depth = 0; depth < 256; ++depth) {
    // Tested at each level, so a file whose own status is 0 is still refused when a folder between
    // it and the shared item is not present.
    if (node.status != 0) return false;
    if (shared.count(node.nid)) return true;
    if (node.pid == 0) return false;
    auto parent = store.NodeById(link.account, node.pid);
    if (!parent) return false;
    node = *parent;
  }
  return false;
}

// 1536 bytes give "1.5 KB" and 1048576 give "1.0 MB". TB is the last unit, so larger sizes just
// show a bigger number of TB.
std::string SizeText(int64_t size) {
  if (size < 1024) return std::to_string(size) + " B";
  const char* units[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(size) / 1024;
  int unit = 0;
  while (value >= 1024 && unit < 3) value /= 1024, ++unit;
  char text[32];
  std::snprintf(text, sizeof(text), "%.1f %s", value, units[unit]);
  return text;
}

}  // namespace

Reply HtmlPage(int status, const std::string& title, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.contentType = "text/html; charset=utf-8";
  reply.body = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + XmlEscape(title) +
               "</title></head>\n<body>\n<h1>" + XmlEscape(title) + "</h1>\n" + body + "</body></html>\n";
  return reply;
}

Reply AttachmentReply(const std::string& name, std::string bytes) {
  Reply reply;
  reply.body = std::move(bytes);
  reply.contentType = "application/octet-stream";
  // The filename* form carries percent-encoded UTF-8, which lets a name with non-ASCII characters
  // travel in a header.
  reply.headers.emplace_back("Content-Disposition", "attachment; filename*=UTF-8''" + UrlEncode(name));
  return reply;
}

Reply SharePageReply(Service& service, const std::string& code, const std::string& typedCode) {
  Reply refusal;
  std::optional<SharedLink> link = Admit(service, code, typedCode, true, &refusal);
  if (!link) return refusal;
  Store& store = service.store();
  std::vector<Listed> files;
  const std::vector<Node> nodes = SharedNodes(store, *link);
  for (const Node& node : nodes) ListFiles(store, link->account, node, "", &files);
  // With several items the title counts the shared items, not the files listed: three items
  // starting with a.txt give "a.txt 等3个文件".
  const std::string title = nodes.empty() ? std::string("分享的文件已被删除")
                            : nodes.size() == 1 ? nodes.front().name
                                                : nodes.front().name + " 等" + std::to_string(nodes.size()) + "个文件";
  // SharedFileReply checks the access code again for each download, so the links must carry the
  // code that Admit has just accepted.
  const std::string query = link->accessCode.empty() ? std::string() : "?pwd=" + UrlEncode(typedCode);
  std::string body;
  if (files.empty()) {
    body = nodes.empty() ? "<p>分享者已删除了分享的内容。</p>\n" : "<p>文件夹是空的。</p>\n";
  } else {
    body = "<ul>\n";
    for (const Listed& f : files)
      body += "<li><a href=\"/s/" + XmlEscape(code) + "/file/" + std::to_string(f.node.nid) + XmlEscape(query) +
              "\" download>" + XmlEscape(f.path) + "</a> (" + SizeText(f.node.size) + ")</li>\n";
    body += "</ul>\n";
    if (files.size() >= kMaxListed) body += "<p>只列出了前 " + std::to_string(kMaxListed) + " 个文件。</p>\n";
  }
  return HtmlPage(200, title, body);
}

Reply SharedFileReply(Service& service, const std::string& code, int64_t nid, const std::string& typedCode) {
  Reply refusal;
  std::optional<SharedLink> link = Admit(service, code, typedCode, false, &refusal);
  if (!link) return refusal;
  Store& store = service.store();
  std::optional<Node> node = store.NodeById(link->account, nid);
  std::string bytes;
  // The nid comes from the visitor, so IsShared must confirm that it belongs to this link and not
  // just to the sharer's account. An empty file is answered without reading the store.
  if (!node || node->isDir || !IsShared(store, *link, *node) ||
      (node->size > 0 && !ReadStoredFile(store, node->fhash, &bytes))) {
    return HtmlPage(404, "文件不存在", "<p>此分享里没有这个文件。</p>\n");
  }
  return AttachmentReply(node->name, std::move(bytes));
}

}  // namespace cloudservice
