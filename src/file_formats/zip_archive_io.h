// minizip over file functions of our own: reads go through one small buffer per minizip handle with
// pread on a descriptor that the handles of one archive share, so that minizip's many small seeks
// and header reads cost no system call and opening an entry opens no file.
#pragma once

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cstdint>

// The archive's file opened read-only, and its status; -1 with errno set when it cannot be opened
// (EISDIR for a folder, EINVAL for anything else that is not a regular file).
int OpenArchiveFile(const char* path, struct stat* status);

// A minizip handle over the open descriptor, which stays the caller's; null when the file is not a
// zip archive. Closing the handle (unzClose) leaves the descriptor open.
unzFile OpenArchive(int fd, uint64_t size);
