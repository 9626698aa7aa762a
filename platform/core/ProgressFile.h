// KVR_PROGRESS_FILE: the number of the last frame done, written over itself after every frame, so
// that whoever started the program can tell a slow run from a stuck one. Ten digits and a newline
// at offset 0 (0 before the first frame); one pwrite a frame.
#pragma once

#include <cstdint>
#include <string>

struct ILogger;

class ProgressFile {
 public:
  ProgressFile() = default;
  ~ProgressFile();
  ProgressFile(const ProgressFile&) = delete;
  ProgressFile& operator=(const ProgressFile&) = delete;

  // Creates or empties `path` and records frame 0; a file that cannot be made is logged and the
  // program runs on without one.
  void Open(const std::string& path, ILogger* logger);
  // Records `frame`; a failed write is logged and ends the recording.
  void Record(uint32_t frame);

 private:
  void Close();

  int fd_ = -1;
  std::string path_;
  ILogger* logger_ = nullptr;
};
