#include "ui/ui_theme.h"

#include <cstring>
#include <memory>

#include "ui/ui_style.h"

namespace {

struct ThemeState {
  HINSTANCE resource = nullptr;
  HINSTANCE language = nullptr;
  int display32 = -1;  // -1 unknown, 2 yes, 1 no
  int vista = -1;
  TUIImageInfo combo, check, radio, scroll;
  std::vector<MONITORINFOEXW> monitors;
  LOGFONTW fonts[uitheme::kFontCount + 1]{};
  HFONT fontHandles[uitheme::kFontCount + 1]{};
  TEXTMETRICW metrics[uitheme::kFontCount + 1]{};
  bool measured[uitheme::kFontCount + 1]{};
  COLORREF colors[uitheme::kColorCount + 1][2]{};
  HPEN pens[uitheme::kColorCount + 1]{};
  HBRUSH brushes[uitheme::kColorCount + 1]{};
  bool tablesFilled = false;
};

ThemeState& State() {
  static auto* s = new ThemeState();
  return *s;
}

struct ColorEntry {
  int n;
  COLORREF first;
  COLORREF second;
};
// Theme colours; numbers not listed stay 0.
const ColorEntry kColors[] = {
    {1, 0xEBEFEF, 0},        {3, 0xEEEEEE, 0},        {4, 0x000000, 0},        {5, 0x506060, 0},
    {6, 0xFCFAFA, 0xE3D7D7}, {7, 0xF8F8F8, 0xD6D6D6}, {8, 0xE3D7D7, 0xFCFAFA}, {9, 0x000000, 0},
    {10, 0x140000, 0},       {11, 0xCCCCCC, 0},       {12, 0xBD9E7B, 0},       {13, 0xBD9E7B, 0},
    {14, 0xCCCCCC, 0},       {15, 0x8C8C8C, 0},       {16, 0xFFFFFF, 0},       {17, 0xE7C3AD, 0},
    {18, 0xFFFFFF, 0},       {19, 0xFFFFFF, 0},       {20, 0xFFF5E9, 0},       {21, 0xF6F2F2, 0},
    {22, 0xFFFFFF, 0xFFF2EC}, {23, 0xB3ADAB, 0},      {24, 0xAD7B3D, 0},       {25, 0xCCCCCC, 0},
    {26, 0x000000, 0},       {27, 0x000000, 0},       {28, 0xCCCCCC, 0},       {30, 0xFFFFFF, 0},
    {31, 0xFFFBFF, 0},       {32, 0xFFFBFF, 0},       {33, 0xFFFBFF, 0},       {34, 0x000000, 0},
    {35, 0xAAA6A7, 0},       {36, 0xAAA6A7, 0},       {37, 0xB3ADAB, 0},       {38, 0xEAE3E2, 0},
    {39, 0xAD7B3D, 0},       {40, 0xEDD9B7, 0},       {41, 0xCCCCCC, 0},       {42, 0xCCCCCC, 0},
    {43, 0x50B4D0, 0},       {44, 0x195181, 0},       {45, 0xD7E7E9, 0x939696}, {46, 0xC9DBDA, 0},
    {47, 0xB1C1C5, 0},       {48, 0x000000, 0},       {49, 0x000000, 0},       {50, 0xCCFFFF, 0},
    {51, 0xCCCCFF, 0},       {52, 0x779291, 0},       {53, 0xB3C4C3, 0},       {54, 0xFFFFFF, 0},
    {55, 0xFF0000, 0},       {56, 0xFFFBFF, 0},       {58, 0xFFFBFF, 0xD7E7E9}, {59, 0xFFFBFF, 0},
    {60, 0xB5A694, 0},       {61, 0x000000, 0},       {62, 0x000000, 0},       {63, 0x000000, 0},
};

}  // namespace

HINSTANCE GetResourceInstance() { return State().resource; }

void SetResourceInstance(HINSTANCE instance) {
  State().resource = instance;
  if (State().language == nullptr) State().language = instance;
}

HINSTANCE GetLanguageInstance() { return State().language; }

// The client foundation defines the same service with the same answer; a program that
// links both (the file lists draw with this framework) keeps the foundation's.
__attribute__((weak)) bool IsVistaOrLater() {
  // The system this runs on stands in for Windows 6 and later.
  if (State().vista < 0) State().vista = 1;
  return State().vista == 1;
}

bool IsDisplay32BitCached() {
  ThemeState& s = State();
  if (s.display32 < 0) {
    HDC dc = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
    const int bits = dc != nullptr ? GetDeviceCaps(dc, BITSPIXEL) : 0;
    if (dc != nullptr) DeleteDC(dc);
    s.display32 = bits == 32 ? 2 : 1;
  }
  return s.display32 == 2;
}

void ResetDisplayCache() { State().display32 = -1; }

CStdString GetDefaultFontFace() { return IsVistaOrLater() ? CStdString(L"微软雅黑") : CStdString(L"Simsun"); }

TUIFontInfo::TUIFontInfo() : strFaceName(GetDefaultFontFace()) {}

bool TakeStateTextStyle(TUIFontInfo (&styles)[4], LPCWSTR property, const TUIFontInfo& style) {
  if (property == nullptr) return false;
  if (wcscasecmp(property, L"normal") == 0) styles[0] = style;
  else if (wcscasecmp(property, L"focus") == 0) styles[1] = style;
  else if (wcscasecmp(property, L"push") == 0) styles[2] = style;
  else if (wcscasecmp(property, L"disable") == 0) styles[3] = style;
  else if (wcscasecmp(property, L"text") == 0) styles[0] = styles[1] = styles[2] = style;
  else return false;
  return true;
}

