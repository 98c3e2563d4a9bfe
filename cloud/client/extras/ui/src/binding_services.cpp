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

// How many names one question carries.
constexpr size_t kNamesPerQuery = 200;

// The engine cancels the requests in flight on its library at times of its own (the end of a
// sync pass among them), the client's questions too: such a question is asked again, this many
// times at most.
constexpr int kAsksWhenCancelled = 3;
bool CancelledByEngine(const skydesk::CloudCmd& query) {
  return query.Error().type == skydesk::kCmdNetwork && query.Error().code == skydesk::kCmdCodeCancelled;
}

}  // namespace

bool BindingDuplicateEngine::FilesOnService(const std::vector<std::wstring>& cloudPaths, const std::atomic<bool>& stop,
                                            std::set<std::wstring>* held) {
  held->clear();
  // A name with "|" cannot be asked for (the list is joined with it): it is not confirmed.
  std::vector<std::pair<std::wstring, std::wstring>> asked;  // service name, path as given
  for (const std::wstring& path : cloudPaths)
    if (path.find(L'|') == std::wstring::npos) asked.emplace_back(ServiceName(path), path);
  for (size_t first = 0; first < asked.size(); first += kNamesPerQuery) {
    const size_t end = std::min(asked.size(), first + kNamesPerQuery);
    std::wstring names;
    std::map<std::string, std::vector<std::wstring>> byName;
    for (size_t i = first; i < end; ++i) {
      names += (names.empty() ? L"" : L"|") + asked[i].first;
      byName[win::WideToUtf8(asked[i].first)].push_back(asked[i].second);
    }
    for (int ask = 1;; ++ask) {
      auto token = std::make_unique<skydesk::CUserToken>();  // 9 KiB: not on the stack
      token->Fill();
      CSignRequest params;
      params.AddParam("token", token->token);
      ServiceQuery query;
      query.Request(L"File.getNodeByNames", 0, nullptr, 0, params);
      IHttpTask* task = query.Task();
      if (task == nullptr) return false;  // the engine is not bound
      task->AddFormFieldA("names", win::WideToUtf8(UrlEncodeUtf8(CString(names.c_str())).GetString()).c_str());
      if (!task->Start(1, query.Url().GetString()) || !query.Wait(stop)) return false;
      const skydesk::XmlNode* root = query.ParseResponse();
      if (root == nullptr && CancelledByEngine(query) && ask < kAsksWhenCancelled) continue;
      if (root == nullptr || query.Error().type != skydesk::kCmdOk) return false;
      for (const skydesk::XmlNode* node = root->first_node("node_list"); node != nullptr;
           node = node->next_sibling("node_list")) {
        if (cloudreq::GetAttrInt(node, "isdir", 1) != 0) continue;
        const auto found = byName.find(cloudreq::GetAttrStrA(node, "name", ""));
        if (found != byName.end()) held->insert(found->second.begin(), found->second.end());
      }
      break;
    }
  }
  return true;
}

bool BindingDuplicateEngine::FolderOnService(const std::wstring& cloudFolder, const std::atomic<bool>& stop,
                                             std::vector<CatalogueEntry>* children) {
  children->clear();
  constexpr int kPage = 1000;
  for (int start = 0;; start += kPage) {
    int got = 0, total = 0;
    for (int ask = 1;; ++ask) {
      auto token = std::make_unique<skydesk::CUserToken>();
      token->Fill();
      CSignRequest params;
      params.AddParam("token", token->token);
      params.AddParamW(L"path", ServiceName(cloudFolder).c_str());
      params.AddParamUInt(L"start", static_cast<uint32_t>(start));
      params.AddParamUInt(L"count", kPage);
      ServiceQuery query;
      query.Request(L"File.getNodeList", 0, nullptr, 0, params);
      if (query.Task() == nullptr) return false;
      query.Start();
      if (!query.Wait(stop)) return false;
      const skydesk::XmlNode* root = query.ParseResponse();
      if (root == nullptr && CancelledByEngine(query) && ask < kAsksWhenCancelled) continue;
      if (root == nullptr || query.Error().type != skydesk::kCmdOk) return false;
      for (const skydesk::XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling()) {
        const std::string kind(node->name(), node->name_size());
        if (kind != "file_info" && kind != "dir_info") continue;
        ++got;
        std::wstring name = cloudreq::GetAttrStrW(node, "fname", L"");
        while (!name.empty() && name.back() == L'/') name.pop_back();
        name = name.substr(name.find_last_of(L'/') + 1);
        children->push_back(CatalogueEntry{name, kind == "dir_info"});
      }
      total = cloudreq::GetAttrInt(root, "total", 0);
      break;
    }
    if (got < kPage || start + got >= total) return true;
  }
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
