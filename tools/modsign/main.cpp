// modsign sign --key KEY.pem FILE...   signs each file with a signature trailer
// modsign check FILE...                prints the verdict of the signature check
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "module_signer.h"
#include "public/zr_cert.h"
#include "win/text.h"

namespace {
int Usage() {
  std::fprintf(stderr, "usage: modsign sign --key KEY.pem FILE...\n       modsign check FILE...\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string command = argv[1];
  if (command == "sign") {
    if (argc < 5 || std::strcmp(argv[2], "--key") != 0) return Usage();
    EVP_PKEY* key = modsign::LoadPrivateKey(argv[3]);
    if (!key) {
      std::fprintf(stderr, "modsign: cannot read the key %s\n", argv[3]);
      return 1;
    }
    int rc = 0;
    for (int i = 4; i < argc; ++i) {
      std::string error;
      if (!modsign::SignFile(argv[i], key, &error)) {
        std::fprintf(stderr, "modsign: %s: %s\n", argv[i], error.c_str());
        rc = 1;
      }
    }
    EVP_PKEY_free(key);
    return rc;
  }
  if (command == "check") {
    int rc = 0;
    for (int i = 2; i < argc; ++i) {
      std::int32_t verdict = -1;
      zr::SignatureCheckResult result;
      std::uint8_t buffer[zr::kSignatureBufferSize];
      result.buffer = buffer;
      result.capacity = sizeof buffer;
      bool ok = zr::CheckFileSignature(win::Utf8ToWide(argv[i]).c_str(), &result, &verdict);
      std::printf("%s: %s verdict %d kind %d\n", argv[i], ok ? "read" : "unreadable", ok ? verdict : -1, result.kind);
      if (!ok || verdict != zr::kVerdictValid) rc = 1;
    }
    return rc;
  }
  return Usage();
}
