// How the admin endpoints read their fields (see admin_check.h).
#include "admin_check.h"

#include <httplib.h>

namespace cloudservice {

std::string FieldOf(const httplib::Request& req, const char* name) {
  return req.has_file(name) ? req.get_file_value(name).content : req.get_param_value(name);
}

}  // namespace cloudservice
