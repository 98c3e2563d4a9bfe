// What skydesk does with the commands of the cloud bar's context menu in the file manager
// (CZizudOduWnd hands them on).
#pragma once
#include <string>
#include <vector>

namespace desk {

// What the application does with the commands of the bar's context menu (user-interface
// thread).
class ICloudBarCommands {
 public:
  virtual ~ICloudBarCommands() = default;
  // Save (0) or share (1) the paths, as for the file manager's own menu.
  virtual long OnShellCommand(const std::vector<std::wstring>& paths, int share) = 0;
  virtual void OnUploadFirst(const std::vector<std::wstring>& paths) = 0;
  virtual void OnOpenWebDisk() = 0;
  virtual void OnOpenRecycleBin() = 0;
};

}  // namespace desk
