// The helper objects the main window owns and hands to its views and the engine binding.
#pragma once

#include <string>
#include <vector>

#include "binding/zeroze_impl.h"
#include "netdisk/dlg_netdisk.h"
#include "netdisk/reward_pane.h"
#include "picbackup_ui/operate_pane.h"
#include "sharing/sharing_engine.h"
#include "skydesk/app_files.h"
#include "skydesk/main_dlg.h"
#include "ui/label.h"
#include "viewer/web_collection.h"

namespace desk {

// The binding calls it on the engine's threads after each disk-check record: only a post.
class CTaveloDlg::DiskCheckSink : public IDiskCheckSink {
 public:
  explicit DiskCheckSink(HWND window) : window_(window) {}
  void OnDiskCheck() override { PostMessageW(window_, WM_UPDATE_SECURE_UPLOAD, 0, 0); }

 private:
  HWND window_;
};

// What the pushed tips' pop-up asks of the window: web addresses only, the user's tip
// folder, and the next tip once it closed.
class CTaveloDlg::RunTipHost : public IPsRunTipHost {
 public:
  explicit RunTipHost(CTaveloDlg& dlg) : dlg_(dlg) {}
  void OpenWebLink(const std::wstring& url) override { dlg_.m_pHost->OpenWebLink(url); }
  void OpenShellLink(const std::wstring& url) override { skydesk::OpenWebLink(dlg_.GetHWND(), url); }
  std::wstring TipFolder() override { return dlg_.RunTipFolder(); }
  void OnTipClosed() override {
    if (dlg_.GetHWND() != nullptr && !dlg_.m_runTips.empty()) PostMessageW(dlg_.GetHWND(), WM_SHOW_PS_RUN_TIP, 0, 0);
  }

 private:
  CTaveloDlg& dlg_;
};

// The reward reminder's "查看奖励": the net-disk tab comes forward with the view's reward list.
class CTaveloDlg::TaskAlertHost : public ITaskAlertHost {
 public:
  explicit TaskAlertHost(CTaveloDlg& dlg) : dlg_(dlg) {}
  void ShowRewardTasks() override {
    dlg_.ShowMainWindow(false);
    dlg_.OnSelectTabRequest(kTabNetDisk, 1);
    if (dlg_.m_pNetDisk != nullptr && dlg_.m_pNetDisk->GetHWND() != nullptr)
      PostMessageW(dlg_.m_pNetDisk->GetHWND(), netdisk::WM_SHOW_TASK_LIST, 1, 0);
  }

 private:
  CTaveloDlg& dlg_;
};

// What the picture backup page's panes ask of the main window.
class CTaveloDlg::PicturePaneHost : public picbackup_ui::IPictureBackupPaneHost {
 public:
  PicturePaneHost(CTaveloDlg& dlg, IMainWindowHost& host) : dlg_(dlg), host_(host) {}
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  bool CanAct() override { return host_.CanAct(); }
  void ActivateLoginWindow() override { host_.ActivateLoginWindow(); }
  HWND MainWindow() override { return dlg_.GetHWND(); }

 private:
  CTaveloDlg& dlg_;
  IMainWindowHost& host_;
};

// What the web collections' view asks of the window: the status area, the application's tips
// and log, and the binding's downloads, removals and opening.
class CTaveloDlg::WebCollectionHost : public IWebCollectionHost {
 public:
  WebCollectionHost(CTaveloDlg& dlg, IMainWindowHost& host, ZErozeimpl& binding) : dlg_(dlg), host_(host), binding_(binding) {}
  int GetCurrentViewId() override { return dlg_.CurrentViewId(); }
  bool IsModalDialogActive() override { return modal_; }
  void SetModalDialogActive(bool active) override { modal_ = active; }
  // The view's icon goes with a record without one, unless another view replaced it since.
  void SetStatusTexts(const WebCollectionStatus& status) override {
    if (auto* label = dynamic_cast<CUILabel*>(dlg_.GetControl(kStatusIcon))) {
      if (status.icon != nullptr) label->SetImage(status.icon);
      else if (icon_ != nullptr && label->GetImage() == icon_) label->SetImage(nullptr);
    }
    icon_ = status.icon;
    dlg_.SetControlText(kStatusText1, status.texts[1].c_str());
    dlg_.SetControlText(kStatusText2, (status.texts[6].empty() ? status.texts[4] : status.texts[6]).c_str());
  }
  // The net-disk view's folder question.
  std::wstring ChooseDownloadFolder(HWND owner) override { return folderQuestion_.ChooseDownloadFolder(owner); }
  void CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& loginRoot, const std::wstring& folder) override {
    if (IAppFileServices* files = host_.FileServices()) {
      files->CopyItemsToLocal(items, folder, loginRoot, 0, static_cast<int>(items.size()), nullptr);
      return;
    }
    std::vector<std::wstring> paths;
    for (const FileCopyItem& item : items) paths.push_back(item.path);
    if (!paths.empty()) binding_.DownloadItems(paths, 0, folder);
  }
  // The application asks first; without it nothing is deleted unasked.
  void DeleteLocalItems(const std::vector<std::wstring>& paths) override {
    if (IAppFileServices* files = host_.FileServices()) files->DeleteLocalItems(paths, true, dlg_.GetHWND());
  }
  void OpenFile(const std::wstring& path) override {
    if (IAppFileServices* files = host_.FileServices()) files->OpenSyncedFile(path, 0, L"");
    else binding_.DownloadFile(path, 0, L"");
  }
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  void ShowTip(const std::wstring& text, int) override { host_.ShowMessage(dlg_.GetHWND(), text, L"", MB_ICONINFORMATION); }
  void WriteLog(const std::wstring& module, const std::wstring& line) override { host_.WriteLog(module, line); }
  void OpenServicePage(const std::wstring& key) override { host_.OpenWebLink(key); }

 private:
  CTaveloDlg& dlg_;
  IMainWindowHost& host_;
  ZErozeimpl& binding_;
  INetDiskViewHost folderQuestion_;
  bool modal_ = false;
  Gdiplus::Image* icon_ = nullptr;  // the view's, last shown
};

}  // namespace desk
