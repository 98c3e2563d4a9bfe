// Picture files: extensions, folder walks, JPEG reduction and Exif orientation.
#include "photo/picture_files.h"

#include <libexif/exif-data.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/path_util.h"
#include "win/file.h"
#include "win/text.h"

namespace skydesk {

namespace {

// The largest side of a reduced copy.
constexpr int kReducedBox = 512;
constexpr int kExifOrientationTag = 274;

struct ExifDataFree {
  void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

bool IsPictureFile(const CString& path) {
  const int dot = path.ReverseFind(L'.');
  const int slash = std::max(path.ReverseFind(L'/'), path.ReverseFind(L'\\'));
  if (dot < 0 || dot < slash) return false;
  CString ext = path.Mid(dot);
  ext.MakeLower();
  return ext == L".jpg" || ext == L".png" || ext == L".gif" || ext == L".bmp" || ext == L".jpeg";
}

void CollectFolderPictures(std::vector<CString>& out, const CString& folder) {
  if (folder.IsEmpty()) return;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW(CombinePath(folder, L"*.*").GetString(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const CString name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const DWORD hiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    if ((data.dwFileAttributes & hiddenSystem) == hiddenSystem) continue;
    const CString path = CombinePath(folder, name);
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CollectFolderPictures(out, path);
    } else if (IsPictureFile(path)) {
      out.push_back(path);
    }
  } while (FindNextFileW(find, &data));
  FindClose(find);
}

int GetEncoderClsid(const wchar_t* mimeType, CLSID* clsid) {
  UINT count = 0, size = 0;
  Gdiplus::GetImageEncodersSize(&count, &size);
  if (count == 0 || size == 0 || !mimeType) return -1;
  std::unique_ptr<char[]> block(new (std::nothrow) char[size]);
  if (!block) return -1;
  auto* encoders = reinterpret_cast<Gdiplus::ImageCodecInfo*>(block.get());
  if (Gdiplus::GetImageEncoders(count, size, encoders) != Gdiplus::Ok) return -1;
  for (UINT i = 0; i < count; ++i) {
    if (encoders[i].MimeType && std::wcscmp(encoders[i].MimeType, mimeType) == 0) {
      if (clsid) *clsid = encoders[i].Clsid;
      return static_cast<int>(i);
    }
  }
  return -1;
}

int ReadExifOrientation(const CString& path) {
  std::unique_ptr<ExifData, ExifDataFree> data(exif_data_new_from_file(win::WideToUtf8(path.view()).c_str()));
  if (!data) return 1;
  ExifEntry* entry = exif_data_get_entry(data.get(), static_cast<ExifTag>(kExifOrientationTag));
  if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1) return 1;
  const int value = exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
  return value >= 1 && value <= 8 ? value : 1;
}

Gdiplus::Bitmap* OrientBitmap(Gdiplus::Bitmap* picture, int orientation) {
  if (!picture || orientation < 2 || orientation > 8) return nullptr;
  const int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  if (w <= 0 || h <= 0) return nullptr;
  Gdiplus::BitmapData in{};
  Gdiplus::Rect whole(0, 0, w, h);
  if (picture->LockBits(&whole, Gdiplus::ImageLockModeRead, Gdiplus::PixelFormat32bppARGB, &in) != Gdiplus::Ok) return nullptr;
  const bool swap = orientation >= 5;
  const int W = swap ? h : w, H = swap ? w : h;
  auto out = std::make_unique<Gdiplus::Bitmap>(W, H, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::BitmapData dst{};
  Gdiplus::Rect all(0, 0, W, H);
  if (out->LockBits(&all, Gdiplus::ImageLockModeWrite, Gdiplus::PixelFormat32bppARGB, &dst) != Gdiplus::Ok) {
    picture->UnlockBits(&in);
    return nullptr;
  }
  for (int y = 0; y < H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(dst.Scan0) + static_cast<ptrdiff_t>(y) * dst.Stride);
    for (int x = 0; x < W; ++x) {
      int sx = x, sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      row[x] = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(in.Scan0) +
                                                 static_cast<ptrdiff_t>(sy) * in.Stride)[sx];
    }
  }
  out->UnlockBits(&dst);
  picture->UnlockBits(&in);
  return out.release();
}

void ApplyExifOrientation(Gdiplus::Bitmap*& picture, const CString& path) {
  if (Gdiplus::Bitmap* upright = OrientBitmap(picture, ReadExifOrientation(path))) {
    delete picture;
    picture = upright;
  }
}

std::unique_ptr<Gdiplus::Bitmap> OnWhite(Gdiplus::Bitmap* picture, int width, int height) {
  auto canvas = std::make_unique<Gdiplus::Bitmap>(width, height, Gdiplus::PixelFormat32bppARGB);
  Gdiplus::Graphics graphics(canvas.get());
  graphics.Clear(Gdiplus::Color(255, 255, 255, 255));
  graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQuality);
  if (graphics.DrawImage(picture, 0, 0, width, height) != Gdiplus::Ok) return nullptr;
  return canvas;
}

bool SaveReducedJpeg(const CString& source, const CString& target) {
  Gdiplus::Bitmap* loaded = Gdiplus::Bitmap::FromFile(source.GetString(), FALSE);
  std::unique_ptr<Gdiplus::Bitmap> picture(loaded);
  if (!picture || picture->GetLastStatus() != Gdiplus::Ok || picture->GetWidth() == 0) return false;
  Gdiplus::Bitmap* raw = picture.release();
  ApplyExifOrientation(raw, source);
  picture.reset(raw);
  const int w = std::max(1, static_cast<int>(picture->GetWidth()));
  const int h = std::max(1, static_cast<int>(picture->GetHeight()));
  int nw = w, nh = h;
  if (w > kReducedBox || h > kReducedBox) {
    const double rw = static_cast<double>(kReducedBox) / w, rh = static_cast<double>(kReducedBox) / h;
    if (rw > rh) {
      nw = static_cast<int>(w * rh);
      nh = kReducedBox;
    } else {
      nw = kReducedBox;
      nh = static_cast<int>(h * rw);
    }
  }
  auto reduced = OnWhite(picture.get(), std::max(1, nw), std::max(1, nh));
  CLSID jpeg{};
  if (!reduced || GetEncoderClsid(L"image/jpeg", &jpeg) < 0) return false;
  return reduced->Save(target.GetString(), &jpeg) == Gdiplus::Ok;
}

Gdiplus::Bitmap* RotateQuarterTurn(bool counterClockwise, Gdiplus::Bitmap* picture) {
  std::unique_ptr<Gdiplus::Bitmap> turned(OrientBitmap(picture, counterClockwise ? 8 : 6));
  if (!turned) return nullptr;
  auto canvas = OnWhite(turned.get(), static_cast<int>(turned->GetWidth()), static_cast<int>(turned->GetHeight()));
  return canvas.release();
}

}  // namespace skydesk
