// CDlgModifyHeadImage: the head-image dialog the main window's portrait opens, modal over
// it. It shows the current portrait, lets the user choose a picture file (JPEG, PNG, BMP
// or GIF) and shows the picture's centred square as the new head image. OK ends it with
// IDOK and the new image (TakeNewImage); Cancel, Esc and the close button end it with
// IDCANCEL and leave the portrait as it was. A file that does not read as a picture is
// refused with a message, and the dialog keeps what it showed before.
//
//   CDlgModifyHeadImage dlg(owner, current45, callback);
//   if (dlg.DoModal(owner) == IDOK) portrait = dlg.TakeNewImage();
#pragma once
#include <memory>
#include <string>

#include "dialogs/com_skin_dialog.h"
#include "win/gdiplus.h"

class CUIConfig;

namespace desk {

// What the dialog asks of the window that opens it.
class IDlgModifyHeadImageCallback {
 public:
  // Tells the user about the choice (a file that is no picture) over the owner; the box's
  // result.
  virtual int ShowHeadImageMessage(HWND owner, const std::wstring& text) = 0;
  // The settings in which the picture file's folder is remembered (null: none).
  virtual CUIConfig* HeadImageSettings() = 0;

 protected:
  ~IDlgModifyHeadImageCallback() = default;
};

class CDlgModifyHeadImage : public CComSkinDialog {
 public:
  enum : int {
    kPreview = 1001, kCurrentLabel = 1002, kCurrent = 1003, kChoose = 1004, kHint = 1005, kOk = 1006, kCancel = 1007,
  };
  static constexpr UINT kTemplateId = 238;
  static constexpr int kWidth = 380, kHeight = 260;
  // The side of the new head image, and of the current one as the dialog shows it.
  static constexpr int kImageSize = 100, kCurrentSize = 45;
  static constexpr const wchar_t* kTitle = L"修改头像";
  static constexpr const wchar_t* kNotAPicture = L"所选文件不是可以读取的图片，请选择JPG、PNG、BMP或GIF格式的图片。";
  static constexpr const wchar_t* kFilter = L"图片文件(*.jpg;*.jpeg;*.png;*.bmp;*.gif)|*.jpg;*.jpeg;*.png;*.bmp;*.gif||";

  // current: the portrait as it is now (may be null; not owned, read while the dialog runs).
  CDlgModifyHeadImage(HWND parent, Gdiplus::Image* current, IDlgModifyHeadImageCallback* callback);
  ~CDlgModifyHeadImage() override;

  // After IDOK: the new head image, kImageSize pixels square, for the caller to keep.
  std::unique_ptr<Gdiplus::Bitmap> TakeNewImage() { return std::move(m_newImage); }
  // The centred square of the picture in the file, scaled to side x side; null when the
  // file does not read as a picture.
  static std::unique_ptr<Gdiplus::Bitmap> LoadSquarePicture(const std::wstring& path, int side);

  BOOL OnInitDialog() override;
  void CreateFrameControls() override;
  void InitFrameSkin() override;
  void InitControlTexts() override;
  void Notify(TNotifyUI& msg) override;
  // Enter takes the chosen picture; without one it does nothing.
  void OnOK() override;

 private:
  void ChoosePicture();
  // Takes the picture of a chosen file, or tells the user it is none; true when taken.
  bool TakePicture(const std::wstring& path);
  void ShowPreview();

  Gdiplus::Image* m_pCurrent;
  IDlgModifyHeadImageCallback* m_pCallback;
  std::unique_ptr<Gdiplus::Bitmap> m_newImage;
};

}  // namespace desk
