/*
 * Writes the frame counter to one file descriptor that is opened once. Open truncates the file and
 * records 0. Each Record then rewrites the same bytes at offset 0 with pwrite. A failed open or
 * write leaves the descriptor closed, so every later Record returns at once. Close can run any
 * number of times; Open and the destructor both call it.
 */
#include "ProgressFile.h"

#include <ILogger.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

ProgressFile::~ProgressFile() { Close(); }

void ProgressFile::Open(const std::string& path, ILogger* logger) {
  // Closes first so that opening again releases the earlier descriptor.
  Close();
  path_ = path;
  logger_ = logger;
  fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    if (logger_)
      logger_->Warning(("KVR_PROGRESS_FILE: cannot create \"" + path_ + "\" (" + std::strerror(errno) +
                        "); no progress recorded.")
                           .c_str());
    return;
  }
  Record(0);
}

void ProgressFile::Record(uint32_t frame) {
  if (fd_ < 0) return;
  char text[16];
  // "%010u" fits any uint32_t, since 4294967295 has ten digits, so length is always 11 and each
  // write covers the previous one exactly.
  const int length = std::snprintf(text, sizeof(text), "%010u\n", frame);
  if (pwrite(fd_, text, static_cast<size_t>(length), 0) != length) {
    if (logger_)
      logger_->Warning(("KVR_PROGRESS_FILE: cannot write \"" + path_ + "\" (" + std::strerror(errno) +
                        "); no further progress recorded.")
                           .c_str());
    Close();
  }
}

void ProgressFile::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}
