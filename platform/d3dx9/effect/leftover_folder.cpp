// Removal of the folder that earlier builds left in the cache folder (see leftover_folder.h),
// entry by entry relative to open folder descriptors, so that nothing swapped in along the way
// is followed.
#include "effect/leftover_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace kvr::dx {
namespace {

// Deeper folders than the layer ever made are left where they are.
constexpr int kMaxDepth = 16;

// Opens the folder `name` in `at`; fails, without opening it, on anything else (links included).
int OpenFolder(int at, const char* name) {
  return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Removes the entry `name` of the folder `at`: a folder once emptied, anything else unlinked.
void RemoveEntry(int at, const char* name, int depth) {
  struct stat st {};
  if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    unlinkat(at, name, 0);
    return;
  }
  const int fd = depth < kMaxDepth ? OpenFolder(at, name) : -1;
  if (DIR* folder = fd >= 0 ? fdopendir(fd) : nullptr) {
    std::vector<std::string> names;  // read whole before removing, so that no entry is skipped
    while (const dirent* entry = readdir(folder))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    for (const std::string& n : names) RemoveEntry(dirfd(folder), n.c_str(), depth + 1);
    closedir(folder);
  } else if (fd >= 0) {
    close(fd);
  }
  unlinkat(at, name, AT_REMOVEDIR);
}

}  // namespace

void RemoveLeftoverFolder() {
  static std::once_flag once;
  std::call_once(once, [] {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base;
    if (xdg && xdg[0] == '/') base = xdg;
    else if (home && home[0] == '/') base = std::string(home) + "/.cache";
    else return;
    const int folder = open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (folder < 0) return;
    RemoveEntry(folder, "kvr_d3dx9", 0);
    close(folder);
  });
}

}  // namespace kvr::dx
