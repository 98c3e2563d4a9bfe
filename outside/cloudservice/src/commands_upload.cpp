// Upload: address (with instant upload), block compare, blocks, commit, add, whole file.
#include <rapidxml/rapidxml.hpp>

#include <cctype>
#include <cstdlib>
#include <vector>

#include "body_decoder.h"
#include "service.h"

namespace cloudservice {

namespace {

const std::string kEmptyHash = Sha1Hex("");

// Lower-case digits alone pass: a hash written with "A" to "F" is refused here, although SameHash
// would match it.
bool IsHex40(const std::string& s) {
  if (s.size() != 40) return false;
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Content is known by hash and size together. A file of size 0 whose hash is kEmptyHash counts as
// held without asking the store, so it can be placed with nothing uploaded.
bool ContentHeld(Store& store, const std::string& fhash, int64_t size) {
  return (size == 0 && fhash == kEmptyHash) || store.HasFile(fhash, size);
}

// Checks the target path of an upload; creates missing folders when asked.
bool PrepareTarget(Store& store, int64_t account, const std::string& path, bool createDirs, int64_t* parent,
                   std::string* name, int* err) {
  // *parent and *name are written just before the successful return; a caller must not read them
  // after false. PlaceFileIn uses them to look up or insert the file.
  auto parts = SplitPath(path);
  if (parts.empty()) {
    *err = kErrNameInvalid;
    return false;
  }
  // All parts are checked before the first folder is inserted, so a bad file name at the end of a
  // path leaves no new folders behind.
  for (const auto& part : parts) {
    if (!ValidName(part, err)) return false;
  }
  // The walk starts at folder id 0, the root, and stops before the last part: for the parts a, b,
  // c.txt it visits a and b, and c.txt is left to the caller.
  int64_t folder = 0;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    auto next = store.Child(account, folder, parts[i]);
    if (next && !next->isDir) {
      *err = kErrExists;
      return false;
    }
    if (!next) {
      if (!createDirs) {
        *err = kErrParentMissing;
        return false;
      }
      Node n;
      n.pid = folder;
      n.name = parts[i];
      n.isDir = true;
      n.ctime = n.mtime = Now();
      n.attr = 16;
      // The new folder's id becomes the parent of the next part, so a missing a/b is built from
      // the top down in one walk.
      folder = store.InsertNode(account, n);
    } else {
      folder = next->nid;
    }
  }
  // A folder of the same name blocks the upload, while an existing file passes, since PlaceFileIn
  // replaces it.
  auto existing = store.Child(account, folder, parts.back());
  if (existing && existing->isDir) {
    *err = kErrExists;
    return false;
  }
  *parent = folder;
  *name = parts.back();
  return true;
}

// Compares without regard to case, as a base hash comes straight from the request and has not been
// through IsHex40. The casts matter: tolower is undefined for negative char values.
bool SameHash(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Puts the ticket's file at its path (replacing an earlier file of that name, whose content
// stays as one of the file's earlier versions); answers the node's version and, when asked,
// its id. `baseHash`: the content of the cloud version the upload was made from ("" for a
// file the client never had), or null when the client names none. A file that has moved on
// from that version since, to content other than the upload's, is not replaced
// (kErrVersionConflict): the client keeps both versions. A placement is one write transaction,
// its checks and its writes together, so that two uploads based on one version cannot both
// see it; folders it made stay when it is refused, as they would made one by one.
bool PlaceFileIn(Store& store, const Account& account, const UploadTicket& t, bool createDirs, int64_t* ver, int* err,
                 int64_t* placedNid, const std::string* baseHash) {
  // To be run inside the write transaction that PlaceFile opens; called on its own, the checks and
  // the writes below could be split by another upload.
  int64_t parent = 0;
  std::string name;
  if (!PrepareTarget(store, account.id, t.fname, createDirs, &parent, &name, err)) return false;
  auto existing = store.Child(account.id, parent, name);
  // With cloud content X, base Y and upload Z this refuses; with base X, or with upload X, it goes
  // on. If no file is at the path the base is not looked at, so a file deleted from the cloud
  // meanwhile is simply added again.
  if (existing && baseHash && !SameHash(existing->fhash, *baseHash) && !SameHash(existing->fhash, t.fhash)) {
    *err = kErrVersionConflict;
    return false;
  }
  // The replaced file's size is given back before the new one is counted: with a total of 100, 90
  // used and an old file of 30, a new file of 35 fits, as 60 + 35 = 95.
  int64_t used = store.UsedSize(account.id) - (existing ? existing->size : 0);
  if (used + t.fsize > account.totalSize) {
    *err = kErrCloudFull;
    return false;
  }
  // Starting from the existing node keeps its id and every field not assigned below; a new file
  // starts from the defaults.
  Node n = existing ? *existing : Node();
  n.pid = parent;
  n.name = name;
  n.isDir = false;
  n.size = t.fsize;
  n.fhash = t.fhash;
  n.ctime = t.fctime;
  n.mtime = t.fmtime;
  n.attr = t.fattr;
  int64_t nid = n.nid;
  if (existing) {
    // The old node is handed over as it was read, before the update. An upload of the same content
    // and size changes only the node's name, times and attributes and adds no earlier version.
    if (!SameHash(existing->fhash, t.fhash) || existing->size != t.fsize) store.KeepVersion(account.id, *existing);
    store.UpdateNode(account.id, n);
  } else {
    nid = store.InsertNode(account.id, n);
  }
  // Read back from the store, because n still carries the version it had before the write.
  auto placed = store.NodeById(account.id, nid);
  *ver = placed ? placed->ver : 0;
  if (placedNid != nullptr) *placedNid = nid;
  return true;
}

bool PlaceFile(Store& store, const Account& account, const UploadTicket& t, bool createDirs, int64_t* ver, int* err,
               int64_t* placedNid = nullptr, const std::string* baseHash = nullptr) {
  // A refusal comes back through "placed" and not as an exception, so the transaction function
  // ends normally in both cases and *err tells the reason.
  bool placed = false;
  store.db().Write([&] { placed = PlaceFileIn(store, account, t, createDirs, ver, err, placedNid, baseHash); });
  return placed;
}

// The upload's base ("base_fhash"), when the client sends one.
const std::string* BaseHash(const Request& r, std::string& holder) {
  // The result points into "holder", which the caller must keep alive until the placement is done.
  // Null, for a parameter that was not sent, switches the conflict check off in PlaceFileIn.
  if (!r.Has("base_fhash")) return nullptr;
  holder = r.Param("base_fhash");
  return &holder;
}

// This service is named as the only transfer host; the other address attributes are sent empty.
XmlReply& AddTransferHost(XmlReply& reply, const std::string& self) {
  return reply.Attr("http", self).Attr("addr_1", self + ",0,n").Attr("addr_2", "").Attr("backup", "").Attr("url_1", "").Attr("url_2", "");
}

// Checks the request, stores a ticket that the later commands find by "tk", then either places the
// file at once or leaves the client to upload the content.
Reply GetAddr(Service& service, Request& r) {
  Store& store = service.store();
  const Account& account = *r.account;
  UploadTicket t;
  t.account = account.id;
  t.fname = r.Param("fname");
  t.fhash = r.Param("fhash");
  // The default -1 makes a missing size fail the check below, while 0 stays valid for an empty
  // file.
  t.fsize = r.Int("fsize", -1);
  t.fctime = r.Int("fctime");
  t.fmtime = r.Int("fmtime");
  t.fattr = r.Int("fattr");
  if (t.fsize < 0 || !IsHex40(t.fhash)) return Reply::Error(kErrBadParam, "bad file fields");
  // The size is signed as the text received, not as the parsed number: "7" and "07" parse alike
  // but give different signatures.
  ParamList sumPairs{{"qid", account.qid}, {"fhash", t.fhash}, {"fname", t.fname}, {"fsize", r.Param("fsize")}};
  if (!ConstantTimeEqual(SignPairs(sumPairs, service.settings().signSecret), r.Param("fsum"))) {
    return Reply::Error(kErrBadSign, "bad file checksum");
  }
  if (t.fsize > service.settings().maxFileSize) return Reply::Error(kErrTooLarge, "file too large");
  int64_t parent = 0;
  std::string name;
  int err = 0;
  bool createDirs = r.Param("is_createdir") == "1";
  auto parts = SplitPath(t.fname);
  if (parts.empty()) return Reply::Error(kErrNameInvalid, "no name");
  // Names are checked here as well because PrepareTarget, which checks them too, is skipped when
  // folders are to be created.
  for (const auto& part : parts) {
    if (!ValidName(part, &err)) return Reply::Error(err, "bad name");
  }
  // Run only in its non-creating mode, where it merely checks. With "is_createdir" 1 it would
  // insert folders for an upload that may never be finished; those are made at placement instead.
  if (!createDirs && !PrepareTarget(store, account.id, t.fname, false, &parent, &name, &err)) return Reply::Error(err, "bad target");
  auto existing = store.Resolve(account.id, t.fname);
  // An early check that spares the client a useless transfer. PlaceFileIn repeats it, since other
  // files may be placed before this one is.
  int64_t used = store.UsedSize(account.id) - (existing && !existing->isDir ? existing->size : 0);
  if (used + t.fsize > account.totalSize) return Reply::Error(kErrCloudFull, "cloud full");
  t.tk = RandomToken(32);
  store.PutTicket(t);

  XmlReply reply;
  reply.Attr("tk", t.tk).Attr("compress", 1);
  std::string base;
  // Instant upload: content the store already has is placed without a transfer. The reply then has
  // "autoCommit" 1 and the node's version, which the trends handler wrapped around this command
  // reads.
  if (ContentHeld(store, t.fhash, t.fsize)) {
    int64_t ver = 0;
    if (!PlaceFile(store, account, t, createDirs, &ver, &err, nullptr, BaseHash(r, base)))
      return Reply::Error(err, err == kErrVersionConflict ? "the file changed since its base version" : "cannot add the file");
    AddTransferHost(reply, service.selfAddress).Attr("autoCommit", 1).Attr("ver", ver);
    return Reply::Xml(reply.Finish());
  }
  AddTransferHost(reply, service.selfAddress).Attr("autoCommit", 0).Attr("ver", 0);
  return Reply::Xml(reply.Finish());
}

// The block list is flat; a deeply nested document is refused before the (recursive) parser sees it.
bool Shallow(const std::string& document, int maxDepth) {
  // An opening tag raises the depth, a closing tag lowers it, and self-closing tags, declarations
  // and comments leave it alone: <request><block_info/></request> goes 1, 1, 0.
  int depth = 0;
  for (size_t i = 0; i + 1 < document.size(); ++i) {
    if (document[i] != '<') continue;
    char next = document[i + 1];
    if (next == '/') {
      --depth;
    } else if (next != '?' && next != '!') {
      size_t close = document.find('>', i);
      if (close == std::string::npos) return true;  // the parser refuses it
      if (document[close - 1] != '/' && ++depth > maxDepth) return false;
      i = close;
    }
  }
  return true;
}

// *err starts as kErrBadParam, so the early returns need not set it; only a hash mismatch changes
// it. "blocks" must be empty on entry, as its size gives the next expected index, and may be
// partly filled after false.
bool ParseBlockList(std::string document, const UploadTicket& t, std::vector<BlockRef>* blocks, int* err) {
  *err = kErrBadParam;
  if (!Shallow(document, 8)) return false;
  rapidxml::xml_document<> doc;
  try {
    document.push_back('\0');
    // rapidxml writes into the text it parses and its nodes point there, hence the private copy
    // taken by value, which has to outlive every node used below.
    doc.parse<0>(document.data());
  } catch (const rapidxml::parse_error&) {
    return false;
  }
  auto* root = doc.first_node("request");
  if (!root) return false;
  auto* total = root->first_attribute("totalblock");
  if (!total) return false;
  int64_t expected = std::strtoll(total->value(), nullptr, 10);
  std::string hashes;
  int64_t offset = 0;
  for (auto* b = root->first_node("block_info"); b; b = b->next_sibling("block_info")) {
    auto attr = [&](const char* n) -> std::string {
      auto* a = b->first_attribute(n);
      return a ? a->value() : "";
    };
    BlockRef ref;
    ref.index = std::atoi(attr("bidx").c_str());
    ref.size = std::strtoll(attr("bsize").c_str(), nullptr, 10);
    ref.offset = std::strtoll(attr("boffset").c_str(), nullptr, 10);
    ref.hash = attr("bhash");
    // Blocks must be numbered from 1, follow each other without gaps and be full, except the one
    // that ends the file. With block size B and a file of 2B + 5 bytes, the only accepted list has
    // sizes B, B, 5 at offsets 0, B, 2B.
    bool last = offset + ref.size == t.fsize;
    if (ref.index != static_cast<int>(blocks->size()) + 1 || ref.offset != offset || !IsHex40(ref.hash) || ref.size <= 0 ||
        ref.size > kBlockSize || (!last && ref.size != kBlockSize)) {
      return false;
    }
    offset += ref.size;
    hashes += ref.hash;
    blocks->push_back(ref);
    if (static_cast<int64_t>(blocks->size()) > expected) return false;
  }
  if (static_cast<int64_t>(blocks->size()) != expected || offset != t.fsize) return false;
  // A file's hash is the SHA-1 of its block hashes joined as text, not of its bytes: two blocks
  // give Sha1Hex over 80 characters. UploadSink::Finish follows the same rule.
  if (Sha1Hex(hashes) != t.fhash) {
    *err = kErrFileHash;
    return false;
  }
  return true;
}

// A whole file as it arrives: decrypted, inflated, cut into blocks and stored block by block.
class UploadSink : public BodySink {
 public:
  // The decoder's callback captures "this" and uses the ticket and the splitter, so both are
  // declared before the decoder, and the object must stay where it was built.
  UploadSink(Store& store, UploadTicket t, const Session& session, bool decrypt, bool inflate)
      : ticket(std::move(t)),
        store_(store),
        splitter_([&store](const std::string& hash, const std::string& data) { return store.PutBlock(hash, data); }),
        decoder_(decrypt, session.key, session.iv, inflate, [this](const char* p, size_t n) {
          // The limit is tested on decoded bytes before they are fed on, so a body that inflates
          // beyond its declared size is stopped: with a size of 10 and 8 bytes taken, 3 more are
          // refused.
          return splitter_.total() + static_cast<int64_t>(n) <= ticket.fsize && splitter_.Feed(p, n);
        }) {}

  bool Write(const char* data, size_t size) override { return decoder_.Feed(data, size); }

  // 0 when the file is complete and stored, else the error number.
  int Finish() {
    // The decoder finishes first, since anything it still hands over goes to the splitter. The
    // size is compared again because the callback only enforces an upper limit.
    if (!decoder_.Finish() || !splitter_.Finish() || splitter_.total() != ticket.fsize) return kErrBlockData;
    if (Sha1Hex(splitter_.hashText()) != ticket.fhash) return kErrFileHash;
    std::vector<BlockRef> blocks;
    for (const auto& b : splitter_.blocks()) blocks.push_back({static_cast<int>(blocks.size()) + 1, b.hash, b.size, b.offset});
    // Blocks reach the store during Write, but the file's content is recorded only here, after the
    // size and hash checks. A failed upload can thus leave blocks behind, but no file content.
    store_.PutFile(ticket.fhash, ticket.fsize, blocks);
    return 0;
  }

  UploadTicket ticket;

 private:
  Store& store_;
  BlockSplitter splitter_;
  BodyDecoder decoder_;
};

// Null means that the account has no such ticket. The sink takes its own copy of the ticket.
std::unique_ptr<UploadSink> OpenUploadSink(Service& service, Request& r) {
  auto t = service.store().Ticket(r.account->id, r.Param("tk"));
  if (!t) return nullptr;
  return std::make_unique<UploadSink>(service.store(), *t, *r.session, r.Param("encrypt") == "2", r.Param("compress") == "1");
}

// "ver" and "autoCommit" are 0 because a commit only stores content; the file gets its path and
// version from Sync.addFile.
Reply CommitReply(const std::string& tk, const std::string& etk) {
  return Reply::Xml(XmlReply().Attr("ver", 0).Attr("tk", tk).Attr("etk", etk).Attr("autoCommit", 0).Finish());
}

Reply CommitReply(Store& store, const UploadTicket& t) {
  std::string etk = RandomToken(32);
  store.SetTicketEtk(t.tk, etk);
  return CommitReply(t.tk, etk);
}

}  // namespace

// The calls build on each other: Sync.getAddrV4 gives "tk", Upload.request turns it into a "tid",
// Upload.block and Upload.commit use that, and Sync.addFile places the file by "tk".
// Upload.uploadFile replaces the three middle steps.
void RegisterUploadCommands(Service& service) {
  service.Register({"Sync.getAddrV4", Auth::kToken, [&service](Request& r) { return GetAddr(service, r); }});

  service.Register({"Upload.request", Auth::kToken, [&service](Request& r) {
    Store& store = service.store();
    auto t = store.Ticket(r.account->id, r.Param("tk"));
    if (!t) return Reply::Error(kErrTicket, "unknown upload token");
    if (!r.hasFile) return Reply::Error(kErrBadParam, "no block list");
    std::vector<BlockRef> blocks;
    int err = 0;
    if (!ParseBlockList(r.fileData, *t, &blocks, &err)) return Reply::Error(err, "bad block list");
    std::string tid = RandomToken(32);
    std::string sessKey = RandomToken(16);
    store.PutTransfer(tid, r.account->id, t->tk, sessKey, blocks);
    XmlReply reply;
    reply.Attr("btotal", static_cast<int64_t>(blocks.size())).Attr("tid", tid).Attr("sess_key", sessKey);
    for (const auto& b : blocks) {
      // Blocks are looked up by hash alone, whichever file brought them. One marked found need not
      // be sent, as the commit only asks whether the store has it.
      reply.Child("block_info").Attr("bidx", b.index).Attr("bhash", b.hash).Attr("found", store.HasBlock(b.hash) ? 1 : 0);
    }
    return Reply::Xml(reply.Finish());
  }});

  service.Register({"Upload.block", Auth::kToken, [&service](Request& r) {
    Store& store = service.store();
    std::string sessKey;
    BlockRef found;
    if (!store.TransferBlock(r.Param("tid"), r.account->id, r.Int("bidx"), &sessKey, &found) ||
        (r.Has("sess_key") && r.Param("sess_key") != sessKey)) {
      return Reply::Error(kErrTransfer, "unknown transfer");
    }
    // Index 0 means that the transfer exists but has no such block, since real blocks count from
    // 1.
    const BlockRef* block = found.index != 0 && found.hash == r.Param("bhash") ? &found : nullptr;
    if (!block || r.Int("bsize", -1) != block->size || r.Int("boffset", -1) != block->offset) {
      return Reply::Error(kErrBlockData, "not a block of this transfer");
    }
    if (!r.hasFile) return Reply::Error(kErrBadParam, "no block data");
    std::string data;
    BodyDecoder decoder(r.Param("encrypt") == "2", r.session->key, r.session->iv, r.Param("compress") == "1",
                        [&](const char* p, size_t n) {
                          // Refusing before the append keeps the buffer within the block's size,
                          // however far the data inflates.
                          if (data.size() + n > static_cast<size_t>(block->size)) return false;
                          data.append(p, n);
                          return true;
                        });
    bool ok = decoder.Feed(r.fileData.data(), r.fileData.size()) && decoder.Finish();
    if (!ok || static_cast<int64_t>(data.size()) != block->size || !store.PutBlock(block->hash, data)) {
      return Reply::Error(kErrBlockData, "block data does not match");
    }
    return Reply::Xml(XmlReply().Finish());
  }});

  service.Register({"Upload.commit", Auth::kToken, [&service](Request& r) {
    Store& store = service.store();
    std::string tk;
    std::vector<BlockRef> blocks;
    if (!store.Transfer(r.Param("tid"), r.account->id, &tk, &blocks)) return Reply::Error(kErrTransfer, "unknown transfer");
    auto t = store.Ticket(r.account->id, tk);
    if (!t) return Reply::Error(kErrTicket, "unknown upload token");
    // The client decides which blocks it sends, so each is looked up again; a single missing one
    // refuses the commit before anything is recorded.
    for (const auto& b : blocks) {
      if (!store.HasBlock(b.hash)) return Reply::Error(kErrCommitIncomplete, "blocks missing");
    }
    std::string etk = RandomToken(32);
    store.CommitFile(t->tk, t->fhash, t->fsize, blocks, etk);
    return CommitReply(t->tk, etk);
  }});

  Command uploadFile{"Upload.uploadFile", Auth::kToken, [&service](Request& r) {
    std::unique_ptr<UploadSink> own;
    // The cast gives null when no sink was opened for the body; the file is then taken from
    // r.fileData and fed to a local sink in one piece.
    auto* sink = dynamic_cast<UploadSink*>(r.sink.get());
    if (!sink) {
      if (!(own = OpenUploadSink(service, r))) return Reply::Error(kErrTicket, "unknown upload token");
      if (!r.hasFile) return Reply::Error(kErrBadParam, "no file data");
      // Noted in the request so that both ways of receiving the body share the check below.
      if (!own->Write(r.fileData.data(), r.fileData.size())) r.sinkFailed = true;
      sink = own.get();
    }
    if (r.sinkFailed) return Reply::Error(kErrBlockData, "file data does not match");
    if (int err = sink->Finish()) return Reply::Error(err, "file data does not match");
    return CommitReply(service.store(), sink->ticket);
  }};
  uploadFile.openSink = [&service](Request& r) -> std::unique_ptr<BodySink> { return OpenUploadSink(service, r); };
  service.Register(std::move(uploadFile));

  service.Register({"Sync.addFile", Auth::kToken, [&service](Request& r) {
    Store& store = service.store();
    auto t = store.Ticket(r.account->id, r.Param("tk"));
    if (!t || (r.Has("fname") && r.Param("fname") != t->fname)) return Reply::Error(kErrTicket, "unknown upload token");
    // Looked up by the ticket's hash and size, so content must have been committed, or be held
    // already, before the file can be placed.
    if (!ContentHeld(store, t->fhash, t->fsize)) return Reply::Error(kErrCommitIncomplete, "content not stored");
    int64_t ver = 0;
    int err = 0;
    std::string base;
    if (!PlaceFile(store, *r.account, *t, r.Param("is_createdir") == "1", &ver, &err, nullptr, BaseHash(r, base)))
      return Reply::Error(err, err == kErrVersionConflict ? "the file changed since its base version" : "cannot add the file");
    return Reply::Xml(XmlReply().Attr("ver", ver).Finish());
  }});
}

}  // namespace cloudservice

#include "spaces.h"

namespace cloudservice {

// For the group and safe-box families, which place files in spaces of their own.
bool UploadContentHeld(Store& store, const std::string& fhash, int64_t size) { return ContentHeld(store, fhash, size); }

// No base hash is passed on, so an existing file at the path is replaced without the version
// conflict check.
bool PlaceUploadedFile(Store& store, const Account& account, const UploadTicket& ticket, bool createDirs, int64_t* ver,
                       int* err, int64_t* nid) {
  return PlaceFile(store, account, ticket, createDirs, ver, err, nid);
}

}  // namespace cloudservice
