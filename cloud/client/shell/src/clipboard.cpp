// Lists of files on the clipboard and in data objects.
#include "shell/clipboard.h"

#include <cstdlib>
#include <cwctype>
#include <memory>

#include "foundation/path_util.h"
#include "win/file.h"
#include "win/shell.h"
#include "win/sync.h"
#include "win/text.h"

namespace {

// Both loops stop at b == e, so a text of nothing but white space comes back empty.
std::wstring Trim(const std::wstring& text) {
  size_t b = 0, e = text.size();
  while (b < e && std::iswspace(text[b])) ++b;
  while (e > b && std::iswspace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// A medium taken from a data object, released with the scope.
struct Medium {
  STGMEDIUM m{};
  // True only once GetData has succeeded, so the destructor never releases a medium that was not
  // filled.
  bool held = false;
  ~Medium() {
    if (held) ReleaseStgMedium(&m);
  }
};

// False can still leave medium.held true: GetData succeeded but gave another kind of medium or a
// null handle. The caller's Medium releases it in that case too.
bool GetGlobal(IDataObject* data, CLIPFORMAT format, Medium& medium) {
  FORMATETC fe{};
  SetFormatEtc(&fe, format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  if (data->QueryGetData(&fe) != S_OK) return false;
  if (FAILED(data->GetData(&fe, &medium.m))) return false;
  medium.held = true;
  return medium.m.tymed == TYMED_HGLOBAL && medium.m.hGlobal != nullptr;
}

}  // namespace

// Registering the same name again returns the same identifier, so callers ask each time and
// nothing is stored.
UINT RegisterOwnClipboardFormat() { return RegisterClipboardFormatW(kOwnClipboardFormatName); }
UINT RegisterPreferredDropEffectFormat() { return RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT); }

void EmptyClipboardFor(HWND window) {
  if (!OpenClipboard(window)) return;
  EmptyClipboard();
  CloseClipboard();
}

// Appends to files without clearing it. A result of 1 says the clipboard held a file list, not
// that paths were added: with cutOnly and a list that was copied, files stays as it was.
int PasteFilesFromClipboard(std::vector<std::wstring>& files, HWND window, bool cutOnly) {
  const UINT effectFormat = RegisterPreferredDropEffectFormat();
  if (!OpenClipboard(window)) return 0;
  // The handle belongs to the clipboard and is good only until CloseClipboard, so the paths are
  // read out before closing.
  HANDLE drop = GetClipboardData(CF_HDROP);
  if (drop == nullptr) {
    CloseClipboard();
    return 0;
  }
  if (cutOnly) {
    HANDLE effect = GetClipboardData(effectFormat);
    const auto bytes = effect != nullptr ? win::GlobalBytes(effect) : std::vector<BYTE>();
    DWORD value = 0;
    // The effect is a little-endian DWORD. Bytes 02 00 00 00 give 2, which has the DROPEFFECT_MOVE
    // bit; a copy, 01 00 00 00, has not. A missing or short block leaves value at 0 and counts as
    // no cut.
    if (bytes.size() >= 4) value = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (DWORD(bytes[3]) << 24);
    if (!(value & DROPEFFECT_MOVE)) {
      CloseClipboard();
      return 1;
    }
  }
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    // The reported length leaves out the terminator that DragQueryFileW writes, hence one more
    // character here and the resize after the call.
    std::wstring name(length + 1, L'\0');
    DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(length);
    files.push_back(name);
  }
  CloseClipboard();
  return 1;
}

bool IsClipboardCut(HWND window) {
  const UINT effectFormat = RegisterPreferredDropEffectFormat();
  if (!OpenClipboard(window)) return false;
  HANDLE effect = GetClipboardData(effectFormat);
  // GlobalBytes is taken into a vector before the clipboard closes, as the handle may not be used
  // after that.
  const auto bytes = effect != nullptr ? win::GlobalBytes(effect) : std::vector<BYTE>();
  CloseClipboard();
  // DROPEFFECT_MOVE is 2 and lies in the lowest byte, so testing bytes[0] is enough once the full
  // four bytes are there.
  return bytes.size() >= 4 && (bytes[0] & DROPEFFECT_MOVE) != 0;
}

// The first line is the folder with a closing slash, then comes one path to a line. Folder "/a"
// with path "/a/x" gives "/a/\r\n/a/x\r\n"; an empty folder becomes "/". The readers below count
// on the folder being part 0.
std::string EncodeOwnClipboardText(const std::wstring& folder, const std::vector<std::wstring>& paths) {
  std::wstring text = folder;
  if (text.empty() || text.back() != L'/') text += L'/';
  for (const auto& p : paths) text += L"\r\n" + p;
  text += L"\r\n";
  return win::WideToUtf16Le(text);
}

HGLOBAL MakeOwnClipboardBlock(const std::wstring& folder, const std::vector<std::wstring>& paths) {
  std::string bytes = EncodeOwnClipboardText(folder, paths);
  // Two zero bytes make one UTF-16 terminator. A global block may be larger than what was asked
  // for, and OwnClipboardText finds the end of the text by this pair.
  bytes.append(2, '\0');
  return win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
}

std::wstring OwnClipboardText(HGLOBAL block) {
  const auto bytes = win::GlobalBytes(block);
  // Steps by whole UTF-16 units and stops at a pair of zeros or when fewer than two bytes are
  // left. Bytes 41 00 00 00 end at 2: the zero half of the first letter does not stop the scan.
  size_t end = 0;
  while (end + 1 < bytes.size() && (bytes[end] != 0 || bytes[end + 1] != 0)) end += 2;
  return win::Utf16LeToWide(std::string_view(reinterpret_cast<const char*>(bytes.data()), end));
}

// Returns 1 and sets sourceFolder for a data object of our own, known by the private format or
// else by the marker file in its file list. On 0 sourceFolder is left untouched.
int IsOwnDataObject(IDataObject* data, std::wstring& sourceFolder) {
  if (data == nullptr) return 0;
  data->AddRef();
  int answer = 0;
  Medium own;
  if (GetGlobal(data, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), own)) {
    const std::wstring text = OwnClipboardText(own.m.hGlobal);
    if (!text.empty()) {
      std::vector<std::wstring> parts;
      SplitString(text, L"\r\n", parts);
      if (!parts.empty()) {
        sourceFolder = Trim(parts[0]);
        answer = 1;
      }
    }
  } else if (!own.held) {
    // Tried only when the private format gave no medium at all. If it gave one of the wrong kind,
    // the file list is not looked at.
    Medium drop;
    if (GetGlobal(data, CF_HDROP, drop)) {
      const auto names = win::DropFilePaths(drop.m.hGlobal);
      if (names && !names->empty() && IsOwnClipboardMarkerFile((*names)[0])) {
        // The marker file comes first and the path after it names the source; a list of the marker
        // alone names the marker itself.
        sourceFolder = names->size() > 1 ? (*names)[1] : (*names)[0];
        answer = 1;
      }
    }
  }
  data->Release();
  return answer;
}

