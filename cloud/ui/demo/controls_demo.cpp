#include "controls_demo.h"

#include <ctime>

#include "demo_window.h"
#include "ui/animation.h"
#include "ui/calendar.h"
#include "ui/combo.h"
#include "ui/disk_list.h"
#include "ui/edit_ctrl.h"
#include "ui/ext_button.h"
#include "ui/image_ctrl.h"
#include "ui/menu.h"
#include "ui/page_sheet.h"
#include "ui/path_ctrl.h"
#include "ui/search_ctrl.h"
#include "ui/shadow.h"
#include "ui/skin_manager.h"
#include "ui/slider.h"
#include "ui/speed_clock.h"
#include "ui/tree_ctrl.h"
#include "ui/vscrollbar.h"

namespace {

// A strip of frames side by side, each a rounded fill of its colour with a rim.
std::unique_ptr<Gdiplus::Bitmap> Strip(int w, int h, const std::vector<COLORREF>& fills, COLORREF rim) {
  auto bmp = std::make_unique<Gdiplus::Bitmap>(w * static_cast<int>(fills.size()), h);
  for (size_t f = 0; f < fills.size(); ++f) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
        const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
        const COLORREF c = edge ? rim : fills[f];
        bmp->SetPixel(static_cast<int>(f) * w + x, y,
                      Gdiplus::Color(corner ? 0 : 255, GetRValue(c), GetGValue(c), GetBValue(c)));
      }
    }
  }
  return bmp;
}

TUIImageInfo Info(Gdiplus::Bitmap* bmp, int frames, int edge = 3) {
  TUIImageInfo info;
  info.pImage = bmp;
  info.nFrameCount = frames;
  info.nFramesPerRow = std::max(4, frames);
  info.rcStyleBox = RECT{edge, edge, edge, edge};
  return info;
}

// An image of the default skin (frames: 0 keeps the count its name implies); the
// drawn stand-in when the skin is not loaded.
TUIImageInfo SkinOr(LPCWSTR path, const TUIImageInfo& fallback, int frames = 0, RECT styleBox = RECT{0, 0, 0, 0},
                    RECT shadow = RECT{0, 0, 0, 0}) {
  TUIImageInfo image;
  if (!GetSkinManager()->GetImage(path, image)) return fallback;
  if (frames > 0) image.nFrameCount = frames;
  image.rcStyleBox = styleBox;
  image.rcShadow = shadow;
  return image;
}

// The background of the drop-down list and the menu: its 4-pixel soft shadow is the
// lists' shadow edge.
TUIImageInfo ListBackground(const TUIImageInfo& fallback) {
  return SkinOr(L"public\\list_bg.png", fallback, 1, RECT{7, 7, 7, 7}, RECT{4, 4, 4, 4});
}

constexpr COLORREF kRim = RGB(120, 140, 170);
constexpr COLORREF kFill = RGB(250, 252, 255);
constexpr COLORREF kHot = RGB(226, 238, 252);
constexpr COLORREF kPushed = RGB(196, 220, 250);
constexpr COLORREF kOff = RGB(225, 228, 232);

