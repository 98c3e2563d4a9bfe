// The first picture of a GIF file (87a or 89a, animated or not), for thumbnails: the
// decoder the picture library lacks. The frame is laid on a transparent canvas of the
// file's screen size; its transparent colour stays transparent.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace skyapi {

struct GifPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bgra;  // width * height pixels of blue, green, red and alpha, row by row
};

// True when the bytes begin as a GIF file does.
bool LooksLikeGif(std::string_view bytes);

// Decodes the first frame; false for a file that is not a GIF, is cut short before its first
// frame is whole, holds a code its table cannot have, or is larger than a thumbnail source
// may be (64 Mi pixels).
bool DecodeGifFirstFrame(std::string_view bytes, GifPicture& out);

}  // namespace skyapi
