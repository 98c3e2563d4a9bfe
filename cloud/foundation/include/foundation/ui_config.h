// The store of user-interface settings: one INI file ("uiconfig.ini", section "setting")
// for all accounts of the user and one per account, the icon size and sort order
// remembered per cloud folder, and three transfer settings kept by the cloud engine.
// Every getter reads the file anew and every setter writes at once.
#pragma once
#include <cstdint>
#include <functional>
#include <map>

#include "mfc/cstring.h"
#include "win/sync.h"
#include "win/types.h"

// One critical section, locked through a scoped guard.
class mutex {
 public:
  mutex() { InitializeCriticalSection(&m_section); }
  virtual ~mutex() { DeleteCriticalSection(&m_section); }
  mutex(const mutex&) = delete;
  mutex& operator=(const mutex&) = delete;
  CRITICAL_SECTION* Section() { return &m_section; }

 private:
  CRITICAL_SECTION m_section;
};

class CMutexScope {
 public:
  explicit CMutexScope(mutex& m) : m_section(m.Section()) { EnterCriticalSection(m_section); }
  ~CMutexScope() { LeaveCriticalSection(m_section); }
  CMutexScope(const CMutexScope&) = delete;
  CMutexScope& operator=(const CMutexScope&) = delete;

 private:
  CRITICAL_SECTION* m_section;
};

// A map from cloud folder to a setting text, written to its file whole on every change.
// File: UTF-16LE with FF FE, one "value<TAB>folder key" line per stored entry, CR LF.
class FolderSettingStore {
 public:
  enum Mode { kInheritStored = 1, kDefaultsOnly = 2 };

  // Always 1; a missing or unreadable file leaves the stored map empty.
  int Load(const CString& path, int mode, const std::map<CString, CString>& defaults);
  // The folder's own value (found = 1), else the nearest ancestor's: of the stored values
  // and then the defaults (mode 1) or of the defaults only (mode 2).
  CString Get(const CString& folder, int* found);
  void Set(const CString& folder, const CString& value);
  int Save();

  // The value of the longest key that is the folder or one of its ancestors; "" for none.
  static CString FindNearest(const CString& folder, const std::map<CString, CString>& map);
  // Lower case, "/" as "\", doubled "\" folded once, and "\" at both ends.
  static void NormalizeKey(CString& text);

 private:
  int m_mode = kInheritStored;
  CString m_path;
  std::map<CString, CString> m_defaults;
  std::map<CString, CString> m_stored;
  mutex m_lock;
};

class CUIConfig {
 public:
  // Creates the global file when it is missing (byte-order mark only).
  CUIConfig();
  ~CUIConfig() = default;
  CUIConfig(const CUIConfig&) = delete;
  CUIConfig& operator=(const CUIConfig&) = delete;

  // Makes the account current: its folder (created when missing), its file and its maps.
  void SetUser(const CString& accountName);
  CString GetUserFolder() const { return m_userFolder; }
  CString GetGlobalFile() const { return m_globalFile; }
  CString GetUserFile() const { return m_userFile; }

  // The install channel whose edition has the green theme (theme 2) as default.
  static void SetGreenThemeChannel(const CString& channel);
  // Reads the desktop work area for the window rectangles; none installed: not readable.
  static void SetWorkAreaReader(std::function<bool(RECT&)> reader);

  // ---- generic access, section "setting" ----
  CString GetString(const wchar_t* key, const wchar_t* defaultValue = L"");
  int GetInt(const wchar_t* key, int defaultValue = 0);
  BOOL SetString(const wchar_t* key, const wchar_t* value);
  BOOL SetInt(const wchar_t* key, int value);
  CString GetUserString(const wchar_t* key, const wchar_t* defaultValue = L"");
  int GetUserInt(const wchar_t* key, int defaultValue = 0);
  BOOL SetUserString(const wchar_t* key, const wchar_t* value);
  BOOL SetUserInt(const wchar_t* key, int value);

