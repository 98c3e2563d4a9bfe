// The guide page: cover picture, page turn and the end of the guide (see guide_page.h).
#include "netdisk/guide_page.h"

#include "extras/page_turn.h"
#include "foundation/ui_config.h"

namespace netdisk {

namespace {

// Draws the first cell of a picture inside the box: centred (draw mode 4) or centred at the
// top (draw mode 3), at its own size.
void DrawCell(Gdiplus::Graphics& g, const GuideImageLookup& images, const wchar_t* name, int left, int top, int width,
              int height, bool atTop) {
  TUIImageInfo image;
  // A picture that cannot be found is left out, and the white ground of the cover shows in its
  // place.
  if (!images || !images(name, image) || image.pImage == nullptr) return;
  const int cw = GuideCellWidth(image), ch = GuideImageHeight(image);
  // A cell of 500 in a box of 600 starts 50 in from the left; one wider than the box sticks out
  // equally on both sides.
  const int x = left + (width - cw) / 2;
  const int y = atTop ? top : top + (height - ch) / 2;
  g.DrawImage(image.pImage, Gdiplus::Rect(x, y, cw, ch), 0, 0, cw, ch, Gdiplus::UnitPixel);
}

}  // namespace

GuideSetting GuideSetting::OfConfig(CUIConfig& config) {
  // Both functions hold config by reference, so it has to outlive the setting and the page that
  // copies it.
  return GuideSetting{[&config] { return config.GetShowGuide(); }, [&config](int v) { config.SetShowGuide(v); }};
}

std::unique_ptr<Gdiplus::Bitmap> BuildGuideCoverImage(int w, int h, const GuideImageLookup& images) {
  if (w <= 0 || h <= 0) return nullptr;
  auto cover = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(cover.get());
  g.Clear(Gdiplus::Color(255, 255, 255, 255));
  DrawCell(g, images, L"user_guide.png", (w - 600) / 2, (h - 320) / 2, 600, 320, false);
  // In a cover of 800 x 500 the picture's box starts at 100, 90, the play button's at 113, 296 and
  // the end button's at 307, 318.
  const int x = (w - 591) / 2 + 9, y = (h - 291) / 2 + 192;
  DrawCell(g, images, L"btn_play_guide.png", x, y, 184, 42, true);
  DrawCell(g, images, L"btn_end_play_guide.png", x + 194, y + 22, 56, 15, true);
  return cover;
}

CGuidePage::CGuidePage(HWND view, HWND mainWindow, GuideSetting setting, GuideImageLookup images)
    : view_(view), main_(mainWindow), setting_(std::move(setting)), images_(std::move(images)) {}

CGuidePage::~CGuidePage() = default;

// The root listing is held back only while the page has been shown and the setting is exactly 1.
// Without a getter it is never held back.
bool CGuidePage::ShouldListRoot() const { return !(pageShown_ && setting_.get && setting_.get() == 1); }

bool CGuidePage::OnShowGuidePage(HWND list, std::unique_ptr<Gdiplus::Image> snapshot) {
  if (pageTurn_ && pageTurn_->GetHWND() != nullptr && IsWindowVisible(pageTurn_->GetHWND())) return false;
  // Skipped or finished once: the guide stays gone.
  if (setting_.get && setting_.get() == 0) return false;
  if (list == nullptr || !IsWindow(list)) return false;
  RECT rc{};
  GetWindowRect(list, &rc);
  auto cover = BuildGuideCoverImage(rc.right - rc.left, rc.bottom - rc.top, images_);
  if (!pageTurn_) pageTurn_ = std::make_unique<extras::CDlgAnimation>(view_);
  pageTurn_->SetPages(std::move(snapshot), std::move(cover));
  if (pageTurn_->GetHWND() == nullptr) {
    // On failure the list is still visible and pageShown_ is unchanged, so the view goes on as if
    // no guide had been asked for.
    if (pageTurn_->CreateOver(view_, rc) == nullptr) return false;
    // The page is placed right behind the list and shown before the list is hidden, so the view's
    // ground does not appear between the two.
    SetWindowPos(pageTurn_->GetHWND(), list, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOACTIVATE | SWP_NOREDRAW);
  }
  ShowWindow(pageTurn_->GetHWND(), SW_SHOWNA);
  ShowWindow(list, SW_HIDE);
  pageTurn_->Start();
  // Set before the relayout message is posted, so that its handler already finds ShouldListRoot
  // holding the listing back.
  pageShown_ = true;
  if (main_ != nullptr) PostMessageW(main_, WM_UPDATE_TASK_BUTTON, 0, 0);
  if (view_ != nullptr) PostMessageW(view_, WM_NETDISK_RELAYOUT, 0, 0);
  return true;
}

void CGuidePage::OnGuideEnded() {
  // With 0 stored, OnShowGuidePage refuses from now on and ShouldListRoot turns true, although
  // pageShown_ stays set.
  if (setting_.set) setting_.set(0);
  if (view_ != nullptr) PostMessageW(view_, WM_NETDISK_RELAYOUT, 0, 0);
}

}  // namespace netdisk
