// Target folders, picture names and the recognition of pictures imported before.
#include "albums/import_target.h"

#include <openssl/evp.h>

#include <cwctype>
#include <memory>
#include <vector>

#include "albums/win_aes.h"
#include "foundation/client_secrets.h"
#include "foundation/path_util.h"
#include "win/profile.h"
#include "win/text.h"
#include "win/time.h"
#include "win/wininet.h"

namespace skydesk {

namespace {

constexpr ULONGLONG kOneSecond = 10000000;  // in 100-ns units
constexpr int kDevicePhone = 1;
constexpr int kDeviceOther = 2;
constexpr size_t kMaxCheckPlainBytes = 1024;
constexpr int kMaxSourcePathChars = 259;

CString Upper(CString text) {
  text.MakeUpper();
  return text;
}

CString TrimSlash(CString path) {
  path.TrimRight(L'/');
  return path;
}

// The name of the folder that holds the picture on the device (the last folder of its path).
CString DeviceFolderName(const CString& namePath) {
  return GetFileNameEx(GetParentPath(namePath), true);
}

ImportPicItem Shifted(const ImportPicItem& item, bool later) {
  ImportPicItem copy = item;
  ULONGLONG t = win::FileTimeToU64(item.written);
  t = later ? t + kOneSecond : t - kOneSecond;
  copy.written = win::U64ToFileTime(t);
  return copy;
}

// A key or IV of the device check: 16 printable ASCII characters.
bool IsCheckKeyText(const std::wstring& text) {
  if (text.size() != 16) return false;
  for (wchar_t c : text)
    if (c < 0x21 || c > 0x7E) return false;
  return true;
}

bool IsHttpAddress(const std::wstring& text) {
  return (text.rfind(L"http://", 0) == 0 && text.size() > 7) || (text.rfind(L"https://", 0) == 0 && text.size() > 8);
}

}  // namespace

DeviceCheckSettings ReadDeviceCheckSettings() {
  DeviceCheckSettings check;
  const std::wstring endpoint = ReadClientSetting(L"DeviceCheckEndpoint");
  if (IsHttpAddress(endpoint)) check.endpoint = CString(endpoint.c_str());
  const std::wstring key = ReadClientSetting(L"DeviceCheckKey");
  if (IsCheckKeyText(key)) check.key = win::WideToUtf8(key);
  const std::wstring iv = ReadClientSetting(L"DeviceCheckIv");
  if (IsCheckKeyText(iv)) check.iv = win::WideToUtf8(iv);
  return check;
}

CImportPicTarget::CImportPicTarget() { SetDefaultFilter(); }

void CImportPicTarget::Configure(IImportEngine* engine, const CString& appDataDir, const DeviceCheckSettings& check) {
  engine_ = engine;
  appDataDir_ = appDataDir;
  check_ = check;
}

void CImportPicTarget::Configure(IImportEngine* engine, const CString& appDataDir) {
  Configure(engine, appDataDir, ReadDeviceCheckSettings());
}

void CImportPicTarget::SetDefaultFilter() {
  minSize_ = kMinSize;
  maxSize_ = kMaxSize;
  types_.clear();
  types_.insert(Upper(L".JPG"));
  types_.insert(Upper(L".JPEG"));
}

CString CImportPicTarget::DeviceIniPath() const {
  return JoinPath(appDataDir_.IsEmpty() ? GetAppDataDir(false) : appDataDir_, L"device.ini");
}

void CImportPicTarget::Prepare(const ImportDeviceRecord& device) {
  phoneLayout_ = false;
  picturesRoot_ = JoinPath(engine_ ? engine_->GetDiskRoot() : CString(), L"图片");
  ResolveTargetFolder(device);
}

void CImportPicTarget::ResolveTargetFolder(const ImportDeviceRecord& device) {
  const CString root = TrimSlash(engine_ ? engine_->GetDiskRoot() : CString());
  if (device.shortName.IsEmpty()) {
    targetFolder_ = root + L"/来自-电脑导入的照片";
    return;
  }
  if (device.apple) {
    targetFolder_ = root + L"/来自-" + device.shortName + L"/图片";
    return;
  }
  const CString other = root + L"/来自-" + device.shortName + L"/照片";
  if (device.vendorId.IsEmpty() || device.productId.IsEmpty()) {
    targetFolder_ = other;
    return;
  }
  const CString key = Upper(device.vendorId) + L"_" + Upper(device.productId);
  const CString phoneFolder = root + L"/来自-手机" + device.shortName;
  const CString ini = DeviceIniPath();
  int state = static_cast<int>(GetPrivateProfileIntW(L"Dev", key.GetString(), 0, ini.GetString()));
  // Only the two answers are kept; anything else in the file is asked again.
  if (state != kDevicePhone && state != kDeviceOther) state = 0;
  if (state == 0) {
    const CString answer = CheckDevice(key);
    if (answer.IsEmpty()) {
      // No answer: a phone for this import, but not remembered, so the next import asks.
      state = kDevicePhone;
    } else {
      state = answer == L"-1" ? kDeviceOther : kDevicePhone;
      if (state == kDeviceOther && engine_ && engine_->HasCloudFile(phoneFolder)) state = kDevicePhone;
      CString value;
      value.Format(L"%d", state);
      WritePrivateProfileStringW(L"Dev", key.GetString(), value.GetString(), ini.GetString());
    }
  }
  if (state == kDevicePhone) {
    phoneLayout_ = true;
    targetFolder_ = phoneFolder + L"/图片";
  } else {
    targetFolder_ = other;
  }
}

CString CImportPicTarget::BuildPictureName(const ImportPicItem* item, int variant) const {
  if (!item) return CString();
  const CString fileName = GetFileNameEx(item->namePath, true);
  const int dot = fileName.ReverseFind(L'.');
  const CString ext = dot >= 0 ? Upper(fileName.Mid(dot)) : CString();
  FILETIME local{};
  SYSTEMTIME t{};
  FileTimeToLocalFileTime(&item->written, &local);
  FileTimeToSystemTime(&local, &t);
  CString name;
  name.Format(L"PIC_%d%02d%02d_%02d%02d%02d_%03X", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
              static_cast<unsigned>(item->size % 4096));
  if (variant == kReencoded) name += L"_M";
  else if (variant == kHigh) name += L"_H";
  name += ext;
  if (phoneLayout_) name = DeviceFolderName(item->namePath) + L"/" + name;
  return name;
}

bool CImportPicTarget::ShouldImport(const ImportPicItem& item) {
  if (item.written.dwLowDateTime == 0 && item.written.dwHighDateTime == 0) return false;
  const CString fileName = GetFileNameEx(item.namePath, true);
  const int dot = fileName.ReverseFind(L'.');
  if (dot < 0 || !types_.count(Upper(fileName.Mid(dot)))) return false;
  const int64_t size = static_cast<int64_t>(item.size);
  if (!(size > minSize_ && size < maxSize_)) return false;
  if (ExistsUnderGeneratedName(item) || ExistsUnderSourceName(item)) return false;
  if (ExistsUnderGeneratedName(Shifted(item, true))) return false;
  if (ExistsUnderGeneratedName(Shifted(item, false))) return false;
  return true;
}

bool CImportPicTarget::ExistsUnderGeneratedName(const ImportPicItem& item) const {
  if (!engine_) return false;
  for (int variant : {kReencoded, kHigh, kPlain})
    if (engine_->HasCloudFile(CombinePath(targetFolder_, BuildPictureName(&item, variant)))) return true;
  return false;
}

bool CImportPicTarget::ExistsUnderSourceName(const ImportPicItem& item) const {
  if (!engine_) return false;
  const CString namePath = item.namePath.Left(kMaxSourcePathChars);
  const CString parent = GetParentPath(namePath);
  CString path = picturesRoot_;
  // A picture that lies directly in a drive root has no folder name to add.
  if (!parent.IsEmpty() && parent != L"/") path = CombinePath(path, GetFileNameEx(parent, true));
  path = CombinePath(path, GetFileNameEx(namePath, true));
  return engine_->HasCloudFile(path);
}

CString CImportPicTarget::EncryptCheckParam(const std::string& plain, const std::string& key, const std::string& iv) {
  if (plain.empty() || plain.size() > kMaxCheckPlainBytes || key.size() < 16 || iv.size() < 16) return CString();
  WinAES aes(nullptr, WinAES::AllowNewKeySet | WinAES::DeleteKeySetOnClose);
  if (!aes.SetKeyWithIv(reinterpret_cast<const unsigned char*>(key.data()), 16,
                        reinterpret_cast<const unsigned char*>(iv.data()), 16))
    return CString();
  unsigned char* cipher = nullptr;
  size_t length = 0;
  if (!aes.EncryptToNew(reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), cipher, length))
    return CString();
  std::unique_ptr<unsigned char[]> owned(cipher);
  std::string base64(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), cipher, static_cast<int>(length));
  base64.resize(static_cast<size_t>(written));
  std::string escaped;
  static const char* kHex = "0123456789ABCDEF";
  for (unsigned char c : base64) {
    if (c == ' ') escaped += '+';
    else if (std::isalnum(c) || std::string_view("-_.!~*'()").find(static_cast<char>(c)) != std::string_view::npos)
      escaped += static_cast<char>(c);
    else {
      escaped += '%';
      escaped += kHex[c >> 4];
      escaped += kHex[c & 15];
    }
  }
  return CString(win::Utf8ToWide(escaped).c_str());
}

