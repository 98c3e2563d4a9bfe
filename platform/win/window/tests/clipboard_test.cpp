// Clipboard: formats round trip through the desktop's clipboard, other programs see text
// and file URIs, malformed file lists from outside are refused, viewers hear of changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <thread>

#include "win/clipboard.h"
#include "test_app.h"
#include "win/window.h"

namespace {

using win::test::EnsureApp;

using win::test::Pump;

// Clipboard notices in the order they came. Every window of ViewerProc writes here, so a count is
// the sum over all of them, and a test clears it before the change it wants to measure.
std::vector<UINT> g_seen;
LRESULT ViewerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_DRAWCLIPBOARD || m == WM_CLIPBOARDUPDATE || m == WM_CHANGECBCHAIN) g_seen.push_back(m);
  return DefWindowProcW(h, m, w, l);
}

HWND MakeWindow() {
  // The static initializer runs once, so later calls skip a registration that would fail for the
  // taken name. The window is never shown; it only has to own the clipboard or receive its
  // notices.
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = ViewerProc;
    wc.lpszClassName = L"ClipViewer";
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
  return CreateWindowExW(0, L"ClipViewer", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

// Opens and closes the clipboard itself, so call it only while this thread does not have it open:
// the close here would end the caller's opening too. The text is copied out before the close
// because the handle belongs to the clipboard.
std::wstring ReadText(UINT format = CF_UNICODETEXT) {
  EXPECT_TRUE(OpenClipboard(nullptr));
  std::wstring out = win::GlobalText(GetClipboardData(format));
  CloseClipboard();
  return out;
}

class ClipboardTest : public ::testing::Test {
 protected:
  // The desktop's clipboard outlives a single test, so each one starts by clearing what the last
  // left. The application object must exist before QGuiApplication::clipboard() is used.
  void SetUp() override {
    EnsureApp();
    QGuiApplication::clipboard()->clear();
    Pump();
  }
};

}  // namespace

TEST_F(ClipboardTest, EveryFormatSetInOneOpeningReachesTheNextReader) {
  const UINT own = RegisterClipboardFormatW(L"Suite Private Items");
  const std::vector<std::wstring> files{L"/tmp/one.txt", L"/tmp/два.jpg"};
  // Zeros inside and 0xFF at the end show that the record travels by its length: read as text it
  // would stop after the first byte.
  const BYTE record[] = {1, 0, 2, 0, 0xFF};
  HWND owner = MakeWindow();
  // EmptyClipboard gives ownership to the window named in OpenClipboard, which the
  // GetClipboardOwner check below relies on.
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  // A successful SetClipboardData hands the memory over to the clipboard, so nothing set here is
  // freed by the test.
  EXPECT_NE(SetClipboardData(CF_UNICODETEXT, win::MakeGlobalText(L"价格 12.50")), nullptr);
  EXPECT_NE(SetClipboardData(CF_HDROP, win::MakeDropFiles(files)), nullptr);
  EXPECT_NE(SetClipboardData(own, win::MakeGlobalBytes(record, sizeof record)), nullptr);
  EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr);  // no delayed rendering
  ASSERT_TRUE(CloseClipboard());
  Pump();
  EXPECT_EQ(GetClipboardOwner(), owner);

  // Other programs see plain text and file URIs ...
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), QString::fromStdWString(L"价格 12.50"));
  ASSERT_EQ(mime->urls().size(), 2);
  EXPECT_EQ(mime->urls()[1], QUrl::fromLocalFile(QString::fromStdWString(files[1])));
  // ... and our programs find the registered format by its name, whatever its number.
  bool byName = false;
  for (const QString& f : mime->formats()) byName |= f.startsWith("application/x-suite-clipformat-name-");
  EXPECT_TRUE(byName);

  EXPECT_EQ(ReadText(), L"价格 12.50");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));  // narrow text comes with wide text
  EXPECT_EQ(win::DropFilePaths(GetClipboardData(CF_HDROP)), files);
  EXPECT_EQ(win::GlobalBytes(GetClipboardData(own)), std::vector<BYTE>(record, record + sizeof record));
  std::vector<UINT> listed;
  // Zero asks for the first format, each later call for the one after `f`, and zero comes back at
  // the end. The clipboard must stay open during the walk.
  for (UINT f = EnumClipboardFormats(0); f != 0; f = EnumClipboardFormats(f)) listed.push_back(f);
  EXPECT_EQ(listed.size(), static_cast<size_t>(CountClipboardFormats()));
  EXPECT_NE(std::find(listed.begin(), listed.end(), own), listed.end());
  CloseClipboard();
  DestroyWindow(owner);
}

