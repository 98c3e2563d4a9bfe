// What the album tests share: a model session over a photo manager whose HTTP tasks only
// record (the test answers a request by posting its result record to the controller), a
// listener that records every notification in order, and the toasts and log lines.
#pragma once
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "albums/album_model.h"
#include "lists/base_list.h"
#include "foundation/posted_records.h"
#include "mfc/oledrop.h"
#include "shell/clipboard.h"
#include "shell/drag_objects.h"
#include "foundation/ui_config.h"
#include "photo_test_support.h"
#include "suite_roots.h"
#include "win/message.h"
#include "win/text.h"
#include "win/user.h"
#include "win/testing/wait.h"

namespace album_test {

// The build's program folder (the skin and the shipped files lie there).
inline std::wstring BinFolder() {
  const char* build = std::getenv("SUITE_BINARY_DIR");
  return win::Utf8ToWide(std::string(build != nullptr ? build : ".") + "/bin");
}

using namespace skydesk;

inline std::string U8(const CString& text) { return win::WideToUtf8(text.view()); }

// One line per notification: "<message> <id> code=<n> [n=<count>] [kind=<k>]".
class RecordingListener : public CPhotoAblumNotify {
 public:
  void OnCreatePhotoAblum(const AlbumInfo& a, const CString& name, int type, int code, const CString&) override {
    Add("create " + U8(a.xid) + " " + U8(name) + " type=" + std::to_string(type) + " code=" + std::to_string(code));
  }
  void OnDeletePhotoAblum(const AblumNotifyRecord& r, int code, const CString&) override {
    Add("delete " + U8(r.id) + " code=" + std::to_string(code));
  }
  void OnPhotoAblumInfoChange(const AblumNotifyRecord& r, int code, const CString&) override {
    Add("info " + U8(r.id) + " code=" + std::to_string(code));
  }
  void OnPhotoAblumListUpdate(UINT message, int code, const CString&) override {
    Add("list " + std::to_string(message) + " code=" + std::to_string(code));
  }
  void OnPhotoAblumCoverChange(const AblumNotifyRecord& r, int code, const CString&) override {
    Add("coverset " + U8(r.id) + " code=" + std::to_string(code));
  }
  void OnQuitPhotoAblum(const AblumNotifyRecord& r, int code, const CString&) override {
    Add("quit " + U8(r.id) + " code=" + std::to_string(code));
  }
  void OnJoinHotsAblum(const AblumNotifyRecord& r, int code, const CString&) override {
    Add("join " + U8(r.id) + " code=" + std::to_string(code));
  }
  void OnPhotoAblumAddItem(const AblumNotifyRecord& r, const std::vector<PhotoInfo*>& photos, int kind, int code,
                           const CString&) override {
    added += photos.size();
    Add("add " + U8(r.id) + " n=" + std::to_string(photos.size()) + " kind=" + std::to_string(kind) +
        " code=" + std::to_string(code));
  }
  void OnPhotoAblumDeleteItem(const AblumNotifyRecord& r, const std::vector<CString>& nids, int code,
                              const CString&) override {
    Add("deleteitems " + U8(r.id) + " n=" + std::to_string(nids.size()) + " code=" + std::to_string(code));
  }
  void OnPhotoDownloaded(const AblumNotifyRecord& r, const CString& nid) override {
    Add("downloaded " + U8(r.id) + " " + U8(nid));
  }
  void OnPhotoAblumItemsLoaded(const AblumNotifyRecord& r, int code, const CString&) override {
    Add("loaded " + U8(r.id) + " code=" + std::to_string(code));
  }
  void OnPhotoAblumCoverUpdate(const AblumNotifyRecord& r) override { Add("cover " + U8(r.id)); }
  void OnPhotoThumbUpdate(const AblumNotifyRecord& r, const CString& nid, const CString& size, int kind, int code,
                          const CString&) override {
    Add("thumb " + U8(r.id) + " " + U8(nid) + " " + U8(size) + " kind=" + std::to_string(kind) +
        " code=" + std::to_string(code));
  }
  void OnPhotoTransferProgress(const TransferProgress& p) override { Add("progress " + std::to_string(p.percent)); }
  void OnPhotoImageLoaded(uint32_t id, Gdiplus::Image*) override { Add("image " + std::to_string(id)); }

