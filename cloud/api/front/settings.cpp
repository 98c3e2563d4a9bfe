/*
 * Loads, applies and stores settings kept in three INI files: the tuning file, a global file under
 * dataRoot and one file per user. Init has to run first, because it sets the paths the other
 * methods use and copies the tuning values to env and engine. SetUser then switches the account
 * and has LoadUserConfig read that user's file. Later changes to user keys pass through
 * SetUserString, which updates the running program before it writes the file. While no user is
 * set, the user getters give zero or empty text and the user setters do nothing.
 */
#include "front/settings.h"

#include <algorithm>
#include <cstdlib>


#include "engine/file_system.h"
#include "engine/sync_log.h"
#include "front/path_rules.h"
#include "front/time_util.h"
#include "front/util.h"
#include "win/folders.h"
#include "win/profile.h"
#include "win/text.h"

namespace skyapi {
namespace {

constexpr DWORD kValueChars = 8191;

std::wstring ReadString(const wchar_t* section, const std::wstring& key, const std::wstring& def,
                        const std::wstring& file) {
  // One element more than kValueChars leaves room for the terminator, which the returned count
  // leaves out. A longer value is cut to kValueChars.
  std::wstring buffer(kValueChars + 1, L'\0');
  const DWORD n = GetPrivateProfileStringW(section, key.c_str(), def.c_str(), buffer.data(), kValueChars + 1, file.c_str());
  buffer.resize(n);
  return buffer;
}

int ReadInt(const wchar_t* section, const std::wstring& key, int def, const std::wstring& file) {
  return static_cast<int>(GetPrivateProfileIntW(section, key.c_str(), def, file.c_str()));
}

bool EqualsNoCase(const std::wstring& a, const wchar_t* b) {
  return a.size() == std::wstring_view(b).size() && FindNoCase(a.c_str(), b) == 0;
}

void EnsureFile(const std::wstring& file) {
  // The folder has to exist before the file can be created in it, so this runs before an INI file
  // is first read or written.
  engine::CreateDirectoryTree(file, false);
  util::EnsureUnicodeFile(file);
}

}  // namespace

int WriteProfileInt(const std::wstring& section, const std::wstring& key, int value, const std::wstring& file) {
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), std::to_wstring(value).c_str(), file.c_str());
}

