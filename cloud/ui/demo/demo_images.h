// Skin images of the demo, drawn in code: a four-state button strip, a card with a
// soft shadow, a two-frame progress strip and a round badge, all with alpha.
#pragma once
#include <memory>

#include "ui/ui_image.h"

struct DemoImages {
  std::unique_ptr<Gdiplus::Bitmap> button;    // 4 frames of 24 x 24: normal, hot, pushed, disabled
  std::unique_ptr<Gdiplus::Bitmap> card;      // 40 x 40, rounded, shadow fading to transparent
  std::unique_ptr<Gdiplus::Bitmap> progress;  // 2 frames of 16 x 12: track, fill
  std::unique_ptr<Gdiplus::Bitmap> badge;     // 20 x 20 disc
  TUIImageInfo Button() const;
  TUIImageInfo Card() const;
  TUIImageInfo Progress() const;
  TUIImageInfo Badge() const;
};

// Makes the images (a Gdiplus start must be active).
DemoImages MakeDemoImages();

// Colours the images are made of, for checks of the drawn window.
namespace demo_colors {
constexpr COLORREF kButtonNormal = RGB(58, 120, 216);
constexpr COLORREF kButtonHot = RGB(92, 150, 236);
constexpr COLORREF kButtonPushed = RGB(30, 86, 170);
constexpr COLORREF kButtonDisabled = RGB(170, 176, 186);
constexpr COLORREF kCard = RGB(255, 255, 255);
constexpr COLORREF kProgressTrack = RGB(220, 224, 230);
constexpr COLORREF kProgressFill = RGB(60, 180, 90);
constexpr COLORREF kBadge = RGB(232, 72, 64);
constexpr int kBadgeAlpha = 200;
}  // namespace demo_colors