TEST_F(ClipboardTest, TextAndFileUrisFromOtherProgramsBecomeTextAndFileLists) {
  auto* mime = new QMimeData();
  mime->setUrls({QUrl::fromLocalFile("/srv/a b.pdf"), QUrl("https://example.invalid/x"), QUrl::fromLocalFile("/srv/c")});
  mime->setText("two files");
  // The clipboard takes ownership of `mime`, so the test does not delete it.
  QGuiApplication::clipboard()->setMimeData(mime);
  Pump();
  // The content came through Qt and not from a window that opened the clipboard, so there is no
  // owner window to name.
  EXPECT_EQ(GetClipboardOwner(), nullptr);
  EXPECT_EQ(ReadText(), L"two files");
  ASSERT_TRUE(OpenClipboard(nullptr));
  HDROP drop = GetClipboardData(CF_HDROP);
  // The index 0xFFFFFFFF asks for the number of files instead of a name. Three URLs went in and
  // one is https, which leaves 2.
  EXPECT_EQ(DragQueryFileW(drop, 0xFFFFFFFFu, nullptr, 0), 2u);  // the web address is not a file
  wchar_t name[64];
  DragQueryFileW(drop, 0, name, 64);
  EXPECT_STREQ(name, L"/srv/a b.pdf");
  CloseClipboard();
}

TEST_F(ClipboardTest, CutAndCopyOfFilesAreToldApartWithFileManagers) {
  // A cut in a file manager reads as files with "Preferred DropEffect" MOVE.
  auto* mime = new QMimeData();
  mime->setUrls({QUrl::fromLocalFile("/srv/moved.txt")});
  // The first line of this type names the operation and the lines after it are the file URIs, so
  // "cut" is what must turn into a move.
  mime->setData("x-special/gnome-copied-files", "cut\nfile:///srv/moved.txt");
  QGuiApplication::clipboard()->setMimeData(mime);
  Pump();
  const UINT pref = RegisterClipboardFormatW(L"Preferred DropEffect");
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The effect is a DWORD with its low byte first: DROPEFFECT_MOVE is 2, so the record reads 2, 0,
  // 0, 0.
  EXPECT_EQ(win::GlobalBytes(GetClipboardData(pref)), (std::vector<BYTE>{DROPEFFECT_MOVE, 0, 0, 0}));
  EXPECT_EQ(win::DropFilePaths(GetClipboardData(CF_HDROP)), std::vector<std::wstring>{L"/srv/moved.txt"});

  // Our cut reaches file managers as a cut.
  EmptyClipboard();
  const BYTE move[] = {DROPEFFECT_MOVE, 0, 0, 0};
  SetClipboardData(CF_HDROP, win::MakeDropFiles({L"/srv/a b"}));
  SetClipboardData(pref, win::MakeGlobalBytes(move, sizeof move));
  CloseClipboard();
  Pump();
  // The result joins both records: the effect gives the word "cut" and the file list gives the
  // URI, where the space in the path becomes %20.
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("x-special/gnome-copied-files"),
            QByteArray("cut\nfile:///srv/a%20b"));
}

TEST_F(ClipboardTest, AMalformedFileListFromAnotherProcessIsNotOffered) {
  // A header whose list starts past the record's end.
  QByteArray bad(20, '\0');
  // The 20 bytes are just a DROPFILES header. Byte 0 is the low byte of the offset to the list, so
  // the list would start at 200 in a record of 20; byte 16 marks the names as wide.
  bad[0] = static_cast<char>(200);
  bad[16] = 1;
  auto* mime = new QMimeData();
  // The number at the end of the type is the value of CF_HDROP, the format asked for below.
  mime->setData(QStringLiteral("application/x-suite-clipformat-15"), bad);
  QGuiApplication::clipboard()->setMimeData(mime);
  Pump();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_HDROP));
  EXPECT_EQ(GetClipboardData(CF_HDROP), nullptr);
  CloseClipboard();
}