void ApiContext::Init(const std::wstring& kind, const std::wstring& tuning) {
  callerKind = kind;
  const std::wstring appData = GetSpecialFolder(CSIDL_APPDATA);
  // The kind "box" has a fixed folder name; another kind is appended to the common stem, so each
  // kind keeps its own data root.
  dataRoot = util::JoinPath(appData, kind == L"box" ? std::wstring(L"VexaCloudWin") : L"VexaCloud" + kind);
  globalFile = util::JoinPath(dataRoot, L"config.ini");
  EnsureFile(globalFile);
  protocolFolder = util::JoinPath(dataRoot, L"Protocol");
  tuningFile = tuning;
  if (tuningFile.empty()) {
    // A run of its own (a test, a second copy on one machine) names its file; else the
    // one beside the host program.
    const char* named = std::getenv("SKYAPI_SYNC_INI");
    tuningFile = named && *named ? win::Utf8ToWide(named) : util::PathBesideExe(L"sync.ini");
  }

  const wchar_t* S = L"server";
  hostLogin = ReadString(S, L"login", std::wstring(L"login") + kServiceDomain, tuningFile);
  hostW = ReadString(S, L"w", std::wstring(L"w") + kServiceDomain, tuningFile);
  hostQdns = ReadString(S, L"qdns", std::wstring(L"qdns") + kServiceDomain, tuningFile);
  hostGapi = ReadString(S, L"gapi", std::wstring(L"gapi") + kServiceDomain, tuningFile);
  hostWq = ReadString(S, L"wq", std::wstring(L"wq") + kServiceDomain, tuningFile);
  hostStat = ReadString(S, L"stat", std::wstring(L"stat") + kServiceDomain, tuningFile);

  const wchar_t* Y = L"sync";
  TuningValues& t = this->tuning;
  // Pairs a key with its default and the member that receives it. A new integer setting needs one
  // row here and a member in TuningValues; the loop below does the reading.
  const struct {
    const wchar_t* key;
    int def;
    int TuningValues::*field;
  } ints[] = {{L"use_dns", 3, &TuningValues::useDns},
              {L"change_execute_delay", 2000, &TuningValues::changeExecuteDelay},
              {L"change_execute_delay_min", 300, &TuningValues::changeExecuteDelayMin},
              {L"change_execute_delay_mincount", 3, &TuningValues::changeExecuteDelayMinCount},
              {L"check_ver_interval", 60, &TuningValues::checkVerInterval},
              {L"calc_space_interval", 60, &TuningValues::calcSpaceInterval},
              {L"fast_up_filesize", 65536, &TuningValues::fastUpFileSize},
              {L"max_file_mb", 5120, &TuningValues::maxFileMb},
              {L"max_upload_io_mb", 2048, &TuningValues::maxUploadIoMb},
              {L"max_upload_req", 10, &TuningValues::maxUploadReq},
              {L"max_download_req", 5, &TuningValues::maxDownloadReq},
              {L"disk_busy_speed_mb", 15, &TuningValues::diskBusySpeedMb},
              {L"disk_busy_big_file_mb", 64, &TuningValues::diskBusyBigFileMb},
              {L"auto_save_db", 300, &TuningValues::autoSaveDb},
              {L"http_keep_alive", 1, &TuningValues::httpKeepAlive},
              {L"http_gzip", 1, &TuningValues::httpGzip},
              {L"trans_encrypt", 1, &TuningValues::transEncrypt}};
  for (const auto& entry : ints) t.*entry.field = ReadInt(Y, entry.key, entry.def, tuningFile);
  // Caps the value: 600000 becomes 524288, while the default 65536 stays.
  if (t.fastUpFileSize >= 524288) t.fastUpFileSize = 524288;
  t.tempList = ReadString(Y, L"temp_list", L".td|.td.cfg|.dl|.dl.cfg|.se!|.crdownload|.pgf|", tuningFile);
  // Closes the last entry with the separator, so ".td|.dl" becomes ".td|.dl|" and each entry ends
  // the same way. An empty list stays empty.
  if (!t.tempList.empty() && t.tempList.back() != L'|') t.tempList += L'|';
  t.zipLevel = ReadInt(Y, L"zip_lv", 6, tuningFile);
  t.zipBlacklist = ReadString(Y, L"zip_blacklist",
                              L"|.asf|.wm|.wmv|.ram|.rm|.rmvb|.m2ts|.mpe|.mpeg|.mpg|.tp|.ts|.m4b|.mp4|.3g2|.3gp|.mov|.f4v|"
                              L".flv|.aac|.ape|.bik|.dts|.flac|.m4a|.mkv|.mp3|.mts|.ogg|.pmp|.ra|.wma|.wv|.cr2|.crw|.jpeg|"
                              L".jpg|.orf|.pef|.png|.mpa|.m2v|.scm|.ogm|.wav|.ac3|.evo|.ivm|.swf|.zip|.rar|.7z|.cab|.xz|",
                              tuningFile);
  t.zipMinRate = ReadInt(Y, L"zip_minrate", 85, tuningFile);
  t.zipMinSize = ReadInt(Y, L"zip_minsize", 512, tuningFile);
  t.getAllNodesPage = ReadInt(Y, L"getallnodes_page", 2000, tuningFile);
  // A page size of zero or less could fetch nothing, and text that is not a number reads as 0, so
  // both fall back to 2000.
  if (t.getAllNodesPage <= 0) t.getAllNodesPage = 2000;
  t.offlineDelete = ReadInt(Y, L"offline_delete", 1, tuningFile);
  offlineDeleteOff = t.offlineDelete == 0 ? 1 : 0;

  SetUser(L"", 0);
  // These reads must follow SetUser, which overwrites lastUser and lastAccountType with its own
  // arguments.
  lastUser = ReadString(L"global", L"lastqid", L"", globalFile);
  lastLoginText = ReadString(L"global", L"lastpwd", L"", globalFile);
  lastAccountType = ReadInt(L"global", L"lasttype", 0, globalFile);
  consent = 1;
  joinPlan = 1;
  env.statSwitch = 1;
  env.statConsent = 1;
  thumbEnabled = 0;
  thumbPull = 0;
  finishCount = fastUploadCount = saveSeconds = 0;
  fastUploadBytes = 0;
  lastUploadSpeed = 200;

  // What the request engine and the engine read of the settings.
  env.devType = win::WideToUtf8(kind);
  env.httpKeepAlive = t.httpKeepAlive;
  env.httpGzip = t.httpGzip;
  env.transEncrypt = t.transEncrypt;
  env.loginHost = hostLogin;
  env.statHost = hostStat;
  // This is a pointer into this object, not a copy, so a copied or moved ApiContext would need it
  // set again.
  env.userValues = &userValues;
  env.qdnsHost = hostQdns;
  env.wHost = hostW;
  env.protocolFolder = protocolFolder;
  engine.checkVerInterval = static_cast<uint32_t>(t.checkVerInterval);
  engine.calcSpaceInterval = static_cast<uint32_t>(t.calcSpaceInterval);
  engine.maxDownloadReq = static_cast<uint32_t>(t.maxDownloadReq);
  engine.autoSaveDb = static_cast<uint32_t>(t.autoSaveDb);
  engine.changeExecuteDelay = static_cast<uint32_t>(t.changeExecuteDelay);
  engine.changeExecuteDelayMin = static_cast<uint32_t>(t.changeExecuteDelayMin);
  engine.changeExecuteDelayMinCount = t.changeExecuteDelayMinCount;
  // Raised to 0 before the cast, since -1 as an unsigned 64-bit number would become an enormous
  // limit.
  engine.maxUploadIoMb = static_cast<uint64_t>(std::max(0, t.maxUploadIoMb));
  engine.maxUploadReq = static_cast<uint32_t>(t.maxUploadReq);
  engine.diskBusySpeedMb = static_cast<uint32_t>(t.diskBusySpeedMb);
  engine.diskBusyBigFileMb = static_cast<uint32_t>(t.diskBusyBigFileMb);
  engine.maxFileMb = t.maxFileMb;
  engine.tempList = t.tempList;
  engine.useDns = t.useDns;
  engine.defaultLoginHost = hostLogin;
  engine.dataRoot = dataRoot;
}

