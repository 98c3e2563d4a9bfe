// The records in which the photo API's albums and photos travel: the album record, the photo
// record, and the reply records the album manager posts to its notify window. A reply record
// is made on the manager's worker and handed to PostedRecords<its type>; the posted message's
// wParam carries its number, by which the window's thread takes it back. Every reply carries the sequence number its request
// returned, so the receiver matches it to the request.
#pragma once
#include <json/value.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "mfc/cstring.h"

namespace skydesk {

// Album types the code itself tells apart.
constexpr int kAlbumTypeNew = 2;      // a record the program makes
constexpr int kAlbumTypeSpecial = 4;  // the service's own album (fixed cover, positioned paging)
constexpr int kAlbumTypeHot = 7;      // a popular album from Xiangce.getHots

struct AlbumInfo {
  CString xid;
  CString name;
  CString intro;
  CString recover;  // nid of the cover photo; "0" (no cover) is kept as empty text
  CString creater;
  int create_time = 0;
  CString creater_qid;
  int iscreater = 0;
  int ismember = 0;
  int photo_count = 0;
  int member_count = 0;
  int type = kAlbumTypeNew;
  int join = 0;  // the join setting of a create or edit request; 0 from replies
};

struct PhotoInfo {
  CString nid;
  CString fname;
  CString path;     // transfer record path of a photo just uploaded
  CString all_nid;  // its id in the all-photos space, for a photo just uploaded
  CString qid;
  uint64_t fsize = 0;
  int status = 0;
  int create_time = 0;
  int modify_time = 0;
  int height = 0;
  int width = 0;
  int latitude = 0;
  int longitude = 0;
  CString model;
  int ext_time = 0;
  int add_time = 0;
  int attribute = 0;
  CString file_hash;
  bool local = false;   // the picture is a file on this computer
  CString localPath;    // that file, when `local`
};

// ---- reply records ----

struct AlbumListReply {
  std::vector<AlbumInfo> albums;
  int errNo = 0;
  int sequence = 0;
  CString errmsg;
};

// Xiangce.create, Xiangce.edit, Xiangce.disbanded, Member.quit, Member.applyJoin.
struct AlbumActionReply {
  int sequence = 0;
  CString xid;
  CString name;  // Xiangce.create only
  int errNo = 0;
  CString errmsg;
};

struct CoverReply {
  CString xid;
  CString nid;   // Xiangce.editCover only
  int sequence = 0;
  CString path;  // the local cover file (Xiangce.getCover only); empty when there is none
  int errNo = 0;
  CString errmsg;
};

struct PhotoListReply {
  CString xid;
  int sequence = 0;
  int isnext = 0;
  int start = 0;
  int count = 0;
  std::vector<PhotoInfo> photos;
  int errNo = 0;
  CString errmsg;
};

// Fixed-size texts of at most 259 characters and a terminator.
constexpr size_t kThumbTextSize = 260;
struct ThumbReply {
  wchar_t nid[kThumbTextSize];
  wchar_t xid[kThumbTextSize];
  wchar_t size[kThumbTextSize];
  wchar_t path[kThumbTextSize];
  int type;
  int errNo;
  int sequence;
  wchar_t errmsg[kThumbTextSize];
};
// Copies at most 259 characters and the terminator.
void CopyThumbText(wchar_t (&target)[kThumbTextSize], const CString& text);
// A zeroed ThumbReply on the heap.
ThumbReply* NewThumbReply();

struct PhotoCopyItem {
  int sequence = 0;
  CString xid;
  std::unique_ptr<PhotoInfo> photo;
  int errNo = 0;
  CString errmsg;
};

struct PhotoCopyReply {
  int sequence = 0;
  CString xid;
  std::vector<std::unique_ptr<PhotoCopyItem>> items;
  int errNo = 0;
  CString errmsg;
};

struct PhotoRecycleReply {
  int sequence = 0;
  CString xid;
  std::vector<CString> nids;
  int errNo = 0;
  CString errmsg;
};

// ---- all-photos space and hot albums ----

struct AllPhotoListReply {
  int sequence = 0;
  int isnext = 0;
  int count = 0;
  CString update_key;
  CString bgsp;
  CString nid;
  int errNo = 0;
  CString errmsg;
  std::vector<std::unique_ptr<PhotoInfo>> entries;
};

struct BgspReply {
  int errNo = 0;
  CString errmsg;
  CString bgsp;
  CString nid;
};

struct RecycleGroup {
  CString xid;  // empty for the all-photos space
  std::vector<CString> nids;
  int errNo = 0;
  CString errmsg;
};

struct RecycleReply {
  int sequence = 0;
  std::vector<RecycleGroup> groups;
  // Adds the nid to the group of `xid` (made when missing); an empty nid or one the group
  // already holds is not added.
  void Add(const CString& xid, const CString& nid, int errNo, const CString& errmsg);
};

// ---- photo transfers ----

// The overall progress of the photo transfers, posted under the progress message.
struct TransferProgress {
  int speed_down = 0;  // the HTTP library's "speed_down"
  int speed_up = 0;
  int percent = 0;     // 0 to 100
  int succeeded = 0;
  int added = 0;
  uint64_t totalBytes = 0;
};

// A download that ended, posted under the task's message. (An upload that ended is a
// PhotoCopyItem whose sequence is the task's tag.)
struct DownloadDoneNotice {
  int tag = 0;
  CString xid;
  CString nid;
  CString localPath;
  int errorCode = 0;
  CString errmsg;
};

// One running upload as the picture backup is told of it.
struct UploadStateItem {
  CString localPath;
  int percent = 0;
};

// ---- reading the service's members ----

// An album from an element of an album list: xid, creater, creater_qid, name, intro,
// create_time, photo_count, member_count, iscreater, ismember, recover ("0" made empty)
// and type (0 when missing).
AlbumInfo ReadAlbumInfo(const Json::Value& element);

// Which members a photo reply carries: the album list, the copy reply's node and the
// all-photos listing read different sets.
enum class PhotoFields { kAlbumList, kCopyNode, kAllPhoto };
PhotoInfo ReadPhotoInfo(const Json::Value& element, PhotoFields fields);

}  // namespace skydesk
