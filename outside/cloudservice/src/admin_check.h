// What the admin endpoints registered outside the server's own routes are handed: the
// server's check of the "X-Admin-Token" header (false, with the 404 answer set, when it fails),
// and how they read their fields.
#pragma once
#include <functional>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace cloudservice {

using AdminCheck = std::function<bool(const httplib::Request&, httplib::Response&)>;

// A field sent as a form field or as a multipart part (a form body is limited to a few KiB).
std::string FieldOf(const httplib::Request& req, const char* name);

}  // namespace cloudservice
