#include "foundation/ui_config.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "foundation/engine_settings.h"
#include "foundation/file_util.h"
#include "foundation/install_info.h"
#include "foundation/path_util.h"
#include "foundation/process_util.h"
#include "foundation/text_file.h"
#include "foundation/text_format.h"
#include "foundation/text_split.h"
#include "win/folders.h"
#include "win/profile.h"

namespace {

constexpr const wchar_t* kSection = L"setting";
constexpr const wchar_t* kFileName = L"uiconfig.ini";

std::mutex g_configLock;
CString g_greenThemeChannel = L"100031";
std::function<bool(RECT&)> g_workArea;

CString ReadProfileText(const CString& file, const wchar_t* key, const wchar_t* defaultValue, DWORD size) {
  std::vector<wchar_t> buffer(size + 1, L'\0');
  GetPrivateProfileStringW(kSection, key, defaultValue ? defaultValue : L"", buffer.data(), size, file);
  return CString(buffer.data());
}

CString IntText(int value) {
  CString text;
  text.Format(L"%d", value);
  return text;
}

// An account name becomes one folder name under the data folder, never a path.
CString AccountFolderName(const CString& name) {
  CString safe = name;
  safe.Replace(L'/', L'_');
  if (safe == L"." || safe == L"..") safe = L"_";
  return safe;
}

std::map<CString, CString> IconSizeDefaults() {
  return {{L"所有文件", L"48"},          {L"资料分类", L"48"},          {L"云盘回收站", L"48"},
          {L"来自-浏览器", L"48"},       {L"资料分类\\文档", L"48"},   {L"资料分类\\音乐", L"48"},
          {L"资料分类\\视频", L"48"},    {L"资料分类\\图片", L"96"},   {L"搜索结果", L"16"},
          {L"我的共享群", L"16"},        {L"我的文件保险箱", L"16"}};
}

std::map<CString, CString> SortOrderDefaults() {
  return {{L"所有文件", L"0,0"},        {L"资料分类", L"1,1"},        {L"云盘回收站", L"0,0"},
          {L"来自-浏览器", L"0,0"},     {L"资料分类\\文档", L"1,1"}, {L"资料分类\\音乐", L"1,1"},
          {L"资料分类\\视频", L"1,1"},  {L"搜索结果", L"0,0"},        {L"我的共享群", L"0, 0"},
          {L"我的文件保险箱", L"0, 0"}};
}

// Case-insensitive ancestor test of cloud folder keys (separator "\").
bool IsCloudSubPath(CString folder, CString path) {
  folder.TrimRight(L'\\');
  path.TrimRight(L'\\');
  if (path.GetLength() < folder.GetLength()) return false;
  if (path.Left(folder.GetLength()).CompareNoCase(folder) != 0) return false;
  return path.GetLength() == folder.GetLength() || path[folder.GetLength()] == L'\\';
}

}  // namespace

// ---- folder maps ----

void FolderSettingStore::NormalizeKey(CString& text) {
  text.MakeLower();
  text.Replace(L'/', L'\\');
  text.Replace(L"\\\\", L"\\");
  if (text.IsEmpty() || text[text.GetLength() - 1] != L'\\') text += L"\\";
  if (text[0] != L'\\') text = CString(L"\\") + text;
}

CString FolderSettingStore::FindNearest(const CString& folder, const std::map<CString, CString>& map) {
  const CString* best = nullptr;
  int bestLength = -1;
  for (const auto& [key, value] : map) {
    if (IsCloudSubPath(key, folder) && key.GetLength() > bestLength) {
      best = &value;
      bestLength = key.GetLength();
    }
  }
  return best ? *best : CString();
}

int FolderSettingStore::Load(const CString& path, int mode, const std::map<CString, CString>& defaults) {
  CMutexScope hold(m_lock);
  m_path = path;
  m_defaults.clear();
  m_stored.clear();
  m_mode = mode;
  for (const auto& [folder, value] : defaults) {
    CString key = folder;
    NormalizeKey(key);
    m_defaults[key] = value;
  }
  std::vector<CString> lines;
  ReadLinesFromFile(path, lines);
  for (const CString& line : lines) {
    std::vector<wchar_t> text(line.GetString(), line.GetString() + line.GetLength() + 1);
    wchar_t* pieces[3] = {};
    if (SplitInPlace(text.data(), L'\t', pieces, 3, false) < 2) continue;
    CString key(pieces[1]);
    NormalizeKey(key);
    m_stored[key] = CString(pieces[0]);
  }
  return 1;
}

