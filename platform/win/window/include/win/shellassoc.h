// File associations and "New" templates of the shell, over freedesktop data:
// - the programs that open a type are the desktop entries ($XDG_DATA_HOME/applications,
//   $XDG_DATA_DIRS/applications) listed for its MIME type in mimeapps.list
//   ($XDG_CONFIG_HOME, then the data folders' applications/), defaults first, then added
//   associations, then the entries whose MimeType names the type; removed associations,
//   hidden entries and broken ones (no Name or Exec, not an application) are left out;
// - a program's name is the entry's Name, its command the Exec line with the file codes
//   (%f %F %u %U) as "%1", its icon the entry's Icon;
// - the user's choice for a type is the first usable default of mimeapps.list;
// - the "New" templates are the files of the XDG templates folder.
#pragma once
#include <string>
#include <vector>

namespace win {

struct AssocHandler {
  std::wstring id;       // desktop file id, "org.gnome.TextEditor.desktop"
  std::wstring name;     // Name
  std::wstring command;  // Exec with "%1" for the file
  std::wstring icon;     // Icon: a theme name or an absolute path
  std::wstring exec;     // the Exec line as the entry has it
  std::wstring file;     // the entry's file
  bool noDisplay = false;  // NoDisplay=true: not shown among all programs
};

// The MIME type of an extension (".txt" -> "text/plain"); empty when none is known.
std::wstring MimeTypeOfExtension(const std::wstring& extension);
// The recommended programs of an extension, in order, each once.
std::vector<AssocHandler> AssocHandlersForExtension(const std::wstring& extension);
// The same for a MIME type ("text/plain").
std::vector<AssocHandler> AssocHandlersForMimeType(const std::wstring& mimeType);
// The default program of the extension; false when mimeapps.list names none that works.
bool AssocUserChoice(const std::wstring& extension, AssocHandler& handler);
// A desktop entry read by its file; false for a broken or hidden one.
bool ReadDesktopEntry(const std::wstring& file, AssocHandler& handler);
// The Exec line's command with "%1" for the file (quoted), other field codes dropped.
std::wstring CommandFromExec(const std::wstring& exec);

struct ShellNewTemplate {
  std::wstring extension;  // ".odt"; empty for a name without one
  std::wstring name;       // the file name without the extension
  std::wstring path;       // the template file
};
// The files of the templates folder (CSIDL_TEMPLATES), sorted by name.
std::vector<ShellNewTemplate> ShellNewTemplates();

// The picture file of a theme icon name at size pixels (a PNG, or the theme's scalable SVG
// where no PNG is large enough; see win/shellinfo.h), or an absolute PNG path; empty for none.
std::wstring ShellIconFileByName(const std::wstring& name, int size);

}  // namespace win
