// The folder window.
#include "filemanager/folder_window.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "win/gdi.h"
#include "win/menu.h"
#include "win/shellnotify.h"
#include "win/text.h"

namespace filemanager {

namespace {

// Keeps a sorted list of one folder's entries, draws it with overlay icons, and serves it either
// as a window or as a watcher that prints to standard output. FolderView owns the rows: Refresh
// rebuilds them from disk, and Paint, RowAt and PathAt share one layout of a 4 pixel margin
// followed by rows of equal height. RunFolderWindow hands its view to FolderProc, which refreshes
// it on a timer and on shell change notes. WatchFolder uses the same notes without a view and
// prints the overlay of each changed entry. Both register through ListenForChanges and read the
// notes with NotePaths.
constexpr UINT_PTR kRefreshTimer = 1;
// The timer rereads the folder every second, which also catches changes that arrive without a
// note.
constexpr UINT kRefreshMs = 1000;
constexpr const wchar_t* kWindowClass = L"FileManagerFolderWindow";
constexpr const wchar_t* kWatchClass = L"FileManagerFolderWatch";
// The shell change notes a folder view listens for (win/shellnotify.h).
constexpr UINT kChangeNote = WM_USER + 0x120;
constexpr LONG kChangeEvents = SHCNE_RENAMEITEM | SHCNE_CREATE | SHCNE_DELETE | SHCNE_MKDIR | SHCNE_RMDIR |
                               SHCNE_ATTRIBUTES | SHCNE_UPDATEDIR | SHCNE_UPDATEITEM | SHCNE_RENAMEFOLDER;

// Asks for the notes about `folder` and its direct entries, to `hwnd` as kChangeNote.
ULONG ListenForChanges(HWND hwnd, const std::wstring& folder) {
  PIDLIST_ABSOLUTE pidl = ILCreateFromPathW(folder.c_str());
  // Zero also means a failed registration, so callers have one value to test.
  if (pidl == nullptr) return 0;
  // FALSE leaves out subfolders' contents: the notes cover the folder and its direct entries.
  const SHChangeNotifyEntry entry{pidl, FALSE};
  // With SHCNRF_NewDelivery a note carries a shared memory handle and a process id, which is why
  // NotePaths has to lock it before reading.
  const ULONG id = SHChangeNotifyRegister(hwnd, SHCNRF_ShellLevel | SHCNRF_InterruptLevel | SHCNRF_NewDelivery,
                                          kChangeEvents, kChangeNote, 1, &entry);
  ILFree(pidl);
  return id;
}

// The paths a kChangeNote names (its handle unlocked again).
std::vector<std::wstring> NotePaths(WPARAM wParam, LPARAM lParam) {
  std::vector<std::wstring> paths;
  PIDLIST_ABSOLUTE* pidls = nullptr;
  LONG event = 0;
  HANDLE lock = SHChangeNotification_Lock(reinterpret_cast<HANDLE>(wParam), static_cast<DWORD>(lParam), &pidls, &event);
  if (lock == nullptr) return paths;
  // A note holds up to two items; a rename has the old one first and the new one second. The paths
  // are copied into strings before the unlock, because the lists are not valid after it.
  for (int i = 0; i < 2; ++i)
    if (pidls[i] != nullptr && win::PidlKind(pidls[i]) == 'P') paths.push_back(win::PidlPath(pidls[i]));
  SHChangeNotification_Unlock(lock);
  return paths;
}

// Reads four bytes, lowest first, so 28 00 00 00 in hex gives 40. The caller must have checked
// that at + 3 lies inside the string. The casts to uint8_t keep bytes from 0x80 upwards from being
// sign-extended.
uint32_t Le32(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 | static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

bool PngEncoder(CLSID& out) {
  UINT count = 0, size = 0;
  if (Gdiplus::GetImageEncodersSize(&count, &size) != Gdiplus::Ok || size == 0) return false;
  // The size is in bytes and covers the codec array plus the strings it points to, so a vector of
  // count structures would be too small.
  std::vector<unsigned char> buffer(size);
  auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
  if (Gdiplus::GetImageEncoders(count, size, codecs) != Gdiplus::Ok) return false;
  for (UINT i = 0; i < count; ++i)
    if (codecs[i].MimeType && std::wstring(codecs[i].MimeType) == L"image/png") {
      // The class id is copied by value, since the codec entries disappear with the buffer.
      out = codecs[i].Clsid;
      return true;
    }
  return false;
}

}  // namespace

// Decodes the first image of an icon file if it is 32-bit and uncompressed in layout, and returns
// null for anything else. A file that cannot be opened reads as empty and fails the first size
// check.
std::unique_ptr<Gdiplus::Bitmap> LoadIconFile(const std::wstring& path) {
  std::ifstream in(win::WideToUtf8(path), std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // ICONDIR (6 bytes), the first ICONDIRENTRY (16), then its image: a BITMAPINFOHEADER
  // with the height doubled, bottom-up BGRA rows, then the mask.
  if (b.size() < 22 || Le32(b, 0) != 0x00010000u || (static_cast<uint8_t>(b[4]) | b[5] << 8) < 1) return nullptr;
  // In the first directory entry, which starts at byte 6, the image's size is at 6 + 8 and its
  // offset at 6 + 12.
  const uint32_t size = Le32(b, 14), offset = Le32(b, 18);
  // The offset is checked first so that the subtraction cannot wrap. The minimum of 40 bytes makes
  // the header reads below stay inside the data.
  if (offset > b.size() || size > b.size() - offset || size < 40) return nullptr;
  const auto width = static_cast<int32_t>(Le32(b, offset + 4));
  // The stored height counts the colour rows and the mask rows together: 64 stands for a picture
  // 32 rows high.
  const auto height = static_cast<int32_t>(Le32(b, offset + 8)) / 2;
  const uint16_t bits = static_cast<uint8_t>(b[offset + 14]) | static_cast<uint8_t>(b[offset + 15]) << 8;
  if (bits != 32 || width <= 0 || height <= 0 || width > 256 || height > 256) return nullptr;
  // The header's first field is its own length, so the pixels are found even after a header longer
  // than 40 bytes.
  const size_t pixels = offset + Le32(b, offset);
  if (pixels > b.size() || static_cast<size_t>(width) * height * 4 > b.size() - pixels) return nullptr;
  auto bitmap = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Rows are stored bottom-up. For a 32 by 32 icon the top left pixel is at (31 * 32 + 0) * 4
      // = 3968 bytes into the pixels.
      const size_t at = pixels + (static_cast<size_t>(height - 1 - y) * width + x) * 4;
      // The file stores blue, green, red, alpha, while Color takes alpha first, so the four bytes
      // are read backwards.
      bitmap->SetPixel(x, y, Gdiplus::Color(static_cast<BYTE>(b[at + 3]), static_cast<BYTE>(b[at + 2]),
                                            static_cast<BYTE>(b[at + 1]), static_cast<BYTE>(b[at])));
    }
  return bitmap;
}

// Trailing slashes are dropped, so "/home/user//" becomes "/home/user" while "/" stays. The
// overlay handlers are loaded once per view; the rows stay empty until Refresh or SetFolder.
FolderView::FolderView(std::wstring folder) : m_folder(std::move(folder)) {
  while (m_folder.size() > 1 && m_folder.back() == L'/') m_folder.pop_back();
  m_overlays.Load();
}

void FolderView::SetFolder(std::wstring folder) {
  m_folder = std::move(folder);
  while (m_folder.size() > 1 && m_folder.back() == L'/') m_folder.pop_back();
  // Refresh carries the selection over by name, so without this an entry of the new folder could
  // start selected because the old folder had one of the same name.
  m_rows.clear();
  Refresh();
}

int FolderView::RowAt(int y) const {
  const int index = (y - 4) / kRowHeight;
  // The test for y < 4 is needed because integer division truncates towards zero: y = 3 gives
  // index 0, not -1, and would hit the first row from the margin.
  return y < 4 || index < 0 || index >= static_cast<int>(m_rows.size()) ? -1 : index;
}

// With add the row is toggled and the others keep their state; without it the row becomes the
// whole selection. An invalid row is ignored after the clearing step.
void FolderView::Select(int row, bool add) {
  if (!add)
    for (Row& r : m_rows) r.selected = false;
  if (row >= 0 && row < static_cast<int>(m_rows.size()))
    m_rows[static_cast<size_t>(row)].selected = add ? !m_rows[static_cast<size_t>(row)].selected : true;
}

bool FolderView::IsFolderRow(int row) const {
  return row >= 0 && row < static_cast<int>(m_rows.size()) && m_rows[static_cast<size_t>(row)].folder;
}

std::vector<std::wstring> FolderView::SelectedPaths() const {
  std::vector<std::wstring> paths;
  for (const Row& r : m_rows)
    if (r.selected) paths.push_back(m_folder + (m_folder == L"/" ? L"" : L"/") + r.name);
  return paths;
}

void FolderView::Refresh() {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code ec;
  // With the error code form, a folder that cannot be opened gives an empty list and no exception.
  for (const auto& e : std::filesystem::directory_iterator(win::WideToUtf8(m_folder), ec)) entries.push_back(e);
  // Directory iteration has no defined order; sorting keeps rows from jumping between refreshes.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
  std::vector<std::wstring> selected;
  // Selected names are saved before the rows are dropped. An entry that was renamed or removed
  // loses its selection.
  for (const Row& r : m_rows)
    if (r.selected) selected.push_back(r.name);
  m_rows.clear();
  for (const auto& e : entries) {
    Row row;
    row.name = win::Utf8ToWide(e.path().filename().string());
    row.selected = std::find(selected.begin(), selected.end(), row.name) != selected.end();
    row.folder = e.is_directory(ec);
    // The handlers are asked again on every refresh, so a changed status shows up here. The
    // pointer refers into m_overlays and holds until that set is loaded again.
    row.overlay = m_overlays.OverlayFor(win::Utf8ToWide(e.path().string()));
    m_rows.push_back(std::move(row));
  }
}

Gdiplus::Bitmap* FolderView::IconFor(const OverlayHandler& h) {
  for (auto& [file, bitmap] : m_icons)
    if (file == h.iconFile) return bitmap.get();
  // A failed load is cached as null too, so a missing or unsupported icon file is not read again
  // on each paint.
  m_icons.emplace_back(h.iconFile, LoadIconFile(h.iconFile));
  return m_icons.back().second.get();
}

void FolderView::Paint(Gdiplus::Graphics& g, int width, int height) {
  Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255)), text(Gdiplus::Color(30, 30, 30));
  Gdiplus::SolidBrush folder(Gdiplus::Color(236, 190, 70)), file(Gdiplus::Color(200, 206, 214));
  g.FillRectangle(&white, 0, 0, width, height);
  Gdiplus::Font font(L"Sans", 10);
  // Start and step must match RowAt, or clicks would land on the wrong row.
  int y = 4;
  Gdiplus::SolidBrush highlight(Gdiplus::Color(204, 228, 247));
  for (const Row& row : m_rows) {
    if (row.selected) g.FillRectangle(&highlight, 2, y, width - 4, kRowHeight);
    g.FillRectangle(row.folder ? &folder : &file, 8, y + 2, 16, 16);
    // The overlay covers the same 16 by 16 square as the entry's block and is drawn after it, so
    // the block shows through its transparent parts.
    if (row.overlay)
      if (Gdiplus::Bitmap* icon = IconFor(*row.overlay)) g.DrawImage(icon, 8, y + 2, 16, 16);
    g.DrawString(row.name.c_str(), static_cast<INT>(row.name.size()), &font,
                 Gdiplus::RectF(32, static_cast<Gdiplus::REAL>(y + 2), static_cast<Gdiplus::REAL>(width - 36), 18),
                 nullptr, &text);
    y += kRowHeight;
  }
}

