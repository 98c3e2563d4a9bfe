// Reading albums and photos from the photo API's JSON.
#include "photo/album_records.h"

#include <algorithm>
#include <cstring>

#include "foundation/json_value.h"

namespace skydesk {

void CopyThumbText(wchar_t (&target)[kThumbTextSize], const CString& text) {
  const size_t n = std::min<size_t>(static_cast<size_t>(text.GetLength()), kThumbTextSize - 1);
  std::copy(text.GetString(), text.GetString() + n, target);
  target[n] = 0;
}

ThumbReply* NewThumbReply() {
  auto* reply = new ThumbReply;
  std::memset(reply, 0, sizeof *reply);
  return reply;
}

void RecycleReply::Add(const CString& xid, const CString& nid, int errNo, const CString& errmsg) {
  if (nid.IsEmpty()) return;
  auto group = std::find_if(groups.begin(), groups.end(), [&](const RecycleGroup& g) { return g.xid == xid; });
  if (group == groups.end()) {
    groups.push_back(RecycleGroup{xid, {}, errNo, errmsg});
    group = groups.end() - 1;
  }
  if (std::find(group->nids.begin(), group->nids.end(), nid) == group->nids.end()) group->nids.push_back(nid);
}

namespace {

uint64_t MemberUInt64(const Json::Value& value, const char* name) {
  return static_cast<uint64_t>(JsonToInt64(JsonMemberValue(value, name)));
}

CString CoverText(const Json::Value& element) {
  CString recover = JsonMemberText(element, "recover");
  return recover == L"0" ? CString() : recover;
}

}  // namespace

AlbumInfo ReadAlbumInfo(const Json::Value& element) {
  AlbumInfo album;
  album.xid = JsonMemberText(element, "xid");
  album.creater = JsonMemberUtf8Text(element, "creater");
  album.creater_qid = JsonMemberText(element, "creater_qid");
  album.name = JsonMemberUtf8Text(element, "name");
  album.intro = JsonMemberUtf8Text(element, "intro");
  album.create_time = JsonMemberInt(element, "create_time");
  album.photo_count = JsonMemberInt(element, "photo_count");
  album.member_count = JsonMemberInt(element, "member_count");
  album.iscreater = JsonMemberInt(element, "iscreater");
  album.ismember = JsonMemberInt(element, "ismember");
  album.recover = CoverText(element);
  album.type = JsonMemberInt(element, "type");
  return album;
}

PhotoInfo ReadPhotoInfo(const Json::Value& element, PhotoFields fields) {
  PhotoInfo photo;
  photo.nid = JsonMemberText(element, "nid");
  photo.qid = JsonMemberText(element, "qid");
  photo.fname = JsonMemberUtf8Text(element, "fname");
  photo.fsize = MemberUInt64(element, "fsize");
  photo.attribute = JsonMemberInt(element, "attribute");
  photo.create_time = JsonMemberInt(element, "create_time");
  photo.modify_time = JsonMemberInt(element, "modify_time");
  photo.ext_time = JsonMemberInt(element, "ext_time");
  photo.file_hash = JsonMemberText(element, "file_hash");
  if (fields == PhotoFields::kAlbumList) {
    if (photo.fname.IsEmpty()) photo.fname = JsonMemberUtf8Text(element, "name");
    return photo;
  }
  photo.add_time = JsonMemberInt(element, "add_time");
  photo.height = JsonMemberInt(element, "height");
  photo.width = JsonMemberInt(element, "width");
  photo.latitude = JsonMemberInt(element, "latitude");
  photo.longitude = JsonMemberInt(element, "longitude");
  photo.model = JsonMemberText(element, "model");
  if (fields == PhotoFields::kAllPhoto) {
    photo.status = JsonMemberInt(element, "status");
    // The time line groups by ext_time; a photo without one sorts by its modification.
    if (photo.ext_time == 0) photo.ext_time = photo.modify_time;
  }
  return photo;
}

}  // namespace skydesk
