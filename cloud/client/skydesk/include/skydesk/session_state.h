// Small pieces of per-session state the main window, the views and the settings read: the
// daily hour windows of automatic backup and sync, the current view and folder order, the
// first-login date, the offered version and the album switch.
#pragma once
#include <mutex>
#include <string>

#include "foundation/ui_config.h"
#include "win/time.h"

namespace desk {

// Whether hour (0..23) lies in the daily window [begin, end); a window with begin after end
// runs over midnight.
bool IsHourInWindow(int begin, int end, int hour);
// Whole days from a "YYYYMMDD" date (its first 8 characters) to today; 0 for anything else.
int DaysSince(const std::wstring& date, const SYSTEMTIME& today);

class CSessionState {
 public:
  explicit CSessionState(CUIConfig& config) : config_(config) {}
  // The session start: the hour windows are read again.
  void Reset();

  // Hour windows (uiconfig AutoBackupBeginHour/EndHour, AutoSyncBeginHour/EndHour, read
  // once per session; a pair that is not valid answers false and is read again).
  bool IsInAutoBackupHours(int hour);
  bool IsInAutoSyncHours(int hour);
  // False (nothing changes) unless both lie in 0..24 and differ.
  bool SetAutoBackupHours(int begin, int end);
  bool SetAutoSyncHours(int begin, int end);

  void SetCurrentViewId(int id);
  int GetCurrentViewId();
  // The sort of the folder (the key is its display path): "column,1" for ascending.
  void GetFolderOrder(const std::wstring& folder, int& column, bool& ascending);
  void SetFolderOrder(const std::wstring& folder, int column, bool ascending);

  // Stores today when FirstLoginDate is not a date; the days since it.
  void EnsureFirstLoginDate(const SYSTEMTIME& today);
  int GetDaysSinceFirstLogin(const SYSTEMTIME& today);

  // The version the service's configuration offers, compared once with the program's.
  void SetOfferedVersion(const std::wstring& version) { offeredVersion_ = version; }
  bool IsNewerVersionOffered(const std::wstring& ownVersion);
  // [switch] Vexaablum=1 of the INI file turns the albums on.
  void ReadAlbumSwitch(const std::wstring& iniPath);
  bool IsAlbumSwitchOn() const { return albumSwitch_; }

 private:
  bool InHours(const wchar_t* beginKey, const wchar_t* endKey, int& begin, int& end, int hour);

  CUIConfig& config_;
  int backupBegin_ = -1, backupEnd_ = -1, syncBegin_ = -1, syncEnd_ = -1;
  std::mutex viewLock_;
  int currentViewId_ = 1;
  std::wstring offeredVersion_;
  int newerVersion_ = -1;  // -1 not compared yet
  bool albumSwitch_ = false;
};

// Whether the path is in the automatic backup's folder ("我的自动备份文件夹").
bool IsAutoBackupFolderPath(const std::wstring& path);

}  // namespace desk
