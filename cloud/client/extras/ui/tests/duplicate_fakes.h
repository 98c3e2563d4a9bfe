// Stand-ins for the duplicate-file check's engine and application: a result array made from
// a table of files (each array counted when it is given back), a mirror catalogue over a
// folder on disk, scripted message-box answers, a recycle step that removes what the test
// lets it, and modal runs in which the test acts as the user.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "binding/zeroze_impl.h"
#include "dialogs_test_support.h"
#include "extras/check_duplicate_dlg.h"
#include "extras/duplicate_services.h"
#include "foundation/posted_records.h"
#include "front/file_item.h"
#include "front/status_cache.h"
#include "ui/skin_manager.h"
#include "press_through.h"
#include "ui_test_support.h"
#include "win/text.h"
#include "win/time.h"
#include "ui/message_box.h"

namespace duptest {

namespace fs = std::filesystem;

struct FileSpec {
  std::wstring path;  // cloud path
  std::wstring hash;
  int64_t size = 0;
  uint64_t time = 0;  // FILETIME
};

// One result array as the engine packs it (the entries, then their path texts in the same
// block), freed as the engine frees it.
struct FreeResultArray {
  void operator()(skyapi::PathInfoEntry* block) const { skyapi::FreeCacheBuffer(block); }
};
using ResultArray = std::unique_ptr<skyapi::PathInfoEntry, FreeResultArray>;

inline void UseDefaultSkin() {
  EnsureUiTestApp();
  static bool loaded = [] {
    const char* build = std::getenv("SUITE_BINARY_DIR");
    GetSkinManager()->LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin").c_str(), L"");
    return true;
  }();
  (void)loaded;
}

// The mirror as files and folders on disk; folders listed in `unrecorded` have no record.
class DiskCatalogue : public extras::IMirrorCatalogue {
 public:
  bool ListFolder(const std::wstring& folder, std::vector<extras::CatalogueEntry>* entries) override {
    entries->clear();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(win::WideToUtf8(folder), ec))
      entries->push_back({win::Utf8ToWide(e.path().string()), e.is_directory()});
    return !ec;
  }
  bool FolderRecord(const std::wstring& folder, uint64_t* filetime) override {
    if (unrecorded.count(folder)) return false;
    *filetime = 133000000000000000ull;
    return true;
  }
  // The file's record while it is on disk and has one here.
  bool FileStamp(const std::wstring& file, extras::CopyStamp* stamp) override {
    std::lock_guard<std::mutex> hold(lock);
    const auto it = stamps.find(file);
    if (it == stamps.end() || !fs::is_regular_file(win::WideToUtf8(file))) return false;
    *stamp = it->second;
    return true;
  }
  std::set<std::wstring> unrecorded;
  std::mutex lock;  // guards stamps: the waiting window's worker reads them
  std::map<std::wstring, extras::CopyStamp> stamps;  // local path -> record
};

class FakeEngine : public extras::IDuplicateEngine {
 public:
  int SyncState() override { return state; }
  int FindDuplicateFiles(const std::wstring& folder, HWND window) override {
    searches.push_back(folder);
    searchWindow = window;
    return 1;
  }
  void StopFindDuplicate() override { ++stops; }
  // The window's fill worker gives arrays back on its own thread, while the test reads.
  void FreePathInfoList(skyapi::PathInfoEntry* array) override {
    std::lock_guard<std::mutex> hold(lock);
    ++freed[array];
    // Kept until the end so that no later array gets the same address.
    auto it = arrays.find(array);
    if (it != arrays.end()) {
      given.push_back(std::move(it->second));
      arrays.erase(it);
    }
  }
  std::wstring GetDiskRoot() override { return root; }
  void RequestRefresh() override { ++refreshes; }
  extras::IMirrorCatalogue& Catalogue() override { return catalogue; }
  // The service as it stands: the mirror's files on disk with their hashes (`hashOnService`),
  // less those another computer deleted there (`goneFromService`); with `serviceDown` it
  // answers nothing.
  bool FilesOnService(const std::vector<std::wstring>& paths, const std::atomic<bool>&,
                      std::map<std::wstring, std::wstring>* held) override {
    std::lock_guard<std::mutex> hold(lock);
    asked.push_back(paths);
    if (serviceDown) return false;
    for (const std::wstring& path : paths) {
      const auto hash = hashOnService.find(path);
      if (!goneFromService.count(path) && hash != hashOnService.end() && fs::is_regular_file(win::WideToUtf8(root + path)))
        (*held)[path] = hash->second;
    }
    return true;
  }

