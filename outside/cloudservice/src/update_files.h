// "/Vexacloud/<name>": the update host's files (the clients' version files and packages),
// kept in memory. Tests publish them through "POST /admin/update_file" (name, content; the
// content as a form field or a multipart part) and take one away with an empty "remove=1".
// A name that is not plain (a slash, "..") is refused (errno 1000); an unknown one answers 404.
// The fault switch's method for a file is "update/<name>". Every request's name is kept in
// the order the requests came (the last kAskedKept), faulted and unknown ones too, so that a
// test can tell what a client has asked for and what it has not asked for yet.
#pragma once
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace cloudservice {

class UpdateFiles {
 public:
  static constexpr size_t kAskedKept = 1000;
  // The content, or nothing for an unknown name.
  std::optional<std::string> Get(const std::string& name);
  // False for a name that is not plain.
  bool Put(const std::string& name, std::string content);
  void Remove(const std::string& name);
  static bool IsPlainName(const std::string& name);
  // A request for `name` came (before its fault or its answer); line breaks become spaces.
  void NoteAsked(std::string name);
  // The names asked for, oldest first.
  std::vector<std::string> Asked();

 private:
  std::mutex lock_;
  std::map<std::string, std::string> files_;
  std::deque<std::string> asked_;
};

}  // namespace cloudservice
