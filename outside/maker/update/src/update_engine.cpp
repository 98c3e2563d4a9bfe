// The update engine stand-in: one run fetches the version file, compares the product's
// "ver" with the installed version, and on the caller's go-ahead fetches the package,
// checks its module signature and starts it.
#include "maker/update_engine.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "maker/wide_text.h"
#include "public/public_dll.h"
#include "win/process.h"

namespace maker {

// Pieces of the engine that tests reach directly.
int CompareDottedVersions(const std::string& a, const std::string& b);
bool ReadIniValue(const std::string& text, const std::string& section, const std::string& key, std::string* value);

namespace {

struct Download {
  IUpdateControl* control = nullptr;  // progress reports go here when set
  std::FILE* out = nullptr;
  const std::atomic<bool>* cancelled = nullptr;
  std::int32_t fileCount = 1;
  std::int32_t fileIndex = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
  auto* d = static_cast<Download*>(user);
  return std::fwrite(data, size, count, d->out);
}

int OnTransferInfo(void* user, curl_off_t total, curl_off_t done, curl_off_t, curl_off_t) {
  auto* d = static_cast<Download*>(user);
  if (d->cancelled->load()) return 1;
  if (d->control == nullptr) return 0;
  UpdateProgress p;
  p.fileCount = d->fileCount;
  p.fileIndex = d->fileIndex;
  p.done = static_cast<std::uint32_t>(done);
  p.total = static_cast<std::uint32_t>(total);
  return d->control->OnDownloadProgress(p) != 0 ? 0 : 1;  // non-zero aborts the transfer
}

// GET url into path; true on a 200 answer written whole. A failed download leaves no file.
bool Fetch(const std::string& url, const std::string& path, IUpdateControl* progress, const std::atomic<bool>& cancelled,
           std::int32_t fileCount = 1, std::int32_t fileIndex = 0) {
  if (cancelled.load()) return false;
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  Download d{progress, out, &cancelled, fileCount, fileIndex};
  CURL* curl = curl_easy_init();
  bool ok = false;
  if (curl != nullptr) {
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);  // the address stays the configured one
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 15L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &d);
    // Also without progress reports: the callback is where a cancel ends the transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnTransferInfo);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &d);
    long status = 0;
    if (curl_easy_perform(curl) == CURLE_OK && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK)
      ok = status == 200;
    curl_easy_cleanup(curl);
  }
  ok = std::fclose(out) == 0 && ok;
  if (!ok) std::remove(path.c_str());
  return ok;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos;
}

