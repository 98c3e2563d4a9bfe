// A card reader simulated on a pseudo-terminal, for tests and demonstrations. The program under
// test opens DevicePath() (hand it to SetPortDevice) and speaks to it as to a real reader;
// the test scripts what lies on the reader and how the reader behaves.
//
//   cardreader::SimulatedReader reader;
//   cardreader::SetPortDevice(3, reader.DevicePath());
//   reader.PutCard({0x1A, 0x2B, 0x3C, 0x4D});   // ReadCardSerial on port 3 now gives 1A2B3C4D
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "cardreader/frame.h"

namespace cardreader {

class SimulatedReader {
 public:
  enum class Mode {
    kWorking,     // answers every command
    kOff,         // answers nothing (switched off or unplugged)
    kGarbled,     // answers with a wrong checksum
    kTruncated,   // answers with only the first half of each frame
    kFailSelect,  // a card answers request and anticollision but not selection
  };

  SimulatedReader();   // throws std::runtime_error when no pseudo-terminal can be made
  ~SimulatedReader();  // stops the reader's thread and closes the terminal
  SimulatedReader(const SimulatedReader&) = delete;
  SimulatedReader& operator=(const SimulatedReader&) = delete;

  const std::string& DevicePath() const { return path_; }

  void PutCard(Bytes serial);  // 4, 7 or 10 bytes
  void TakeCard();
  void SetMode(Mode m);

  int Beeps() const { return beeps_.load(); }
  int Selections() const { return selections_.load(); }

 private:
  void Run();
  void Answer(const Frame& command);

  int master_ = -1;
  int slave_ = -1;  // kept open so the terminal lives between the client's opens
  int wake_[2] = {-1, -1};
  std::string path_;
  std::mutex mutex_;
  Bytes card_;
  Mode mode_ = Mode::kWorking;
  std::atomic<int> beeps_{0};
  std::atomic<int> selections_{0};
  std::thread thread_;
};

}  // namespace cardreader
