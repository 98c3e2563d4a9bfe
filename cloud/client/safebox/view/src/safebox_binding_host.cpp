// The safe-box windows' host over the engine binding.
#include "safebox/safebox_binding_host.h"

#include "binding/service_pages.h"
#include "binding/zeroze_impl.h"
#include "safebox/safebox_engine_link.h"
#include "shell/thumbnail_common.h"
#include "ui/message_box.h"
#include "win/shell.h"

namespace skydesk {

// A path the binding has no record of gives 0, the same number as a record whose state is 0, so a
// caller cannot tell the two apart.
int SafeBoxBindingHost::TransferStateOf(const std::wstring& localPath) {
  desk::FileItemRecord record{};
  return binding_.GetFileInfo(localPath, record) ? static_cast<int>(record.state) : 0;
}

std::wstring SafeBoxBindingHost::DiskRoot() { return binding_.GetDiskRoot(); }

std::wstring SafeBoxBindingHost::ToCloudPath(const std::wstring& localPath) { return binding_.ToCloudPath(localPath); }

void SafeBoxBindingHost::OpenLocalFile(const std::wstring& localPath) {
  ShellExecuteW(nullptr, L"open", localPath.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

// Unlike OpenLocalFile, which leaves the choice to the shell's "open" verb, this passes both the
// path and the chosen program to the binding.
void SafeBoxBindingHost::OpenLocalFileWith(const std::wstring& localPath, const std::wstring& program) {
  binding_.OpenLocalFile(localPath, program);
}

void SafeBoxBindingHost::OpenWebLink(const std::wstring& key) {
  const std::wstring address = WebLinkAddress(binding_, key);
  // The sign-in the address carries never goes on the browser's command line.
  if (address.empty()) return;
  // The browser is started on this target, not on the address. An empty target ends in the warning
  // below and starts nothing.
  const std::wstring target = desk::BrowserTargetFor(address);
  if (target.empty()) {
    ShowMessage(nullptr, desk::kPageNotPreparedText, L"Vexa云盘", MB_OK | MB_ICONWARNING);
    return;
  }
  ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool SafeBoxBindingHost::IsPreviewableFile(const std::wstring& key) {
  constexpr int kVideoCategory = 3;  // the engine's categories: documents, pictures, music, videos
  const std::wstring extension = shell::LowerExtension(key);
  // The category is looked up by pattern, so an extension ".mp4" is asked for as "*.mp4". The size
  // test turns away a key with no extension or only a dot before the binding is asked. Pictures,
  // music and documents all answer false here.
  return extension.size() > 1 && binding_.GetFileTypeCategory(L"*" + extension) == kVideoCategory;
}

std::wstring SafeBoxBindingHost::LocalCopyOf(const std::wstring& key) {
  desk::FileItemRecord record{};
  // An empty result covers both an unknown key and a record without a local path.
  if (!binding_.GetFileInfo(key, record)) return {};
  return record.localPath;
}

void SafeBoxBindingHost::SetThumbSize(const std::wstring& size) { binding_.SetThumbSize(size); }

void SafeBoxBindingHost::AddViewHandler(desk::NetDiskViewHandler* handler) { binding_.AddObserver(handler); }

void SafeBoxBindingHost::RemoveViewHandler(desk::NetDiskViewHandler* handler) { binding_.RemoveObserver(handler); }

}  // namespace skydesk
