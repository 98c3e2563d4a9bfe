// CDlgPictureViewEx: the album picture viewer. It is the picture viewer CDlgPictureView with
// its picture hooks taken over by the album model: the list holds photo keys (nids) of one
// album, the big picture is the album's large thumbnail ("800_600" or "1280_1280", kind 2),
// the strip shows the "128_128" thumbnails (kind 3) decoded on the photo I/O thread, the
// full-size picture is the model's original, and deleting recycles the photo from the album
// (or everywhere). The album views open it through MakeAlbumPictureViewerRunner, which the
// program gives the album page's windows (CAlbumPageWindows::viewer).
//
// Decodes still out when the viewer goes are handed to a process-wide collector that frees
// their images when they arrive. User-interface thread only.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "albums/album_notify.h"
#include "albums/thumb_strip.h"
#include "mfc/cstring.h"
#include "sharing/share_link_dialog.h"
#include "viewer/picture_view.h"

namespace desk {
class ZErozeimpl;
}

namespace skydesk {

class PhotoAblumEntry;

class CDlgPictureViewEx : public CDlgPictureView, public CPhotoAblumNotify, public CImageThumbList::Delegate {
 public:
  static constexpr int kDateLabel = 1002;
  static constexpr int kDeleteMenu = 1021;
  static constexpr const wchar_t* kStripSize = L"128_128";
  static constexpr int kLargeKind = 2, kStripKind = 3;

  // The binding opens full-size pictures with the user's programs (none: they are fetched
  // but not opened).
  explicit CDlgPictureViewEx(HWND parent = nullptr, desk::ZErozeimpl* binding = nullptr);
  ~CDlgPictureViewEx() override;

  void SetAlbum(const CString& xid);
  const CString& AlbumId() const { return m_albumId; }
  const std::wstring& LargeSize() const { return m_largeSize; }
  // "800_600" up to 1280 pixels of screen width, else "1280_1280".
  static const wchar_t* LargeSizeFor(int screenWidth);
  // The date label's text of a photo ("" when the model does not know it).
  std::wstring DateTextOf(const std::wstring& key);

  void CreateFrameControls() override;
  void Notify(TNotifyUI& msg) override;

  // CDlgPictureView's picture hooks.
  void AttachPreviewSource() override;
  void DetachPreviewSource() override;
  void CancelPreviewRequests() override;
  std::wstring GetCurrentPicture() override;
  void DownloadCurrentTo(const std::wstring& folder) override;
  void ShowPicture(int index) override;
  void RequestPreviews(int index, bool onlyThis) override;
  void DeleteCurrent(bool fromKeyboard) override;
  void GetDeleteTexts(bool fromKeyboard, int option, std::wstring& caption, std::wstring& question,
                      std::wstring& failure) override;
  void ViewFullPicture() override;
  bool CanDeleteCurrent() override;
  void GetCurrentPreviewFiles(std::vector<std::wstring>& files) override;
  int DeletePicture(const std::wstring& key, int option) override;

  // CPhotoAblumNotify
  void OnPhotoThumbUpdate(const AblumNotifyRecord& r, const CString& nid, const CString& size, int kind, int code,
                          const CString& text) override;
  void OnPhotoDownloaded(const AblumNotifyRecord& r, const CString& nid) override;
  void OnPhotoImageLoaded(uint32_t requestId, Gdiplus::Image* image) override;

  // CImageThumbList::Delegate
  Gdiplus::Image* GetThumbImage(const std::wstring& key) override;

  // Read-outs for tests.
  size_t PendingDecodeCount() const { return m_pending.size(); }
  bool HasStripImage(const std::wstring& key) const;

 protected:
  bool CanViewFullPicture() const override { return true; }
  bool CanDownloadPicture() const override;
  bool ChooseDownloadFolder(std::wstring& folder) override;
  // The delete entries under the delete button; tests look at them instead.
  virtual void ShowDeleteMenu();

 private:
  PhotoAblumEntry* Album() const;
  PhotoInfo* CurrentPhoto() const;
  void StartDecode(const std::wstring& key, const CString& path);
  void ShowLargeThumbs(const std::vector<std::wstring>& keys);

  CString m_albumId;
  std::wstring m_largeSize = L"800_600";
  std::map<std::wstring, std::unique_ptr<Gdiplus::Image>> m_stripImages;  // null while decoding
  std::map<uint32_t, std::wstring> m_pending;  // decode request id -> key
  bool m_listening = false;
};

// What CAlbumPageWindows::viewer runs: the viewer, modal over the parent, on the album's
// photos from `key`; answers the key shown last. Its share dialog gets the application's hooks
// (the service pages, among them "申请个人认证", statistics and log).
using AlbumViewerRunner =
    std::function<CString(HWND parent, const CString& xid, const std::vector<CString>& keys, const CString& key)>;
AlbumViewerRunner MakeAlbumPictureViewerRunner(desk::ZErozeimpl* binding = nullptr, ShareLinkHooks hooks = {});

// The decodes of gone viewers not yet answered (their images are freed on arrival).
size_t OrphanDecodeCount();

}  // namespace skydesk
