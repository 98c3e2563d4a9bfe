// Settings of the cloud service stand-in; each has a command-line option and an
// environment variable (see app/main.cpp).
#pragma once

#include <cstdint>
#include <string>

namespace cloudservice {

// The signing secret the clients append to the signed request pairs.
inline constexpr const char* kDefaultSignSecret = "8d5f2c7ea1b94630f7c2e98b4d1a6e53";

// The secret skydesk's own signer appends (the client setting SignSecret): the photo
// albums' upload checksum "fsum" is signed with it.
inline constexpr const char* kDefaultAppSignSecret = "5c1f0e7a93b24d68a0e1c9f3b7d2a6e4";

// The account service's shared values: the DES key (and initialisation vector) of its
// encrypted "api.php" parameters and replies, and the salt of its "sig" signature. The
// clients carry the same defaults as settings of their own.
inline constexpr const char* kDefaultAccountParamKey = "q3mzt5wk";
inline constexpr const char* kDefaultAccountSignSalt = "vq7Lm2xK9";

// The mobile-device check's AES key and IV ("intf/checkMobile"): a value every client
// carries as a setting of its own (16 characters each).
inline constexpr const char* kDefaultMobileCheckKey = "7b19e3c05f28d6ab";

struct Settings {
  std::string listenHost = "127.0.0.1";
  int port = 0;                    // 0: a free port
  std::string dataDir;             // metadata, blocks, temporary files, certificate
  std::string signSecret = kDefaultSignSecret;
  std::string appSignSecret = kDefaultAppSignSecret;
  std::string accountParamKey = kDefaultAccountParamKey;  // 8 bytes
  std::string accountSignSalt = kDefaultAccountSignSalt;
  std::string mobileCheckKey = kDefaultMobileCheckKey;  // 16 bytes
  std::string mobileCheckIv = kDefaultMobileCheckKey;   // 16 bytes
  std::string adminToken;          // empty: the admin endpoints are closed
  bool tls = false;                // https with a certificate made at start
  int pollTimeoutSeconds = 60;     // how long a change poll is held open
  int64_t defaultQuota = int64_t(10) << 30;
  int64_t maxFileSize = int64_t(16) << 30;   // largest whole-file upload
  int64_t maxBodyInMemory = int64_t(4) << 20;  // any other request body
  int threads = 64;                // workers; idle connections take none
  int idleTimeoutSeconds = 30;     // a connection without a request is closed
  int headTimeoutSeconds = 10;     // a request head must arrive within this
  int ioTimeoutSeconds = 60;       // one read of a body or write of a reply
};

}  // namespace cloudservice
