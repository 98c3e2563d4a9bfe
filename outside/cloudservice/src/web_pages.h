// The web pages the clients open in the browser through the sign-in jump
// ("/intf.php?method=User.loginJump": the client's signed identity pairs, its login token
// after them, the signature, and "dest_addr", the page's key), and the safe box's enabling
// form one of them leads to. The browser may post the pairs after "method" as a form
// (application/x-www-form-urlencoded) to "/intf.php?method=User.loginJump" instead: they are
// taken after the address's own.
//
//   dest_addr "sfile"      the safe box: a form that enables it with a password (twice), or
//                          word that it is enabled already
//   POST /safebox/enable   ticket (one-time, from the form, 30 minutes), pass, pass2
//   dest_addr "fhistory&nid=<nid>&"
//                          the file's earlier versions (file_versions.h)
//
// Any other key answers a page that says the service has no such page (404); a bad signature
// or a token that is not the signed account's answers 403.
#pragma once

#include <string>

#include "service.h"

namespace cloudservice {

Reply LoginJumpReply(Service& service, const ParamList& query);
Reply EnableSafeBoxFormReply(Service& service, const std::string& ticket, const std::string& pass,
                             const std::string& pass2);

}  // namespace cloudservice
