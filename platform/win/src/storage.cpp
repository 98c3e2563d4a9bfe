// Compound files over libgsf. Both directions share one in-memory element tree: a file
// opened for reading fills the tree lazily from the file (names on first walk of a
// storage, bytes on first read of a stream); a new file is built in the tree and written
// out whole by Commit.
#include "win/storage.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win/text.h"

namespace {

// A compound file directory entry has room for 32 UTF-16 units including the terminating zero,
// which leaves 31 for the name itself.
constexpr size_t kMaxNameLength = 31;

// Has to run before the first libgsf call. OpenCompoundFile and StgCreateDocfile both call it, and
// call_once makes repeated or concurrent calls harmless.
void InitGsf() {
  static std::once_flag once;
  std::call_once(once, [] {
    gsf_init();
    // A damaged file is reported through the results; the library's own complaints
    // about it would only clutter the error output.
    auto quiet = [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {};
    // G_LOG_LEVEL_ERROR is left out, so messages of that level keep GLib's default handling.
    const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_CRITICAL |
                                                    G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO | G_LOG_LEVEL_DEBUG);
    g_log_set_handler("libgsf:msole", levels, quiet, nullptr);
    g_log_set_handler("libgsf", levels, quiet, nullptr);
  });
}

// Folds ASCII and Latin-1 letters without depending on the locale, so 0xE9 becomes 0xC9. 0xF7 is
// excluded because it is the division sign, and subtracting 0x20 would make it equal to the
// multiplication sign 0xD7. Characters outside these ranges compare exactly.
wchar_t FoldCase(wchar_t c) {
  if (c >= L'a' && c <= L'z') return static_cast<wchar_t>(c - L'a' + L'A');
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<wchar_t>(c - 0x20);
  return c;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}

bool ValidName(LPCWSTR name) {
  if (!name) return false;
  const size_t n = std::wcslen(name);
  if (n == 0 || n > kMaxNameLength) return false;
  return std::wcspbrk(name, L"/\\:!") == nullptr;
}

// Owns one GObject reference and drops it at scope end. The constructor adopts the reference
// without adding one, and copying is disabled because two owners would unref the same reference
// twice.
template <class T>
struct GRef {
  T* p = nullptr;
  GRef() = default;
  explicit GRef(T* adopt) : p(adopt) {}
  GRef(const GRef&) = delete;
  GRef& operator=(const GRef&) = delete;
  ~GRef() {
    if (p) g_object_unref(p);
  }
};

// One element of the tree, either a storage using `children` or a stream using `data`. It owns the
// reference in `source`, and copying is disabled for that reason.
struct Node {
  std::wstring name;
  bool storage = false;
  // Contents held in memory (a new file, or what was read from the file).
  std::string data;
  std::vector<std::shared_ptr<Node>> children;
  // Source in the opened file; null for elements made in memory.
  GsfInput* source = nullptr;
  // Both flags start true because an element made in memory has nothing to fetch. Code that
  // attaches a `source` must clear the flag that applies, or the element will look empty.
  bool dataLoaded = true;
  bool childrenLoaded = true;
  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  ~Node() {
    if (source) g_object_unref(source);
  }
};

// Shared by the root object and every storage and stream object opened below it, so the tree stays
// alive until the last of them is released.
struct Document {
  std::string path;  // UTF-8 file name
  bool writable = false;
  // Set by each change to the tree or to stream bytes, and cleared only once WriteDocument has put
  // the finished file in place.
  bool dirty = false;
  std::shared_ptr<Node> root;
};

HRESULT LoadChildren(Node& node) {
  if (node.childrenLoaded) return S_OK;
  GsfInfile* dir = GSF_INFILE(node.source);
  const int count = gsf_infile_num_children(dir);
  for (int i = 0; i < count; ++i) {
    GsfInput* child = gsf_infile_child_by_index(dir, i);
    if (!child) continue;  // a damaged entry is left out
    auto n = std::make_shared<Node>();
    const char* name = gsf_input_name(child);
    n->name = win::Utf8ToWide(name ? name : "");
    // The reference returned by gsf_infile_child_by_index passes to the node, whose destructor
    // releases it.
    n->source = child;
    // Being a GsfInfile is not enough to be a storage: libgsf reports a child count of -1 for an
    // element that cannot have children. An empty storage reports 0 and still counts as one.
    n->storage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
    // Only the flag that matters for the kind is left false. A storage never reaches the byte
    // reader, and a stream's source is never walked as a directory.
    n->dataLoaded = n->storage;
    n->childrenLoaded = !n->storage;
    node.children.push_back(std::move(n));
  }
  node.childrenLoaded = true;
  return S_OK;
}

// Reads the whole stream on first use. The bytes go into a local string and are moved to the node
// only when complete, so a failed read leaves the node unloaded and the next call tries again.
HRESULT LoadData(Node& node) {
  if (node.dataLoaded) return S_OK;
  const gsf_off_t size = gsf_input_size(node.source);
  // gsf_input_seek returns true on failure, the reverse of most libgsf calls. The rewind ensures
  // that reading starts at byte 0.
  if (size < 0 || gsf_input_seek(node.source, 0, G_SEEK_SET)) return STG_E_READFAULT;
  std::string bytes;
  bytes.resize(static_cast<size_t>(size));
  size_t done = 0;
  while (done < bytes.size()) {
    // Reads at most 65536 bytes at a time; a stream of 150000 bytes takes chunks of 65536, 65536
    // and 18928.
    const size_t chunk = std::min<size_t>(bytes.size() - done, 1 << 16);
    if (!gsf_input_read(node.source, chunk, reinterpret_cast<guint8*>(bytes.data() + done))) return STG_E_READFAULT;
    done += chunk;
  }
  node.data = std::move(bytes);
  node.dataLoaded = true;
  return S_OK;
}

// Answers from the source when the bytes are not loaded yet, so Stat, enumeration and seeking from
// the end don't pull a stream into memory.
ULONGLONG NodeSize(const Node& node) {
  if (node.storage) return 0;
  if (!node.dataLoaded) {
    const gsf_off_t size = gsf_input_size(node.source);
    return size > 0 ? static_cast<ULONGLONG>(size) : 0;
  }
  return node.data.size();
}

// Writes the children depth first. Each child is closed before the next one is created and before
// its parent is closed. An empty stream skips the write but still gets its entry.
bool WriteNode(GsfOutfile* dir, const Node& node) {
  for (const auto& child : node.children) {
    const std::string name = win::WideToUtf8(child->name);
    GRef<GsfOutput> out(gsf_outfile_new_child(dir, name.c_str(), child->storage));
    if (!out.p) return false;
    bool ok = true;
    if (child->storage) {
      ok = WriteNode(GSF_OUTFILE(out.p), *child);
    } else if (!child->data.empty()) {
      ok = gsf_output_write(out.p, child->data.size(), reinterpret_cast<const guint8*>(child->data.data()));
    }
    // The close is attempted even after a failed write, and either failure stops the whole walk.
    if (!gsf_output_close(out.p)) ok = false;
    if (!ok) return false;
  }
  return true;
}

HRESULT WriteDocument(Document& doc) {
  // The new contents go to a file beside the target, for example "a.doc.writing" for "a.doc".
  // Being in the same folder lets rename replace the target in one step.
  const std::string tmp = doc.path + ".writing";
  bool ok = false;
  {
    GError* err = nullptr;
    GRef<GsfOutput> file(gsf_output_stdio_new(tmp.c_str(), &err));
    if (err) g_error_free(err);
    if (!file.p) return STG_E_WRITEFAULT;
    GRef<GsfOutfile> ole(gsf_outfile_msole_new(file.p));
    if (ole.p) {
      ok = WriteNode(ole.p, *doc.root);
      // Closing the compound file is what completes its internal tables, so a failure here means
      // the output is unusable even if all the streams were written.
      if (!gsf_output_close(GSF_OUTPUT(ole.p))) ok = false;
    }
    // The underlying file is closed here only if it is still open, and before the rename below, so
    // that buffered bytes are written out first.
    if (!gsf_output_is_closed(file.p) && !gsf_output_close(file.p)) ok = false;
  }
  // On failure the previous file at the target path is untouched and `dirty` stays set, so a later
  // Commit writes again.
  if (!ok || std::rename(tmp.c_str(), doc.path.c_str()) != 0) {
    unlink(tmp.c_str());
    return STG_E_WRITEFAULT;
  }
  doc.dirty = false;
  return S_OK;
}

class RefCounted {
 protected:
  // Starts at 1, which is the reference handed to the caller along with the new object.
  std::atomic<ULONG> refs_{1};
};

class StreamImpl final : public IStream, RefCounted {
 public:
  // Objects opened on the same element share its bytes through the node, but each has its own
  // position.
  StreamImpl(std::shared_ptr<Document> doc, std::shared_ptr<Node> node) : doc_(std::move(doc)), node_(std::move(node)) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The decrement and the read of the result are one atomic step, so only one caller can see
    // zero and delete the object.
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT Read(void* pv, ULONG cb, ULONG* read) override {
    if (read) *read = 0;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = LoadData(*node_); FAILED(hr)) return hr;
    const std::string& d = node_->data;
    ULONG n = 0;
    // The comparison comes first because the unsigned subtraction would wrap for a position past
    // the end. With 10 bytes, position 8 and cb 5, 2 bytes are copied. Reading at or past the end
    // yields S_OK with a count of 0.
    if (pos_ < d.size()) n = static_cast<ULONG>(std::min<ULONGLONG>(cb, d.size() - pos_));
    if (n) std::memcpy(pv, d.data() + pos_, n);
    pos_ += n;
    if (read) *read = n;
    return S_OK;
  }
  HRESULT Write(const void* pv, ULONG cb, ULONG* written) override {
    if (written) *written = 0;
    if (!doc_->writable) return STG_E_ACCESSDENIED;
    if (!pv && cb) return STG_E_INVALIDPOINTER;
    // No LoadData is needed here or in SetSize: only StgCreateDocfile makes a document writable,
    // and its elements all live in memory. Writable access to an opened file would need a load
    // first.
    std::string& d = node_->data;
    // Growing fills any gap with zeros. With 4 bytes, position 10 and cb 2, the stream becomes 12
    // bytes long and bytes 4 to 9 are zero.
    if (pos_ + cb > d.size()) d.resize(static_cast<size_t>(pos_ + cb));
    if (cb) std::memcpy(d.data() + pos_, pv, cb);
    pos_ += cb;
    doc_->dirty = true;
    if (written) *written = cb;
    return S_OK;
  }
  HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
    LONGLONG base = 0;
    switch (origin) {
      case STREAM_SEEK_SET: base = 0; break;
      case STREAM_SEEK_CUR: base = static_cast<LONGLONG>(pos_); break;
      case STREAM_SEEK_END: base = static_cast<LONGLONG>(NodeSize(*node_)); break;
      default: return STG_E_INVALIDFUNCTION;
    }
    const LONGLONG target = base + move.QuadPart;
    // A target before the start is refused and leaves the position as it was. A target past the
    // end is accepted, and the stream grows only if something is written there.
    if (target < 0) return STG_E_INVALIDFUNCTION;
    pos_ = static_cast<ULONGLONG>(target);
    if (newPosition) newPosition->QuadPart = pos_;
    return S_OK;
  }
  HRESULT SetSize(ULARGE_INTEGER size) override {
    if (!doc_->writable) return STG_E_ACCESSDENIED;
    node_->data.resize(static_cast<size_t>(size.QuadPart));
    doc_->dirty = true;
    return S_OK;
  }
  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    if (!(flags & STATFLAG_NONAME)) stat->pwcsName = node_->name;
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = NodeSize(*node_);
    stat->grfMode = doc_->writable ? STGM_READWRITE : STGM_READ;
    return S_OK;
  }

 private:
  std::shared_ptr<Document> doc_;
  std::shared_ptr<Node> node_;
  ULONGLONG pos_ = 0;
};

