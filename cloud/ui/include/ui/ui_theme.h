// Process-wide state of the framework: the resource and language modules, cached
// answers about the display and the system, the default face, the default button
// images, the monitor list, the image encoder lookup, and the theme fonts (1-9) and
// theme colours (1-63) that every paint manager answers. UI thread only.
#pragma once
#include <vector>

#include "ui/ui_image.h"
#include "ui/ui_string.h"
#include "win/gdi.h"
#include "win/user.h"

HINSTANCE GetResourceInstance();
// Sets the resource module every time, the language module only the first time.
void SetResourceInstance(HINSTANCE instance);
HINSTANCE GetLanguageInstance();

bool IsVistaOrLater();
bool IsDisplay32BitCached();
void ResetDisplayCache();
CStdString GetDefaultFontFace();

void SetDefaultComboImage(const TUIImageInfo& image);
void SetDefaultCheckBoxImage(const TUIImageInfo& image);
void SetDefaultRadioImage(const TUIImageInfo& image);
void SetDefaultScrollBarImage(const TUIImageInfo& image);
const TUIImageInfo& GetDefaultComboImage();
const TUIImageInfo& GetDefaultCheckBoxImage();
const TUIImageInfo& GetDefaultRadioImage();
const TUIImageInfo& GetDefaultScrollBarImage();

// Display monitors, refilled by RefreshMonitors.
void RefreshMonitors();
const std::vector<MONITORINFOEXW>& GetMonitors();
// The monitor whose rectangle holds the point; null when none does.
const MONITORINFOEXW* FindMonitorAt(POINT pt);

// Index of the image encoder whose MIME type equals the text; -1 when none.
int GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid);

// Theme tables (the paint manager's theme operations read these).
namespace uitheme {
constexpr int kFontCount = 9;
constexpr int kColorCount = 63;
// Fills the font and colour tables unless theme font 1 exists already.
void EnsureTables();
HFONT Font(int index);
const TEXTMETRICW& FontInfo(int index, HDC measureDc);
COLORREF Color(int index);
bool ColorPair(int index, COLORREF* first, COLORREF* second);
HPEN Pen(int index);
HBRUSH Brush(int index);
}  // namespace uitheme
