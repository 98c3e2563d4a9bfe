#include "ui/image_ctrl.h"

#include "extra_controls_host.h"

using namespace uitest;

TEST(ImageCtrl, PictureIsScaledDownToFitAndCentred) {
  EnsureUiTestApp();
  struct Case {
    int w, h;      // picture
    RECT control;  // control rectangle
    RECT expect;
  } cases[] = {
      {40, 20, {0, 0, 100, 100}, {30, 40, 70, 60}},      // smaller: own size, centred
      {200, 100, {0, 0, 100, 100}, {0, 25, 100, 75}},    // wide: fills the width
      {50, 200, {10, 10, 110, 110}, {47, 10, 72, 110}},  // tall: fills the height
  };
  for (const Case& c : cases) {
    auto pic = SolidBitmap(c.w, c.h);
    CUIImage image;
    image.SetPos(c.control);
    image.SetImage(pic.get());
    const RECT r = image.GetImageRect();
    EXPECT_EQ(r.left, c.expect.left) << c.w << "x" << c.h;
    EXPECT_EQ(r.top, c.expect.top) << c.w << "x" << c.h;
    EXPECT_EQ(r.right, c.expect.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.expect.bottom) << c.w << "x" << c.h;
    // Moving the control leaves the picture's place to the next SetImage.
    image.SetPos(RECT{0, 0, 10, 10});
    EXPECT_EQ(image.GetImageRect().right, c.expect.right);
  }
  CUIImage image;
  image.Play(0);
  EXPECT_EQ(image.GetInterval(), 40);
}

TEST(PhotoSet, PileOfEqualSquaresWithTheFirstOnTop) {
  EnsureUiTestApp();
  auto red = SolidBitmap(10, 10, 255, 0, 0), green = SolidBitmap(10, 10, 0, 255, 0),
       blue = SolidBitmap(10, 10, 0, 0, 255);
  CUIPhotoSet set;
  set.SetAttribute(L"maxcount", L"3");
  set.SetAttribute(L"offset", L"4,4");
  set.SetAttribute(L"size", L"100,100");
  set.SetPos(RECT{0, 0, 100, 100});
  for (Gdiplus::Bitmap* b : {red.get(), green.get(), blue.get(), red.get()}) {
    TUIImageInfo info;
    info.pImage = b;
    set.SetImageAttribute(L"image", info);
  }
  EXPECT_EQ(set.GetPhotoCount(), 3);  // the fourth is beyond the maximum
  for (int i = 0; i < 3; ++i) {
    const RECT r = set.GetPhotoRect(i);
    EXPECT_EQ(r.left, 4 * i);
    EXPECT_EQ(r.top, 4 * i);
    EXPECT_EQ(r.right - r.left, 92);
    EXPECT_EQ(r.bottom - r.top, 92);
  }
  Canvas canvas(100, 100);
  set.DoPaint(canvas.dc, RECT{0, 0, 100, 100});
  EXPECT_EQ(canvas.At(2, 2), RGB(255, 0, 0));    // only the first photo reaches here
  EXPECT_EQ(canvas.At(50, 50), RGB(255, 0, 0));  // and it lies on top
  EXPECT_EQ(canvas.At(93, 93), RGB(0, 255, 0));
  EXPECT_EQ(canvas.At(98, 98), RGB(0, 0, 255));

  set.Clear();
  EXPECT_EQ(set.GetPhotoCount(), 0);
  TUIImageInfo info;
  info.pImage = blue.get();
  set.AddPhoto(info);
  EXPECT_EQ(set.GetPhotoCount(), 1);
  // A picture that failed to load has no place.
  Gdiplus::Bitmap missing(L"/nonexistent/photo.png");
  info.pImage = &missing;
  set.AddPhoto(info);
  EXPECT_EQ(set.GetPhotoRect(1).right, 0);
}