// Clears the previous user's path, login text and limits before loading, so that they do not carry
// over to the new one. The name is set before LoadUserConfig, which returns at once without it.
void ApiContext::SetUser(const std::wstring& name, int type) {
  syncPath.clear();
  userName.clear();
  loginText.clear();
  accountType = 0;
  uploadLimit = downloadLimit = tempUploadLimit = 0;
  userName = name;
  accountType = type;
  lastUser = name;
  lastAccountType = type;
  env.userName = name;
  engine.user.SetUserPresent(!name.empty());
  LoadUserConfig();
  // Must come after the load, which either fills syncPath or clears it when the folder is gone.
  engine.syncRoot = syncPath;
}

void ApiContext::LoadUserConfig() {
  if (userName.empty()) return;
  userFile = util::JoinPath(GetUserDir(userName), L"config.ini");
  EnsureFile(userFile);
  loginText = ReadString(L"user", L"pwd", L"", userFile);
  syncPath = ReadString(L"user", L"syncpath", L"", userFile);
  bool mismatch = false;
  if (syncPath.empty() || !engine::IsDirectory(syncPath)) {
    // With the sync folder missing, the cached file database describes files that are no longer
    // there, so it is deleted and the user counts as having no sync folder.
    engine::DeletePath(util::JoinPath(GetUserDir(userName), L"filecache.db"));
    syncPath.clear();
    mismatch = true;
  } else {
    // The folder itself names its owner in desktop.ini. Another user's name there, or none, counts
    // as a mismatch, but the path is kept and the database is not deleted.
    const std::wstring owner = ReadString(L"Vexacloud", L"qid", L"", util::JoinPath(syncPath, L"desktop.ini"));
    if (!(owner.size() == userName.size() && FindNoCase(owner.c_str(), userName.c_str()) == 0)) mismatch = true;
  }
  lastSyncOk = ReadInt(L"user", L"last_sync_ok", 0, userFile);
  // Resets the flag in the file alone; lastSyncOk keeps the value just read and so still tells how
  // the previous run ended. Unless something sets the flag to 1 again, the next load finds 0.
  if (mismatch || lastSyncOk == 0 || offlineDeleteOff == 1) WriteProfileInt(L"user", L"last_sync_ok", 0, userFile);

  uploadLimit = ReadInt(L"user", L"speed_limit_up", 0, userFile);
  downloadLimit = ReadInt(L"user", L"speed_limit_down", 0, userFile);
  if (limits.statUp) limits.statUp(uploadLimit);
  if (limits.statDown) limits.statDown(downloadLimit);
  tempUploadLimit = 0;
  SetHttpLimit("speed_limit_up", uploadLimit);
  SetHttpLimit("speed_limit_down", downloadLimit);
  engine::WriteSyncLog(0, L"[config] speed_limit_up = %d KB/s\r\n", uploadLimit);
  engine::WriteSyncLog(0, L"[config] speed_limit_down = %d KB/s\r\n", downloadLimit);

  uploadTasks = ReadInt(L"user", L"tasks_up", 0, userFile);
  downloadTasks = ReadInt(L"user", L"tasks_down", 0, userFile);
  https = ReadInt(L"user", L"ssl", 0, userFile);
  joinPlan = ReadInt(L"user", L"join_plan", 1, userFile);
  clientIp = ReadString(L"user", L"client_ip", L"", userFile);
  env.useHttps = https;
  env.clientIp = clientIp;
}

