/*
 * Builds the throwaway world an installer test runs in and takes it down again. The constructor
 * makes a temporary root and points environment variables into it, remembering the old values. A
 * test then fills the family folder, packs it and registers the bytes as a resource, and may add a
 * cabinet, a ping server or a fault. Registered resources point into strings the tree owns, so the
 * destructor withdraws them before those strings die, and lifts the registry freeze before it
 * deletes the folder. The free functions read, write, pack, stamp and sign files, and a timer
 * callback shares one global text with the message box closer.
 */
#include "setup_fixture.h"

#include <map>

#include "setup/resources.h"
#include "setup/skin.h"

#include <gtest/gtest.h>
#include <lzma.h>
#include <openssl/evp.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "module_signer.h"
#include "setup/install_steps.h"
#include "setup/resources.h"
#include "ui/control.h"
#include "ui/message_box.h"
#include "win/registry.h"
#include "win/text.h"

namespace {

// Global because the timer callback is a plain function with no object to write to, so two closers
// alive at once would share it.
std::wstring g_closedBoxText;

// Runs on the thread that set the timer, from its message loop, including the loop of a modal box.
// Until a box is found it does nothing and waits for the next tick.
void CloseTheMessageBox(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = FindWindowW(L"MessageBoxWnd", nullptr);
  if (box == nullptr) return;
  auto* wnd = dynamic_cast<CMessageBoxWnd*>(static_cast<CWindowWnd*>(GetPropW(box, UI_WND_PROP)));
  if (wnd == nullptr) return;
  CUIControl* text = wnd->GetPaintManager().FindControlById(4);
  // "?" marks a box without that text control, so an empty text still means that no box was
  // closed.
  g_closedBoxText = text != nullptr ? std::wstring(text->GetText().GetData()) : L"?";
  // Posted, not sent: the box handles the close after this callback has returned, so it isn't
  // destroyed while still in use here.
  PostMessageW(box, WM_CLOSE, 0, 0);
}

// Single quotes keep spaces and "$" from the shell; the path must not hold a single quote itself.
std::string Quote(const fs::path& p) { return "'" + p.string() + "'"; }

fs::path BinaryDir() { return fs::path(std::getenv("SUITE_BINARY_DIR")); }

}  // namespace

std::wstring Wide(const fs::path& path) { return win::Utf8ToWide(path.string()); }

// A file that can't be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing root gives an empty map. Folders get a trailing slash and no bytes, such as "data/"
// beside "data/readme.txt", so empty folders show up in a comparison too.
std::map<std::string, std::string> Contents(const fs::path& root) {
  std::map<std::string, std::string> out;
  if (!fs::exists(root)) return out;
  for (const auto& item : fs::recursive_directory_iterator(root))
    out[fs::relative(item.path(), root).string() + (item.is_directory() ? "/" : "")] =
        item.is_directory() ? "" : ReadBytes(item.path());
  return out;
}

std::map<std::string, std::string> FamilyFiles(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto& [path, bytes] : Contents(root))
    if (path.back() != '/') out[path] = bytes;
  return out;
}

// Makes missing parent folders and replaces the old content. An existing file keeps its mode, and
// the temporary stream is closed before the function returns, so the file can be run or signed at
// once.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void RegisterSkinResources() {
  // Static, because the registered pointers lead into these strings; map nodes don't move when
  // later entries are added. A second call finds the map filled and returns.
  static std::map<std::wstring, std::string> bytes;
  if (!bytes.empty()) return;
  for (UINT id : setup::kSkinPictures) {
    const std::wstring name = std::to_wstring(id);
    bytes[name] = ReadBytes(fs::path(SETUP_SKIN_DIR) / (std::to_string(id) + ".png"));
    setup::RegisterResource(name, setup::kPictureType, bytes[name].data(), bytes[name].size());
  }
  bytes[setup::kLicenceName] = ReadBytes(fs::path(SETUP_SKIN_DIR) / "licence.bin");
  setup::RegisterResource(setup::kLicenceName, setup::kLicenceType, bytes[setup::kLicenceName].data(),
                          bytes[setup::kLicenceName].size());
}

