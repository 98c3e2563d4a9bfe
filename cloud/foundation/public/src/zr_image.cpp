#include "public/zr_image.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "public/zr_error.h"
#include "win/error.h"
#include "win/file.h"

namespace zr {
namespace {

constexpr size_t kCacheSize = 16 * 1024;
constexpr DWORD kMaxSections = 819;
constexpr DWORD kMaxResourceEntries = 4096;
constexpr DWORD kDriverBlockTag = 0x82C8851Fu;

DWORD Le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD Le16(const std::uint8_t* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

class HandleSource : public ImageSource {
 public:
  explicit HandleSource(HANDLE h) : h_(h) {}
  bool Seek(std::uint64_t offset) override {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h_, to, nullptr, FILE_BEGIN) != FALSE;
  }
  bool Read(void* buffer, DWORD size, DWORD* got) override {
    return ReadFile(h_, buffer, size, got, nullptr) != FALSE;
  }
  bool Size(std::uint64_t* size) override {
    LARGE_INTEGER s;
    if (!GetFileSizeEx(h_, &s)) return false;
    *size = static_cast<std::uint64_t>(s.QuadPart);
    return true;
  }

 private:
  HANDLE h_;
};

// Positioned read of exactly size bytes.
bool ReadAt(ImageSource& file, std::uint64_t offset, void* buffer, DWORD size) {
  if (!file.Seek(offset)) {
    ZR_SYSTEM_ERROR(L"SetFilePointerEx()失败");
    return false;
  }
  DWORD got = 0;
  if (!file.Read(buffer, size, &got)) {
    ZR_SYSTEM_ERROR(L"ReadFile()失败");
    return false;
  }
  if (got != size) {
    ZR_APP_ERROR(1, L"文件长度不足");
    return false;
  }
  return true;
}

// Header reads go through a 16 KiB cache; nothing is read past the end of the file.
bool CachedRead(ImageInfo& image, std::uint64_t offset, void* buffer, DWORD size) {
  if (offset > image.fileSize || size > image.fileSize - offset) {
    ZR_APP_ERROR(1, L"文件缺失");
    return false;
  }
  if (size > kCacheSize) return ReadAt(*image.file, offset, buffer, size);
  if (image.cache.empty() || offset < image.cacheOffset || offset + size > image.cacheOffset + image.cache.size()) {
    DWORD fill = static_cast<DWORD>(std::min<std::uint64_t>(kCacheSize, image.fileSize - offset));
    image.cache.resize(fill);
    image.cacheOffset = offset;
    if (!ReadAt(*image.file, offset, image.cache.data(), fill)) {
      image.cache.clear();
      return false;
    }
  }
  std::memcpy(buffer, image.cache.data() + (offset - image.cacheOffset), size);
  return true;
}

bool ParseElfHeaders(ImageInfo& image) {
  // An ELF module carries no PE headers, certificate table or resources; the trailer
  // sits behind its ELF header, at the very end of the file.
  image.elf = true;
  std::uint8_t ident[6];
  if (!CachedRead(image, 0, ident, sizeof ident)) return false;
  image.sectionTableEnd = ident[4] == 2 ? 64 : 52;
  return true;
}

void FindResourceSignature(ImageInfo& image) {
  std::uint64_t root = RvaToFileOffset(image, image.resourceRva, 16);
  if (root == 0) return;
  DWORD data = 0;
  if (!FindResourceEntry(image, root, 10, &data) || !(data & 0x80000000u)) return;
  if (!FindResourceEntry(image, root + (data & 0x7FFFFFFFu), 864, &data) || !(data & 0x80000000u)) return;
  if (!FindResourceEntry(image, root + (data & 0x7FFFFFFFu), 0, &data) || (data & 0x80000000u)) return;
  std::uint8_t record[16];
  if (!CachedRead(image, root + data, record, sizeof record)) return;
  if (Le32(record + 4) != 128) return;
  std::uint64_t offset = RvaToFileOffset(image, Le32(record), 128);
  if (offset == 0) return;
  if (!CachedRead(image, offset, image.resourceSig, 128)) return;
  image.resourceSigOffset = offset;
}

}  // namespace

std::unique_ptr<ImageSource> MakeHandleSource(HANDLE file) { return std::make_unique<HandleSource>(file); }

bool ParseImageHeaders(ImageSource& file, ImageInfo& image) {
  image.file = &file;
  if (!file.Size(&image.fileSize)) {
    ZR_SYSTEM_ERROR(L"GetFileSizeEx()失败");
    return false;
  }
  std::uint8_t dos[64];
  if (!CachedRead(image, 0, dos, 4)) return false;
  if (std::memcmp(dos, "\x7F" "ELF", 4) == 0) return ParseElfHeaders(image);
  if (!CachedRead(image, 0, dos, sizeof dos)) return false;
  auto lfanew = static_cast<std::int32_t>(Le32(dos + 60));
  if (dos[0] != 'M' || dos[1] != 'Z' || lfanew < 1) {
    ZR_APP_ERROR(1, L"不是一个有效的PE文件");
    return false;
  }
  const std::uint64_t pe = static_cast<std::uint64_t>(lfanew);
  std::uint8_t sig[4];
  if (!CachedRead(image, pe, sig, 4)) return false;
  if (std::memcmp(sig, "PE\0\0", 4) != 0) {
    ZR_APP_ERROR(1, L"不是一个有效的PE文件");
    return false;
  }
  if (lfanew > 271) {
    std::uint8_t block[144];
    if (!CachedRead(image, 128, block, sizeof block)) return false;
    if (Le32(block) == kDriverBlockTag) image.driverBlockOffset = 128;
  }
  std::uint8_t fileHeader[20];
  if (!CachedRead(image, pe + 4, fileHeader, sizeof fileHeader)) return false;
  const WORD sectionCount = Le16(fileHeader + 2);
  const WORD optionalSize = Le16(fileHeader + 16);
  std::uint8_t magicBytes[2];
  if (!CachedRead(image, pe + 24, magicBytes, 2)) return false;
  const WORD magic = Le16(magicBytes);
  DWORD minimum = 0, maximum = 0;
  if (magic == 0x10B) {
    minimum = 120;
    maximum = 224;
  } else if (magic == 0x20B) {
    minimum = 136;
    maximum = 240;
    image.pe32Plus = true;
  } else {
    ZR_APP_ERROR(1, L"不支持的PE文件格式");
    return false;
  }
  if (optionalSize < minimum) {
    ZR_APP_ERROR(1, L"PE文件目录不足");
    return false;
  }
  const DWORD optionalRead = std::min<DWORD>(optionalSize, maximum);
  std::uint8_t opt[240] = {};
  if (!CachedRead(image, pe + 24, opt, optionalRead)) return false;
  image.checksumOffset = pe + 88;
  image.securityEntryOffset = pe + (image.pe32Plus ? 168 : 152);
  image.storedChecksum = Le32(opt + 64);
  image.nativeSubsystem = Le16(opt + 68) == 1;
  const DWORD resOff = image.pe32Plus ? 128 : 112;
  const DWORD secOff = image.pe32Plus ? 144 : 128;
  if (optionalRead >= resOff + 8) {
    image.resourceRva = Le32(opt + resOff);
    image.resourceSize = Le32(opt + resOff + 4);
  }
  if (optionalRead >= secOff + 8) {
    DWORD offset = Le32(opt + secOff), size = Le32(opt + secOff + 4);
    if (offset != 0 && size != 0) {
      image.certTableOffset = offset;
      image.certTableSize = size;
    }
  }
  const std::uint64_t sectionStart = pe + 24 + optionalRead;
  image.sectionTableEnd = sectionStart;
  const bool driverCase = image.driverBlockOffset != 0 && !image.pe32Plus && image.nativeSubsystem;
  const bool hasResources = image.resourceRva != 0 && image.resourceSize != 0;
  if (hasResources || driverCase) {
    const DWORD count = std::min<DWORD>(sectionCount, kMaxSections);
    std::vector<std::uint8_t> raw(static_cast<size_t>(count) * 40);
    if (count && !CachedRead(image, sectionStart, raw.data(), static_cast<DWORD>(raw.size()))) return false;
    image.sectionTableEnd = sectionStart + raw.size();
    image.sections.resize(count);
    for (DWORD i = 0; i < count; ++i) {
      const std::uint8_t* h = raw.data() + i * 40;
      SectionHeader& s = image.sections[i];
      std::memcpy(s.name, h, 8);
      s.virtualSize = Le32(h + 8);
      s.virtualAddress = Le32(h + 12);
      s.sizeOfRawData = Le32(h + 16);
      s.pointerToRawData = Le32(h + 20);
      if (driverCase && std::memcmp(s.name, "INIT\0\0\0\0", 8) == 0) image.hasInitSection = true;
    }
  }
  if (hasResources) FindResourceSignature(image);
  return true;
}

bool FindResourceEntry(ImageInfo& image, std::uint64_t directoryOffset, DWORD wanted, DWORD* entryData) {
  std::uint8_t header[16];
  if (!CachedRead(image, directoryOffset, header, sizeof header)) return false;
  const DWORD count = std::min<DWORD>(static_cast<DWORD>(Le16(header + 12)) + Le16(header + 14), kMaxResourceEntries);
  if (count == 0) return false;
  std::vector<std::uint8_t> entries(static_cast<size_t>(count) * 8);
  if (!CachedRead(image, directoryOffset + 16, entries.data(), static_cast<DWORD>(entries.size()))) return false;
  for (DWORD i = 0; i < count; ++i) {
    const DWORD name = Le32(entries.data() + i * 8);
    if (name & 0x80000000u) continue;  // a named entry
    if (wanted == 0 || name == wanted) {
      *entryData = Le32(entries.data() + i * 8 + 4);
      return true;
    }
  }
  return false;
}

std::uint64_t RvaToFileOffset(const ImageInfo& image, DWORD rva, DWORD length) {
  const SectionHeader* found = nullptr;
  for (const SectionHeader& s : image.sections) {
    if (s.virtualAddress > rva) break;
    found = &s;
  }
  if (!found) {
    SetLastError(ERROR_INVALID_DATA);
    ZR_SYSTEM_ERROR(L"资源数据超出了节范围");
    return 0;
  }
  const std::uint64_t end = static_cast<std::uint64_t>(rva) + length;
  if (end > static_cast<std::uint64_t>(found->virtualAddress) + found->virtualSize ||
      end > static_cast<std::uint64_t>(found->virtualAddress) + found->sizeOfRawData) {
    SetLastError(ERROR_INVALID_DATA);
    ZR_SYSTEM_ERROR(L"资源长度超出了节尺寸");
    return 0;
  }
  return static_cast<std::uint64_t>(rva) - found->virtualAddress + found->pointerToRawData;
}

std::unique_ptr<ImageInfo> OpenImage(ImageSource& file) {
  auto image = std::make_unique<ImageInfo>();
  if (!ParseImageHeaders(file, *image)) return nullptr;
  image->cache.clear();
  image->cache.shrink_to_fit();
  // The table must lie inside the file: otherwise a header whose length points past the end
  // would be taken as a whole entry, and the digests would leave out bytes that are not there.
  if (static_cast<std::uint64_t>(image->certTableOffset) + image->certTableSize > image->fileSize) {
    ZR_APP_ERROR(1, L"Certificate Table大小与PE目录不符合");
    return nullptr;
  }
  std::uint64_t position = 0;
  while (position != image->certTableSize) {
    if (image->certs.size() == kMaxCertificates) {
      ZR_APP_ERROR(16, L"签名数量超过系统支持的最大值: %lu", static_cast<unsigned long>(kMaxCertificates));
      return nullptr;
    }
    std::uint8_t header[8];
    DWORD capacity = sizeof header;
    if (!ReadCertificateAt(*image, image->certTableOffset + position, true, header, &capacity)) return nullptr;
    CertificateEntry entry{static_cast<DWORD>(position), Le32(header), Le16(header + 6),
                           static_cast<WORD>(image->certs.size())};
    image->certs.push_back(entry);
    position += (static_cast<std::uint64_t>(entry.length) + 7) & ~std::uint64_t{7};
    if (position > image->certTableSize) {
      ZR_APP_ERROR(1, L"Certificate Table大小与PE目录不符合");
      return nullptr;
    }
  }
  return image;
}

bool ReadCertificateAt(ImageInfo& image, std::uint64_t offset, bool headerOnly, void* buffer, DWORD* capacity) {
  if (*capacity < 8) {
    *capacity = 8;
    ZR_APP_ERROR(5, L"缓冲区不足");
    return false;
  }
  if (!ReadAt(*image.file, offset, buffer, 8)) return false;
  if (headerOnly) {
    *capacity = 8;
    return true;
  }
  const DWORD length = Le32(static_cast<std::uint8_t*>(buffer));
  if (*capacity < length) {
    *capacity = length;
    ZR_APP_ERROR(5, L"缓冲区不足");
    return false;
  }
  if (length > 8 && !ReadAt(*image.file, offset + 8, static_cast<std::uint8_t*>(buffer) + 8, length - 8)) return false;
  *capacity = std::max<DWORD>(length, 8);
  return true;
}

bool ListCertificateIndices(const ImageInfo& image, WORD* indices, DWORD capacity, DWORD* count) {
  if (image.certs.size() > capacity) {
    ZR_APP_ERROR(14, L"索引数组长度不足: %lu", static_cast<unsigned long>(capacity));
    return false;
  }
  for (size_t i = 0; i < image.certs.size(); ++i) indices[i] = image.certs[i].index;
  *count = static_cast<DWORD>(image.certs.size());
  return true;
}

namespace {
const CertificateEntry* FindCert(const ImageInfo& image, WORD index) {
  for (const CertificateEntry& e : image.certs)
    if (e.index == index) return &e;
  ZR_APP_ERROR(2, L"没有找到指定的签名信息");
  return nullptr;
}
}  // namespace

bool ReadCertificateHeaderByIndex(ImageInfo& image, WORD index, void* header8) {
  const CertificateEntry* e = FindCert(image, index);
  if (!e) return false;
  DWORD capacity = 8;
  return ReadCertificateAt(image, image.certTableOffset + e->offset, true, header8, &capacity);
}

bool ReadCertificateEntryByIndex(ImageInfo& image, WORD index, void* buffer, DWORD* capacity) {
  const CertificateEntry* e = FindCert(image, index);
  if (!e) return false;
  const std::uint64_t start = image.certTableOffset + e->offset;
  if (!ReadCertificateAt(image, start, false, buffer, capacity)) return false;
  const std::uint64_t end = start + *capacity;
  image.paddingLength = static_cast<DWORD>(((end + 7) & ~std::uint64_t{7}) - end);
  if (image.paddingLength && !ReadAt(*image.file, end, image.padding, image.paddingLength)) return false;
  *capacity += image.paddingLength;
  return true;
}

bool IsPaddingZero(const ImageInfo& image) {
  for (DWORD i = 0; i < image.paddingLength; ++i)
    if (image.padding[i] != 0) return false;
  return true;
}

bool FindTrailerBlock(ImageInfo& image, std::uint8_t* record664, bool* found) {
  *found = false;
  const std::uint64_t tail = static_cast<std::uint64_t>(image.certTableSize) + kTrailerSize;
  if (image.fileSize < tail) return true;
  const std::uint64_t offset = image.fileSize - tail;
  if (offset < image.sectionTableEnd) return true;
  if (!ReadAt(*image.file, offset, record664, kTrailerSize)) return false;
  image.trailerSigOffset = offset + 144;
  image.trailerEnd = offset + kTrailerSize;
  *found = true;
  return true;
}

bool AddToImageChecksum(ImageInfo* image, const void* data, size_t size) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  size_t words = size / 2;
  for (size_t i = 0; i < words; ++i) image->checksumSum += Le16(p + i * 2);
  if (size & 1) image->checksumOddByte = p[size - 1];
  return true;
}

