// Spaces besides an account's own tree: shared groups, each named by its "gid", and every
// account's safe box, opened by a safe key. A space is an account of the store that nobody
// signs in to; members reach it only through the group and safe-box commands. Every
// signed-in account may use any group; a safe box belongs to its owner, and each of its
// requests must carry the key that opened it.
//
// Transfers into a space keep the member's own upload ticket and download ticket (the block
// commands run under the member's session), and the file is placed in the space.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "service.h"

namespace cloudservice {

// One object of a kind per service, made on first use (state a family keeps in memory).
template <typename T>
T& PerService(Service& service) {
  static std::mutex lock;
  static std::map<Service*, std::unique_ptr<T>> all;
  std::lock_guard<std::mutex> hold(lock);
  auto& slot = all[&service];
  if (!slot) slot = std::make_unique<T>();
  return *slot;
}

// The group's space, made on first use; none for an empty or unusable gid.
std::optional<Account> GroupSpace(Service& service, const std::string& gid);
// Opens the owner's safe box: the first key sets it, later keys must match it.
bool OpenSafeBox(Service& service, const Account& owner, const std::string& key);
// The owner's safe box when `key` opens it; otherwise none and the error number.
std::optional<Account> SafeBoxSpace(Service& service, const Account& owner, const std::string& key, int* err);

// The space an upload ticket was issued for by SpaceAddr.
std::optional<Account> TicketSpace(Service& service, const std::string& tk);
// The owner's safe box, made on first use (the Authority and SFile families).
std::optional<Account> SafeBoxOf(Service& service, const Account& owner);
// The owner's safe box once it was opened, whatever the key.
std::optional<Account> OwnSafeBox(Service& service, const Account& owner);

// What a space's owner asks of a file's placement there, both run in the placement's write:
// `allowed`, when set, may refuse it with its reply (a group member removed since the request
// was let in), and `placed` is told the node id of the file placed.
struct SpacePlacement {
  std::function<std::optional<Reply>()> allowed{};
  std::function<void(int64_t)> placed{};
};

// Upload address of a file in a space (path and fields from the request; "fsum" signed over
// the member's qid and `path`). With content the service holds, the file is placed at once.
Reply SpaceAddr(Service& service, Request& r, const Account& space, const std::string& path,
                const SpacePlacement& how = {});
// Places the file of the member's upload ticket "tk" in the space it was issued for.
Reply SpaceAddFile(Service& service, Request& r, const Account& space, const SpacePlacement& how = {});
// Download information of a file of the space, with a download ticket for the member (an
// account's own files: the space is the account itself).
Reply SpaceDownloadInfo(Service& service, const Request& r, const Account& space, const Node& node);

// A free name in the folder: "a.txt" -> "a (1).txt", "dir" -> "dir (1)".
std::string FreeName(Store& store, int64_t account, int64_t parent, const std::string& name);
// Copies `source` of one account under `parent` of another. `replace`: an existing file of
// that name is replaced and an existing folder merged; else the copy takes a free name.
// `placed` is told every node made.
void CopyAcross(Store& store, int64_t from, const Node& source, int64_t to, int64_t parent, bool replace,
                const std::function<void(int64_t)>& placed);

// From the upload and download families.
bool UploadContentHeld(Store& store, const std::string& fhash, int64_t size);
// `nid`, when given, receives the placed file's node id.
bool PlaceUploadedFile(Store& store, const Account& account, const UploadTicket& ticket, bool createDirs, int64_t* ver,
                       int* err, int64_t* nid = nullptr);
std::string MakeDownloadTicket(Service& service, int64_t account, const std::string& fhash);

}  // namespace cloudservice
