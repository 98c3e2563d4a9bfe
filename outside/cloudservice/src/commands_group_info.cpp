// GroupInfo.*: the user's groups, the hot groups, joining, leaving or disbanding, and
// removing a member (with "option" = "clean" also the member's files). Membership lives in
// the group registry (group_registry.h) and changes inside a write of the store, so that a group
// write checked in its own write sees each change wholly before or after it.
#include "group_registry.h"
#include "spaces.h"

namespace cloudservice {

namespace {

void AddListEntry(XmlReply& reply, const GroupRecord& g, const GroupMember& member) {
  reply.Child("grouplist")
      .Attr("gid", g.gid)
      .Attr("cqid", g.cqid)
      .Attr("uname", g.uname)
      .Attr("name", g.name)
      .Attr("logo", g.logo)
      .Attr("remark", g.remark)
      .Attr("ctime", g.ctime)
      .Attr("mtime", g.mtime)
      .Attr("cid", g.cid)
      .Attr("user_count", static_cast<int64_t>(g.members.size()))
      .Attr("user_role", member.role)
      .Attr("add_group_time", member.joined);
}

// The entry of a group that anyone may see (hot groups, the guide's groups).
XmlReply& AddPublicEntry(XmlReply& reply, std::string_view element, const GroupRecord& g) {
  return reply.Child(element)
      .Attr("gid", g.gid)
      .Attr("cqid", g.cqid)
      .Attr("name", g.name)
      .Attr("code", g.code)
      .Attr("remark", g.remark)
      .Attr("logo", g.logo);
}

}  // namespace

void RegisterGroupInfoCommands(Service& service) {
  service.Register({"GroupInfo.getUserGroupList", Auth::kToken, [&service](Request& r) {
    GroupRegistry& registry = GroupsOf(service);
    std::lock_guard<std::mutex> hold(registry.lock);
    XmlReply reply;
    int64_t hot = 0;
    for (const auto& [gid, g] : registry.groups) hot += g.hot ? 1 : 0;
    reply.Attr("hot_group_num", hot);
    for (const auto& [gid, g] : registry.groups) {
      auto member = g.members.find(r.account->qid);
      if (member != g.members.end()) AddListEntry(reply, g, member->second);
    }
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"GroupInfo.getHotGroupsList", Auth::kToken, [&service](Request& r) {
    const int64_t category = r.Int("cate_id", 0);
    GroupRegistry& registry = GroupsOf(service);
    std::lock_guard<std::mutex> hold(registry.lock);
    XmlReply reply;
    for (const auto& [gid, g] : registry.groups) {
      if (!g.hot || (category != 0 && g.categoryId != category)) continue;
      AddPublicEntry(reply, "hot_group_list", g).Attr("cid", g.cid).Attr("category_id", g.categoryId).Attr("uname", g.uname);
    }
    return Reply::Xml(reply.Finish());
  }});
  service.Register({"GroupInfo.applyJoin", Auth::kToken, [&service](Request& r) {
    return ChangeGroups(service, [&](GroupRegistry& registry) {
      auto it = registry.groups.find(r.Param("gid"));
      if (it == registry.groups.end()) return Reply::Error(kErrGroupMissing, "group not found");
      if (!ConstantTimeEqual(it->second.code, r.Param("code"))) return Reply::Error(kErrGroupBadCode, "wrong code");
      if (it->second.members.count(r.account->qid)) return Reply::Error(kErrGroupAlreadyMember, "already a member");
      it->second.members[r.account->qid] = {kRoleMember, Now()};
      return Reply::Xml(XmlReply().Finish());
    });
  }});
  service.Register({"GroupInfo.memberQuit", Auth::kToken, [&service](Request& r) {
    return ChangeGroups(service, [&](GroupRegistry& registry) {
      auto it = registry.groups.find(r.Param("gid"));
      if (it == registry.groups.end()) return Reply::Error(kErrGroupMissing, "group not found");
      auto member = it->second.members.find(r.account->qid);
      if (member == it->second.members.end()) return Reply::Error(kErrGroupNotMember, "not a member");
      if (member->second.role == kRoleCreator) return Reply::Error(kErrGroupCreatorQuits, "the creator cannot quit");
      it->second.members.erase(member);
      return Reply::Xml(XmlReply().Finish());
    });
  }});
  service.Register({"GroupInfo.disbanded", Auth::kToken, [&service](Request& r) {
    return ChangeGroups(service, [&](GroupRegistry& registry) {
      auto it = registry.groups.find(r.Param("gid"));
      if (it == registry.groups.end()) return Reply::Error(kErrGroupMissing, "group not found");
      auto member = it->second.members.find(r.account->qid);
      if (member == it->second.members.end() || member->second.role != kRoleCreator)
        return Reply::Error(kErrGroupNotCreator, "not the creator");
      registry.groups.erase(it);
      return Reply::Xml(XmlReply().Finish());
    });
  }});
  // The groups the first-run guide offers: the hot groups ("new" = 1; no token needed).
  service.Register({"GroupInfo.pcHD", Auth::kNone, [&service](Request&) {
    GroupRegistry& registry = GroupsOf(service);
    std::lock_guard<std::mutex> hold(registry.lock);
    XmlReply reply;
    for (const auto& [gid, g] : registry.groups) {
      if (!g.hot) continue;
      AddPublicEntry(reply, "group_list", g);
    }
    return Reply::Xml(reply.Finish());
  }});
  // On the group's own host: the caller must be its creator or a manager.
  // The caller's right, the removal and, with "clean", the deletion of every node of the group's
  // space that the member owns (files and folders they made) are one write.
  service.Register({"GroupInfo.kickMember", Auth::kToken, WithGroupWrite(service, [&service](Request& r, const GroupCall& call) {
    if (call.access.role != kRoleCreator && call.access.role != kRoleManager)
      return Reply::Error(kErrGroupNotAllowed, "not a manager");
    const std::string member = r.Param("mqid");
    if (member == r.account->qid) return Reply::Error(kErrGroupKickSelf, "cannot remove oneself");
    const bool clean = r.Param("option") == "clean";
    std::vector<int64_t> owned;
    {
      GroupRegistry& registry = GroupsOf(service);
      std::lock_guard<std::mutex> hold(registry.lock);
      auto it = registry.groups.find(call.access.group.gid);
      if (it == registry.groups.end()) return Reply::Error(kErrGroupMissing, "group not found");
      auto target = it->second.members.find(member);
      if (target == it->second.members.end()) return Reply::Error(kErrGroupNotMember, "not a member");
      if (target->second.role == kRoleCreator) return Reply::Error(kErrGroupNotAllowed, "the creator stays");
      it->second.members.erase(target);
      auto& owners = it->second.owners;
      for (auto o = owners.begin(); clean && o != owners.end();) {
        if (o->second == member) {
          owned.push_back(o->first);
          o = owners.erase(o);
        } else {
          ++o;
        }
      }
    }
    Store& store = service.store();
    for (int64_t nid : owned) {
      auto node = store.NodeById(call.space.id, nid);
      if (node && node->status == 0) store.DeleteTree(call.space.id, nid, store.Bump(call.space.id));
    }
    return Reply::Xml(XmlReply().Finish());
  })});
}

}  // namespace cloudservice
