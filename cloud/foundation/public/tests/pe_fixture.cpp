#include "pe_fixture.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

#include "module_signer.h"
#include "public/zr_image.h"

namespace fixture {
namespace {

EVP_PKEY* MakeKey(int bits) {
  EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
  if (!key) throw std::runtime_error("key generation failed");
  return key;
}

std::string ModulusHex(EVP_PKEY* key) {
  BIGNUM* n = nullptr;
  EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n);
  char* hex = BN_bn2hex(n);
  std::string out = hex;
  OPENSSL_free(hex);
  BN_free(n);
  return out;
}

Bytes Md5(const Bytes& data) {
  Bytes out(16);
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_md5(), nullptr);
  return out;
}

Bytes Sha256(const Bytes& data) {
  Bytes out(32);
  unsigned int n = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &n, EVP_sha256(), nullptr);
  return out;
}

Bytes Sign(EVP_PKEY* key, const Bytes& data) {
  Bytes sig;
  if (!modsign::RsaSignRaw(key, data.data(), data.size(), sig)) throw std::runtime_error("signing failed");
  return sig;
}

void Zero(Bytes& b, size_t at, size_t n) {
  if (at + n <= b.size()) std::memset(b.data() + at, 0, n);
}

size_t Align(size_t v, size_t a) { return (v + a - 1) / a * a; }

struct CertTable {
  size_t offset = 0;
  size_t size = 0;
};
CertTable Table(const Bytes& image) {
  size_t sec = SecurityEntryOffset(image);
  return {Le32(image, sec), Le32(image, sec + 4)};
}

}  // namespace

const TestKeys& Keys() {
  static const TestKeys keys = [] {
    TestKeys k{MakeKey(1024), MakeKey(1024), MakeKey(1024), MakeKey(4096), {}};
    k.keyFile = TempDir() + "/signature_keys.txt";
    std::ofstream out(k.keyFile);
    out << "A " << ModulusHex(k.a) << "\nB " << ModulusHex(k.b) << "\nC " << ModulusHex(k.c) << "\nD "
        << ModulusHex(k.d) << "\n";
    out.close();
    return k;
  }();
  setenv("VEXA_SIGNATURE_KEYS", keys.keyFile.c_str(), 1);
  return keys;
}

std::string TempDir() {
  static const std::string dir = [] {
    const char* base = std::getenv("SUITE_TEST_TMP");
    std::string root = base && *base ? base : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    std::string tmpl = root + "/cloud_public_XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    return std::string(buf.data());
  }();
  // Removed when the test program ends.
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  return dir;
}

