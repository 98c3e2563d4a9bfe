// "/Vexacloud/<name>": the update host's files (the clients' version files and packages),
// kept in memory. Tests publish them through "POST /admin/update_file" (name, content; the
// content as a form field or a multipart part) and take one away with an empty "remove=1".
// A name that is not plain (a slash, "..") is refused (errno 1000); an unknown one answers 404.
// The fault switch's method for a file is "update/<name>".
#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace cloudservice {

class UpdateFiles {
 public:
  // The content, or nothing for an unknown name.
  std::optional<std::string> Get(const std::string& name);
  // False for a name that is not plain.
  bool Put(const std::string& name, std::string content);
  void Remove(const std::string& name);
  static bool IsPlainName(const std::string& name);

 private:
  std::mutex lock_;
  std::map<std::string, std::string> files_;
};

}  // namespace cloudservice
