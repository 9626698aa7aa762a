// ArchivePath: "archive;entry". Everything before the first ';' names the archive (an ordinary
// path); every character after it belongs to the entry path, except further ';', which are dropped.
#pragma once

#include <string>

struct ArchivePath {
  std::string archive;
  std::string entry;
};

ArchivePath SplitArchivePath(const char* path);
