/*
 * Maps the Windows module functions onto the dynamic loader, with the dlopen handle itself serving
 * as HMODULE. Loading adds a reference that FreeLibrary drops, while looking a module up by name
 * leaves the count as it was. Names are converted to UTF-8 on the way in, and loader failures are
 * turned into Win32 error codes.
 */
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>

#include "win/error.h"
#include "win/folders.h"
#include "win/text.h"

namespace {

DWORD LoadErrorCode(const std::string& path) {
  // dlerror() gives text only: tell a missing file from a bad one.
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return ERROR_MOD_NOT_FOUND;
  std::fclose(f);
  return ERROR_BAD_EXE_FORMAT;
}

struct FindByName {
  std::string name;
  std::string found;
};

// Called for each loaded object; returning 1 ends the walk at the first match. A name without a
// slash must equal the last path component: "libm.so.6" matches "/lib/libm.so.6" but not
// "/lib/xlibm.so.6".
int MatchModule(struct dl_phdr_info* info, size_t, void* data) {
  auto* find = static_cast<FindByName*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  std::string path = info->dlpi_name;
  const std::string& name = find->name;
  bool match = path == name;
  if (!match && name.find('/') == std::string::npos && path.size() > name.size() &&
      path.compare(path.size() - name.size(), name.size(), name) == 0 && path[path.size() - name.size() - 1] == '/')
    match = true;
  if (match) {
    find->found = path;
    return 1;
  }
  return 0;
}

}  // namespace

HMODULE LoadLibraryW(LPCWSTR path) { return LoadLibraryExW(path, nullptr, 0); }

HMODULE LoadLibraryExW(LPCWSTR path, HANDLE, DWORD flags) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & LOAD_LIBRARY_AS_DATAFILE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  std::string file = win::WideToUtf8(path);
  // RTLD_NOW resolves symbols here, so a missing one fails the load and not a later call.
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    SetLastError(LoadErrorCode(file));
    return nullptr;
  }
  return h;
}

BOOL FreeLibrary(HMODULE module) {
  if (!module || dlclose(module) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* sym = dlsym(module, name);
  if (!sym) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(sym);
}

// The caller gets no reference of its own and must not pass the result to FreeLibrary. The handle
// is good only while someone else keeps the module loaded.
HMODULE GetModuleHandleW(LPCWSTR name) {
  if (!name) {
    void* self = dlopen(nullptr, RTLD_NOW);
    if (self) dlclose(self);
    return self;
  }
  FindByName find{win::WideToUtf8(name), {}};
  dl_iterate_phdr(MatchModule, &find);
  if (find.found.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  // RTLD_NOLOAD gives the handle of the loaded module; drop the reference it adds.
  void* h = dlopen(find.found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  dlclose(h);
  return h;
}

namespace win {
std::wstring ModulePath(HMODULE module) {
  if (!module) return ProgramPath();
  struct link_map* map = nullptr;
  // The link map belongs to the loader and isn't freed here. An empty result means that the path
  // couldn't be found out.
  if (dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return L"";
  if (!*map->l_name) return ProgramPath();  // the program itself
  return Utf8ToWide(map->l_name);
}
}  // namespace win