CString FolderSettingStore::Get(const CString& folder, int* found) {
  CMutexScope hold(m_lock);
  if (found) *found = 0;
  CString key = folder;
  NormalizeKey(key);
  auto it = m_stored.find(key);
  if (it != m_stored.end()) {
    if (found) *found = 1;
    return it->second;
  }
  if (m_mode == kDefaultsOnly) return FindNearest(key, m_defaults);
  CString value = FindNearest(key, m_stored);
  return value.IsEmpty() ? FindNearest(key, m_defaults) : value;
}

void FolderSettingStore::Set(const CString& folder, const CString& value) {
  CMutexScope hold(m_lock);
  CString key = folder;
  NormalizeKey(key);
  m_stored[key] = value;
  Save();
}

int FolderSettingStore::Save() {
  CMutexScope hold(m_lock);
  if (m_path.IsEmpty()) return 1;
  std::vector<CString> lines;
  for (const auto& [key, value] : m_stored) {
    CString line;
    line.Format(L"%s\t%s", value, key);
    lines.push_back(line);
  }
  WriteUnicodeTextFile(m_path, lines);
  return 1;
}

// ---- the store ----

const CUIConfig::RectKeys CUIConfig::kMainRect{L"MainDialog_x", L"MainDialog_y", L"MainDialog_Width",
                                               L"MainDialog_Height", 900, 600, 500, 200};
const CUIConfig::RectKeys CUIConfig::kZaviRect{L"ZaviDialog_x", L"ZaviDialog_y", L"ZaviDialog_Width",
                                               L"ZaviDialog_Height", 300, 200, 200, 80};
const CUIConfig::RectKeys CUIConfig::kDuplicateRect{L"DuplicateDialog_x", L"DuplicateDialog_y",
                                                    L"DuplicateDialog_Width", L"DuplicateDialog_Height",
                                                    600, 400, 300, 120};

CUIConfig::CUIConfig() {
  m_globalFile = CombinePath(GetAppDataDir(false), kFileName);
  CreateUnicodeFileIfMissing(m_globalFile);
  m_channelId = GetInstallChannelId();
}

void CUIConfig::SetGreenThemeChannel(const CString& channel) {
  std::lock_guard<std::mutex> hold(g_configLock);
  g_greenThemeChannel = channel;
}

void CUIConfig::SetWorkAreaReader(std::function<bool(RECT&)> reader) {
  std::lock_guard<std::mutex> hold(g_configLock);
  g_workArea = std::move(reader);
}

void CUIConfig::SetUser(const CString& accountName) {
  m_userName = accountName;
  m_userFolder = CombinePath(GetAppDataDir(false), AccountFolderName(accountName));
  if (!IsDirectory(m_userFolder)) CreateDirectoryTree(m_userFolder);
  m_userFile = CombinePath(m_userFolder, kFileName);
  m_iconSizes.Load(CombinePath(m_userFolder, L"folder_iconsize.cfg"), FolderSettingStore::kInheritStored,
                   IconSizeDefaults());
  m_sortOrders.Load(CombinePath(m_userFolder, L"folder_order.cfg"), FolderSettingStore::kDefaultsOnly,
                    SortOrderDefaults());
  CreateUnicodeFileIfMissing(m_userFile);
}

CString CUIConfig::GetString(const wchar_t* key, const wchar_t* defaultValue) {
  return ReadProfileText(m_globalFile, key, defaultValue, 260);
}

int CUIConfig::GetInt(const wchar_t* key, int defaultValue) {
  return static_cast<int>(GetPrivateProfileIntW(kSection, key, defaultValue, m_globalFile));
}

