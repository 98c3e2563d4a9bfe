// IAppFileServices: the application's file work that the main window and its views hand
// over (CTaveloApp implements it): deleting mirror items after the user's confirmation,
// opening a synced file or playing a cloud video, the copy of cloud items into a local folder with its progress
// window, and the offer to resume the copies a previous run left unfinished.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "win/windows.h"

struct FileCopyItem;

namespace desk {

class IAppFileServices {
 public:
  virtual ~IAppFileServices() = default;
  // 1 when at least one item was deleted or none failed; 0 when all failed (or no main window).
  virtual int DeleteLocalItems(const std::vector<std::wstring>& paths, bool ask, HWND owner) = 0;
  // 0 while transfers are paused (the user is told), else 1: the engine opens the file.
  virtual int OpenSyncedFile(const std::wstring& path, int mode, const std::wstring& target) = 0;
  virtual void CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& target,
                                const std::wstring& sourceFolder, uint64_t totalBytes, int itemCount, HWND owner) = 0;
  virtual void ResumePendingDownloads() = 0;
  // True when the path was one of the session's temporary files, which it then no longer
  // is (the caller deletes it).
  virtual bool TakeTempFile(const std::wstring& path) = 0;
  // A video of the cloud space with no copy here that the player can stream.
  virtual bool CanPlayCloudVideo(const std::wstring& path) = 0;
  // Asks the service for the video's play addresses; the answer comes to the main window
  // (WM_PLAY_URL_READY) and is played when it comes soon enough after LastPlayRequest.
  virtual void RequestVideoPlayUrl(const std::wstring& path) = 0;
  // The tick count of the last play request (0: none yet).
  virtual ULONGLONG LastPlayRequest() const = 0;
};

}  // namespace desk
