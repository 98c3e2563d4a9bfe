// Parsing of the photo-album service's download answers into the records the block
// download takes. Sizes and offsets are read as 64-bit numbers (numbers or decimal texts).
#pragma once
#include <json/value.h>

#include <memory>

#include "foundation/album_transfer_api.h"

// "host,second,type" into an address; false unless it has exactly three parts. An empty
// host becomes the default host with type "d".
bool ParseAlbumAddress(const CString& text, const CString& defaultHost, AlbumAddress& address);

// The entry of data/file_info under the node id ("fpath", "fhash", "fsize", times, "dt",
// "compress", "http", "addr_1", "addr_2", "backup"). A missing entry gives an answer
// whose record has an empty path (the file does not exist).
std::unique_ptr<DownloadInfoAnswer> ParseDownloadInfoAnswer(const Json::Value& root, const CString& nodeId);
// data: "fsize", "btotal" and the "block_info" list of {"bsize", "boffset", "bhash", "dt"}.
std::unique_ptr<BlockListAnswer> ParseBlockListAnswer(const Json::Value& root);
