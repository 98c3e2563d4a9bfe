// The user's groups, the hot groups and the membership commands: join (one or a batch),
// leave or disband, remove a member.
#include <algorithm>
#include <cstring>

#include "group_internal.h"
#include "groups/group_manager.h"
#include "win/text.h"
#include "win/user.h"

namespace skydesk {

namespace {

// A heap copy of the group id as the join result messages carry it (freed with free).
char* GidCopy(const std::wstring& gid) { return strdup(win::WideToUtf8(gid).c_str()); }

// One reader serves both lists, because their entries share most attributes. The hot flag picks
// the rest: a hot group gets its join code and category, a group of the user's gets times, member
// count and role. The fields of the other branch stay as CloudGroupInfo sets them up, so a role or
// ctime taken from a hot entry says nothing about the group.
CloudGroupInfo ReadGroupEntry(const XmlNode* e, bool hot) {
  CloudGroupInfo g;
  g.gid = ReadAttr(e, "gid");
  g.cqid = ReadAttr(e, "cqid");
  g.uname = ReadAttr(e, "uname");
  g.name = FullWidthName(ReadAttr(e, "name"));
  g.logo = ReadAttr(e, "logo");
  g.remark = ReadAttr(e, "remark");
  g.cid = cloudreq::GetAttrInt(e, "cid", 0);
  if (hot) {
    g.code = ReadAttr(e, "code");
    g.categoryId = cloudreq::GetAttrInt(e, "category_id", 0);
  } else {
    g.ctime = ParseServerTime(cloudreq::GetAttrStrA(e, "ctime", ""));
    g.mtime = ParseServerTime(cloudreq::GetAttrStrA(e, "mtime", ""));
    g.userCount = cloudreq::GetAttrInt(e, "user_count", 0);
    // The role goes through MapUserRole before it is stored, so code that reads g.role compares
    // with mapped values and not with the server's numbers. A missing attribute is mapped as 0.
    g.role = CCloudCmdGroup::MapUserRole(cloudreq::GetAttrInt(e, "user_role", 0));
    g.addGroupTime = cloudreq::GetAttrInt64(e, "add_group_time", 0);
  }
  return g;
}

}  // namespace

// Returns 1 when an answer is on its way, either the posted WM_GROUP_LIST_CURRENT or the server's
// reply, and 0 when there is no owner or the request could not be issued.
int CCloudCmdGroup::RequestGroupList(bool force) {
  if (!OwnerAlive()) return 0;
  if (!force && groupsLoaded_) {
    PostToOwner(WM_GROUP_LIST_CURRENT, 0, 0);
    return 1;
  }
  // Numbered, so that a reply that comes after a later one's cannot bring back an older list.
  const int number = ++listsAsked_;
  if (IssueCommand({.method = L"GroupInfo.getUserGroupList", .kind = kGroupList, .subKind = number}, TokenParams()) < 0)
    return 0;
  LogLine(L"[req] GroupInfo.getUserGroupList");
  return 1;
}

// Category 0 stands for no filter: cate_id is then left out of the request altogether instead of
// being sent as 0.
int CCloudCmdGroup::RequestHotGroups(int categoryId) {
  if (!OwnerAlive()) return 0;
  CSignRequest params = TokenParams();
  if (categoryId != 0) params.AddParamW(L"cate_id", std::to_wstring(categoryId).c_str());
  if (IssueCommand({.method = L"GroupInfo.getHotGroupsList", .kind = kHotGroups}, params) < 0) return 0;
  LogLine(L"[req] GroupInfo.getHotGroupsList");
  return 1;
}

// Joins one group. The two kinds let the reply code tell a lone join from a member of a batch,
// whose outcome belongs in joinResults_.
int CCloudCmdGroup::ApplyJoin(const std::wstring& gid, const std::wstring& code, bool batch) {
  if (!OwnerAlive()) return 0;
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  params.AddParamW(L"code", code.c_str());
  char* payload = GidCopy(gid);
  if (!payload) return 0;
  const int kind = batch ? kBatchJoin : kJoin;
  // The payload belongs to the command once IssueCommand accepts it. After a refusal it is still
  // ours and has to be freed here, with free because strdup made it.
  if (IssueCommand({.method = L"GroupInfo.applyJoin", .kind = kind, .payload = payload}, params) < 0) {
    free(payload);
    // A batch member that was not sent is answered now, so that the batch can still end.
    if (batch) {
      joinResults_[gid] = GROUP_ERR_NETWORK;
      // A value of -1 marks a join without an answer yet. With A and B both failing to send, A's
      // turn still finds B at -1 and posts nothing; B's turn finds no -1 and posts the end.
      if (std::none_of(joinResults_.begin(), joinResults_.end(), [](const auto& r) { return r.second == -1; }))
        PostToOwner(WM_GROUP_JOINS_DONE, 0, 0);
    }
    return 0;
  }
  LogLine(L"[req] GroupInfo.applyJoin");
  return 1;
}

// Returns 1 once the batch has been gone through, even if no request could be sent; the single
// outcomes are in joinResults_, keyed by gid.
int CCloudCmdGroup::JoinGroups(const std::vector<std::pair<std::wstring, std::wstring>>& groups) {
  if (groups.empty()) return 0;
  joinResults_.clear();
  // Every gid is marked as open before the first request goes out. With one loop for both steps, a
  // first join that fails to send would see no open entry and end the batch early.
  for (const auto& [gid, code] : groups) joinResults_[gid] = -1;
  for (const auto& [gid, code] : groups) ApplyJoin(gid, code, true);
  return 1;
}

// Both methods share the kind kLeave, so a reply tells leaving from disbanding by its method name
// and not by its kind.
int CCloudCmdGroup::LeaveGroup(const std::wstring& gid, bool disband) {
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  const wchar_t* method = disband ? L"GroupInfo.disbanded" : L"GroupInfo.memberQuit";
  if (IssueCommand({.method = method, .kind = kLeave}, params) < 0) return 0;
  LogLine(std::wstring(L"[req] ") + method + L" strGID " + gid);
  return 1;
}

int CCloudCmdGroup::KickMember(const std::wstring& gid, const std::wstring& memberId, const std::wstring& memberName,
                               bool clean) {
  // The record travels as the payload so that the reply can be matched to the member. The name is
  // kept there alone; the server gets the ids.
  auto* request = new GroupKickRequest{gid, memberId, memberName, clean ? 1 : 0, 0};
  CSignRequest params = TokenParams();
  params.AddParamW(L"gid", gid.c_str());
  params.AddParamW(L"mqid", memberId.c_str());
  params.AddParamW(L"option", clean ? L"clean" : L"");
  Issue issue{.method = L"GroupInfo.kickMember", .kind = kKickMember, .payload = request, .gid = &gid, .post = true};
  if (IssueCommand(issue, params) < 0) {
    delete request;
    return 0;
  }
  LogLine(L"[req] GroupInfo.kickMember " + gid + L":" + memberId);
  return 1;
}

// Replaces the group list from a reply. The old list is dropped after the parse has succeeded, so
// a failed reply leaves the groups, their counts and groupsLoaded_ as they were.
bool CCloudCmdGroup::ReadGroupList(CloudCmd& command) {
  const XmlNode* root = command.ParseResponse();
  const std::wstring method(command.Method().GetString());
  if (!root) {
    LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()) + L" 0 items");
    return false;
  }
  hotGroupTotal_ = cloudreq::GetAttrInt(root, "hot_group_num", 0);
  groups_.clear();
  updateCounts_.clear();
  for (const XmlNode* e = root->first_node("grouplist"); e; e = e->next_sibling("grouplist"))
    groups_.push_back(ReadGroupEntry(e, false));
  // Oldest group first. The sort is stable, so groups with equal times keep the server's order:
  // C(3), A(1), B(1) becomes A, B, C.
  std::stable_sort(groups_.begin(), groups_.end(), [](const CloudGroupInfo& a, const CloudGroupInfo& b) {
    return FileTimeValue(a.ctime) < FileTimeValue(b.ctime);
  });
  // Set for an empty list too: a user without groups counts as loaded, and an unforced
  // RequestGroupList then sends nothing.
  groupsLoaded_ = true;
  LogLine(L"[resp] " + method + L" ok " + std::to_wstring(groups_.size()) + L" items");
  return true;
}

// Works like ReadGroupList, but keeps the server's order. The public counts are cleared along with
// the list they were fetched for.
bool CCloudCmdGroup::ReadHotGroups(CloudCmd& command) {
  const XmlNode* root = command.ParseResponse();
  const std::wstring method(command.Method().GetString());
  if (!root) {
    LogLine(L"[resp] " + method + L" " + std::wstring(command.Error().Format().GetString()) + L" 0 items");
    return false;
  }
  hotGroups_.clear();
  publicCounts_.clear();
  for (const XmlNode* e = root->first_node("hot_group_list"); e; e = e->next_sibling("hot_group_list"))
    hotGroups_.push_back(ReadGroupEntry(e, true));
  LogLine(L"[resp] " + method + L" ok " + std::to_wstring(hotGroups_.size()) + L" items");
  return true;
}

}  // namespace skydesk
