// Shows the common dialogs on a display, dressed from the default skin beside the
// program: "dialogs_demo confirm|tip|waiting|newdir|disks|downloaded|about|building|transfer". The confirm box has a check box;
// the tip slides in at the bottom right and out after three seconds; the waiting box
// closes after its time-out; the transfer list runs against a scripted engine whose
// upload advances every second, and is steered with the row buttons (prioritise, pause,
// resume, cancel) as "--steer" clicks them one after another.
#include <QApplication>
#include <QTimer>

#include <cstring>
#include <memory>
#include <string>

#include "dialogs/about_box.h"
#include "dialogs/create_dir.h"
#include "dialogs/disk_list.h"
#include "dialogs/download_finish.h"
#include "dialogs/dlg_com_tip.h"
#include "dialogs/dlg_com_waiting.h"
#include "dialogs/dlg_confirm.h"
#include "dialogs/skin_defaults.h"
#include "dialogs/task_status.h"
#include "dialogs/transfer_list.h"
#include "foundation/text_format.h"
#include "ui/button.h"
#include "ui/list_control.h"
#include "ui/message_box.h"
#include "ui/skin_manager.h"
#include "ui/ui_app.h"
#include "win/folders.h"

namespace {

// A scripted engine: four uploads and two downloads that advance on every request.
class DemoEngine : public ITransferEngine {
 public:
  // Six items with progress 0, 7, 14 up to 35 and sizes from 3,500,000 to 21,000,000, so the rows
  // can be told apart. The first four are uploads, the last two downloads.
  DemoEngine() {
    const wchar_t* names[] = {L"\\工作\\季度报告.pdf", L"\\照片\\IMG_2031.jpg", L"\\照片\\IMG_2032.jpg",
                              L"\\视频\\年会.mp4",     L"\\音乐\\晨曲.mp3",     L"\\备份\\通讯录.vcf"};
    for (int i = 0; i < 6; ++i) {
      TransferTaskItem item;
      item.path = names[i];
      item.state = i < 4 ? kTransferUpload : kTransferDownload;
      item.size = (i + 1) * 3'500'000LL;
      // True for items 0, 1 and 4: two uploads and one download move from the start, while the
      // other three stand still until PrioritizeTask starts them.
      item.started = i < 2 || i == 4;
      item.progress = i * 7;
      items_.push_back(item);
    }
  }
  // Progress has no clock of its own: each call moves the started, unpaused items by 3, whichever
  // kind is asked for, so the caller's refresh rate sets the speed. The step comes before the
  // copy, so the caller gets the new figures in a list of its own that later changes here don't
  // touch.
  bool GetTaskList(int kind, TransferTaskList& out) override {
    out.kind = kind;
    for (auto& item : items_)
      if (item.started && item.state != kTransferPaused && item.progress < 99) item.progress += 3;
    if (kind == 0) out.items = items_;
    if (kind == 1) out.items = finished_;
    // Both counts are filled in for either kind, so a request for one list also tells the length
    // of the other.
    out.runningCount = static_cast<int>(items_.size());
    out.finishedCount = static_cast<int>(finished_.size());
    return true;
  }
  int GetSyncStatus() override { return 4; }
  bool IsTransferring() override { return true; }
  bool IsDownloading() override { return false; }
  bool IsUploading() override { return true; }
  std::wstring ToLocalPath(const std::wstring& path) override { return path; }
  // Sets started as well, because GetTaskList passes over items that aren't started. An unknown
  // path changes nothing and still returns 1.
  int PrioritizeTask(const std::wstring& path) override {
    if (auto* item = Find(path)) item->prioritized = item->started = true;
    return 1;
  }
  // Only the state changes. Progress and started stay as they are, so GetTaskList freezes the item
  // and, after ResumeTask, counts on from the same figure.
  int PauseTask(const std::wstring& path) override {
    if (auto* item = Find(path)) item->state = kTransferPaused;
    return 1;
  }
  int ResumeTask(const std::wstring& path) override {
    if (auto* item = Find(path)) item->state = kTransferUpload;
    return 1;
  }
  bool CancelOutUpload(const std::wstring& path) override { return Remove(path); }
  int CancelDownload(const std::wstring& path, int) override { return Remove(path) ? 1 : 0; }
  int RemoveItem(const std::wstring& path, int) override { return Remove(path) ? 1 : 0; }
  int RestartSync() override { return 1; }
  int CancelAllOutUploads() override { return 1; }
  void ClearFinishCount() override { finished_.clear(); }