BOOL CUIConfig::SetString(const wchar_t* key, const wchar_t* value) {
  return WritePrivateProfileStringW(kSection, key, value, m_globalFile);
}

BOOL CUIConfig::SetInt(const wchar_t* key, int value) { return SetString(key, IntText(value)); }

CString CUIConfig::GetUserString(const wchar_t* key, const wchar_t* defaultValue) {
  if (m_userFile.IsEmpty()) return CString(defaultValue ? defaultValue : L"");
  return ReadProfileText(m_userFile, key, defaultValue, 4096);
}

int CUIConfig::GetUserInt(const wchar_t* key, int defaultValue) {
  if (m_userFile.IsEmpty()) return defaultValue;
  return static_cast<int>(GetPrivateProfileIntW(kSection, key, defaultValue, m_userFile));
}

BOOL CUIConfig::SetUserString(const wchar_t* key, const wchar_t* value) {
  if (m_userFile.IsEmpty()) return 0;
  return WritePrivateProfileStringW(kSection, key, value, m_userFile);
}

BOOL CUIConfig::SetUserInt(const wchar_t* key, int value) { return SetUserString(key, IntText(value)); }

std::int64_t CUIConfig::GetInt64(const wchar_t* key) {
  CString text = GetString(key);
  return text.IsEmpty() ? 0 : wtoi64Safe(text);
}

void CUIConfig::SetInt64(const wchar_t* key, std::int64_t value) {
  CString text;
  text.Format(L"%I64d", value);
  SetString(key, text);
}

int CUIConfig::GetLastThemeIndex() {
  CString green;
  {
    std::lock_guard<std::mutex> hold(g_configLock);
    green = g_greenThemeChannel;
  }
  return GetInt(L"LastThemeIndex", !green.IsEmpty() && m_channelId == green ? 2 : 0);
}

CString CUIConfig::GetCacheRootPath() {
  CString path = GetString(L"CacheRootPath");
  if (!path.IsEmpty()) return path;
  return CString(win::SpecialFolder(CSIDL_APPDATA).c_str()) + L"/VexaCloudUI";
}

int CUIConfig::GetShowSuspension() {
  int chosen = 0;
  if (GetInt(L"ShowSuspension", -1) == -1) {
    chosen = GetLastAccount().IsEmpty() ? 0 : 1;
    SetInt(L"ShowSuspension", chosen);
  }
  int value = GetInt(L"ShowSuspension", -1);
  if (value != -1) return value;
  value = GetUserInt(L"ShowSuspension", -1);
  return value != -1 ? value : chosen;
}

int CUIConfig::GetShowInCompute() { return MinusOneAs(GetInt(L"ShowInCompute", 1), 1); }

int CUIConfig::GetSuspensionAlpha() {
  int alpha = GetInt(L"SuspensionAlpha", 0);
  return alpha < 30 || alpha > 100 ? 100 : alpha;
}

void CUIConfig::SetSuspensionAlpha(int v) {
  if (v == 0 || v > 100) v = 100;
  if (v < 30) v = 30;
  SetInt(L"SuspensionAlpha", v);
}

POINT CUIConfig::GetSuspensionPos() {
  return POINT{MinusOneAs(GetInt(L"SuspensionPos_x", 0), 0), MinusOneAs(GetInt(L"SuspensionPos_y", 0), 0)};
}

void CUIConfig::SetSuspensionPos(int x, int y) {
  SetInt(L"SuspensionPos_x", x);
  SetInt(L"SuspensionPos_y", y);
}

CString CUIConfig::GetLastSelectFolder() {
  CString folder = GetString(L"LastSelectFolder");
  if (!folder.IsEmpty()) return folder;
  folder = CString(win::SpecialFolder(CSIDL_PERSONAL).c_str());
  if (IsVistaOrLater()) {
    folder.TrimRight(L'/');
    int slash = folder.ReverseFind(L'/');
    if (slash > 0) folder = folder.Left(slash);
  }
  return folder;
}

