// Picture information: EXIF tags through libexif, the pixel size from the header.
#include "picbackup/picture_info.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include "win/text.h"

namespace picbackup {

// Reads what a picture file tells about itself: camera, software, position and pixel size.
// ReadPictureInfo lets libexif walk the entries, and OnEntry stores the known tags in a
// PictureExifInfo. If that leaves the width or height at 0, imfasereadsize recognises the format
// by its first bytes and takes the size from the header without decoding pixels. HasCameraInfo
// then judges the stored fields: a maker, the word "camera" in the software name, or a position
// whose three values are all non-zero.
bool PictureExifInfo::HasCameraInfo() const {
  if (!maker.empty()) return true;
  if (software.find(L"camera") != std::wstring::npos) return true;
  return latitude != 0 && longitude != 0 && altitude != 0;
}

// Expects degrees, minutes and seconds: "31, 13, 30" gives 31 + 13/60 + 30/3600 = 31.225. With any
// other number of parts it returns false and leaves value untouched.
bool ParseGpsCoordinate(const std::string& text, float& value) {
  // Cut at every comma of text + ","; the comma at the very end gives no last part.
  std::vector<std::string> parts;
  const std::string all = text + ",";
  size_t start = 0;
  for (size_t comma = all.find(','); comma != std::string::npos; comma = all.find(',', start)) {
    parts.push_back(all.substr(start, comma - start));
    start = comma + 1;
  }
  if (parts.size() != 3) return false;
  value = static_cast<float>(std::atof(parts[0].c_str()) + std::atof(parts[1].c_str()) / 60 +
                             std::atof(parts[2].c_str()) / 3600);
  return true;
}

namespace {

// Carries the result through the untyped user pointer that libexif hands to its callbacks.
struct EntryWalk {
  PictureExifInfo* info;
};

void OnEntry(ExifEntry* entry, void* user) {
  auto* info = static_cast<EntryWalk*>(user)->info;
  char buffer[2000] = {};
  if (exif_entry_get_value(entry, buffer, sizeof buffer) == nullptr) return;
  buffer[sizeof buffer - 1] = 0;
  const std::string text(buffer);
  float coordinate = 0;
  switch (static_cast<unsigned>(entry->tag)) {
    case 0x010F: info->maker = win::Utf8ToWide(text); break;
    case 0x0131:
      info->software = win::Utf8ToWide(text);
      // Lower case is what HasCameraInfo searches for, so "Camera" and "CAMERA" match as well.
      for (wchar_t& c : info->software) c = static_cast<wchar_t>(std::towlower(c));
      break;
    // Text that is no number gives 0, which makes ReadPictureInfo fall back to the file header.
    case 0xA002: info->width = std::atoi(buffer); break;
    case 0xA003: info->height = std::atoi(buffer); break;
    case 2: if (ParseGpsCoordinate(text, coordinate)) info->latitude = coordinate; break;
    case 4: if (ParseGpsCoordinate(text, coordinate)) info->longitude = coordinate; break;
    case 6: info->altitude = static_cast<float>(std::atoi(buffer)); break;
    default: break;
  }
}

void OnContent(ExifContent* content, void* user) { exif_content_foreach_entry(content, OnEntry, user); }

// ---- the header probe ----

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Each byte is widened before the shift, because a byte of 128 or more shifted by 24 does not fit
// a signed int. The bytes 00 00 04 00 give 1024 here and 262144 in Le32.
uint32_t Be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t Le32(const unsigned char* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint16_t Le16(const unsigned char* p) { return uint16_t(p[1] << 8 | p[0]); }
uint16_t Be16(const unsigned char* p) { return uint16_t(p[0] << 8 | p[1]); }

// base must stay the first member: libjpeg knows only its address, and JpegFail casts that back to
// the whole struct.
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg requires that this handler does not return, and its default one ends the process. The
// jump leads back to the setjmp in JpegSize.
void JpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegQuiet(j_common_ptr, int) {}

bool JpegSize(FILE* file, int& width, int& height) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegFail;
  error.base.emit_message = JpegQuiet;
  // Set before the first libjpeg call that can fail. Both structs start zeroed, so destroying is
  // valid even if creation did not finish.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
  if (read) {
    width = static_cast<int>(info.image_width);
    height = static_cast<int>(info.image_height);
  }
  jpeg_destroy_decompress(&info);
  return read;
}

bool TiffSize(FILE* file, bool little, int& width, int& height) {
  auto u16 = [little](const unsigned char* p) { return little ? Le16(p) : Be16(p); };
  auto u32 = [little](const unsigned char* p) { return little ? Le32(p) : Be32(p); };
  unsigned char head[8];
  if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(head, 1, 8, file) != 8) return false;
  const uint32_t ifd = u32(head + 4);
  unsigned char countBytes[2];
  if (std::fseek(file, static_cast<long>(ifd), SEEK_SET) != 0 || std::fread(countBytes, 1, 2, file) != 2) return false;
  const unsigned count = u16(countBytes);
  int w = 0, h = 0;
  // The limit keeps a damaged count from causing a long read; a file that ends early returns
  // false.
  for (unsigned i = 0; i < count && i < 1000; ++i) {
    unsigned char entry[12];
    if (std::fread(entry, 1, 12, file) != 12) return false;
    const unsigned tag = u16(entry), type = u16(entry + 2);
    // A type 3 value fills just the first two of the four bytes. Read whole in a big-endian file,
    // 1024 stored as 04 00 00 00 would become 67108864.
    const uint32_t value = type == 3 ? u16(entry + 8) : u32(entry + 8);
    if (tag == 256) w = static_cast<int>(value);
    if (tag == 257) h = static_cast<int>(value);
  }
  if (w <= 0 || h <= 0) return false;
  width = w;
  height = h;
  return true;
}

bool WebpSize(const unsigned char* p, size_t n, int& width, int& height) {
  // The highest byte read below is p[29], so this one test covers the three layouts.
  if (n < 30) return false;
  if (std::memcmp(p + 12, "VP8 ", 4) == 0) {
    if (p[23] != 0x9d || p[24] != 0x01 || p[25] != 0x2a) return false;
    // The low 14 bits are the size; the two above them hold a scaling hint and are masked off.
    width = Le16(p + 26) & 0x3fff;
    height = Le16(p + 28) & 0x3fff;
    return true;
  }
  if (std::memcmp(p + 12, "VP8L", 4) == 0) {
    if (p[20] != 0x2f) return false;
    // Width and height are packed in 14 bits each and stored less one: 1920 x 1080 is kept as 1919
    // and 1079.
    const uint32_t bits = Le32(p + 21);
    width = static_cast<int>((bits & 0x3fff) + 1);
    height = static_cast<int>(((bits >> 14) & 0x3fff) + 1);
    return true;
  }
  if (std::memcmp(p + 12, "VP8X", 4) == 0) {
    // Three little-endian bytes, stored less one: FF 03 00 is 1023 and gives 1024.
    width = static_cast<int>((p[24] | p[25] << 8 | p[26] << 16) + 1);
    height = static_cast<int>((p[27] | p[28] << 8 | p[29] << 16) + 1);
    return true;
  }
  return false;
}

}  // namespace

