// Shows the thumbnail list on a display: 20,000 pictures in 400 groups with captions,
// scrolled so that a group's header floats over the rows under it, a few rows selected
// and one caption in rename. "--dropdown" shows instead the embedded edit with the
// suggestions drop-down of 12 rows under it; "--band" a rubber band dragged over the
// first group. "--grab FILE" saves the window as PNG and quits.
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstring>
#include <memory>
#include <vector>

#include "demo_support.h"
#include "lists/base_list.h"
#include "lists/dropdown_list.h"
#include "lists/embed_edit.h"
#include "ui/skin_manager.h"
#include "win/folders.h"
#include "win/window.h"

namespace {

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, m, w, l);
}

// A picture of the given size: a sky over a field with a sun, in one of a few tints.
std::unique_ptr<Gdiplus::Bitmap> Picture(int w, int h, int tint) {
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics g(bitmap.get());
  g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
  const BYTE r = static_cast<BYTE>(90 + 40 * (tint % 3)), gr = static_cast<BYTE>(140 + 30 * (tint % 2)), b = 220;
  Gdiplus::SolidBrush sky(Gdiplus::Color(255, r, gr, b));
  g.FillRectangle(&sky, 0, 0, w, h);
  Gdiplus::SolidBrush hill(Gdiplus::Color(255, 70, static_cast<BYTE>(120 + 20 * tint), 60));
  g.FillRectangle(&hill, 0, h * 2 / 3, w, h / 3);
  Gdiplus::SolidBrush sun(Gdiplus::Color(255, 250, 220, 90));
  g.FillRectangle(&sun, w * 2 / 3, h / 8, w / 6, w / 6);
  return bitmap;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const char* grab = nullptr;
  bool dropdown = false, band = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--band") == 0) band = true;
    if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc) grab = argv[++i];
    if (std::strcmp(argv[i], "--dropdown") == 0) dropdown = true;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = L"BaseListDemoFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, L"BaseListDemoFrame", L"thumbnail list demo", WS_POPUP, 40, 40, 900, 640, nullptr,
                               nullptr, nullptr, nullptr);
  GetSkinManager()->LoadSkin(win::ProgramDir().c_str(), L"");  // group buttons, delete buttons
  if (dropdown) {
    // The recipient box: an edit with its cue, and the suggestions under it.
    CWnd frameWnd;
    frameWnd.Attach(frame);
    COutLookEmbedEdit edit;
    edit.Create(WS_VISIBLE | WS_BORDER, RECT{20, 20, 340, 46}, &frameWnd, 2);
    edit.SetWindowText(L"user");
    CDropDownList suggestions;
    suggestions.Create();
    suggestions.SetWidth(320);
    for (int i = 0; i < 12; ++i) {
      auto* row = new CDropDownListItem;
      row->SetText(L"user" + std::to_wstring(i) + L"@mail.example");
      if (i % 3 == 0) {
        row->SetStyle(CDropDownListItem::kStyleWithSecondText);
        row->SetSecondText(L"常用联系人");
      }
      suggestions.AddItem(row, false);
    }
    suggestions.RecalcLayout();
    ShowWindow(frame, SW_SHOW);
    RECT box{};
    GetWindowRect(edit.GetSafeHwnd(), &box);
    suggestions.ShowAt(box.left, box.bottom);
    SendMessageW(suggestions.GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 0);
    // The pointer over row 3, so it is hot and shows its delete button.
    SetCursorPos(box.left + 60, box.bottom + 1 + 24 * 3 + 12);
    SendMessageW(suggestions.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(60, 1 + 24 * 3 + 12));
    RunDemoLoop(frame, nullptr, 0);
    suggestions.DestroyWindow();
    frameWnd.Detach();
    return 0;
  }
  CBaseListCtrl list;
  list.SetScrollBarSize(12, 12);
  list.Create(WS_VISIBLE, RECT{0, 0, 900, 640}, frame, 1);
  std::unique_ptr<Gdiplus::Bitmap> scrollSkin = MakeDemoScrollSkin(12, 12);
  list.SetScrollBarImage(scrollSkin.get());
  list.InsertColumn(0, L"名称", 120, 0);
  list.SetIconSize(128, 96);
  list.SetShowLabels(true);
  list.SetMultiSelectAllowed(TRUE);
  LoadBaseListSkinImages(list, *GetSkinManager());
  list.SetBusyIndicator(FALSE, 255);  // as the picture views do
  list.SetDrawEnabled(FALSE, FALSE, FALSE);

  std::vector<std::unique_ptr<Gdiplus::Bitmap>> pictures;
  const int sizes[][2] = {{400, 300}, {300, 400}, {640, 360}, {256, 256}, {500, 250}, {360, 480}};
  for (int i = 0; i < 6; ++i) pictures.push_back(Picture(sizes[i][0], sizes[i][1], i));
  std::vector<ItemInsertInfo> records;
  records.reserve(20000);
  for (int i = 0; i < 20000; ++i) {
    ItemInsertInfo record;
    if (i % 7 == 0) record.text.Format(L"2026年%d月旅行照片 IMG_%05d.jpg", 1 + (i / 50) % 12, i);
    else record.text.Format(L"IMG_%05d.jpg", i);
    record.key.Format(L"/photos/%05d", i);
    record.image = pictures[static_cast<size_t>(i % 6)].get();
    records.push_back(record);
  }
  list.InsertItems(records);
  for (int g = 0; g < 400; ++g) {
    CString key, title;
    key.Format(L"day%03d", g);
    title.Format(L"2026年%d月%d日  ·  50 张", 1 + g / 31 % 12, 1 + g % 28);
    list.AddGroup(key, title);
    for (int i = 0; i < 50; ++i) list.AddToGroup(g * 50 + i, key);
  }
  // Three rows being uploaded: a cancel button and their progress.
  for (int i : {60, 62, 64}) {
    list.SetSubItemButton(i, 0, 1, true);
    list.SetItemProgress(i, (i - 58) * 15);
  }
  // Group 3 is collapsed; a few rows selected; one caption editable.
  list.FindGroup(L"day003")->m_expanded = 0;
  list.SetDrawEnabled(TRUE, TRUE, FALSE);
  ShowWindow(frame, SW_SHOW);

  if (band) {
    // A band dragged from the gap between the first two pictures down over the rows of
    // the next lines, the button still held: the messages carry the points.
    QTimer::singleShot(800, [&] {
      RECT first{}, second{}, later{};
      list.GetItemRect(0, &first);
      list.GetItemRect(1, &second);
      list.GetItemRect(13, &later);
      const POINT start{(first.right + second.left) / 2, first.top + 10};
      const POINT end{(later.left + later.right) / 2, (later.top + later.bottom) / 2};
      HWND h = list.GetSafeHwnd();
      SendMessageW(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(start.x, start.y));
      SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM((start.x + end.x) / 2, (start.y + end.y) / 2));
      SendMessageW(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(end.x, end.y));
    });
    RunDemoLoop(frame, grab, 2000);
    list.DestroyWindow();
    return 0;
  }
  QTimer::singleShot(800, [&] {
    // Scroll half a line into group 1, so its header floats over its rows.
    CBaseListGroup* second = list.FindGroup(L"day001");
    const int target = second->m_rect.top + list.GetScrollY() + 180;
    list.SelectItem(57, TRUE, FALSE);
    list.SelectItem(58, TRUE, TRUE);
    list.SelectItem(63, TRUE, TRUE);
    list.ScrollVertBy(target - list.GetScrollY());
  });
  QTimer::singleShot(1600, [&] {
    list.SetCellEditable(61, 0, true);
    list.BeginEdit(61, 0, TRUE);
  });
  RunDemoLoop(frame, grab, 3000);
  list.DestroyWindow();
  return 0;
}
