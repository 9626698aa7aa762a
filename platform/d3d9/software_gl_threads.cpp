// Mesa's software rasterizer with threads of its own frees fences that those threads are still
// signalling, and the program crashes now and then (see KvrPrepareDeviceWindow, which turns the
// threads off before the window is made). A device that finds them running says so, once.
#include <dirent.h>
#include <kvr_d3d9_host.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "device.h"

extern "C" UINT KvrD3D9CountRasterizerThreads(void) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return 0;
  UINT count = 0;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    const std::string path = std::string("/proc/self/task/") + task->d_name + "/comm";
    if (FILE* comm = std::fopen(path.c_str(), "r")) {
      char name[32] = {};
      if (std::fgets(name, sizeof name, comm) && std::strncmp(name, "llvmpipe-", 9) == 0) ++count;
      std::fclose(comm);
    }
  }
  closedir(tasks);
  return count;
}

namespace kvr_d3d9 {

void WarnOfRasterizerThreads() {
  static std::once_flag once;
  std::call_once(once, [] {
    const UINT threads = KvrD3D9CountRasterizerThreads();
    if (threads == 0) return;
    // Mesa reads the variable when its first screen is made: the value at start-up decides.
    const char* asked = std::getenv("LP_NUM_THREADS");
    const std::string cause = asked && *asked ? std::string(" (LP_NUM_THREADS=") + asked + ")" : "";
    std::fprintf(stderr,
                 "kvr_d3d9: Mesa's software rasterizer runs %u threads of its own%s, which crash the program now "
                 "and then; start the program with LP_NUM_THREADS unset or 0 to draw without them\n",
                 threads, cause.c_str());
  });
}

}  // namespace kvr_d3d9
