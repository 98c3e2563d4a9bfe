// Download: information with a download ticket, the block list and the blocks.
#include <cstdlib>

#include "service.h"
#include "spaces.h"

namespace cloudservice {

namespace {

constexpr int64_t kTicketSeconds = 24 * 3600;

// A download ticket names the account and the content; it is signed with the service secret.
std::string MakeTicket(Service& service, int64_t account, const std::string& fhash) {
  std::string expiry = std::to_string(Now() + kTicketSeconds);
  return expiry + "." + Sha256Hex(service.settings().signSecret + "|" + std::to_string(account) + "|" + fhash + "|" + expiry);
}

bool CheckTicket(Service& service, int64_t account, const std::string& fhash, const std::string& ticket) {
  size_t dot = ticket.find('.');
  if (dot == std::string::npos) return false;
  std::string expiry = ticket.substr(0, dot);
  if (std::strtoll(expiry.c_str(), nullptr, 10) < Now()) return false;
  std::string expected =
      Sha256Hex(service.settings().signSecret + "|" + std::to_string(account) + "|" + fhash + "|" + expiry);
  return ConstantTimeEqual(ticket.substr(dot + 1), expected);
}

}  // namespace

void RegisterDownloadCommands(Service& service) {
  service.Register({"Sync.getDownloadInfoV4", Auth::kToken, [&service](Request& r) {
    auto node = service.store().Resolve(r.account->id, r.Param("fpaths"));
    if (!node || node->isDir || node->nid == 0) return Reply::Error(kErrNotFound, "file not found");
    return SpaceDownloadInfo(service, r, *r.account, *node);
  }});

  service.Register({"Download.getMetaInfo", Auth::kToken, [&service](Request& r) {
    std::string fhash = r.Param("fhash");
    if (!CheckTicket(service, r.account->id, fhash, r.Param("dt"))) return Reply::Error(kErrDownloadTicket, "bad download ticket");
    auto blocks = service.store().FileBlocks(fhash);
    int64_t size = 0;
    for (const auto& b : blocks) size += b.size;
    XmlReply reply;
    reply.Attr("btotal", static_cast<int64_t>(blocks.size())).Attr("fsize", size);
    std::string dt = r.Param("dt");
    for (const auto& b : blocks) {
      reply.Child("block_info").Attr("bidx", b.index).Attr("bsize", b.size).Attr("boffset", b.offset).Attr("bhash", b.hash).Attr("dt", dt);
    }
    return Reply::Xml(reply.Finish());
  }});

  // Errors of the block download come as status 514 with errno headers: its body is the block itself.
  service.Register({"Download.downloadBlock", Auth::kToken, [&service](Request& r) {
    std::string bhash = r.Param("bhash");
    std::string dt = r.Param("dt");
    // The ticket names a file; the block must be one of its blocks.
    bool allowed = false;
    {
      Db::Reader reader(service.store().db());
      Stmt s(reader, "SELECT DISTINCT fhash FROM file_blocks WHERE bhash=?");
      s.Bind(1, bhash);
      while (!allowed && s.Step()) allowed = CheckTicket(service, r.account->id, s.Text(0), dt);
    }
    if (!allowed) return Reply::HeaderError(kErrDownloadTicket, "bad download ticket");
    std::string data;
    if (!service.store().GetBlock(bhash, &data)) return Reply::HeaderError(kErrNotFound, "block not found");
    if (r.Param("compress") == "1") data = ZlibCompress(data);
    if (r.Param("encrypt") == "2") {
      std::string cipher;
      if (!AesEncrypt(r.session->key, r.session->iv, data, &cipher)) return Reply::HeaderError(kErrBadParam, "cannot encrypt");
      data.swap(cipher);
    }
    Reply reply;
    reply.contentType = "application/octet-stream";
    reply.body = std::move(data);
    return reply;
  }, true});
}

}  // namespace cloudservice

namespace cloudservice {

// For the group and safe-box families: their files are fetched under the member's session.
std::string MakeDownloadTicket(Service& service, int64_t account, const std::string& fhash) {
  return MakeTicket(service, account, fhash);
}

}  // namespace cloudservice
