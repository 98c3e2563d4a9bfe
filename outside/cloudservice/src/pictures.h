// The one picture scaler of the service (OpenCV, JPEG): album covers and thumbnails of the
// photo families, thumbnails of group files and group logos. Pictures are stored files of
// the block store, named by their content hash.
//
// Addresses handed out for pictures ("<self>/picture?fhash=..&size=W_H&sig=..") carry a
// signature of the service, so that only pictures the service named in a reply are served.
#pragma once
#include <string>

#include "service.h"

namespace cloudservice {

// The content of a stored file (empty when any block is missing).
bool ReadStoredFile(Store& store, const std::string& fhash, std::string* data);
// The picture scaled to fit "W_H" (default 256_256) as JPEG; false when it does not decode.
bool ScalePicture(const std::string& picture, const std::string& size, std::string* jpeg);
// The thumbnail reply of a stored picture: 404 when there is none or it does not decode.
Reply ThumbnailReply(Service& service, const std::string& fhash, const std::string& size);

// True for names of pictures (by extension, letter case aside): the all-photos space and
// the group thumbnails take these.
bool IsPictureName(const std::string& name);
// The signed address of a stored picture scaled to `size`.
std::string PictureAddress(Service& service, const std::string& fhash, const std::string& size);
// The reply to a picture address: 404 for a signature the service did not make.
Reply PictureAddressReply(Service& service, const std::string& fhash, const std::string& size, const std::string& sig);
// Puts `content` into the block store as one stored file; its content hash.
std::string StoreContent(Store& store, const std::string& content);

}  // namespace cloudservice
