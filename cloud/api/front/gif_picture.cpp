#include "front/gif_picture.h"

#include <array>
#include <cstddef>

namespace skyapi {
namespace {

constexpr size_t kMostPixels = size_t{64} << 20;
constexpr int kMostCodes = 4096;

// Reads the file front to back; every read past the end leaves `ok` false.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  uint8_t Byte() {
    if (pos_ >= bytes_.size()) {
      ok_ = false;
      return 0;
    }
    return static_cast<uint8_t>(bytes_[pos_++]);
  }
  int Word() {
    const int low = Byte();
    return low | (Byte() << 8);
  }
  std::string_view Take(size_t n) {
    if (bytes_.size() - pos_ < n) {
      ok_ = false;
      pos_ = bytes_.size();
      return {};
    }
    const std::string_view part = bytes_.substr(pos_, n);
    pos_ += n;
    return part;
  }
  // Skips a chain of data sub-blocks up to and including its empty block.
  void SkipSubBlocks() {
    for (uint8_t n = Byte(); ok_ && n != 0; n = Byte()) Take(n);
  }
  // Gathers a chain of data sub-blocks.
  std::vector<uint8_t> SubBlocks() {
    std::vector<uint8_t> data;
    for (uint8_t n = Byte(); ok_ && n != 0; n = Byte()) {
      const std::string_view part = Take(n);
      data.insert(data.end(), part.begin(), part.end());
    }
    return data;
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  bool ok_ = true;
};

using Palette = std::vector<std::array<uint8_t, 3>>;

Palette ReadPalette(Reader& in, uint8_t packed) {
  Palette palette(size_t{1} << ((packed & 0x07) + 1));
  for (auto& rgb : palette)
    for (uint8_t& c : rgb) c = in.Byte();
  return palette;
}

// The variable-width LZW decoding of GIF: codes read least significant bit first, the width
// growing as the table fills, up to 12 bits; a full table is kept until the next clear code.
// Writes the colour indices into out; false for a code the table cannot hold yet.
bool DecodeLzw(const std::vector<uint8_t>& data, int minimumCodeSize, std::vector<uint8_t>& out) {
  if (minimumCodeSize < 2 || minimumCodeSize > 11) return false;
  const int clear = 1 << minimumCodeSize;
  const int end = clear + 1;
  std::vector<uint16_t> prefix(kMostCodes);
  std::vector<uint8_t> suffix(kMostCodes), first(kMostCodes);
  for (int i = 0; i < clear; ++i) suffix[i] = first[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> stack;
  stack.reserve(kMostCodes);

  int width = minimumCodeSize + 1;
  int next = clear + 2;
  int previous = -1;
  uint32_t bits = 0;
  int held = 0;
  size_t at = 0;
  const size_t wanted = out.size();
  size_t written = 0;
  while (written < wanted) {
    while (held < width && at < data.size()) {
      bits |= static_cast<uint32_t>(data[at++]) << held;
      held += 8;
    }
    if (held < width) return false;  // the data ends before the frame is whole
    const int code = static_cast<int>(bits & ((1u << width) - 1));
    bits >>= width;
    held -= width;
    if (code == clear) {
      width = minimumCodeSize + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) return false;
    if (previous < 0) {
      if (code >= clear) return false;
      out[written++] = static_cast<uint8_t>(code);
      previous = code;
      continue;
    }
    int walk = code;
    if (code > next || (code == next && next >= kMostCodes)) return false;
    if (code == next) {
      // The code being defined: the previous string followed by its own first colour.
      stack.push_back(first[previous]);
      walk = previous;
    }
    while (walk >= clear) {
      stack.push_back(suffix[walk]);
      walk = prefix[walk];
    }
    stack.push_back(static_cast<uint8_t>(walk));
    const uint8_t head = static_cast<uint8_t>(walk);
    while (!stack.empty() && written < wanted) {
      out[written++] = stack.back();
      stack.pop_back();
    }
    stack.clear();
    if (next < kMostCodes) {
      prefix[next] = static_cast<uint16_t>(previous);
      suffix[next] = head;
      first[next] = first[previous];
      ++next;
      if (next == (1 << width) && width < 12) ++width;
    }
    previous = code;
  }
  return true;
}

// The row of the frame that the n-th decoded row is, for interlaced frames.
int InterlacedRow(int n, int height) {
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (n < rows) return kStart[pass] + n * kStep[pass];
    n -= rows;
  }
  return height - 1;
}

}  // namespace

bool LooksLikeGif(std::string_view bytes) {
  return bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a";
}

bool DecodeGifFirstFrame(std::string_view bytes, GifPicture& out) {
  out = GifPicture{};
  if (!LooksLikeGif(bytes)) return false;
  Reader in(bytes.substr(6));
  int screenWidth = in.Word();
  int screenHeight = in.Word();
  const uint8_t packed = in.Byte();
  in.Byte();  // background colour: the canvas starts transparent, as browsers show it
  in.Byte();  // pixel aspect ratio
  Palette global;
  if (packed & 0x80) global = ReadPalette(in, packed);
  int transparent = -1;
  while (in.ok()) {
    const uint8_t block = in.Byte();
    if (!in.ok() || block == 0x3B) return false;  // no frame before the end
    if (block == 0x21) {
      const uint8_t label = in.Byte();
      if (label == 0xF9) {
        const std::vector<uint8_t> control = in.SubBlocks();
        if (control.size() >= 4) transparent = (control[0] & 0x01) ? control[3] : -1;
      } else {
        in.SkipSubBlocks();
      }
      continue;
    }
    if (block != 0x2C) return false;
    const int left = in.Word();
    const int top = in.Word();
    const int width = in.Word();
    const int height = in.Word();
    const uint8_t framePacked = in.Byte();
    const Palette local = (framePacked & 0x80) ? ReadPalette(in, framePacked) : Palette();
    const int minimumCodeSize = in.Byte();
    const std::vector<uint8_t> data = in.SubBlocks();
    if (!in.ok() || width <= 0 || height <= 0) return false;
    // A screen of no size takes the frame's.
    if (screenWidth == 0 || screenHeight == 0) {
      screenWidth = left + width;
      screenHeight = top + height;
    }
    if (static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight) > kMostPixels ||
        static_cast<size_t>(width) * static_cast<size_t>(height) > kMostPixels)
      return false;
    std::vector<uint8_t> indices(static_cast<size_t>(width) * static_cast<size_t>(height));
    if (!DecodeLzw(data, minimumCodeSize, indices)) return false;

    const Palette& palette = !local.empty() ? local : global;
    out.width = screenWidth;
    out.height = screenHeight;
    out.bgra.assign(static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight) * 4, 0);
    const bool interlaced = (framePacked & 0x40) != 0;
    for (int n = 0; n < height; ++n) {
      const int y = top + (interlaced ? InterlacedRow(n, height) : n);
      if (y >= screenHeight) continue;
      for (int x = 0; x < width && left + x < screenWidth; ++x) {
        const uint8_t index = indices[static_cast<size_t>(n) * width + x];
        if (index == transparent) continue;
        uint8_t* pixel = &out.bgra[(static_cast<size_t>(y) * screenWidth + left + x) * 4];
        // Without a colour table, or past its end, a colour is a grey of its own index.
        const std::array<uint8_t, 3> rgb = index < palette.size() ? palette[index] : std::array<uint8_t, 3>{index, index, index};
        pixel[0] = rgb[2];
        pixel[1] = rgb[1];
        pixel[2] = rgb[0];
        pixel[3] = 255;
      }
    }
    return true;
  }
  return false;
}

}  // namespace skyapi
