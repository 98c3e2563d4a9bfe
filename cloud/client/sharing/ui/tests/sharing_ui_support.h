// Shared pieces of the sharing windows' tests: an engine that records what the windows ask
// and hands the sinks to the test, which answers with records made by the writers of
// share_records.h on a thread of its own, as the engine's callback thread would.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "dialogs_test_support.h"
#include "sharing/share_records.h"
#include "sharing/sharing_engine.h"

namespace sharingtest {

// Stands in for the engine and the user around a sharing window, so that a test decides every
// answer and can read back every request. Calls from the window are logged and answered at once
// with preset values; no result follows by itself. The test sends the result through the stored
// sink, using FromEngineThread to cross threads and pump the window. Recording does the same for
// message boxes, clipboard and browser, while Link and ScratchFolder supply the data.
class FakeEngine : public skydesk::ISharingEngine {
 public:
  int CreateShare(const std::vector<std::wstring>& paths) override {
    created.push_back(paths);
    return createAnswer;
  }
  int CancelShare(const std::wstring& shortUrl) override {
    // Each call becomes one line of text, such as "cancel abc" or "password abc 1", in one list
    // shared by several methods, so their order can be checked too.
    calls.push_back(L"cancel " + shortUrl);
    return cancelAnswer;
  }
  int CancelShareByPath(const std::wstring& path) override {
    calls.push_back(L"cancelpath " + path);
    return cancelByPathAnswer;
  }
  int SetSharePassword(const std::wstring& shortUrl, int enable) override {
    calls.push_back(L"password " + shortUrl + L" " + std::to_wstring(enable));
    return 1;
  }
  int SendShareLink(const std::wstring& shortUrl, const std::wstring& remark,
                    const std::vector<std::wstring>& recipients) override {
    std::wstring line = L"send " + shortUrl + L" [" + remark + L"]";
    for (const auto& r : recipients) line += L" " + r;
    calls.push_back(line);
    return 1;
  }
  void SetShareMark(const std::wstring& path, int shared) override {
    marks.push_back(path + L"=" + std::to_wstring(shared));
  }
  // Only the latest sink is kept, as a plain pointer the engine does not own; it has to be set
  // before a test delivers through it.
  void SetShareSink(desk::IShareResultSink* s) override { sink = s; }
  void SetShareListSink(desk::IShareListSink* s) override { listSink = s; }
  int GetShareList() override {
    ++listRequests;
    return 1;
  }
  std::wstring ToLocalPath(const std::wstring& cloud) override { return L"/mirror" + cloud; }
  // Undoes ToLocalPath by cutting the 7 characters of "/mirror": "/mirror/docs/a.txt" becomes
  // "/docs/a.txt". The prefix itself is not compared, and a path shorter than 7 makes substr
  // throw.
  std::wstring ToCloudPath(const std::wstring& local) override { return local.substr(7); }
  void AddViewObserver(desk::NetDiskViewHandler* o) override { observer = o; }
  void RemoveViewObserver(desk::NetDiskViewHandler* o) override {
    // An observer that was already replaced can remove itself late without dropping its successor.
    if (observer == o) observer = nullptr;
  }
  void RequestThumbnails(const std::vector<std::wstring>& paths, const std::wstring& size) override {
    thumbRequests.push_back(paths);
    thumbSize = size;
  }
  bool IsNavigationPending() override { return navigationPending; }

  // Counts the calls that start with the prefix. "cancel" also matches the "cancelpath" lines, so
  // pass "cancel " with its space to count cancels by link alone.
  int Count(const std::wstring& prefix) const {
    int n = 0;
    for (const auto& c : calls) n += c.rfind(prefix, 0) == 0;
    return n;
  }

  int createAnswer = 1;
  int cancelByPathAnswer = 1;
  int cancelAnswer = 1;
  int listRequests = 0;
  std::vector<std::vector<std::wstring>> created;
  std::vector<std::wstring> calls;
  std::vector<std::wstring> marks;
  desk::IShareResultSink* sink = nullptr;
  desk::IShareListSink* listSink = nullptr;
  desk::NetDiskViewHandler* observer = nullptr;
  std::vector<std::vector<std::wstring>> thumbRequests;
  std::wstring thumbSize;
  bool navigationPending = false;
};

// Runs `deliver` on another thread, as the engine does, then lets the window take the
// posted result.
template <class Fn>
void FromEngineThread(Fn deliver) {
  // The join means delivery has finished before pumping starts, so lambdas may capture the test's
  // locals by reference. Call this from the window's own thread, which does the pumping.
  std::thread(deliver).join();
  // Several rounds, since handling one message may post another.
  for (int i = 0; i < 5; ++i) Pump();
}

// A sharing window whose message boxes, clipboard and browser are recorded.
template <class Window>
class Recording : public Window {
 public:
  using Window::Window;
  // Answers at once instead of opening a box, which would block the test; set `answer` before the
  // click that asks.
  int Ask(const std::wstring& text, UINT style) override {
    asked.push_back(text);
    styles.push_back(style);
    return answer;
  }
  bool CopyText(const std::wstring& text) override {
    // The text is recorded even when copyWorks is false, so a failed copy still shows what was
    // tried.
    copied.push_back(text);
    return copyWorks;
  }
  bool OpenLink(const std::wstring& url) override {
    opened.push_back(url);
    return true;
  }
  int answer = 1;  // IDOK
  bool copyWorks = true;
  std::vector<std::wstring> asked, copied, opened;
  std::vector<UINT> styles;
};

// The short link is the title's first three characters: "abc.txt" gives "abc". Titles that begin
// alike therefore share one link.
inline skydesk::ShareLinkInfo Link(const std::wstring& title, const std::wstring& password = L"") {
  skydesk::ShareLinkInfo info;
  info.title = title;
  info.url = L"http://share.example/l/" + title.substr(0, 3);
  info.shortUrl = title.substr(0, 3);
  info.password = password;
  info.pictureUrl = L"http://pic.example/1.jpg";
  return info;
}

// A scratch folder of the test, removed with it.
struct ScratchFolder {
  ScratchFolder() {
    // The process id keeps parallel runs apart and the test's name keeps tests apart.
    // current_test_info() is null outside a running test, so create this only inside one; two in
    // the same test would share a folder, and the first destroyed would empty it.
    path = std::filesystem::temp_directory_path() /
           ("sharing_ui_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() { std::filesystem::remove_all(path); }
  std::wstring Wide() const { return win::Utf8ToWide(path.string()); }
  std::filesystem::path path;
};

}  // namespace sharingtest