int HasOwnClipboardData(std::wstring& sourceFolder) {
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || data == nullptr) return 0;
  const int answer = IsOwnDataObject(data, sourceFolder);
  data->Release();
  return answer;
}

// Appends to files and returns 1 only if at least one path that is not blank was found. Only the
// private format is read here, not CF_HDROP.
int GetClipboardFilesFromDataObject(IDataObject* data, std::vector<std::wstring>& files) {
  if (data == nullptr) return 0;
  Medium own;
  if (!GetGlobal(data, static_cast<CLIPFORMAT>(RegisterOwnClipboardFormat()), own)) return 0;
  std::vector<std::wstring> parts;
  SplitString(OwnClipboardText(own.m.hGlobal), L"\r\n", parts);
  int answer = 0;
  // Part 0 is the source folder, so the paths start at 1.
  for (size_t i = 1; i < parts.size(); ++i) {
    const std::wstring path = Trim(parts[i]);
    if (path.empty()) continue;  // the text's last line break leaves an empty part
    files.push_back(path);
    answer = 1;
  }
  return answer;
}

int GetClipboardFileList(std::vector<std::wstring>& files) {
  // Cleared before the clipboard is asked, so a failure leaves an empty list and not the one of an
  // earlier call.
  files.clear();
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || data == nullptr) return 0;
  const int answer = GetClipboardFilesFromDataObject(data, files);
  data->Release();
  return answer;
}

