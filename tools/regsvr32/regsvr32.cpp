// regsvr32 [/u] [/s] [/n] [/i[:cmdline]] module...  (switches also as -u, -s, ...)
//
// Loads each module and calls its DllRegisterServer (with /u DllUnregisterServer). With /i
// it also calls DllInstall(TRUE, cmdline) after registering, or DllInstall(FALSE, cmdline)
// before unregistering; /n skips DllRegisterServer/DllUnregisterServer and needs /i.
// Without /s each outcome is printed (success on standard output, failure on standard
// error). Exit codes: 0 done, 1 bad arguments, 2 COM could not start, 3 a module did not
// load, 4 an entry point is missing, 5 an entry point failed.
#include <cstdio>
#include <string>
#include <vector>

#include "com/objbase.h"
#include "win/error.h"
#include "win/module.h"
#include "win/text.h"

namespace {

enum Exit { kOk = 0, kBadArgs = 1, kNoCom = 2, kLoadFailed = 3, kNoEntry = 4, kCallFailed = 5 };

struct Options {
  bool unregister = false;
  bool silent = false;
  bool noRegister = false;
  bool install = false;
  std::wstring installCommand;
  std::vector<std::wstring> modules;
};

// Switches start with "/" or "-". A path also starts with "/" here, so "/x" is a switch
// only when it is one of the known ones; "--" ends the switches.
bool Parse(int argc, char** argv, Options& o, std::string& error) {
  bool switches = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (switches && a == "--") {
      switches = false;
      continue;
    }
    if (switches && a.size() >= 2 && (a[0] == '/' || a[0] == '-')) {
      std::string name = a.substr(1);
      std::string lower;
      for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      bool known = true;
      if (lower == "u") o.unregister = true;
      else if (lower == "s") o.silent = true;
      else if (lower == "n") o.noRegister = true;
      else if (lower == "i") o.install = true;
      else if (lower.rfind("i:", 0) == 0) {
        o.install = true;
        o.installCommand = win::Utf8ToWide(name.substr(2));
      } else {
        known = false;
      }
      if (known) continue;
      if (a[0] == '-') {
        error = "Unrecognized flag: " + a;
        return false;
      }
    }
    o.modules.push_back(win::Utf8ToWide(a));
  }
  if (o.modules.empty()) {
    error = "No module name specified.";
    return false;
  }
  if (o.noRegister && !o.install) {
    error = "/n needs /i.";
    return false;
  }
  return true;
}

void Say(const Options& o, bool failure, const std::string& text) {
  if (o.silent) return;
  std::fprintf(failure ? stderr : stdout, "%s\n", text.c_str());
}

std::string Hex(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "0x%08x", static_cast<unsigned>(hr));
  return buffer;
}

int RunModule(const Options& o, const std::wstring& path) {
  std::string name = win::WideToUtf8(path);
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) {
    Say(o, true, "The module \"" + name + "\" failed to load (error " + std::to_string(GetLastError()) + ").");
    return kLoadFailed;
  }
  auto call = [&](const char* entry, auto&& invoke) -> int {
    FARPROC proc = GetProcAddress(module, entry);
    if (!proc) {
      Say(o, true, "The module \"" + name + "\" was loaded but the entry-point " + entry + " was not found.");
      return kNoEntry;
    }
    HRESULT hr = invoke(proc);
    if (FAILED(hr)) {
      Say(o, true, std::string("The module \"") + name + "\" was loaded but the call to " + entry +
                       " failed with error code " + Hex(hr) + ".");
      return kCallFailed;
    }
    Say(o, false, std::string(entry) + " in " + name + " succeeded.");
    return kOk;
  };
  auto server = [&](const char* entry) {
    return call(entry, [](FARPROC p) { return reinterpret_cast<LPFNREGISTERSERVER>(p)(); });
  };
  auto install = [&](BOOL doInstall) {
    return call("DllInstall", [&](FARPROC p) {
      return reinterpret_cast<LPFNDLLINSTALL>(p)(doInstall, o.installCommand.c_str());
    });
  };
  int result = kOk;
  if (!o.unregister) {
    if (!o.noRegister) result = server("DllRegisterServer");
    if (result == kOk && o.install) result = install(TRUE);
  } else {
    if (o.install) result = install(FALSE);
    if (result == kOk && !o.noRegister) result = server("DllUnregisterServer");
  }
  FreeLibrary(module);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  std::string error;
  if (!Parse(argc, argv, o, error)) {
    std::fprintf(stderr, "%s\nUsage: regsvr32 [/u] [/s] [/n] [/i[:cmdline]] module...\n", error.c_str());
    return kBadArgs;
  }
  if (FAILED(CoInitialize(nullptr))) {
    Say(o, true, "COM could not be started.");
    return kNoCom;
  }
  int result = kOk;
  for (const std::wstring& m : o.modules) {
    int r = RunModule(o, m);
    if (r != kOk && result == kOk) result = r;
  }
  CoUninitialize();
  return result;
}
