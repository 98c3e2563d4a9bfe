// The transfer list with the engine's fullest running list, 3 x 360 rows (failed,
// downloads and uploads at their queue caps), in a shown window (headless):
// - RefreshAndRepaint: one refresh timer's work (the task list requested and every row
//   set again, progress changed) and the repaint of the window that follows.
//   Target: within 16 ms (one frame at 60 Hz) in a Release build.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdlib>
#include <string>

#include "dialogs/transfer_list.h"
#include "ui/skin_manager.h"
#include "ui/list_control.h"
#include "ui/ui_app.h"
#include "win/text.h"

namespace {

class FullEngine : public ITransferEngine {
 public:
  FullEngine() {
    const int states[3] = {kTransferFailed, kTransferDownload, kTransferUpload};
    for (int q = 0; q < 3; ++q)
      for (int i = 0; i < CDlgSyncDetail::kQueueCap; ++i) {
        TransferTaskItem item;
        item.state = states[q];
        item.path = L"\\queue" + std::to_wstring(q) + L"\\文件_" + std::to_wstring(i) + L".dat";
        item.size = 1024LL * (i + 1) * 977;
        item.started = i % 3 != 0;
        item.prioritized = i % 50 == 0;
        items_.push_back(item);
      }
  }
  bool GetTaskList(int kind, TransferTaskList& out) override {
    ++tick_;
    for (size_t i = 0; i < items_.size(); ++i) items_[i].progress = static_cast<int>((i + tick_) % 100);
    out.kind = kind;
    out.items = kind == 0 ? items_ : std::vector<TransferTaskItem>{};
    out.runningCount = static_cast<int>(items_.size());
    return true;
  }
  int GetSyncStatus() override { return 4; }
  bool IsTransferring() override { return true; }
  bool IsDownloading() override { return true; }
  bool IsUploading() override { return true; }
  std::wstring ToLocalPath(const std::wstring& path) override { return path; }
  int PrioritizeTask(const std::wstring&) override { return 1; }
  int PauseTask(const std::wstring&) override { return 1; }
  int ResumeTask(const std::wstring&) override { return 1; }
  bool CancelOutUpload(const std::wstring&) override { return true; }
  int CancelDownload(const std::wstring&, int) override { return 1; }
  int RemoveItem(const std::wstring&, int) override { return 1; }
  int RestartSync() override { return 1; }
  int CancelAllOutUploads() override { return 1; }
  void ClearFinishCount() override {}

 private:
  std::vector<TransferTaskItem> items_;
  int tick_ = 0;
};

class QuietHost : public ITransferListHost {
 public:
  bool IsSyncRunning() override { return true; }
  void PauseSync() override {}
  void ResumeSync() override {}
  void RegisterStatusWindow(HWND) override {}
  void UnregisterStatusWindow(HWND) override {}
  int ShowMessage(HWND, const std::wstring&, const std::wstring&, UINT) override { return 2; }
  Gdiplus::Image* GetIconImage(const std::wstring&) override { return nullptr; }
  std::wstring RelativeTime(int64_t) override { return L""; }
  std::wstring RemainingTime(unsigned int) override { return L""; }
};

void RefreshAndRepaint(benchmark::State& state) {
  if (QApplication::instance() == nullptr) {
    static int argc = 1;
    static char arg0[] = "client_dialogs_bench";
    static char* argv[] = {arg0, nullptr};
    new QApplication(argc, argv);
  }
  InitUIApplication(nullptr);
  CSkinManager skins;
  const char* build = std::getenv("SUITE_BINARY_DIR");
  skins.LoadSkin(win::Utf8ToWide(std::string(build != nullptr ? build : "..") + "/bin").c_str(), L"");
  CComSkinDialog::SetSkin(&skins);
  FullEngine engine;
  QuietHost host;
  CDlgSyncDetail dlg(&host);
  dlg.SetCloud(&engine);
  dlg.CreateWindowFor(nullptr);
  dlg.ShowAndRefresh();
  PumpUIMessages();
  for (auto _ : state) {
    dlg.Refresh();
    InvalidateRect(dlg.GetHWND(), nullptr, FALSE);
    UpdateWindow(dlg.GetHWND());
  }
  state.counters["rows"] = static_cast<double>(dlg.GetList(CDlgSyncDetail::kRunningList)->GetCount());
  DestroyWindow(dlg.GetHWND());
  CComSkinDialog::SetSkin(nullptr);
}
BENCHMARK(RefreshAndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
