// Shows the file list on a display: 100,000 rows as a detail list (click a header to
// sort) or, with "--tiles", as 96-pixel tiles; names rename in place (F2 posts the
// command to the view, a slow second click opens the edit). "--rename" opens the edit on
// the selected row; "--grab FILE" saves the window as PNG after the first frames and quits.
#include <QApplication>
#include <QImage>
#include <QTimer>

#include <cstring>
#include <memory>
#include <vector>

#include "lists/file_list.h"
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
  for (int i = 1; i < argc; ++i) {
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
  // A plain scroll-bar skin in greys (columns normal, hot, pressed; rows arrows, track,
  // caps, grip, body), standing in for the skin package's "list_scroll_v.png".
  Gdiplus::Bitmap scrollSkin(4 * 17, 6 * 18);
  {
    Gdiplus::Graphics g(&scrollSkin);
    const BYTE shade[6] = {200, 200, 240, 150, 120, 170};
    for (int col = 0; col < 4; ++col)
      for (int row = 0; row < 6; ++row) {
        BYTE v = static_cast<BYTE>(shade[row] - (col == 1 ? 25 : col == 2 ? 50 : 0));
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, v, v, v));
        g.FillRectangle(&brush, col * 17, row * 18, 17, 18);
      }
  }
  list.SetScrollBarImage(&scrollSkin);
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
  if (tiles) list.SetIconSize(96, 96);
  list.SetDrawEnabled(false, false, false, false);
  static const wchar_t* stems[] = {L"报告", L"照片", L"合同", L"IMG_", L"第三章", L"Backup", L"视频", L"notes"};
  std::vector<std::unique_ptr<FileListItem>> items;
  for (int i = 0; i < 100000; ++i) {
    CString name, size;
    name.Format(L"%ls%d%ls", stems[i % 8], i, i % 10 == 0 ? L"" : L".txt");
    size.Format(L"%d KB", (i * 37) % 9000);
    int row = list.AddItem(i, name, CString(L"/disk/") + name, false, nullptr);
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
  list.SetDrawEnabled(true, true, true, true);
  ShowWindow(frame, SW_SHOW);
  if (rename) {
    QTimer::singleShot(3000, [&] {
      std::vector<int> selected = list.GetSelectedItems(true);
      if (!selected.empty()) list.BeginLabelEdit(selected[0], 0, true);
    });
  }
  if (grab != nullptr) {
    QTimer::singleShot(4000, [&] {
      win::SurfaceOf(frame).save(QString::fromLocal8Bit(grab));
      DestroyWindow(frame);
    });
  }
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    MSG copy = msg;
    if (CWnd::WalkPreTranslateTree(nullptr, &copy)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  list.DestroyWindow();
  return 0;
}
