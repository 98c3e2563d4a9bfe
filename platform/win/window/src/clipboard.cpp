// The clipboard functions, the viewer chain and the OLE clipboard, over QClipboard.
#include <QClipboard>
#include <QGuiApplication>
#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <mutex>
#include <optional>

#include "transfer_internal.h"
#include "win/clipboard.h"
#include "win/error.h"
#include "win/sync.h"
#include "window_internal.h"

namespace {

using win::xfer::FormatData;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN_VALUE = 1418;

struct ClipState {
  DWORD openThread = 0;       // 0 while closed
  HWND openWindow = nullptr;  // the window that opened it
  std::optional<std::vector<FormatData>> pending;  // set between EmptyClipboard and CloseClipboard
  std::vector<FormatData> snapshot;                // what the desktop offered at OpenClipboard
  std::vector<std::pair<UINT, HGLOBAL>> handed;    // blocks GetClipboardData gave out
  // CF_BITMAP: the bitmaps the clipboard took or gave out (deleted when it changes), and the
  // one GetClipboardData answers until then.
  std::vector<HBITMAP> bitmaps;
  HBITMAP givenBitmap = nullptr;
  HWND owner = nullptr;
  DWORD sequence = 1;
  HWND firstViewer = nullptr;
  std::vector<HWND> listeners;
  bool connected = false;
  const QMimeData* published = nullptr;  // our last record on the desktop's clipboard
  // The desktop's clipboard as last read, and the sequence number it was read at: another
  // program's record is fetched and converted once per change, not at every question.
  std::vector<FormatData> read;
  std::optional<DWORD> readAt;
};

std::mutex g_mu;
ClipState& State() {
  static auto* s = new ClipState();
  return *s;
}

// QClipboard lives on the GUI thread: other threads ask it there and wait.
template <class Fn>
void OnGui(Fn fn) {
  win::gdi::EnsureGuiApp();
  if (win::wnd::OnGuiThread()) {
    fn();
  } else {
    QMetaObject::invokeMethod(QCoreApplication::instance(), fn, Qt::BlockingQueuedConnection);
  }
}

void FreeHanded(ClipState& s) {  // g_mu held
  for (auto& [f, h] : s.handed) GlobalFree(h);
  s.handed.clear();
  for (HBITMAP b : s.bitmaps) DeleteObject(b);
  s.bitmaps.clear();
  s.givenBitmap = nullptr;
}

// Runs on the GUI thread whenever the desktop's clipboard changes (ours or another
// program's): old handles die and the viewers and listeners hear of it.
void OnChanged() {
  HWND viewer;
  std::vector<HWND> listeners;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto& s = State();
    ++s.sequence;
    s.read.clear();
    s.readAt.reset();
    auto* cb = QGuiApplication::clipboard();
    // The owner stays while the desktop still holds our record.
    if (cb == nullptr || s.published == nullptr || cb->mimeData() != s.published) s.owner = nullptr;
    FreeHanded(s);
    viewer = s.firstViewer;
    listeners = s.listeners;
  }
  if (viewer != nullptr && IsWindow(viewer)) SendNotifyMessageW(viewer, WM_DRAWCLIPBOARD, 0, 0);
  for (HWND h : listeners)
    if (IsWindow(h)) PostMessageW(h, WM_CLIPBOARDUPDATE, 0, 0);
}

void EnsureConnected() {  // GUI thread
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (State().connected) return;
    State().connected = true;
  }
  if (auto* cb = QGuiApplication::clipboard())
    QObject::connect(cb, &QClipboard::dataChanged, cb, [] { OnChanged(); });
}

std::vector<FormatData> ReadDesktop() {
  std::vector<FormatData> out;
  OnGui([&] {
    EnsureConnected();
    DWORD sequence;
    {
      std::lock_guard<std::mutex> lock(g_mu);
      auto& s = State();
      if (s.readAt == s.sequence) {
        out = s.read;
        return;
      }
      sequence = s.sequence;
    }
    if (auto* cb = QGuiApplication::clipboard()) out = win::xfer::FromMime(cb->mimeData());
    // Kept under the number seen before the read: a change noticed while the owner was
    // being asked (the toolkit handles the display's events meanwhile) reads anew next time.
    std::lock_guard<std::mutex> lock(g_mu);
    State().read = out;
    State().readAt = sequence;
  });
  return out;
}

void WriteDesktop(const std::vector<FormatData>& formats) {
  OnGui([&] {
    EnsureConnected();
    if (auto* cb = QGuiApplication::clipboard()) {
      QMimeData* mime = formats.empty() ? nullptr : win::xfer::ToMime(formats);
      {
        std::lock_guard<std::mutex> lock(g_mu);
        State().published = mime;
        State().readAt.reset();
      }
      if (mime == nullptr) cb->clear();
      else cb->setMimeData(mime);
    }
  });
}

bool OpenedByCaller(const ClipState& s) { return s.openThread != 0 && s.openThread == GetCurrentThreadId(); }

