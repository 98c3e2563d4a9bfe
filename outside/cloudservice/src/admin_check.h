// What the admin endpoints registered outside the server's own routes are handed: the
// server's check of the "X-Admin-Token" header (false, with the 404 answer set, when it fails).
#pragma once
#include <functional>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace cloudservice {

using AdminCheck = std::function<bool(const httplib::Request&, httplib::Response&)>;

}  // namespace cloudservice