CString CUIConfig::GetPassword(bool& isProtected) {
  CString clear = GetUserString(L"Password");
  if (!clear.IsEmpty()) {
    isProtected = false;
    // Left in the clear by earlier data: keep it only in protected form from now on.
    CString sealed;
    if (ProtectPassword(clear, sealed) && SetUserString(L"Password2", sealed))
      WritePrivateProfileStringW(kSection, L"Password", nullptr, m_userFile);
    return clear;
  }
  isProtected = true;
  return GetUserString(L"Password2");
}

void CUIConfig::SetPassword(const CString& v) {
  if (v.IsEmpty()) SetUserString(L"Password", L"");
}

RECT CUIConfig::ReadRect(const RectKeys& keys) {
  int x = std::max(GetUserInt(keys.x, 0), 0);
  int y = std::max(GetUserInt(keys.y, 0), 0);
  int width = std::max(GetUserInt(keys.width, 0), keys.minWidth);
  int height = std::max(GetUserInt(keys.height, 0), keys.minHeight);
  return FitRect(keys, RECT{x, y, x + width, y + height});
}

void CUIConfig::WriteRect(const RectKeys& keys, const RECT& rect) {
  RECT fitted = FitRect(keys, rect);
  SetUserInt(keys.x, fitted.left);
  SetUserInt(keys.y, fitted.top);
  SetUserInt(keys.width, fitted.right - fitted.left);
  SetUserInt(keys.height, fitted.bottom - fitted.top);
}

RECT CUIConfig::FitRect(const RectKeys& keys, RECT rect) {
  const int width = std::max(static_cast<int>(rect.right - rect.left), keys.minWidth);
  const int height = std::max(static_cast<int>(rect.bottom - rect.top), keys.minHeight);
  if (rect.left < keys.keepX - width) rect.left = keys.keepX - width;
  if (rect.top < 0) rect.top = 0;
  std::function<bool(RECT&)> reader;
  {
    std::lock_guard<std::mutex> hold(g_configLock);
    reader = g_workArea;
  }
  RECT work{};
  if (reader && reader(work)) {
    if (rect.left > work.right - keys.keepX) rect.left = work.right - keys.keepX;
    if (rect.top > work.bottom - keys.keepY) rect.top = work.bottom - keys.keepY;
  }
  rect.right = rect.left + width;
  rect.bottom = rect.top + height;
  return rect;
}

int CUIConfig::GetNetDiskLeftWidth() { return std::clamp(GetUserInt(L"NetDiskLeftWidth", 0), 138, 233); }
void CUIConfig::SetNetDiskLeftWidth(int v) { SetUserInt(L"NetDiskLeftWidth", std::clamp(v, 138, 233)); }

namespace {
bool AllDigits(const CString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < L'0' || text[i] > L'9') return false;
  return true;
}
}  // namespace

CString CUIConfig::GetLastSelectGroupID() {
  CString id = GetUserString(L"LastSelectGroupID");
  return AllDigits(id) ? id : CString();
}

void CUIConfig::SetLastSelectGroupID(const CString& v) {
  if (AllDigits(v)) SetUserString(L"LastSelectGroupID", v);
}

namespace {
// "column,flag": the number before the first comma and whether the rest is exactly "1";
// the fallbacks for a text without a comma.
void ParseSortText(const CString& text, int& column, int& flag, int fallbackColumn, int fallbackFlag) {
  int comma = text.Find(L',');
  if (comma < 0) {
    column = fallbackColumn;
    flag = fallbackFlag;
    return;
  }
  column = wtolSafe(text.Left(comma));
  flag = text.Mid(comma + 1) == L"1" ? 1 : 0;
}
}  // namespace

int CUIConfig::GetMyShareSortType(int& sortType, int& flag) {
  ParseSortText(GetUserString(L"MyShareSortType"), sortType, flag, 1, 1);
  return 1;
}

BOOL CUIConfig::SetMyShareSortType(int sortType, int flag) {
  CString text;
  text.Format(L"%d,%d", sortType, flag);
  return SetUserString(L"MyShareSortType", text);
}

int CUIConfig::ReadHours(const wchar_t* beginKey, const wchar_t* endKey, int& begin, int& end) {
  begin = GetUserInt(beginKey, 0);
  end = GetUserInt(endKey, 24);
  return begin >= 0 && begin <= 24 && end >= 0 && end <= 24 && begin != end;
}

