// Removal of the folder that earlier builds left in the cache folder (see leftover_folder.h),
// entry by entry relative to open folder descriptors, so that nothing swapped in along the way
// is followed, and only on the mount that holds that folder.
#include "effect/leftover_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace kvr::dx {
namespace {

// Deeper folders than the layer ever made are left where they are.
constexpr int kMaxDepth = 16;

// The mount a folder is on. The device alone does not tell a bind mount of a folder of the same
// file system from that file system; the mount id does.
struct Mount {
  uint32_t devMajor, devMinor;
  uint64_t id;
  bool operator==(const Mount& o) const { return devMajor == o.devMajor && devMinor == o.devMinor && id == o.id; }
};

// The mount of the open folder `fd`; false where the kernel does not tell its mount id.
bool MountOf(int fd, Mount* mount) {
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID)) return false;
  *mount = {sx.stx_dev_major, sx.stx_dev_minor, sx.stx_mnt_id};
  return true;
}

// Opens the folder `name` in `at`; fails, without opening it, on anything else (links included).
int OpenFolder(int at, const char* name) {
  return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

// Removes the entry `name` of the folder `at`: a folder once emptied, anything else unlinked;
// true when it went. `removed` counts the entries under it that went. A folder is entered only
// when it is on the mount `within` (null: whichever it is on, which its entries then keep to), so
// a mount point in it and all under it stay, and so do the folders above it.
bool RemoveEntry(int at, const char* name, const Mount* within, int depth, size_t* removed) {
  struct stat st {};
  if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISDIR(st.st_mode)) return unlinkat(at, name, 0) == 0;
  const int fd = depth < kMaxDepth ? OpenFolder(at, name) : -1;
  Mount mount{};
  const bool enter = fd >= 0 && MountOf(fd, &mount) && (!within || mount == *within);
  if (DIR* folder = enter ? fdopendir(fd) : nullptr) {
    std::vector<std::string> names;  // read whole before removing, so that no entry is skipped
    while (const dirent* entry = readdir(folder))
      if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
    for (const std::string& n : names)
      if (RemoveEntry(dirfd(folder), n.c_str(), &mount, depth + 1, removed)) ++*removed;
    closedir(folder);
  } else if (fd >= 0) {
    close(fd);
  }
  return unlinkat(at, name, AT_REMOVEDIR) == 0;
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
    size_t removed = 0;
    const bool gone = RemoveEntry(folder, "kvr_d3dx9", nullptr, 0, &removed);
    close(folder);
    // Many entries take a while at start-up: the user learns why, and what went.
    const std::string path = base + "/kvr_d3dx9";
    if (gone)
      std::fprintf(stderr, "kvr_d3dx9: removed %s, the shader cache of earlier builds (%zu entries)\n", path.c_str(),
                   removed);
    else if (removed > 0)
      std::fprintf(stderr,
                   "kvr_d3dx9: removed %zu entries of %s, the shader cache of earlier builds; the rest stays (a mount "
                   "point in it, or entries that may not be removed)\n",
                   removed, path.c_str());
  });
}

}  // namespace kvr::dx