  void Add(const std::string& line) { lines.push_back(line); }
  std::vector<std::string> lines;
  size_t added = 0;
};

// A data object holding these files as the shell's file list, as a drag from another program.
inline std::unique_ptr<COleDataObject> FilesDataObject(const std::vector<std::wstring>& files) {
  FORMATETC format{};
  STGMEDIUM medium{};
  EXPECT_EQ(FillDataObjectWithFiles(&format, &medium, files), S_OK);
  IDataObject* object = nullptr;
  EXPECT_EQ(CreateDataObject(&format, &medium, &object, 1), S_OK);
  auto data = std::make_unique<COleDataObject>();
  data->Attach(object, TRUE);
  return data;
}

// Pumps this thread's queue until `done` or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
  return win::testing::PumpUntil(done, std::chrono::milliseconds(ms));
}
// Whether a picture of `window` taken now shows all that was asked of it: each shown one of
// the lists (which draw on threads of their own) has drawn every redraw asked of it, no
// shown window of the tree is left to paint, and no posted message that may ask for more
// waits.
inline bool Drawn(HWND window, const std::vector<const CBaseListCtrl*>& lists = {}) {
  for (const CBaseListCtrl* list : lists)
    if (IsWindowVisible(list->GetSafeHwnd()) && !list->IsDrawIdle()) return false;
  return win::testing::Painted(window);
}

// Handles whatever is queued now (and what that posts), without waiting for more.
inline void Pump() {
  MSG msg{};
  for (int round = 0; round < 8; ++round)
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}
// Pumps this thread's queue and Qt's events until `window` and the lists are drawn (Drawn).
inline bool PumpUntilDrawn(HWND window, const std::vector<const CBaseListCtrl*>& lists = {}, int ms = 60000) {
  return win::testing::PumpUntil([&] { return Drawn(window, lists); }, std::chrono::milliseconds(ms), [] {
    QCoreApplication::processEvents();
    Pump();
  });
}

struct Toast {
  std::string text;
  int ms = 0;
};

// A session's environment on the test's folders, its sinks writing into the lists given.
inline AlbumEnvironment TestEnvironment(const SuiteRoots& roots, CCloudCmdAlbumMgr& manager, CUIConfig& config,
                                        const CString& account, std::vector<Toast>& toasts,
                                        std::vector<std::string>& log, std::vector<int>* stats = nullptr) {
  config.SetUser(account);
  AlbumEnvironment env;
  env.manager = &manager;
  env.appDataDir = CString(win::Utf8ToWide(roots.Root("SUITE_DATA_HOME").string()).c_str());
  env.accountId = account;
  env.config = &config;
  env.showToast = [&toasts](HWND, const CString& text, int ms) { toasts.push_back({U8(text), ms}); };
  if (stats) env.recordStat = [stats](int id) { stats->push_back(id); };
  env.log = [&log](const CString& line) { log.push_back(U8(line)); };
  return env;
}

// A model session on temporary folders over a recording HTTP library.
class AlbumSession : public ::testing::Test {
 protected:
  void SetUp() override {
    auto link = std::make_unique<photo_test::FakeApiLink>();
    LinkCloudApi(std::move(link));
    manager.Configure(photo_test::TestSettings(roots, L"p.example"));
    manager.AttachHttpLibrary(&library);
    config = std::make_unique<CUIConfig>();
    env = TestEnvironment(roots, manager, *config, L"10001", toasts, log, &stats);
    model().SetEnvironment(env);
  }
  void TearDown() override {
    model().RemoveNotify(&listener);
    model().Uninit();
    Pump();
    UnlinkCloudApi();
  }
  static CPhotoAblumModel& model() { return GetPhotoAblumModel(); }
  void Start() {
    model().Init();
    model().AddNotify(&listener);
    Pump();
  }
  CPhotoAblumController& controller() { return *model().GetController(); }
  CPhotoAblumStore& store() { return *model().GetStore(); }

