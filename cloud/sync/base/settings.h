// skysync's one settings object: the tuning values of "sync.ini" beside the host program,
// the [global] values of the data folder's "config.ini", the current user's [user] values,
// the client's callback, and the figures the request engine and the engine read.
//
// Threads: the client's thread calls the interface, the engine thread reads the same
// object. Integer values are plain (one side writes, the other reads); the texts both sides
// use (user id, login text, sync folder) are kept under `textLock_` and handed out as copies.
//
// The login text is never stored in the clear: [user] pwd and [global] lastpwd hold the
// data-protection blob of the text as lower-case hex. A value found in the clear (written by
// hand or by an older client) is taken once and written back protected.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "sync/records.h"

namespace skysync {

// The [sync] tuning values of "sync.ini" (each is read by the engine piece that uses it).
struct SyncTuning {
  int useDns = 3;
  int changeExecuteDelay = 2000, changeExecuteDelayMin = 300, changeExecuteDelayMinCount = 3;
  int checkVerInterval = 60, calcSpaceInterval = 60;
  int fastUpFileSize = 524288;  // at most one block: larger values are cut to 524288
  int64_t maxFileMb = 5120, maxUploadIoMb = 16;
  int maxUploadReq = 10, maxDownloadReq = 5;
  int diskBusySpeedMb = 15, autoSaveDb = 300, explorerNotifyLimit = 50;
  int httpKeepAlive = 1, httpGzip = 1, transEncrypt = 1;
  std::wstring tempList, promptList;  // "|"-separated extensions, always ending in "|"
  int zipLevel = 6;
  std::wstring zipBlacklist;
  int zipMinRate = 85, zipMinSize = 512;
  int getAllNodesPage = 2000;  // below 1 means the default
};

// Service hosts and the signing salt; they are
// [server] values of "sync.ini", so that a site can move them.
struct ServiceDefaults {
  std::wstring loginHttp, loginHttps;  // [server] http / https: login hosts (empty: none)
  std::wstring loginHost, loginFallback;  // default login host and its fallback address
  std::wstring apiHost, dnsHost, serviceHost, webHost;
  std::wstring statHost;  // [server] stat: where the usage reports go
  std::wstring signSalt;  // [server] sign_salt: salt of the request signature (32 hex digits)
};

// Where the files lie; tests point them into a temporary folder.
struct SettingsPaths {
  std::wstring tuningFile{};  // "sync.ini"; empty: beside the host program
  std::wstring appData{};     // %APPDATA%; empty: the special folder
  std::wstring moduleFolder{};  // where "VexaNetUL.so" lies; empty: beside this library
};

class CSyncSettings {
 public:
  CSyncSettings() = default;
  CSyncSettings(const CSyncSettings&) = delete;
  CSyncSettings& operator=(const CSyncSettings&) = delete;

  // Start-up reading for the mode text ("2" from the client).
  void Init(const std::wstring& mode, const SettingsPaths& paths = {});

  // [user] values: without a current user the getters give 0 or empty and the setters
  // write nothing and return 0.
  int GetUserInt(const std::wstring& key, int def);
  int SetUserInt(const std::wstring& key, int value);
  int64_t GetUserInt64(const std::wstring& key);
  int SetUserInt64(const std::wstring& key, int64_t value);
  std::wstring GetUserString(const std::wstring& key, const std::wstring& def);
  // "ssl", "speed_limit_up", "speed_limit_down", "vfolder" and "join_plan" also take effect.
  int SetUserString(const std::wstring& key, const std::wstring& text);

  int GetGlobalInt(const std::wstring& key, int def);
  int SetGlobalInt(const std::wstring& key, int value);
  std::wstring GetGlobalString(const std::wstring& key, const std::wstring& def);
  int SetGlobalString(const std::wstring& key, const std::wstring& text);

  void SetUser(const std::wstring& id, int type);
  void LoadUserConfig();
  int SaveUserConfig();
  int SetSaveFlags(int rememberPassword, int autoLogin);
  void SetLoginText(const std::wstring& text);
  void SetSyncPath(std::wstring path);
  void SetNimbalSyncPath(const std::wstring& root, const std::wstring& folderList);
  int IsUserConfiged(const std::wstring& id, int type);
  // Last user of [global] (or the one SetUser made last): 0 when none is known.
  int GetLastUser(std::wstring& id, std::wstring& loginText, int& type);
  std::wstring UserFolder(const std::wstring& id) const;
  void DeleteJournalFile();

