// Writing a file whole or not at all, for the tools. The bytes go to a temporary file beside the
// target (same folder, "<name>.XXXXXX"), which is renamed over the target only once every write
// and the close succeeded; on any failure the temporary goes and the target stays as it was, so a
// full disk or a file size limit never leaves a cut file under the proper name, and a file the
// user had is never lost. A target that exists and is not a regular file (a device such as
// /dev/null) is written in place: it cannot be replaced, and there is nothing to lose.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace kvr_tools {

class WholeFile {
 public:
  // Makes the temporary; ok() tells whether that worked.
  explicit WholeFile(const std::string& target);
  // An uncommitted temporary is removed.
  ~WholeFile();
  WholeFile(const WholeFile&) = delete;
  WholeFile& operator=(const WholeFile&) = delete;

  bool ok() const { return !writePath_.empty(); }
  // Where the bytes go until Commit: for libraries that open a file by name (minizip), which
  // must have closed it again before Commit.
  const std::string& writePath() const { return writePath_; }
  // A stdio stream on writePath(), opened on first use; null when it cannot be.
  std::FILE* stream();
  // Checks the stream's writes and its close, then puts the file under the target's name. False
  // when anything failed; the target is then as it was before.
  bool Commit();

 private:
  void Discard();

  std::string target_, writePath_;
  int descriptor_ = -1;  // of the temporary, until stream() takes it over
  std::FILE* stream_ = nullptr;
  bool inPlace_ = false;  // the target is not a regular file: written directly
};

// The bytes as the whole file `path`, or false with `path` as it was.
bool WriteWholeFile(const std::string& path, const void* bytes, size_t size);
template <class Bytes>
bool WriteWholeFile(const std::string& path, const Bytes& bytes) {
  return WriteWholeFile(path, bytes.data(), bytes.size());
}

}  // namespace kvr_tools