class EnumImpl final : public IEnumSTATSTG, RefCounted {
 public:
  // Holds a snapshot taken by EnumElements, so later changes to the storage don't affect a running
  // enumeration.
  explicit EnumImpl(std::vector<STATSTG> items) : items_(std::move(items)) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT Next(ULONG celt, STATSTG* elements, ULONG* fetched) override {
    if (!elements && celt) return STG_E_INVALIDPOINTER;
    ULONG n = 0;
    while (n < celt && next_ < items_.size()) elements[n++] = items_[next_++];
    if (fetched) *fetched = n;
    // S_FALSE means fewer elements than requested. With 5 items and celt 3, the first call gives 3
    // and S_OK, the second 2 and S_FALSE.
    return n == celt ? S_OK : S_FALSE;
  }
  HRESULT Reset() override {
    next_ = 0;
    return S_OK;
  }

 private:
  std::vector<STATSTG> items_;
  size_t next_ = 0;
};

class StorageImpl final : public IStorage, RefCounted {
 public:
  StorageImpl(std::shared_ptr<Document> doc, std::shared_ptr<Node> node, bool isRoot)
      : doc_(std::move(doc)), node_(std::move(node)), isRoot_(isRoot) {}
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG n = --refs_;
    if (n == 0) {
      // Releasing the root object writes pending changes, while substorages don't. Release cannot
      // report the result, so a caller that needs it has to call Commit beforehand.
      if (isRoot_ && doc_->writable && doc_->dirty) WriteDocument(*doc_);
      delete this;
    }
    return n;
  }
  HRESULT CreateStream(LPCWSTR name, DWORD mode, DWORD, DWORD, IStream** out) override {
    return Create(name, mode, false, reinterpret_cast<void**>(out));
  }
  HRESULT OpenStream(LPCWSTR name, void*, DWORD, DWORD, IStream** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::shared_ptr<Node> child;
    if (HRESULT hr = Find(name, false, child); FAILED(hr)) return hr;
    *out = new StreamImpl(doc_, child);
    return S_OK;
  }
  HRESULT CreateStorage(LPCWSTR name, DWORD mode, DWORD, DWORD, IStorage** out) override {
    return Create(name, mode, true, reinterpret_cast<void**>(out));
  }
  HRESULT OpenStorage(LPCWSTR name, IStorage*, DWORD, void*, DWORD, IStorage** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    std::shared_ptr<Node> child;
    if (HRESULT hr = Find(name, true, child); FAILED(hr)) return hr;
    *out = new StorageImpl(doc_, child, false);
    return S_OK;
  }
  HRESULT EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    // Loads the names of the direct children only; stream bytes and deeper levels stay unread.
    if (HRESULT hr = LoadChildren(*node_); FAILED(hr)) return hr;
    std::vector<STATSTG> items;
    for (const auto& c : node_->children) {
      STATSTG s;
      s.pwcsName = c->name;
      s.type = c->storage ? STGTY_STORAGE : STGTY_STREAM;
      s.cbSize.QuadPart = NodeSize(*c);
      items.push_back(std::move(s));
    }
    *out = new EnumImpl(std::move(items));
    return S_OK;
  }
  HRESULT Commit(DWORD) override {
    if (!doc_->writable) return S_OK;
    // Writes the entire document from its root, even when called on a substorage.
    return doc_->dirty ? WriteDocument(*doc_) : S_OK;
  }
  HRESULT Stat(STATSTG* stat, DWORD flags) override {
    if (!stat) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    if (!(flags & STATFLAG_NONAME)) stat->pwcsName = isRoot_ ? win::Utf8ToWide(doc_->path) : node_->name;
    stat->type = STGTY_STORAGE;
    stat->grfMode = doc_->writable ? STGM_READWRITE : STGM_READ;
    return S_OK;
  }

 private:
  HRESULT Find(LPCWSTR name, bool storage, std::shared_ptr<Node>& found) {
    if (!name) return STG_E_INVALIDPOINTER;
    if (HRESULT hr = LoadChildren(*node_); FAILED(hr)) return hr;
    const std::wstring wanted(name);
    for (const auto& c : node_->children) {
      if (!SameName(c->name, wanted)) continue;
      // A matching name of the other kind ends the search as not found, so opening a stream as a
      // storage fails.
      if (c->storage != storage) return STG_E_FILENOTFOUND;
      found = c;
      return S_OK;
    }
    return STG_E_FILENOTFOUND;
  }

  HRESULT Create(LPCWSTR name, DWORD mode, bool storage, void** out) {
    if (!out) return STG_E_INVALIDPOINTER;
    *out = nullptr;
    if (!doc_->writable) return STG_E_ACCESSDENIED;
    if (!ValidName(name)) return STG_E_INVALIDNAME;
    const std::wstring wanted(name);
    // The list is used without LoadChildren because a writable document is built entirely in
    // memory.
    auto& kids = node_->children;
    auto it = std::find_if(kids.begin(), kids.end(), [&](const auto& c) { return SameName(c->name, wanted); });
    if (it != kids.end()) {
      if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
      // Removes the old element whatever its kind, with everything below it. Objects still open on
      // it keep it alive, but it is no longer in the tree and won't be written.
      kids.erase(it);
    }
    auto n = std::make_shared<Node>();
    n->name = wanted;
    n->storage = storage;
    kids.push_back(n);
    doc_->dirty = true;
    // The pointer is converted to its interface type before being stored as void*, because the
    // caller reads it back as exactly that type.
    if (storage)
      *out = static_cast<IStorage*>(new StorageImpl(doc_, n, false));
    else
      *out = static_cast<IStream*>(new StreamImpl(doc_, n));
    return S_OK;
  }

  std::shared_ptr<Document> doc_;
  std::shared_ptr<Node> node_;
  bool isRoot_;
};

