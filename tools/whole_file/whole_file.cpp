// Whole-or-nothing file writing: see whole_file.h.
#include "whole_file.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace kvr_tools {
namespace {

// A link is followed, so that the file it names is replaced and the link stays.
std::string Resolved(const std::string& target) {
  // Only a link is resolved, with realpath following every link in the path; if realpath fails the
  // target is kept as given.
  struct stat link;
  if (lstat(target.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return target;
  char resolved[PATH_MAX];
  return realpath(target.c_str(), resolved) ? std::string(resolved) : target;
}

// umask can only be read by setting it, so it is set to 0 and put back at once; a mask of 022
// gives 0644.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

WholeFile::WholeFile(const std::string& target) : target_(Resolved(target)) {
  struct stat existing;
  const bool exists = stat(target_.c_str(), &existing) == 0;
  // A device or other non-regular file is opened by name later, in stream(), and no temporary is
  // made.
  if (exists && !S_ISREG(existing.st_mode)) {
    inPlace_ = true;
    writePath_ = target_;
    return;
  }
  // mkstemp rewrites the six X's in a writable, null-ended buffer; if it fails, writePath_ stays
  // empty and ok() is false.
  std::vector<char> name(target_.begin(), target_.end());
  for (char c : std::string(".XXXXXX")) name.push_back(c);
  name.push_back('\0');
  descriptor_ = mkstemp(name.data());
  if (descriptor_ < 0) return;
  writePath_ = name.data();
  // The file keeps the permissions it had, or gets those a newly created file would.
  fchmod(descriptor_, exists ? existing.st_mode & 07777 : NewFileMode());
}

WholeFile::~WholeFile() { Discard(); }

std::FILE* WholeFile::stream() {
  if (stream_ || !ok()) return stream_;
  if (inPlace_) {
    stream_ = std::fopen(writePath_.c_str(), "wb");
  } else if ((stream_ = fdopen(descriptor_, "wb")) != nullptr) {
    // The stream now owns the descriptor; -1 keeps Commit and Discard from closing it twice.
    descriptor_ = -1;
  }
  return stream_;
}

bool WholeFile::Commit() {
  if (!ok()) return false;
  bool written = true;
  if (stream_) {
    // The error flag is read before fclose, which also flushes buffered bytes, so a failure of
    // either counts.
    written = !std::ferror(stream_);
    written = std::fclose(stream_) == 0 && written;
    stream_ = nullptr;
  }
  if (descriptor_ >= 0) {
    written = close(descriptor_) == 0 && written;
    descriptor_ = -1;
  }
  if (written && (inPlace_ || std::rename(writePath_.c_str(), target_.c_str()) == 0)) {
    // Clearing writePath_ makes ok() false and leaves the destructor's Discard nothing to unlink.
    writePath_.clear();
    return true;
  }
  Discard();
  return false;
}

void WholeFile::Discard() {
  if (stream_) std::fclose(stream_);
  if (descriptor_ >= 0) close(descriptor_);
  stream_ = nullptr;
  descriptor_ = -1;
  if (!inPlace_ && !writePath_.empty()) unlink(writePath_.c_str());
  writePath_.clear();
}

bool WriteWholeFile(const std::string& path, const void* bytes, size_t size) {
  WholeFile file(path);
  std::FILE* stream = file.stream();
  // A size of 0 skips fwrite and commits an empty file.
  if (!stream || (size > 0 && std::fwrite(bytes, 1, size, stream) != size)) return false;
  return file.Commit();
}

}  // namespace kvr_tools
