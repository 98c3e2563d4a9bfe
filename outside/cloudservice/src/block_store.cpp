/*
 * Keeps blocks in append-only pack files and finds them through an index in memory, which the
 * constructor rebuilds by walking the record heads. Put writes under the lock of the pack picked
 * by the hash and only then enters the block in the index, so whatever Find returns is already
 * whole on disk. Get and Has ask the index first and fall back to the one-file-per-block layout
 * when its folders were seen at the start. Where both locks are held, the pack's is taken before
 * the index's; keep that order.
 */
#include "block_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "wire.h"

namespace fs = std::filesystem;

namespace cloudservice {

namespace {

// A record's head: the mark, the hash in hex, the size and its complement (little-endian).
constexpr char kMark[8] = {'C', 'S', 'B', 'L', 'O', 'C', 'K', '1'};
// 8 bytes of mark, 40 of hash, 8 of size and 8 of its complement. Load relies on these offsets (0,
// 8, 48, 56), so changing them makes existing packs unreadable.
constexpr size_t kHeadSize = 64;

// Lower case only, so a block has a single spelling and LegacyPath, reached only after this check,
// gets 40 hex digits.
bool IsHash(const std::string& hash) {
  if (hash.size() != 40) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

int Nibble(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

void PutLe(unsigned char* out, uint64_t value) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLe(const unsigned char* in) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
  return value;
}

// pread takes its own offset and leaves the descriptor's alone, so several threads can read one
// pack at once. Reaching the end of the file early counts as failure.
bool ReadAt(int fd, char* out, size_t size, uint64_t offset) {
  while (size > 0) {
    const ssize_t n = pread(fd, out, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

size_t BlockStore::KeyHash::operator()(const Key& key) const {
  size_t h;
  std::memcpy(&h, key.data(), sizeof h);  // a SHA-1 is spread well enough
  return h;
}

// Packs 40 hex digits into 20 bytes, two digits to a byte: "a3" becomes 0xa3. The key is left
// alone when the hash is malformed.
static bool ToKey(const std::string& hash, std::array<unsigned char, 20>* key) {
  if (!IsHash(hash)) return false;
  for (size_t i = 0; i < 20; ++i) (*key)[i] = static_cast<unsigned char>(Nibble(hash[2 * i]) << 4 | Nibble(hash[2 * i + 1]));
  return true;
}

// Lowering kPacks would leave the higher-numbered packs unopened and their blocks unfound. Raising
// it is harmless to old blocks, as the index remembers the pack each was read from.
BlockStore::BlockStore(const std::string& folder) : folder_(folder) {
  fs::create_directories(folder_);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder_, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() == 2 && entry.is_directory(ec)) legacy_ = true;
  }
  for (uint32_t p = 0; p < kPacks; ++p) {
    auto pack = std::make_unique<Pack>();
    char name[16];
    std::snprintf(name, sizeof name, "pack-%02u", static_cast<unsigned>(p));
    const std::string path = folder_ + "/" + name;
    pack->fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (pack->fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    packs_.push_back(std::move(pack));
    Load(p);
  }
}

BlockStore::~BlockStore() {
  for (auto& pack : packs_) ::close(pack->fd);
}

// Reads the heads from the start; a record that is not whole ends the pack and is cut off.
void BlockStore::Load(uint32_t p) {
  Pack& pack = *packs_[p];
  struct stat st {};
  if (fstat(pack.fd, &st) != 0) throw std::runtime_error("cannot read a block pack");
  const uint64_t length = static_cast<uint64_t>(st.st_size);
  uint64_t at = 0;
  while (at + kHeadSize <= length) {
    unsigned char head[kHeadSize];
    if (!ReadAt(pack.fd, reinterpret_cast<char*>(head), kHeadSize, at)) break;
    const uint64_t size = GetLe(head + 48);
    Key key{};
    // The size is bounded before it is added to `at`, so a garbage size can't wrap the sum and
    // pass the length check.
    if (std::memcmp(head, kMark, sizeof kMark) != 0 || GetLe(head + 56) != ~size ||
        !ToKey(std::string(reinterpret_cast<char*>(head) + 8, 40), &key) || size > UINT32_MAX ||
        at + kHeadSize + size > length)
      break;
    // emplace keeps the first record of a repeated hash, while the counters below still count
    // both.
    index_.emplace(key, Where{p, static_cast<uint32_t>(size), at + kHeadSize});
    ++records_;
    bytes_ += size;
    at += kHeadSize + size;
  }
  if (at < length && ftruncate(pack.fd, static_cast<off_t>(at)) != 0)
    throw std::runtime_error("cannot cut a block pack's broken end");
  pack.end = at;
}

std::string BlockStore::LegacyPath(const std::string& hash) const { return folder_ + "/" + hash.substr(0, 2) + "/" + hash; }

// Copies the entry out while the lock is held, since a later insertion may rehash the map and
// invalidate the iterator.
bool BlockStore::Find(const Key& key, Where* where) {
  std::shared_lock<std::shared_mutex> hold(indexMutex_);
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  *where = it->second;
  return true;
}

bool BlockStore::Has(const std::string& hash) {
  Key key{};
  Where where;
  if (!ToKey(hash, &key)) return false;
  return Find(key, &where) || (legacy_ && fs::exists(LegacyPath(hash)));
}

// Hashing and the first lookup happen before the pack's lock, so repeated blocks cost no waiting.
// Only the index is asked, so a block known just as a legacy file is written to a pack too.
bool BlockStore::Put(const std::string& hash, const std::string& data) {
  Key key{};
  Where where;
  if (!ToKey(hash, &key) || data.size() > UINT32_MAX || Sha1Hex(data) != hash) return false;
  if (Find(key, &where)) return true;
  const uint32_t p = key[0] % kPacks;
  Pack& pack = *packs_[p];
  std::lock_guard<std::mutex> hold(pack.mutex);
  if (Find(key, &where)) return true;  // the same block, written meanwhile
  unsigned char head[kHeadSize] = {};
  std::memcpy(head, kMark, sizeof kMark);
  std::memcpy(head + 8, hash.data(), 40);
  PutLe(head + 48, data.size());
  PutLe(head + 56, ~static_cast<uint64_t>(data.size()));
  iovec parts[2] = {{head, kHeadSize}, {const_cast<char*>(data.data()), data.size()}};
  const uint64_t start = pack.end;
  size_t left = kHeadSize + data.size();
  uint64_t at = start;
  int part = 0;
  while (left > 0) {
    const ssize_t n = pwritev(pack.fd, parts + part, 2 - part, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Nothing of it counts: the next record starts where this one did (and writes over
      // what is left of it, should the cut fail).
      [[maybe_unused]] const int cut = ftruncate(pack.fd, static_cast<off_t>(start));
      return false;
    }
    at += static_cast<uint64_t>(n);
    left -= static_cast<size_t>(n);
    // Steps past what a short write took. After 100 bytes the 64 of the head are used up, `part`
    // becomes 1 and the data moves on by 36.
    for (size_t done = static_cast<size_t>(n); done > 0 && part < 2;) {
      const size_t take = std::min(done, parts[part].iov_len);
      parts[part].iov_base = static_cast<char*>(parts[part].iov_base) + take;
      parts[part].iov_len -= take;
      done -= take;
      if (parts[part].iov_len == 0) ++part;
    }
  }
  // Moves only after the whole record is written; a failed write leaves it at `start` for the next
  // one.
  pack.end = at;
  std::unique_lock<std::shared_mutex> index(indexMutex_);
  index_.emplace(key, Where{p, static_cast<uint32_t>(data.size()), start + kHeadSize});
  ++records_;
  bytes_ += data.size();
  return true;
}

uint64_t BlockStore::Records() {
  std::shared_lock<std::shared_mutex> hold(indexMutex_);
  return records_;
}

uint64_t BlockStore::Bytes() {
  std::shared_lock<std::shared_mutex> hold(indexMutex_);
  return bytes_;
}

bool BlockStore::Get(const std::string& hash, std::string* data) {
  Key key{};
  Where where;
  if (!ToKey(hash, &key)) return false;
  if (Find(key, &where)) {
    data->resize(where.size);
    // Needs no pack lock: an indexed record is never changed, and both later writes and the cut
    // after a failed one lie beyond it.
    return ReadAt(packs_[where.pack]->fd, data->data(), where.size, where.offset);
  }
  if (!legacy_) return false;
  std::ifstream in(LegacyPath(hash), std::ios::binary);
  if (!in) return false;
  data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace cloudservice