void SetFormatEtc(FORMATETC* format, CLIPFORMAT clipFormat, DVTARGETDEVICE* device, DWORD aspect, LONG index,
                  DWORD tymed) {
  if (format == nullptr) return;
  format->cfFormat = clipFormat;
  format->ptd = device;
  format->dwAspect = aspect;
  format->lindex = index;
  format->tymed = tymed;
}

// On success the block belongs to the medium, and with pUnkForRelease null ReleaseStgMedium frees
// it. On E_FAIL neither format nor medium has been written.
HRESULT FillDataObjectWithFiles(FORMATETC* format, STGMEDIUM* medium, const std::vector<std::wstring>& files) {
  if (format == nullptr || medium == nullptr || files.empty()) return E_FAIL;
  HGLOBAL block = win::MakeDropFiles(files);
  if (block == nullptr) return E_FAIL;
  SetFormatEtc(format, CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL);
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = block;
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

// The name may stand anywhere in the path, so folder and spelling of separators do not matter.
bool IsOwnClipboardMarkerFile(const std::wstring& path) { return path.find(kClipboardMarkerName) != std::wstring::npos; }

// The marker is an empty hidden file in the application data folder. An existing one is left as it
// is, and the path is returned whether or not the file could be made.
std::wstring EnsureClipboardMarkerFile() {
  std::wstring dir = GetAppDataDir(true).GetString();
  if (!dir.empty() && dir.back() != L'/') dir += L'/';
  const std::wstring path = dir + kClipboardMarkerName;
  if (!PathFileExistsW(path.c_str())) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  return path;
}

// Appends to parts and keeps empty pieces, so n separators give n + 1 parts: "a\r\n" yields "a"
// and "", and an empty text yields one empty part.
std::vector<std::wstring>& SplitString(const std::wstring& text, const std::wstring& separator,
                                       std::vector<std::wstring>& parts) {
  // An empty separator would be found at start again and again without moving it, and the loop
  // below would never end.
  if (separator.empty()) {
    parts.push_back(text);
    return parts;
  }
  size_t start = 0;
  for (size_t at; (at = text.find(separator, start)) != std::wstring::npos; start = at + separator.size())
    parts.push_back(text.substr(start, at - start));
  parts.push_back(text.substr(start));
  return parts;
}

std::wstring ExpandEnvironmentPath(const wchar_t* text) {
  if (text == nullptr) return L"";
  const std::wstring in(text);
  std::wstring out;
  for (size_t i = 0; i < in.size();) {
    // A '%' opens a name only if another follows with something between. In "%A%B%" with A unset,
    // the first '%' and the A are copied as they are, and the second '%' then opens B.
    const size_t close = in[i] == L'%' ? in.find(L'%', i + 1) : std::wstring::npos;
    if (close != std::wstring::npos && close > i + 1) {
      const char* value = std::getenv(win::WideToUtf8(in.substr(i + 1, close - i - 1)).c_str());
      if (value != nullptr) {
        out += win::Utf8ToWide(value);
        i = close + 1;
        continue;
      }
    }
    out += in[i++];
  }
  // A result of more than 520 characters is dropped and the text comes back with nothing expanded.
  return out.size() > 520 ? in : out;
}

bool Is64BitWindows() {
#if defined(__x86_64__) || defined(__aarch64__)
  // Answers for the architecture this was compiled for; the system is not asked at run time.
  return true;
#else
  return false;
#endif
}

bool IsWindows7OrLater() { return true; }