  // "test.ini" beside the host program, written only in test mode (else success).
  int WriteTestChanged();
  int WriteTestStatus(int state, const std::wstring& text);

  // Callback of the client (null, null removes it) and the one road of every message.
  void SetCallback(SyncCallback callback, void* context);
  int NotifySyncClient(int32_t code, int32_t size, const void* data);

  // Copies of the texts that the engine thread shares with the client's thread.
  std::wstring UserId() const;
  std::wstring LoginText() const;
  std::wstring SyncFolder() const;
  std::vector<std::wstring> SyncRootFolders() const;
  bool HasUser() const;
  // Host of a group of the service configuration ("api", "wapi", "q", "p"); empty until the
  // configuration reply has set it.
  std::wstring ServiceHost(const std::wstring& group) const;
  void SetServiceHost(const std::wstring& group, const std::wstring& host);
  // Login token of the session (set by the login reply).
  std::string Token() const;
  void SetToken(const std::string& token);

  // Read-outs of the start-up values.
  const std::wstring& Mode() const { return mode_; }
  const std::string& ModeAnsi() const { return modeAnsi_; }
  const std::wstring& DataFolder() const { return dataFolder_; }
  const std::wstring& ProtocolFolder() const { return protocolFolder_; }
  const std::wstring& GlobalConfigFile() const { return globalFile_; }
  std::wstring UserConfigFile() const;
  const std::wstring& TuningFile() const { return tuningFile_; }
  const SyncTuning& Tuning() const { return tuning_; }
  const ServiceDefaults& Defaults() const { return defaults_; }
  const std::vector<int32_t>& LogCategories() const { return logCategories_; }
  bool ShellIntegration() const { return shell_; }
  int TestMode() const { return testMode_; }

  // Values both threads use as plain integers.
  std::atomic<int> userType{0}, ssl{0}, vfolder{1}, joinPlan{1};
  std::atomic<int> speedLimitUp{0}, speedLimitDown{0};
  std::atomic<int> autoLogin{1}, rememberPassword{1}, lastType{0};
  std::atomic<int> denyProxy{0}, notProxySpeed{170}, firstDeleteTips{0};
  std::atomic<int> lastSyncOk{1}, offlineDeleteOff{0}, promoteMobile{0}, promoteTipPending{0};
  // Finish statistics (used by the task lists).
  std::atomic<int> finishTaskCount{0}, finishTaskHaveCount{0}, finishTaskSaveTime{0}, finishTaskLastUspeed{200};
  std::atomic<int64_t> finishTaskHaveSize{0}, bytesSinceSave{0};
  std::wstring clientIp, manualIgnoreList;
  // Filled by the client-information and configuration replies.
  std::string deviceId, version;
  std::wstring deviceName, productId;

  // Speed limits also go to the statistics collector and the HTTP library once those exist.
  std::function<void(const char* option, int kbPerSecond)> limitSink;

 private:
  void ApplyLimit(const char* option, int value);
  // Reads [user] pwd (protected hex or, once, clear text that is then stored protected).
  std::wstring ReadLoginText(const wchar_t* section, const wchar_t* key, const std::wstring& file);
  void WriteLoginText(const wchar_t* section, const wchar_t* key, const std::wstring& text,
                      const std::wstring& file);

  std::wstring mode_;
  std::string modeAnsi_;
  std::wstring dataFolder_, protocolFolder_, globalFile_, tuningFile_, testFile_;
  bool shell_ = false;
  int testMode_ = 0;
  SyncTuning tuning_;
  ServiceDefaults defaults_;
  std::vector<int32_t> logCategories_;

  mutable std::mutex textLock_;
  std::wstring userId_, loginText_, syncFolder_, userFile_;
  std::wstring lastId_, lastLoginText_;
  std::vector<std::wstring> rootFolders_;
  std::string token_;
  std::vector<std::pair<std::wstring, std::wstring>> serviceHosts_;

  mutable std::mutex callbackLock_;
  SyncCallback callback_ = nullptr;
  void* callbackContext_ = nullptr;
};

// The library's one settings object.
CSyncSettings& Settings();

// Login text as stored: data-protection blob in lower-case hex.
std::wstring ProtectLoginText(const std::wstring& text);
// The plain text of a stored value; false when the value is not protected hex of this user.
bool UnprotectLoginText(const std::wstring& stored, std::wstring& text);

// [log] switches of an INI file as enabled log categories.
std::vector<int32_t> ReadSyncLogCategories(const std::wstring& iniPath);

}  // namespace skysync
