// Runs a tool as a child process the way a shell does: the arguments as given, in a working
// folder, stdout and stderr captured through pipes (nothing lands in the folder), and optionally
// under a file size limit (ulimit -f) with SIGXFSZ at its default, as a shell leaves it.
#pragma once

#include <string>
#include <vector>

namespace tools_test {

struct ToolRun {
  bool exited = false;  // false: killed by a signal
  int status = -1;      // the exit status when it exited
  std::string out, err;
};

// `fileSizeLimit` in bytes, 0 for none. The demos among the tools get KVR_FRAMES=2, so that one
// that ignored its arguments would still end.
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& folder, long fileSizeLimit = 0);

// A new empty folder under the test's temporary folder.
std::string FreshFolder(const std::string& name);

}  // namespace tools_test