// The last segment of an address's path ("http://h/a/b.cab?x" -> "b.cab").
std::string LastSegment(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

std::string FolderOf(const std::string& url) {
  const std::string path = url.substr(0, url.find_first_of("?#"));
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool StartPackage(const std::string& path) {
  std::wstring command = L"\"" + Widen(path) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

class UpdateServer final : public IUpdateServer {
 public:
  int Run(const UpdateParams& params, IUpdateControl* control) override {
    if (control == nullptr) return 0;
    const bool ok = RunSteps(params, *control);
    control->OnEnd(ok ? 1 : 0, 0);
    return ok ? 1 : 0;
  }
  void Cancel() override { cancelled_.store(true); }
  void Release() override { delete this; }

 private:
  bool RunSteps(const UpdateParams& params, IUpdateControl& c) {
    if (c.OnBegin() == 0) return false;
    const std::string packageUrl = Narrow(params.packageUrl);
    const std::string versionName = Narrow(params.versionFileName);
    const std::string folder = Narrow(params.workFolder);
    const std::string packageName = LastSegment(packageUrl);
    const bool usable = IsPlainName(versionName) && IsPlainName(packageName) && !folder.empty() &&
                        (packageUrl.rfind("http://", 0) == 0 || packageUrl.rfind("https://", 0) == 0);
    const std::string versionUrl = FolderOf(packageUrl) + "/" + versionName;
    if (c.OnVersionFileDownloadBegin(Widen(versionUrl).c_str()) == 0) return false;
    const std::string versionPath = folder + "/" + versionName;
    const bool fetched = usable && Fetch(versionUrl, versionPath, nullptr, cancelled_);
    if (c.OnVersionFileDownloadEnd(Widen(versionPath).c_str(), fetched ? 1 : 0) == 0 || !fetched) return false;
    if (c.OnVersionCheckBegin() == 0) return false;

    const std::string product = Narrow(params.product);
    if (params.mode == kModuleMode) return RunModules(params, c, FolderOf(packageUrl), folder, ReadAll(versionPath));
    std::string offered;
    // A version file without the product's "ver" is no answer at all: the run fails rather
    // than call the installed version current.
    if (!ReadIniValue(ReadAll(versionPath), product, "ver", &offered) || offered.empty()) return false;
    if (CompareDottedVersions(offered, Narrow(params.installedVersion)) <= 0) return true;
    if (c.OnNewerItemFound(params.product) == 0) return false;

    if (c.OnFileDownloadBegin(params.packageUrl, 1) == 0) return false;
    const std::string packagePath = folder + "/" + packageName;
    const bool downloaded = Fetch(packageUrl, packagePath, &c, cancelled_);
    if (c.OnFileDownloadEnd(downloaded ? 1 : 0, 1) == 0 || !downloaded) {
      std::remove(packagePath.c_str());
      return false;
    }
    if (c.OnNewFilesDetected() == 0) {
      std::remove(packagePath.c_str());
      return false;
    }
    // Downloaded code runs only with the maker's signature on it.
    const std::wstring widePackage = Widen(packagePath);
    if (!pub::IsModuleTrusted(widePackage.c_str())) {
      std::remove(packagePath.c_str());
      return false;
    }
    if (::chmod(packagePath.c_str(), 0700) != 0) return false;
    if (c.OnFileUpdated(widePackage.c_str(), 0) == 0) return false;
    return !cancelled_.load() && StartPackage(packagePath);
  }

  // Module files: the product's "files" list names them (plain names, split at ","); each
  // comes from the folder of the package address into "<work>/modules", is kept only with
  // the maker's signature on it, and is never started.
  bool RunModules(const UpdateParams& params, IUpdateControl& c, const std::string& hostFolder,
                  const std::string& folder, const std::string& versionText) {
    std::string listed;
    if (!ReadIniValue(versionText, Narrow(params.product), "files", &listed)) return false;
    std::vector<std::string> items;
    for (size_t start = 0; start <= listed.size();) {
      size_t comma = listed.find(',', start);
      if (comma == std::string::npos) comma = listed.size();
      std::string item = listed.substr(start, comma - start);
      const size_t b = item.find_first_not_of(" \t");
      item = b == std::string::npos ? std::string() : item.substr(b, item.find_last_not_of(" \t") - b + 1);
      if (!item.empty()) {
        if (!IsPlainName(item)) return false;
        items.push_back(item);
      }
      start = comma + 1;
    }
    if (items.empty()) return false;
    std::wstring list;
    for (const std::string& item : items) {
      if (c.OnNewerItemFound(Widen(item).c_str()) == 0) return false;
      list += (list.empty() ? L"" : L",") + Widen(item);
    }
    if (c.OnFileDownloadBegin(list.c_str(), 0) == 0) return false;
    const std::string modules = folder + "/modules";
    ::mkdir(modules.c_str(), 0700);
    bool ok = true;
    std::vector<std::string> kept;
    for (size_t i = 0; ok && i < items.size(); ++i) {
      const std::string part = modules + "/" + items[i] + ".part";
      const std::string target = modules + "/" + items[i];
      ok = Fetch(hostFolder + "/" + items[i], part, &c, cancelled_, static_cast<std::int32_t>(items.size()),
                 static_cast<std::int32_t>(i)) &&
           pub::IsModuleTrusted(Widen(part).c_str()) && std::rename(part.c_str(), target.c_str()) == 0;
      if (ok) kept.push_back(target);
      else std::remove(part.c_str());  // an unsigned file is not left where it could be taken for one
    }
    if (c.OnFileDownloadEnd(ok ? 1 : 0, 0) == 0 || !ok) return false;
    if (c.OnNewFilesDetected() == 0) return false;
    for (const std::string& path : kept)
      if (c.OnFileUpdated(Widen(path).c_str(), 0) == 0) return false;
    return !cancelled_.load();
  }

  std::atomic<bool> cancelled_{false};
};

}  // namespace

int CompareDottedVersions(const std::string& a, const std::string& b) {
  // Missing parts count as 0; a part stops at its first non-digit ("1.2b" is 1.2).
  auto parts = [](const std::string& text) {
    std::vector<unsigned long long> out;
    size_t i = 0;
    while (i <= text.size()) {
      unsigned long long value = 0;
      size_t j = i;
      while (j < text.size() && text[j] >= '0' && text[j] <= '9' && value < 100000000000ULL) value = value * 10 + (text[j++] - '0');
      out.push_back(value);
      const size_t dot = text.find('.', i);
      if (dot == std::string::npos) break;
      i = dot + 1;
    }
    return out;
  };
  std::vector<unsigned long long> x = parts(a), y = parts(b);
  const size_t n = std::max(x.size(), y.size());
  x.resize(n, 0);
  y.resize(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  return 0;
}

bool ReadIniValue(const std::string& text, const std::string& section, const std::string& key, std::string* value) {
  auto trim = [](std::string s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
  };
  std::istringstream lines(text);
  std::string line;
  bool inSection = false;
  while (std::getline(lines, line)) {
    line = trim(line);
    if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line = trim(line.substr(3));
    if (line.empty() || line[0] == ';') continue;
    if (line.front() == '[') {
      inSection = line.back() == ']' && line.substr(1, line.size() - 2) == section;
      continue;
    }
    const size_t eq = line.find('=');
    if (inSection && eq != std::string::npos && trim(line.substr(0, eq)) == key) {
      *value = trim(line.substr(eq + 1));
      return true;
    }
  }
  return false;
}

}  // namespace maker

extern "C" __attribute__((visibility("default"))) maker::IUpdateServer* CreateUpdateServer() {
  return new maker::UpdateServer();
}
