// Video play addresses of a file of the account, of a group or of the safe box. The
// addresses name the file's content; the stand-in does not stream.
#include <cstdlib>

#include "group_registry.h"
#include "spaces.h"

namespace cloudservice {

namespace {

std::string PlayBase(Service& service, const Node& node) {
  return service.SelfUrl() + "/video/" + node.fhash;
}

}  // namespace

void RegisterVideoCommands(Service& service) {
  service.Register({"Video.getPlayUrlByPath", Auth::kToken, [&service](Request& r) {
    std::optional<Node> node;
    if (Find(r.query, "safebox") == "1") {
      int err = 0;
      auto space = SafeBoxSpace(service, *r.account, r.Param("safe_key"), &err);
      if (!space) return Reply::Error(err, "wrong safe key");
      const int64_t nid = std::strtoll(r.Param("nid").c_str(), nullptr, 10);
      if (nid > 0) node = service.store().NodeById(space->id, nid);
    } else {
      if (r.Param("fname").empty()) return Reply::Error(kErrBadParam, "no file name");
      node = service.store().Resolve(r.account->id, r.Param("fname"));
    }
    if (!node || node->isDir) return Reply::Error(kErrNotFound, "file not found");
    const std::string base = PlayBase(service, *node);
    return Reply::Xml(XmlReply().Attr("origin", base + "/origin.m3u8").Attr("normal", base + "/normal.m3u8").Finish());
  }});
  service.Register({"GroupSync.getVideoDownLoadUrl", Auth::kToken, [&service](Request& r) {
    // A group's members alone, on its cluster's host.
    Reply refused;
    auto call = OpenGroupCall(service, r, &refused);
    if (!call) return refused;
    const int64_t nid = std::strtoll(r.Param("nid").c_str(), nullptr, 10);
    auto node = nid > 0 ? service.store().NodeById(call->space.id, nid) : std::nullopt;
    if (!node || node->isDir) return Reply::Error(kErrNotFound, "file not found");
    const std::string base = PlayBase(service, *node);
    return Reply::Xml(XmlReply().Attr("url", base + "/file").Attr("play_url", base + "/play.m3u8").Finish());
  }});
}

}  // namespace cloudservice
