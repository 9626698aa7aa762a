// Where a file to read is found: the working directory first, then the executable's folder, as
// a program started from its icon on Windows runs in its own folder. Writes never come here.
#include <kvr_win32_host.h>
#include <unistd.h>

#include "module_registry.h"

std::string KvrReadablePath(const std::string& path) {
  if (path.empty() || path[0] == '/' || access(path.c_str(), F_OK) == 0) return path;
  const std::string beside = kvr_win32::ExecutableFolder() + path;
  return access(beside.c_str(), F_OK) == 0 ? beside : path;
}
