// The clipboard with another X client on a real display: what our program copies reaches it
// as the standard types (a picture as image/png, "HTML Format" as text/html, text as
// UTF8_STRING and text/plain;charset=utf-8, a registered format under its MIME type), and
// what it copies (a PNG picture, UTF-16 markup as browsers write it, UTF-8 text, RTF) reads
// here as CF_DIB and CF_BITMAP, "HTML Format", CF_UNICODETEXT and the registered format. The
// test starts a private Xvfb (skipped when there is none) and needs a process of its own: it
// runs only where no Qt application exists yet, which is so when CTest runs it alone.
#include <gtest/gtest.h>
#include <poll.h>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "win/clipboard.h"
#include "win/gdi.h"
#include "win/testing/wait.h"
#include "win/window.h"
#include "xkeys/testing/display.h"

#include <xcb/xcb.h>

namespace {

// Runs Qt's events (the selection requests our program answers) until `done` holds, a minute
// at most.
bool PumpUntil(const std::function<bool()>& done) {
  return win::testing::PumpUntil(done, std::chrono::seconds(60),
                                 [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 20); });
}

// The same until the future is ready.
template <class T>
bool PumpUntil(std::future<T>& done) {
  return PumpUntil([&] { return done.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; });
}

// The other program: a plain X client with a window of its own.
class OtherClient {
 public:
  explicit OtherClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
    if (xcb_connection_has_error(c_) != 0) return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &events);
    clipboard_ = Atom("CLIPBOARD");
    targets_ = Atom("TARGETS");
    property_ = Atom("SUITE_TEST_SELECTION");
    xcb_flush(c_);
  }
  ~OtherClient() { xcb_disconnect(c_); }
  bool ok() const { return xcb_connection_has_error(c_) == 0 && window_ != 0; }

  xcb_atom_t Atom(const std::string& name) {
    auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    free(reply);
    return atom;
  }
  std::string NameOf(xcb_atom_t atom) {
    auto* reply = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, atom), nullptr);
    std::string name = reply != nullptr ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : "";
    free(reply);
    return name;
  }

  // The clipboard's content as `target`; nullopt when the owner refuses it.
  std::optional<std::string> Read(const std::string& target) {
    xcb_convert_selection(c_, window_, clipboard_, Atom(target), property_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
      const bool notify = (e->response_type & 0x7F) == XCB_SELECTION_NOTIFY;
      const xcb_atom_t got = notify ? reinterpret_cast<xcb_selection_notify_event_t*>(e)->property : 0;
      free(e);
      if (!notify) continue;
      if (got == XCB_ATOM_NONE) return std::nullopt;
      auto* reply = xcb_get_property_reply(
          c_, xcb_get_property(c_, 1, window_, property_, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 24), nullptr);
      if (reply == nullptr) return std::nullopt;
      const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
      // The length is in bytes already, whatever the property's format.
      std::string value(bytes, static_cast<size_t>(xcb_get_property_value_length(reply)));
      free(reply);
      return value;
    }
    return std::nullopt;
  }

  // How often the owner was asked for `type`'s bytes while it served.
  int Asked(const std::string& type) {
    const xcb_atom_t atom = Atom(type);
    std::lock_guard<std::mutex> hold(askedMu_);
    return asked_[atom];
  }

  std::vector<std::string> Targets() {
    std::vector<std::string> names;
    const std::optional<std::string> list = Read("TARGETS");
    if (!list) return names;
    for (size_t at = 0; at + 4 <= list->size(); at += 4) {
      xcb_atom_t atom = 0;
      std::memcpy(&atom, list->data() + at, 4);
      names.push_back(NameOf(atom));
    }
    return names;
  }

  // Takes the clipboard with these contents and serves them until `stop`.
  void Own(const std::map<std::string, std::string>& contents, std::atomic<bool>& stop, std::promise<void>& owned) {
    std::map<xcb_atom_t, std::string> byAtom;
    for (const auto& [type, bytes] : contents) byAtom[Atom(type)] = bytes;
    xcb_set_selection_owner(c_, window_, clipboard_, XCB_CURRENT_TIME);
    xcb_flush(c_);
    owned.set_value();
    pollfd ready{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (!stop && xcb_connection_has_error(c_) == 0) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        if ((e->response_type & 0x7F) == XCB_SELECTION_REQUEST)
          Answer(*reinterpret_cast<xcb_selection_request_event_t*>(e), byAtom);
        free(e);
      }
      poll(&ready, 1, 50);  // woken by the display's next event; `stop` looked at between
    }
  }

 private:
  void Answer(const xcb_selection_request_event_t& request, const std::map<xcb_atom_t, std::string>& byAtom) {
    xcb_atom_t property = request.property != XCB_ATOM_NONE ? request.property : request.target;
    if (request.target == targets_) {
      std::vector<xcb_atom_t> atoms{targets_};
      for (const auto& entry : byAtom) atoms.push_back(entry.first);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                          static_cast<uint32_t>(atoms.size()), atoms.data());
    } else if (auto it = byAtom.find(request.target); it != byAtom.end()) {
      {
        std::lock_guard<std::mutex> hold(askedMu_);
        ++asked_[request.target];
      }
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request.requestor, property, request.target, 8,
                          static_cast<uint32_t>(it->second.size()), it->second.data());
    } else {
      property = XCB_ATOM_NONE;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    notify.property = property;
    xcb_send_event(c_, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c_);
  }

  xcb_connection_t* c_;
  std::mutex askedMu_;
  std::map<xcb_atom_t, int> asked_;
  xcb_window_t window_ = 0;
  xcb_atom_t clipboard_ = 0, targets_ = 0, property_ = 0;
};