// What the clipboard holds for the caller now: its own unsaved data while it has it
// emptied, else the snapshot taken when it opened the clipboard, else the desktop's.
std::vector<FormatData> Current() {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto& s = State();
    if (OpenedByCaller(s)) return s.pending ? *s.pending : s.snapshot;
  }
  return ReadDesktop();
}

// What the clipboard offers: a picture (CF_DIB) is a bitmap too (CF_BITMAP), as the system
// converts one into the other.
std::vector<FormatData> Offered() {
  auto formats = Current();
  auto has = [&](UINT format) {
    return std::any_of(formats.begin(), formats.end(), [&](const FormatData& f) { return f.format == format; });
  };
  if (has(CF_DIB) && !has(CF_BITMAP)) formats.push_back({CF_BITMAP, {}});
  return formats;
}

// CF_BITMAP set: kept as the picture it shows (CF_DIB); the clipboard owns the bitmap.
HANDLE SetBitmap(ClipState& s, HBITMAP bitmap) {  // g_mu held
  const QImage image = win::xfer::ImageOfBitmap(bitmap);
  if (!OpenedByCaller(s) || !s.pending || image.isNull()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  FormatData f{CF_DIB, win::xfer::DibFromImage(image)};
  auto& v = *s.pending;
  auto it = std::find_if(v.begin(), v.end(), [](const FormatData& e) { return e.format == CF_DIB; });
  if (it != v.end()) *it = std::move(f);
  else v.push_back(std::move(f));
  if (std::find(s.bitmaps.begin(), s.bitmaps.end(), bitmap) == s.bitmaps.end()) s.bitmaps.push_back(bitmap);
  return bitmap;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  if (owner != nullptr && !IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto& s = State();
    if (s.openThread != 0 && s.openThread != GetCurrentThreadId()) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (s.openThread != 0) {  // opened again by the same thread: the window changes only
      s.openWindow = owner;
      return TRUE;
    }
    s.openThread = GetCurrentThreadId();
    s.openWindow = owner;
    s.pending.reset();
  }
  auto snap = ReadDesktop();
  std::lock_guard<std::mutex> lock(g_mu);
  State().snapshot = std::move(snap);
  return TRUE;
}

BOOL CloseClipboard() {
  std::optional<std::vector<FormatData>> publish;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto& s = State();
    if (!OpenedByCaller(s)) {
      SetLastError(ERROR_ACCESS_DENIED);  // "clipboard not open"
      return FALSE;
    }
    publish = std::move(s.pending);
    s.pending.reset();
    s.snapshot.clear();
    s.openThread = 0;
    s.openWindow = nullptr;
  }
  if (publish) WriteDesktop(*publish);
  return TRUE;
}

BOOL EmptyClipboard() {
  HWND previous = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto& s = State();
    if (!OpenedByCaller(s)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    previous = s.owner;
    s.pending.emplace();
    s.owner = s.openWindow;
    FreeHanded(s);
  }
  if (previous != nullptr && IsWindow(previous)) SendNotifyMessageW(previous, WM_DESTROYCLIPBOARD, 0, 0);
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto& s = State();
  if (format == CF_BITMAP) return SetBitmap(s, static_cast<HBITMAP>(data));
  const bool block = data != nullptr && GlobalLock(data) != nullptr;  // an empty block is data too
  if (block) GlobalUnlock(data);
  if (!OpenedByCaller(s) || !s.pending || format == 0 || !block) {
    // Not opened and emptied by the caller, or no data (delayed rendering is not offered).
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  FormatData f{format, win::GlobalBytes(data)};
  auto& v = *s.pending;
  auto it = std::find_if(v.begin(), v.end(), [&](const FormatData& e) { return e.format == format; });
  if (it != v.end()) *it = std::move(f);
  else v.push_back(std::move(f));
  // The clipboard owns the block now; it answers the caller's later reads until the next
  // change. A block set earlier for the format goes.
  for (auto h = s.handed.begin(); h != s.handed.end(); ++h) {
    if (h->first == format) {
      if (h->second != data) GlobalFree(h->second);
      s.handed.erase(h);
      break;
    }
  }
  s.handed.emplace_back(format, data);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto& s = State();
    if (!OpenedByCaller(s)) {
      SetLastError(ERROR_CLIPBOARD_NOT_OPEN_VALUE);
      return nullptr;
    }
    // Asked again before the clipboard changed: the same block, as the original answers.
    for (auto& [f, h] : s.handed)
      if (f == format) return h;
    if (format == CF_BITMAP && s.givenBitmap != nullptr) return s.givenBitmap;
  }
  auto formats = Current();
  if (format == CF_BITMAP) {  // a bitmap of the picture
    auto dib = std::find_if(formats.begin(), formats.end(), [](const FormatData& f) { return f.format == CF_DIB; });
    HBITMAP bitmap = dib != formats.end() ? win::xfer::BitmapOfImage(win::xfer::ImageFromDib(dib->bytes)) : nullptr;
    if (bitmap == nullptr) return nullptr;
    std::lock_guard<std::mutex> lock(g_mu);
    State().bitmaps.push_back(bitmap);
    State().givenBitmap = bitmap;
    return bitmap;
  }
  auto it = std::find_if(formats.begin(), formats.end(), [&](const FormatData& f) { return f.format == format; });
  if (it == formats.end()) return nullptr;
  HGLOBAL block = win::MakeGlobalBytes(it->bytes.data(), it->bytes.size());
  std::lock_guard<std::mutex> lock(g_mu);
  State().handed.emplace_back(format, block);
  return block;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  for (const auto& f : Offered())
    if (f.format == format) return TRUE;
  return FALSE;
}