// The pictures the controls draw with, made once per window.
struct ControlPictures {
  std::unique_ptr<Gdiplus::Bitmap> frame = Strip(24, 24, {kFill, kHot, kPushed, kOff}, kRim);
  std::unique_ptr<Gdiplus::Bitmap> thumb = Strip(12, 18, {RGB(58, 120, 216), RGB(92, 150, 236), RGB(30, 86, 170), kOff}, kRim);
  std::unique_ptr<Gdiplus::Bitmap> bar = Strip(16, 6, {RGB(60, 180, 90), RGB(220, 224, 230)}, RGB(160, 170, 180));
  std::unique_ptr<Gdiplus::Bitmap> track = Strip(16, 12, {RGB(220, 224, 230), RGB(60, 180, 90)}, RGB(160, 170, 180));
  std::unique_ptr<Gdiplus::Bitmap> arrow = Strip(12, 20, {RGB(200, 210, 225), RGB(170, 190, 220)}, kRim);
  std::unique_ptr<Gdiplus::Bitmap> scroll = Strip(12, 12 * 6 / 6, {kOff, kHot, kPushed, kOff}, kRim);
  std::unique_ptr<Gdiplus::Bitmap> dial = Strip(180, 180, {RGB(40, 48, 64)}, RGB(90, 100, 120));
  std::unique_ptr<Gdiplus::Bitmap> photoA = Strip(60, 60, {RGB(232, 72, 64)}, RGB(255, 255, 255));
  std::unique_ptr<Gdiplus::Bitmap> photoB = Strip(60, 60, {RGB(250, 180, 40)}, RGB(255, 255, 255));
  std::unique_ptr<Gdiplus::Bitmap> photoC = Strip(60, 60, {RGB(60, 160, 220)}, RGB(255, 255, 255));
  std::unique_ptr<Gdiplus::Bitmap> picture = Strip(160, 90, {RGB(90, 170, 120)}, RGB(40, 90, 60));
  std::unique_ptr<Gdiplus::Bitmap> frames = Strip(20, 20, {RGB(232, 72, 64), RGB(250, 180, 40), RGB(60, 180, 90),
                                                            RGB(60, 160, 220)}, kRim);
  std::unique_ptr<Gdiplus::Bitmap> shadow = Strip(30, 30, {RGB(0, 0, 0)}, RGB(0, 0, 0));
  std::unique_ptr<Gdiplus::Bitmap> checks = Strip(14, 14, {kFill, kHot, kPushed, kOff, RGB(58, 120, 216),
                                                            RGB(92, 150, 236), RGB(30, 86, 170), kOff}, kRim);
  std::unique_ptr<Gdiplus::Bitmap> grid;  // the scroll bar's part grid
  ControlPictures() {
    // Four columns of 12, six rows of 12: arrows, track, caps, grip, middle.
    grid = std::make_unique<Gdiplus::Bitmap>(48, 72);
    const COLORREF rows[6] = {RGB(170, 185, 210), RGB(170, 185, 210), RGB(236, 240, 246),
                              RGB(120, 140, 170), RGB(90, 110, 140),  RGB(140, 160, 190)};
    for (int y = 0; y < 72; ++y)
      for (int x = 0; x < 48; ++x) {
        COLORREF c = rows[y / 12];
        if (x / 12 == 1) c = RGB(GetRValue(c) * 9 / 10, GetGValue(c) * 9 / 10, GetBValue(c));
        if (x / 12 == 2) c = RGB(GetRValue(c) * 7 / 10, GetGValue(c) * 7 / 10, GetBValue(c));
        grid->SetPixel(x, y, Gdiplus::Color(255, GetRValue(c), GetGValue(c), GetBValue(c)));
      }
  }
};

// What the controls' makers share: the pictures, the frame most of them wear, the text
// styles; the menu maker leaves its menu here for the window.
struct DemoParts {
  explicit DemoParts(const ControlPictures& images) : img(images), frame(Info(images.frame.get(), 4)) {
    text.crText = RGB(32, 40, 52);
    dim.crText = RGB(150, 156, 166);
  }
  const ControlPictures& img;
  const TUIImageInfo frame;
  TUIFontInfo text, dim;
  CUIMenuButton* menu = nullptr;
};

CUIControl* MakeEdit(DemoParts& k) {
  auto* edit = new CUIEdit();
  edit->SetName(L"edit");
  edit->SetDefaultText(L"Type a name…");
  edit->SetImageAttribute(L"image", k.frame);
  edit->SetTextStyles(k.text, k.text, k.text, k.dim);
  edit->SetEditMargin(6, 6);
  return edit;
}

CUIControl* MakeSearch(DemoParts& k) {
  auto* search = new CUISearchCtrl();
  search->SetName(L"search");
  search->SetFrameImage(k.frame);
  search->SetSearchIcon(SkinOr(L"public\\search_btn.png", Info(k.img.arrow.get(), 2)));
  search->SetDefaultText(L"搜索 Search");
  search->SetEditTextStyles(k.text, k.text, k.text, k.dim);
  search->SetInvalidChars(L"\\/:*?\"<>|");
  return search;
}