  // A result array of the files, kept until it is given back. An empty path gives an entry
  // without a path.
  skyapi::PathInfoEntry* MakeArray(const std::vector<FileSpec>& files) {
    std::vector<std::pair<skyapi::FileItemRecord, std::wstring>> items(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
      skyapi::FileItemRecord& r = items[i].first;
      skyapi::Zero(r);
      r.size = files[i].size;
      r.modified = files[i].time;
      skyapi::CopyText(r.hash, files[i].hash);
      items[i].second = files[i].path;
    }
    ResultArray a(skyapi::PackPathInfoList(items));
    skyapi::PathInfoEntry* entries = a.get();
    if (entries == nullptr) return nullptr;
    for (size_t i = 0; i < files.size(); ++i)
      if (files[i].path.empty()) entries[i].path = nullptr;
    std::lock_guard<std::mutex> hold(lock);
    arrays[entries] = std::move(a);
    return entries;
  }
  // How often the array was given back so far.
  int Freed(skyapi::PathInfoEntry* array) {
    std::lock_guard<std::mutex> hold(lock);
    const auto it = freed.find(array);
    return it == freed.end() ? 0 : it->second;
  }
  // Posts the binding's result notice for the files to the searching window; `claimed` is
  // the count the notice gives (the number of files when 0).
  skyapi::PathInfoEntry* PostResult(const std::vector<FileSpec>& files, uint32_t scanned = 0, bool limit = false,
                                    uint32_t claimed = 0) {
    skyapi::PathInfoEntry* block = MakeArray(files);
    const uint32_t n = claimed != 0 ? claimed : static_cast<uint32_t>(files.size());
    if (limit) PostMessageW(searchWindow, desk::WM_DUP_LIMIT, Hand(desk::DuplicateResultCopy{nullptr, n, scanned, L"limit"}), 0);
    PostMessageW(searchWindow, desk::WM_DUP_RESULT, Hand(desk::DuplicateResultCopy{block, n, scanned, limit ? L"limit" : L""}), 0);
    return block;
  }
  // The number to post for a notice's record, as the binding hands it out.
  template <class Record>
  static WPARAM Hand(Record record) {
    return static_cast<WPARAM>(PostedRecords<Record>::Hand(std::make_unique<Record>(std::move(record))));
  }

  // What the service holds in a folder: the mirror's folder on disk, and what another
  // computer put there that this one has not received (`onServiceOnly`, by cloud folder).
  bool FolderOnService(const std::wstring& cloudFolder, const std::atomic<bool>&,
                       std::vector<extras::CatalogueEntry>* children) override {
    std::lock_guard<std::mutex> hold(lock);
    folderQuestions.push_back(cloudFolder);
    goneFromService.insert(goneDuringFolderQuestion.begin(), goneDuringFolderQuestion.end());
    if (serviceDown) return false;
    children->clear();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(win::WideToUtf8(root + cloudFolder), ec))
      children->push_back({win::Utf8ToWide(e.path().filename().string()), e.is_directory()});
    const auto extra = onServiceOnly.find(cloudFolder);
    if (extra != onServiceOnly.end()) children->insert(children->end(), extra->second.begin(), extra->second.end());
    return !ec;
  }

  int state = extras::kEngineStateMonitor;
  std::map<std::wstring, std::vector<extras::CatalogueEntry>> onServiceOnly;  // guarded by lock
  std::vector<std::wstring> folderQuestions;                                // guarded by lock
  std::set<std::wstring> goneFromService;  // guarded by lock
  std::map<std::wstring, std::wstring> hashOnService;  // cloud path -> content hash (guarded by lock)
  // Cloud paths another computer deletes while the service is asked what a folder holds.
  std::set<std::wstring> goneDuringFolderQuestion;  // guarded by lock
  bool serviceDown = false;                // guarded by lock
  std::vector<std::vector<std::wstring>> asked;  // the service's questions (guarded by lock)
  std::vector<std::wstring> searches;
  HWND searchWindow = nullptr;
  int stops = 0;
  int refreshes = 0;
  std::wstring root;
  DiskCatalogue catalogue;
  std::mutex lock;  // guards freed, arrays and given
  std::map<skyapi::PathInfoEntry*, int> freed;
  std::map<skyapi::PathInfoEntry*, ResultArray> arrays;
  std::vector<ResultArray> given;
};

