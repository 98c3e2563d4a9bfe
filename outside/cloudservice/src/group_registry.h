// Shared groups' membership, kept in memory like the sessions: each group's record, its
// members with their roles, the owner of each file placed in it, and which groups are hot.
// The group families (commands_group_info.cpp, commands_group_file.cpp) read and change it;
// tests make groups through the admin endpoint "/admin/group" (admin_groups.cpp).
//
// Roles as the group list reports them: 1 the creator, 10 a manager, 5 a plain member.
// Clusters: a group with a cid other than 0 lives on the numbered group host, whose first
// host label ends with the cid ("grp3.example" for cid 3); its commands are refused on any
// other host.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "service.h"

namespace cloudservice {

// Group error numbers of the group API.
enum GroupErrno : int {
  kErrGroupSourceMissing = 10108,
  kErrGroupNameExists = 10109,
  kErrGroupNoRight = 10122,
  kErrGroupMissing = 10202,
  kErrGroupNoAccess = 10210,
  kErrGroupNotAllowed = 10217,
  kErrGroupAlreadyMember = 10224,
  kErrGroupNotMember = 10228,
  kErrGroupBadCode = 10230,
  kErrGroupNotCreator = 10232,
  kErrGroupKickSelf = 10234,
  kErrGroupCreatorQuits = 10235,
  kErrGroupSignedToday = 27002,
};

// The space a sign-in adds to the group.
constexpr int64_t kSignInBonus = 100 * 1024 * 1024;

enum GroupRole : int { kRoleCreator = 1, kRoleMember = 5, kRoleManager = 10 };

struct GroupMember {
  int role = kRoleMember;
  int64_t joined = 0;  // seconds since 1970
};

struct GroupRecord {
  std::string gid, name, code, remark, logo, cqid, uname;
  std::string ctime, mtime;  // "YYYY-MM-DD hh:mm:ss"
  int cid = 0;
  int categoryId = 0;
  bool hot = false;
  std::map<std::string, GroupMember> members;  // by qid
  std::map<int64_t, std::string> owners;       // node id in the group's space -> qid
  std::map<std::string, int> unseen;           // qid -> files added by others since last cleared
  std::map<std::string, std::string> signedIn; // qid -> day of the last sign-in ("YYYY-MM-DD")
};

// Members and roles change only inside a write of the store (ChangeGroups), and every group
// command that writes checks them again inside its own write (InGroupWrite): the store's writes
// run one after another, so a write sees a member removed, a role taken or a group disbanded
// either wholly before it (refused, nothing written) or after it (written). The lock is never
// held while waiting for the store's writer, so that a write may take it.
class GroupRegistry {
 public:
  std::mutex lock;
  std::map<std::string, GroupRecord> groups;  // by gid
};

GroupRegistry& GroupsOf(Service& service);

// Changes the groups' records (groups made or disbanded, members and their roles) inside one
// write of the store, under the registry's lock.
Reply ChangeGroups(Service& service, const std::function<Reply(GroupRegistry&)>& change);

// A node `qid` placed in the group's space: it is theirs, and a file is one more update unseen
// by every other member. `qid` may be empty (a node of nobody).
void NoteGroupNodePlaced(Service& service, const std::string& gid, int64_t nid, const std::string& qid, bool file);

// "YYYY-MM-DD hh:mm:ss" of a time in seconds (UTC).
std::string GroupTimeText(int64_t seconds);

// The checks every command on one group's files or members makes: the group exists, the
// request came to its cluster's host and the caller is a member. On success the group's
// record (copied under the lock) and the caller's role; otherwise the error reply.
struct GroupAccess {
  GroupRecord group;
  int role = 0;
};
std::optional<GroupAccess> CheckGroupAccess(Service& service, const Request& r, Reply* refused);
// The same for a group named otherwise than by "gid".
std::optional<GroupAccess> CheckGroupAccess(Service& service, const Request& r, const std::string& gid,
                                            Reply* refused);

// CheckGroupAccess and the group's space.
struct GroupCall {
  GroupAccess access;
  Account space;
};
std::optional<GroupCall> OpenGroupCall(Service& service, const Request& r, Reply* refused);
// A command handler that runs `body (request, call)` once OpenGroupCall allows it.
template <typename F>
std::function<Reply(Request&)> WithGroupCall(Service& service, F body) {
  return [&service, body](Request& r) {
    Reply refused;
    auto call = OpenGroupCall(service, r, &refused);
    if (!call) return refused;
    return body(r, *call);
  };
}

// A group command that writes: OpenGroupCall refuses outsiders at once and finds the space
// (outside the write, as a space is made under the spaces' lock), then the request's hold point
// (HoldPoints), then the same checks again and `body` in one write of the store (InOneWrite),
// `call` holding the group's record and the caller's role as that write sees them.
Reply InGroupWrite(Service& service, Request& r, const std::function<Reply(const GroupCall& call)>& body);
template <typename F>
std::function<Reply(Request&)> WithGroupWrite(Service& service, F body) {
  return [&service, body](Request& r) {
    return InGroupWrite(service, r, [&](const GroupCall& call) { return body(r, call); });
  };
}

// A change of the caller's own part of a group's record that lives in memory alone (sign-ins,
// unseen counts): after the request's hold point, CheckGroupAccess's checks and `change` under
// one hold of the registry's lock.
Reply ChangeOwnGroupRecord(Service& service, Request& r, const std::string& gid,
                           const std::function<Reply(GroupRecord& group)>& change);

// True when the request's Host header names the cluster of `cid` (every host for cid 0).
bool HostServesCluster(const std::string& hostHeader, int cid);

}  // namespace cloudservice
