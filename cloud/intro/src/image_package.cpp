// Pictures from the compound image package (or, without a package, from the folders).
#include "intro/image_package.h"

#include <memory>
#include <vector>

#include "intro/paths.h"
#include "win/file.h"
#include "win/storage.h"

namespace intro {

using win::StgPtr;

namespace {

constexpr DWORD kMode = STGM_READ | STGM_SHARE_EXCLUSIVE;
// No picture of the tour comes near this; a larger stream is not decoded.
constexpr ULONGLONG kMaxPictureBytes = 64ull * 1024 * 1024;

bool FileExists(const std::wstring& path) {
  const DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A premultiplied copy that keeps nothing of the source.
Gdiplus::Bitmap* CopyPremultiplied(std::unique_ptr<Gdiplus::Bitmap> decoded) {
  if (!decoded || decoded->GetLastStatus() != Gdiplus::Ok || decoded->GetWidth() == 0) return nullptr;
  const INT w = static_cast<INT>(decoded->GetWidth()), h = static_cast<INT>(decoded->GetHeight());
  auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, Gdiplus::PixelFormat32bppPARGB);
  {
    Gdiplus::Graphics g(copy.get());
    if (g.DrawImage(decoded.get(), Gdiplus::Rect(0, 0, w, h), 0, 0, w, h, Gdiplus::UnitPixel) != Gdiplus::Ok)
      return nullptr;
  }
  return copy.release();
}

// The package picture as a 32-bit bitmap; a transparent background keeps its alpha.
HBITMAP DecodePackagePicture(const std::wstring& path) {
  std::unique_ptr<Gdiplus::Bitmap> picture(LoadImagePackage(ImagePackagePath(), path));
  HBITMAP bitmap = nullptr;
  if (!picture || picture->GetHBITMAP(Gdiplus::Color(0, 0, 0, 0), &bitmap) != Gdiplus::Ok) return nullptr;
  return bitmap;
}

}  // namespace

void UsePackagePictures() {
  setup::SetMyBitmapDecoder([](const MyBitmapSource& source) -> HBITMAP {
    return source.path.empty() ? nullptr : DecodePackagePicture(source.path);
  });
}

Gdiplus::Bitmap* LoadImagePackage(const std::wstring& packagePath, const std::wstring& imagePath) {
  if (!FileExists(packagePath)) {
    if (!imagePath.empty() && imagePath[0] == L'/' && FileExists(imagePath))
      return CopyPremultiplied(std::unique_ptr<Gdiplus::Bitmap>(Gdiplus::Bitmap::FromFile(imagePath.c_str())));
    return nullptr;
  }
  // The path below the package's folder names the storages and the stream.
  const size_t slash = packagePath.find_last_of(L'/');
  const size_t prefix = slash == std::wstring::npos ? 0 : slash + 1;
  if (imagePath.size() <= prefix || imagePath.compare(0, prefix, packagePath, 0, prefix) != 0) return nullptr;
  std::vector<std::wstring> segments;
  size_t start = prefix;
  for (;;) {
    const size_t sep = imagePath.find(L'/', start);
    segments.push_back(imagePath.substr(start, sep == std::wstring::npos ? std::wstring::npos : sep - start));
    if (sep == std::wstring::npos) break;
    start = sep + 1;
  }
  StgPtr<IStorage> storage;
  if (FAILED(StgOpenStorage(packagePath.c_str(), nullptr, kMode, nullptr, 0, storage.put()))) return nullptr;
  for (size_t i = 0; i + 1 < segments.size(); ++i) {
    if (segments[i].empty()) return nullptr;
    StgPtr<IStorage> sub;
    if (FAILED(storage->OpenStorage(segments[i].c_str(), nullptr, kMode, nullptr, 0, sub.put()))) return nullptr;
    storage = sub;
  }
  StgPtr<IStream> stream;
  if (segments.back().empty() ||
      FAILED(storage->OpenStream(segments.back().c_str(), nullptr, kMode, 0, stream.put())))
    return nullptr;
  STATSTG stat;
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)) || stat.cbSize.QuadPart > kMaxPictureBytes) return nullptr;
  std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  ULONG read = 0;
  if (FAILED(stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read)) || read != bytes.size())
    return nullptr;
  return CopyPremultiplied(std::unique_ptr<Gdiplus::Bitmap>(Gdiplus::Bitmap::FromBytes(bytes.data(), bytes.size())));
}

}  // namespace intro
