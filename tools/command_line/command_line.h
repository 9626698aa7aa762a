// What every tool does with --help and with options it does not know, before it writes anything:
// --help and -h print the usage on stdout and exit 0; any other argument starting with '-' that
// the tool does not take is named, the usage goes to stderr, and the exit status is 2.
#pragma once

#include <cstdio>
#include <cstring>

namespace kvr_tools {

inline bool IsOption(const char* argument) { return argument[0] == '-'; }

inline bool AsksForUsage(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0;
}

// The usage on stderr, exit status 2: a command line the tool cannot run.
inline int UsageError(const char* usage) {
  std::fputs(usage, stderr);
  return 2;
}

// The exit status for an option the tool's parser did not take: 0 after the usage asked for,
// 2 after naming an unknown one.
inline int OptionNotTaken(const char* tool, const char* option, const char* usage) {
  if (AsksForUsage(option)) {
    std::fputs(usage, stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: unknown option %s\n", tool, option);
  return UsageError(usage);
}

}  // namespace kvr_tools
