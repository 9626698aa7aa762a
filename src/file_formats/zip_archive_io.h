// Opening a zip archive for minizip over file functions of our own: reads go through one buffer per
// archive with pread, so that minizip's many small seeks and header reads cost no system call.
#pragma once

#include <minizip/unzip.h>

#include <cstdint>

// The archive opened read-only, and its size in bytes; null when it is missing or not a zip archive.
unzFile OpenArchive(const char* path, uint64_t* size);
