// Admin endpoints of the shared groups, for tests and tools (header "X-Admin-Token"):
//   POST /admin/group         gid, name, creator (qid), code, remark, logo, cid, category_id,
//                             hot (1: listed among the hot groups), ctime ("YYYY-MM-DD hh:mm:ss")
//   POST /admin/group_member  gid, qid, role (1 creator, 10 manager, 5 member)
//   POST /admin/group_file    gid, path ("/a/b.txt"; missing folders are made), owner (qid),
//                             content (the file's bytes), as a form or as multipart parts;
//                             a path ending in "/" makes a folder;
//                             every other member counts one more unseen file
//   POST /admin/group_logo    gid, content (multipart: the picture): the group's logo becomes
//                             the signed address of the stored picture at 256_256
//   POST /admin/config        ad_url, ad_desc: the advertisement of Sys.getConfig;
//                             ui_version: the client version it offers
#pragma once
#include "admin_check.h"
#include "service.h"

namespace cloudservice {

void RegisterGroupAdmin(Service& service, httplib::Server& http, AdminCheck adminAllowed);

// Places a file (or, for a path ending in "/", a folder) in the group's space, making the
// missing folders; records `owner` as its owner. The node id, or 0 with `err` set.
int64_t PutGroupNode(Service& service, const std::string& gid, const std::string& path, const std::string& owner,
                     const std::string& content, int* err);
// The same in the group's space found already: for a command inside its write, where the space
// may not be looked up (see InOneWrite).
int64_t PutGroupNode(Service& service, const Account& space, const std::string& gid, const std::string& path,
                     const std::string& owner, const std::string& content, int* err);

// The advertisement Sys.getConfig hands out (commands_config.cpp).
void SetClientConfig(Service& service, const std::string& adUrl, const std::string& adDesc,
                     const std::string& uiVersion);

}  // namespace cloudservice