void CUIConfig::SetAutoBackupBeginHour(int begin, int end) {
  SetUserInt(L"AutoBackupBeginHour", begin);
  SetUserInt(L"AutoBackupEndHour", end);
}

void CUIConfig::SetAutoSyncBeginHour(int begin, int end) {
  SetUserInt(L"AutoSyncBeginHour", begin);
  SetUserInt(L"AutoSyncEndHour", end);
}

int CUIConfig::GetPhotoViewType(const CString& name, int defaultValue) {
  return GetUserInt(CString(L"PhotoViewType_") + name, defaultValue);
}

void CUIConfig::SetPhotoViewType(const CString& name, int value) {
  const CString key = CString(L"PhotoViewType_") + name;
  if (value == -1) {
    if (!m_userFile.IsEmpty()) WritePrivateProfileStringW(kSection, key, nullptr, m_userFile);
    return;
  }
  SetUserInt(key, value);
}

void CUIConfig::SetTaskCountTipFinish(int index, int value) {
  if (index < 4) return;
  CString key;
  key.Format(L"TaskCountTipFinish%d", index);
  SetUserInt(key, value);
}

int CUIConfig::GetHasInstallAndroidPellor(const CString& deviceId) {
  return GetUserInt(CString(L"HasInstallAndroidPellor_") + deviceId, 0) != 0;
}

void CUIConfig::SetHasInstallAndroidPellor(const CString& deviceId) {
  SetUserInt(CString(L"HasInstallAndroidPellor_") + deviceId, 1);
}

int CUIConfig::GetIntByName(const CString& name, int defaultValue) {
  CString key = name;
  key.Trim();
  if (key.IsEmpty()) return defaultValue;
  return GetUserInt(key, defaultValue);
}

void CUIConfig::SetIntByName(const CString& name, int value) {
  CString key = name;
  key.Trim();
  if (!key.IsEmpty()) SetUserInt(key, value);
}

int CUIConfig::GetSsl() { return ZErozeimpl::GetUserInt(L"ssl", 0) != 0; }
void CUIConfig::SetSsl(int v) { ZErozeimpl::SetUserInt(L"ssl", v); }
int CUIConfig::GetSpeedLimitDown() { return MinusOneAs(ZErozeimpl::GetUserInt(L"speed_limit_down", 0), 0); }
int CUIConfig::GetSpeedLimitUp() { return MinusOneAs(ZErozeimpl::GetUserInt(L"speed_limit_up", 0), 0); }
void CUIConfig::SetSpeedLimitDown(int v) { ZErozeimpl::SetUserInt(L"speed_limit_down", v); }
void CUIConfig::SetSpeedLimitUp(int v) { ZErozeimpl::SetUserInt(L"speed_limit_up", v); }
int CUIConfig::GetAutoStart() { return IsAutoStartSet() ? 1 : 0; }
void CUIConfig::SetAutoStart(int v) { ::SetAutoStart(v != 0); }

int CUIConfig::GetFolderIconSize(const CString& folder, int* found) {
  int size = wtolSafe(m_iconSizes.Get(folder, found));
  return size == 16 || size == 48 || size == 96 || size == 256 ? size : 48;
}

void CUIConfig::SetFolderIconSize(const CString& folder, int size) { m_iconSizes.Set(folder, IntText(size)); }

CString CUIConfig::GetFolderOrderText(const CString& folder, int* found) { return m_sortOrders.Get(folder, found); }

void CUIConfig::SetFolderOrderText(const CString& folder, const CString& text) { m_sortOrders.Set(folder, text); }

int CUIConfig::GetFolderOrder(const CString& folder, int& column, int& flag, int* found) {
  ParseSortText(m_sortOrders.Get(folder, found), column, flag, 0, 0);
  return 1;
}

void CUIConfig::SetFolderOrder(const CString& folder, int column, int flag) {
  CString text;
  text.Format(L"%d,%d", column, flag);
  m_sortOrders.Set(folder, text);
}