DWORD GetImageChecksum(const ImageInfo& image, std::uint64_t fileSize) {
  std::uint64_t sum = image.checksumSum;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  if (image.checksumOddByte >= 0) sum = (sum + static_cast<std::uint64_t>(image.checksumOddByte)) & 0xFFFF;
  return static_cast<DWORD>(sum + fileSize);
}

namespace {

// Reads [from, from + length) in pieces (the remainder first, then 32 KiB pieces) and
// feeds each piece to the hash and/or the checksum.
bool FeedStretch(ImageInfo& image, std::uint64_t from, std::uint64_t length, HashUpdate hash, void* hashCtx,
                 ChecksumUpdate checksum) {
  if (length == 0) return true;
  if (!image.file->Seek(from)) {
    ZR_SYSTEM_ERROR(L"SetFilePointerEx()失败");
    return false;
  }
  std::uint64_t piece = length % kDigestBlock;
  if (piece == 0) piece = kDigestBlock;
  while (length > 0) {
    DWORD got = 0;
    if (!image.file->Read(image.work.data(), static_cast<DWORD>(piece), &got)) {
      ZR_SYSTEM_ERROR(L"ReadFile()失败");
      return false;
    }
    if (got != piece) {
      ZR_APP_ERROR(1, L"文件长度不足");
      return false;
    }
    if ((hash && !hash(hashCtx, image.work.data(), got)) || (checksum && !checksum(&image, image.work.data(), got))) {
      ZR_APP_ERROR(17, L"签名计算被终止");
      return false;
    }
    length -= piece;
    piece = kDigestBlock;
  }
  return true;
}

}  // namespace

