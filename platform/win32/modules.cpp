// Dynamic loading and module handles over the dynamic linker. "X.dll" opens libX.so beside the
// executable (the folder of /proc/self/exe), then X.so, always RTLD_NOW | RTLD_LOCAL so that each
// plugin keeps its own statics. An HMODULE is the layer's record of a module (module_registry.h).
#include "module_registry.h"

#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

namespace kvr_win32 {

std::mutex& ModuleMutex() {
  static auto* mutex = new std::mutex;  // never destroyed: modules unload after static teardown
  return *mutex;
}

HMODULE ModuleForPath(const std::string& path) {
  static auto* records = new std::map<std::string, HINSTANCE__*>;
  HINSTANCE__*& record = (*records)[path];
  if (!record) {
    record = new HINSTANCE__;
    record->path = path;
    record->executable = path == ExecutablePath();
  }
  return record;
}

HMODULE ExecutableModule() { return ModuleForPath(ExecutablePath()); }

const std::string& ExecutablePath() {
  static const std::string path = [] {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
  }();
  return path;
}

std::string ExecutableFolder() {
  const std::string& path = ExecutablePath();
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace kvr_win32

using namespace kvr_win32;

namespace {

std::string CanonicalPath(const char* file) {
  if (!file || !*file) return ExecutablePath();  // the dynamic linker names the program ""
  char resolved[PATH_MAX];
  return realpath(file, resolved) ? std::string(resolved) : std::string(file);
}

std::string PathOfHandle(void* handle) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map) return std::string();
  return CanonicalPath(map->l_name);
}

bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
  const size_t length = std::strlen(suffix);
  return text.size() >= length && strcasecmp(text.c_str() + text.size() - length, suffix) == 0;
}

// The file names a Windows module name stands for: "X.dll" or "X" -> libX.so, X.so; "X.so" as is.
std::vector<std::string> LibraryFileNames(const std::string& name) {
  if (EndsWithIgnoringCase(name, ".so")) return {name};
  const std::string base = EndsWithIgnoringCase(name, ".dll") ? name.substr(0, name.size() - 4) : name;
  return {"lib" + base + ".so", base + ".so"};
}

struct SplitName {
  std::string folder;  // empty: none given
  std::string file;
};

SplitName Split(const char* name) {
  std::string text(name);
  for (char& c : text)
    if (c == '\\') c = '/';
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos) return {std::string(), text};
  return {text.substr(0, slash + 1), text.substr(slash + 1)};
}

}  // namespace

extern "C" HMODULE LoadLibraryA(LPCSTR name) {
  if (!name || !*name) return nullptr;
  const SplitName split = Split(name);
  if (split.file.empty()) return nullptr;
  const std::string folder = split.folder.empty() ? ExecutableFolder() : split.folder;
  std::string failure;
  for (const std::string& file : LibraryFileNames(split.file)) {
    const std::string candidate = folder + file;
    void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      // Keep the reason of a file that exists but does not load: it is the one worth reading.
      if (failure.empty() || access(candidate.c_str(), F_OK) == 0) {
        const char* error = dlerror();
        failure = error ? error : candidate + ": cannot be loaded";
      }
      continue;
    }
    const std::string path = PathOfHandle(handle);
    std::lock_guard<std::mutex> lock(ModuleMutex());
    HMODULE module = ModuleForPath(path);
    module->handle = handle;  // the dynamic linker hands out one handle per object and counts opens
    ++module->loads;
    return module;
  }
  OutputDebugStringA(("LoadLibraryA(\"" + std::string(name) + "\") failed: " + failure + "\n").c_str());
  return nullptr;
}

extern "C" FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (!module || !name || IS_INTRESOURCE(name)) return nullptr;
  void* handle;
  {
    std::lock_guard<std::mutex> lock(ModuleMutex());
    handle = module->handle;
  }
  bool temporary = false;
  if (!handle) {
    // A module named by GetModuleHandleA or KvrThisModule: reach it without loading anything.
    handle = module->executable ? dlopen(nullptr, RTLD_NOW) : dlopen(module->path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    temporary = true;
  }
  void* symbol = dlsym(handle, name);
  if (temporary) dlclose(handle);
  return reinterpret_cast<FARPROC>(symbol);
}

extern "C" BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  void* handle;
  {
    std::lock_guard<std::mutex> lock(ModuleMutex());
    if (module->loads == 0) return FALSE;
    handle = module->handle;
    if (--module->loads == 0) module->handle = nullptr;
  }
  return dlclose(handle) == 0 ? TRUE : FALSE;
}

extern "C" HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) {
    std::lock_guard<std::mutex> lock(ModuleMutex());
    return ExecutableModule();
  }
  struct Search {
    std::vector<std::string> files;
    std::string found;
  } search{LibraryFileNames(Split(name).file), std::string()};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* context) {
        auto* search = static_cast<Search*>(context);
        if (!info->dlpi_name || !*info->dlpi_name) return 0;
        const char* slash = std::strrchr(info->dlpi_name, '/');
        const char* file = slash ? slash + 1 : info->dlpi_name;
        for (const std::string& wanted : search->files) {
          if (wanted == file) {
            search->found = info->dlpi_name;
            return 1;
          }
        }
        return 0;
      },
      &search);
  if (search.found.empty()) return nullptr;
  const std::string path = CanonicalPath(search.found.c_str());
  std::lock_guard<std::mutex> lock(ModuleMutex());
  return ModuleForPath(path);
}

extern "C" DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const std::string& path = module ? module->path : ExecutablePath();
  // As Windows does: a name that does not fit is truncated, terminated, and the full size returned.
  const size_t copied = path.size() < size ? path.size() : size - 1;
  std::memcpy(buffer, path.data(), copied);
  buffer[copied] = '\0';
  return copied < path.size() ? size : static_cast<DWORD>(copied);
}

extern "C" HMODULE KvrModuleFromAddress(const void* address) {
  Dl_info info;
  link_map* map = nullptr;
  if (!address || !dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) || !map) return nullptr;
  const std::string path = CanonicalPath(map->l_name);
  std::lock_guard<std::mutex> lock(ModuleMutex());
  return ModuleForPath(path);
}