int ApiContext::SaveUserConfig() {
  // Returns 0 and writes nothing without a user; the 1 at the end does not report the outcome of
  // the single writes.
  if (userName.empty()) return 0;
  WritePrivateProfileStringW(L"global", L"lastqid", lastUser.c_str(), globalFile.c_str());
  WriteProfileInt(L"global", L"lasttype", lastAccountType, globalFile);
  WritePrivateProfileStringW(L"global", L"lastpwd", L"", globalFile.c_str());
  userFile = util::JoinPath(GetUserDir(userName), L"config.ini");
  EnsureFile(userFile);
  WritePrivateProfileStringW(L"user", L"name", userName.c_str(), userFile.c_str());
  WriteProfileInt(L"user", L"type", accountType, userFile);
  WritePrivateProfileStringW(L"user", L"pwd", L"", userFile.c_str());
  WritePrivateProfileStringW(L"user", L"syncpath", syncPath.c_str(), userFile.c_str());
  return 1;
}

void ApiContext::SetLoginText(const std::wstring& text) {
  if (userName.empty()) return;
  loginText = text;
  lastLoginText = text;
  // The engine takes the text as UTF-8, while the two members above keep it wide.
  engine.loginText = win::WideToUtf8(text);
  SaveUserConfig();
}

// Takes a copy because it trims trailing separators: "/home/a//" is stored as "/home/a", while a
// lone "/" stays. The context, the engine and the file all receive the trimmed form.
void ApiContext::SetSyncPath(std::wstring folder) {
  if (userName.empty()) return;
  win::CreateFolderTree(folder);
  while (folder.size() > 1 && (folder.back() == L'/' || folder.back() == L'\\')) folder.pop_back();
  syncPath = folder;
  engine.syncRoot = folder;
  SaveUserConfig();
}

std::wstring ApiContext::GetUserDir(const std::wstring& name, int) const { return util::JoinPath(dataRoot, name); }

int ApiContext::GetUserInt(const std::wstring& key, int def) {
  // Without a user the answer is 0, not def; def serves just for a key missing from the file.
  if (userName.empty()) return 0;
  return ReadInt(L"user", key, def, userFile);
}

int64_t ApiContext::GetUserInt64(const std::wstring& key) {
  if (userName.empty()) return 0;
  // Goes through text because the profile API's integer read returns 32 bits.
  return SafeToInt64(GetUserString(key, L"0").c_str());
}

std::wstring ApiContext::GetUserString(const std::wstring& key, const std::wstring& def) {
  if (userName.empty()) return {};
  return ReadString(L"user", key, def, userFile);
}

void ApiContext::SetHttpLimit(const char* name, int value) {
  if (limits.httpOption) limits.httpOption(name, value);
}

