// What the picture backup reads of one picture file: the EXIF tags that tell a camera
// picture from any other (libexif), and the pixel size, from EXIF or else from the image
// header alone (imfasereadsize: JPEG, PNG, BMP, TIFF, WebP; no pixel is decoded). Paths are
// native UTF-8, so every name the disk holds can be opened.
#pragma once
#include <string>

namespace picbackup {

// Pictures smaller than this either way are not offered for backup.
constexpr unsigned kMinPictureSide = 500;

struct PictureExifInfo {
  std::wstring maker;     // Make (0x010F)
  std::wstring software;  // Software (0x0131), lower-cased
  int width = 0;          // PixelXDimension (0xA002), else the header
  int height = 0;         // PixelYDimension (0xA003), else the header
  float latitude = 0;     // GPSLatitude (2), decimal degrees
  float longitude = 0;    // GPSLongitude (4), decimal degrees
  float altitude = 0;     // GPSAltitude (6), whole units

  // A maker, a software text naming a camera, or a full GPS position.
  bool HasCameraInfo() const;
  bool IsLargeEnough() const {
    return static_cast<unsigned>(width) >= kMinPictureSide && static_cast<unsigned>(height) >= kMinPictureSide;
  }
};

// Fills `info` from the file's EXIF data, then from its header when EXIF gave no width or
// no height. Always true: an unreadable file leaves the fields empty.
bool ReadPictureInfo(const std::wstring& path, PictureExifInfo& info);

// "39, 54, 12.5" (degrees, minutes, seconds) -> 39.903472; false unless the text holds
// exactly three comma-separated parts.
bool ParseGpsCoordinate(const std::string& text, float& value);

// The pixel size from the file's header (UTF-8 path); false when no known header is there or
// it cannot be read. `flag` gets 0.
bool imfasereadsize(const char* fileName, int* width, int* height, int* flag);

}  // namespace picbackup
