// skinpack: builds a skin package (a compound file) from folders of skin sources.
//
//   skinpack pack OUTPUT.stg FOLDER...   every file below each folder becomes a stream
//                                        under its relative path (sub-folders become
//                                        storages); a file of a later folder replaces the
//                                        same path of an earlier one. "language.ini" and
//                                        "skin_config.ini" at a folder's top are left out:
//                                        they live beside the package.
//   skinpack ini INPUT OUTPUT            copies a UTF-8 INI file as UTF-16LE with a
//                                        byte-order mark and CR LF line ends.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "win/storage.h"
#include "win/text.h"

namespace fs = std::filesystem;
using win::StgPtr;

namespace {

bool ReadFile(const fs::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Relative path (with '/') -> source file; ordered, so the package is the same on every run.
using FileMap = std::map<std::string, fs::path>;

bool Collect(const fs::path& folder, FileMap& files) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::fprintf(stderr, "skinpack: not a folder: %s\n", folder.c_str());
    return false;
  }
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string rel = fs::relative(it->path(), folder).generic_string();
    if (rel == "language.ini" || rel == "skin_config.ini") continue;
    files[rel] = it->path();
  }
  return !ec;
}

bool Pack(const fs::path& output, const FileMap& files) {
  fs::create_directories(output.parent_path());
  StgPtr<IStorage> root;
  HRESULT hr = StgCreateDocfile(output.wstring().c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0,
                                root.put());
  if (FAILED(hr)) {
    std::fprintf(stderr, "skinpack: cannot create %s (0x%08X)\n", output.c_str(), static_cast<unsigned>(hr));
    return false;
  }
  std::map<std::string, StgPtr<IStorage>> storages;  // folder path -> storage
  storages[""] = root;
  for (const auto& [rel, source] : files) {
    std::string parent;
    size_t start = 0;
    for (size_t slash; (slash = rel.find('/', start)) != std::string::npos; start = slash + 1) {
      const std::string folder = rel.substr(0, slash);
      if (!storages.count(folder)) {
        StgPtr<IStorage> sub;
        const std::wstring name = win::Utf8ToWide(rel.substr(start, slash - start));
        hr = storages[parent]->CreateStorage(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                             sub.put());
        if (FAILED(hr)) {
          std::fprintf(stderr, "skinpack: cannot add folder %s (0x%08X)\n", folder.c_str(), static_cast<unsigned>(hr));
          return false;
        }
        storages[folder] = sub;
      }
      parent = folder;
    }
    std::string bytes;
    if (!ReadFile(source, bytes)) {
      std::fprintf(stderr, "skinpack: cannot read %s\n", source.c_str());
      return false;
    }
    StgPtr<IStream> stream;
    const std::wstring name = win::Utf8ToWide(rel.substr(start));
    hr = storages[parent]->CreateStream(name.c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                        stream.put());
    ULONG written = 0;
    if (SUCCEEDED(hr)) hr = stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
    if (FAILED(hr) || written != bytes.size()) {
      std::fprintf(stderr, "skinpack: cannot add %s (0x%08X)\n", rel.c_str(), static_cast<unsigned>(hr));
      return false;
    }
  }
  storages.clear();
  hr = root->Commit(STGC_DEFAULT);
  if (FAILED(hr)) {
    std::fprintf(stderr, "skinpack: cannot write %s (0x%08X)\n", output.c_str(), static_cast<unsigned>(hr));
    return false;
  }
  return true;
}

bool ConvertIni(const fs::path& input, const fs::path& output) {
  std::string text;
  if (!ReadFile(input, text)) {
    std::fprintf(stderr, "skinpack: cannot read %s\n", input.c_str());
    return false;
  }
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
  std::wstring wide;
  if (!win::Utf8ToWideStrict(text, wide)) {
    std::fprintf(stderr, "skinpack: %s is not UTF-8\n", input.c_str());
    return false;
  }
  std::wstring crlf;
  for (wchar_t c : wide) {
    if (c == L'\r') continue;
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  fs::create_directories(output.parent_path());
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << "\xFF\xFE" << win::WideToUtf16Le(crlf);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "pack" && argc >= 4) {
    FileMap files;
    for (int i = 3; i < argc; ++i)
      if (!Collect(argv[i], files)) return 1;
    return Pack(argv[2], files) ? 0 : 1;
  }
  if (mode == "ini" && argc == 4) return ConvertIni(argv[2], argv[3]) ? 0 : 1;
  std::fprintf(stderr, "usage: skinpack pack OUTPUT.stg FOLDER...\n       skinpack ini INPUT OUTPUT\n");
  return 2;
}
