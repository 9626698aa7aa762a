/*
 * Splits a path at its first ';' into archive and entry parts; a null path leaves both empty, and
 * a path without ';' is all archive.
 */
#include "archive_path.h"

#include <cstring>

ArchivePath SplitArchivePath(const char* path) {
  ArchivePath parts;
  if (path == nullptr) return parts;
  const char* separator = std::strchr(path, ';');
  if (separator == nullptr) {
    parts.archive = path;
    return parts;
  }
  parts.archive.assign(path, separator);
  // For "a.zip;dir;x" the archive is "a.zip" and the entry "dirx".
  for (const char* c = separator + 1; *c != '\0'; ++c) {
    if (*c != ';') parts.entry.push_back(*c);
  }
  return parts;
}