CUIControl* MakeCombo(DemoParts& k) {
  auto* combo = new CUIComboBox();
  combo->SetName(L"combo");
  combo->SetReadOnly(true);
  combo->SetBkImage(k.frame);
  combo->SetArrowImage(SkinOr(L"public\\combo_arrow.png", Info(k.img.arrow.get(), 2)));
  combo->SetListBkImage(ListBackground(Info(k.img.frame.get(), 4)));
  combo->SetTextStyles(k.text, k.text, k.text, k.dim);
  combo->SetItemTextStyles(k.text, k.text, k.text, k.dim);
  for (int i = 0; i < 5; ++i) combo->AddItem(i, i == 2 ? L"" : (L"Option " + std::to_wstring(i + 1)).c_str());
  combo->SelectItem(0);
  return combo;
}

CUIControl* MakeSlider(DemoParts& k) {
  auto* slider = new CUISliderctrl();
  slider->SetName(L"slider");
  slider->SetThumbImage(Info(k.img.thumb.get(), 4, 0));
  slider->SetBarImage(Info(k.img.bar.get(), 2, 2));
  slider->SetRange(0, 100, false);
  slider->SetPageSize(10);
  slider->SetPos(40, false);
  slider->SetTickColor(RGB(120, 140, 170));
  return slider;
}

