// The transfer list with the engine's fullest running list, 3 x 360 rows (failed,
// downloads and uploads at their queue caps), in a shown window (headless):
// - RefreshAndRepaint/0: one refresh timer's work (the task list requested and every row
//   set again in place, progress changed) and the repaint of the window that follows.
//   Target: within 16 ms of wall time (one frame at 60 Hz) in a Release build.
// - RefreshAndRepaint/1, the peer: the same refresh into an emptied list, so every row is
//   inserted anew, as a list rebuilt at each refresh would do.
// One run each; the two wall times, their ratio and the target are printed after the table.
// Start it from the build folder (or with SUITE_BINARY_DIR set to it) so the default skin
// is found and the rows are drawn with their pictures.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <map>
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
  const bool rebuild = state.range(0) == 1;
  CUIList* list = dlg.GetList(CDlgSyncDetail::kRunningList);
  for (auto _ : state) {
    if (rebuild) list->RemoveAll();
    dlg.Refresh();
    InvalidateRect(dlg.GetHWND(), nullptr, FALSE);
    UpdateWindow(dlg.GetHWND());
  }
  state.counters["rows"] = static_cast<double>(dlg.GetList(CDlgSyncDetail::kRunningList)->GetCount());
  DestroyWindow(dlg.GetHWND());
  CComSkinDialog::SetSkin(nullptr);
}
// Wall time: Qt's raster engine hands parts of the drawing to a thread pool, so the main
// thread's CPU time understates a frame.
BENCHMARK(RefreshAndRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console table, and the wall time per refresh of each form kept for the ratio.
class RefreshReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (!run.error_occurred) times[run.run_name.args] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;  // by form, in ms
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RefreshReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const auto inPlace = reporter.times.find("0"), rebuilt = reporter.times.find("1");
  if (inPlace != reporter.times.end() && rebuilt != reporter.times.end() && inPlace->second > 0) {
    std::printf("refresh of 1080 rows and repaint: %.2f ms in place (target 16 ms: %s), %.2f ms rebuilt, "
                "ratio rebuilt/in place %.2f\n",
                inPlace->second, inPlace->second <= 16.0 ? "met" : "missed", rebuilt->second,
                rebuilt->second / inPlace->second);
  }
  return 0;
}
