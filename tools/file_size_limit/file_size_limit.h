// For the tools that write files: past a file size limit (ulimit -f), SIGXFSZ would kill the tool
// halfway through a file. Ignored, the write fails with EFBIG instead, and the tool reports the
// file as not written (and removes what it cut, where it does) like on a full disk.
#pragma once

#include <signal.h>

namespace kvr_tools {

// Called first thing in main.
inline void FailWritesPastTheFileSizeLimit() { signal(SIGXFSZ, SIG_IGN); }

}  // namespace kvr_tools
