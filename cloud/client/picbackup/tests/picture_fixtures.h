// Pictures the picture backup tests make: JPEGs of a given size written with libjpeg, with an
// EXIF block made by libexif (Make, Software, GPS position, pixel dimensions) and padding
// after the image so that the file has an exact size.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <libexif/exif-data.h>

#include "win/gdiplus.h"
#include "win/text.h"

namespace picbackup_test {

// The first picture drawn makes the process's Qt application; a test makes it on its own
// (main) thread before a worker draws, as the program does.
inline void MakeGuiOnThisThread() { Gdiplus::Bitmap warm(1, 1); }

// The wide form of a native path (UTF-8 bytes), whatever the locale.
inline std::wstring Wide(const std::filesystem::path& path) { return win::Utf8ToWide(path.string()); }

struct JpegShape {
  int width = 600;
  int height = 600;
  std::string make;
  std::string software;
  // GPS position as rationals (degrees, minutes, seconds x100) and altitude; 0: none.
  bool gps = false;
  double altitude = 0;
  int exifWidth = 0;   // PixelXDimension; 0: none
  int exifHeight = 0;  // PixelYDimension; 0: none
  size_t padTo = 0;    // total file size; 0: as encoded (at least 100,000 bytes by default)

  JpegShape& Make(std::string text) { make = std::move(text); return *this; }
  JpegShape& Software(std::string text) { software = std::move(text); return *this; }
  JpegShape& Gps(double alt) { gps = true; altitude = alt; return *this; }
  JpegShape& ExifSize(int w, int h) { exifWidth = w; exifHeight = h; return *this; }
  JpegShape& Pad(size_t bytes) { padTo = bytes; return *this; }
};

inline JpegShape Jpeg(int width, int height) {
  JpegShape shape;
  shape.width = width;
  shape.height = height;
  return shape;
}

inline void AddAscii(ExifData* data, ExifIfd ifd, ExifTag tag, const std::string& text) {
  ExifEntry* entry = exif_entry_new();
  entry->tag = tag;
  entry->format = EXIF_FORMAT_ASCII;
  entry->components = text.size() + 1;
  entry->size = static_cast<unsigned>(text.size() + 1);
  entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
  std::memcpy(entry->data, text.c_str(), text.size());
  exif_content_add_entry(data->ifd[ifd], entry);
  exif_entry_unref(entry);
}

inline void AddRationals(ExifData* data, ExifIfd ifd, ExifTag tag, const std::vector<ExifRational>& values) {
  ExifEntry* entry = exif_entry_new();
  entry->tag = tag;
  entry->format = EXIF_FORMAT_RATIONAL;
  entry->components = values.size();
  entry->size = static_cast<unsigned>(8 * values.size());
  entry->data = static_cast<unsigned char*>(std::calloc(1, entry->size));
  for (size_t i = 0; i < values.size(); ++i)
    exif_set_rational(entry->data + 8 * i, EXIF_BYTE_ORDER_INTEL, values[i]);
  exif_content_add_entry(data->ifd[ifd], entry);
  exif_entry_unref(entry);
}

inline void AddLong(ExifData* data, ExifIfd ifd, ExifTag tag, uint32_t value) {
  ExifEntry* entry = exif_entry_new();
  entry->tag = tag;
  entry->format = EXIF_FORMAT_LONG;
  entry->components = 1;
  entry->size = 4;
  entry->data = static_cast<unsigned char*>(std::calloc(1, 4));
  exif_set_long(entry->data, EXIF_BYTE_ORDER_INTEL, value);
  exif_content_add_entry(data->ifd[ifd], entry);
  exif_entry_unref(entry);
}

// The APP1 segment (marker included) of the shape's tags; empty when there are none.
inline std::string ExifSegment(const JpegShape& shape) {
  if (shape.make.empty() && shape.software.empty() && !shape.gps && !shape.exifWidth && !shape.exifHeight) return {};
  ExifData* data = exif_data_new();
  exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
  if (!shape.make.empty()) AddAscii(data, EXIF_IFD_0, EXIF_TAG_MAKE, shape.make);
  if (!shape.software.empty()) AddAscii(data, EXIF_IFD_0, EXIF_TAG_SOFTWARE, shape.software);
  if (shape.exifWidth) AddLong(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, static_cast<uint32_t>(shape.exifWidth));
  if (shape.exifHeight) AddLong(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, static_cast<uint32_t>(shape.exifHeight));
  if (shape.gps) {
    AddRationals(data, EXIF_IFD_GPS, static_cast<ExifTag>(2), {{39, 1}, {54, 1}, {1250, 100}});
    AddRationals(data, EXIF_IFD_GPS, static_cast<ExifTag>(4), {{116, 1}, {23, 1}, {3000, 100}});
    AddRationals(data, EXIF_IFD_GPS, static_cast<ExifTag>(6),
                 {{static_cast<ExifLong>(shape.altitude * 100), 100}});
  }
  unsigned char* bytes = nullptr;
  unsigned int length = 0;
  exif_data_save_data(data, &bytes, &length);
  exif_data_unref(data);
  std::string segment = "\xFF\xE1";
  segment.push_back(static_cast<char>(((length + 2) >> 8) & 0xFF));
  segment.push_back(static_cast<char>((length + 2) & 0xFF));
  segment.append(reinterpret_cast<char*>(bytes), length);
  std::free(bytes);
  return segment;
}

// A grey gradient JPEG of the shape's size.
inline std::string EncodeJpeg(int width, int height) {
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&info, &out, &outSize);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 1;
  info.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 50, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width));
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < width; ++x) row[static_cast<size_t>(x)] = static_cast<unsigned char>((x + info.next_scanline) & 0xFF);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<char*>(out), outSize);
  std::free(out);
  return bytes;
}

inline std::string JpegBytes(const JpegShape& shape) {
  std::string bytes = EncodeJpeg(shape.width, shape.height);
  bytes.insert(2, ExifSegment(shape));
  const size_t target = shape.padTo ? shape.padTo : std::max<size_t>(bytes.size(), 100000);
  if (bytes.size() < target) bytes.append(target - bytes.size(), '\0');
  return bytes;
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

inline void WriteJpeg(const std::filesystem::path& path, const JpegShape& shape) { WriteFile(path, JpegBytes(shape)); }

}  // namespace picbackup_test
