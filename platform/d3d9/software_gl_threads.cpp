// Mesa's software rasterizer with threads of its own frees fences that those threads are still
// signalling, and the program crashes now and then (see KvrPrepareDeviceWindow, which turns the
// threads off before the window is made). A device that finds them running says so, once.
#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <mutex>

#include "device.h"

namespace {

bool RasterizerThreadsRunning() {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return false;
  bool found = false;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char path[64], name[32] = {};
    std::snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
    if (FILE* comm = std::fopen(path, "r")) {
      found = std::fgets(name, sizeof name, comm) && std::strncmp(name, "llvmpipe-", 9) == 0;
      std::fclose(comm);
    }
    if (found) break;
  }
  closedir(tasks);
  return found;
}

}  // namespace

namespace kvr_d3d9 {

void WarnOfRasterizerThreads() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (RasterizerThreadsRunning())
      std::fprintf(stderr,
                   "kvr_d3d9: Mesa's software rasterizer runs threads of its own (LP_NUM_THREADS was set, or the "
                   "window was made without KvrPrepareDeviceWindow); its fences can crash the program\n");
  });
}

}  // namespace kvr_d3d9