CString CImportPicTarget::HttpGetText(const CString& url, DWORD timeoutMs) {
  HINTERNET session = InternetOpenW(L"skydesk", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (!session) return CString();
  InternetSetOptionW(session, INTERNET_OPTION_CONNECT_TIMEOUT, &timeoutMs, sizeof timeoutMs);
  InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeoutMs, sizeof timeoutMs);
  CString text;
  if (HINTERNET request = InternetOpenUrlW(session, url.GetString(), nullptr, 0,
                                           INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0)) {
    DWORD status = 0, size = sizeof status;
    if (HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) &&
        status < 400) {
      std::string body;
      char chunk[4096];
      DWORD read = 0;
      while (InternetReadFile(request, chunk, sizeof chunk, &read) && read > 0) body.append(chunk, read);
      text = CString(win::Utf8ToWide(body).c_str());
    }
    InternetCloseHandle(request);
  }
  InternetCloseHandle(session);
  return text;
}

CString CImportPicTarget::CheckDevice(const CString& deviceKey) {
  if (check_.endpoint.IsEmpty()) return CString();
  const std::string plain = "os=3&bit=1&id=" + win::WideToUtf8(deviceKey.view()) + "&is_lite=1";
  const CString param = EncryptCheckParam(plain, check_.key, check_.iv);
  if (param.IsEmpty()) return CString();
  CString url = check_.endpoint;
  if (url.Right(1) != L"/") url += L"/";
  url += L"intf/checkMobile?para=" + param;
  return HttpGetText(url, check_.timeoutMs);
}

}  // namespace skydesk
