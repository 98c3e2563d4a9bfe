// What the installation left for the program: the start-with-the-session entry, the
// uninstall entry with the install channel, file versions, shortcuts, the values of the
// usage-statistics URLs and the signature of the account interface's queries.
#pragma once
#include <cstdint>

#include "mfc/cstring.h"
#include "win/types.h"

// ---- start with the session (HKCU Run "Vexacloud" = "\"<program>\" /autostart") ----
bool SetAutoStart(bool enable);
// True when the entry names this program (compared without regard to case).
bool IsAutoStartSet();

// ---- uninstall entry (HKLM "...\Uninstall\Vexa云盘（网盘版）") ----
// "pid", cut to 32 characters, read once per process ("" when missing).
CString GetInstallChannelId();
bool HasInstallLocation();

// ---- file versions ----
// "a.b.c.d" of the file's version resource; false for a null file or buffer, a buffer of
// fewer than 2048 characters or a file without one.
bool GetFileVersionText(const wchar_t* file, wchar_t* buffer, DWORD length);
CString GetExeVersionCached();
CString GetModuleVersionCached();

// ---- statistics ----
// The partner id given with "/pid=" on the command line (set by the application).
void SetPartnerId(const CString& partnerId);
CString GetMachineIdCached();
bool GetMachineIdText(wchar_t* buffer, int length);
CString GetTickCountText();
// Lower-cases the whole URL, then fills {mid}, {pid}, {zt}, {ver} and {modulever}.
bool FillStatUrl(CString& url);
// The client does not take part in the user-experience plan: nothing is sent, false.
bool ReportUserClick(const CString& url);
CString BuildStatQuery();

// ---- account interface ----
// MD5 of the query's "&"-separated pieces, URL-decoded, sorted byte-wise and joined,
// followed by the secret. The caller appends "&sig=" and the digest as hex.
const BYTE* SignQuery(const CString& query, BYTE digest[16], const CString& secret);

// ---- shortcuts (desktop entry files) ----
HRESULT CreateShortcut(const CString& target, const CString& workingFolder, const CString& shortcutFile,
                       const CString& description);
bool ReadShortcutTarget(const CString& shortcutFile, wchar_t* buffer, int size);
bool ResolveShortcut(const wchar_t* shortcutFile, wchar_t* path, wchar_t* arguments);
