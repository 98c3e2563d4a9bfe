// The page of a file's earlier versions ("时光机"), which the sign-in jump opens for the key
// "fhistory&nid=<nid>&": the file as it is now and every content an upload replaced, newest
// first, each with a download address.
//
//   GET /fhistory/<nid>/<version>?ticket=T   the content; version 0 is the file as it is now,
//                                            another the number the page gives an earlier one
//
// The ticket comes with the page (30 minutes, for the file of the page only), so that the
// browser needs no sign-in of its own.
#pragma once

#include <cstdint>
#include <string>

#include "service.h"

namespace cloudservice {

// The page of the node `nid` of the account; 404 for a node that is not a present file of it.
Reply FileHistoryPageReply(Service& service, const Account& account, int64_t nid);

// One version of the file the ticket was given for; 403 for an unknown or expired ticket or
// another file, 404 for a version the file does not have.
Reply FileVersionReply(Service& service, const std::string& ticket, int64_t nid, int64_t version);

}  // namespace cloudservice
