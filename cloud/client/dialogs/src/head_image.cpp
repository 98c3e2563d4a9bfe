// Head-image helpers: crop handles, BMP writing and loading.
#include "dialogs/head_image.h"

#include <cstring>
#include <vector>

#include "win/file.h"
#include "win/sync.h"
#include "win/user.h"

namespace {

// Looks up crop handles and moves bitmaps to and from BMP files. SaveBitmapToFile asks GDI for the
// size, picks a depth that suits the display, fetches the pixels in that depth and builds the
// complete file in memory before writing it. LoadBitmapFromFile leaves the parsing to LoadImageW.
// The public functions return 1 for success and 0 for failure, and the two with an output
// parameter leave it untouched on failure.
const CropHandleInfo kCropHandles[8] = {
    {1, 1, 0, 1, 0},   // top-left corner
    {2, -1, 1, 1, 0},  // top edge
    {3, 0, 1, 1, 0},   // top-right corner
    {4, 1, 0, -1, 1},  // left edge
    {5, 0, 1, -1, 1},  // right edge
    {6, 1, 0, 0, 1},   // bottom-left corner
    {7, -1, 1, 0, 1},  // bottom edge
    {8, 0, 1, 0, 1},   // bottom-right corner
};

// The headers are written field by field, so these sizes are the bytes in the file and do not
// depend on struct padding.
constexpr DWORD kFileHeaderSize = 14;
constexpr DWORD kInfoHeaderSize = 40;

// Writes the low byte first, as BMP requires: 0x1234 becomes 34 12.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The BMP depth for the display: 1, 4, 8 or 24 bits.
int DisplayBitCount() {
  HDC display = CreateDCW(L"DISPLAY", nullptr, nullptr, nullptr);
  // If no display context can be had, this value stands and the result is 24 bits.
  int bits = 32;
  if (display != nullptr) {
    bits = GetDeviceCaps(display, BITSPIXEL) * GetDeviceCaps(display, PLANES);
    DeleteDC(display);
  }
  return bits <= 1 ? 1 : bits <= 4 ? 4 : bits <= 8 ? 8 : 24;
}

}  // namespace

int FindCropHandle(int id, CropHandleInfo& out) {
  for (const CropHandleInfo& h : kCropHandles) {
    if (h.id == id) {
      out = h;
      return 1;
    }
  }
  return 0;
}

int SaveBitmapToFile(HBITMAP bitmap, const wchar_t* path) {
  if (bitmap == nullptr || path == nullptr) return 0;
  BITMAPINFO probe{};
  probe.bmiHeader.biSize = kInfoHeaderSize;
  // With a null pixel buffer GetDIBits fills in only the header, which supplies the width and
  // height used below.
  if (GetDIBits(nullptr, bitmap, 0, 0, nullptr, &probe, DIB_RGB_COLORS) == 0) return 0;
  const int bits = DisplayBitCount();
  const LONG width = probe.bmiHeader.biWidth, height = probe.bmiHeader.biHeight;
  // Four bytes for each of the 2^bits colours: 1024 bytes at 8 bits, 8 bytes at 1 bit, and none at
  // 24 bits.
  const DWORD palette = bits <= 8 ? 4u << bits : 0;
  // BMP rows are padded to a multiple of four bytes. A width of 5 at 24 bits needs 120 bits, and
  // (120 + 31) / 32 * 4 gives 16 bytes for 15 bytes of data.
  const DWORD rowSize = ((static_cast<DWORD>(bits) * width + 31) / 32) * 4;
  const DWORD imageSize = rowSize * static_cast<DWORD>(height < 0 ? -height : height);

  BITMAPINFO info{};
  info.bmiHeader.biSize = kInfoHeaderSize;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits);
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<uint8_t> pixels(imageSize);
  const int rows = height < 0 ? -height : height;
  // Fewer rows than asked for count as failure, and no file has been created yet at this point.
  if (GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(rows), pixels.data(), &info, DIB_RGB_COLORS) != rows) return 0;

  std::vector<uint8_t> file;
  file.reserve(kFileHeaderSize + kInfoHeaderSize + palette + imageSize);
  file.push_back('B');
  file.push_back('M');
  Put32(file, kFileHeaderSize + kInfoHeaderSize + palette + imageSize);
  Put16(file, 0);
  Put16(file, 0);
  // The offset of the first pixel: 54 without a palette, 1078 with the 1024-byte palette of 8
  // bits.
  Put32(file, kFileHeaderSize + kInfoHeaderSize + palette);
  Put32(file, kInfoHeaderSize);
  Put32(file, static_cast<uint32_t>(width));
  Put32(file, static_cast<uint32_t>(height));
  Put16(file, 1);
  Put16(file, static_cast<uint16_t>(bits));
  for (int i = 0; i < 6; ++i) Put32(file, 0);  // compression, image size, resolutions, colours
  file.insert(file.end(), palette, 0);
  file.insert(file.end(), pixels.begin(), pixels.end());

  // CREATE_ALWAYS replaces an existing file, and the share mode of 0 keeps others from opening it
  // during the write.
  HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (out == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
  const BOOL closed = CloseHandle(out);
  // The close result counts too, and so does a short write, which WriteFile can report without
  // failing.
  return ok && closed && written == file.size() ? 1 : 0;
}

int LoadBitmapFromFile(const wchar_t* path, HBITMAP& out) {
  if (path == nullptr) return 0;
  // The caller owns the resulting bitmap and has to release it with DeleteObject.
  HANDLE image = LoadImageW(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
  if (image == nullptr) return 0;
  out = static_cast<HBITMAP>(image);
  return 1;
}
