// The page of a file's earlier versions and their downloads.
#include "file_versions.h"

#include <ctime>
#include <optional>
#include <vector>

#include "page_tickets.h"
#include "pictures.h"
#include "share_page.h"
#include "spaces.h"
#include "wire.h"

namespace cloudservice {

namespace {

// The download tickets of the pages given out, each naming its account and file.
struct HistoryFile {
  int64_t account = 0, nid = 0;
};
struct HistoryTickets : PageTickets<HistoryFile> {};

struct Version {
  int64_t number = 0;  // 0: the file as it is now
  std::string fhash;
  int64_t size = 0, mtime = 0;
};

// The contents uploads replaced, newest first (numbered by the order they were kept in).
std::vector<Version> EarlierVersions(Store& store, int64_t account, int64_t nid) {
  std::vector<Version> out;
  Db::Reader reader(store.db());
  Stmt s(reader, "SELECT rowid, fhash, size, mtime FROM versions WHERE account=? AND nid=? ORDER BY rowid DESC");
  s.Bind(1, account).Bind(2, nid);
  while (s.Step()) out.push_back({s.Int(0), s.Text(1), s.Int(2), s.Int(3)});
  return out;
}

std::optional<Node> PresentFile(Store& store, int64_t account, int64_t nid) {
  std::optional<Node> node = nid > 0 ? store.NodeById(account, nid) : std::nullopt;
  if (!node || node->isDir || node->status != 0) return std::nullopt;
  return node;
}

std::string TimeText(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[32] = "-";
  if (seconds > 0 && localtime_r(&t, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string Row(int64_t nid, const Version& v, const std::string& ticket, const std::string& label) {
  return "<tr><td>" + XmlEscape(label) + "</td><td>" + TimeText(v.mtime) + "</td><td>" + std::to_string(v.size) +
         " 字节</td><td><a href=\"/fhistory/" + std::to_string(nid) + "/" + std::to_string(v.number) +
         "?ticket=" + XmlEscape(UrlEncode(ticket)) + "\" download>下载</a></td></tr>\n";
}

Reply NoSuchFile() { return HtmlPage(404, "文件不存在", "<p>云盘里没有这个文件，它可能已被删除或移动。</p>\n"); }

}  // namespace

Reply FileHistoryPageReply(Service& service, const Account& account, int64_t nid) {
  Store& store = service.store();
  const std::optional<Node> node = PresentFile(store, account.id, nid);
  if (!node) return NoSuchFile();
  const std::vector<Version> earlier = EarlierVersions(store, account.id, nid);
  const std::string ticket = PerService<HistoryTickets>(service).Give({account.id, nid});
  std::string body = "<p class=\"path\">" + XmlEscape(store.PathOf(account.id, *node)) + "</p>\n";
  body += "<table>\n<tr><th>版本</th><th>修改时间</th><th>大小</th><th></th></tr>\n";
  body += Row(nid, Version{0, node->fhash, node->size, node->mtime}, ticket, "当前版本");
  for (size_t i = 0; i < earlier.size(); ++i)
    body += Row(nid, earlier[i], ticket, "历史版本 " + std::to_string(earlier.size() - i));
  body += "</table>\n";
  if (earlier.empty()) body += "<p>这个文件还没有历史版本。</p>\n";
  return HtmlPage(200, node->name + " 的历史版本", body);
}

Reply FileVersionReply(Service& service, const std::string& ticket, int64_t nid, int64_t version) {
  const std::optional<HistoryFile> entry = PerService<HistoryTickets>(service).Live(ticket);
  if (!entry || entry->nid != nid)
    return HtmlPage(403, "无法下载", "<p>此网页已过期，请在客户端重新打开文件的历史版本。</p>\n");
  Store& store = service.store();
  const std::optional<Node> node = PresentFile(store, entry->account, nid);
  if (!node) return NoSuchFile();
  std::optional<Version> wanted;
  if (version == 0) wanted = Version{0, node->fhash, node->size, node->mtime};
  for (const Version& v : EarlierVersions(store, entry->account, nid))
    if (version != 0 && v.number == version) wanted = v;
  std::string bytes;
  if (!wanted || (wanted->size > 0 && !ReadStoredFile(store, wanted->fhash, &bytes)))
    return HtmlPage(404, "版本不存在", "<p>这个文件没有这个版本。</p>\n");
  return AttachmentReply(node->name, std::move(bytes));
}

}  // namespace cloudservice
