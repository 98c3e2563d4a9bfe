// Scripted stand-ins for the engine binding and the application, for the transfer list.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/transfer_list.h"

namespace dlgtest {

// Answers the transfer list's questions from public fields a test sets, and records the actions it
// asks for as text, so a test can compare the calls and their order. One class stands for the
// engine and one for the application; Item builds the rows that go into the engine's lists.
// Actions change no state: after a pause or resume the status fields stay as they were until the
// test changes them.
class FakeEngine : public ITransferEngine {
 public:
  // The kind is recorded even when there is no list for it. In that case the result is false and
  // out stays untouched, whereas an empty list stored under the kind counts as success.
  bool GetTaskList(int kind, TransferTaskList& out) override {
    requests.push_back(kind);
    auto it = lists.find(kind);
    if (it == lists.end()) return false;
    out = it->second;
    return true;
  }
  int GetSyncStatus() override { return syncStatus; }
  bool IsTransferring() override { return transferring; }
  bool IsDownloading() override { return downloading; }
  bool IsUploading() override { return uploading; }
  // No separator is added, so the path has to start with a slash: /a.txt becomes
  // /home/u/Vexa/a.txt.
  std::wstring ToLocalPath(const std::wstring& path) override { return L"/home/u/Vexa" + path; }
  int PrioritizeTask(const std::wstring& p) override { return Log(L"prioritize " + p); }
  int PauseTask(const std::wstring& p) override { return Log(L"pause " + p); }
  int ResumeTask(const std::wstring& p) override { return Log(L"resume " + p); }
  bool CancelOutUpload(const std::wstring& p) override { return Log(L"cancel-upload " + p) != 0; }
  int CancelDownload(const std::wstring& p, int flags) override {
    return Log(L"cancel-download " + p + L" " + std::to_wstring(flags));
  }
  int RemoveItem(const std::wstring& p, int flags) override { return Log(L"remove " + p + L" " + std::to_wstring(flags)); }
  int RestartSync() override { return Log(L"restart"); }
  int CancelAllOutUploads() override { return Log(L"cancel-all"); }
  void ClearFinishCount() override { Log(L"clear-finished"); }

  // Returns 1 for every call, so the actions that pass it on report 1, or true for
  // CancelOutUpload. CancelDownload of /a with flags 2 leaves "cancel-download /a 2".
  int Log(const std::wstring& call) {
    calls.push_back(call);
    return 1;
  }
  std::map<int, TransferTaskList> lists;
  std::vector<int> requests;
  std::vector<std::wstring> calls;
  int syncStatus = 4;
  bool transferring = true;
  bool downloading = false;
  bool uploading = true;
};

class FakeHost : public ITransferListHost {
 public:
  bool IsSyncRunning() override { return syncRuns; }
  void PauseSync() override { calls.push_back(L"pause-sync"); }
  void ResumeSync() override { calls.push_back(L"resume-sync"); }
  void RegisterStatusWindow(HWND w) override { registered.push_back(w); }
  void UnregisterStatusWindow(HWND w) override { std::erase(registered, w); }
  // Text and caption are stored before whileAsking runs, so that callback can already see them.
  // The answer is read afterwards, so the callback can still change it.
  int ShowMessage(HWND, const std::wstring& text, const std::wstring& caption, UINT) override {
    messages.push_back(text);
    captions.push_back(caption);
    if (whileAsking) whileAsking();
    return answer;
  }
  Gdiplus::Image* GetIconImage(const std::wstring&) override { return nullptr; }
  std::wstring RelativeTime(int64_t seconds) override { return L"t" + std::to_wstring(seconds); }
  // Whole minutes, rounded down: 125 seconds give 2分钟 and 59 give 0分钟, while 0 gives an empty
  // text.
  std::wstring RemainingTime(unsigned int seconds) override {
    return seconds == 0 ? L"" : std::to_wstring(seconds / 60) + L"分钟";
  }
  bool syncRuns = true;
  int answer = IDYES;
  std::function<void()> whileAsking;  // runs while a message box is open
  std::vector<HWND> registered;
  std::vector<std::wstring> messages;
  std::vector<std::wstring> captions;
  std::vector<std::wstring> calls;
};

// Size and finish time are the same for every item, so texts made from them are predictable; a
// test that needs other values sets them on the returned item.
inline TransferTaskItem Item(int state, const std::wstring& path, int progress = 0, bool started = true,
                             bool prioritized = false, bool instantCheck = false) {
  TransferTaskItem item;
  item.state = state;
  item.path = path;
  item.size = 1536;
  item.progress = progress;
  item.started = started;
  item.prioritized = prioritized;
  item.instantCheck = instantCheck;
  item.finishTime = 1700000000;
  return item;
}

}  // namespace dlgtest
