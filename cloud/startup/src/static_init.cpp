// The objects skydesk makes before its entry point, in the order they are made.
#include "startup/static_init.h"

#include <cstdio>
#include <cstdlib>

#include "foundation/client_secrets.h"
#include "foundation/path_util.h"
#include "foundation/process_util.h"
#include "public/zr_error.h"
#include "win/text.h"
#include "win/user.h"

namespace startup {

void CSingletonHolder::MismatchedType(const char* asked) const {
  std::fprintf(stderr, "singleton holder %s asked for %s, holds %s\n", m_name, asked, m_type->name());
  std::abort();
}

namespace {

// ---- the public module's error store ----
struct ErrorStoreAttachment {
  ErrorStoreAttachment() { zr::AttachErrorStore(); }
  ~ErrorStoreAttachment() { zr::DetachErrorStore(); }
};
ErrorStoreAttachment g_errorStore;

// ---- singleton holders, in the order of the managers ----
CSingletonHolder g_holders[static_cast<int>(Manager::kCount)] = {
    CSingletonHolder("CCloudCmdGroup"),   CSingletonHolder("CCloudSafeBoxMgr"),
    CSingletonHolder("CPictureBackupManager"), CSingletonHolder("CPockleMgr"),
    CSingletonHolder("CCloudCmdAlbumMgr"), CSingletonHolder("CThumbsMgr")};

// ---- log writers ----
CLogWriter g_appLog;
CLogWriter g_updateModuleLog;
CLogWriter g_updateLoaderLog;
CLogWriter g_photoImportLog;

// ---- clipboard formats ----
WORD Register(const wchar_t* name) { return static_cast<WORD>(RegisterClipboardFormatW(name)); }
const ClipboardFormats g_clipboard = {
    Register(L"VexaDestopNetDiskClipBoardKey"), Register(L"FileContents"),
    Register(L"FileGroupDescriptorW"),          Register(L"Preferred DropEffect"),
    Register(L"UniformResourceLocatorW"),       Register(L"UniformResourceLocator"),
    Register(L"UsingDefaultDragImage"),         Register(L"DragSourceHelperFlags")};

// ---- texts and constants ----
const CString g_speedTestFolderValue = CombinePath(GetAppDataDir(false), L"speedtest");
TransferKeyTexts g_transferKeys;
CString g_syncLoginTexts[kSyncLoginTextCount];
CString g_headImageCaptureText;
CString g_messageBoxTexts[kMessageBoxTextCount];
const int g_backupLimits[3] = {2000, 1000, 10000};

// ---- the start-up check, last ----
void QuitNow(int code) { std::exit(code); }
const bool g_startupChecked = RunStartupCheck(&CheckProgramFolderLibraries, &ShowStartupError, &QuitNow);

}  // namespace

CSingletonHolder& Holder(Manager which) { return g_holders[static_cast<int>(which)]; }

CLogWriter& AppLog() { return g_appLog; }
CLogWriter& UpdateModuleLog() { return g_updateModuleLog; }
CLogWriter& UpdateLoaderLog() { return g_updateLoaderLog; }
CLogWriter& PhotoImportLog() { return g_photoImportLog; }

const ClipboardFormats& Clipboard() { return g_clipboard; }

const wchar_t* const kProductName = L"Vexa云盘";
const char* const kRequestSource = "zoz_evova";
const CString* const g_speedTestFolder = &g_speedTestFolderValue;

std::string ParamKey() { return GetAccountParamKey(); }

std::wstring SignSalt() { return GetAccountSignSecret(); }

TransferKeyTexts& TransferKeys() { return g_transferKeys; }
CString* SyncLoginTexts() { return g_syncLoginTexts; }
CString& HeadImageCaptureText() { return g_headImageCaptureText; }
CString* MessageBoxTexts() { return g_messageBoxTexts; }
const wchar_t* const kMessageBoxButtons[5] = {L"确定", L"取消", L"是", L"否", L"重试"};

const int* const g_backupCacheEntries = &g_backupLimits[0];
const int* const g_backupCacheLowEntries = &g_backupLimits[1];
const int* const g_backupTaskDefault = &g_backupLimits[2];

const CropHandle kCropHandles[8] = {
    {1, 1, 0, 1, 0},  {2, -1, 1, 1, 0},  {3, 0, 1, 1, 0},  {4, 1, 0, -1, 1},
    {5, 0, 1, -1, 1}, {6, 1, 0, 0, 1},   {7, -1, 1, 0, 1}, {8, 0, 1, 0, 1},
};

bool RunStartupCheck(bool (*check)(), void (*notice)(const wchar_t*, const wchar_t*), void (*quit)(int)) {
  if (check()) return true;
  notice(L"云盘文件损坏，请卸载后重新安装！", L"错误");
  quit(0);
  return false;
}

}  // namespace startup