TEST_F(ClipboardTest, OnlyOneThreadHasItOpenAndViewersHearOfChanges) {
  HWND viewer = MakeWindow();
  HWND listener = MakeWindow();
  g_seen.clear();
  // The return value is the next viewer in the chain; null means this window is the only one.
  EXPECT_EQ(SetClipboardViewer(viewer), nullptr);
  ASSERT_TRUE(AddClipboardFormatListener(listener));
  Pump();
  EXPECT_EQ(g_seen, std::vector<UINT>{WM_DRAWCLIPBOARD});  // a new viewer draws at once

  ASSERT_TRUE(OpenClipboard(viewer));
  bool otherOpened = true;
  // The opening is tried on a second thread because the first already holds the clipboard.
  // `otherOpened` starts true, so only a refused call can make it false, and the join comes before
  // it is read.
  std::thread([&] { otherOpened = OpenClipboard(nullptr) != FALSE; }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_EQ(GetOpenClipboardWindow(), viewer);
  const DWORD before = GetClipboardSequenceNumber();
  // Drops the notice from joining the chain, so the counts below cover this one opening only.
  g_seen.clear();
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, win::MakeGlobalText(L"x"));
  CloseClipboard();
  Pump();
  EXPECT_GT(GetClipboardSequenceNumber(), before);
  // Emptying and setting are two changes in one opening, yet each kind of notice comes once:
  // WM_DRAWCLIPBOARD for the viewer, WM_CLIPBOARDUPDATE for the listener.
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), WM_DRAWCLIPBOARD), 1);
  EXPECT_EQ(std::count(g_seen.begin(), g_seen.end(), WM_CLIPBOARDUPDATE), 1);
  EXPECT_FALSE(CloseClipboard());  // not open any more

  // Both windows leave the chain and the listener list before they are destroyed; the null viewer
  // afterwards shows that the chain is empty again.
  ChangeClipboardChain(viewer, nullptr);
  RemoveClipboardFormatListener(listener);
  EXPECT_EQ(GetClipboardViewer(), nullptr);
  DestroyWindow(viewer);
  DestroyWindow(listener);
}

