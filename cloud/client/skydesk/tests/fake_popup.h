// A pop-up object of the security suite's utility library, for tests: it answers as it is
// told and keeps what it was asked.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "skydesk/util_popup.h"

namespace desk::popup_test {

inline uint32_t U32At(const unsigned char* bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}
inline std::u16string TextAt(const unsigned char* bytes, size_t at, size_t units) {
  std::u16string text;
  for (size_t i = 0; i < units; ++i) {
    const char16_t c = static_cast<char16_t>(bytes[at + 2 * i] | bytes[at + 2 * i + 1] << 8);
    if (c == 0) break;
    text += c;
  }
  return text;
}

// A pop-up object that answers as it is told and keeps what it was asked.
struct FakePopup : IVexaPopup {
  HRESULT enableResult = S_OK;
  uint32_t enableFlag = 1;
  HRESULT existResult = 1;
  HRESULT setResult = S_OK;
  std::vector<int> calls;
  std::vector<unsigned char> request;
  uint32_t presetFlag = 0;
  int released = 0;

  HRESULT QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
  ULONG AddRef() override { return 2; }
  ULONG Release() override {
    ++released;
    return 1;
  }
  HRESULT Reserved3() override { return E_NOTIMPL; }
  HRESULT Reserved4() override { return E_NOTIMPL; }
  HRESULT Reserved5() override { return E_NOTIMPL; }
  HRESULT Reserved6() override { return E_NOTIMPL; }
  HRESULT Reserved7() override { return E_NOTIMPL; }
  HRESULT PopupIsEnableFromSvr(void* in, void* out) override {
    calls.push_back(8);
    const auto* bytes = static_cast<const unsigned char*>(in);
    request.assign(bytes, bytes + U32At(bytes, 0));
    auto* answer = static_cast<PopupAnswer*>(out);
    presetFlag = answer->bEnablePopup;
    answer->bEnablePopup = enableFlag;
    return enableResult;
  }
  HRESULT PopupIsExist() override {
    calls.push_back(9);
    return existResult;
  }
  HRESULT SetPopupExistFlag() override {
    calls.push_back(10);
    return setResult;
  }
  HRESULT ClearPopupExistFlag() override {
    calls.push_back(11);
    return S_OK;
  }
};

}  // namespace desk::popup_test
