// Whether the desktop blends translucent windows, and how a per-pixel layered window
// shows where it does not.
//
// A layered window driven by UpdateLayeredWindow carries an alpha channel. With a
// compositing manager the desktop blends it over what lies behind, and the window is cut
// to its pixels that are not wholly transparent (so that the mouse passes through the
// rest, as it does on Windows). On a plain X display (no compositor, e.g. Xvfb or a bare
// window manager) a translucent window has no such backdrop and its transparent pixels
// come out black. There the layer shows the window opaque instead, cut to the pixels
// that are at least half opaque, drawn with their own colour at full strength.
#pragma once
#include <optional>

class QImage;
class QRegion;

namespace win {

// True when translucent windows are blended on this desktop: on X11 while some
// program owns the "_NET_WM_CM_S<screen>" selection, always on Wayland, never on the
// offscreen platform (nor on any other without a compositor). Asked of the display
// on every call, so a compositor started or stopped later is seen by the next show.
bool HasCompositor();
// Tests: answer `forced` instead of asking the display; nullopt asks again.
void SetCompositorForTest(std::optional<bool> forced);

// Has the layer follow the compositing manager coming and going on this display: each
// change reaches CompositorChanged. Does nothing off X11, and after the first call.
void WatchCompositor();
// The compositor came or went: shown layered windows take the look that fits, with a
// new native window where the old one's alpha channel no longer does.
void CompositorChanged();

// The shape of a window image: its pixels whose alpha is at least `minAlpha` (of 255).
// Without a compositor that is half (128); with one, any pixel that is not wholly
// transparent (1).
QRegion OpaqueShape(const QImage& image, int minAlpha = 128);

}  // namespace win
