// Shows the file list on a display, dressed from the default skin beside the program:
// 100,000 rows as a detail list (click a header to sort) or, with "--tiles", as 96-pixel
// tiles; names rename in place (F2 posts the command to the view, a slow second click
// opens the edit). "--rename" opens the edit on the selected row; "--mark WORD" marks a
// search word in the names; "--sort" clicks the name header once the list is up;
// "--grab FILE" saves the window as PNG after the first frames and quits.
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstring>
#include <memory>
#include <vector>

#include "demo_support.h"
#include "lists/file_list.h"
#include "ui/skin_manager.h"
#include "win/folders.h"
#include "win/text.h"
#include "win/window.h"

namespace {

LRESULT FrameProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(h, m, w, l);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  bool tiles = false;
  bool rename = false;
  const char* grab = nullptr;
  const char* mark = nullptr;
  bool sort = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mark") == 0 && i + 1 < argc) mark = argv[++i];
    if (std::strcmp(argv[i], "--sort") == 0) sort = true;
    if (std::strcmp(argv[i], "--tiles") == 0) tiles = true;
    if (std::strcmp(argv[i], "--rename") == 0) rename = true;
    if (std::strcmp(argv[i], "--grab") == 0 && i + 1 < argc) grab = argv[++i];
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = L"ListsDemoFrame";
  RegisterClassW(&wc);
  HWND frame = CreateWindowExW(0, L"ListsDemoFrame", L"lists demo", WS_POPUP, 40, 40, 900, 640, nullptr, nullptr,
                               nullptr, nullptr);
  CFileListCtrlEx list;
  list.SetScrollBarSize(17, 18);
  list.Create(WS_VISIBLE, RECT{0, 0, 900, 640}, frame, 1);
  std::unique_ptr<Gdiplus::Bitmap> scrollSkin = MakeDemoScrollSkin(17, 18);
  list.SetScrollBarImage(scrollSkin.get());
  CSkinManager skins;
  skins.LoadSkin(win::ProgramDir().c_str(), L"");
  LoadListSkinImages(list, skins);
  if (mark != nullptr) list.AddHighlightWord(CString(win::Utf8ToWide(mark).c_str()));
  const wchar_t* titles[] = {L"名称", L"位置", L"修改日期", L"类型", L"大小"};
  const int widths[] = {260, 200, 160, 100, 100};
  for (int c = 0; c < 5; ++c) list.InsertColumn(c, titles[c], widths[c], c == 4 ? 1 : 0);
  list.SetColumnSortKeyText(0, true);
  list.SetColumnSortKeyText(3, true);
  list.SetColumnSort(0, 1, CFileListCtrlEx::CompareByName, 0);
  list.SetColumnSort(1, 2, CFileListCtrlEx::CompareByLocation, 0);
  list.SetColumnSort(2, 3, CFileListCtrlEx::CompareByTime, 1);
  list.SetColumnSort(3, 4, CFileListCtrlEx::CompareByType, 0);
  list.SetColumnSort(4, 5, CFileListCtrlEx::CompareBySize, 1);
  list.SetFileViewMode(1);
  list.SetDisplayMode(tiles ? 0 : 1);
  list.SetIconSize(tiles ? 96 : 16, tiles ? 96 : 16);
  list.SetDrawEnabled(false, false, false, false);
  // Plain file and folder icons at the icon size (a view gives thumbnails and type icons).
  const int side = tiles ? 96 : 16;
  Gdiplus::Bitmap fileIcon(side, side, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Bitmap folderIcon(side, side, Gdiplus::PixelFormat32bppARGB);
  {
    const float u = side / 16.0f;
    Gdiplus::Graphics g(&fileIcon);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::SolidBrush paper(Gdiplus::Color(255, 250, 252, 255));
    Gdiplus::Pen rim(Gdiplus::Color(255, 120, 140, 165), u);
    g.FillRectangle(&paper, Gdiplus::RectF(3 * u, 1 * u, 10 * u, 14 * u));
    g.DrawRectangle(&rim, static_cast<INT>(3 * u), static_cast<INT>(1 * u), static_cast<INT>(10 * u), static_cast<INT>(14 * u));
    Gdiplus::Pen line(Gdiplus::Color(255, 150, 170, 195), u * 0.8f);
    for (int k = 0; k < 4; ++k) g.DrawLine(&line, 5 * u, (5 + 2.5f * k) * u, 11 * u, (5 + 2.5f * k) * u);
    Gdiplus::Graphics h(&folderIcon);
    h.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    Gdiplus::SolidBrush back(Gdiplus::Color(255, 230, 180, 60));
    Gdiplus::SolidBrush front(Gdiplus::Color(255, 250, 205, 90));
    h.FillRectangle(&back, Gdiplus::RectF(1 * u, 3 * u, 6 * u, 3 * u));
    h.FillRectangle(&front, Gdiplus::RectF(1 * u, 5 * u, 14 * u, 9 * u));
  }
  static const wchar_t* stems[] = {L"报告", L"照片", L"合同", L"IMG_", L"第三章", L"Backup", L"视频", L"notes"};
  std::vector<std::unique_ptr<FileListItem>> items;
  for (int i = 0; i < 100000; ++i) {
    CString name, size;
    name.Format(L"%ls%d%ls", stems[i % 8], i, i % 10 == 0 ? L"" : L".txt");
    size.Format(L"%d KB", (i * 37) % 9000);
    int row = list.AddItem(i, name, CString(L"/disk/") + name, false, i % 10 == 0 ? &folderIcon : &fileIcon);
    list.SetItemText(row, 1, L"我的云盘", nullptr, false);
    list.SetCellEditable(row, 0, true);
    list.SetItemText(row, 2, L"2026-12-17 10:00", nullptr, false);
    list.SetItemText(row, 3, i % 10 == 0 ? L"文件夹" : L"TXT 文件", nullptr, false);
    list.SetItemText(row, 4, i % 10 == 0 ? L"" : size.GetString(), nullptr, false);
    auto item = std::make_unique<FileListItem>();
    item->isFolder = i % 10 == 0;
    item->size = static_cast<std::uint64_t>((i * 37) % 9000) * 1024;
    list.SetItemData(row, item.get());
    items.push_back(std::move(item));
  }
  list.SelectItem(3, true, false);
  list.ShowPlaceholderRow(tiles, L"上传文件");
  list.SetSortColumn(3, false, 0);  // by time first; the header click sorts by name
  list.SetDrawEnabled(true, true, true, true);
  ShowWindow(frame, SW_SHOW);
  if (sort && !tiles) {
    // A click on the name header, as a user makes it: ascending, then the list resorts.
    QTimer::singleShot(1500, [&] {
      SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(60, 12));
      SendMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(60, 12));
    });
  }
  if (rename) {
    QTimer::singleShot(3000, [&] {
      std::vector<int> selected = list.GetSelectedItems(true);
      if (!selected.empty()) list.BeginLabelEdit(selected[0], 0, true);
    });
  }
  RunDemoLoop(frame, grab, 4000);
  list.DestroyWindow();
  return 0;
}