class FakeHost : public extras::IDuplicateHost {
 public:
  struct Box {
    std::wstring text, caption;
    UINT flags;
  };
  bool PickCloudFolder(HWND, std::wstring* folder) override {
    // The picker's window is open while the user picks.
    openPicker = pickerWindow;
    if (whilePicking) whilePicking();
    openPicker = nullptr;
    if (picked.empty()) return false;
    *folder = picked;
    return true;
  }
  HWND OpenPickerWindow() override { return openPicker; }
  void ConfirmRecycle(const std::vector<std::wstring>& paths, std::vector<std::wstring>* removed, HWND) override {
    recycled.push_back(paths);
    for (const std::wstring& p : paths) {
      if (refuse.count(p)) continue;
      std::error_code ec;
      fs::remove_all(win::WideToUtf8(p), ec);
      removed->push_back(p);
    }
  }
  void OpenCloudFolder(const std::wstring& localPath, HWND reply) override {
    opened.push_back(localPath);
    openReply = reply;
  }
  void ShowMainWindow() override { ++mainShown; }
  int MessageBox(HWND, const std::wstring& text, const std::wstring& caption, UINT flags) override {
    boxes.push_back({text, caption, flags});
    return answer;
  }
  // The window runs modally as the program runs it (its owner disabled meanwhile), and
  // `onModal` acts on it from inside that run once it shows. A window still open a minute
  // later fails the test and is closed, so that the run ends.
  void RunModal(CWindowWnd& window) override {
    ++modalRuns;
    const HWND hwnd = window.GetHWND();
    dlgtest::ModalWatch person;
    if (onModal)
      person.Watch([hwnd] { return IsWindowVisible(hwnd) ? hwnd : nullptr; }, [&](HWND) { onModal(window); });
    dlgtest::Recorder guard;
    EXPECT_NE(guard.Create(nullptr, L"", WS_POPUP, 0, 0, 0, 10, 10), nullptr);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    guard.hook = [&](UINT msg, WPARAM, LPARAM) {
      if (msg != WM_TIMER || !IsWindow(hwnd) || std::chrono::steady_clock::now() < until) return;
      ADD_FAILURE() << "the modal window was never closed";
      DestroyWindow(hwnd);
    };
    SetTimer(guard.GetHWND(), 1, 100, nullptr);
    window.ShowModal();
    DestroyWindow(guard.GetHWND());
  }
  void RecordStatEvent(int id) override { stats.push_back(id); }

  std::wstring picked;
  HWND pickerWindow = nullptr;
  HWND openPicker = nullptr;
  std::function<void()> whilePicking;
  std::set<std::wstring> refuse;
  std::vector<std::vector<std::wstring>> recycled;
  std::vector<std::wstring> opened;
  HWND openReply = nullptr;
  int mainShown = 0;
  std::vector<Box> boxes;
  int answer = IDOK;
  int modalRuns = 0;
  std::function<void(CWindowWnd&)> onModal;
  std::vector<int> stats;
};

// The folders the empty-folder window lists (its rows' local paths), each row checked as the
// window opens, and what it will delete: all of them.
inline void ReadEmptyFolderRows(extras::CDlgEmptyFolderModal& empty, std::vector<std::wstring>* listed) {
  listed->clear();
  CUIList* list = empty.List();
  ASSERT_NE(list, nullptr) << "the empty folder window has no list";
  for (int i = 0; i < list->GetCount(); ++i) {
    auto* row = dynamic_cast<extras::CUIDuplicateListItem*>(list->GetItemAt(i));
    ASSERT_NE(row, nullptr) << "row " << i;
    EXPECT_TRUE(row->GetCheck()) << "row " << i << " opens unchecked";
    listed->push_back(row->GetText().GetData());
  }
  EXPECT_EQ(empty.Selected(), *listed) << "what the window deletes is not what it lists";
}

// What the user does in the empty-folder window's modal run to delete at once: the folders
// it lists go to `listed`, then a click on its delete button, which the run takes.
inline void DeleteInEmptyFolderWindow(CWindowWnd& window, std::vector<std::wstring>* listed) {
  auto* empty = dynamic_cast<extras::CDlgEmptyFolderModal*>(&window);
  ASSERT_NE(empty, nullptr) << "the modal window is not the empty folder window";
  ASSERT_NO_FATAL_FAILURE(ReadEmptyFolderRows(*empty, listed));
  extrastest::PressThroughTheWindow(empty->GetPaintManager(), empty->FindControl(L"BtnDeleteFile"),
                                    "empty folder window", NotifyClick, false, false);
}

}  // namespace duptest
