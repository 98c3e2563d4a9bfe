// CDlgPictureBackupView: the picture viewer as the picture backup list opens it. It is the
// picture viewer with sharing, downloading and deleting off and the thumbnail strip on;
// its list holds the manager's picture keys, its previews are the local picture files
// themselves and its strip thumbnails come from the backup thumbnail maker (decoded here
// on the user-interface thread as they arrive, small as they are).
//
// After DoModal, CDlgPictureView::GetCurrentPicture (the base's, not this class's
// override) gives the key of the picture shown last.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include "albums/thumb_strip.h"
#include "picbackup/picture_backup_manager.h"
#include "picbackup_ui/backup_file_list_view.h"
#include "viewer/picture_view.h"

namespace picbackup_ui {

class CDlgPictureBackupView : public CDlgPictureView,
                              public picbackup::CPictureBackupNotify,
                              public skydesk::CImageThumbList::Delegate {
 public:
  static constexpr int kDateLabel = 1002;

  CDlgPictureBackupView(picbackup::CPictureBackupManager& manager, HWND parent);
  ~CDlgPictureBackupView() override;

  // The viewer's controls and the date label in the top bar's left part.
  void CreateFrameControls() override;
  void AttachPreviewSource() override;
  void DetachPreviewSource() override;
  void CancelPreviewRequests() override;
  std::wstring GetCurrentPicture() override;
  void DownloadCurrentTo(const std::wstring&) override {}
  void ShowPicture(int index) override;
  void RequestPreviews(int index, bool onlyThis) override;
  void GetDeleteTexts(bool fromKeyboard, int option, std::wstring& caption, std::wstring& question,
                      std::wstring& failure) override;
  void ViewFullPicture() override;
  void GetCurrentPreviewFiles(std::vector<std::wstring>&) override {}
  void Notify(TNotifyUI& msg) override;

  void OnPictureThumbReady(const std::vector<std::wstring>& keys, const std::vector<std::wstring>& thumbs) override;
  Gdiplus::Image* GetThumbImage(const std::wstring& key) override;

  // The preview size the screen asks for ("800_600" up to 1280 pixels wide).
  static const wchar_t* PreviewSizeFor(int screenWidth);
  const std::wstring& PreviewSize() const { return m_previewSize; }
  // The date label's text for a key ("" when the manager does not know it).
  std::wstring DateTextOf(const std::wstring& key);

 private:
  picbackup::CPictureBackupManager& m_manager;
  std::wstring m_previewSize = L"800_600";
  bool m_listening = false;
  std::map<std::wstring, std::unique_ptr<Gdiplus::Bitmap>> m_stripImages;  // null: not decoded
};

// The runner the file list view opens the viewer with (SetViewerRunner). `opened`, when
// given, hears of each viewer it makes, just before the viewer's modal run.
PictureViewerRunner MakePictureBackupViewerRunner(picbackup::CPictureBackupManager& manager,
                                                  std::function<void(CDlgPictureBackupView&)> opened = {});

}  // namespace picbackup_ui
