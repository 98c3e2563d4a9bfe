// "intf/checkMobile": the mobile-device check. The query's "para" is the client's plain text
// ("os=3&bit=1&id=VID_PID&is_lite=1") AES-128-CBC encrypted with the check's key and IV
// (settings), Base64, URL-escaped. The answer is "-1" for a device model the table marks as
// no phone and "1" for any other; a "para" that does not decrypt or names no id is answered
// 400. Tests set the table and read back the ids asked for through the admin endpoints
// "POST /admin/mobile_device" (id, answer) and "GET /admin/mobile_checks" (one id a line).
#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "admin_check.h"

namespace cloudservice {

class MobileDeviceCheck {
 public:
  MobileDeviceCheck(std::string key, std::string iv) : key_(std::move(key)), iv_(std::move(iv)) {}
  // The status and body for the request's query text.
  std::pair<int, std::string> Answer(const std::string& query);
  void Set(const std::string& id, const std::string& answer);
  std::vector<std::string> Asked();
  // The plain text of a parameter, empty when it does not decrypt.
  std::string Decrypt(const std::string& para) const;

 private:
  std::string key_, iv_;
  std::mutex lock_;
  std::map<std::string, std::string> answers_;
  std::vector<std::string> asked_;
};

void RegisterMobileCheckAdmin(httplib::Server& http, MobileDeviceCheck& check, AdminCheck adminAllowed);

}  // namespace cloudservice
