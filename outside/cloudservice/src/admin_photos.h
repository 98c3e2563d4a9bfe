// Admin endpoint that fills an account's all-photos space for tests: "POST /admin/allphoto"
// (qid, count) adds that many pictures ("IMG_<n>.JPG", distinct hashes, add times rising),
// each a change of the space like an upload.
#pragma once
#include "admin_check.h"

namespace cloudservice {

class Service;

void RegisterPhotoAdmin(Service& service, httplib::Server& http, AdminCheck adminAllowed);

}  // namespace cloudservice