std::uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
void PutLe16(Bytes& b, size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutLe32(Bytes& b, size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutLe64(Bytes& b, size_t at, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

size_t PeOffset(const Bytes& image) { return Le32(image, 60); }
size_t ChecksumOffset(const Bytes& image) { return PeOffset(image) + 88; }
size_t SecurityEntryOffset(const Bytes& image) {
  size_t pe = PeOffset(image);
  bool plus = image[pe + 24] == 0x0B && image[pe + 25] == 0x02;
  return pe + (plus ? 168 : 152);
}

Bytes BuildPe(const PeSpec& layout) {
  const size_t pe = layout.lfanew;
  const size_t optSize = layout.pe32Plus ? 240 : 224;
  const size_t sectionTable = pe + 24 + optSize;
  const int sections = layout.resources ? 2 : 1;
  const size_t textOffset = Align(sectionTable + 40 * sections, 0x200);
  Bytes image(textOffset + 0x200, 0);
  image[0] = 'M';
  image[1] = 'Z';
  PutLe32(image, 60, static_cast<std::uint32_t>(pe));
  std::memcpy(&image[pe], "PE\0\0", 4);
  PutLe16(image, pe + 4, layout.pe32Plus ? 0x8664 : 0x14C);
  PutLe16(image, pe + 6, static_cast<std::uint16_t>(sections));
  PutLe16(image, pe + 20, static_cast<std::uint16_t>(optSize));
  const size_t opt = pe + 24;
  PutLe16(image, opt, layout.pe32Plus ? 0x20B : 0x10B);
  PutLe16(image, opt + 68, layout.subsystem);
  PutLe32(image, opt + (layout.pe32Plus ? 108 : 92), 16);  // number of directories
  // .text
  size_t sh = sectionTable;
  std::memcpy(&image[sh], ".text", 5);
  PutLe32(image, sh + 8, 0x200);
  PutLe32(image, sh + 12, 0x1000);
  PutLe32(image, sh + 16, 0x200);
  PutLe32(image, sh + 20, static_cast<std::uint32_t>(textOffset));
  for (size_t i = 0; i < 0x200; ++i) image[textOffset + i] = static_cast<std::uint8_t>(i * 7 + 3);
  if (layout.resources) {
    // root -> type 10 -> id -> language 0x409 -> data record -> data
    const std::uint32_t dataSize =
        layout.resourceData.empty() ? layout.resourceSize : static_cast<std::uint32_t>(layout.resourceData.size());
    Bytes rsrc(0x60 + dataSize, 0);
    auto dir = [&](size_t at, std::uint32_t id, std::uint32_t target, bool subdir) {
      PutLe16(rsrc, at + 14, 1);
      PutLe32(rsrc, at + 16, id);
      PutLe32(rsrc, at + 20, target | (subdir ? 0x80000000u : 0));
    };
    dir(0x00, layout.resourceType, 0x18, true);
    dir(0x18, layout.resourceId, 0x30, true);
    dir(0x30, 0x409, layout.resourceLanguageIsDirectory ? 0x00 : 0x48, layout.resourceLanguageIsDirectory);
    PutLe32(rsrc, 0x48, 0x2000 + 0x60);
    PutLe32(rsrc, 0x4C, dataSize);
    for (size_t i = 0x60; i < rsrc.size(); ++i) rsrc[i] = 0xA5;
    std::copy(layout.resourceData.begin(), layout.resourceData.end(), rsrc.begin() + 0x60);
    const size_t rsrcOffset = image.size();
    const size_t raw = Align(rsrc.size(), 0x200);
    rsrc.resize(raw, 0);
    image.insert(image.end(), rsrc.begin(), rsrc.end());
    sh += 40;
    std::memcpy(&image[sh], ".rsrc", 5);
    PutLe32(image, sh + 8, static_cast<std::uint32_t>(raw));
    PutLe32(image, sh + 12, 0x2000);
    PutLe32(image, sh + 16, static_cast<std::uint32_t>(raw));
    PutLe32(image, sh + 20, static_cast<std::uint32_t>(rsrcOffset));
    const size_t resDir = opt + (layout.pe32Plus ? 128 : 112);
    PutLe32(image, resDir, 0x2000);
    PutLe32(image, resDir + 4, static_cast<std::uint32_t>(raw));
  }
  return image;
}

std::uint32_t PeChecksum(const Bytes& image) {
  const size_t skip = ChecksumOffset(image);
  std::uint64_t sum = 0;
  for (size_t i = 0; i + 1 < image.size(); i += 2) {
    if (i == skip || i == skip + 2) continue;
    sum += image[i] | (image[i + 1] << 8);
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  if (image.size() & 1) sum += image.back();
  sum = (sum & 0xFFFF) + (sum >> 16);
  sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<std::uint32_t>(sum + image.size());
}

void FixChecksum(Bytes& image) { PutLe32(image, ChecksumOffset(image), PeChecksum(image)); }

EntryItem TextItem(std::uint16_t type, const std::u16string& text) {
  EntryItem item{type, {}};
  for (char16_t c : text) {
    item.data.push_back(static_cast<std::uint8_t>(c));
    item.data.push_back(static_cast<std::uint8_t>(c >> 8));
  }
  item.data.push_back(0);
  item.data.push_back(0);
  return item;
}

EntryItem ValueItem(std::uint16_t type, std::uint64_t value) {
  EntryItem item{type, Bytes(8)};
  PutLe64(item.data, 0, value);
  return item;
}

Bytes MakeCustomEntry(std::uint16_t format, const std::vector<EntryItem>& items) {
  Bytes entry(12 + 128, 0);
  PutLe16(entry, 4, 0x0100);
  PutLe16(entry, 6, 0xF000);
  PutLe16(entry, 8, format);
  PutLe16(entry, 10, 4 + 128);
  for (const EntryItem& item : items) {
    size_t at = entry.size();
    entry.resize(at + 4 + item.data.size());
    PutLe16(entry, at, item.type);
    PutLe16(entry, at + 2, static_cast<std::uint16_t>(4 + item.data.size()));
    std::memcpy(&entry[at + 4], item.data.data(), item.data.size());
  }
  PutLe32(entry, 0, static_cast<std::uint32_t>(entry.size()));
  return entry;
}

Bytes MakeOtherEntry(std::uint32_t length, std::uint16_t type) {
  Bytes entry(length, 0x11);
  PutLe32(entry, 0, length);
  PutLe16(entry, 4, 0x0200);
  PutLe16(entry, 6, type);
  return entry;
}

void AppendCertificateTable(Bytes& image, const std::vector<Bytes>& entries) {
  image.resize(Align(image.size(), 8), 0);
  const size_t table = image.size();
  for (const Bytes& e : entries) {
    image.insert(image.end(), e.begin(), e.end());
    image.resize(Align(image.size(), 8), 0);
  }
  const size_t sec = SecurityEntryOffset(image);
  PutLe32(image, sec, static_cast<std::uint32_t>(table));
  PutLe32(image, sec + 4, static_cast<std::uint32_t>(image.size() - table));
}

void SignCustomEntry(Bytes& image) {
  const CertTable t = Table(image);
  size_t pos = t.offset, first = 0;
  std::vector<std::pair<size_t, size_t>> makerEntries;
  while (pos < t.offset + t.size) {
    size_t len = Le32(image, pos);
    if ((image[pos + 6] | (image[pos + 7] << 8)) == 0xF000) {
      if (makerEntries.empty()) first = pos;
      makerEntries.push_back({pos, Align(len, 8)});
    }
    pos += Align(len, 8);
  }
  if (makerEntries.empty()) throw std::runtime_error("no maker entry");
  // MD5 over the image without the checksum, the directory entry and the maker
  // entries, then the first entry's item block.
  Bytes data;
  const size_t checksum = ChecksumOffset(image), security = SecurityEntryOffset(image);
  for (size_t i = 0; i < image.size(); ++i) {
    if ((i >= checksum && i < checksum + 4) || (i >= security && i < security + 8)) continue;
    bool inEntry = false;
    for (auto [at, len] : makerEntries) inEntry |= i >= at && i < at + len;
    if (!inEntry) data.push_back(image[i]);
  }
  const size_t entryLength = Le32(image, first);
  const size_t block = image[first + 10] | (image[first + 11] << 8);
  data.insert(data.end(), image.begin() + static_cast<long>(first + 8 + block),
              image.begin() + static_cast<long>(first + entryLength));
  const std::uint16_t format = image[first + 8];
  Bytes sig = Sign(format == 1 ? Keys().b : Keys().a, Md5(data));
  std::memcpy(&image[first + 12], sig.data(), sig.size());
  FixChecksum(image);
}

void SignResource(Bytes& image) {
  // Data offset of the 128-byte resource: behind the .rsrc directories.
  const size_t pe = PeOffset(image);
  const size_t optSize = image[pe + 20] | (image[pe + 21] << 8);
  const size_t rsrcHeader = pe + 24 + optSize + 40;
  const size_t dataOffset = Le32(image, rsrcHeader + 20) + 0x60;
  Bytes data(image.begin(), image.begin() + static_cast<long>(dataOffset));
  Zero(data, ChecksumOffset(image), 4);
  Zero(data, SecurityEntryOffset(image), 8);
  Bytes sig = Sign(Keys().c, Md5(data));
  std::memcpy(&image[dataOffset], sig.data(), sig.size());
}

void AddSignedTrailer(Bytes& image, std::uint16_t version) {
  CertTable t = Table(image);
  const size_t at = t.size ? t.offset : image.size();
  Bytes trailer(664, 0x5C);
  std::memcpy(trailer.data(), "olWc", 4);
  PutLe16(trailer, 132, version);
  std::memset(trailer.data() + 144, 0, 512);
  std::memcpy(trailer.data() + 660, "=82b", 4);
  image.insert(image.begin() + static_cast<long>(at), trailer.begin(), trailer.end());
  if (t.size) PutLe32(image, SecurityEntryOffset(image), static_cast<std::uint32_t>(at + 664));
  Bytes data(image.begin(), image.begin() + static_cast<long>(at + 664));
  Zero(data, ChecksumOffset(image), 4);
  Zero(data, SecurityEntryOffset(image), 8);
  static const std::uint8_t prefix[15] = {0x30, 0x2D, 0x30, 0x09, 0x06, 0x05, 0x2B, 0x0E,
                                          0x03, 0x02, 0x1A, 0x05, 0x00, 0x04, 0x20};
  Bytes block(prefix, prefix + 15);
  Bytes digest = Sha256(data);
  block.insert(block.end(), digest.begin(), digest.end());
  Bytes sig = Sign(Keys().d, block);
  std::memcpy(&image[at + 144], sig.data(), sig.size());
}

void RunCheck(const Bytes& image, CheckRun& run) {
  run.result = zr::SignatureCheckResult();
  run.result.buffer = run.buffer;
  run.result.capacity = sizeof run.buffer;
  run.verdict = -1;
  auto source = zr::MakeMemorySource(image.data(), image.size());
  run.read = zr::CheckImageSource(*source, &run.result, &run.verdict);
}

std::string WriteTempFile(const std::string& name, const Bytes& data) {
  std::string path = TempDir() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return path;
}

Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace fixture
