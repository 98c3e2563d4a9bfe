// Digest throughput of CHash against OpenSSL on the same file.
//
// Creates a file of HASH_BENCH_BYTES bytes (default 1 GiB) in the temp folder, then hashes it
// with CHash (MD5, SHA-1, and SHA-1 per 512 KiB block as the transfers do), with the OpenSSL
// library's digest call on the same 512 KiB buffers read the same way (openssl_lib_*: the
// floor for the same work), and with "openssl dgst -md5" / "-sha1" (openssl_*: a whole process
// through popen, reading the file 8 KiB a call), and prints the throughput of each and CHash's
// ratio to both. The contenders take turns: each repetition (HASH_BENCH_REPEAT, default 5) runs
// every one of them once, starting with a different one each time, and the medians are
// reported, so that a slow phase of a shared machine does not fall on one side only.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "foundation/hash.h"
#include "win/text.h"

namespace {

constexpr size_t kBlock = 512 * 1024;

std::filesystem::path g_file;
std::uint64_t g_bytes = 0;
std::map<std::string, double> g_median;    // median seconds per contender
std::map<std::string, std::string> g_hex;  // digests, to check that all agree

std::uint64_t SizeFromEnv() {
  const char* text = std::getenv("HASH_BENCH_BYTES");
  std::uint64_t size = text ? std::strtoull(text, nullptr, 10) : 0;
  return size > 0 ? size : (1ull << 30);
}

bool CreateFile(const std::filesystem::path& path, std::uint64_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::vector<unsigned char> block(kBlock);
  std::mt19937_64 rng(1234);
  for (size_t i = 0; i < block.size(); i += 8) {
    std::uint64_t v = rng();
    std::copy_n(reinterpret_cast<unsigned char*>(&v), 8, block.begin() + i);
  }
  for (std::uint64_t done = 0; done < size;) {
    block[done / kBlock % kBlock] ^= 0x5A;  // no two blocks alike
    size_t n = static_cast<size_t>(std::min<std::uint64_t>(kBlock, size - done));
    if (std::fwrite(block.data(), 1, n, f) != n) {
      std::fclose(f);
      return false;
    }
    done += n;
  }
  return std::fclose(f) == 0;
}

// Reads the file in 512 KiB blocks and hands each to `sink`.
template <typename Sink>
bool ForEachBlock(Sink sink) {
  std::FILE* f = std::fopen(g_file.c_str(), "rb");
  if (!f) return false;
  std::setvbuf(f, nullptr, _IONBF, 0);
  std::vector<unsigned char> buffer(kBlock);
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) sink(buffer.data(), n);
  std::fclose(f);
  return true;
}

template <typename Body>
double Timed(Body body) {
  auto start = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One timed run of each contender; false when it failed.
bool CHashFile(int kind, const char* name, double& seconds) {
  CString hex;
  seconds = Timed([&] {
    CHash hash(kind);
    ForEachBlock([&](const unsigned char* p, size_t n) { hash.Update(p, n); });
    hex = hash.FinalHex();
  });
  g_hex[name] = win::WideToUtf8(hex.view());
  return true;
}

bool CHashSha1PerBlock(double& seconds) {
  seconds = Timed([&] {
    ForEachBlock([&](const unsigned char* p, size_t n) {
      CString hex = Md5Text(p, n, 1);
      benchmark::DoNotOptimize(hex);
    });
  });
  return true;
}

bool OpensslDgst(const char* algorithm, const char* name, double& seconds) {
  const std::string command = std::string("openssl dgst -") + algorithm + " -r '" + g_file.string() + "'";
  std::string output;
  seconds = Timed([&] {
    if (std::FILE* p = popen(command.c_str(), "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, p)) output += line;
      pclose(p);
    }
  });
  if (output.empty()) return false;
  g_hex[name] = output.substr(0, output.find(' '));
  return true;
}

// The library's digest over the same blocks CHash is given.
bool OpensslLibrary(const EVP_MD* md, const char* name, double& seconds) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  bool ok = false;
  seconds = Timed([&] {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ok = context && EVP_DigestInit_ex(context, md, nullptr) == 1 &&
         ForEachBlock([&](const unsigned char* p, size_t n) { EVP_DigestUpdate(context, p, n); }) &&
         EVP_DigestFinal_ex(context, digest, &length) == 1;
    EVP_MD_CTX_free(context);
  });
  if (!ok) return false;
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += digits[digest[i] >> 4];
    hex += digits[digest[i] & 15];
  }
  g_hex[name] = hex;
  return true;
}

