#include "zip_archive_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Header reads are small and an open reads two headers: a small buffer keeps them cheap. minizip
// reads entry data in blocks of 16 KB, which bypass the buffer.
constexpr size_t kBufferSize = 2 * 1024;

struct ArchiveStream {
  int fd = -1;
  uint64_t size = 0;
  uint64_t position = 0;
  uint64_t bufferStart = 0;
  size_t bufferLength = 0;
  bool failed = false;
  uint8_t buffer[kBufferSize];
};

// What OpenArchive passes to minizip as the "file name".
struct OpenRequest {
  int fd;
  uint64_t size;
};

ssize_t ReadAt(int fd, void* out, size_t count, uint64_t offset) {
  for (;;) {
    const ssize_t got = pread(fd, out, count, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

voidpf Open(voidpf, const void* name, int mode) {
  const OpenRequest* request = static_cast<const OpenRequest*>(name);
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  ArchiveStream* stream = new (std::nothrow) ArchiveStream;  // the buffer is filled before it is read
  if (stream == nullptr) return nullptr;
  stream->fd = request->fd;
  stream->size = request->size;
  return stream;
}

uLong Read(voidpf, voidpf opaque, void* out, uLong count) {
  ArchiveStream* s = static_cast<ArchiveStream*>(opaque);
  uint8_t* dst = static_cast<uint8_t*>(out);
  uLong done = 0;
  while (done < count) {
    if (s->position >= s->bufferStart && s->position < s->bufferStart + s->bufferLength) {
      const size_t offset = static_cast<size_t>(s->position - s->bufferStart);
      const size_t n = std::min<uint64_t>(count - done, s->bufferLength - offset);
      std::memcpy(dst + done, s->buffer + offset, n);
      done += n;
      s->position += n;
      continue;
    }
    // Nothing lies past the end: a damaged entry that points there costs no system call per read.
    if (s->position >= s->size) break;
    // Large reads go straight to the caller; small ones refill the buffer.
    const bool direct = count - done >= kBufferSize;
    const ssize_t got = direct ? ReadAt(s->fd, dst + done, count - done, s->position)
                               : ReadAt(s->fd, s->buffer, kBufferSize, s->position);
    if (got <= 0) {
      s->failed = got < 0;
      break;
    }
    if (direct) {
      done += static_cast<uLong>(got);
      s->position += static_cast<uint64_t>(got);
    } else {
      s->bufferStart = s->position;
      s->bufferLength = static_cast<size_t>(got);
    }
  }
  return done;
}

uLong Write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T Tell(voidpf, voidpf opaque) { return static_cast<ArchiveStream*>(opaque)->position; }

long Seek(voidpf, voidpf opaque, ZPOS64_T offset, int origin) {
  ArchiveStream* s = static_cast<ArchiveStream*>(opaque);
  uint64_t base = 0;
  switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
    case ZLIB_FILEFUNC_SEEK_CUR: base = s->position; break;
    case ZLIB_FILEFUNC_SEEK_END: base = s->size; break;
    default: return -1;
  }
  if (offset > UINT64_MAX - base) return -1;
  s->position = base + offset;
  return 0;
}

int Close(voidpf, voidpf opaque) {
  delete static_cast<ArchiveStream*>(opaque);
  return 0;
}

int Error(voidpf, voidpf opaque) { return static_cast<ArchiveStream*>(opaque)->failed ? 1 : 0; }

}  // namespace

int OpenArchiveFile(const char* path, struct stat* status) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  int error = 0;
  if (fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  *status = st;
  return fd;
}

unzFile OpenArchive(int fd, uint64_t size) {
  OpenRequest request = {fd, size};
  zlib_filefunc64_def functions = {Open, Read, Write, Tell, Seek, Close, Error, nullptr};
  return unzOpen2_64(&request, &functions);
}
