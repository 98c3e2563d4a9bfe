// What skydesk sets up before its entry point and tears down at exit.
//
// The objects live in one unit (src/static_init.cpp) and are made in the order they are
// listed there: the public module's error store is attached, the singleton holders start
// empty, the four log writers are constructed without a file, the clipboard formats are
// registered, the texts and constants are set, and last the planted-library check runs
// (which ends the process when it fails). At exit they go in the reverse order: the
// holders delete the managers they still hold, the writers close their files, the error
// store is detached.
//
// Nothing here takes a lock: all of it is made on the main thread before any other thread
// exists, and the holders' getters run on the user-interface thread.
#pragma once
#include <string>
#include <typeinfo>

#include "foundation/log_writer.h"
#include "mfc/cstring.h"
#include "win/types.h"

namespace startup {

// ---- singleton holders -----------------------------------------------------------------

// Base of every process-wide manager kept in a holder: the holder deletes it through this
// virtual destructor.
class CManagedObject {
 public:
  virtual ~CManagedObject() = default;
};

// Empty before the entry point; Get<T> creates the manager on first use and keeps it;
// Reset deletes it; at exit a holder that is not empty deletes its manager.
class CSingletonHolder {
 public:
  explicit CSingletonHolder(const char* name) : m_name(name) {}
  ~CSingletonHolder() { Reset(); }
  CSingletonHolder(const CSingletonHolder&) = delete;
  CSingletonHolder& operator=(const CSingletonHolder&) = delete;

  // T derives from CManagedObject and is the same type on every call for one holder.
  template <class T>
  T* Get() {
    if (!m_object) {
      m_object = new T();
      m_type = &typeid(T);
    }
    return CheckedCast<T>();
  }
  // The manager when there is one, without creating it.
  template <class T>
  T* Peek() {
    return m_object ? CheckedCast<T>() : nullptr;
  }
  bool Empty() const { return m_object == nullptr; }
  void Reset() {
    delete m_object;
    m_object = nullptr;
    m_type = nullptr;
  }
  const char* Name() const { return m_name; }

 private:
  template <class T>
  T* CheckedCast() {
    // Two getters that disagree on a holder's type are a programming error.
    if (*m_type != typeid(T)) MismatchedType(typeid(T).name());
    return static_cast<T*>(m_object);
  }
  [[noreturn]] void MismatchedType(const char* asked) const;

  const char* m_name;
  CManagedObject* m_object = nullptr;
  const std::type_info* m_type = nullptr;
};

// The managers that live in holders. Their subsystems add the getters, e.g.
//   CCloudSafeBoxMgr* GetSafeBoxMgr() { return startup::Holder(startup::Manager::CloudSafeBoxMgr).Get<CCloudSafeBoxMgr>(); }
enum class Manager { CloudCmdGroup, CloudSafeBoxMgr, PictureBackupManager, PockleMgr, CloudCmdAlbumMgr, ThumbsMgr, kCount };
CSingletonHolder& Holder(Manager which);

// ---- log writers (constructed empty; their users open them) ---------------------------

constexpr DWORD kAppLogMaxSize = 4194304;  // "log.txt" in the client's data folder
CLogWriter& AppLog();
CLogWriter& UpdateModuleLog();  // "v3.log", the updater's update object
CLogWriter& UpdateLoaderLog();  // "v3.log", the update loader, dialog and phone-link helpers
CLogWriter& PhotoImportLog();   // "importpic.log"

// ---- clipboard formats -----------------------------------------------------------------

// Registered before the entry point; a format that could not be registered stays 0.
struct ClipboardFormats {
  WORD netDiskItems;           // "VexaDestopNetDiskClipBoardKey"
  WORD fileContents;           // "FileContents"
  WORD fileGroupDescriptorW;   // "FileGroupDescriptorW"
  WORD preferredDropEffect;    // "Preferred DropEffect"
  WORD urlW;                   // "UniformResourceLocatorW"
  WORD url;                    // "UniformResourceLocator"
  WORD usingDefaultDragImage;  // "UsingDefaultDragImage"
  WORD dragSourceHelperFlags;  // "DragSourceHelperFlags"
};
const ClipboardFormats& Clipboard();

// ---- texts and constants ---------------------------------------------------------------

extern const wchar_t* const kProductName;   // "Vexa云盘"
extern const char* const kRequestSource;    // "zoz_evova", the "from" value of requests
// The client's data folder joined with "speedtest" (not created).
extern const CString* const g_speedTestFolder;

// Request parameter key (8 ASCII characters: the DES-CBC key and initialisation vector)
// and API signature salt (9 characters) of the account interface: the client settings
// "ParamKey" and "SignSalt" when they have that form, else the built-in defaults (see
// foundation/client_secrets.h, which every command reads them through).
std::string ParamKey();
std::wstring SignSalt();

// Filled later by their owners.
struct TransferKeyTexts {
  CString key;  // the cloud engine's transfer key (photo albums)
  CString iv;   // its initialisation vector
};
TransferKeyTexts& TransferKeys();
// Sync-folder login texts; [1] is the account name CUIConfig keeps the settings under.
CString* SyncLoginTexts();  // 5 texts
constexpr int kSyncLoginTextCount = 5;
CString& HeadImageCaptureText();
// The skinned message box: ten texts filled later and its five button captions.
CString* MessageBoxTexts();  // 10 texts
constexpr int kMessageBoxTextCount = 10;
extern const wchar_t* const kMessageBoxButtons[5];  // "确定", "取消", "是", "否", "重试"

// Backup limits, each reached through a pointer.
extern const int* const g_backupCacheEntries;     // 2000
extern const int* const g_backupCacheLowEntries;  // 1000
extern const int* const g_backupTaskDefault;      // 10000

// Crop handles of the head-image capture: how a mouse move changes each edge.
struct CropHandle {
  int handle;
  int left;    // factor of a horizontal move on the left edge
  int right;   // ... on the right edge
  int top;     // factor of a vertical move on the top edge
  int bottom;  // ... on the bottom edge
};
extern const CropHandle kCropHandles[8];

// ---- crash handler ---------------------------------------------------------------------

// Installs the crash handler as the application's initialisation does first thing: the
// dump "skydesk.dmp" in the client's data folder (created first), the uploader "skydump"
// beside the program. The application calls DisableDumpUpload at log-out and exit.
void InstallCrashHandler();

// ---- the start-up check ----------------------------------------------------------------

// The planted-library check as the static initialisation runs it: when `check` fails,
// `notice` shows "云盘文件损坏，请卸载后重新安装！" with the caption "错误" and `quit` ends the
// process with exit code 0. Answers what `check` answered.
bool RunStartupCheck(bool (*check)(), void (*notice)(const wchar_t* text, const wchar_t* caption),
                     void (*quit)(int code));
// The error message as skydesk shows it before its entry point (no skin exists yet).
void ShowStartupError(const wchar_t* text, const wchar_t* caption);

}  // namespace startup
