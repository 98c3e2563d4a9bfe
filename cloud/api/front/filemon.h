// The watch handler of the sync folder: the foundation's folder watcher over the whole
// root, with everything below the hidden cache folder ignored.
#pragma once
#include <string>

#include "foundation/dir_watcher.h"

namespace skyapi {

class FilemonWatcher : public CDirectoryChangeWatcher {
 protected:
  void OnThreadStart() override;
};

class FilemonProc : public CDirectoryChangeHandler {
 public:
  static constexpr DWORD kFilter = 0x5B;

  FilemonProc();
  ~FilemonProc() override;

  DWORD StartMonitor(std::wstring root, std::wstring cacheFolder);
  bool StopMonitor();
  void SetIgnoredPrefix(const std::wstring& prefix);
  bool IsIgnoredPath(const std::wstring& path) const;
  bool Watching(const std::wstring& root) { return watcher_.IsWatchingDirectory(CString(root.c_str())); }

 private:
  FilemonWatcher watcher_;
  wchar_t ignored_[2048];
  uint32_t ignoredLength_ = 0;
};

}  // namespace skyapi
