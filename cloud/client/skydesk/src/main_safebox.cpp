// The safe-box tab's host in the main window (see main_safebox.h).
#include "main_safebox.h"

#include "binding/zeroze_impl.h"
#include "netdisk/cloud_dir_local.h"
#include "netdisk/dlg_netdisk.h"
#include "safebox/safebox_binding_host.h"
#include "safebox/safebox_manager.h"
#include "skydesk/app_files.h"
#include "ui/label.h"
#include "viewer/picture_view.h"

namespace desk {
namespace {

class MainSafeBoxHost final : public skydesk::SafeBoxBindingHost {
 public:
  MainSafeBoxHost(CTaveloDlg& main, IMainWindowHost& host, ZErozeimpl& binding)
      : SafeBoxBindingHost(binding), main_(main), host_(host), binding_(binding) {}

  void SetStatusTexts(const std::wstring& name, const std::wstring& detail) override {
    main_.SetControlText(CTaveloDlg::kStatusText1, name.c_str());
    main_.SetControlText(CTaveloDlg::kStatusText2, detail.c_str());
  }
  // The icon the safe box set goes with a null one, unless another view replaced it since.
  void SetStatusIcon(Gdiplus::Image* icon) override {
    auto* label = dynamic_cast<CUILabel*>(main_.GetControl(CTaveloDlg::kStatusIcon));
    if (label == nullptr) return;
    if (icon != nullptr) label->SetImage(icon);
    else if (shown_ != nullptr && label->GetImage() == shown_) label->SetImage(nullptr);
    shown_ = icon;
  }
  void RecordStatEvent(int id) override { host_.RecordStatEvent(id); }
  // The net-disk view's record of its last copy or cut.
  bool LastCloudCopy(std::wstring& source, bool& cut, std::vector<std::wstring>& paths) override {
    CDlgNetDisk* view = main_.NetDiskView();
    if (view == nullptr || view->ClipboardMode() == 0) return false;
    std::vector<std::wstring> recorded;
    view->GetClipboardPaths(recorded);
    if (recorded.empty()) return false;
    source = view->GetCutFolder();
    cut = view->IsCutPending();
    paths = std::move(recorded);
    return true;
  }
  // Rows downloaded into a local folder: the copy window, as the groups' downloads.
  bool CopyItemsToLocal(const std::vector<FileCopyItem>& items, const std::wstring& sourceFolder,
                        const std::wstring& target) override {
    return CopyItemsThroughCopyWindow(host_, items, sourceFolder, target);
  }
  // The move dialog's "查看": the net-disk tab inside the folder moved into.
  void OpenCloudFolder(const std::wstring& localPath) override { main_.OpenNetDiskFolder(localPath); }
  // Videos the client's player streams from the service.
  bool CanOpenLocally(const std::wstring& key) override {
    IAppFileServices* files = host_.FileServices();
    return files != nullptr && files->CanPlayCloudVideo(key);
  }
  void OpenLocally(const std::wstring& key) override {
    if (IAppFileServices* files = host_.FileServices()) files->RequestVideoPlayUrl(key);
  }
  bool CheckTransfersRunning(HWND owner) override {
    if (host_.IsSyncRunning()) return true;
    host_.ShowMessage(skydesk::TopLevel(owner), L"传输已暂停，不能打开文件，请恢复传输后重试。", L"Vexa云盘",
                      MB_OK | MB_ICONINFORMATION);
    return false;
  }
  bool ViewPictures(HWND owner, const std::vector<std::wstring>& keys, const std::wstring& start,
                    std::wstring& last) override {
    if (keys.empty()) return false;
    CDlgPictureView viewer(skydesk::TopLevel(owner), &binding_);
    viewer.SetSafeBox(1);
    viewer.SetSafeBoxManager(&skydesk::CCloudSafeBoxMgr::Instance());
    last = RunPictureViewer(viewer, host_.Config(), keys, start);
    return true;
  }
  // Items of the mirror to move in (the picker's safe-box prompt), or the folder to move out
  // into.
  std::vector<std::wstring> PickCloudItems(HWND owner, const std::wstring& title, const std::wstring& root,
                                           bool pickFiles) override {
    const HWND top = skydesk::TopLevel(owner);
    CDlgCloudDirLocal picker(top);
    picker.SetParams(root, &binding_, pickFiles ? 1 : 0, nullptr, pickFiles ? 1 : 0);
    if (!pickFiles) picker.SetTitle(title);
    std::vector<std::wstring> chosen;
    if (RunDialog(picker, owner) == IDOK) picker.GetSelectedPaths(chosen);
    return chosen;
  }

 private:
  CTaveloDlg& main_;
  IMainWindowHost& host_;
  ZErozeimpl& binding_;
  Gdiplus::Image* shown_ = nullptr;  // the status icon last set
};

}  // namespace

bool CopyItemsThroughCopyWindow(IMainWindowHost& host, const std::vector<FileCopyItem>& items,
                                const std::wstring& sourceFolder, const std::wstring& target) {
  IAppFileServices* files = host.FileServices();
  if (files == nullptr) return false;
  files->CopyItemsToLocal(items, target, sourceFolder, 0, static_cast<int>(items.size()), nullptr);
  return true;
}

std::wstring RunPictureViewer(CDlgPictureView& viewer, CUIConfig& config, const std::vector<std::wstring>& keys,
                              const std::wstring& start) {
  viewer.SetUiConfig(&config);
  viewer.SetPictureList(keys);
  viewer.SetCurrentPicture(start);
  viewer.DoModal();
  return viewer.GetCurrentPicture();
}

std::unique_ptr<skydesk::ISafeBoxViewHost> MakeMainSafeBoxHost(CTaveloDlg& main, IMainWindowHost& host,
                                                              ZErozeimpl& binding) {
  return std::make_unique<MainSafeBoxHost>(main, host, binding);
}

}  // namespace desk
