/*
 * Guards one map of contents and one bounded list of requested names with a single mutex, and
 * hands both out as copies, so a caller goes on reading its result while another thread replaces
 * or removes the file.
 */
#include "update_files.h"

namespace cloudservice {

std::optional<std::string> UpdateFiles::Get(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  auto it = files_.find(name);
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool UpdateFiles::IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

bool UpdateFiles::Put(const std::string& name, std::string content) {
  // The check reads no shared state, so a refused name costs no lock and leaves an earlier file as
  // it was.
  if (!IsPlainName(name)) return false;
  std::lock_guard<std::mutex> hold(lock_);
  files_[name] = std::move(content);
  return true;
}

void UpdateFiles::Remove(const std::string& name) {
  std::lock_guard<std::mutex> hold(lock_);
  files_.erase(name);
}

void UpdateFiles::NoteAsked(std::string name) {
  for (char& c : name)
    if (c == '\r' || c == '\n') c = ' ';
  std::lock_guard<std::mutex> hold(lock_);
  asked_.push_back(std::move(name));
  // One name is added per call, so dropping one is enough: the 1001st push leaves the newest 1000.
  if (asked_.size() > kAskedKept) asked_.pop_front();
}

std::vector<std::string> UpdateFiles::Asked() {
  std::lock_guard<std::mutex> hold(lock_);
  return std::vector<std::string>(asked_.begin(), asked_.end());
}

}  // namespace cloudservice
