// Making a thumbnail picture: decode (a GIF's first frame through our own decoder), EXIF
// orientation, scale into the box on white, JPEG.
#include <libexif/exif-data.h>

// The OpenCV headers mix enumeration types in arithmetic, which C++20 deprecates; the
// warning is theirs, so it is silenced for these includes only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-enum-enum-conversion"
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#pragma GCC diagnostic pop

#include <fstream>
#include <iterator>

#include "engine/file_system.h"
#include "front/gif_picture.h"
#include "front/thumbs.h"
#include "win/file.h"
#include "win/text.h"

namespace skyapi {
namespace {

// Falls back to 1, the upright value, when the file has no EXIF block, no orientation tag, or a
// tag in another format. The number is not range-checked here; ApplyExifOrientation leaves the
// picture alone for anything outside 2 to 8.
int ExifOrientation(const std::string& path) {
  ExifData* data = exif_data_new_from_file(path.c_str());
  if (!data) return 1;
  int orientation = 1;
  if (ExifEntry* entry = exif_data_get_entry(data, EXIF_TAG_ORIENTATION)) {
    // The entry holds raw bytes in the file's own order: 00 06 is 6 in big-endian order but 1536
    // in little-endian.
    const ExifByteOrder order = exif_data_get_byte_order(data);
    if (entry->size > 0 && entry->size < 2048) {
      if (entry->format == EXIF_FORMAT_SHORT && entry->size >= 2) orientation = exif_get_short(entry->data, order);
      else if ((entry->format == EXIF_FORMAT_LONG || entry->format == EXIF_FORMAT_SLONG) && entry->size >= 4)
        orientation = static_cast<int>(exif_get_long(entry->data, order));
    }
  }
  // The entry belongs to data, so its value has to be read before this line.
  exif_data_unref(data);
  return orientation;
}

// Quarter turns (5 to 8) swap columns and rows, so this has to run before the picture is measured
// for scaling.
void ApplyExifOrientation(cv::Mat& image, int orientation) {
  switch (orientation) {
    case 2: cv::flip(image, image, 1); break;
    case 3: cv::rotate(image, image, cv::ROTATE_180); break;
    case 4: cv::flip(image, image, 0); break;
    // A clockwise turn sends row r, column c to row c, column H-1-r; the mirror then gives row c,
    // column r, which is a plain transpose.
    case 5: cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE); cv::flip(image, image, 1); break;
    case 6: cv::rotate(image, image, cv::ROTATE_90_CLOCKWISE); break;
    case 7: cv::rotate(image, image, cv::ROTATE_90_COUNTERCLOCKWISE); cv::flip(image, image, 1); break;
    case 8: cv::rotate(image, image, cv::ROTATE_90_COUNTERCLOCKWISE); break;
    default: break;
  }
}

// Three colour channels on opaque white.
cv::Mat OnWhite(const cv::Mat& image) {
  cv::Mat out;
  if (image.channels() == 1) {
    cv::cvtColor(image, out, cv::COLOR_GRAY2BGR);
  } else if (image.channels() == 4) {
    cv::Mat white(image.size(), CV_8UC3, cv::Scalar(255, 255, 255));
    std::vector<cv::Mat> planes;
    cv::split(image, planes);
    cv::Mat alpha;
    // Alpha becomes 0 to 1 for the blend colour * alpha + 255 * (1 - alpha). Colour 100 with alpha
    // 51 gives 100 * 0.2 + 255 * 0.8 = 224.
    planes[3].convertTo(alpha, CV_32F, 1.0 / 255);
    cv::Mat color;
    cv::merge(std::vector<cv::Mat>{planes[0], planes[1], planes[2]}, color);
    color.convertTo(color, CV_32FC3);
    white.convertTo(white, CV_32FC3);
    cv::Mat alpha3;
    cv::merge(std::vector<cv::Mat>{alpha, alpha, alpha}, alpha3);
    cv::Mat blended = color.mul(alpha3) + white.mul(cv::Scalar(1, 1, 1) - alpha3);
    blended.convertTo(out, CV_8UC3);
  } else {
    // No pixels are copied here; the result shares its buffer with the input.
    out = image;
  }
  return out;
}

// A GIF's first frame as four channels; empty when the file is no GIF or is broken. The
// picture library reads no GIF.
cv::Mat ReadGif(const std::string& path) {
  constexpr std::streamsize kMostBytes = std::streamsize{256} << 20;
  std::ifstream in(path, std::ios::binary);
  char signature[6] = {};
  // Only six bytes are read before a file that is no GIF is turned away.
  if (!in.read(signature, sizeof signature) || !LooksLikeGif(std::string_view(signature, sizeof signature))) return {};
  in.seekg(0, std::ios::end);
  const std::streamsize length = in.tellg();
  if (length <= 0 || length > kMostBytes) return {};
  std::string bytes(static_cast<size_t>(length), '\0');
  in.seekg(0);
  if (!in.read(bytes.data(), length)) return {};
  GifPicture picture;
  if (!DecodeGifFirstFrame(bytes, picture)) return {};
  // The Mat only wraps the buffer of picture, which dies on return, so the clone is what makes the
  // result own its pixels.
  return cv::Mat(picture.height, picture.width, CV_8UC4, picture.bgra.data()).clone();
}

}  // namespace