// Packs from inside the folder so that entry names are relative, and puts the archive beside it so
// that it can't pack itself. An older archive is removed first, since 7zz would add to it and keep
// entries that are gone from the folder. Returns an empty string on failure.
std::string Make7z(const fs::path& folder, const std::string& options) {
  const fs::path archive = folder.parent_path() / (folder.filename().string() + ".7z");
  fs::remove(archive);
  const std::string command = "cd " + Quote(folder) + " && " SETUP_7ZZ_PATH " a -t7z " + options +
                              " -bd -bso0 -bsp0 " + Quote(archive) + " '*'";
  if (std::system(command.c_str()) != 0) return "";
  return ReadBytes(archive);
}

std::string Make7zClaiming(const std::string& name, std::uint64_t size) {
  // A 7z number: below 0x80 one byte, otherwise 0xFF and eight little-endian bytes. 16 becomes 10,
  // and 1 << 50 becomes FF 00 00 00 00 00 00 04 00.
  auto number = [](std::string& out, std::uint64_t value) {
    if (value < 0x80) {
      out += static_cast<char>(value);
      return;
    }
    out += static_cast<char>(0xFF);  // eight bytes follow
    for (int i = 0; i < 8; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const std::string packed(16, '\x5A');
  std::string header;
  header += '\x01';  // header
  header += '\x04';  // main streams
  header += '\x06';  // pack info: position 0, one stream
  number(header, 0);
  number(header, 1);
  header += '\x09';
  number(header, packed.size());
  header += '\x00';
  header += '\x07';  // unpack info: one folder of one LZMA2 coder
  header += '\x0B';
  number(header, 1);
  header += '\x00';
  number(header, 1);
  header += '\x21';  // one-byte id, with properties
  header += '\x21';  // LZMA2
  number(header, 1);
  header += '\x18';
  header += '\x0C';
  number(header, size);
  header += '\x00';
  header += '\x08';  // sub-streams: one per folder
  header += '\x00';
  header += '\x00';
  header += '\x05';  // files: one, named
  number(header, 1);
  header += '\x11';
  // The zero byte says the names follow inline. Each character then takes two bytes, low byte
  // first, so the name must be ASCII, and two zero bytes end it: "skydesk" gives 1 + 14 + 2 = 17.
  std::string names(1, '\x00');
  for (char c : name) names += std::string{c, '\x00'};
  names += std::string(2, '\x00');
  number(header, names.size());
  header += names;
  header += '\x00';
  header += '\x00';
  auto le = [](std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  auto crc = [](const std::string& bytes) {
    return lzma_crc32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
  };
  // These 20 bytes locate the header, counted from the end of the 32-byte start block, so the
  // offset equals the packed size. Both checksums must match, or a reader would reject the archive
  // before it saw the claimed size.
  std::string start;
  le(start, packed.size(), 8);  // the header follows the packed stream
  le(start, header.size(), 8);
  le(start, crc(header), 4);
  // The length is given because the literal holds a zero byte, where a plain C string would end.
  std::string out("7z\xBC\xAF\x27\x1C\x00\x04", 8);
  le(out, crc(start), 4);
  return out + start + packed + header;
}

bool StampVersion(const fs::path& file, unsigned a, unsigned b, unsigned c, unsigned d) {
  std::string bytes = ReadBytes(file);
  const unsigned char head[8] = {0xBD, 0x04, 0xEF, 0xFE, 0x00, 0x00, 0x01, 0x00};
  const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(head), 8));
  if (at == std::string::npos) return false;
  const std::uint32_t ms = (a << 16) | b, ls = (c << 16) | d;
  // The file version sits at offset 8 and the product version at 16; both get the same value.
  for (size_t slot : {8u, 16u}) {
    std::memcpy(&bytes[at + slot], &ms, 4);
    std::memcpy(&bytes[at + slot + 4], &ls, 4);
  }
  WriteBytes(file, bytes);
  return true;
}

bool SignWithBuildKey(const fs::path& file) {
  EVP_PKEY* key = modsign::LoadPrivateKey((BinaryDir() / "modsign" / "keyD.pem").string());
  if (key == nullptr) return false;
  std::string error;
  const bool ok = modsign::SignFile(file.string(), key, &error);
  EVP_PKEY_free(key);
  return ok;
}

// The test program's own (cmake/test_env.cpp): the tree goes also when a death test's child
// ends without unwinding.
extern "C" void SuiteTestRemoveAtExit(const char* folder);

SetupTree::SetupTree() {
  // The temp folder is read before TMPDIR is redirected below. mkdtemp replaces the X's in this
  // string, so it needs a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "setup-XXXXXX").string();
  root_ = ::mkdtemp(pattern.data());
  SuiteTestRemoveAtExit(root_.c_str());
  const std::pair<const char*, fs::path> roots[] = {
      {"SUITE_DATA_HOME", root_ / "data"},          {"SUITE_CONFIG_HOME", root_ / "config"},
      {"SUITE_RUNTIME_DIR", root_ / "runtime"},     {"SUITE_DOCUMENTS_DIR", root_ / "documents"},
      {"SUITE_DESKTOP_DIR", Desktop()},             {"SUITE_PROGRAMS_DIR", Programs()},
      {"SUITE_PROGRAM_FILES_DIR", ProgramFiles()},  {"TMPDIR", root_ / "tmp"},
      {"SETUP_CLIENT_RECORD", ClientRecord()},      {"SETUP_REGSVR_RECORD", RegsvrRecord()},
      {"PATH", root_ / "bin"},                      {"SUITE_AUTOSTART_DIR", root_ / "autostart"},
  };
  for (const auto& [var, path] : roots) {
    const char* old = ::getenv(var);
    // An unset variable is kept as nullopt, apart from an empty one, so that the destructor can
    // unset it again.
    saved_.emplace_back(var, old ? std::optional<std::string>(old) : std::nullopt);
    std::string value = path.string();
    // The tree's bin folder goes in front, so its regsvr32 is found first while the shell and
    // other tools are still found behind it.
    if (std::strcmp(var, "PATH") == 0 && old) value += std::string(":") + old;
    // The SETUP_ variables name record files, which must not be created as folders.
    if (std::strncmp(var, "SETUP_", 6) != 0) fs::create_directories(path);
    ::setenv(var, value.c_str(), 1);
  }
  // regsvr32 that keeps its arguments and succeeds.
  WriteBytes(root_ / "bin" / "regsvr32", "#!/bin/sh\necho \"$@\" >> \"$SETUP_REGSVR_RECORD\"\nexit 0\n");
  fs::permissions(root_ / "bin" / "regsvr32", fs::perms::owner_all);
}

SetupTree::~SetupTree() {
  // Must come before the removal below, which can't delete from an immutable folder.
  ThawRegistry();
  // The handler writes to this object's members, so the server thread has to end before they are
  // destroyed. Without a started server there is nothing to join.
  if (serverThread_.joinable()) {
    server_.stop();
    serverThread_.join();
  }
  setup::RegisterResource(setup::kPayloadName, setup::kPayloadType, nullptr, 0);
  setup::RegisterResource(setup::kBaseCabinetName, setup::kCabinetType, nullptr, 0);
  for (auto& [var, value] : saved_) {
    if (value) ::setenv(var.c_str(), value->c_str(), 1);
    else ::unsetenv(var.c_str());
  }
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  fs::remove_all(root_, ec);
}

// Starts from an empty folder, so a second call leaves nothing of the first family. A failed
// ASSERT returns from this function only; the calling test is marked failed but runs on.
void SetupTree::MakeFamily(unsigned a, unsigned b, unsigned c, unsigned d) {
  fs::remove_all(Family());
  fs::create_directories(Family() / "data" / "deep");
  fs::create_directories(Family() / "empty");
  fs::copy_file(BinaryDir() / "tests" / "setup_test_client", Family() / "skydesk");
  // Stamped before signing, because changing the bytes afterwards would leave the signature not
  // matching the file.
  ASSERT_TRUE(StampVersion(Family() / "skydesk", a, b, c, d));
  ASSERT_TRUE(SignWithBuildKey(Family() / "skydesk"));
  fs::permissions(Family() / "skydesk", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  WriteBytes(Family() / "skyshell.so", "not a real module");
  WriteBytes(Family() / "skyintro.xml", "<slides v=\"" + std::to_string(a) + "\"/>");
  WriteBytes(Family() / "data" / "readme.txt", "云盘 readme\n");
  std::string binary;
  // A repeatable pattern: 7919 is 239 modulo 256, so the bytes run 0, 239, 222 and on, repeating
  // after 256.
  for (int i = 0; i < 70000; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  WriteBytes(Family() / "data" / "deep" / "blob.bin", binary);
}

void SetupTree::RegisterPayload() {
  std::string bytes = Make7z(Family());
  ASSERT_FALSE(bytes.empty());
  RegisterPayloadBytes(std::move(bytes));
}

void SetupTree::RegisterPayloadBytes(std::string bytes) {
  // The tree keeps the bytes alive for the registered pointer, and registers again after each
  // change because the buffer may have moved.
  payload_ = std::move(bytes);
  setup::RegisterResource(setup::kPayloadName, setup::kPayloadType, payload_.data(), payload_.size());
}

void SetupTree::RegisterBaseCabinet() {
  const fs::path cab = root_ / "vexabase.cab";
  const std::string command = SETUP_GCAB_PATH " -c -n " + Quote(cab) + " " + Quote(BinaryDir() / "bin" / "Vexabase.so");
  ASSERT_EQ(std::system(command.c_str()), 0);
  cabinet_ = ReadBytes(cab);
  setup::RegisterResource(setup::kBaseCabinetName, setup::kCabinetType, cabinet_.data(), cabinet_.size());
}

void SetupTree::BreakModuleRegistration() {
  WriteBytes(root_ / "bin" / "regsvr32", "#!/bin/sh\necho \"$@\" >> \"$SETUP_REGSVR_RECORD\"\nexit 1\n");
  fs::permissions(root_ / "bin" / "regsvr32", fs::perms::owner_all);
}

void SetupTree::BreakDesktopFolder() {
  fs::remove_all(Desktop());
  WriteBytes(Desktop(), "a file where the desktop folder would be");
}

// Only a successful chattr sets frozen_, so after a failure, for instance for lack of privilege,
// ThawRegistry has nothing to undo.
bool SetupTree::FreezeRegistry() {
  const fs::path hives = root_ / "config" / "registry";
  fs::create_directories(hives);
  frozen_ = std::system(("chattr +i " + Quote(hives) + " 2>/dev/null").c_str()) == 0;
  return frozen_;
}

// Can be called repeatedly: a test may thaw early, and the destructor's call then does nothing.
void SetupTree::ThawRegistry() {
  if (!frozen_) return;
  std::system(("chattr -i " + Quote(root_ / "config" / "registry")).c_str());
  frozen_ = false;
}

void SetupTree::StartPingServer() {
  server_.Get(R"(/pellor/inst\.html)", [this](const httplib::Request& request, httplib::Response& response) {
    // Requests arrive on the server's threads while the test thread reads the list.
    std::lock_guard<std::mutex> hold(pingLock_);
    std::string query;
    // Each pair ends in "&", so a search for "types=install&" doesn't match "types=install2&".
    for (const auto& [key, value] : request.params) query += key + "=" + value + "&";
    pings_.push_back(query);
    response.set_content("ok", "text/plain");
  });
  // Bound here and not in the thread, so the port is known before the address is written to the
  // settings.
  const int port = server_.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  serverThread_ = std::thread([this] { server_.listen_after_bind(); });
  // A stop made before the server thread began listening is lost and the thread would listen
  // for ever: a test that ends at once (no ping sent) joined it for good.
  while (!server_.is_running()) std::this_thread::yield();
  const std::wstring base = L"http://127.0.0.1:" + std::to_wstring(port);
  setup::WriteStringValue(HKEY_LOCAL_MACHINE, setup::kSettingsKey, L"StatServer", base);
}

// Returns a copy made under the lock, since a reference would be read while the handler may be
// appending.
std::vector<std::string> SetupTree::Pings() {
  std::lock_guard<std::mutex> hold(pingLock_);
  return pings_;
}

MessageBoxCloser::MessageBoxCloser() {
  // Drops the text left by an earlier closer, which would otherwise pass for a box closed by this
  // one.
  g_closedBoxText.clear();
  timer_ = SetTimer(nullptr, 0, 20, &CloseTheMessageBox);
}
MessageBoxCloser::~MessageBoxCloser() { KillTimer(nullptr, timer_); }
// Refers to the shared global, so copy the text before another closer is made.
const std::wstring& MessageBoxCloser::Text() const { return g_closedBoxText; }
