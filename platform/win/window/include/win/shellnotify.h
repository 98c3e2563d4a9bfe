// Shell change notifications: SHChangeNotify tells every registered window, in this
// process and in the other processes of the message bus (win/remote.h), that items changed;
// SHChangeNotifyRegister asks for such notes about folders, delivered as a posted message.
//
// A registration on a folder sees events of the folder itself and of its direct children,
// and of everything below it when recursive; one on the "Computer" folder (CSIDL_DRIVES)
// sees its own events, and every file-system event when recursive. Events that name no item
// (SHCNE_ASSOCCHANGED) reach every registration that asked for them. With
// SHCNRF_NewDelivery the message's wParam is a handle for SHChangeNotification_Lock and
// lParam the process id; without it wParam points at the two item lists and lParam is the
// event (kept for the last 256 notes). A note that is never locked and unlocked is
// dropped after 1024 newer ones. Only SHCNF_IDLIST, SHCNF_PATHA (UTF-8) and SHCNF_PATHW
// items are carried; the flush flags add nothing, as a note is posted before
// SHChangeNotify returns.
#pragma once
#include "win/pidl.h"
#include "win/user.h"

constexpr LONG SHCNE_RENAMEITEM = 0x00000001;
constexpr LONG SHCNE_CREATE = 0x00000002;
constexpr LONG SHCNE_DELETE = 0x00000004;
constexpr LONG SHCNE_MKDIR = 0x00000008;
constexpr LONG SHCNE_RMDIR = 0x00000010;
constexpr LONG SHCNE_ATTRIBUTES = 0x00000800;
constexpr LONG SHCNE_UPDATEDIR = 0x00001000;
constexpr LONG SHCNE_UPDATEITEM = 0x00002000;
constexpr LONG SHCNE_RENAMEFOLDER = 0x00020000;
constexpr LONG SHCNE_ASSOCCHANGED = 0x08000000;
constexpr LONG SHCNE_ALLEVENTS = 0x7FFFFFFF;
constexpr UINT SHCNF_IDLIST = 0x0000;
constexpr UINT SHCNF_PATHA = 0x0001;
constexpr UINT SHCNF_PATHW = 0x0005;
constexpr UINT SHCNF_TYPE = 0x00FF;
constexpr UINT SHCNF_FLUSH = 0x1000;
constexpr UINT SHCNF_FLUSHNOWAIT = 0x3000;
constexpr int SHCNRF_InterruptLevel = 0x0001;
constexpr int SHCNRF_ShellLevel = 0x0002;
constexpr int SHCNRF_RecursiveInterrupt = 0x1000;
constexpr int SHCNRF_NewDelivery = 0x8000;

struct SHChangeNotifyEntry {
  PCIDLIST_ABSOLUTE pidl;
  BOOL fRecursive;
};

// 0 when nothing could be registered (no window of this process, no entry, or an entry
// without a list).
ULONG SHChangeNotifyRegister(HWND hwnd, int sources, LONG events, UINT msg, int entries,
                             const SHChangeNotifyEntry* items);
BOOL SHChangeNotifyDeregister(ULONG id);
void SHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);
// SHChangeNotify under a plain name that every program carrying this layer exports, so
// that a module with no window layer of its own (skysync.so) finds the program's
// (dlsym(RTLD_DEFAULT, "WinLayerSHChangeNotify")) as a Windows module finds shell32's.
extern "C" void WinLayerSHChangeNotify(LONG event, UINT flags, LPCVOID item1, LPCVOID item2);
// The note's two item lists (the second may be null) and event; null for an unknown note.
HANDLE SHChangeNotification_Lock(HANDLE change, DWORD processId, PIDLIST_ABSOLUTE** pidls, LONG* event);
BOOL SHChangeNotification_Unlock(HANDLE lock);