  // ---- global file ----
  CString GetLastAccount() { return GetString(L"LastAccount"); }
  void SetLastAccount(const CString& v) { SetString(L"LastAccount", v); }
  void SetLastCookie() { SetString(L"LastCookie", L""); }
  CString GetLastUserName() { return GetString(L"LastUserName"); }
  void SetLastUserName(const CString& v) { SetString(L"LastUserName", v); }
  CString GetLastNickName() { return GetString(L"LastNickName"); }
  void SetLastNickName(const CString& v) { SetString(L"LastNickName", v); }
  CString GetLastAvatarImgPath() { return GetString(L"LastAvatarImgPath"); }
  void SetLastAvatarImgPath(const CString& v) { SetString(L"LastAvatarImgPath", v); }
  int GetLastAccountType() { return GetInt(L"LastAccountType", 0); }
  void SetLastAccountType(int v) { SetInt(L"LastAccountType", v); }
  int GetLastThemeIndex();
  void SetLastThemeIndex(int v) { SetInt(L"LastThemeIndex", v); }
  int GetShowIntro() { return GetInt(L"ShowIntro", 0); }
  void SetShowIntro(int v) { SetInt(L"ShowIntro", v ? 1 : 0); }
  CString GetCacheRootPath();
  void SetCacheRootPath(const CString& v) { SetString(L"CacheRootPath", v); }
  int GetShowSuspension();
  void SetShowSuspension(int v) { SetInt(L"ShowSuspension", v); }
  int GetShowInCompute();
  void SetShowInCompute(int v) { SetInt(L"ShowInCompute", v); }
  int GetSuspensionAlpha();
  void SetSuspensionAlpha(int v);
  POINT GetSuspensionPos();
  void SetSuspensionPos(int x, int y);
  int GetAutoHideSuspension() { return GetInt(L"AutoHideSuspension", 1) != 0; }
  CString GetLastSelectFolder();
  void SetLastSelectFolder(const CString& v) { SetString(L"LastSelectFolder", v); }
  int GetWriteLog() { return GetInt(L"WriteLog", 0) != 0; }
  CString GetWriteLogKey() { return GetString(L"WriteLogKey"); }
  int GetLockHotKeyVCode() { return GetInt(L"LockHotKeyVCode", 220); }
  void SetLockHotKeyVCode(int v) { SetInt(L"LockHotKeyVCode", v); }
  int GetLockHotKeyFlag() { return GetInt(L"LockHotKeyFlag", 6); }
  void SetLockHotKeyFlag(int v) { SetInt(L"LockHotKeyFlag", v); }
  int GetShowTaskAlertMinute() { return GetInt(L"ShowTaskAlertMinute", 30); }
  int GetShowPictureBackupUI() { return GetInt(L"ShowPictureBackupUI", 1) != 0; }
  void SetShowPictureBackupUI(int v) { SetInt(L"ShowPictureBackupUI", v ? 1 : 0); }
  int GetRunBackupPhotoTips() { return GetInt(L"RunBackupPhotoTips", 1) != 0; }
  void SetRunBackupPhotoTips(int v) { SetInt(L"RunBackupPhotoTips", v ? 1 : 0); }
  int GetShowTabButtonMobileDisk() { return GetInt(L"ShowTabButtonMobileDisk", 1) != 0; }
  void SetShowTabButtonMobileDisk(int v) { SetInt(L"ShowTabButtonMobileDisk", v ? 1 : 0); }
  int GetNeedInstallVistro() { return GetInt(L"NeedInstallVistro", 1) != 0; }
  void SetNeedInstallVistro(int v) { SetInt(L"NeedInstallVistro", v ? 1 : 0); }
  int GetAutoNavigateToLeftTree() { return GetInt(L"AutoNavigateToLeftTree", 0) != 0; }
  void SetAutoNavigateToLeftTree(int v) { SetInt(L"AutoNavigateToLeftTree", v ? 1 : 0); }
  std::int64_t GetLastBackupPhotoTime() { return GetInt64(L"LastBackupPhotoTime"); }
  void SetLastBackupPhotoTime(std::int64_t v) { SetInt64(L"LastBackupPhotoTime", v); }
  std::int64_t GetLastInstallVistroTipsTime() { return GetInt64(L"LastInstallVistroTipsTime"); }
  void SetLastInstallVistroTipsTime(std::int64_t v) { SetInt64(L"LastInstallVistroTipsTime", v); }

