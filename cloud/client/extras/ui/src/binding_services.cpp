#include "extras/binding_services.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "binding/virtual_paths.h"
#include "binding/zeroze_impl.h"
#include "commands/cloud_api_link.h"
#include "commands/cloud_cmd.h"
#include "foundation/text_format.h"
#include "front/file_item.h"
#include "win/sync.h"
#include "win/text.h"

namespace extras {

int BindingDuplicateEngine::SyncState() {
  return static_cast<int>(binding_.GetSyncStatus(0).U32(skyapi::SyncStatusRecord::kDisplayStatus));
}

int BindingDuplicateEngine::FindDuplicateFiles(const std::wstring& folder, HWND window) {
  return binding_.FindDuplicateFiles(folder, window);
}

void BindingDuplicateEngine::StopFindDuplicate() { binding_.StopFindDuplicate(); }

void BindingDuplicateEngine::FreePathInfoList(skyapi::PathInfoEntry* array) {
  if (array != nullptr) binding_.FreePathInfoList(array);
}

std::wstring BindingDuplicateEngine::GetDiskRoot() { return binding_.GetDiskRoot(); }

void BindingDuplicateEngine::RequestRefresh() { binding_.RequestRefresh(); }

bool BindingDuplicateEngine::ListFolder(const std::wstring& folder, std::vector<CatalogueEntry>* entries) {
  entries->clear();
  uint32_t count = 0;
  skyapi::PathInfoEntry* list = binding_.GetPathInfoList(folder, 0, &count);
  if (list == nullptr) {
    // The engine gives no block for a folder without entries as for one it does not know:
    // the catalogue's own folders (and the mirror's root) are empty, anything else failed.
    const std::wstring root = desk::TrimTrailingSlashes(binding_.GetDiskRoot());
    if (!root.empty() && desk::TrimTrailingSlashes(folder) == root) return true;
    skyapi::FileItemRecord record;
    skyapi::Zero(record);
    return binding_.GetFileInfo(folder, record) && record.isFolder != 0;
  }
  count = PackedEntryCount(list, count);
  for (uint32_t i = 0; i < count; ++i) {
    // The entry's head is the head of a file record: the folder flag is read from it.
    skyapi::CacheItem head{};
    std::memcpy(&head, list[i].head, sizeof head);
    if (list[i].path != nullptr) entries->push_back(CatalogueEntry{list[i].path, head.isFolder != 0});
  }
  binding_.FreePathInfoList(list);
  return true;
}

bool BindingDuplicateEngine::FileStamp(const std::wstring& file, CopyStamp* stamp) {
  skyapi::FileItemRecord record;
  skyapi::Zero(record);
  if (!binding_.GetFileInfo(file, record) || record.isFolder != 0) return false;
  *stamp = CopyStamp{record.size, record.modified, record.version};
  return true;
}

namespace {

// One question to the service, answered on the HTTP library's thread; the asking thread
// waits for it and reads the reply.
class ServiceQuery : public skydesk::CloudCmd {
 public:
  ServiceQuery() : answered_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~ServiceQuery() override {
    Reset();  // no event reaches the query after this
    CloseHandle(answered_);
  }
  void OnHttpTaskEvent(IHttpTask* task, const HttpTaskResult* result) override {
    CloudCmd::OnHttpTaskEvent(task, result);
    if (result && (result->state == skydesk::kTaskEventFinished || result->state == skydesk::kTaskEventFailed))
      SetEvent(answered_);
  }
  // Waits for the answer; false when stopped first.
  bool Wait(const std::atomic<bool>& stop) {
    while (!stop) {
      if (WaitForSingleObject(answered_, 50) == WAIT_OBJECT_0) return true;
    }
    return false;
  }