// The other program owning the clipboard on a thread of its own until the object goes.
class Serving {
 public:
  Serving(OtherClient& other, std::map<std::string, std::string> contents) {
    std::promise<void> owned;
    auto ownedFuture = owned.get_future();
    thread_ = std::thread([this, &other, contents = std::move(contents), owned = std::move(owned)]() mutable {
      other.Own(contents, stop_, owned);
    });
    ownedFuture.wait();
  }
  ~Serving() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A 3 x 2 picture of six colours, opaque.
QImage SixColours() {
  QImage image(3, 2, QImage::Format_RGB32);
  const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(255, 255, 255)};
  for (int i = 0; i < 6; ++i) image.setPixel(i % 3, i / 3, colours[i]);
  return image;
}

std::vector<QRgb> PixelsOf(const QImage& image) {
  std::vector<QRgb> out;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) out.push_back(image.pixel(x, y) | 0xFF000000u);
  return out;
}

// A packed DIB of the picture: 24-bit rows, bottom-up, each padded to four bytes.
std::vector<BYTE> Dib24(const QImage& image) {
  const int stride = (image.width() * 3 + 3) & ~3;
  std::vector<BYTE> dib(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride * image.height()), 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = image.width();
  h.biHeight = image.height();
  h.biPlanes = 1;
  h.biBitCount = 24;
  std::memcpy(dib.data(), &h, sizeof h);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      BYTE* p = dib.data() + sizeof h + static_cast<size_t>((image.height() - 1 - y) * stride + x * 3);
      const QRgb c = image.pixel(x, y);
      p[0] = static_cast<BYTE>(qBlue(c));
      p[1] = static_cast<BYTE>(qGreen(c));
      p[2] = static_cast<BYTE>(qRed(c));
    }
  return dib;
}

// The pixels of a packed 32-bit or 24-bit DIB, top row first.
std::vector<QRgb> DibPixels(const std::vector<BYTE>& dib, int* width, int* height) {
  BITMAPINFOHEADER h{};
  if (dib.size() < sizeof h) return {};
  std::memcpy(&h, dib.data(), sizeof h);
  *width = h.biWidth;
  *height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  const int bytes = h.biBitCount / 8, stride = (h.biWidth * bytes + 3) & ~3;
  std::vector<QRgb> out;
  for (int y = 0; y < *height; ++y)
    for (int x = 0; x < *width; ++x) {
      const size_t row = static_cast<size_t>(h.biHeight > 0 ? *height - 1 - y : y);
      const size_t at = h.biSize + row * static_cast<size_t>(stride) + static_cast<size_t>(x * bytes);
      if (at + 3 > dib.size()) return {};
      out.push_back(qRgb(dib[at + 2], dib[at + 1], dib[at]) | 0xFF000000u);
    }
  return out;
}