  // ---- account file ----
  void SetUserName(const CString& v) { SetUserString(L"UserName", v); }
  CString GetLastClickText() { return GetUserString(L"LastClickText"); }
  void SetLastClickText(const CString& v) { SetUserString(L"LastClickText", v); }
  CString GetSelectSyncPath() { return GetUserString(L"SelectSyncPath"); }
  void SetSelectSyncPath(const CString& v) { SetUserString(L"SelectSyncPath", v); }
  CString GetFirstLoginDate() { return GetUserString(L"FirstLoginDate"); }
  void SetFirstLoginDate(const CString& v) { SetUserString(L"FirstLoginDate", v); }
  CString GetNoticeLastRead() { return GetUserString(L"NoticeLastRead"); }
  void SetNoticeLastRead(const CString& v) { SetUserString(L"NoticeLastRead", v); }
  // A password still kept in the clear is returned once (isProtected = false) and stored
  // protected in its place; otherwise the protected form (isProtected = true).
  CString GetPassword(bool& isProtected);
  // Only clears the clear-text key: a non-empty text is never written.
  void SetPassword(const CString& v);
  void SetPassword2(const CString& v) { SetUserString(L"Password2", v); }
  int GetAutoSync() { return MinusOneAs(GetUserInt(L"AutoSync", 1), 0); }
  void SetAutoSync(int v) { SetUserInt(L"AutoSync", v); }
  int GetSyncWizard() { return MinusOneAs(GetUserInt(L"SyncWizard", 0), 0); }
  void SetSyncWizard(int v) { SetUserInt(L"SyncWizard", v); }
  int GetAutoLogin() { return MinusOneAs(GetUserInt(L"AutoLogin", 0), 0); }
  void SetAutoLogin(int v) { SetUserInt(L"AutoLogin", v); }
  int GetLimitBandWidth() { return MinusOneAs(GetUserInt(L"LimitBandWidth", 0), 0); }
  void SetLimitBandWidth(int v) { SetUserInt(L"LimitBandWidth", v); }
  RECT GetMainDialogRect() { return ReadRect(kMainRect); }
  void SetMainDialogRect(const RECT& r) { WriteRect(kMainRect, r); }
  RECT GetZaviDialogRect() { return ReadRect(kZaviRect); }
  void SetZaviDialogRect(const RECT& r) { WriteRect(kZaviRect, r); }
  RECT GetDuplicateDialogRect() { return ReadRect(kDuplicateRect); }
  void SetDuplicateDialogRect(const RECT& r) { WriteRect(kDuplicateRect, r); }
  int GetNetDiskLeftWidth();
  void SetNetDiskLeftWidth(int v);
  int GetSharingLeftWidth() { return Within(GetUserInt(L"SharingLeftWidth", 0), 200, 240, 200); }
  void SetSharingLeftWidth(int v) { SetUserInt(L"SharingLeftWidth", Within(v, 180, 240, 180)); }
  int GetPicBackupLeftWidth() { return Within(GetUserInt(L"PicBackupLeftWidth", 0), 138, 710, 169); }
  void SetPicBackupLeftWidth(int v) { SetUserInt(L"PicBackupLeftWidth", Within(v, 138, 710, 169)); }
  int GetListFileNameWidth() { return Within(GetUserInt(L"ListFileNameWidthv2", 0), 275, 500, 275); }
  void SetListFileNameWidthv2(int v) { SetUserInt(L"ListFileNameWidthv2", Within(v, 275, 500, 275)); }
  int GetListFilePathWidthv2() { return Within(GetUserInt(L"ListFilePathWidthv2", 0), 300, 500, 300); }
  void SetListFilePathWidthv2(int v) { SetUserInt(L"ListFilePathWidthv2", Within(v, 300, 500, 300)); }
  int GetListFileTimeWidthv2() { return Within(GetUserInt(L"ListFileTimeWidthv2", 0), 140, 500, 140); }
  void SetListFileTimeWidthv2(int v) { SetUserInt(L"ListFileTimeWidthv2", Within(v, 140, 500, 140)); }
  int GetListFileTypeWidth() { return Within(GetUserInt(L"ListFileTypeWidthv2", 0), 120, 500, 120); }
  void SetListFileTypeWidthv2(int v) { SetUserInt(L"ListFileTypeWidthv2", Within(v, 120, 500, 120)); }
  int GetListFileSizeWidthv2() { return Within(GetUserInt(L"ListFileSizeWidthv2", 0), 95, 200, 95); }
  void SetListFileSizeWidthv2(int v) { SetUserInt(L"ListFileSizeWidthv2", Within(v, 95, 200, 95)); }
  int GetDuplicateListFileNameWidth() { return Within(GetUserInt(L"DuplicateListFileNameWidth", 185), 120, 1000, 120); }
  void SetDuplicateListFileNameWidth(int v) { SetUserInt(L"DuplicateListFileNameWidth", Within(v, 120, 1000, 120)); }
  int GetDuplicateListFilePathWidth() { return Within(GetUserInt(L"DuplicateListFilePathWidth", 360), 120, 2500, 120); }
  void SetDuplicateListFilePathWidth(int v) { SetUserInt(L"DuplicateListFilePathWidth", Within(v, 120, 2500, 120)); }
  int GetDuplicateListFileTimeWidth() { return Within(GetUserInt(L"DuplicateListFileTimeWidth", 140), 90, 340, 90); }
  void SetDuplicateListFileTimeWidth(int v) { SetUserInt(L"DuplicateListFileTimeWidth", Within(v, 90, 340, 90)); }
  int GetDuplicateListFileSizeWidth() { return Within(GetUserInt(L"DuplicateListFileSizeWidth", 75), 50, 200, 50); }
  void SetDuplicateListFileSizeWidth(int v) { SetUserInt(L"DuplicateListFileSizeWidth", Within(v, 50, 200, 50)); }
  int GetClearCache() { return GetUserInt(L"ClearCache", 0); }
  void SetClearCache(int v) { SetUserInt(L"ClearCache", v); }
  int GetAutoLoctTime() { return GetUserInt(L"AutoLoctTime", 5); }
  void SetAutoLoctTime(int v) { SetUserInt(L"AutoLoctTime", v); }
  int GetBackupFromMobileDevice() { return GetUserInt(L"BackupFromMobileDevice", 0); }
  void SetBackupFromMobileDevice(int v) { SetUserInt(L"BackupFromMobileDevice", v); }
  CString GetLastSelectGroupID();
  void SetLastSelectGroupID(const CString& v);
  int GetMyShareSortType(int& sortType, int& flag);
  BOOL SetMyShareSortType(int sortType, int flag);
  int GetAutoBackupHours(int& begin, int& end) { return ReadHours(L"AutoBackupBeginHour", L"AutoBackupEndHour", begin, end); }
  void SetAutoBackupBeginHour(int begin, int end);
  int GetAutoSyncHours(int& begin, int& end) { return ReadHours(L"AutoSyncBeginHour", L"AutoSyncEndHour", begin, end); }
  void SetAutoSyncBeginHour(int begin, int end);
  int GetPhotoAblumSortType(int defaultValue) { return GetUserInt(L"PhotoAblumSortType", defaultValue); }
  int GetPhotoAblumSortOri(int defaultValue) { return GetUserInt(L"PhotoAblumSortOri", defaultValue); }
  int GetPhotoViewType(const CString& name, int defaultValue);
  void SetPhotoViewType(const CString& name, int value);
  void SetTaskCountTipFinish(int index, int value);
  int GetHasInstallAndroidPellor(const CString& deviceId);
  void SetHasInstallAndroidPellor(const CString& deviceId);
  void SetShowNewHandTaskList(int v) { SetUserInt(L"ShowNewHandTaskList", v); }
  void SetNeedShowTaskAlert(int v) { SetUserInt(L"NeedShowTaskAlert", v); }

