// Getting the payload out of Install: the base library's cabinet into a temporary
// folder, and the cloud family's 7z archive into the install folder through a staging
// folder (both read with libarchive).
//
// An unpack is all or nothing: every entry is first extracted into the staging folder,
// and only when the whole archive read back without error are the files moved into the
// install folder, each replacing an existing file even while that file is in use; a move
// that fails puts every file it replaced back (an older client stays whole). An
// entry whose path is absolute, holds "..", or that is a link or a special file, fails the
// whole unpack, as a damaged archive does; the install folder is then left as it was.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "setup/resources.h"
#include "win/types.h"

namespace setup {

// The extraction routine's callback; every operation returns 0.
class IExtractCallback {
 public:
  virtual ~IExtractCallback() = default;
  virtual int OnBegin(const std::wstring& archive, const std::wstring& outputFolder) = 0;
  virtual int OnItemStart(std::uint32_t index, std::uint32_t count, const std::wstring& path, bool isFolder) = 0;
  virtual int OnItemDone(std::uint32_t index, std::uint32_t count, const std::wstring& path, bool isFolder) = 0;
  virtual int OnEnd(bool success) = 0;
};

// Extracts a 7z archive held in memory into outputFolder (made when missing); 0 on
// success, -1 on failure (a damaged archive, a refused entry, a write error).
int ExtractArchive(const void* data, size_t size, const std::wstring& outputFolder, IExtractCallback& callback);

// Reads the whole archive as ExtractArchive would, every entry decoded and its CRC checked,
// and writes nothing; true when it would unpack. `bytes` (when given) receives what its files
// take unpacked.
bool VerifyArchive(const void* data, size_t size, std::uint64_t* bytes);
// What the archive's files take unpacked, from its headers alone; false when the headers
// cannot be read.
bool ArchiveUnpackedSize(const void* data, size_t size, std::uint64_t* bytes);

// What one unpack put into the install folder, so that a cancel removes only that.
struct UnpackRecord {
  std::wstring installFolder;
  bool madeFolder = false;               // the install folder did not exist before
  std::vector<std::wstring> newFiles;    // files that did not exist before
  std::vector<std::wstring> newFolders;  // folders that did not exist before, parents first
};
// Removes the record's new files, then its new folders and the install folder when this
// run made them and they are empty; true when nothing of it is left.
bool RemoveUnpacked(const UnpackRecord& record);

// Moves source onto target. An existing target is first moved aside to the first free
// name of "<target>.bak", "<target>.bak1", ... "<target>.bak<kAsideNames - 1>", whose path
// `aside` receives (empty when there was no target), and put back when the move fails.
// The file set aside stays until its caller deletes it or moves it back, so that an unpack
// that fails later can give the folder its old files again. False (nothing changed) when
// the old file cannot be set aside or the new one is not in place afterwards.
inline constexpr int kAsideNames = 10;
bool MoveSettingAside(const std::wstring& source, const std::wstring& target, std::wstring& aside);

bool MakeGuidString(wchar_t* buffer, size_t capacity);
// A name in the temporary folder ("<guid>.tmp") that does not exist yet.
bool NewTempPath(std::wstring& out);

// One resource of the program and what is done with it.
class CResourceUnpack {
 public:
  virtual ~CResourceUnpack() = default;
  bool LoadFromResource(const std::wstring& name, const std::wstring& type);
  bool WriteToFile(const std::wstring& path) const;
  // The cabinet into a new temporary folder; entries with ".." or that would land
  // outside it are skipped.
  bool ExtractCabinetToTemp(std::wstring& outFolder) const;
  const ResourceBytes& Bytes() const { return bytes_; }

 private:
  ResourceBytes bytes_;
};

// What the payload's files take unpacked (ArchiveUnpackedSize); 0 without a readable payload.
std::uint64_t PayloadUnpackedSize();

// Unpacks the base library from its cabinet resource into a new temporary folder and gives
// its path. Each call unpacks anew: the caller keeps the path (Install loads the library once).
bool FindBaseLibraryPath(wchar_t* buffer, size_t capacity);

// The unpacker holder of the worker. libarchive is linked into Install, so staging only
// marks the unpacker ready; there is no library file to place or remove.
class CUnpacker {
 public:
  bool StageUnpacker();
  // The payload into the install folder; record (when given) receives what was new.
  bool UnpackPayload(const std::wstring& installFolder, UnpackRecord* record);
  // The payload read through and checked, nothing written (VerifyArchive).
  bool VerifyPayload(std::uint64_t* bytes);
  // Waits for a preparation that is still running, then clears the ready mark.
  void ReleaseUnpacker();
  bool IsStaged() const;

 private:
  mutable std::mutex lock_;  // held for a whole preparation
  bool staged_ = false;
};

}  // namespace setup