// The markup between an "HTML Format" record's StartFragment and EndFragment.
std::string FragmentOf(const std::string& record) {
  auto number = [&](const std::string& key) {
    const size_t at = record.find(key + ":");
    return at == std::string::npos ? -1L : std::strtol(record.c_str() + at + key.size() + 1, nullptr, 10);
  };
  const long from = number("StartFragment"), to = number("EndFragment");
  if (from < 0 || to < from || static_cast<size_t>(to) > record.size()) return {};
  return record.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

HGLOBAL Block(const std::vector<BYTE>& bytes) { return win::MakeGlobalBytes(bytes.data(), bytes.size()); }
HGLOBAL Block(const std::string& bytes) { return win::MakeGlobalBytes(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size()); }

std::string BytesOf(HGLOBAL block) {
  const std::vector<BYTE> bytes = win::GlobalBytes(block);
  std::string text(bytes.begin(), bytes.end());
  return text.substr(0, text.find('\0'));
}

QByteArray PngOf(const QImage& picture) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  if (!picture.save(&buffer, "PNG")) png.clear();
  return png;
}

// A hidden window of our program to own and open the clipboard with.
HWND OwnerWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"ClipboardX11";
  RegisterClassW(&wc);
  return CreateWindowExW(0, L"ClipboardX11", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST(ClipboardOnX11, OtherProgramsExchangePicturesMarkupTextAndRegisteredFormatsWithOurs) {
  std::string why;
  const std::string display = xkeys::testing::XApplication(&why);
  if (display.empty()) GTEST_SKIP() << why;
  OtherClient other(display);
  ASSERT_TRUE(other.ok());

  const UINT html = RegisterClipboardFormatW(L"HTML Format");
  const UINT rtf = RegisterClipboardFormatW(L"Rich Text Format");
  const UINT json = RegisterClipboardFormatW(L"application/x-suite-order+json");
  const UINT own = RegisterClipboardFormatW(L"Suite Private Rows");
  const QImage picture = SixColours();
  HWND owner = OwnerWindow();
  ASSERT_NE(owner, nullptr);

  // Ours to the other program.
  const std::string markup = "<b>粗体</b> &amp; <a href=\"x?a=1&amp;b=2\">链接</a>";
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, win::MakeGlobalText(L"价格 12.50")), nullptr);
  ASSERT_NE(SetClipboardData(CF_DIB, Block(Dib24(picture))), nullptr);
  std::vector<BYTE> record = [&] {
    // As Windows programs write it: offsets counted in bytes from the record's start.
    const std::string before = "<html><body><!--StartFragment-->", after = "<!--EndFragment--></body></html>";
    std::string head = "Version:0.9\r\nStartHTML:0000000000\r\nEndHTML:0000000000\r\nStartFragment:0000000000\r\nEndFragment:0000000000\r\n";
    const size_t startHtml = head.size(), startFragment = startHtml + before.size();
    const size_t endFragment = startFragment + markup.size(), endHtml = endFragment + after.size();
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, "Version:0.9\r\nStartHTML:%010zu\r\nEndHTML:%010zu\r\nStartFragment:%010zu\r\nEndFragment:%010zu\r\n",
                  startHtml, endHtml, startFragment, endFragment);
    const std::string all = numbers + before + markup + after;
    return std::vector<BYTE>(all.begin(), all.end());
  }();
  ASSERT_NE(SetClipboardData(html, Block(record)), nullptr);
  ASSERT_NE(SetClipboardData(rtf, Block(std::string("{\\rtf1 ours}"))), nullptr);
  ASSERT_NE(SetClipboardData(json, Block(std::string("{\"rows\":2}"))), nullptr);
  ASSERT_NE(SetClipboardData(own, Block(std::string("private"))), nullptr);
  ASSERT_TRUE(CloseClipboard());

  std::map<std::string, std::optional<std::string>> seen;
  std::vector<std::string> targets;
  auto reading = std::async(std::launch::async, [&] {
    targets = other.Targets();
    for (const char* type : {"UTF8_STRING", "text/plain;charset=utf-8", "image/png", "text/html", "text/rtf",
                             "application/x-suite-order+json"})
      seen[type] = other.Read(type);
  });
  ASSERT_TRUE(PumpUntil(reading));
  for (const char* type : {"UTF8_STRING", "text/plain;charset=utf-8", "image/png", "text/html", "text/rtf",
                           "application/x-suite-order+json"}) {
    EXPECT_NE(std::find(targets.begin(), targets.end(), type), targets.end()) << type << " is offered";
    ASSERT_TRUE(seen[type].has_value()) << type;
  }
  EXPECT_EQ(*seen["UTF8_STRING"], "价格 12.50");
  EXPECT_EQ(*seen["text/plain;charset=utf-8"], "价格 12.50");
  const QImage png = QImage::fromData(QByteArray::fromStdString(*seen["image/png"]), "PNG");
  ASSERT_FALSE(png.isNull());
  EXPECT_EQ(png.size(), picture.size());
  EXPECT_EQ(PixelsOf(png), PixelsOf(picture));
  EXPECT_NE(seen["text/html"]->find(markup), std::string::npos) << *seen["text/html"];
  EXPECT_EQ(seen["text/html"]->find("StartFragment:"), std::string::npos) << "the markup, not the record";
  EXPECT_EQ(*seen["text/rtf"], "{\\rtf1 ours}");
  EXPECT_EQ(*seen["application/x-suite-order+json"], "{\"rows\":2}");

  // The other program's to ours: a PNG picture, markup in UTF-16 with its byte-order mark (as
  // browsers give it), UTF-8 text and RTF.
  const QByteArray theirPng = PngOf(picture);
  ASSERT_FALSE(theirPng.isEmpty());
  const std::u16string wideMarkup = u"<i>斜体</i> & 正文";
  std::string utf16{'\xFF', '\xFE'};
  for (char16_t c : wideMarkup) {
    utf16 += static_cast<char>(c & 0xFF);
    utf16 += static_cast<char>(c >> 8);
  }
  const DWORD before = GetClipboardSequenceNumber();
  std::atomic<bool> stop{false};
  std::promise<void> owned;
  auto ownedFuture = owned.get_future();
  std::thread serving;
  struct Ender {  // a failed assertion still ends the other program's serving
    std::atomic<bool>& stop;
    std::thread& serving;
    ~Ender() {
      stop = true;
      if (serving.joinable()) serving.join();
    }
  } ender{stop, serving};
  serving = std::thread([&] {
    other.Own({{"image/png", theirPng.toStdString()},
               {"text/html", utf16},
               {"UTF8_STRING", "来自别处"},
               {"text/rtf", "{\\rtf1 theirs}"}},
              stop, owned);
  });
  ASSERT_TRUE(PumpUntil(ownedFuture));
  // Our program hears of the change before it reads.
  PumpUntil([&] { return GetClipboardSequenceNumber() != before; });
  EXPECT_NE(GetClipboardSequenceNumber(), before);
  EXPECT_EQ(GetClipboardOwner(), nullptr);

  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_EQ(win::GlobalText(GetClipboardData(CF_UNICODETEXT)), L"来自别处");
  int width = 0, height = 0;
  const std::vector<BYTE> dib = win::GlobalBytes(GetClipboardData(CF_DIB));
  EXPECT_EQ(DibPixels(dib, &width, &height), PixelsOf(picture));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_BITMAP));
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  BITMAP bm{};
  ASSERT_NE(GetObjectW(bitmap, sizeof bm, &bm), 0);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bitmap) << "the same bitmap until the clipboard changes";
  const std::string htmlRecord = BytesOf(GetClipboardData(html));
  EXPECT_EQ(FragmentOf(htmlRecord), "<i>斜体</i> & 正文") << htmlRecord;
  EXPECT_EQ(BytesOf(GetClipboardData(rtf)), "{\\rtf1 theirs}");
  EXPECT_FALSE(IsClipboardFormatAvailable(json)) << "only what the other program offers";
  EXPECT_FALSE(IsClipboardFormatAvailable(own));
  CloseClipboard();

  // A bitmap we put there goes out as the picture it shows. (The other program goes on
  // serving until ours owns the clipboard again: opening it reads what it holds then.)
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = 2;
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP ours = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(ours, nullptr);
  const uint32_t two[] = {0xFF102030u, 0xFFF0E0D0u};  // BGRA in memory: opaque (16,32,48) and (240,224,208)
  std::memcpy(bits, two, sizeof two);
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_EQ(SetClipboardData(CF_BITMAP, ours), ours);
  ASSERT_TRUE(CloseClipboard());
  stop = true;  // the other program reads from here on, on its one connection
  serving.join();
  std::optional<std::string> bitmapPng;
  auto readingBitmap = std::async(std::launch::async, [&] { bitmapPng = other.Read("image/png"); });
  ASSERT_TRUE(PumpUntil(readingBitmap));
  ASSERT_TRUE(bitmapPng.has_value());
  const QImage shown = QImage::fromData(QByteArray::fromStdString(*bitmapPng), "PNG");
  EXPECT_EQ(PixelsOf(shown), (std::vector<QRgb>{qRgb(16, 32, 48), qRgb(240, 224, 208)}));
  DestroyWindow(owner);
}

