// A small writer of PE images for the tests, with signers for the three kinds of
// maker signature. Digests here are computed independently of the reader.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "public/zr_cert.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

struct TestKeys {
  EVP_PKEY* a;
  EVP_PKEY* b;
  EVP_PKEY* c;
  EVP_PKEY* d;
  std::string keyFile;  // key file in the module's key-file format
};
// Keys made once per test program; VEXA_SIGNATURE_KEYS points at their file.
const TestKeys& Keys();

struct PeSpec {
  bool pe32Plus = false;
  std::uint32_t lfanew = 0x80;
  bool resources = false;           // a .rsrc section with one resource (RCDATA 864)
  std::uint32_t resourceType = 10;
  std::uint32_t resourceId = 864;
  std::uint32_t resourceSize = 128;
  Bytes resourceData;               // the resource's bytes (else resourceSize bytes A5)
  bool resourceLanguageIsDirectory = false;
  std::uint16_t subsystem = 2;
};

Bytes BuildPe(const PeSpec& layout);

std::uint32_t Le32(const Bytes& b, size_t at);
void PutLe16(Bytes& b, size_t at, std::uint16_t v);
void PutLe32(Bytes& b, size_t at, std::uint32_t v);
void PutLe64(Bytes& b, size_t at, std::uint64_t v);
size_t PeOffset(const Bytes& image);
size_t ChecksumOffset(const Bytes& image);
size_t SecurityEntryOffset(const Bytes& image);

// Standard PE checksum (the checksum field left out) and storing it.
std::uint32_t PeChecksum(const Bytes& image);
void FixChecksum(Bytes& image);

struct EntryItem {
  std::uint16_t type;
  Bytes data;
};
EntryItem TextItem(std::uint16_t type, const std::u16string& text);
EntryItem ValueItem(std::uint16_t type, std::uint64_t value);

// Certificate-table entry of type 0xF000 (unsigned; Sign* fills the signature).
Bytes MakeCustomEntry(std::uint16_t format, const std::vector<EntryItem>& items);
// Any other certificate entry (type 2 by default).
Bytes MakeOtherEntry(std::uint32_t length, std::uint16_t type = 2);
// Appends the certificate table (entries 8-aligned) at the end of the image.
void AppendCertificateTable(Bytes& image, const std::vector<Bytes>& entries);

// Signs the first 0xF000 entry with key A (formats 2, 3) or B (format 1) and stores
// the right PE checksum.
void SignCustomEntry(Bytes& image);
// Signs the RCDATA 864 resource with key C.
void SignResource(Bytes& image);
// Adds a version-1 trailer in front of the certificate table (or at the end) signed
// with key D.
void AddSignedTrailer(Bytes& image, std::uint16_t version = 1);

// One run of the signature check on an image in memory, with an 8192-byte buffer.
struct CheckRun {
  std::uint8_t buffer[zr::kSignatureBufferSize];
  zr::SignatureCheckResult result;
  std::int32_t verdict = -1;
  bool read = false;
};
void RunCheck(const Bytes& image, CheckRun& run);

std::string WriteTempFile(const std::string& name, const Bytes& data);
Bytes ReadFileBytes(const std::string& path);
std::string TempDir();

}  // namespace fixture