bool DigestImageRanges(ImageInfo& image, const DigestRange* ranges, size_t count, HashUpdate hash, void* hashCtx,
                       ChecksumUpdate checksum, std::uint64_t* fileSize) {
  if (!image.file->Size(&image.fileSize)) {
    ZR_SYSTEM_ERROR(L"GetFileSizeEx()失败");
    return false;
  }
  if (fileSize) *fileSize = image.fileSize;
  image.work.resize(kDigestBlock);
  image.checksumSum = 0;
  image.checksumOddByte = -1;
  std::vector<DigestRange> sorted(ranges, ranges + count);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const DigestRange& a, const DigestRange& b) { return a.offset < b.offset; });
  std::uint64_t position = 0;
  const std::uint64_t end = image.fileSize;
  for (DigestRange r : sorted) {
    // Ranges are clipped to the file and to what has been walked already, so that
    // overlapping ranges of a malformed file never read twice or past the end.
    std::uint64_t start = std::min(std::max(r.offset, position), end);
    std::uint64_t stop = r.length == 0 ? start : std::min(r.offset + r.length, end);
    if (!FeedStretch(image, position, start - position, hash, hashCtx, checksum)) return false;
    position = start;
    if (r.length == 0) return true;
    if (stop <= start) continue;
    const std::uint64_t len = stop - start;
    if (r.zeroFill) {
      if (len > kDigestBlock) {
        ZR_APP_ERROR(8, L"跳过块的长度超过缓冲区大小");
        return false;
      }
      std::vector<std::uint8_t> zeros(len, 0);
      if (hash && !hash(hashCtx, zeros.data(), zeros.size())) {
        ZR_APP_ERROR(17, L"签名计算被终止");
        return false;
      }
    }
    if (!r.notChecksummed && checksum && !FeedStretch(image, start, len, nullptr, nullptr, checksum)) return false;
    position = stop;
  }
  return FeedStretch(image, position, end - position, hash, hashCtx, checksum);
}