GsfInfile* OpenCompoundFile(const std::string& path, HRESULT& hr) {
  InitGsf();
  // Checked separately so that a missing file gives STG_E_FILENOTFOUND, while one that exists but
  // can't be opened gives STG_E_ACCESSDENIED.
  if (access(path.c_str(), F_OK) != 0) {
    hr = STG_E_FILENOTFOUND;
    return nullptr;
  }
  GError* err = nullptr;
  GRef<GsfInput> input(gsf_input_stdio_new(path.c_str(), &err));
  if (err) g_error_free(err);
  // GLib expects the error pointer to be null on entry, and g_error_free doesn't reset it.
  err = nullptr;
  if (!input.p) {
    hr = STG_E_ACCESSDENIED;
    return nullptr;
  }
  // The compound file takes its own reference to the input, so it keeps working after `input` goes
  // out of scope.
  GsfInfile* ole = gsf_infile_msole_new(input.p, &err);
  if (err) g_error_free(err);
  // This code stands for a file that exists but isn't a compound file; StgIsStorageFile depends on
  // it.
  hr = ole ? S_OK : STG_E_FILEALREADYEXISTS;
  return ole;
}

}  // namespace

HRESULT StgOpenStorage(LPCWSTR path, IStorage*, DWORD mode, void*, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!path || !*path) return STG_E_INVALIDNAME;
  // The low two bits hold the access mode: 0 read, 1 write, 2 read and write. Opening supports
  // reading only; sharing flags in the higher bits are ignored.
  if ((mode & 3) != STGM_READ) return STG_E_INVALIDFLAG;
  auto doc = std::make_shared<Document>();
  doc->path = win::WideToUtf8(path);
  HRESULT hr = S_OK;
  GsfInfile* ole = OpenCompoundFile(doc->path, hr);
  if (!ole) return hr;
  doc->root = std::make_shared<Node>();
  doc->root->storage = true;
  // The root node takes over the reference to `ole` and releases it when the tree goes away.
  doc->root->source = GSF_INPUT(ole);
  doc->root->childrenLoaded = false;
  *out = new StorageImpl(doc, doc->root, true);
  return S_OK;
}

