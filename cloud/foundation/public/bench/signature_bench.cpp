// Signature check of a large signed module: one pass over the file in 32 KiB reads.
#include <benchmark/benchmark.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "module_signer.h"
#include "public/zr_cert.h"
#include "win/text.h"

namespace {

struct SignedFile {
  std::string path;
  SignedFile(size_t size) {
    EVP_PKEY* key = EVP_RSA_gen(4096);
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(key, "n", &n);
    char* hex = BN_bn2hex(n);
    const std::string dir = std::filesystem::temp_directory_path() / ("sigbench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/keys") << "D " << hex << "\n";
    OPENSSL_free(hex);
    BN_free(n);
    setenv("VEXA_SIGNATURE_KEYS", (dir + "/keys").c_str(), 1);
    std::vector<std::uint8_t> image(size);
    image[0] = 0x7F, image[1] = 'E', image[2] = 'L', image[3] = 'F', image[4] = 2;
    for (size_t i = 64; i < size; ++i) image[i] = static_cast<std::uint8_t>(i * 31);
    std::string error;
    modsign::SignTrailer(image, key, &error);
    EVP_PKEY_free(key);
    path = dir + "/module.so";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(image.data()),
                                                static_cast<std::streamsize>(image.size()));
  }
  ~SignedFile() { std::filesystem::remove_all(std::filesystem::path(path).parent_path()); }
};

void BM_CheckSignedModule(benchmark::State& state) {
  static SignedFile file(static_cast<size_t>(state.range(0)));
  const std::wstring path = win::Utf8ToWide(file.path);
  for (auto _ : state) {
    std::int32_t verdict = -1;
    bool ok = zr::CheckFileSignature(path.c_str(), nullptr, &verdict);
    if (!ok || verdict != zr::kVerdictValid) state.SkipWithError("not verified");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CheckSignedModule)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