// The button that opens the pop-up menu (see Notify).
CUIControl* MakeMenuOpener(DemoParts& k) {
  auto* ext = new CUIButtonExt();
  ext->SetName(L"menuopen");
  ext->SetImage(k.frame);
  ext->SetItemText(1, L"Menu…");
  ext->SetItemFormat(1, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  ext->SetAnimationImage(Info(k.img.frames.get(), 4, 0));
  ext->StartAnimation();
  return ext;
}

// The two radio buttons of one group, the first checked.
template <int I>
CUIControl* MakeRadio(DemoParts& k) {
  auto* radio = new CUIButtonExt();
  radio->SetName((L"radio" + std::to_wstring(I)).c_str());
  radio->SetID(static_cast<UINT>(1005 + I));
  radio->SetGroupRange(1005, 1006);
  radio->SetButtonType(1);
  radio->SetImage(Info(k.img.checks.get(), 8, 0));
  radio->SetItemText(1, I == 0 ? L"Wi-Fi" : L"Cable");
  radio->SetChecked(I == 0);
  return radio;
}

CUIControl* MakeMenu(DemoParts& k) {
  auto* menu = new CUIMenuButton();
  menu->SetName(L"menu");
  menu->SetItemStatusImage(Info(k.img.frame.get(), 4));
  TUIImageInfo menuBg = Info(k.img.frame.get(), 4);
  menuBg.rcShadow = RECT{4, 4, 4, 4};
  menu->SetListBkImage(ListBackground(menuBg));
  menu->SetArrowImage(SkinOr(L"public\\menu_arrow.png", Info(k.img.thumb.get(), 4, 0)));
  menu->SetCheckBoxImage(Info(k.img.checks.get(), 8, 0));
  menu->SetItemTextStyles(k.text, k.text, k.text, k.dim);
  menu->AddMenuItem(1, L"&Open");
  menu->AddMenuItem(2, L"&Rename")->SetHintText(L"F2");
  menu->AddMenuItem(3, L"");
  menu->AddMenuItem(4, L"&Share");
  menu->AddMenuItem(41, L"&Link", 4);
  menu->AddMenuItem(42, L"&Mail", 4);
  menu->AddMenuItem(5, L"&Delete");
  k.menu = menu;
  return menu;
}

CUIControl* MakeScrollBox(DemoParts& k) {
  auto* scroll = new CUIContainer();
  scroll->SetName(L"scrollbox");
  auto* bar = new CUIVScrollBar();
  bar->SetName(L"vscroll");
  bar->SetImage(k.img.grid.get());
  bar->SetRange(0, 100);
  bar->SetPageSize(20);
  bar->SetPos(30);
  scroll->Add(bar);
  return scroll;
}

// The speed gauge, its needle and ring already at their values.
CUIControl* MakeSpeedClock(DemoParts& k) {
  auto* clock = new CUISpeedClock();
  clock->SetName(L"speed");
  clock->SetAttribute(L"radius", L"90");
  clock->SetAttribute(L"rectspeed", L"40,120,140,150");
  TUIImageInfo dial = Info(k.img.dial.get(), 1, 0);
  clock->SetImageAttribute(L"bg", dial);
  tagTUIColorInfo red, green;
  red.crColor = RGB(232, 72, 64);
  red.nAlpha = 255;
  green.crColor = RGB(60, 200, 110);
  green.nAlpha = 220;
  clock->SetColorAttribute(L"pointer", red);
  clock->SetColorAttribute(L"progress", green);
  TUIFontInfo white;
  white.crText = RGB(255, 255, 255);
  white.nSize = 18;
  clock->SetFontAttribute(L"number", white);
  TUIFontInfo unit = white;
  unit.nSize = 12;
  clock->SetFontAttribute(L"unit", unit);
  clock->SetSpeedText(L"96.4KB/秒", false);
  clock->SetSpeed(96, false);
  clock->SetProgress(60, false);
  while (clock->StepSpeed() || clock->StepProgress()) {
  }
  return clock;
}

CUIControl* MakeAnimation(DemoParts& k) {
  auto* anim = new CUIAnimation();
  anim->SetName(L"anim");
  anim->SetLoop(true);
  anim->SetImageAttribute(L"animate", Info(k.img.frames.get(), 4, 0));
  anim->SetAttribute(L"interval", L"200");
  return anim;
}

CUIControl* MakeAnimationBar(DemoParts& k) {
  auto* animBar = new CUIAnimationBar();
  animBar->SetName(L"animbar");
  animBar->SetImage(Info(k.img.track.get(), 2, 3), UIDRAW_STYLEBOX);
  animBar->SetAttribute(L"slider", L"25,0");
  animBar->SetValue(40);
  return animBar;
}

CUIControl* MakeImage(DemoParts&) {
  auto* image = new CUIImage();
  image->SetName(L"image");
  return image;
}

void ShowPicture(CUIControl* image, DemoParts& k) { static_cast<CUIImage*>(image)->SetImage(k.img.picture.get()); }

CUIControl* MakePhotos(DemoParts& k) {
  auto* photos = new CUIPhotoSet();
  photos->SetName(L"photos");
  photos->SetAttribute(L"maxcount", L"3");
  photos->SetAttribute(L"offset", L"6,6");
  photos->SetAttribute(L"size", L"80,80");
  for (Gdiplus::Bitmap* p : {k.img.photoA.get(), k.img.photoB.get(), k.img.photoC.get()}) photos->AddPhoto(Info(p, 1, 0));
  return photos;
}

CUIControl* MakeCalendar(DemoParts& k) {
  auto* calendar = new CUICalendar();
  calendar->SetName(L"calendar");
  TUICalendarStyle* style = calendar->GetStyle();
  style->bkColor = RGB(250, 252, 255);
  style->titleStyle = k.text;
  style->weekStyle = k.dim;
  for (int i = 0; i < 4; ++i) {
    style->dayStyles[i] = k.text;
    style->todayStyles[i] = k.text;
    style->prevStyles[i] = k.dim;
    style->nextStyles[i] = k.dim;
  }
  style->todayStyles[0].bBold = true;
  style->dayBkImage = Info(k.img.frame.get(), 4);
  return calendar;
}

void ShowToday(CUIControl* calendar, DemoParts&) {
  const std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  static_cast<CUICalendar*>(calendar)->SetDate(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday);
}

CUIControl* MakePath(DemoParts& k) {
  auto* path = new CUIFilePathCtrl();
  path->SetName(L"path");
  path->SetFrameImage(k.frame);
  path->SetPanelImage(Info(k.img.frame.get(), 4));
  path->SetArrowImage(SkinOr(L"public\\path_arrow.png", Info(k.img.arrow.get(), 1, 0)));
  path->SetDownArrowImage(SkinOr(L"public\\path_arrow_down.png", Info(k.img.arrow.get(), 1, 0)));
  path->SetDropButtonWidth(20);
  path->SetItemTextStyles(k.text, k.text, k.text, k.dim);
  path->SetRootName(L"D:\\Cloud", L"云盘 Cloud");
  path->Navigate(L"D:\\Cloud\\Documents\\Projects", false, false, true);
  path->SetShowLastArrow(true);
  return path;
}

CUIControl* MakeTree(DemoParts& k) {
  auto* tree = new CUITree();
  tree->SetName(L"tree");
  tree->SetItemTextStyles(k.text, k.text, k.text, k.dim);
  tree->SetCollapsedImage(SkinOr(L"public\\tree_collapsed.png", Info(k.img.arrow.get(), 2, 0), 2));
  tree->SetExpandedImage(SkinOr(L"public\\tree_expanded.png", Info(k.img.arrow.get(), 2, 0), 2));
  tree->SetItemStatusImage(Info(k.img.frame.get(), 4));
  tree->SetBkColor(RGB(250, 252, 255));
  return tree;
}

void FillTree(CUIControl* control, DemoParts&) {
  auto* tree = static_cast<CUITree*>(control);
  CUITreeElement* cloud = tree->AddTextItem(L"Cloud space");
  for (LPCWSTR n : {L"Documents", L"Photos", L"Music"}) tree->AddTextItem(n, cloud);
  CUITreeElement* local = tree->AddTextItem(L"This computer");
  tree->AddTextItem(L"Desktop", local)->SetBadgeCount(120, false);
  cloud->Expand(true);
}

CUIControl* MakeDisks(DemoParts& k) {
  auto* disks = new CUIDiskList();
  disks->SetName(L"disks");
  disks->SetItemTextStyles(k.text, k.text, k.text, k.dim);
  disks->SetProgressBarImage(Info(k.img.track.get(), 2, 3));
  disks->SetItemStatusImage(Info(k.img.frame.get(), 4));
  return disks;
}

void LoadDrives(CUIControl* disks, DemoParts&) { static_cast<CUIDiskList*>(disks)->LoadDrives(L"/"); }

CUIControl* MakeSheet(DemoParts& k) {
  auto* sheet = new CUIPageSheet();
  sheet->SetName(L"sheet");
  sheet->SetImages(k.frame, nullptr);
  sheet->SetTextStyles(k.text, k.text, k.text, k.dim);
  sheet->SetPageBkImage(k.frame);
  CUIPageOption* general = sheet->AddPage(201, L"General");
  general->AddGroup(210, RECT{4, 4, 190, 110}, L"Speed");
  general->AddLabel(211, RECT{14, 24, 180, 44}, L"Upload limit");
  general->AddSliderCtrl(212, RECT{14, 50, 180, 74});
  CUIPageOption* sync = sheet->AddPage(202, L"Sync");
  sync->AddEdit(221, RECT{10, 10, 180, 36}, L"~/Cloud");
  return sheet;
}

CUIControl* MakeFiles(DemoParts& k) {
  auto* files = new CUIFileList();
  files->SetName(L"files");
  files->SetItemTextStyles(k.text, k.text, k.text, k.dim);
  files->SetShowHeader(true);
  files->AddColumn(L"Name", 300);
  files->AddColumn(L"Size", 120, UILISTCOL_NORMAL, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  for (int i = 0; i < 4; ++i) {
    const int row = files->InsertTextItem(i, (L"report_" + std::to_wstring(i + 1) + L".xlsx").c_str());
    files->SetItemText(row, 1, (std::to_wstring(12 + i * 31) + L" KB").c_str());
  }
  return files;
}

// The canvas, in the order the controls are added: each made by `make`, placed at its
// design rectangle, then given what needs its place first (`placed`, when there is one).
struct DemoSlot {
  CUIControl* (*make)(DemoParts&);
  RECT design;
  void (*placed)(CUIControl*, DemoParts&) = nullptr;
};
const DemoSlot kDemoLayout[] = {
    {MakeEdit, {20, 50, 220, 78}},
    {MakeSearch, {20, 90, 220, 118}},
    {MakeCombo, {20, 130, 220, 158}},
    {MakeSlider, {20, 170, 220, 200}},
    {MakeMenuOpener, {20, 212, 110, 240}},
    {MakeRadio<0>, {120, 212, 166, 240}},
    {MakeRadio<1>, {170, 212, 216, 240}},
    {MakeMenu, {0, 0, 0, 0}},  // placed where it opens
    {MakeScrollBox, {230, 50, 242, 240}},
    {MakeSpeedClock, {255, 50, 435, 230}},
    {MakeAnimation, {450, 50, 470, 70}},
    {MakeAnimationBar, {480, 54, 660, 66}},
    {MakeImage, {450, 80, 560, 150}, ShowPicture},
    {MakePhotos, {575, 75, 655, 155}},
    {MakeCalendar, {680, 50, 880, 230}, ShowToday},
    {MakePath, {20, 260, 660, 286}},
    {MakeTree, {20, 300, 220, 470}, FillTree},
    {MakeDisks, {230, 300, 660, 470}, LoadDrives},
    {MakeSheet, {680, 250, 880, 470}},
    {MakeFiles, {20, 485, 880, 620}},
};

}  // namespace

struct ControlsDemoWindow::Images : ControlPictures {};

ControlsDemoWindow::ControlsDemoWindow() = default;

ControlsDemoWindow::~ControlsDemoWindow() {
  if (m_pShadow != nullptr && m_pShadow->GetHWND() != nullptr && ::IsWindow(m_pShadow->GetHWND()))
    ::DestroyWindow(m_pShadow->GetHWND());
  if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

HWND ControlsDemoWindow::CreateDemo(bool quitOnClose) {
  m_quitOnClose = quitOnClose;
  return Create(nullptr, L"UI controls", WS_POPUP | WS_CLIPCHILDREN, 0, 60, 60, kWidth, kHeight);
}

void ControlsDemoWindow::Notify(TNotifyUI& msg) {
  const std::wstring who = msg.pSender != nullptr ? static_cast<LPCWSTR>(msg.pSender->GetName()) : L"";
  m_log.push_back(who + L":" + std::to_wstring(msg.Type));
  if (msg.Type == NotifyClick && who == L"close") Close();
  // The "Menu" button opens the pop-up menu at the pointer, as the client's context menus do.
  if (msg.Type == NotifyClick && who == L"menuopen" && m_pMenu != nullptr) {
    const POINT pt = m_pm.GetMousePos();
    m_pMenu->CloseMenu();
    m_pMenu->SetPos(RECT{pt.x - 2, pt.y + 2, pt.x + 18, pt.y + 22});
    m_pMenu->SetMenuOwner(msg.pSender);
    m_pMenu->Activate();
  }
  if (msg.Type == NotifySubFolders) {
    if (auto* bar = dynamic_cast<CUIFilePathCtrl*>(msg.pSender)) {
      std::vector<std::wstring> subs;
      for (LPCWSTR name : {L"Documents", L"Music", L"Pictures", L"Videos"}) subs.push_back(bar->GetDropDownFolder() + name);
      bar->SetSubFolders(subs);
    }
  }
}

std::vector<std::wstring> ControlsDemoWindow::ControlClasses() const {
  std::vector<std::wstring> out;
  if (auto* root = dynamic_cast<CUIContainer*>(const_cast<CUIPaintManager&>(m_pm).GetRoot()))
    for (int i = 0; i < root->GetCount(); ++i) out.push_back(root->GetItemAt(i)->GetClass());
  return out;
}

CUIControl* ControlsDemoWindow::Build() {
  DemoParts parts(*m_images);
  auto* canvas = new DemoCanvas();
  for (const DemoSlot& slot : kDemoLayout) {
    CUIControl* control = slot.make(parts);
    canvas->Place(control, slot.design);
    if (slot.placed != nullptr) slot.placed(control, parts);
  }
  m_pMenu = parts.menu;
  return canvas;
}

LRESULT ControlsDemoWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    m_pm.Init(m_hWnd);
    m_images = std::make_unique<Images>();
    m_pm.AttachRoot(Build());
    m_pm.AddNotifier(this);
    if (CUIShadowWnd::WantsShadow(m_hWnd)) {
      m_pShadow = std::make_unique<CUIShadowWnd>();
      m_pShadow->Create(m_hWnd, RECT{-8, -8, kWidth + 8, kHeight + 8});
      TUIImageInfo shadow = Info(m_images->shadow.get(), 1, 10);
      shadow.nAlpha = 60;
      m_pShadow->SetShadowImage(shadow);
    }
    return 0;
  }
  if (CUISpeedClock::HandleStepMessage({dynamic_cast<CUISpeedClock*>(m_pm.FindControl(L"speed"))}, msg, wParam)) return 0;
  if (msg == WM_NCHITTEST) return DemoCaptionHitTest(m_pm, lParam);
  if (m_drag.HandleMessage(m_hWnd, msg, wParam, lParam)) return 0;
  LRESULT result = 0;
  if (m_pm.MessageHandler(msg, wParam, lParam, result)) return result;
  if (msg == WM_DESTROY && m_quitOnClose) PostQuitMessage(0);
  return CWindowWnd::HandleMessage(msg, wParam, lParam);
}