  // The method names of the requests sent so far, in order; the sequence number of a
  // request is its place in this list (from 1).
  std::vector<std::string> Methods() {
    std::vector<std::string> out;
    for (size_t i = 1; i <= library.TaskCount(); ++i) {
      std::string url;
      {
        std::lock_guard<std::mutex> hold(library.lock);
        url = library.tasks[i - 1]->startUrl;
      }
      const size_t at = url.find("method=");
      out.push_back(at == std::string::npos ? url : url.substr(at + 7, url.find('&', at) - at - 7));
    }
    return out;
  }
  int CountOf(const std::string& method) {
    int n = 0;
    for (const std::string& m : Methods()) n += m == method;
    return n;
  }
  // The sequence number of the newest request of that method (0 when none).
  uint32_t Last(const std::string& method) {
    const auto all = Methods();
    for (size_t i = all.size(); i > 0; --i)
      if (all[i - 1] == method) return static_cast<uint32_t>(i);
    return 0;
  }
  std::string StartUrl(uint32_t sequence) {
    std::lock_guard<std::mutex> hold(library.lock);
    return library.tasks.at(sequence - 1)->startUrl;
  }
  std::string Form(uint32_t sequence, const std::string& name) {
    std::lock_guard<std::mutex> hold(library.lock);
    for (auto& [n, v] : library.tasks.at(sequence - 1)->form)
      if (n == name) return v;
    return "";
  }
  // Hands a result record to the controller as the manager would, and handles it with
  // what it posts.
  template <class R>
  void Answer(UINT message, std::unique_ptr<R> record) {
    ASSERT_TRUE(PostMessageW(controller().GetHWND(), message, static_cast<WPARAM>(PostedRecords<R>::Hand(std::move(record))), 0));
    Pump();
  }
  // Answers the time line's first question: its sync point.
  void AnswerBgsp(const wchar_t* point, const wchar_t* nid) {
    auto bgsp = std::make_unique<BgspReply>();
    bgsp->bgsp = point;
    bgsp->nid = nid;
    Answer(kResultBgsp, std::move(bgsp));
  }
  std::vector<std::string> ToastTexts() const {
    std::vector<std::string> out;
    for (auto& t : toasts) out.push_back(t.text);
    return out;
  }

  SuiteRoots roots;
  photo_test::FakeLibrary library;
  CCloudCmdAlbumMgr manager;
  std::unique_ptr<CUIConfig> config;
  AlbumEnvironment env;
  RecordingListener listener;
  std::vector<Toast> toasts;
  std::vector<int> stats;
  std::vector<std::string> log;
};

// The seconds since 1970 of a local date and time.
inline std::time_t LocalSeconds(int year, int month, int day, int hour, int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

inline AlbumInfo Album(const wchar_t* xid, const wchar_t* name, int type) {
  AlbumInfo a;
  a.xid = xid;
  a.name = name;
  a.type = type;
  return a;
}

inline PhotoInfo Photo(const CString& nid, int addTime = 0) {
  PhotoInfo p;
  p.nid = nid;
  p.fname = L"IMG_" + nid + L".JPG";
  p.file_hash = L"h" + nid;
  p.qid = L"10001";
  p.fsize = 1000;
  p.add_time = addTime;
  return p;
}

// The answer to an album command (create, edit, disband, quit...) of that sequence number.
inline std::unique_ptr<AlbumActionReply> ActionAnswer(uint32_t sequence, const wchar_t* xid, int code = 0,
                                                      const wchar_t* text = L"") {
  auto r = std::make_unique<AlbumActionReply>();
  r->sequence = static_cast<int>(sequence);
  r->xid = xid;
  r->errNo = code;
  r->errmsg = text;
  return r;
}

// The answer to a thumbnail request of album "x1" (or the album given) for a photo.
inline std::unique_ptr<ThumbReply> ThumbAnswer(uint32_t sequence, const wchar_t* nid, const wchar_t* size, int code,
                                               const wchar_t* path, const wchar_t* xid = L"x1",
                                               int kind = kPhotoKindAlbum) {
  std::unique_ptr<ThumbReply> r(NewThumbReply());
  CopyThumbText(r->xid, xid);
  CopyThumbText(r->nid, nid);
  CopyThumbText(r->size, size);
  CopyThumbText(r->path, path);
  r->type = kind;
  r->errNo = code;
  r->sequence = static_cast<int>(sequence);
  return r;
}

}  // namespace album_test
