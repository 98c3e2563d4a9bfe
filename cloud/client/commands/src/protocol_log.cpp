// Protocol files and the client log of the commands.
#include "commands/protocol_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <filesystem>

#include "foundation/log_writer.h"
#include "foundation/path_util.h"
#include "request/reply_log.h"
#include "win/text.h"

namespace skydesk {

namespace {

// Null until SetCommandLog is called, and text logged before then is dropped. The pointer is not
// owned here.
std::atomic<CLogWriter*> g_log{nullptr};

// Matches whole names without regard to case, plus longer names by their ending: "sess_key" ends
// in "_key" and matches, while "qid" does not match "q".
bool IsCredentialName(std::string name) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // UTF-8 bytes can be where char is signed.
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, "_key") == 0) return true;
  for (const char* secret : {"token", "key", "iv", "password", "pwd", "cookie", "q", "t"})
    if (name == secret) return true;
  return false;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == ':'; }

// The name that ends just before `end` (exclusive), read backwards.
std::string NameBefore(const std::string& text, size_t end) {
  // Stays at `end` when no name character precedes it; the empty name that results matches no
  // credential.
  size_t start = end;
  while (start > 0 && IsNameChar(text[start - 1])) --start;
  return text.substr(start, end - start);
}

}  // namespace

// Copies the text in one pass, replacing credential values in attributes and elements by six
// asterisks whatever their length.
std::string MaskProtocolText(std::string text) {
  text = cloudreq::MaskCredentialAttributes(std::move(text));
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // name="value" or name='value'
    if ((c == '"' || c == '\'') && i > 0 && text[i - 1] == '=' && IsCredentialName(NameBefore(text, i - 1))) {
      size_t close = text.find(c, i + 1);
      out += c;
      out += "******";
      // Without a closing quote the end of the value is unknown, so the rest of the text is
      // dropped.
      if (close == std::string::npos) return out;
      out += c;
      i = close + 1;
      continue;
    }
    // <name>value</name>
    if (c == '>' && i > 0) {
      size_t open = text.rfind('<', i);
      std::string tag = open == std::string::npos ? std::string() : text.substr(open + 1, i - open - 1);
      size_t blank = tag.find_first_of(" \t\r\n/");
      const bool selfClosing = !tag.empty() && tag.back() == '/';
      // Leaves the bare name: `password a="1"` becomes "password".
      if (blank != std::string::npos) tag.resize(blank);
      if (!selfClosing && !tag.empty() && tag[0] != '/' && tag[0] != '?' && tag[0] != '!' && IsCredentialName(tag)) {
        size_t next = text.find('<', i + 1);
        out += '>';
        if (next == std::string::npos) return out + "******";
        // An empty element stays empty. Copying resumes at the '<', so the closing tag is kept.
        if (next > i + 1) out += "******";
        i = next;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

CString ProtocolLogFolder() { return GetAppDataDir(false) + L"/Protocol/"; }

void WriteProtocolFile(const CString& path, const std::string& text) {
  // The file holds what the service answered about the user: owner only, from its first byte.
  const int fd = ::open(win::WideToUtf8(path.view()).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  // With O_NOFOLLOW the open also fails when the last path component is a symbolic link. The
  // fchmod below covers a file that already existed, since the mode given to open applies only on
  // creation.
  if (fd < 0) return;
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    // A short write is continued from where it stopped; an error leaves the file shorter.
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void SaveProtocolLog(const CString& method, const char* data, size_t length) {
  const CString folder = ProtocolLogFolder();
  std::error_code error;
  // The folder acts as the switch: without it nothing is written. The error_code overload reports
  // a failed lookup without throwing.
  if (!std::filesystem::is_directory(win::WideToUtf8(folder.view()), error)) return;
  // Null data counts as empty text whatever the length says. A later reply to the same method
  // replaces the file.
  WriteProtocolFile(folder + method + L".txt", MaskProtocolText(std::string(data ? data : "", data ? length : 0)));
}

void SetCommandLog(CLogWriter* log) { g_log = log; }

void CommandLogText(const CString& text) {
  // Loaded once, so the check and the call use the same pointer. The text is an argument, so a
  // percent sign in it is not read as a format.
  if (CLogWriter* log = g_log.load()) log->Write(0, L"%s", text);
}

}  // namespace skydesk