int CountClipboardFormats() { return static_cast<int>(Offered().size()); }

UINT EnumClipboardFormats(UINT format) {
  {
    std::lock_guard<std::mutex> lock(g_mu);
    if (!OpenedByCaller(State())) {
      SetLastError(ERROR_ACCESS_DENIED);
      return 0;
    }
  }
  auto formats = Offered();
  if (format == 0) return formats.empty() ? 0 : formats.front().format;
  for (size_t i = 0; i + 1 < formats.size(); ++i)
    if (formats[i].format == format) return formats[i + 1].format;
  SetLastError(ERROR_SUCCESS);
  return 0;
}

HWND GetClipboardOwner() {
  std::lock_guard<std::mutex> lock(g_mu);
  HWND o = State().owner;
  return o != nullptr && IsWindow(o) ? o : nullptr;
}

HWND GetOpenClipboardWindow() {
  std::lock_guard<std::mutex> lock(g_mu);
  return State().openThread != 0 ? State().openWindow : nullptr;
}

DWORD GetClipboardSequenceNumber() {
  std::lock_guard<std::mutex> lock(g_mu);
  return State().sequence;
}

// ---- viewers and listeners --------------------------------------------------------------------

HWND SetClipboardViewer(HWND viewer) {
  if (!IsWindow(viewer)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  OnGui([] { EnsureConnected(); });
  HWND next;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    next = State().firstViewer;
    State().firstViewer = viewer;
  }
  // A new viewer shows the current data: sent before this call returns, so that a viewer
  // can tell this first notice (it is still joining) from later changes.
  SendMessageW(viewer, WM_DRAWCLIPBOARD, 0, 0);
  return next;
}

BOOL ChangeClipboardChain(HWND remove, HWND next) {
  HWND first;
  {
    std::lock_guard<std::mutex> lock(g_mu);
    auto& s = State();
    first = s.firstViewer;
    if (first == remove) s.firstViewer = next;
  }
  if (first != nullptr && first != remove && IsWindow(first))
    SendMessageW(first, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(remove), reinterpret_cast<LPARAM>(next));
  return TRUE;
}

HWND GetClipboardViewer() {
  std::lock_guard<std::mutex> lock(g_mu);
  return State().firstViewer;
}

BOOL AddClipboardFormatListener(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  OnGui([] { EnsureConnected(); });
  std::lock_guard<std::mutex> lock(g_mu);
  auto& l = State().listeners;
  if (std::find(l.begin(), l.end(), hwnd) == l.end()) l.push_back(hwnd);
  return TRUE;
}

BOOL RemoveClipboardFormatListener(HWND hwnd) {
  std::lock_guard<std::mutex> lock(g_mu);
  auto& l = State().listeners;
  auto it = std::find(l.begin(), l.end(), hwnd);
  if (it == l.end()) return FALSE;
  l.erase(it);
  return TRUE;
}

// ---- OLE clipboard ------------------------------------------------------------------------------

namespace {
IDataObject* g_oleClip = nullptr;  // the object last set, for OleIsCurrentClipboard (g_mu)
DWORD g_oleClipSequence = 0;
}  // namespace

HRESULT OleSetClipboard(IDataObject* data) {
  if (!OpenClipboard(nullptr)) return CLIPBRD_E_CANT_OPEN;
  EmptyClipboard();
  if (data != nullptr) {
    for (auto& f : win::xfer::FromDataObject(data)) {
      HGLOBAL block = win::MakeGlobalBytes(f.bytes.data(), f.bytes.size());
      if (SetClipboardData(f.format, block) == nullptr) GlobalFree(block);
    }
  }
  CloseClipboard();
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_oleClip != nullptr) g_oleClip->Release();
  g_oleClip = data;
  if (data != nullptr) data->AddRef();
  g_oleClipSequence = State().sequence;
  return S_OK;
}

HRESULT OleGetClipboard(IDataObject** data) {
  if (data == nullptr) return E_INVALIDARG;
  *data = win::xfer::DataObjectOf(Current());
  return S_OK;
}

HRESULT OleFlushClipboard() {
  std::lock_guard<std::mutex> lock(g_mu);
  if (g_oleClip != nullptr) g_oleClip->Release();  // the data are on the desktop already
  g_oleClip = nullptr;
  return S_OK;
}

HRESULT OleIsCurrentClipboard(IDataObject* data) {
  std::lock_guard<std::mutex> lock(g_mu);
  return data != nullptr && data == g_oleClip && g_oleClipSequence == State().sequence ? S_OK : S_FALSE;
}