 private:
  // Null when no item has the path. The pointer leads into items_, so use it at once and don't
  // keep it: Remove shifts or destroys the elements.
  TransferTaskItem* Find(const std::wstring& path) {
    for (auto& item : items_)
      if (item.path == path) return &item;
    return nullptr;
  }
  // True if at least one item went; the cancel and remove calls turn that into their own return
  // values. The path must not refer to a string inside items_, since erase_if moves elements while
  // the comparison still reads it.
  bool Remove(const std::wstring& path) {
    return std::erase_if(items_, [&](const TransferTaskItem& i) { return i.path == path; }) > 0;
  }
  std::vector<TransferTaskItem> items_;
  std::vector<TransferTaskItem> finished_;
};

// Group folders of a member: the base name and (1) are taken.
class DemoFolders : public ICreateDirServices {
 public:
  int GetGroupRole(const std::wstring&) override { return 2; }
  // Compares whole paths with the leading slash. A search that counts upwards from the base name
  // finds (2) to be the first free one.
  bool GroupEntryExists(const std::wstring&, const std::wstring& path) override {
    return path == L"/新建文件夹" || path == L"/新建文件夹(1)" || path == L"/.git";
  }
  int CreateGroupDir(const std::wstring&, const std::wstring&) override { return 1; }
  std::wstring MakeUniqueName(const std::wstring& path) override { return path; }
  bool SafeBoxRemotePath(const std::wstring&, std::wstring&) override { return false; }
  bool SafeBoxEntryExists(const std::wstring&) override { return false; }
  int CreateSafeBoxDir(const std::wstring&) override { return 0; }
};

// Answers the transfer list's questions with fixed values and ties the life of its window to the
// message loop.
class DemoHost : public ITransferListHost {
 public:
  bool IsSyncRunning() override { return true; }
  void PauseSync() override {}
  void ResumeSync() override {}
  void RegisterStatusWindow(HWND) override {}
  // Ends Loop, and with it the transfer demo, once the list gives up its registration.
  void UnregisterStatusWindow(HWND) override { PostQuitMessage(0); }
  int ShowMessage(HWND owner, const std::wstring& text, const std::wstring& caption, UINT style) override {
    // A scripted run has nobody to click, so the question is answered here and no box opens.
    if (autoYes) return IDYES;
    return UIMessageBox(owner, text.c_str(), caption.c_str(), style);
  }
  Gdiplus::Image* GetIconImage(const std::wstring&) override { return nullptr; }
  std::wstring RelativeTime(int64_t) override { return L"刚刚"; }
  std::wstring RemainingTime(unsigned int seconds) override {
    // The returned wstring copies the text before the formatter's temporary result is gone.
    return static_cast<LPCWSTR>(FormatRemainingTime(seconds));
  }
  // Set by main before the dialog is built; false leaves the questions to the user.
  bool autoYes = false;
};

void Loop() {
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error. Testing for more than 0 ends the loop on
  // both, where a plain truth test would spin on -1.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A message handled here must not be dispatched a second time.
    if (TranslateUIMessage(&msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// A click on a row button of the running list, as the list reports it.
void ClickRow(CDlgSyncDetail& dlg, int row, int column) {
  // Passes the notification straight to the dialog, without a mouse event. The row is an index
  // into the list as it stands at the time of the call.
  TNotifyUI msg;
  msg.Type = NotifyClick;
  msg.pSender = dlg.GetList(CDlgSyncDetail::kRunningList);
  msg.wParam = static_cast<WPARAM>(row);
  msg.lParam = column;
  dlg.Notify(msg);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InitUIApplication(nullptr);
  StartupGdiplus();
  CSkinManager skins;
  skins.LoadSkin(win::ProgramDir().c_str(), L"");
  CComSkinDialog::SetSkin(&skins);
  ApplyControlSkinDefaults();
  ApplyMessageBoxSkinDefaults();
  const std::string what = argc > 1 ? argv[1] : "confirm";
  const bool steer = argc > 2 && std::strcmp(argv[2], "--steer") == 0;
  if (what == "confirm") {
    CDlgConfirm dlg;
    dlg.SetTitle(L"Vexa云盘");
    dlg.SetMessage(L"文件还没下载完成，确定要取消吗？");
    dlg.SetExtraText(L"update_sts_warning.png");
    dlg.SetCaptionText(L"保留临时文件，方便下次续传。");
    dlg.SetChecked(1);
    dlg.SetOptions(350, 200);
    return dlg.DoModal() == IDOK ? 0 : 1;
  }
  if (what == "tip") {
    auto* tip = new CDlgComTip();
    tip->SetSize(300, 110);
    // 320 and 130 are the tip's size, 300 by 110, plus a margin of 20. On a 1920 by 1080 screen it
    // sits at 1600, 950 and ends at 1900, 1060.
    tip->SetPosition(GetSystemMetrics(SM_CXSCREEN) - 320, GetSystemMetrics(SM_CYSCREEN) - 130);  // bottom right
    tip->SetMessage(L"文件已保存到云盘");
    tip->SetSlideDirection(3);
    tip->SetAutoCloseSeconds(3);
    tip->SetTakeFocus(0);
    // The hook only posts the quit message. The tip is deleted after Loop returns, so deleting it
    // here too would free it twice.
    tip->SetDestroyHook([](CDlgComTip*) { PostQuitMessage(0); });
    tip->Create(nullptr);
    tip->Show();
    Loop();
    delete tip;
    return 0;
  }
  if (what == "waiting") {
    CDlgComWaiting dlg;
    dlg.SetWaitText(L"正在切换，请稍候...", 6000);
    dlg.SetSize(350, 100);
    dlg.SetAnimation(L"player\\loading.png", 12);
    TUIFontInfo font;
    if (skins.GetFont(L"main_label", font)) dlg.SetTextStyle(font);
    dlg.DoModal();
    return 0;
  }
  if (what == "newdir") {
    // A member tries ".git": the red line says why it is refused.
    DemoFolders folders;
    CDlgCreateDir dlg(nullptr, &folders);
    dlg.SetMode(CDlgCreateDir::kGroup);
    dlg.SetGroupTarget(L"g1", L"/");
    // Queued before DoModal, which blocks until the box closes; the shot has to fire while the box
    // is open.
    QTimer::singleShot(800, [&] {
      dlg.SetControlText(CDlgCreateDir::kName, L".git");
      if (auto* ok = dynamic_cast<CUIButton*>(dlg.GetControl(CDlgCreateDir::kOk))) ok->Activate();
    });
    dlg.DoModal();
    return 0;
  }
  if (what == "disks") {
    CDlgDiskList dlg;
    dlg.SetPrompt(L"请选择云盘缓存文件保存的位置：");
    dlg.SetStartPath(L"/");
    dlg.SetDataRoot(win::ProgramDir() + L"/VexaCloudUI");
    dlg.DoModal();
    return 0;
  }
  if (what == "downloaded") {
    CDlgDownloadFinish dlg;
    dlg.SetItems({{win::ProgramPath(), L"/工具/dialogs_demo"}});
    dlg.DoModal();
    return 0;
  }
  if (what == "about") {
    CAboutDlg dlg;
    dlg.DoModal();
    return 0;
  }
  if (what == "building") {
    CDlgBuilding view;
    view.Create(nullptr, L"placeholder", WS_POPUP | WS_VISIBLE, 0, 300, 200, 896, 460);
    view.SetControlText(CDlgBuilding::kLabel, L"");
    Loop();
    return 0;
  }
  if (what == "transfer") {
    // Engine and host are declared before the dialog, which is given pointers to both, so they are
    // destroyed after it.
    DemoEngine engine;
    DemoHost host;
    host.autoYes = steer;
    CDlgSyncDetail dlg(&host);
    dlg.SetCloud(&engine);
    dlg.CreateWindowFor(nullptr);
    dlg.CenterWindow(false);
    dlg.ShowAndRefresh();
    // The application's progress broadcast, once a second.
    QTimer progress;
    int percent = 10;
    QObject::connect(&progress, &QTimer::timeout, [&] {
      auto* record = CTaskStatusProgressInfo::Create();
      // Runs 12, 14 up to 98, then stays at 99. The next line uses the new value: 12 gives 540, 99
      // gives 105.
      record->percent = percent = std::min(99, percent + 2);
      record->value24 = 600 - percent * 5;
      PostTaskStatus(dlg.GetHWND(), 0, record);
      record->Release();
    });
    progress.start(1000);
    if (steer) {
      QTimer::singleShot(3000, [&] { ClickRow(dlg, 1, 1); });  // transfer first
      // The same button is clicked again three seconds later, first to pause and then to resume,
      // which relies on the same task still being in row 0.
      QTimer::singleShot(6000, [&] { ClickRow(dlg, 0, 2); });  // pause
      QTimer::singleShot(9000, [&] { ClickRow(dlg, 0, 2); });  // resume
      QTimer::singleShot(12000, [&] { ClickRow(dlg, 3, 3); });  // cancel
    }
    Loop();
    return 0;
  }
  // Reached only when the first argument matches none of the dialog names.
  return 2;
}
