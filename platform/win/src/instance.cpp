#include "win/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "win/folders.h"
#include "win/text.h"

namespace win {

namespace {
// File name for an instance name: the scope prefix dropped, '/' and '%' escaped so that
// every name gives its own file inside the folder.
std::string LockName(std::wstring name) {
  for (const wchar_t* prefix : {L"Global\\", L"Local\\"}) {
    std::wstring p(prefix);
    if (name.compare(0, p.size(), p) == 0) {
      name.erase(0, p.size());
      break;
    }
  }
  std::string out;
  char esc[4];
  for (unsigned char c : WideToUtf8(name)) {
    if (c == '/' || c == '%' || c < 0x20 || (out.empty() && c == '.')) {
      std::snprintf(esc, sizeof(esc), "%%%02X", c);
      out += esc;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? std::string("%00") : out;
}
}  // namespace

SingleInstance::SingleInstance(const std::wstring& name) {
  first_ = true;
  std::string runtime = WideToUtf8(RuntimeDir());
  if (runtime.empty()) return;
  std::string dir = runtime + "/instance";
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
  fd_ = ::open((dir + "/" + LockName(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    first_ = errno != EWOULDBLOCK;  // held by another instance, or locking not possible here
    ::close(fd_);
    fd_ = -1;
    return;
  }
}

SingleInstance::~SingleInstance() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace win
