// The library context: settings of the INI files (global and per-user "config.ini", the
// read-only "sync.ini" beside the host program), the sign-in identity, the client
// callback and the figures the engine and request engine read. One per process.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "engine/engine_parts.h"
#include "request/api_env.h"
#include "request/api_host_select.h"

namespace skyapi {

// Speed-limit sinks: the statistics collector and the HTTP library.
struct LimitSinks {
  std::function<void(int)> statUp, statDown;
  std::function<void(const char*, int)> httpOption;  // only while the library is loaded
};

struct TuningValues {
  int useDns = 3;
  int changeExecuteDelay = 2000, changeExecuteDelayMin = 300, changeExecuteDelayMinCount = 3;
  int checkVerInterval = 60, calcSpaceInterval = 60;
  int fastUpFileSize = 65536;
  int maxFileMb = 5120, maxUploadIoMb = 2048, maxUploadReq = 10, maxDownloadReq = 5;
  int diskBusySpeedMb = 15, diskBusyBigFileMb = 64, autoSaveDb = 300;
  int httpKeepAlive = 1, httpGzip = 1, transEncrypt = 1;
  std::wstring tempList;
  int zipLevel = 6;
  std::wstring zipBlacklist;
  int zipMinRate = 85, zipMinSize = 512;
  int getAllNodesPage = 2000;
  int offlineDelete = 1;
};

class ApiContext {
 public:
  static constexpr const wchar_t* kServiceDomain = L".vexacloud.example";

  // tuningFile: the "sync.ini" to read; empty for the one the environment variable
  // SKYAPI_SYNC_INI names, else the one beside the host program.
  void Init(const std::wstring& callerKind, const std::wstring& tuning = L"");
  void SetUser(const std::wstring& name, int type);
  void LoadUserConfig();
  int SaveUserConfig();
  int SetRememberLogin([[maybe_unused]] int flag) { return SaveUserConfig(); }
  void SetLoginText(const std::wstring& text);
  void SetSyncPath(std::wstring folder);
  std::wstring GetUserDir(const std::wstring& name, int type = 0) const;

  int GetUserInt(const std::wstring& key, int def);
  int64_t GetUserInt64(const std::wstring& key);
  std::wstring GetUserString(const std::wstring& key, const std::wstring& def);
  int SetUserString(const std::wstring& key, const std::wstring& text);
  int SetUserInt(const std::wstring& key, int value);
  int SetUserInt64(const std::wstring& key, int64_t value);
  int GetGlobalInt(const std::wstring& key, int def);
  std::wstring GetGlobalString(const std::wstring& key, const std::wstring& def);
  int SetGlobalInt(const std::wstring& key, int value);
  int SetGlobalString(const std::wstring& key, const std::wstring& text);

  bool HasUser() const { return !userName.empty(); }

  // settings
  std::wstring callerKind, dataRoot, protocolFolder, globalFile, userFile, tuningFile;
  std::wstring syncPath, userName, loginText, lastUser, lastLoginText;
  int accountType = 0, lastAccountType = 0;
  int https = 0, joinPlan = 1, consent = 1;
  int uploadLimit = 0, downloadLimit = 0, tempUploadLimit = 0;
  int uploadTasks = 0, downloadTasks = 0;
  std::atomic<int> thumbEnabled{0}, thumbPull{0};
  std::wstring productId, clientIp;
  int offlineDeleteOff = 0;
  std::wstring hostLogin, hostW, hostQdns, hostGapi, hostWq;
  std::wstring hostStat;  // [server] stat: where the usage beacons go
  TuningValues tuning;
  int lastSyncOk = 0;
  // finished-task counters
  uint32_t finishCount = 0, fastUploadCount = 0, saveSeconds = 0, lastUploadSpeed = 200;
  uint64_t fastUploadBytes = 0;

  // identity (narrow texts)
  std::string devId, version, transKey, transIv, qid, token;

  // what the request engine and the engine read
  ApiEnvironment env;
  // The [user] values as the request engine reads them (the API route choice).
  class UserValues : public cloudreq::IUserValues {
   public:
    explicit UserValues(ApiContext& ctx) : ctx_(ctx) {}
    int GetInt(const std::wstring& k, int def) override { return ctx_.GetUserInt(k, def); }
    int64_t GetInt64(const std::wstring& k) override { return ctx_.GetUserInt64(k); }
    std::wstring GetText(const std::wstring& k) override { return ctx_.GetUserString(k, L""); }
    void SetInt(const std::wstring& k, int v) override { ctx_.SetUserInt(k, v); }
    void SetInt64(const std::wstring& k, int64_t v) override { ctx_.SetUserInt64(k, v); }
    void SetText(const std::wstring& k, const std::wstring& v) override { ctx_.SetUserString(k, v); }

   private:
    ApiContext& ctx_;
  } userValues{*this};
  EngineSettings engine;
  LimitSinks limits;

 private:
  void ApplyUploadLimit(int value);
  void SetHttpLimit(const char* name, int value);
};

int WriteProfileInt(const std::wstring& section, const std::wstring& key, int value, const std::wstring& file);

}  // namespace skyapi