namespace {
bool Sha256Update(void* ctx, const void* data, size_t size) {
  return EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx), data, size) == 1;
}
}  // namespace

bool DigestImageRangesSha256(ImageInfo& image, const DigestRange* ranges, size_t count, void* sha256Ctx,
                             std::uint64_t* fileSize) {
  return DigestImageRanges(image, ranges, count, Sha256Update, sha256Ctx, nullptr, fileSize);
}

}  // namespace zr

namespace zr {
namespace {
class MemorySource : public ImageSource {
 public:
  MemorySource(const std::uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Seek(std::uint64_t offset) override {
    pos_ = offset;
    return true;
  }
  bool Read(void* buffer, DWORD size, DWORD* got) override {
    size_t n = pos_ >= size_ ? 0 : static_cast<size_t>(std::min<std::uint64_t>(size, size_ - pos_));
    if (n) std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    *got = static_cast<DWORD>(n);
    return true;
  }
  bool Size(std::uint64_t* size) override {
    *size = size_;
    return true;
  }

 private:
  const std::uint8_t* data_;
  size_t size_;
  std::uint64_t pos_ = 0;
};
}  // namespace

std::unique_ptr<ImageSource> MakeMemorySource(const std::uint8_t* data, size_t size) {
  return std::make_unique<MemorySource>(data, size);
}
}  // namespace zr
