// A temporary tree for one installer test: every per-user root (hives, data, desktop,
// programs menu, program files, temp) moved into it, the test payload built from small
// files with 7zz and registered as Install's resource, the base library's cabinet made
// with gcab, a recording regsvr32 on the PATH, and a loopback server that keeps the
// statistics pings.
#pragma once
#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

// A path as the installer takes it (std::filesystem's own wide form needs a locale).
std::wstring Wide(const fs::path& path);
std::string ReadBytes(const fs::path& file);
void WriteBytes(const fs::path& file, const std::string& bytes);
// Every file and folder below root, relative ("/" after a folder's name), with its bytes.
std::map<std::string, std::string> Contents(const fs::path& root);
// The files alone.
std::map<std::string, std::string> FamilyFiles(const fs::path& root);
// The 7z archive of a folder's content (7zz run inside it, with those switches).
std::string Make7z(const fs::path& folder, const std::string& options = "-mx=1");
// A 7z archive of one file whose headers say it takes `size` bytes unpacked, while its packed
// stream holds a few bytes only: its headers read, its data never decodes.
std::string Make7zClaiming(const std::string& name, std::uint64_t size);
// Rewrites the version record that WIN_FILE_VERSION put into an ELF file.
bool StampVersion(const fs::path& file, unsigned a, unsigned b, unsigned c, unsigned d);
// Signs the file with the build's module key, as the build signs our modules.
bool SignWithBuildKey(const fs::path& file);
std::vector<std::string> ReadLines(const fs::path& file);
// The window's pictures and licence that the build drew, registered as Install's.
void RegisterSkinResources();

// While it lives, a timer of this thread closes the program's message box as soon as one
// is open, keeping its text: a modal box answered the way its close button answers it.
class MessageBoxCloser {
 public:
  MessageBoxCloser();
  ~MessageBoxCloser();
  MessageBoxCloser(const MessageBoxCloser&) = delete;
  MessageBoxCloser& operator=(const MessageBoxCloser&) = delete;
  // The text of the last box it closed; empty while none was open.
  const std::wstring& Text() const;

 private:
  std::uintptr_t timer_ = 0;
};

class SetupTree {
 public:
  SetupTree();
  ~SetupTree();
  SetupTree(const SetupTree&) = delete;
  SetupTree& operator=(const SetupTree&) = delete;

  fs::path Root() const { return root_; }
  fs::path Desktop() const { return root_ / "desktop"; }
  fs::path Programs() const { return root_ / "programs"; }
  fs::path ProgramFiles() const { return root_ / "programfiles"; }
  fs::path ClientRecord() const { return root_ / "client_record.txt"; }
  fs::path RegsvrRecord() const { return root_ / "regsvr_record.txt"; }
  // The family folder the payload is made from (filled by MakeFamily).
  fs::path Family() const { return root_ / "family"; }

  // A family of a signed recording "skydesk" of that version, "skyshell.so", data files,
  // a tour file and an empty folder.
  void MakeFamily(unsigned a, unsigned b, unsigned c, unsigned d);
  // Registers the family folder's 7z (or the given bytes) as the payload.
  void RegisterPayload();
  void RegisterPayloadBytes(std::string bytes);
  void RegisterBaseCabinet();

  // Faults of the steps after the unpack. The regsvr32 on the PATH fails (and the test
  // family's module cannot register itself); the desktop folder is a file, so that its link
  // cannot be made; the registry hives are made immutable, so that reads work and every write
  // fails (false where the file system has no immutable flag; the tree lifts it at its end).
  void BreakModuleRegistration();
  void BreakDesktopFolder();
  bool FreezeRegistry();
  void ThawRegistry();

  // Statistics server on loopback; Install's setting points at it.
  void StartPingServer();
  std::vector<std::string> Pings();

 private:
  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  std::string payload_, cabinet_;
  bool frozen_ = false;
  httplib::Server server_;
  std::thread serverThread_;
  std::mutex pingLock_;
  std::vector<std::string> pings_;
};
