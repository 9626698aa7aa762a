#include "zip_archive_io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr size_t kBufferSize = 64 * 1024;

struct ArchiveStream {
  int fd = -1;
  uint64_t size = 0;
  uint64_t position = 0;
  uint64_t bufferStart = 0;
  size_t bufferLength = 0;
  bool failed = false;
  uint8_t buffer[kBufferSize];
};

// What open reports back to OpenArchive, which passes it as the "file name".
struct OpenRequest {
  const char* path;
  uint64_t size;
};

ssize_t ReadAt(int fd, void* out, size_t count, uint64_t offset) {
  for (;;) {
    const ssize_t got = pread(fd, out, count, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return got;
  }
}

voidpf Open(voidpf, const void* name, int mode) {
  OpenRequest* request = static_cast<OpenRequest*>(const_cast<void*>(name));
  if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
  const int fd = open(request->path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  ArchiveStream* stream = nullptr;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) stream = new (std::nothrow) ArchiveStream;  // the buffer is filled before it is read
  if (stream == nullptr) {
    close(fd);
    return nullptr;
  }
  stream->fd = fd;
  stream->size = static_cast<uint64_t>(st.st_size);
  request->size = stream->size;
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
  ArchiveStream* s = static_cast<ArchiveStream*>(opaque);
  const int result = close(s->fd);
  delete s;
  return result;
}

int Error(voidpf, voidpf opaque) { return static_cast<ArchiveStream*>(opaque)->failed ? 1 : 0; }

}  // namespace

unzFile OpenArchive(const char* path, uint64_t* size) {
  OpenRequest request = {path, 0};
  zlib_filefunc64_def functions = {Open, Read, Write, Tell, Seek, Close, Error, nullptr};
  unzFile archive = unzOpen2_64(&request, &functions);
  if (size != nullptr) *size = archive != nullptr ? request.size : 0;
  return archive;
}
