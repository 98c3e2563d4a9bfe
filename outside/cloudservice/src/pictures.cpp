// The picture scaler and the signed picture addresses (see pictures.h).
#include "pictures.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "wire.h"

namespace cloudservice {

namespace {

// Stores pictures as blocks and serves them as scaled JPEGs at signed addresses. StoreContent
// names a picture by a hash, and PictureAddress signs that hash together with the size.
// PictureAddressReply makes the signature again from the request's values and, when it matches,
// hands over to ThumbnailReply, which joins the blocks and scales the result. Changing signSecret
// ends the addresses given out before.
std::string PictureSignature(Service& service, const std::string& fhash, const std::string& size) {
  return Sha256Hex(service.settings().signSecret + "|picture|" + fhash + "|" + size);
}

}  // namespace

// On false the blocks read so far remain in data, so look at the result first.
bool ReadStoredFile(Store& store, const std::string& fhash, std::string* data) {
  data->clear();
  for (const BlockRef& block : store.FileBlocks(fhash)) {
    std::string bytes;
    if (!store.GetBlock(block.hash, &bytes)) return false;
    data->append(bytes);
  }
  return true;
}

bool ScalePicture(const std::string& picture, const std::string& size, std::string* jpeg) {
  int width = 256, height = 256;
  // An empty size keeps 256 by 256; otherwise both sides must be given, from 1 to 4096.
  if (!size.empty() && (std::sscanf(size.c_str(), "%d_%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
                        width > 4096 || height > 4096)) {
    return false;
  }
  if (picture.empty()) return false;
  cv::Mat image;
  try {
    // The Mat only wraps the string's bytes without copying them; the const_cast is there because
    // its constructor wants a non-const pointer, and decoding just reads.
    image = cv::imdecode(cv::Mat(1, static_cast<int>(picture.size()), CV_8UC1, const_cast<char*>(picture.data())),
                         cv::IMREAD_COLOR);
  } catch (const cv::Exception&) {
    return false;
  }
  if (image.empty()) return false;
  // The 1.0 keeps small pictures from being enlarged. 1024x512 into 256_256 takes the smaller of
  // 0.25 and 0.5 and becomes 256x128.
  const double scale = std::min({1.0, static_cast<double>(width) / image.cols, static_cast<double>(height) / image.rows});
  cv::Mat scaled = image;
  if (scale < 1.0) {
    // A very flat picture would round down to no height: 4000x2 at 0.064 gives 0, raised to 1.
    cv::resize(image, scaled, cv::Size(std::max(1, static_cast<int>(image.cols * scale)),
                                       std::max(1, static_cast<int>(image.rows * scale))),
               0, 0, cv::INTER_AREA);
  }
  std::vector<unsigned char> out;
  if (!cv::imencode(".jpg", scaled, out, {cv::IMWRITE_JPEG_QUALITY, 85})) return false;
  jpeg->assign(out.begin(), out.end());
  return true;
}

Reply ThumbnailReply(Service& service, const std::string& fhash, const std::string& size) {
  std::string picture, jpeg;
  Reply r;
  if (fhash.empty() || !ReadStoredFile(service.store(), fhash, &picture) || !ScalePicture(picture, size, &jpeg)) {
    r.status = 404;
    r.contentType = "text/plain";
    return r;
  }
  r.contentType = "image/jpeg";
  r.body = std::move(jpeg);
  return r;
}

bool IsPictureName(const std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string ext = name.substr(dot + 1);
  // The unsigned char matters: tolower is undefined for negative values, which bytes of non-ASCII
  // names can be.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* known : {"jpg", "jpeg", "png", "gif", "bmp", "webp", "heic", "tif", "tiff"}) {
    if (ext == known) return true;
  }
  return false;
}

std::string PictureAddress(Service& service, const std::string& fhash, const std::string& size) {
  // The signature covers the plain values, not their URL-encoded form, so the check must get them
  // decoded.
  return service.SelfUrl() + "/picture?fhash=" + UrlEncode(fhash) + "&size=" + UrlEncode(size) +
         "&sig=" + PictureSignature(service, fhash, size);
}

Reply PictureAddressReply(Service& service, const std::string& fhash, const std::string& size, const std::string& sig) {
  // The size is signed as well, so asking for another one with the same signature gives 404.
  if (!ConstantTimeEqual(sig, PictureSignature(service, fhash, size))) {
    Reply r;
    r.status = 404;
    r.contentType = "text/plain";
    return r;
  }
  return ThumbnailReply(service, fhash, size);
}

std::string StoreContent(Store& store, const std::string& content) {
  std::vector<BlockRef> blocks;
  std::string blockHashes;
  // The second condition lets empty content through once, so that it too has one block, of size 0.
  for (int64_t offset = 0; offset < static_cast<int64_t>(content.size()) || blocks.empty(); offset += kBlockSize) {
    std::string data = content.substr(static_cast<size_t>(offset), static_cast<size_t>(kBlockSize));
    BlockRef ref;
    ref.index = static_cast<int>(blocks.size()) + 1;
    ref.hash = Sha1Hex(data);
    ref.size = static_cast<int64_t>(data.size());
    ref.offset = offset;
    store.PutBlock(ref.hash, data);
    blockHashes += ref.hash;
    blocks.push_back(ref);
    if (content.empty()) break;
  }
  // The file's name is the SHA-1 of its blocks' hex hashes joined in order, not of the content
  // itself.
  const std::string fhash = Sha1Hex(blockHashes);
  const auto size = static_cast<int64_t>(content.size());
  store.PutFile(fhash, size, blocks);  // content known already stays as it is
  return fhash;
}

}  // namespace cloudservice