struct Contender {
  const char* name;
  std::function<bool(double&)> run;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_HashInterleaved(benchmark::State& state, int repeat) {
  const std::vector<Contender> contenders = {
      {"openssl_md5", [](double& s) { return OpensslDgst("md5", "openssl_md5", s); }},
      {"chash_md5", [](double& s) { return CHashFile(0, "chash_md5", s); }},
      {"openssl_sha1", [](double& s) { return OpensslDgst("sha1", "openssl_sha1", s); }},
      {"chash_sha1", [](double& s) { return CHashFile(1, "chash_sha1", s); }},
      {"chash_sha1_per_block", [](double& s) { return CHashSha1PerBlock(s); }},
      {"openssl_lib_md5", [](double& s) { return OpensslLibrary(EVP_md5(), "openssl_lib_md5", s); }},
      {"openssl_lib_sha1", [](double& s) { return OpensslLibrary(EVP_sha1(), "openssl_lib_sha1", s); }},
  };
  std::map<std::string, std::vector<double>> times;
  for (auto _ : state) {
    for (int r = 0; r < repeat; ++r) {
      for (size_t k = 0; k < contenders.size(); ++k) {
        const Contender& c = contenders[(k + static_cast<size_t>(r)) % contenders.size()];
        double seconds = 0;
        if (!c.run(seconds)) return state.SkipWithError("a contender failed");
        times[c.name].push_back(seconds);
      }
    }
    double total = 0;
    for (const auto& [name, list] : times) total += Median(list);
    state.SetIterationTime(total);
  }
  for (const auto& [name, list] : times) {
    g_median[name] = Median(list);
    state.counters[name + "_MiBps"] = static_cast<double>(g_bytes) / (1024.0 * 1024.0) / g_median[name];
  }
}

void PrintSummary() {
  auto mibps = [](double seconds) { return static_cast<double>(g_bytes) / (1024.0 * 1024.0) / seconds; };
  std::printf("\nFile: %s, %llu bytes (medians)\n", g_file.c_str(), static_cast<unsigned long long>(g_bytes));
  for (const auto& [name, seconds] : g_median)
    std::printf("  %-22s %8.3f s  %9.1f MiB/s\n", name.c_str(), seconds, mibps(seconds));
  auto ratio = [](const char* ours, const char* theirs) {
    if (!g_median.count(ours) || !g_median.count(theirs)) return;
    double r = g_median[theirs] / g_median[ours];  // throughput of ours relative to theirs
    std::printf("  %-22s %5.1f%% of %s throughput\n", ours, r * 100.0, theirs);
  };
  ratio("chash_md5", "openssl_md5");
  ratio("chash_sha1", "openssl_sha1");
  ratio("chash_sha1_per_block", "openssl_sha1");
  ratio("chash_md5", "openssl_lib_md5");
  ratio("chash_sha1", "openssl_lib_sha1");
  ratio("chash_sha1_per_block", "openssl_lib_sha1");
  auto same = [](const char* a, const char* b) {
    if (g_hex.count(a) && g_hex.count(b))
      std::printf("  digest %s %s %s\n", a, g_hex[a] == g_hex[b] ? "==" : "!=", b);
  };
  same("chash_md5", "openssl_md5");
  same("chash_sha1", "openssl_sha1");
  same("chash_md5", "openssl_lib_md5");
  same("chash_sha1", "openssl_lib_sha1");
}

}  // namespace

int main(int argc, char** argv) {
  g_bytes = SizeFromEnv();
  const char* repeatText = std::getenv("HASH_BENCH_REPEAT");
  int repeat = repeatText ? std::max(1, std::atoi(repeatText)) : 5;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("hash_bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  g_file = dir / "data.bin";
  std::printf("Creating %llu bytes in %s ...\n", static_cast<unsigned long long>(g_bytes), g_file.c_str());
  if (!CreateFile(g_file, g_bytes)) {
    std::fprintf(stderr, "cannot create %s\n", g_file.c_str());
    std::filesystem::remove_all(dir);
    return 1;
  }
  ForEachBlock([](const unsigned char*, size_t) {});  // warm the page cache for every contender

  benchmark::RegisterBenchmark("hash_interleaved", BM_HashInterleaved, repeat)
      ->UseManualTime()
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  PrintSummary();
  std::filesystem::remove_all(dir);
  return 0;
}
