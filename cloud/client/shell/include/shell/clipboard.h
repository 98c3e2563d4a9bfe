// Lists of files on the clipboard and in data objects: the shell's file list (CF_HDROP),
// skydesk's own format "VexaDestopNetDiskClipBoardKey" (UTF-16LE text: the source folder
// with a trailing separator, then one local path per line, lines ending in "\r\n"), the
// marker file that skydesk drags in place of cloud files that are not on disk, and
// "Preferred DropEffect" (DROPEFFECT_MOVE marks a cut). Every failure answers "no data".
#pragma once
#include <string>
#include <vector>

#include "win/clipboard.h"
#include "win/ole.h"

constexpr const wchar_t* kOwnClipboardFormatName = L"VexaDestopNetDiskClipBoardKey";
constexpr const wchar_t* kClipboardMarkerName = L"VexaCloudUI_{9B2DA1D6-CA80-4293-BCDD-5E4D71CE01B0}.cfg";

UINT RegisterOwnClipboardFormat();
UINT RegisterPreferredDropEffectFormat();

void EmptyClipboardFor(HWND window);
int PasteFilesFromClipboard(std::vector<std::wstring>& files, HWND window, bool cutOnly);
bool IsClipboardCut(HWND window);
int IsOwnDataObject(IDataObject* data, std::wstring& sourceFolder);
int HasOwnClipboardData(std::wstring& sourceFolder);
int GetClipboardFilesFromDataObject(IDataObject* data, std::vector<std::wstring>& files);
int GetClipboardFileList(std::vector<std::wstring>& files);
HRESULT FillDataObjectWithFiles(FORMATETC* format, STGMEDIUM* medium, const std::vector<std::wstring>& files);
void SetFormatEtc(FORMATETC* format, CLIPFORMAT clipFormat, DVTARGETDEVICE* device, DWORD aspect, LONG index,
                  DWORD tymed);
bool IsOwnClipboardMarkerFile(const std::wstring& path);
std::wstring EnsureClipboardMarkerFile();

// The own format's bytes (UTF-16LE) for a source folder and paths, and the text they hold.
std::string EncodeOwnClipboardText(const std::wstring& folder, const std::vector<std::wstring>& paths);
HGLOBAL MakeOwnClipboardBlock(const std::wstring& folder, const std::vector<std::wstring>& paths);
std::wstring OwnClipboardText(HGLOBAL block);

std::vector<std::wstring>& SplitString(const std::wstring& text, const std::wstring& separator,
                                       std::vector<std::wstring>& parts);
// Expands %NAME% from the environment (unknown names stay as written), at most 520
// characters. Program folders are never rewritten: " (x86)" stays where it stands.
std::wstring ExpandEnvironmentPath(const wchar_t* text);
bool Is64BitWindows();
bool IsWindows7OrLater();
