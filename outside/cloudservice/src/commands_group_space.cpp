// Group.* and PublicGroup.getGroups: a group's space figures, the daily sign-in that adds
// space to the group, and the file counts of public (hot) groups. Group.* runs on the
// group's own cluster host and only for members; PublicGroup.getGroups needs no token.
#include "group_registry.h"
#include "spaces.h"

namespace cloudservice {

namespace {

void AddSpaceEntry(Service& service, XmlReply& reply, const std::string& gid) {
  auto space = GroupSpace(service, gid);
  if (!space) return;
  Store& store = service.store();
  reply.Child("group_list")
      .Attr("gid", gid)
      .Attr("total_size", space->totalSize)
      .Attr("used_size", store.UsedSize(space->id))
      .Attr("count_node", store.NodeCount(space->id));
}

}  // namespace

void RegisterGroupSpaceCommands(Service& service) {
  // "gids": one group id (the client asks for one group at a time).
  service.Register({"Group.getGroups", Auth::kToken, [&service](Request& r) {
    Reply refused;
    auto access = CheckGroupAccess(service, r, r.Param("gids"), &refused);
    if (!access) return refused;
    XmlReply reply;
    AddSpaceEntry(service, reply, access->group.gid);
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"Group.signIn", Auth::kToken, [&service](Request& r) {
    const std::string today = GroupTimeText(Now()).substr(0, 10);
    return ChangeOwnGroupRecord(service, r, r.Param("gid"), [&](GroupRecord& group) {
      std::string& day = group.signedIn[r.account->qid];
      if (day == today) return Reply::Error(kErrGroupSignedToday, "signed in today already");
      day = today;
      int people = 0;
      for (const auto& [qid, when] : group.signedIn) people += when == today ? 1 : 0;
      return Reply::Xml(XmlReply().Attr("size", kSignInBonus).Attr("people_num", people).Finish());
    });
  }});
  // "gids": group ids joined by "|"; every public group that lives on this host's cluster.
  service.Register({"PublicGroup.getGroups", Auth::kNone, [&service](Request& r) {
    XmlReply reply;
    for (const auto& gid : SplitBar(r.Param("gids"))) {
      int cid = -1;
      {
        GroupRegistry& registry = GroupsOf(service);
        std::lock_guard<std::mutex> hold(registry.lock);
        auto it = registry.groups.find(gid);
        if (it != registry.groups.end() && it->second.hot) cid = it->second.cid;
      }
      if (cid < 0) continue;
      if (!HostServesCluster(r.host, cid)) return Reply::Error(kErrGroupNoAccess, "group lives on another cluster");
      AddSpaceEntry(service, reply, gid);
    }
    return Reply::Xml(reply.Finish());
  }});
}

}  // namespace cloudservice
