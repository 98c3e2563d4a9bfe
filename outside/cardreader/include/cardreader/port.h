// Where the reader's port n lives, and how long an exchange waits for its answer.
#pragma once

#include <string>

namespace cardreader {

// The device of port n: the one set here, else the environment variable CARDREADER_COM<n>,
// else /dev/ttyS<n-1> (COM1 is /dev/ttyS0, as for the receipt printer). An empty path
// forgets the one set here.
void SetPortDevice(int port, const std::string& path);
std::string PortDevice(int port);

// How long one exchange waits for the reader's whole answer (default 100 ms).
void SetReplyTimeoutMs(int ms);
int ReplyTimeoutMs();

// Result codes beyond 0 (success), for tests and logs.
enum Status : int {
  kOk = 0,
  kNoPort = 1,       // the device cannot be opened or set up
  kNoAnswer = 2,     // nothing, or not a whole frame, within the time-out
  kBadFrame = 3,     // a frame with a wrong checksum, length or end byte
  kNoCard = 4,       // the reader answered: no card / the card did not answer
  kNotOpen = 5,      // a call before rf_init_com
  kBadArgument = 6,  // a null buffer or a length the protocol cannot carry
};

}  // namespace cardreader
