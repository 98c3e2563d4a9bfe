// Small helpers shared by the interface, the settings, the views and the thumbnails:
// text, path, URL and file helpers, the stored sign-in text, the time comparison that
// tolerates FAT32 clocks, machine facts and the thread base of the thumbnail worker.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "win/sync.h"
#include "win/types.h"

namespace skyapi {

// The module-wide flag set at sign-in when the sync root lies on a FAT32 volume.
void SetFat32(bool on);
bool IsFat32();
bool TimesMatch(uint32_t a, uint32_t b, bool loose);

// Worker base with a stop event: Start throws when the last thread still runs, SignalStop
// throws without a thread.
class thread {
 public:
  thread();
  virtual ~thread();
  void Start();
  void SignalStop();
  void Stop();
  bool StopRequested() const;
  HANDLE StopEvent() const { return stopEvent_; }

 protected:
  virtual void Run() = 0;

 private:
  HANDLE stopEvent_;
  std::unique_ptr<std::thread> worker_;
  HANDLE done_;
};

namespace util {

bool FindQTFromPwd(const std::string& text, std::string& q, std::string& t);
std::wstring JoinPath(std::wstring a, std::wstring b);
std::wstring ToSlashPath(std::wstring path, bool trim);
int SplitText(wchar_t* text, wchar_t separator, wchar_t** pieces, int capacity, bool sanitize);
int SplitToVector(std::wstring text, wchar_t separator, std::vector<std::wstring>& pieces, bool sanitize);
int SplitByString(const std::wstring& separator, const std::wstring& text, std::vector<std::wstring>& pieces);
void EnsureUnicodeFile(const std::wstring& path);
// Position of the last component; ascii is false when it holds a character of 128 or above.
size_t GetFileNamePart(const std::wstring& path, bool* ascii);
std::wstring FileNameOfText(const std::wstring& path);
std::wstring GetExtensionLower(const std::wstring& path, bool withDot);
void CopyExtensionLower(const std::wstring& path, bool withDot, wchar_t* buffer, size_t length);
std::wstring MajorVersionOf(const std::wstring& version);
std::wstring FormatThousands(int64_t value);
std::string UrlEncodeBytes(const void* bytes, size_t length);
std::string UrlEncodeUtf8(const std::wstring& text);
bool Base64Decode(const char* text, size_t length, uint8_t* out, size_t* inCapacityOutLength);
int64_t DecodeBase64Number(const char* text);
std::wstring UrlHost(const std::wstring& address);
void NormalizeHttpUrl(std::wstring& address);
bool IsDirectChildOf(const std::wstring& folder, const std::wstring& path);
std::wstring FirstLevelUnder(std::wstring folder, const std::wstring& path);
void ScrambleBytes(uint8_t* bytes, size_t length, const std::string& key);
void UnscrambleBytes(uint8_t* bytes, size_t length, const std::string& key);
uint8_t RotateByteLeft(uint8_t value, unsigned bits);
// The file system of the volume that holds a path ("NotFound" when it does not exist).
std::wstring GetFileSystemName(const std::wstring& path);
std::wstring GetExePath();
std::wstring PathBesideExe(const std::wstring& name);
std::string GetOsVersionText();

}  // namespace util
}  // namespace skyapi
