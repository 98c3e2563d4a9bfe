// The safe-box manager's engine binding over ZErozeimpl (see safebox_engine_link.h).
#include "safebox/safebox_engine_link.h"

#include <algorithm>

#include "binding/group_link.h"
#include "binding/zeroze_impl.h"
#include "request/byte_record.h"

namespace skydesk {

namespace {

constexpr uint32_t kRecordSize = 2960;
constexpr size_t kPathAt = 0, kPathUnits = 1280;
constexpr size_t kNidAt = 2560, kNidUnits = 64;
constexpr size_t kDoneAt = 2688, kValueAt = 2692, kCategoryAt = 2696, kCodeAt = 2700;

}  // namespace

bool ReadSafeBoxTransferRecord(const void* data, uint32_t length, SafeBoxTransferEvent& out) {
  if (!data || length < kRecordSize) return false;
  const auto* bytes = static_cast<const unsigned char*>(data);
  out.remotePath = cloudreq::GetUtf16Field(bytes + kPathAt, kPathUnits);
  out.nid = cloudreq::GetUtf16Field(bytes + kNidAt, kNidUnits);
  // Figures beyond int (a damaged record) must not turn into negative percents or codes that
  // look like "no error".
  auto figure = [&](size_t at) {
    const uint32_t v = cloudreq::GetU32LE(bytes + at);
    return v > 0x7fffffffu ? 0x7fffffff : static_cast<int>(v);
  };
  out.done = figure(kDoneAt) != 0 ? 1 : 0;
  out.percent = std::min(figure(kValueAt), 100);
  out.errorCategory = figure(kCategoryAt);
  out.errorCode = figure(kCodeAt);
  return !out.remotePath.empty();
}

std::wstring SafeBoxEngineLink::GetDiskRoot() { return binding_.GetDiskRoot(); }
void SafeBoxEngineLink::CleanSafeBoxThumbnails() { binding_.SafeBoxCleanThumbs(); }
void SafeBoxEngineLink::SetThumbSize(const std::wstring& sizeText) { binding_.GroupEngine().SetThumbSize(sizeText); }
// Through the group link, which names the groups' awaited pictures with these and keeps these
// awaited when the groups ask next.
void SafeBoxEngineLink::AddThumbItems(const std::vector<GroupThumbItem>& items) {
  binding_.GroupEngine().AddThumbItems(desk::PictureRequester::kSafeBox, items);
}
std::wstring SafeBoxEngineLink::ToCloudPath(const std::wstring& localPath) { return binding_.ToCloudPath(localPath); }
int SafeBoxEngineLink::GetFolderFlag(const std::wstring& localPath) {
  return binding_.GroupEngine().GetFolderFlag(localPath);
}

void SafeBoxEngineLink::SafeBoxAddDownload(const std::wstring& safeKey, const std::wstring& nid,
                                           const std::wstring& remotePath, const std::wstring& localFolder) {
  binding_.SafeBoxAddDownload(safeKey, nid, remotePath, localFolder);
}
void SafeBoxEngineLink::SafeBoxCancelDownload(const std::wstring& nid, const std::wstring& remotePath,
                                              int deleteResume) {
  binding_.SafeBoxCancelDownload(nid, remotePath, deleteResume ? 1u : 0u);
}
void SafeBoxEngineLink::SafeBoxAddUpload(const std::wstring& safeKey, const std::wstring& remotePath,
                                         const std::wstring& localFile) {
  binding_.SafeBoxAddUpload(safeKey, remotePath, localFile);
}
void SafeBoxEngineLink::SafeBoxCancelUpload(const std::wstring& remotePath) {
  binding_.SafeBoxCancelUpload(remotePath);
}

std::wstring WebLinkAddress(desk::ZErozeimpl& binding, const std::wstring& key) {
  if (key.empty()) return {};
  wchar_t address[1025] = {};
  if (binding.GetLoginJumpUrlBuf(address, 1024, key) != 0 && address[0] != L'\0') return address;
  if (key.rfind(L"http:", 0) == 0 || key.rfind(L"https:", 0) == 0) return key;
  return {};
}

}  // namespace skydesk