// Another program's record is fetched from it and converted once per change, however often
// our program asks what the clipboard holds (paste buttons ask at every menu and selection),
// and a new owner's record is read anew.
TEST(ClipboardOnX11, AnotherProgramsRecordIsReadOncePerChange) {
  std::string why;
  const std::string display = xkeys::testing::XApplication(&why);
  if (display.empty()) GTEST_SKIP() << why;
  OtherClient other(display);
  ASSERT_TRUE(other.ok());
  const QByteArray png = PngOf(SixColours());
  ASSERT_FALSE(png.isEmpty());
  HWND owner = OwnerWindow();
  ASSERT_NE(owner, nullptr);
  // Emptied first: what a case run before this one left there is not what this one reads.
  ASSERT_TRUE(OpenClipboard(owner));
  ASSERT_TRUE(EmptyClipboard());
  ASSERT_TRUE(CloseClipboard());
  PumpUntil([] { return CountClipboardFormats() == 0; });
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));  // our program watches the clipboard from here on

  DWORD before = GetClipboardSequenceNumber();
  {
    Serving serving(other, {{"image/png", png.toStdString()}, {"UTF8_STRING", "第一"}});
    ASSERT_TRUE(PumpUntil([&] { return GetClipboardSequenceNumber() != before; }));
    for (int i = 0; i < 5; ++i) {
      EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
      EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
      EXPECT_GE(CountClipboardFormats(), 3);
    }
    ASSERT_TRUE(OpenClipboard(owner));
    EXPECT_EQ(win::GlobalText(GetClipboardData(CF_UNICODETEXT)), L"第一");
    int width = 0, height = 0;
    EXPECT_EQ(DibPixels(win::GlobalBytes(GetClipboardData(CF_DIB)), &width, &height), PixelsOf(SixColours()));
    CloseClipboard();
    EXPECT_EQ(other.Asked("image/png"), 1);
    EXPECT_EQ(other.Asked("UTF8_STRING"), 1);
  }

  before = GetClipboardSequenceNumber();
  Serving again(other, {{"UTF8_STRING", "第二"}});
  ASSERT_TRUE(PumpUntil([&] { return GetClipboardSequenceNumber() != before; }));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB)) << "the new owner's record, not the one read before";
  ASSERT_TRUE(OpenClipboard(owner));
  EXPECT_EQ(win::GlobalText(GetClipboardData(CF_UNICODETEXT)), L"第二");
  CloseClipboard();
  EXPECT_EQ(other.Asked("UTF8_STRING"), 2);
  DestroyWindow(owner);
}

}  // namespace