// The outputs are written only once a size is known, so on false the caller's values are
// unchanged. flag may be null.
bool imfasereadsize(const char* fileName, int* width, int* height, int* flag) {
  if (fileName == nullptr || width == nullptr || height == nullptr) return false;
  FilePtr file(std::fopen(fileName, "rb"));
  if (!file) return false;
  unsigned char head[32] = {};
  const size_t n = std::fread(head, 1, sizeof head, file.get());
  int w = 0, h = 0;
  bool known = false;
  if (n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
    // The first 32 bytes have been consumed, and libjpeg must see the file from its start.
    std::rewind(file.get());
    known = JpegSize(file.get(), w, h);
  } else if (n >= 24 && std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(head + 12, "IHDR", 4) == 0) {
    w = static_cast<int>(Be32(head + 16));
    h = static_cast<int>(Be32(head + 20));
    known = w > 0 && h > 0;
  } else if (n >= 26 && head[0] == 'B' && head[1] == 'M') {
    w = static_cast<int>(Le32(head + 18));
    h = static_cast<int>(Le32(head + 22));
    // A negative height means that the rows run from top to bottom; -600 stands for 600 rows.
    if (h < 0) h = -h;
    known = w > 0 && h > 0;
  } else if (n >= 8 && (std::memcmp(head, "II*\0", 4) == 0 || std::memcmp(head, "MM\0*", 4) == 0)) {
    known = TiffSize(file.get(), head[0] == 'I', w, h);
  } else if (n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0) {
    known = WebpSize(head, n, w, h);
  }
  if (!known) return false;
  *width = w;
  *height = h;
  if (flag != nullptr) *flag = 0;
  return true;
}

// Returns true even when nothing could be read, so callers must look at the fields. Those without
// a matching tag keep the values they came with.
bool ReadPictureInfo(const std::wstring& path, PictureExifInfo& info) {
  const std::string native = win::WideToUtf8(path);
  if (ExifData* data = exif_data_new_from_file(native.c_str())) {
    EntryWalk walk{&info};
    exif_data_foreach_content(data, OnContent, &walk);
    exif_data_unref(data);
  }
  // One missing side is enough to replace both, so width and height come from the same source. If
  // the header gives no size either, they stay as they are.
  if (info.width == 0 || info.height == 0) {
    int w = 0, h = 0, flag = 0;
    if (imfasereadsize(native.c_str(), &w, &h, &flag)) {
      info.width = w;
      info.height = h;
    }
  }
  return true;
}

}  // namespace picbackup
