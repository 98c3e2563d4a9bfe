// Signing of our own modules with a signature trailer (build tool and tests only).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;

namespace modsign {

// Loads a PEM private key; nullptr on failure. Free with EVP_PKEY_free.
EVP_PKEY* LoadPrivateKey(const std::string& pemPath);

// Puts a version-1 trailer into the image (replacing one that is already there) and
// signs it with the 4096-bit key: at the end of an ELF file or of a PE image without
// certificate table, directly in front of the table otherwise (its directory entry
// is moved along). False with a reason when the image cannot be signed.
bool SignTrailer(std::vector<std::uint8_t>& image, EVP_PKEY* key, std::string* error);

// Signs a file in place.
bool SignFile(const std::string& path, EVP_PKEY* key, std::string* error);

// PKCS #1 v1.5 block type 1 over raw data (no digest identifier added).
bool RsaSignRaw(EVP_PKEY* key, const std::uint8_t* data, size_t size, std::vector<std::uint8_t>& signature);

}  // namespace modsign
