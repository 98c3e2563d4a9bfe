// A host name kept as a client setting: read once from the settings key, with a default,
// and replaceable for the rest of the process.
#pragma once
#include <mutex>

#include "foundation/client_secrets.h"
#include "mfc/cstring.h"

namespace skydesk {

class HostSetting {
 public:
  HostSetting(const wchar_t* name, const wchar_t* fallback) : name_(name), fallback_(fallback) {}
  CString Get() {
    std::lock_guard<std::mutex> hold(lock_);
    if (!read_) {
      const std::wstring stored = ReadClientSetting(name_);
      value_ = stored.empty() ? CString(fallback_) : CString(stored);
      read_ = true;
    }
    return value_;
  }
  void Set(const CString& host) {
    std::lock_guard<std::mutex> hold(lock_);
    value_ = host;
    read_ = true;
  }

 private:
  const wchar_t* name_;
  const wchar_t* fallback_;
  std::mutex lock_;
  bool read_ = false;
  CString value_;
};

}  // namespace skydesk