void SetDefaultComboImage(const TUIImageInfo& image) { State().combo = image; }
void SetDefaultCheckBoxImage(const TUIImageInfo& image) { State().check = image; }
void SetDefaultRadioImage(const TUIImageInfo& image) { State().radio = image; }
void SetDefaultScrollBarImage(const TUIImageInfo& image) { State().scroll = image; }
const TUIImageInfo& GetDefaultComboImage() { return State().combo; }
const TUIImageInfo& GetDefaultCheckBoxImage() { return State().check; }
const TUIImageInfo& GetDefaultRadioImage() { return State().radio; }
const TUIImageInfo& GetDefaultScrollBarImage() { return State().scroll; }

namespace {
BOOL CollectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
  auto* list = reinterpret_cast<std::vector<MONITORINFOEXW>*>(data);
  MONITORINFOEXW info{};
  info.cbSize = 104;  // the size of the extended record
  if (GetMonitorInfoW(monitor, &info)) list->push_back(info);
  return TRUE;
}
}  // namespace

void RefreshMonitors() {
  State().monitors.clear();
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&State().monitors));
}

const std::vector<MONITORINFOEXW>& GetMonitors() { return State().monitors; }

const MONITORINFOEXW* FindMonitorAt(POINT pt) {
  for (const auto& m : State().monitors)
    if (PtInRect(&m.rcMonitor, pt)) return &m;
  return nullptr;
}

int GetEncoderClsid(LPCWSTR mimeType, CLSID* clsid) {
  UINT count = 0, size = 0;
  if (mimeType == nullptr || Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return -1;
  std::unique_ptr<Gdiplus::ImageCodecInfo[]> codecs(new (std::nothrow) Gdiplus::ImageCodecInfo[count]);
  if (!codecs) return -1;
  if (Gdiplus::GetImageEncoders(count, size, codecs.get()) != Gdiplus::Ok) return -1;
  for (UINT i = 0; i < count; ++i) {
    if (wcscmp(codecs[i].MimeType, mimeType) == 0) {
      if (clsid != nullptr) *clsid = codecs[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}

namespace uitheme {

void EnsureTables() {
  ThemeState& s = State();
  if (s.fontHandles[1] != nullptr || s.tablesFilled) return;
  s.tablesFilled = true;
  LOGFONTW base{};
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof base, &base);
  const CStdString face = GetDefaultFontFace();
  wcsncpy(base.lfFaceName, face.GetData(), LF_FACESIZE - 1);
  base.lfFaceName[LF_FACESIZE - 1] = 0;
  base.lfHeight = -12;
  for (int i = 1; i <= kFontCount; ++i) s.fonts[i] = base;
  s.fonts[2].lfWeight += 700;
  std::memset(&s.fonts[4], 0, sizeof(LOGFONTW));
  s.fonts[5].lfUnderline = TRUE;
  s.fonts[6].lfWeight += 700;
  s.fonts[6].lfHeight = -15;
  s.fonts[7].lfWeight += 700;
  s.fonts[7].lfHeight = -19;
  s.fonts[8].lfHeight = -16;
  s.fonts[9].lfHeight = -10;
  for (const auto& c : kColors) {
    s.colors[c.n][0] = c.first;
    s.colors[c.n][1] = c.second;
  }
  InitCommonControls();
}

HFONT Font(int index) {
  if (index < 1 || index > kFontCount) return nullptr;
  EnsureTables();
  ThemeState& s = State();
  if (s.fontHandles[index] == nullptr) s.fontHandles[index] = CreateFontIndirectW(&s.fonts[index]);
  return s.fontHandles[index];
}

const TEXTMETRICW& FontInfo(int index, HDC measureDc) {
  ThemeState& s = State();
  if (index < 1 || index > kFontCount) return s.metrics[0];
  if (!s.measured[index]) {
    HDC dc = measureDc != nullptr ? measureDc : CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Font(index));
    GetTextMetricsW(dc, &s.metrics[index]);
    SelectObject(dc, old);
    if (measureDc == nullptr) DeleteDC(dc);
    s.measured[index] = true;
  }
  return s.metrics[index];
}

COLORREF Color(int index) {
  if (index < 1 || index > kColorCount) return 0;
  EnsureTables();
  return State().colors[index][0];
}

bool ColorPair(int index, COLORREF* first, COLORREF* second) {
  if (index < 1 || index > kColorCount) return false;
  EnsureTables();
  if (first != nullptr) *first = State().colors[index][0];
  if (second != nullptr) *second = State().colors[index][1];
  return true;
}

HPEN Pen(int index) {
  if (index < 1 || index > kColorCount) return nullptr;
  ThemeState& s = State();
  if (s.pens[index] == nullptr) s.pens[index] = CreatePen(PS_SOLID, 1, Color(index));
  return s.pens[index];
}

HBRUSH Brush(int index) {
  if (index < 1 || index > kColorCount) return nullptr;
  ThemeState& s = State();
  if (s.brushes[index] == nullptr) s.brushes[index] = CreateSolidBrush(Color(index));
  return s.brushes[index];
}

}  // namespace uitheme