 private:
  HANDLE answered_;
};

// The names the service is asked for: cloud paths with "/" between names, as it keeps them.
std::wstring ServiceName(const std::wstring& cloudPath) {
  std::wstring name = cloudPath;
  for (wchar_t& c : name)
    if (c == L'\\') c = L'/';
  if (name.empty() || name.front() != L'/') name.insert(name.begin(), L'/');
  return name;
}

// The engine cancels the requests in flight on its library at times of its own (the end of a
// sync pass among them), the client's questions too: such a question is asked again, this many
// times at most.
constexpr int kAsksWhenCancelled = 3;
bool CancelledByEngine(const skydesk::CloudCmd& query) {
  return query.Error().type == skydesk::kCmdNetwork && query.Error().code == skydesk::kCmdCodeCancelled;
}

}  // namespace

namespace {

// The service's "no such file or folder".
constexpr int32_t kServiceNotFound = 3001;

// One entry of a folder as the service lists it; a file's content hash comes with it.
struct ServiceEntry {
  std::wstring name;
  bool folder = false;
  std::wstring hash;
};

// What the service holds in a cloud folder at this moment ("File.getNodeList", a page at a
// time). A folder the service does not know holds nothing (`*missing` is then set); false when
// the service could not be asked or did not answer.
bool ListOnService(const std::wstring& cloudFolder, const std::atomic<bool>& stop, std::vector<ServiceEntry>* entries,
                   bool* missing) {
  entries->clear();
  *missing = false;
  constexpr int kPage = 1000;
  for (int start = 0;; start += kPage) {
    int got = 0, total = 0;
    for (int ask = 1;; ++ask) {
      auto token = std::make_unique<skydesk::CUserToken>();  // 9 KiB: not on the stack
      token->Fill();
      CSignRequest params;
      params.AddParam("token", token->token);
      params.AddParamW(L"path", ServiceName(cloudFolder).c_str());
      params.AddParamUInt(L"start", static_cast<uint32_t>(start));
      params.AddParamUInt(L"count", kPage);
      ServiceQuery query;
      query.Request(L"File.getNodeList", 0, nullptr, 0, params);
      if (query.Task() == nullptr) return false;  // the engine is not bound
      query.Start();
      if (!query.Wait(stop)) return false;
      const skydesk::XmlNode* root = query.ParseResponse();
      if (root == nullptr && CancelledByEngine(query) && ask < kAsksWhenCancelled) continue;
      if (root == nullptr && query.Error().type == skydesk::kCmdLogic && query.Error().code == kServiceNotFound) {
        entries->clear();
        *missing = true;
        return true;
      }
      if (root == nullptr || query.Error().type != skydesk::kCmdOk) return false;
      for (const skydesk::XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling()) {
        const std::string kind(node->name(), node->name_size());
        if (kind != "file_info" && kind != "dir_info") continue;
        ++got;
        std::wstring name = cloudreq::GetAttrStrW(node, "fname", L"");
        while (!name.empty() && name.back() == L'/') name.pop_back();
        name = name.substr(name.find_last_of(L'/') + 1);
        entries->push_back(ServiceEntry{name, kind == "dir_info", cloudreq::GetAttrStrW(node, "fhash", L"")});
      }
      total = cloudreq::GetAttrInt(root, "total", 0);
      break;
    }
    if (got < kPage || start + got >= total) return true;
  }
}

}  // namespace

bool BindingDuplicateEngine::FilesOnService(const std::vector<std::wstring>& cloudPaths, const std::atomic<bool>& stop,
                                            std::map<std::wstring, std::wstring>* held) {
  held->clear();
  // Each file's folder is listed as the service holds it now, which names the file's content
  // hash as well: a copy another computer replaced by other content since is not the same copy.
  std::map<std::wstring, std::vector<std::wstring>> byFolder;  // service folder -> paths as given
  for (const std::wstring& path : cloudPaths) {
    const std::wstring folder = desk::ParentPart(ServiceName(path));
    byFolder[folder.empty() ? L"/" : folder].push_back(path);
  }
  for (const auto& [folder, paths] : byFolder) {
    std::vector<ServiceEntry> entries;
    bool missing = false;
    if (!ListOnService(folder, stop, &entries, &missing)) return false;
    std::map<std::wstring, std::wstring> files;  // name -> hash
    for (const ServiceEntry& entry : entries)
      if (!entry.folder) files[entry.name] = entry.hash;
    for (const std::wstring& path : paths) {
      const auto found = files.find(desk::NamePart(ServiceName(path)));
      if (found != files.end()) (*held)[path] = found->second;
    }
  }
  return true;
}

bool BindingDuplicateEngine::FolderOnService(const std::wstring& cloudFolder, const std::atomic<bool>& stop,
                                             std::vector<CatalogueEntry>* children) {
  children->clear();
  std::vector<ServiceEntry> entries;
  bool missing = false;
  if (!ListOnService(cloudFolder, stop, &entries, &missing) || missing) return false;
  for (const ServiceEntry& entry : entries) children->push_back(CatalogueEntry{entry.name, entry.folder});
  return true;
}

bool BindingDuplicateEngine::FolderRecord(const std::wstring& folder, uint64_t* filetime) {
  skyapi::FileItemRecord record;
  skyapi::Zero(record);
  // Known to the service: it carries the service's id, or a version the service gave it (the
  // engine keeps no id for the folders it made itself).
  if (!binding_.GetFileInfo(folder, record) || (record.id == 0 && record.version <= 0)) return false;
  *filetime = record.modified;
  return true;
}

}  // namespace extras

#include "foundation/ui_config.h"
#include "ui/message_box.h"

namespace extras {

bool BindingSpeedTestHost::IsUploading() { return binding_.IsUploading(); }
bool BindingSpeedTestHost::IsDownloading() { return binding_.IsDownloading(); }
void BindingSpeedTestHost::SetUserInt(const std::wstring& key, int value) { binding_.SetUserInt(key, value); }
int BindingSpeedTestHost::GetSpeedLimitUp() { return config_.GetSpeedLimitUp(); }
int BindingSpeedTestHost::GetSpeedLimitDown() { return config_.GetSpeedLimitDown(); }
int BindingSpeedTestHost::MessageBox(HWND owner, const std::wstring& text, const std::wstring& caption, UINT flags) {
  return UIMessageBoxWnd(owner, text.c_str(), caption.c_str(), flags);
}

}  // namespace extras
