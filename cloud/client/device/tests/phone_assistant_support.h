// The phone assistant for the phone pages' tests: the signed stand-in copied into a case's
// folder, a copy with a broken signature, and the registry value that names one of them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "win/error.h"
#include "win/registry.h"
#include "win/text.h"

namespace phonetest {

namespace fs = std::filesystem;

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// HKEY_CLASSES_ROOT\MOBLET\DefaultIcon's default value, or no key at all.
inline void NameAssistant(const std::wstring* path) {
  RegDeleteTreeW(HKEY_CLASSES_ROOT, L"MOBLET");
  if (path == nullptr) return;
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L"MOBLET\\DefaultIcon", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path->c_str()),
                           static_cast<DWORD>((path->size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// `folder`/Moblet (signed) and `folder`/Plain (one byte of its signature changed).
struct AssistantCopies {
  explicit AssistantCopies(const fs::path& where) : folder(where) {
    fs::create_directories(folder);
    const fs::path signedCopy = folder / "Moblet";
    fs::copy_file(MOBLET_PROGRAM, signedCopy);
    const fs::path unsignedCopy = folder / "Plain";
    std::string bytes = ReadFile(MOBLET_PROGRAM);
    bytes[bytes.size() - 40] ^= 0x5A;  // inside the signature trailer
    std::ofstream(unsignedCopy, std::ios::binary) << bytes;
    fs::permissions(unsignedCopy, fs::perms::owner_all);
    good = win::Utf8ToWide(signedCopy.string());
    plain = win::Utf8ToWide(unsignedCopy.string());
    missing = win::Utf8ToWide((folder / "gone").string());
  }
  // What the assistant records of its start.
  fs::path Record() const { return folder / "moblet_args.txt"; }
  fs::path folder;
  std::wstring good, plain, missing;
};

// What the stand-in records when started with the default link.
inline std::string ExpectedRecord(const fs::path& folder) {
  return folder.string() +
         "\n-e\nMoblet://type=apk&name=Vexa云盘&icon=https://yun.vexa.example/resource/img/ico/"
         "72.png&url=https://dl.vexa.example/pellor/Vexapellor_android.apk\n";
}

}  // namespace phonetest
