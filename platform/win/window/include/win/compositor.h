// Whether the desktop blends translucent windows, and how a per-pixel layered window
// shows where it does not.
//
// A layered window driven by UpdateLayeredWindow carries an alpha channel. With a
// compositing manager the desktop blends it over what lies behind; on a plain X
// display (no compositor, e.g. Xvfb or a bare window manager) a translucent window
// has no such backdrop and its transparent pixels come out black. There the layer
// shows the window opaque instead, cut to its shape: the pixels that are at least
// half opaque, drawn with their own colour at full strength.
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

// The shape of a window image shown without a compositor: its pixels whose alpha is
// at least half (128 of 255).
QRegion OpaqueShape(const QImage& image);

}  // namespace win
