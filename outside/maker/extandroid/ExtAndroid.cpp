// ExtAndroid: stand-in for the maker's phone-app installer. The client starts it as
//   ExtAndroid "<package>|<version>|<device key>" [--enable-logging]
// The phones within its reach are folders named by their device key under
// $EXTANDROID_PHONES. It appends its arguments, one line, to "ExtAndroid_args.txt" there,
// copies the package into the phone's folder ("<key>/apps/<file name>", its version in
// "<file name>.version" beside it) and answers the client's after-login window with
// WM_COPYDATA code 7: a 70-byte record, int32 result at 0 (little-endian) and the device key
// at 4 as 33 UTF-16LE units (32 characters and a 0). Results: 671 installed, 672 this
// version was there already, 690 no such phone or a bad argument, 691 the copy failed.
// Exit code 0 when the answer was delivered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "win/remote.h"
#include "win/text.h"
#include "win/user.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kClientWindowClass = L"{F3E07276-936D-400f-8D9F-D0F76205AE07}";
constexpr ULONG_PTR kResultCode = 7;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Install(const std::string& argument, const fs::path& phones, std::string* key) {
  std::vector<std::string> parts;
  for (size_t start = 0;;) {
    const size_t bar = argument.find('|', start);
    parts.push_back(argument.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  if (parts.size() != 3) return 690;
  *key = parts[2];
  const fs::path package = parts[0];
  const std::string& version = parts[1];
  std::error_code error;
  if (key->empty() || key->find('/') != std::string::npos || *key == "." || *key == ".." ||
      !fs::is_directory(phones / *key, error) || !fs::is_regular_file(package, error) || version.empty())
    return 690;
  const fs::path apps = phones / *key / "apps";
  const fs::path target = apps / package.filename();
  fs::path stamp = target;
  stamp += ".version";
  if (fs::exists(target, error) && ReadAll(stamp) == version && ReadAll(target) == ReadAll(package)) return 672;
  fs::create_directories(apps, error);
  if (!fs::copy_file(package, target, fs::copy_options::overwrite_existing, error)) return 691;
  std::ofstream(stamp, std::ios::binary | std::ios::trunc) << version;
  return 671;
}

bool Answer(int result, const std::string& key) {
  std::vector<std::uint8_t> record(70, 0);
  const auto value = static_cast<std::uint32_t>(result);
  for (int i = 0; i < 4; ++i) record[i] = static_cast<std::uint8_t>(value >> (8 * i));
  const std::wstring wide = win::Utf8ToWide(key);
  for (size_t i = 0; i < wide.size() && i < 32; ++i) {
    record[4 + 2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
    record[5 + 2 * i] = static_cast<std::uint8_t>((wide[i] >> 8) & 0xFF);
  }
  if (!win::StartMessageBus()) return false;
  HWND client = FindWindowW(kClientWindowClass, nullptr);
  if (client == nullptr) return false;
  COPYDATASTRUCT data{};
  data.dwData = kResultCode;
  data.cbData = static_cast<DWORD>(record.size());
  data.lpData = record.data();
  DWORD_PTR reply = 0;
  return SendMessageTimeoutW(client, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 5000, &reply) != 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* root = std::getenv("EXTANDROID_PHONES");
  if (argc < 2 || argc > 3 || root == nullptr || *root == '\0') {
    std::fprintf(stderr, "usage: EXTANDROID_PHONES=<folder> ExtAndroid \"<package>|<version>|<device key>\" [--enable-logging]\n");
    return 2;
  }
  const fs::path phones = root;
  {
    std::ofstream log(phones / "ExtAndroid_args.txt", std::ios::binary | std::ios::app);
    for (int i = 1; i < argc; ++i) log << (i > 1 ? " " : "") << argv[i];
    log << "\n";
  }
  std::string key;
  const int result = Install(argv[1], phones, &key);
  return Answer(result, key) ? 0 : 1;
}