  // Account flags, true when non-zero.
  int GetShowGuide() { return GetUserInt(L"ShowGuide", 1) != 0; }
  void SetShowGuide(int v) { SetUserInt(L"ShowGuide", v); }
  int GetNetDiskLeftPaneExpand() { return GetUserInt(L"NetDiskLeftPaneExpand", 1) != 0; }
  void SetNetDiskLeftPaneExpand(int v) { SetUserInt(L"NetDiskLeftPaneExpand", v); }
  int GetNeedShowCreateShortCutTip() { return GetUserInt(L"NeedShowCreateShortCutTip", 1) != 0; }
  void SetNeedShowCreateShortCutTip(int v) { SetUserInt(L"NeedShowCreateShortCutTip", v); }
  int GetNetGroupLeftExpand() { return GetUserInt(L"NetGroupLeftExpand", 1) != 0; }
  void SetNetGroupLeftExpand(int v) { SetUserInt(L"NetGroupLeftExpand", v); }
  int GetAutoInstallAndroidPellor() { return GetUserInt(L"AutoInstallAndroidPellor", 1) != 0; }
  void SetAutoInstallAndroidPellor(int v) { SetUserInt(L"AutoInstallAndroidPellor", v ? 1 : 0); }
  int GetShowTipOnSynced() { return GetUserInt(L"ShowTipOnSynced", 0) != 0; }
  void SetShowTipOnSynced(int v) { SetUserInt(L"ShowTipOnSynced", v); }
  int GetSetTheme() { return GetUserInt(L"SetTheme", 0) != 0; }
  void SetSetTheme(int v) { SetUserInt(L"SetTheme", v); }
  int GetCatagotyItemsExpand() { return GetUserInt(L"CatagotyItemsExpand", 0) != 0; }
  void SetCatagotyItemsExpand(int v) { SetUserInt(L"CatagotyItemsExpand", v); }
  int GetAutoLock() { return GetUserInt(L"AutoLock", 0) != 0; }
  void SetAutoLock(int v) { SetUserInt(L"AutoLock", v); }
  int GetShowMainWndMax() { return GetUserInt(L"ShowMainWndMax", 0) != 0; }
  void SetShowMainWndMax(int v) { SetUserInt(L"ShowMainWndMax", v); }
  int GetDuplicateFileAutoCheckSamePaths() { return GetUserInt(L"DuplicateFileAutoCheckSamePaths", 0) != 0; }
  void SetDuplicateFileAutoCheckSamePaths(int v) { SetUserInt(L"DuplicateFileAutoCheckSamePaths", v ? 1 : 0); }
  // Account flags, true only when exactly 1.
  int GetBackupRemindAlways() { return GetUserInt(L"BackupRemindAlways", 0) == 1; }
  void SetBackupRemindAlways(int v) { SetUserInt(L"BackupRemindAlways", v ? 1 : 0); }
  int GetGroupResGuideTipsShown() { return GetUserInt(L"GroupResGuideTipsShown", 0) == 1; }
  void SetGroupResGuideTipsShown(int v) { SetUserInt(L"GroupResGuideTipsShown", v ? 1 : 0); }
  int GetResRecommendDlgTipsShown() { return GetUserInt(L"ResRecommendDlgTipsShown", 0) == 1; }
  void SetResRecommendDlgTipsShown(int v) { SetUserInt(L"ResRecommendDlgTipsShown", v ? 1 : 0); }
  int GetShownRunGreenZaviTips() { return GetUserInt(L"ShownRunGreenZaviTips", 0) == 1; }
  int GetShownRunAutoBackupGuide() { return GetUserInt(L"ShownRunAutoBackupGuide", 0) == 1; }
  void SetShownRunAutoBackupGuide(int v) { SetUserInt(L"ShownRunAutoBackupGuide", v ? 1 : 0); }

