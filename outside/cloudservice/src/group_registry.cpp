// Shared groups' membership and the host rule of their clusters.
#include "group_registry.h"

#include <arpa/inet.h>

#include <ctime>

#include "spaces.h"

namespace cloudservice {

// Finds a group in the in-memory registry, checks that the request's host and account may use it,
// and runs changes to it under the registry's lock. The access checks share AccessLocked, which
// expects the lock to be held already; the functions around it take the lock themselves. Where a
// store write is needed too, the write is entered first and the lock taken inside it. The lock is
// a plain std::mutex, so a callback run under it must not call a function here that takes it
// again.
GroupRegistry& GroupsOf(Service& service) { return PerService<GroupRegistry>(service); }

void NoteGroupNodePlaced(Service& service, const std::string& gid, int64_t nid, const std::string& qid, bool file) {
  GroupRegistry& registry = GroupsOf(service);
  std::lock_guard<std::mutex> hold(registry.lock);
  auto it = registry.groups.find(gid);
  if (it == registry.groups.end()) return;
  // An empty qid records no owner and leaves an earlier one in place.
  if (!qid.empty()) it->second.owners[nid] = qid;
  // With members a, b and c, a file placed by a adds one to the counts of b and c; a missing count
  // starts at zero.
  if (file)
    for (const auto& [member, record] : it->second.members)
      if (member != qid) ++it->second.unseen[member];
}

std::string GroupTimeText(int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm parts{};
  // gmtime_r fills the local struct instead of a shared buffer, so several threads can format
  // times at once. 0 gives "1970-01-01 00:00:00".
  gmtime_r(&t, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

namespace {

// "1.2.3.4", "1.2.3.4:80", "[::1]" or "[::1]:80": a client that names the machine by its
// address reaches every cluster living there.
bool IsAddressHost(const std::string& hostHeader) {
  std::string host = hostHeader;
  if (!host.empty() && host.front() == '[') {
    const size_t close = host.find(']');
    if (close == std::string::npos) return false;
    host = host.substr(1, close - 1);
  } else if (host.find(':') == host.rfind(':')) {
    // A single colon starts a port, and with no colon substr keeps the whole text. Several colons
    // without brackets can only be a bare IPv6 address, which stays whole.
    host = host.substr(0, host.find(':'));
  }
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), address) == 1 || inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace

bool HostServesCluster(const std::string& hostHeader, int cid) {
  if (cid == 0 || IsAddressHost(hostHeader)) return true;
  // "grp3.example:8080" -> "grp3"; the label must end with the number and not with a longer one.
  std::string label = hostHeader.substr(0, hostHeader.find_first_of(".:"));
  const std::string number = std::to_string(cid);
  // For cid 3, "grp3" passes, while "grp13" gets this far and is refused below for the digit
  // before the 3. A label of just "3" is refused here, so there is a character to read before the
  // number.
  if (label.size() <= number.size() || label.compare(label.size() - number.size(), number.size(), number) != 0)
    return false;
  const char before = label[label.size() - number.size() - 1];
  return before < '0' || before > '9';
}

std::optional<GroupAccess> CheckGroupAccess(Service& service, const Request& r, Reply* refused) {
  return CheckGroupAccess(service, r, r.Param("gid"), refused);
}

namespace {

// CheckGroupAccess's checks, the registry's lock held: the group's record and the caller's
// member entry, or none with the refusal.
std::pair<GroupRecord*, const GroupMember*> AccessLocked(GroupRegistry& registry, const Request& r,
                                                         const std::string& gid, Reply* refused) {
  auto it = registry.groups.find(gid);
  if (it == registry.groups.end()) {
    *refused = Reply::Error(kErrGroupMissing, "group not found");
    return {nullptr, nullptr};
  }
  if (!HostServesCluster(r.host, it->second.cid)) {
    *refused = Reply::Error(kErrGroupNoAccess, "group lives on another cluster");
    return {nullptr, nullptr};
  }
  // A request without an account is looked up under the empty qid.
  auto member = it->second.members.find(r.account ? r.account->qid : std::string());
  if (member == it->second.members.end()) {
    *refused = Reply::Error(kErrGroupNotMember, "not a member");
    return {nullptr, nullptr};
  }
  // Both pointers lead into the registry's maps, so they may be used only while the caller still
  // holds the lock.
  return {&it->second, &member->second};
}

}  // namespace

std::optional<GroupAccess> CheckGroupAccess(Service& service, const Request& r, const std::string& gid,
                                            Reply* refused) {
  GroupRegistry& registry = GroupsOf(service);
  std::lock_guard<std::mutex> hold(registry.lock);
  auto [group, member] = AccessLocked(registry, r, gid, refused);
  if (!group) return std::nullopt;
  return GroupAccess{*group, member->role};
}

Reply ChangeGroups(Service& service, const std::function<Reply(GroupRegistry&)>& change) {
  return InOneWrite(service.store(), [&] {
    GroupRegistry& registry = GroupsOf(service);
    std::lock_guard<std::mutex> hold(registry.lock);
    return change(registry);
  });
}

Reply ChangeOwnGroupRecord(Service& service, Request& r, const std::string& gid,
                           const std::function<Reply(GroupRecord& group)>& change) {
  // The hold point comes before the lock, so time spent there does not keep other requests out of
  // the registry.
  service.holds().At(r.method);
  GroupRegistry& registry = GroupsOf(service);
  std::lock_guard<std::mutex> hold(registry.lock);
  Reply refused;
  auto [group, member] = AccessLocked(registry, r, gid, &refused);
  return group ? change(*group) : refused;
}

std::optional<GroupCall> OpenGroupCall(Service& service, const Request& r, Reply* refused) {
  auto access = CheckGroupAccess(service, r, refused);
  if (!access) return std::nullopt;
  // The registry's lock was released when CheckGroupAccess returned, so the space is looked up
  // without it.
  auto space = GroupSpace(service, access->group.gid);
  if (!space) {
    *refused = Reply::Error(kErrBadParam, "no group space");
    return std::nullopt;
  }
  return GroupCall{std::move(*access), *space};
}

Reply InGroupWrite(Service& service, Request& r, const std::function<Reply(const GroupCall& call)>& body) {
  Reply refused;
  auto call = OpenGroupCall(service, r, &refused);
  if (!call) return refused;
  service.holds().At(r.method);
  return InOneWrite(service.store(), [&]() -> Reply {
    // The membership may have changed since the first check. Only the access part is replaced; the
    // space found before the write is kept.
    auto access = CheckGroupAccess(service, r, &refused);
    if (!access) return refused;
    call->access = std::move(*access);
    // The registry's lock is free again here, so body may call NoteGroupNodePlaced, which takes
    // it.
    return body(*call);
  });
}

}  // namespace cloudservice
