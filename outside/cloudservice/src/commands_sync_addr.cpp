// The upload address of a picture for the photo albums (Sync.getAddr): the file's fields
// as form fields, signed by "fsum" (with skydesk's own secret, the setting appSignSecret); content the service holds is filed at once (autoCommit
// with the node), otherwise an upload token and the host to send the blocks to.
#include "photo_space.h"
#include "spaces.h"

namespace cloudservice {

void RegisterSyncAddrCommands(Service& service) {
  service.Register({"Sync.getAddr", Auth::kToken, [&service](Request& r) {
    const Account& account = *r.account;
    UploadTicket t;
    t.account = account.id;
    t.fname = PhotoArg(r, "fname");
    t.fhash = PhotoArg(r, "fhash");
    t.fsize = PhotoArgInt(r, "fsize", -1);
    t.fctime = PhotoArgInt(r, "fctime");
    t.fmtime = PhotoArgInt(r, "fmtime");
    t.fattr = PhotoArgInt(r, "fattr");
    int err = 0;
    if (t.fsize < 0 || t.fhash.size() != 40) return JsonError(kErrBadParam, "bad file fields");
    ParamList sumPairs{{"qid", account.qid}, {"fhash", t.fhash}, {"fname", t.fname}, {"fsize", PhotoArg(r, "fsize")}};
    if (!ConstantTimeEqual(SignPairs(sumPairs, service.settings().appSignSecret), PhotoArg(r, "fsum"))) {
      return JsonError(kErrBadSign, "bad file checksum");
    }
    if (t.fsize > service.settings().maxFileSize) return JsonError(kErrTooLarge, "file too large");
    if (t.fname.empty() || !ValidName(t.fname.substr(t.fname.find_last_of("/\\") + 1), &err)) {
      return JsonError(err ? err : kErrNameInvalid, "bad name");
    }
    // The form's xid: the query's "xid" is "0" for the all-photos space.
    std::string xid = Find(r.form, "xid");
    PhotoSpace& space = PhotoSpaceOf(service);
    std::lock_guard<std::mutex> hold(space.lock);
    if (!xid.empty()) {
      StoredAlbum* album = space.Album(xid);
      if (!album || !album->members.count(account.qid)) return JsonError(kErrAlbumUnknown, "unknown album");
    }
    t.tk = RandomToken(32);
    service.store().PutTicket(t);
    if (UploadContentHeld(service.store(), t.fhash, t.fsize)) {
      const std::string node = PlaceUploadedPhoto(service.store(), space, account, t, xid, &err);
      if (node.empty()) return JsonError(err, "cannot add the photo");
      return JsonData("{\"autoCommit\":1,\"tk\":" + JsonQuote(t.tk) + ",\"node_info\":" + node + "}");
    }
    space.uploadAlbums[t.tk] = xid;
    const std::string self = service.selfAddress;
    return JsonData("{\"autoCommit\":0,\"tk\":" + JsonQuote(t.tk) + ",\"http\":" + JsonQuote(self) + ",\"addr_1\":" +
                    JsonQuote(self + ",0,n") + ",\"addr_2\":\"\",\"backup\":\"\"}");
  }});
}

}  // namespace cloudservice