  // Column widths under names of the views' choosing (trimmed; an empty name reads the
  // default and writes nothing).
  int GetColumnWidth(const CString& name) { return GetIntByName(name, 50); }
  int GetIntByName(const CString& name, int defaultValue);
  void SetIntByName(const CString& name, int value);

  // ---- kept elsewhere ----
  int GetSsl();
  void SetSsl(int v);
  int GetSpeedLimitDown();
  int GetSpeedLimitUp();
  void SetSpeedLimitDown(int v);
  void SetSpeedLimitUp(int v);
  int GetDefaultSpeedLimitDown() const { return 200; }
  int GetDefaultSpeedLimitUp() const { return 50; }
  int GetAutoStart();
  void SetAutoStart(int v);
  int GetDisabledSwitch() const { return 0; }
  // The user-experience plan ("join_plan"): the client never takes part.
  int GetJoinPlan() const { return 0; }

  // ---- folder maps ----
  int GetFolderIconSize(const CString& folder, int* found = nullptr);
  void SetFolderIconSize(const CString& folder, int size);
  CString GetFolderOrderText(const CString& folder, int* found = nullptr);
  void SetFolderOrderText(const CString& folder, const CString& text);
  int GetFolderOrder(const CString& folder, int& column, int& flag, int* found = nullptr);
  void SetFolderOrder(const CString& folder, int column, int flag);

 private:
  struct RectKeys {
    const wchar_t* x;
    const wchar_t* y;
    const wchar_t* width;
    const wchar_t* height;
    int minWidth, minHeight, keepX, keepY;
  };
  static const RectKeys kMainRect;
  static const RectKeys kZaviRect;
  static const RectKeys kDuplicateRect;

  static int MinusOneAs(int value, int replacement) { return value == -1 ? replacement : value; }
  static int Within(int value, int low, int high, int fallback) { return value < low || value > high ? fallback : value; }
  std::int64_t GetInt64(const wchar_t* key);
  void SetInt64(const wchar_t* key, std::int64_t value);
  RECT ReadRect(const RectKeys& keys);
  void WriteRect(const RectKeys& keys, const RECT& rect);
  static RECT FitRect(const RectKeys& keys, RECT rect);
  int ReadHours(const wchar_t* beginKey, const wchar_t* endKey, int& begin, int& end);

  CString m_globalFile;
  CString m_userFile;
  CString m_userFolder;
  CString m_userName;
  CString m_channelId;
  FolderSettingStore m_iconSizes;
  FolderSettingStore m_sortOrders;
};
