// Reader of executable images for the signature check: the header fields a digest
// leaves out, the certificate table, the RCDATA signature resource, the signature
// trailer, and digests over the file with ranges left out or zero-filled. Reads PE
// images; an ELF file reads as an image without headers of that kind, so that only
// the trailer applies to it. Every failure is recorded in the thread's error record.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "win/types.h"

namespace zr {

// Where the reader gets its bytes from: an open file handle, or memory in tests.
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  virtual bool Seek(std::uint64_t offset) = 0;                // "SetFilePointerEx()失败"
  virtual bool Read(void* buffer, DWORD size, DWORD* got) = 0;  // "ReadFile()失败"
  virtual bool Size(std::uint64_t* size) = 0;                 // "GetFileSizeEx()失败"
};

// An image source over a file handle opened for reading (not owned).
std::unique_ptr<ImageSource> MakeHandleSource(HANDLE file);

constexpr DWORD kMaxCertificates = 256;
constexpr DWORD kTrailerSize = 664;
constexpr DWORD kDigestBlock = 32 * 1024;
constexpr WORD kCertTypeMaker = 0xF000;

struct CertificateEntry {
  DWORD offset;  // relative to the table start
  DWORD length;  // from the entry header
  WORD type;
  WORD index;
};

struct SectionHeader {
  std::uint8_t name[8];
  DWORD virtualSize;
  DWORD virtualAddress;
  DWORD sizeOfRawData;
  DWORD pointerToRawData;
};

struct ImageInfo {
  ImageSource* file = nullptr;
  std::uint64_t fileSize = 0;
  bool elf = false;
  std::uint64_t checksumOffset = 0;
  std::uint64_t securityEntryOffset = 0;
  std::uint64_t certTableOffset = 0;
  DWORD certTableSize = 0;
  DWORD storedChecksum = 0;
  std::uint64_t resourceSigOffset = 0;  // 0: none
  std::uint8_t resourceSig[128] = {};
  DWORD resourceRva = 0;
  DWORD resourceSize = 0;
  bool pe32Plus = false;
  bool nativeSubsystem = false;
  bool hasInitSection = false;
  std::uint64_t driverBlockOffset = 0;  // 128 or 0; 144 bytes long
  std::uint64_t trailerSigOffset = 0;   // set by FindTrailerBlock
  std::uint64_t trailerEnd = 0;
  std::uint64_t sectionTableEnd = 0;
  std::vector<SectionHeader> sections;
  std::vector<CertificateEntry> certs;
  DWORD nextIndex = 0;
  std::uint8_t padding[8] = {};
  DWORD paddingLength = 0;
  std::uint64_t checksumSum = 0;
  int checksumOddByte = -1;
  // 16 KiB header read cache
  std::vector<std::uint8_t> cache;
  std::uint64_t cacheOffset = 0;
  std::vector<std::uint8_t> work;  // 32 KiB digest buffer
};

struct DigestRange {
  std::uint64_t offset;
  DWORD length;  // 0 ends the walk at offset
  bool zeroFill;
  bool notChecksummed;
};

using HashUpdate = bool (*)(void* ctx, const void* data, size_t size);
using ChecksumUpdate = bool (*)(ImageInfo* image, const void* data, size_t size);

std::unique_ptr<ImageInfo> OpenImage(ImageSource& file);
bool ParseImageHeaders(ImageSource& file, ImageInfo& image);
// First id entry equal to wanted (the first id entry when wanted is 0); the entry's
// raw OffsetToData word goes to *entryData.
bool FindResourceEntry(ImageInfo& image, std::uint64_t directoryOffset, DWORD wanted, DWORD* entryData);
std::uint64_t RvaToFileOffset(const ImageInfo& image, DWORD rva, DWORD length);
bool ReadCertificateAt(ImageInfo& image, std::uint64_t offset, bool headerOnly, void* buffer, DWORD* capacity);
bool ListCertificateIndices(const ImageInfo& image, WORD* indices, DWORD capacity, DWORD* count);
bool ReadCertificateHeaderByIndex(ImageInfo& image, WORD index, void* header8);
bool ReadCertificateEntryByIndex(ImageInfo& image, WORD index, void* buffer, DWORD* capacity);
bool IsPaddingZero(const ImageInfo& image);
bool FindTrailerBlock(ImageInfo& image, std::uint8_t* record664, bool* found);
bool DigestImageRanges(ImageInfo& image, const DigestRange* ranges, size_t count, HashUpdate hash, void* hashCtx,
                       ChecksumUpdate checksum, std::uint64_t* fileSize);
bool DigestImageRangesSha256(ImageInfo& image, const DigestRange* ranges, size_t count, void* sha256Ctx,
                             std::uint64_t* fileSize);
// The checksum summing used by the walks, and the final PE checksum.
bool AddToImageChecksum(ImageInfo* image, const void* data, size_t size);
DWORD GetImageChecksum(const ImageInfo& image, std::uint64_t fileSize);

}  // namespace zr

namespace zr {
// An image source over bytes in memory (not copied; they must outlive the source).
std::unique_ptr<ImageSource> MakeMemorySource(const std::uint8_t* data, size_t size);
}  // namespace zr