void ScaleIntoBox(int w, int h, int maxWidth, int maxHeight, int* outWidth, int* outHeight) {
  if (w <= 0) w = 1;
  if (h <= 0) h = 1;
  int nw = w, nh = h;
  // The ratios are single precision; their products with a side are taken at full precision.
  if (w > maxWidth || h > maxHeight) {
    const float ry = static_cast<float>(maxHeight) / static_cast<float>(h);
    const float rx = static_cast<float>(maxWidth) / static_cast<float>(w);
    // The smaller ratio decides, which keeps the other side within its limit too.
    if (rx <= ry) {
      nw = maxWidth;
      nh = static_cast<int>(static_cast<double>(h) * rx);
    } else {
      nh = maxHeight;
      nw = static_cast<int>(static_cast<double>(w) * ry);
    }
  }
  *outWidth = nw < 1 ? 1 : nw;
  *outHeight = nh < 1 ? 1 : nh;
}

bool CreateThumbnailJpeg(const std::wstring& source, const std::wstring& destination, int maxWidth, int maxHeight) {
  const std::string path = win::WideToUtf8(source);
  cv::Mat image;
  try {
    // Unchanged keeps an alpha channel for OnWhite. The library's own turning is switched off
    // because ApplyExifOrientation does it below, and the picture would otherwise turn twice.
    image = cv::imread(path, cv::IMREAD_UNCHANGED | cv::IMREAD_IGNORE_ORIENTATION);
  } catch (const cv::Exception&) {
    return false;
  }
  if (image.empty()) image = ReadGif(path);
  if (image.empty()) return false;
  // Sixteen-bit samples are divided by 256 to fit a byte; 65535 gives 255.996, which saturates at
  // 255.
  if (image.depth() != CV_8U) image.convertTo(image, CV_8U, image.depth() == CV_16U ? 1.0 / 256 : 1.0);
  ApplyExifOrientation(image, ExifOrientation(path));
  int width = 0, height = 0;
  ScaleIntoBox(image.cols, image.rows, maxWidth, maxHeight, &width, &height);
  cv::Mat scaled;
  cv::resize(OnWhite(image), scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
  std::vector<uchar> bytes;
  if (!cv::imencode(".jpg", scaled, bytes)) return false;
  HANDLE file = engine::CreateFileLongPath(destination, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                           nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  // A short write counts as failure but leaves the partial file behind, so the caller has to
  // remove it.
  return ok && written == bytes.size();
}

}  // namespace skyapi
