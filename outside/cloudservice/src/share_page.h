// The page a share link names ("/s/<code>"): the shared file, or the files of the shared
// folder, each with a download address; a share with an access code asks for it first.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "service.h"

namespace cloudservice {

// What a share link gives: whose items, which, and its access code ("" for none).
struct SharedLink {
  int64_t account = 0;
  std::vector<int64_t> nids;
  std::string accessCode;
};

// A small HTML page: the title as its heading, then `body` (markup, escaped by the caller).
Reply HtmlPage(int status, const std::string& title, const std::string& body);
// `bytes` as a download saved under `name`.
Reply AttachmentReply(const std::string& name, std::string bytes);

// The share of a link code, or none (commands_share.cpp keeps the shares).
std::optional<SharedLink> FindSharedLink(Service& service, const std::string& code);

// The HTML page of the link `code`; `typedCode` is the access code the visitor gave ("pwd").
// 404 for an unknown link, 403 for a wrong code.
Reply SharePageReply(Service& service, const std::string& code, const std::string& typedCode);

// The bytes of the item `nid` of the link `code`, as an attachment; 404 for an item the
// link does not give, 403 without the right access code.
Reply SharedFileReply(Service& service, const std::string& code, int64_t nid, const std::string& typedCode);

}  // namespace cloudservice
