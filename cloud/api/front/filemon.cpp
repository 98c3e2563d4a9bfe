/*
 * Runs one folder watch with this object as its handler, and keeps a path prefix whose contents
 * are to be ignored.
 */
#include "front/filemon.h"

#include <cstring>

#include "engine/thread.h"

namespace skyapi {

void FilemonWatcher::OnThreadStart() { engine::NameCurrentThread("Api.Monitor"); }

FilemonProc::FilemonProc() { std::memset(ignored_, 0, sizeof ignored_); }

// The watcher was given a pointer to this object, so the watches end first.
FilemonProc::~FilemonProc() { StopMonitor(); }

void FilemonProc::SetIgnoredPrefix(const std::wstring& prefix) {
  const size_t n = prefix.size() < 2047 ? prefix.size() : 2047;
  std::memset(ignored_, 0, sizeof ignored_);
  std::memcpy(ignored_, prefix.data(), n * sizeof(wchar_t));
  ignoredLength_ = static_cast<uint32_t>(n);
}

bool FilemonProc::IsIgnoredPath(const std::wstring& path) const {
  // The prefix ends in a slash when StartMonitor set it, so "/s/.c/" does not match "/s/.c2/x".
  return ignoredLength_ && path.compare(0, ignoredLength_, ignored_, ignoredLength_) == 0;
}

DWORD FilemonProc::StartMonitor(std::wstring root, std::wstring cacheFolder) {
  if (root.empty() || root.back() != L'/') root += L'/';
  if (cacheFolder.empty() || cacheFolder.back() != L'/') cacheFolder += L'/';
  SetIgnoredPrefix(cacheFolder);
  const CString folder(root.c_str());
  // A repeated start replaces the watch on the same root.
  if (watcher_.IsWatchingDirectory(folder)) watcher_.UnwatchDirectory(folder);
  return watcher_.WatchDirectory(0, folder, kFilter, this, true);
}

bool FilemonProc::StopMonitor() { return watcher_.UnwatchAllDirectories(); }

}  // namespace skyapi