std::wstring FolderView::PathAt(int y) const {
  const int index = RowAt(y);
  // An empty path tells callers that the point is on no row.
  if (index < 0) return {};
  return m_folder + (m_folder == L"/" ? L"" : L"/") + m_rows[static_cast<size_t>(index)].name;
}

bool FolderView::SavePicture(const std::wstring& file) {
  // An empty folder still gives a picture with a usable height.
  const int height = std::max(Height(), 40);
  Gdiplus::Bitmap picture(kWidth, height, Gdiplus::PixelFormat32bppARGB);
  {
    // The inner block ends the Graphics object before the bitmap is saved, so the drawing is
    // finished by then.
    Gdiplus::Graphics g(&picture);
    Paint(g, kWidth, height);
  }
  CLSID png{};
  return PngEncoder(png) && picture.Save(file.c_str(), &png) == Gdiplus::Ok;
}

// ---- the window ----

namespace {

LRESULT FolderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_CREATE stores the pointer, so the cases below test it.
  auto* view = reinterpret_cast<FolderView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_CREATE: {
      // The creation parameter is the FolderView that RunFolderWindow passed as the last argument
      // of CreateWindowExW.
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      SetTimer(hwnd, kRefreshTimer, kRefreshMs, nullptr);
      // The registration id is kept as a window property for WM_DESTROY to find. If registering
      // failed it is 0, and the timer alone keeps the list current.
      if (auto* created = static_cast<FolderView*>(create->lpCreateParams))
        SetPropW(hwnd, L"ChangeNotes", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(ListenForChanges(hwnd, created->Folder()))));
      return 0;
    }
    case kChangeNote:
      // A changed entry is shown at once, not at the next refresh.
      NotePaths(wParam, lParam);
      // NotePaths was called just to lock and unlock the note. Its paths are not needed, because
      // the whole folder is read again.
      if (view) {
        view->Refresh();
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_TIMER:
      if (view && wParam == kRefreshTimer) {
        view->Refresh();
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(hwnd, &ps);
      RECT client{};
      GetClientRect(hwnd, &client);
      if (view) {
        // The Graphics object must be gone before EndPaint releases the device context it draws
        // on, hence the inner block.
        Gdiplus::Graphics g(dc);
        view->Paint(g, client.right, client.bottom);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_RBUTTONUP: {
      const std::wstring path = view ? view->PathAt(GET_Y_LPARAM(lParam)) : std::wstring();
      // Unlike ExplorerWindow, this window has no menu for the space outside the rows.
      if (path.empty()) return 0;
      ContextMenu menu;
      menu.Build({path}, KindOf(path));
      POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(hwnd, &pt);
      const UINT id = static_cast<UINT>(
          TrackPopupMenuEx(menu.Menu(), TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, hwnd, nullptr));
      if (id != 0) menu.Invoke(id);
      return 0;
    }
    case WM_DESTROY:
      KillTimer(hwnd, kRefreshTimer);
      // RemovePropW returns the value it removes, so one call both fetches the registration id and
      // cleans up the property.
      SHChangeNotifyDeregister(static_cast<ULONG>(reinterpret_cast<uintptr_t>(RemovePropW(hwnd, L"ChangeNotes"))));
      // Makes GetMessageW return 0 and so ends the loop in RunFolderWindow.
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

int RunFolderWindow(const std::wstring& folder) {
  FolderView view(folder);
  // The rows must be read before the window is created, because its height is taken from them,
  // with 200 as the minimum. The view is a local that outlives the message loop, so the window's
  // pointer to it stays valid.
  view.Refresh();
  WNDCLASSW wc{};
  wc.lpfnWndProc = FolderProc;
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, kWindowClass, folder.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CW_USEDEFAULT,
                              CW_USEDEFAULT, FolderView::kWidth, std::max(view.Height() + 40, 200), nullptr, nullptr,
                              nullptr, &view);
  if (!hwnd) return 1;
  MSG msg{};
  // GetMessageW gives 0 for the quit message and -1 for an error; comparing with > 0 ends the loop
  // on both.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}

namespace {

struct Watch {
  std::wstring folder;
  OverlaySet overlays;
};

LRESULT WatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Messages sent during creation arrive before the Watch pointer is stored; they leave here,
  // ahead of its use.
  if (msg != kChangeNote) return DefWindowProcW(hwnd, msg, wParam, lParam);
  auto* watch = reinterpret_cast<Watch*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // The closing slash keeps a sibling from matching: with "/home/a" watched, "/home/ab" does not
  // begin with "/home/a/".
  const std::wstring prefix = watch->folder == L"/" ? watch->folder : watch->folder + L"/";
  for (const std::wstring& path : NotePaths(wParam, lParam)) {
    if (path.compare(0, prefix.size(), prefix) != 0 || path.size() == prefix.size()) continue;
    const std::wstring name = path.substr(prefix.size());
    // A slash left in the name means the entry lies deeper than the watched folder.
    if (name.find(L'/') != std::wstring::npos) continue;
    const OverlayHandler* h = watch->overlays.OverlayFor(path);
    // Each line is the name, a tab, and either the icon file with its index or "-" when no handler
    // claims the entry: "a.txt", tab, "/icons/ok.ico,0".
    const std::wstring line = name + L"\t" + (h ? h->iconFile + L"," + std::to_wstring(h->iconIndex) : std::wstring(L"-"));
    std::printf("%s\n", win::WideToUtf8(line).c_str());
    // Output to a pipe is buffered in blocks, so without the flush a reading program would see the
    // lines late.
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int WatchFolder(const std::wstring& folder) {
  Watch watch;
  watch.folder = folder;
  while (watch.folder.size() > 1 && watch.folder.back() == L'/') watch.folder.pop_back();
  watch.overlays.Load();
  WNDCLASSW wc{};
  wc.lpfnWndProc = WatchProc;
  wc.lpszClassName = kWatchClass;
  RegisterClassW(&wc);
  HWND hwnd = CreateWindowExW(0, kWatchClass, folder.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return 1;
  // Has to come before ListenForChanges, since WatchProc uses the pointer without a test on the
  // first note.
  SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&watch));
  const ULONG id = ListenForChanges(hwnd, watch.folder);
  // Without a registration no note would ever arrive, so the watcher gives up instead of waiting.
  if (id == 0) return 1;
  // Printed after the registration succeeded, so a reader can take this line as the sign that
  // changes are now being noticed.
  std::printf("watching %s\n", win::WideToUtf8(watch.folder).c_str());
  std::fflush(stdout);
  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  SHChangeNotifyDeregister(id);
  return 0;
}

}  // namespace filemanager