HRESULT StgCreateDocfile(LPCWSTR path, DWORD mode, DWORD, IStorage** out) {
  if (!out) return STG_E_INVALIDPOINTER;
  *out = nullptr;
  if (!path || !*path) return STG_E_INVALIDNAME;
  if ((mode & 3) == STGM_READ) return STG_E_INVALIDFLAG;
  InitGsf();
  auto doc = std::make_shared<Document>();
  doc->path = win::WideToUtf8(path);
  doc->writable = true;
  doc->root = std::make_shared<Node>();
  doc->root->storage = true;
  // Has to come before the first write, which would otherwise replace an existing file that the
  // caller didn't agree to overwrite.
  if (!(mode & STGM_CREATE) && access(doc->path.c_str(), F_OK) == 0) return STG_E_FILEALREADYEXISTS;
  // The file exists from here on, as on Windows, even before the first commit.
  doc->dirty = true;
  if (HRESULT hr = WriteDocument(*doc); FAILED(hr)) return hr;
  *out = new StorageImpl(doc, doc->root, true);
  return S_OK;
}

HRESULT StgIsStorageFile(LPCWSTR path) {
  if (!path) return STG_E_INVALIDNAME;
  HRESULT hr = S_OK;
  GsfInfile* ole = OpenCompoundFile(win::WideToUtf8(path), hr);
  if (ole) {
    g_object_unref(ole);
    return S_OK;
  }
  // An existing file of another format is a valid "no", given as S_FALSE. A missing or unreadable
  // file stays an error.
  return hr == STG_E_FILEALREADYEXISTS ? S_FALSE : hr;
}