TEST_F(ClipboardTest, TheOleClipboardTakesAndGivesDataObjects) {
  IDataObject* data = win::NewDataObject();
  FORMATETC fe{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM m{};
  m.tymed = TYMED_HGLOBAL;
  m.hGlobal = win::MakeDropFiles({L"/data/report.xlsx"});
  // TRUE passes the medium to the data object, which frees it later, so `m` is not released here.
  ASSERT_EQ(data->SetData(&fe, &m, TRUE), S_OK);
  ASSERT_EQ(OleSetClipboard(data), S_OK);
  Pump();
  EXPECT_EQ(OleIsCurrentClipboard(data), S_OK);

  IDataObject* back = nullptr;
  ASSERT_EQ(OleGetClipboard(&back), S_OK);
  STGMEDIUM got{};
  ASSERT_EQ(back->GetData(&fe, &got), S_OK);
  EXPECT_EQ(win::DropFilePaths(got.hGlobal), std::vector<std::wstring>{L"/data/report.xlsx"});
  // GetData gives the medium to the caller, so `got` has to be released, and only after its paths
  // were read.
  ReleaseStgMedium(&got);
  FORMATETC text{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // Only a file list was set, so text is refused and not made up from the paths.
  EXPECT_EQ(back->QueryGetData(&text), DV_E_FORMATETC);
  back->Release();

  QGuiApplication::clipboard()->setText("moved on");
  Pump();
  // The test still holds its own reference to `data`, so it can be compared after other content
  // has replaced it.
  EXPECT_EQ(OleIsCurrentClipboard(data), S_FALSE);
  OleFlushClipboard();
  data->Release();
}

// A picture or markup record our program cannot read goes to our other programs unchanged but
// is not offered to others as image/png or text/html (nor read past its end).
TEST_F(ClipboardTest, BrokenPicturesAndMarkupStayOursOnly) {
  const UINT html = RegisterClipboardFormatW(L"HTML Format");
  // The pixel bytes are counted apart from the width and height, so a header can promise more than
  // the record holds: 64 by 64 at 32 bits needs 16384 bytes, and the first case has 100.
  auto dib = [](LONG width, LONG height, WORD bits, size_t pixelBytes) {
    std::vector<BYTE> out(sizeof(BITMAPINFOHEADER) + pixelBytes, 0x7F);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    std::memcpy(out.data(), &h, sizeof h);
    return out;
  };
  // No zero is added at the end, so a reader has to stop at the record's size.
  auto text = [](const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); };
  // Each record breaks one rule. The wide one needs 0x40000000 * 4 bytes a row, which is 2^32 and
  // wraps to 0 in 32 bits. The markup offsets count bytes from the record's start, so an end of
  // 9999 lies far outside it, and a range from 90 to 80 runs backwards.
  const struct {
    const char* what;
    UINT format;
    std::vector<BYTE> bytes;
    const char* publicType;
  } cases[] = {
      {"rows missing", CF_DIB, dib(64, 64, 32, 100), "image/png"},
      {"a width past any screen", CF_DIB, dib(0x40000000, 1, 32, 16), "image/png"},
      {"no height", CF_DIB, dib(4, 0, 32, 64), "image/png"},
      {"a header only", CF_DIB, std::vector<BYTE>(12, 0), "image/png"},
      {"fragment past the end", html, text("Version:0.9\r\nStartFragment:0000000040\r\nEndFragment:0000009999\r\n<b>x</b>"),
       "text/html"},
      {"no offsets", html, text("<b>only markup</b>"), "text/html"},
      {"end before start", html, text("Version:0.9\r\nStartHTML:0000000090\r\nEndHTML:0000000080\r\n<b>x</b>"), "text/html"},
  };
  HWND owner = MakeWindow();
  for (const auto& c : cases) {
    ASSERT_TRUE(OpenClipboard(owner));
    ASSERT_TRUE(EmptyClipboard());
    ASSERT_NE(SetClipboardData(c.format, win::MakeGlobalBytes(c.bytes.data(), c.bytes.size())), nullptr) << c.what;
    ASSERT_TRUE(CloseClipboard());
    Pump();
    // Fetched anew for each case, as the pointer is not to be kept across a change of the
    // clipboard.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_FALSE(mime->hasFormat(c.publicType)) << c.what;
    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_EQ(win::GlobalBytes(GetClipboardData(c.format)), c.bytes) << c.what << ": ours get it as it was";
    CloseClipboard();
  }
  DestroyWindow(owner);
}

// A picture another program copies reads as a DIB of its size, whatever its kind; a record of
// our own programs keeps exactly the formats its program set (its public picture types make
// no further formats, even one registered here).
TEST_F(ClipboardTest, PicturesOfEveryKindReadAsDibsAndOurRecordsKeepTheirOwnFormats) {
  // Width and height differ, so swapped sides would show. Only the size is compared later, since
  // JPEG does not keep colours exactly.
  QImage picture(5, 3, QImage::Format_RGB32);
  picture.fill(qRgb(200, 30, 40));
  auto encoded = [&](const char* kind) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, kind);
    return bytes;
  };
  const struct {
    const char* type;
    QByteArray bytes;
  } kinds[] = {{"image/bmp", encoded("BMP")}, {"image/jpeg", encoded("JPEG")}, {"image/x-portable-pixmap", encoded("PPM")}};
  for (const auto& k : kinds) {
    auto* mime = new QMimeData();
    mime->setData(k.type, k.bytes);
    QGuiApplication::clipboard()->setMimeData(mime);
    Pump();
    ASSERT_TRUE(OpenClipboard(nullptr));
    const std::vector<BYTE> dib = win::GlobalBytes(GetClipboardData(CF_DIB));
    BITMAPINFOHEADER h{};
    // Checked before the copy, so a missing or short record ends the test and is not read past its
    // end.
    ASSERT_GE(dib.size(), sizeof h) << k.type;
    std::memcpy(&h, dib.data(), sizeof h);
    EXPECT_EQ(h.biWidth, 5) << k.type;
    EXPECT_EQ(h.biHeight, 3) << k.type;
    // At 32 bits a row takes 5 * 4 = 20 bytes and needs no padding, so three rows are 60 bytes
    // after the 40 of the header.
    EXPECT_EQ(dib.size(), sizeof h + 5 * 3 * 4) << k.type;
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP)) << k.type;
    CloseClipboard();
  }

  // Registered here so that the format has a number in this process; the check below then shows
  // that the public image/png does not turn into it.
  const UINT png = RegisterClipboardFormatW(L"PNG");
  std::vector<BYTE> header(sizeof(BITMAPINFOHEADER) + 4, 0);  // one black pixel
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = 1;
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 32;
  std::memcpy(header.data(), &h, sizeof h);
  HWND owner = MakeWindow();
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(CF_DIB, win::MakeGlobalBytes(header.data(), header.size())), nullptr);
  ASSERT_TRUE(CloseClipboard());
  Pump();
  EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat("image/png")) << "others get the picture";
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(IsClipboardFormatAvailable(png)) << "not set by our program";
  // The reader gets the very bytes that were set, 40 of header and 4 of pixel, not a picture
  // converted to PNG and back.
  EXPECT_EQ(win::GlobalBytes(GetClipboardData(CF_DIB)), header);
  CloseClipboard();
  DestroyWindow(owner);
}
