#include "ui/skin_package.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <mutex>

#include "win/text.h"

namespace skin {

namespace {
std::mutex& SinkLock() {
  static std::mutex m;
  return m;
}
ReportSink& Sink() {
  static ReportSink sink;
  return sink;
}
}  // namespace

void SetReportSink(ReportSink sink) {
  std::lock_guard<std::mutex> lock(SinkLock());
  Sink() = std::move(sink);
}

void Report(const std::wstring& message) {
  ReportSink sink;
  {
    std::lock_guard<std::mutex> lock(SinkLock());
    sink = Sink();
  }
  if (sink) {
    sink(message);
    return;
  }
  std::fprintf(stderr, "skin: %s\n", win::WideToUtf8(message).c_str());
}

namespace {
void ReportBadNumber(const char* value, const char* attribute) {
  Report(L"not a number in \"" + win::Utf8ToWide(attribute ? attribute : "") + L"\": \"" +
         win::Utf8ToWide(value) + L"\"");
}
}  // namespace

int ParseSkinInt(const char* value, const char* attribute) {
  if (!value) return 0;
  int n = 0;
  if (std::sscanf(value, "%d", &n) != 1) {
    ReportBadNumber(value, attribute);
    return 0;
  }
  return n;
}

COLORREF ParseHexColor(const char* value, const char* attribute) {
  if (!value) return 0;
  const char* p = value;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  unsigned rgb = 0;
  int digits = 0;
  for (; digits < 6 && std::isxdigit(static_cast<unsigned char>(p[digits])); ++digits) {
    const char c = p[digits];
    rgb = rgb * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                        : (std::tolower(c) - 'a' + 10));
  }
  if (digits == 0) {
    ReportBadNumber(value, attribute);
    return 0;
  }
  return RGB(static_cast<BYTE>((rgb >> 16) & 0xFF), static_cast<BYTE>((rgb >> 8) & 0xFF), static_cast<BYTE>(rgb & 0xFF));
}

bool ParseSkinBool(const char* value) { return value && strcasecmp(value, "true") == 0; }

std::vector<std::wstring> SplitPackagePath(const std::wstring& path) {
  std::vector<std::wstring> parts;
  if (path.empty()) return parts;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find(L'\\', start);
    if (slash == std::wstring::npos) {
      if (start < path.size()) parts.push_back(path.substr(start));
      break;
    }
    parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

win::StgPtr<IStorage> OpenPackage(const std::wstring& packagePath) {
  win::StgPtr<IStorage> root;
  if (packagePath.empty()) return root;
  StgOpenStorage(packagePath.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put());
  return root;
}

win::StgPtr<IStorage> OpenStoragePath(IStorage* root, const std::vector<std::wstring>& parts, size_t count) {
  win::StgPtr<IStorage> current;
  if (!root) return current;
  root->AddRef();
  *current.put() = root;
  for (size_t i = 0; i < count && i < parts.size(); ++i) {
    win::StgPtr<IStorage> next;
    if (FAILED(current->OpenStorage(parts[i].c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0,
                                    next.put())))
      return {};
    current = next;
  }
  return current;
}

win::StgPtr<IStream> OpenStreamPath(const std::wstring& packagePath, const std::wstring& path) {
  const auto parts = SplitPackagePath(path);
  if (parts.empty()) return {};
  auto root = OpenPackage(packagePath);
  if (!root) return {};
  auto dir = OpenStoragePath(root.get(), parts, parts.size() - 1);
  if (!dir) return {};
  win::StgPtr<IStream> stream;
  if (FAILED(dir->OpenStream(parts.back().c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.put())))
    return {};
  return stream;
}

bool ReadWholeStream(IStream* stream, std::string& bytes) {
  bytes.clear();
  if (!stream) return false;
  LARGE_INTEGER zero{};
  ULARGE_INTEGER end{};
  if (FAILED(stream->Seek(zero, STREAM_SEEK_END, &end)) || FAILED(stream->Seek(zero, STREAM_SEEK_SET, nullptr)))
    return false;
  if (end.QuadPart > 0x7FFFFFFF) return false;
  bytes.resize(static_cast<size_t>(end.QuadPart));
  ULONG got = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got)) || got != bytes.size()) {
    bytes.clear();
    return false;
  }
  return true;
}

Gdiplus::Bitmap* ImageFromStream(IStream* stream) {
  std::string bytes;
  if (!ReadWholeStream(stream, bytes) || bytes.empty()) return nullptr;
  std::unique_ptr<Gdiplus::Bitmap> decoded(Gdiplus::Bitmap::FromBytes(bytes.data(), bytes.size()));
  if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok) return nullptr;
  if (decoded->GetPixelFormat() == Gdiplus::PixelFormat32bppPARGB) return decoded.release();
  const INT w = static_cast<INT>(decoded->GetWidth()), h = static_cast<INT>(decoded->GetHeight());
  auto converted = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
  if (converted->GetLastStatus() != Gdiplus::Ok) return nullptr;
  {
    Gdiplus::Graphics g(converted.get());
    g.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
    g.DrawImage(decoded.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel);
  }
  return converted->GetLastStatus() == Gdiplus::Ok ? converted.release() : nullptr;
}

}  // namespace skin
