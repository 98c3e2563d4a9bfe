#include "skydesk/util_popup.h"

#include <cstring>

#include "foundation/install_info.h"
#include "public/public_dll.h"
#include "win/error.h"
#include "win/registry.h"
#include "win/shell.h"

namespace desk {
namespace {

constexpr const wchar_t* kSuiteAppPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Gardel.exe";
constexpr const wchar_t* kUtilLibraryName = L"VexaUtil.so";

template <size_t N>
void PutField(char16_t (&field)[N], const std::wstring& text) {
  std::memset(field, 0, sizeof field);
  for (size_t i = 0; i < text.size() && i + 1 < N; ++i) field[i] = static_cast<char16_t>(text[i]);
}

std::wstring Hex(HRESULT value) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

PopupRequest MakePopupRequest(const std::wstring& version) {
  PopupRequest request;
  std::memset(&request, 0, sizeof request);
  request.size = sizeof(PopupRequest);
  PutField(request.productCode, L"Vexapellor");
  PutField(request.productWord, L"pellor");
  PutField(request.version, version);
  request.word202 = 24;
  request.word206 = 0;
  request.word210 = 4;
  request.word214 = 15000;
  return request;
}

PopupAnswer MakePopupAnswer() {
  PopupAnswer answer{};
  answer.bEnablePopup = 1;
  return answer;
}

std::wstring SuiteProgramPath() {
  wchar_t path[260] = {};
  DWORD type = 0, size = sizeof path;
  if (SHGetValueW(HKEY_LOCAL_MACHINE, kSuiteAppPath, nullptr, &type, path, &size) != ERROR_SUCCESS) return {};
  path[259] = 0;
  return path;
}

bool CUtilPopup::Setup() {
  if (loaded_ != 0) return true;
  const std::wstring program = SuiteProgramPath();
  if (program.empty()) return true;
  const size_t slash = program.find_last_of(L"/\\");
  const std::wstring library = (slash == std::wstring::npos ? std::wstring() : program.substr(0, slash + 1)) + kUtilLibraryName;
  if (!PathFileExistsW(library.c_str())) return true;
  pub::CVexaUtilExportFuncs& util = pub::CVexaUtilExportFuncs::Instance();
  const bool loaded = util.LoadOnce(library.c_str());
  Write(L"[popup] load " + library + (loaded ? L" ok" : L" failed"));
  if (!loaded) return true;
  void* object = nullptr;
  if (!FAILED(util.CreateObject(CLSID_VexaPopup, &object)) && object != nullptr) {
    popup_ = static_cast<IVexaPopup*>(object);
    loaded_ = 1;
  }
  return true;
}

void CUtilPopup::SetupWith(IVexaPopup* popup) {
  Release();
  popup_ = popup;
  loaded_ = 1;
}

bool CUtilPopup::IsEnabledFromServer() {
  Setup();
  if (popup_ == nullptr) return true;
  PopupRequest request = MakePopupRequest(static_cast<LPCWSTR>(GetExeVersionCached()));
  PopupAnswer answer = MakePopupAnswer();
  const HRESULT asked = popup_->PopupIsEnableFromSvr(&request, &answer);
  Write(L"[popup] PopupIsEnableFromSvr hr=" + Hex(asked) + L" bEnablePopup=" + std::to_wstring(answer.bEnablePopup));
  if (asked != S_OK || answer.bEnablePopup == 0) return false;
  const HRESULT exists = popup_->PopupIsExist();
  Write(L"[popup] PopupIsExist hr=" + Hex(exists));
  return exists == 1;
}

HRESULT CUtilPopup::SetPopupExistFlag() {
  Setup();
  if (popup_ == nullptr) return S_OK;
  const HRESULT result = popup_->SetPopupExistFlag();
  Write(L"[popup] SetPopupExistFlag hr=" + Hex(result));
  return result;
}

void CUtilPopup::ClearPopupExistFlag() {
  Setup();
  if (popup_ != nullptr) popup_->ClearPopupExistFlag();
}

void CUtilPopup::Release() {
  if (loaded_ != 0 && popup_ != nullptr) {
    popup_->Release();
    popup_ = nullptr;
  }
  // Still loaded: a later call finds no object and allows the pop-up, as without the suite.
}

}  // namespace desk
