// The two small modal dialogs of the photo view's commands:
//
// CDlgAddNetPhotoToInstagram picks photos that already are in the cloud: it hosts a whole
// all-pictures view (CViewAllPictureList) in multi-select mode, is that view's IMainWnd,
// passes the view's messages on to it and answers the keys of the chosen photos on OK.
//
// CDlgAddPhotoToInstagram asks for the name of a new album for the selected photos, showing
// up to three of them and, 200 ms after it opened, their count; it answers the name as typed
// (the service judges it, the photo view reports a refusal).
//
// Both come from skin files of the default package; the file and control names below are a
// contract with it. A missing control is skipped. User-interface thread only.
#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "albums/main_wnd.h"
#include "mfc/cstring.h"
#include "ui/xml_dialog.h"

namespace Gdiplus {
class Bitmap;
}

namespace skydesk {

class CViewAllPictureList;

inline constexpr const wchar_t* kAddNetPhotoSkin = L"instagram\\skin_add_net_photo.xml";
inline constexpr const wchar_t* kNewAlbumNameSkin = L"instagram\\skin_move_to_new_ablum.xml";

// The host's size message a view lays itself out by (wParam the size type, lParam width and
// height as WM_SIZE has them).
inline constexpr UINT kViewHostSizeMessage = 3037;
// One-shot: the name dialog's count text and the caret in the name field.
inline constexpr UINT_PTR kNewAlbumInfoTimer = 2345;
inline constexpr UINT kNewAlbumInfoDelayMs = 200;

class CDlgAddNetPhotoToInstagram : public CUIXmlShadowDialog, public IMainWnd {
 public:
  explicit CDlgAddNetPhotoToInstagram(HWND parent);
  ~CDlgAddNetPhotoToInstagram() override;

  using CUIXmlSkinDialog::DoModal;
  // IDOK when the user confirmed a selection.
  INT_PTR DoModal() { return DoModal(m_parent); }
  // The chosen photos' keys in row order (valid after OK).
  const std::vector<CString>& GetSelectedKeys() const { return m_keys; }

  // IMainWnd
  CUIControl* GetViewGroup() override;
  CUIControl* GetGroup(int kind) override;
  CUIMenuButton* GetMenuButton(bool rightClick) override;
  void OnGroupModeChanged(int mode) override;

  bool OnInitDialog() override;
  void OnOK() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The picker's keys in its modal run, before the skin and the list see them: Esc cancels,
  // Tab moves through the buttons and the list (in the list's place in the skin), and in the
  // list Enter picks the chosen photos as OK does while Delete, F2 and Ctrl+C, Ctrl+X and Ctrl+V
  // do nothing (F5 and Ctrl+A are the list's: they refresh and choose every photo).
  bool TakeModalKey(const MSG& msg) override;

  // The hosted view (null before OnInitDialog).
  const std::shared_ptr<CViewAllPictureList>& GetView() const { return m_view; }

 private:
  void OnSelectionChanged();
  void ShowRowCount();
  void DestroyView();
  void MoveTabFocus(bool fromList, bool forward);

  HWND m_parent;
  std::shared_ptr<CViewAllPictureList> m_view;
  bool m_viewDestroyed = false;
  bool m_destroying = false;
  CUILabel* m_lblFiles = nullptr;
  CUIControl* m_btnOk = nullptr;
  std::vector<CString> m_keys;
};

class CDlgAddPhotoToInstagram : public CUIXmlShadowDialog {
 public:
  static constexpr int kMaxPreviews = 3;

  explicit CDlgAddPhotoToInstagram(HWND parent);
  ~CDlgAddPhotoToInstagram() override;

  // Before DoModal: the preview pictures (up to three of them are shown) and the count.
  void SetImages(const std::vector<CString>& paths) { m_paths = paths; }
  void SetCount(int count) { m_count = count; }
  using CUIXmlSkinDialog::DoModal;
  INT_PTR DoModal() { return DoModal(m_parent); }
  // The name as typed (valid after OK).
  const CString& GetAlbumName() const { return m_name; }

  bool OnInitDialog() override;
  void OnOK() override;
  void Notify(TNotifyUI& msg) override;
  LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  int GetPreviewCount() const { return static_cast<int>(m_images.size()); }

 private:
  void FreeImages();

  HWND m_parent;
  std::vector<CString> m_paths;
  std::vector<std::unique_ptr<Gdiplus::Bitmap>> m_images;
  int m_count = 0;
  CString m_name;
};

// What the album page's IAlbumViewWindows answers with these dialogs: true and the name or
// the chosen photos' keys when the user confirmed.
bool AskNewAlbumNameWithDialog(HWND parent, const std::vector<CString>& previews, int count, CString& name);
bool PickStoredPhotosWithDialog(HWND parent, std::vector<CString>& ids);

// Called with each of these dialogs once it is set up, before it runs (tests drive the modal
// ones through it); an empty function clears it.
void SetAddPhotoDialogHook(std::function<void(CUIXmlShadowDialog&)> hook);

}  // namespace skydesk
