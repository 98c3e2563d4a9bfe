// Where the pictures of a connected phone or camera go in the cloud and under which names:
// the target folder of the device, names built from a picture's time and size
// ("PIC_20140517_093012_687.JPG", "_M" for a re-encoded copy), the filter (JPEG, more than
// 100 KiB, less than 30 MiB) and the recognition of pictures imported before. Whether a
// device with USB ids is a phone is asked once per model of the service's mobile-device
// check and kept in "device.ini" ([Dev] "VID_PID" = 1 phone, 2 other device).
//
//   Prepare(device) --> target folder:
//     no name            <root>/来自-电脑导入的照片
//     Apple device       <root>/来自-<name>/图片
//     no USB ids         <root>/来自-<name>/照片
//     a phone            <root>/来自-手机<name>/图片   (names prefixed with the device folder)
//     another device     <root>/来自-<name>/照片
#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "albums/import_records.h"
#include "mfc/cstring.h"

namespace skydesk {

// The device check: where and with what it asks. The key and IV are a setting every client
// shares (16 characters each); the endpoint is the service's host.
struct DeviceCheckSettings {
  CString endpoint;  // "http://host:port/" (the path "intf/checkMobile" is added); empty: not asked
  std::string key = "7b19e3c05f28d6ab";
  std::string iv = "7b19e3c05f28d6ab";
  DWORD timeoutMs = 10000;  // a check that gets no answer in time counts as failed
};

// The device check as the client's settings give it ("DeviceCheckEndpoint", an http:// or
// https:// address; "DeviceCheckKey" and "DeviceCheckIv", 16 ASCII characters each); a value
// that is missing or not of that form leaves the built-in one. Read at each call.
DeviceCheckSettings ReadDeviceCheckSettings();

class CImportPicTarget {
 public:
  static constexpr int64_t kMinSize = 102400;
  static constexpr int64_t kMaxSize = 31457280;
  enum Variant { kPlain = 0, kReencoded = 1, kHigh = 2 };

  CImportPicTarget();
  // The engine, the folder of "device.ini" and the device check; set once by the manager.
  void Configure(IImportEngine* engine, const CString& appDataDir, const DeviceCheckSettings& check);
  // The same with the device check of the client's settings (ReadDeviceCheckSettings).
  void Configure(IImportEngine* engine, const CString& appDataDir);

  void SetDefaultFilter();
  void Prepare(const ImportDeviceRecord& device);
  void ResolveTargetFolder(const ImportDeviceRecord& device);
  bool ShouldImport(const ImportPicItem& item);
  CString BuildPictureName(const ImportPicItem* item, int variant) const;

  CString TargetFolder() const { return targetFolder_; }
  CString PicturesRoot() const { return picturesRoot_; }
  bool PhoneLayout() const { return phoneLayout_; }

  // The request parameter: the plain text AES-CBC encrypted with the key and IV, Base64,
  // URL-escaped; empty when anything fails.
  static CString EncryptCheckParam(const std::string& plain, const std::string& key, const std::string& iv);
  // One GET; the body as text, empty on any failure or a status of 400 and up.
  static CString HttpGetText(const CString& url, DWORD timeoutMs);
  // The check's answer for a device key ("VID_PID"): the body, empty when it failed.
  CString CheckDevice(const CString& deviceKey);

 private:
  bool ExistsUnderGeneratedName(const ImportPicItem& item) const;
  bool ExistsUnderSourceName(const ImportPicItem& item) const;
  CString DeviceIniPath() const;

  CString targetFolder_;
  CString picturesRoot_;
  int64_t minSize_ = kMinSize;
  int64_t maxSize_ = kMaxSize;
  std::set<CString> types_;
  bool phoneLayout_ = false;
  IImportEngine* engine_ = nullptr;
  CString appDataDir_;
  DeviceCheckSettings check_;
};

}  // namespace skydesk
