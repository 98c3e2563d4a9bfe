// skydesk's entry in the file manager's "Computer" folder: a shell namespace class with no
// server of its own, only a default icon and an open command, so that opening the entry
// starts the program. The application registers it at session start while the user's
// setting "在我的电脑中显示Vexa云盘" is on, registers or removes it at once when the user
// switches the setting in the settings dialog, and removes it for "/uninstall".
//
// Keys (the 32- and 64-bit registry views are one here):
//   HKCU "Software\Classes\CLSID\{01249E9F-88FF-45d5-82DB-A1BEE06E123C}"   the user's class
//   HKCR "CLSID\{01249E9F-88FF-45d5-82DB-A1BEE06E123C}"                    the machine's class
//   HKCU "Software\Microsoft\Windows\CurrentVersion\Explorer\MyComputer\NameSpace\{...}"
// Each class key holds the display name (default), "InfoTip", "TileInfo" and
// "System.ItemAuthors", and the sub-keys "DefaultIcon", "Shell\Open\Command" and
// "ShellFolder"; the namespace key's default value is the display name.
//
// The open command is the program path in double quotes (a path with a space would
// otherwise start the wrong program), and the entry counts as registered only while that
// command names the running program, so a program that moved registers again instead of
// leaving an entry that starts nothing.
//
// Registry failures are silent: a key that cannot be opened or created is skipped.
#pragma once
#include <string>

class CLogWriter;

inline constexpr const wchar_t* kComputerFolderClsid = L"{01249E9F-88FF-45d5-82DB-A1BEE06E123C}";
inline constexpr const wchar_t* kComputerFolderDescription = L"方便好用的网络U盘";
// What the product is called when the uninstall entry gives no usable display name.
inline constexpr const wchar_t* kDefaultProductDisplayName = L"Vexa云盘";

// The "DisplayName" of the product's uninstall entry (HKLM); kDefaultProductDisplayName
// when it is missing, empty, of 260 characters or more, or not a string.
std::wstring GetProductDisplayName();

// Logs "the windows version is %d" to `log` (when given), then tells whether the entry is
// there as this program would write it: the machine class's "InfoTip" is the
// description, the namespace key's default value is GetProductDisplayName() (both
// compared with case) and the machine class's open command is programPath in quotes.
bool IsComputerNamespaceFolderRegistered(const std::wstring& programPath, CLogWriter* log = nullptr);

// Writes both class keys and the namespace key, then NotifyComputerFolderChanged. False
// only when the NameSpace key cannot be opened or created.
bool RegisterComputerNamespaceFolder(const std::wstring& programPath);

// Deletes the class key under both roots and the namespace key, each with everything
// below it (a parent that cannot be opened is skipped), then NotifyComputerFolderChanged.
void RemoveComputerNamespaceFolder();

// Tells the file manager, in every process of the message bus, that "Computer" changed
// (SHCNE_UPDATEDIR on its item list). Nothing when the list cannot be had.
void NotifyComputerFolderChanged();

// The application's use of the setting: on, the running program is registered unless it
// already is; off, the entry is removed.
void ApplyComputerFolderSetting(bool show, CLogWriter* log = nullptr);
