// The head-image dialog: the current portrait, the picture chosen, its square and the
// refusal of a file that is no picture.
#include "skydesk/dlg_modify_head_image.h"

#include <algorithm>
#include <vector>

#include "shell/upload_picker.h"
#include "ui/button.h"
#include "ui/label.h"

namespace desk {

namespace {
// Pictures are decoded no larger than needed for this edge (JPEG decodes smaller cheaply),
// so that a camera's large picture costs little; the square is taken from what came.
constexpr int kDecodeEdge = 800;
}  // namespace

CDlgModifyHeadImage::CDlgModifyHeadImage(HWND parent, Gdiplus::Image* current, IDlgModifyHeadImageCallback* callback)
    : CComSkinDialog(kTemplateId, parent), m_pCurrent(current), m_pCallback(callback) {}

CDlgModifyHeadImage::~CDlgModifyHeadImage() = default;

std::unique_ptr<Gdiplus::Bitmap> CDlgModifyHeadImage::LoadSquarePicture(const std::wstring& path, int side) {
  if (path.empty() || side <= 0) return nullptr;
  UINT fullWidth = 0, fullHeight = 0;
  std::unique_ptr<Gdiplus::Bitmap> picture(Gdiplus::Bitmap::FromFileForFit(path.c_str(), kDecodeEdge, &fullWidth, &fullHeight));
  if (picture == nullptr || picture->GetLastStatus() != Gdiplus::Ok) return nullptr;
  const int width = static_cast<int>(picture->GetWidth()), height = static_cast<int>(picture->GetHeight());
  if (width <= 0 || height <= 0) return nullptr;
  const int square = std::min(width, height);
  auto out = std::make_unique<Gdiplus::Bitmap>(side, side, Gdiplus::PixelFormat32bppARGB);
  if (out->GetLastStatus() != Gdiplus::Ok) return nullptr;
  Gdiplus::Graphics g(out.get());
  g.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
  g.DrawImage(picture.get(), Gdiplus::Rect(0, 0, side, side), (width - square) / 2, (height - square) / 2, square, square,
              Gdiplus::UnitPixel);
  return out;
}

BOOL CDlgModifyHeadImage::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  StandardStart(kWidth, kHeight, true);
  SetDefaultButtons(kOk, kCancel);
  SetControlEnabled(kOk, false);
  SetInitialFocus(kChoose);
  ShowPreview();
  return TRUE;
}

void CDlgModifyHeadImage::CreateFrameControls() {
  CComSkinDialog::CreateFrameControls();
  const RECT c = GetContentRect();
  const int top = c.top + 55;
  if (CUILabel* preview = AddLabel(kPreview, c.left + 30, top, c.left + 30 + kImageSize, top + kImageSize))
    preview->SetImageDrawMode(UIDRAW_STRETCH);
  const int right = c.left + 30 + kImageSize + 40;
  AddLabel(kCurrentLabel, right, top, right + 150, top + 18);
  if (CUILabel* current = AddLabel(kCurrent, right, top + 24, right + kCurrentSize, top + 24 + kCurrentSize))
    current->SetImageDrawMode(UIDRAW_STRETCH);
  AddButton(kChoose, right, top + kImageSize - 24, right + 100, top + kImageSize);
  if (CUILabel* hint = AddLabel(kHint, c.left + 30, top + kImageSize + 10, c.right - 23, top + kImageSize + 30))
    hint->SetTextStyle(DT_SINGLELINE | DT_VCENTER);
  AddButton(kOk, c.right - 183, c.bottom - 45, c.right - 108, c.bottom - 22);
  AddButton(kCancel, c.right - 98, c.bottom - 45, c.right - 23, c.bottom - 22);
}

void CDlgModifyHeadImage::InitFrameSkin() {
  CComSkinDialog::InitFrameSkin();
  DressButton(kChoose, false);
  DressButton(kOk, true);
  DressButton(kCancel, false);
}

void CDlgModifyHeadImage::InitControlTexts() {
  SetControlText(kFrameTitle, kTitle);
  SetControlText(kCurrentLabel, L"当前头像");
  SetControlText(kChoose, L"选择图片");
  SetControlText(kHint, L"支持JPG、PNG、BMP、GIF格式的图片");
  SetControlText(kOk, L"确定");
  SetControlText(kCancel, L"取消");
}

void CDlgModifyHeadImage::ShowPreview() {
  if (auto* current = dynamic_cast<CUILabel*>(GetControl(kCurrent))) current->SetImage(m_pCurrent);
  if (auto* preview = dynamic_cast<CUILabel*>(GetControl(kPreview)))
    preview->SetImage(m_newImage != nullptr ? m_newImage.get() : m_pCurrent);
  SetControlEnabled(kOk, m_newImage != nullptr);
}

bool CDlgModifyHeadImage::TakePicture(const std::wstring& path) {
  std::unique_ptr<Gdiplus::Bitmap> picture = LoadSquarePicture(path, kImageSize);
  if (picture == nullptr) {
    if (m_pCallback != nullptr) m_pCallback->ShowHeadImageMessage(m_hWnd, kNotAPicture);
    return false;
  }
  // The labels hold the old picture until they are given the new one.
  std::unique_ptr<Gdiplus::Bitmap> old = std::move(m_newImage);
  m_newImage = std::move(picture);
  ShowPreview();
  return true;
}

void CDlgModifyHeadImage::ChoosePicture() {
  CMyFileDialog picker(TRUE, nullptr, nullptr, OFN_HIDEREADONLY, kFilter, m_hWnd, 1,
                       m_pCallback != nullptr ? m_pCallback->HeadImageSettings() : nullptr);
  picker.SetOkButtonText(L"选择");
  if (picker.DoModal() != IDOK) return;
  std::vector<std::wstring> chosen;
  picker.GetFileList(chosen);
  if (chosen.empty()) return;
  TakePicture(chosen.front());
}

void CDlgModifyHeadImage::OnOK() {
  if (m_newImage != nullptr) EndDialog(IDOK);
}

void CDlgModifyHeadImage::Notify(TNotifyUI& msg) {
  if (msg.Type != NotifyClick || msg.pSender == nullptr) return;
  switch (static_cast<int>(msg.pSender->GetID())) {
    case kChoose: ChoosePicture(); return;
    case kOk: OnOK(); return;
    case kCancel:
    case kFrameClose: EndDialog(IDCANCEL); return;
    default: return;
  }
}

}  // namespace desk