// The one path by which user keys change: SetUserInt and SetUserInt64 end here too. Known keys,
// compared without regard to case, first update members, env or the limit callbacks; other keys
// are just stored. The number v is parsed for every key but used only in the numeric branches.
int ApiContext::SetUserString(const std::wstring& key, const std::wstring& text) {
  if (userName.empty()) return 0;
  const int v = SafeToInt(text.c_str());
  // Task counts are held between 0 and 20: -1 gives 0 and 50 gives 20.
  auto clamp20 = [](int x) { return x < 0 ? 0 : (x > 20 ? 20 : x); };
  if (EqualsNoCase(key, L"ssl")) {
    https = v;
    env.useHttps = v;
    engine::WriteSyncLog(0, L"[config] %s = %d \r\n", key, v);
  } else if (EqualsNoCase(key, L"tasks_up")) {
    uploadTasks = clamp20(v);
  } else if (EqualsNoCase(key, L"tasks_down")) {
    downloadTasks = clamp20(v);
  } else if (EqualsNoCase(key, L"speed_limit_up")) {
    engine::WriteSyncLog(0, L"[config] %s = %d KB/s\r\n", key, v);
    uploadLimit = v;
    // Zero means no limit of the user's own, so a temporary limit then applies; otherwise the
    // lower one wins. With tempUploadLimit at 100, a new value of 0 sends 100, 80 sends 80, and
    // 200 sends nothing, which leaves 100 in force.
    if (v == 0 && tempUploadLimit > 0) {
      SetHttpLimit("speed_limit_up", tempUploadLimit);
      if (limits.statUp) limits.statUp(0);
    } else if (tempUploadLimit == 0 || v <= tempUploadLimit) {
      SetHttpLimit("speed_limit_up", v);
      if (limits.statUp) limits.statUp(v);
    }
  } else if (EqualsNoCase(key, L"speed_limit_down")) {
    engine::WriteSyncLog(0, L"[config] %s = %d KB/s\r\n", key, v);
    downloadLimit = v;
    SetHttpLimit("speed_limit_down", v);
    if (limits.statDown) limits.statDown(v);
  } else if (EqualsNoCase(key, L"speed_limit_up_temp")) {
    // A temporary limit above the user's own is not sent: with uploadLimit at 80, a value of 100
    // changes nothing. Both temporary keys return before the write at the end, so they do not
    // reach the file.
    if (uploadLimit == 0 || uploadLimit >= v) {
      SetHttpLimit("speed_limit_up", v);
      if (limits.statUp) limits.statUp(v);
    }
    return 1;
  } else if (EqualsNoCase(key, L"speed_limit_down_temp")) {
    SetHttpLimit("speed_limit_down", v);
    if (limits.statDown) limits.statDown(v);
    return 1;
  } else if (EqualsNoCase(key, L"join_plan")) {
    joinPlan = v;
    engine::WriteSyncLog(0, L"[config] %s = %d \r\n", key, v);
  }
  // The result is that of the file write alone; the changes above are already in effect even when
  // it fails.
  return WritePrivateProfileStringW(L"user", key.c_str(), text.c_str(), userFile.c_str());
}

int ApiContext::SetUserInt(const std::wstring& key, int value) {
  if (userName.empty()) return 0;
  return SetUserString(key, std::to_wstring(value));
}

int ApiContext::SetUserInt64(const std::wstring& key, int64_t value) {
  if (userName.empty()) return 0;
  return SetUserString(key, std::to_wstring(value));
}

int ApiContext::GetGlobalInt(const std::wstring& key, int def) { return ReadInt(L"global", key, def, globalFile); }

std::wstring ApiContext::GetGlobalString(const std::wstring& key, const std::wstring& def) {
  return ReadString(L"global", key, def, globalFile);
}

int ApiContext::SetGlobalInt(const std::wstring& key, int value) {
  // The two thumbnail switches live in memory only and return 1 without a write; Init sets both to
  // 0, so they have to be set again after each start. Other keys go to the file.
  if (EqualsNoCase(key, L"thumb")) {
    engine::WriteSyncLog(0, L"[config] enable thumb = %d \r\n", value);
    thumbEnabled = value;
    return 1;
  }
  if (EqualsNoCase(key, L"thumb_pull")) {
    engine::WriteSyncLog(0, L"[config] enable thumb_pull = %d \r\n", value);
    thumbPull = value;
    return 1;
  }
  return WriteProfileInt(L"global", key, value, globalFile);
}

int ApiContext::SetGlobalString(const std::wstring& key, const std::wstring& text) {
  // Treats no key specially: the text goes straight to the global file and changes no member.
  return WritePrivateProfileStringW(L"global", key.c_str(), text.c_str(), globalFile.c_str());
}

}  // namespace skyapi
