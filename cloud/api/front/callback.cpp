#include "front/callback.h"

#include "win/text.h"

namespace skyapi {

std::wstring ClientErrorText(const std::wstring& message, const std::wstring& detail) {
  std::wstring text = message.size() > 100 ? message.substr(0, 40) + L"..." + message.substr(message.size() - 40) : message;
  if (!detail.empty()) text += L"\r\n\r\n" + detail;
  return text;
}

void NotifyClientText(ClientCallback& client, uint32_t code, const wchar_t* text) {
  if (!text) {
    client.Notify(code, 0, nullptr);
    return;
  }
  // The client reads UTF-16; the bytes are handed over in that form.
  const std::string bytes = win::WideToUtf16Le(std::wstring(text) + L'\0');
  client.Notify(code, static_cast<uint32_t>(bytes.size()), bytes.data());
}

}  // namespace skyapi
