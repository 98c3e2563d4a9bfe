// Machine identifier: 32 lower-case hexadecimal characters derived from the processor,
// the first readable disk's serial number and the lowest network-card address, cached
// in the registry (HKEY_LOCAL_MACHINE "Software\Gardel\Kestrun", value "mid").
#pragma once
#include <string>

namespace pub {

// Where the hardware facts come from; tests install their own.
class MachineHardware {
 public:
  virtual ~MachineHardware() = default;
  // "%s:%08x" of the CPUID vendor and the EDX feature word of leaf 1.
  virtual bool CpuText(std::string& text) = 0;
  // Serial number of the first disk that answers (may come out empty).
  virtual bool DiskSerial(std::string& serial) = 0;
  // Lowest permanent network-card address, 12 upper-case hexadecimal characters.
  virtual bool NetworkAddress(std::string& address) = 0;
};

// This machine, read through /proc and /sys.
MachineHardware& SystemMachineHardware();
// Replaces the provider (nullptr restores this machine's); returns the previous one.
MachineHardware* SetMachineHardware(MachineHardware* hardware);

int GetMachineId(wchar_t* buffer, int capacity);
int GetMachineIdA(char* buffer, int capacity);
void BuildMachineId(char* buffer, int capacity);
std::string MachineIdDigest(const std::string& text);
std::string BuildHardwareText(MachineHardware& hardware);

}  // namespace pub
