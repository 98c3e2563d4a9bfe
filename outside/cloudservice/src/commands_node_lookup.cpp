// File.getNodeByName ("name": a path of the caller's own space -> "nid") and
// File.getNodeByNames ("names" form field: paths joined by "|", form-encoded once more by the
// client -> one "node_list" element per path found, with "name" as asked, "nid" and "isdir").
#include "service.h"

namespace cloudservice {

void RegisterNodeLookupCommands(Service& service) {
  service.Register({"File.getNodeByName", Auth::kToken, [&service](Request& r) {
    auto node = service.store().Resolve(r.account->id, r.Param("name"));
    if (!node || node->nid == 0) return Reply::Error(kErrNotFound, "not found");
    return Reply::Xml(XmlReply().Attr("nid", node->nid).Finish());
  }});
  service.Register({"File.getNodeByNames", Auth::kToken, [&service](Request& r) {
    XmlReply reply;
    for (const auto& name : SplitBar(UrlDecode(Find(r.form, "names")))) {
      auto node = service.store().Resolve(r.account->id, name);
      if (!node || node->nid == 0) continue;
      reply.Child("node_list").Attr("name", name).Attr("nid", node->nid).Attr("isdir", node->isDir ? 1 : 0);
    }
    return Reply::Xml(reply.Finish());
  }});
}

}  // namespace cloudservice
