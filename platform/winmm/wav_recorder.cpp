/*
 * Writes 16-bit stereo 44.1 kHz PCM into a WAV file named by an environment variable. The 44-byte
 * header is written first with a data size of 0. It is rewritten after every Append, seeking to
 * the start and back to the end, so the file is a complete WAV after each call. The first failed
 * write or flush marks the recorder failed, and later appends then do nothing. Appends hold the
 * recorder's mutex, so the header and the samples written by different threads stay in order.
 */
#include "wav_recorder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace {

void Put32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

bool WriteHeader(std::FILE* f, uint32_t dataBytes) {
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and
  // 8 for the data chunk header, hence 36 plus the samples.
  Put32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, 2);
  Put32(h + 24, 44100);
  Put32(h + 28, 44100 * 4);
  Put16(h + 32, 4);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, dataBytes);
  const bool written = std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, f) == sizeof h;
  // The seek back to the end runs even when the header write failed, so later sample writes still
  // land at the end of the file.
  return std::fseek(f, 0, SEEK_END) == 0 && written;
}

}  // namespace

WavRecorder* WavRecorder::FromEnvironment(const char* variable) {
  const char* path = std::getenv(variable);
  if (!path || !*path) return nullptr;
  std::FILE* f = std::fopen(path, "w+b");
  if (!f) {
    std::fprintf(stderr, "audio: cannot create %s\n", path);
    return nullptr;
  }
  return new WavRecorder(f, path);  // kept to the end of the process, like the device
}

WavRecorder* WavRecorder::WaveOut() {
  // A function-local static is initialised once, on the first call, so the variable is read and
  // the file truncated only once per process. A null result stays null.
  static WavRecorder* recorder = FromEnvironment("KVR_WAVE_OUT_FILE");
  return recorder;
}

WavRecorder* WavRecorder::DeviceMix() {
  static WavRecorder* recorder = FromEnvironment("KVR_AUDIO_OUT_FILE");
  return recorder;
}

WavRecorder::WavRecorder(std::FILE* file, const std::string& path) : file_(file), path_(path) {
  // A failure here already sets failed_, so a recorder that could not write its header never
  // appends.
  Check(WriteHeader(file_, 0) && std::fflush(file_) == 0);
}

void WavRecorder::Check(bool written) {
  if (written || failed_) return;
  failed_ = true;
  // A recording with a hole is no recording: the file goes, and nothing more is written (a device
  // such as /dev/full stays).
  struct stat status;
  // Only a regular file is removed. fstat runs on the still-open stream, before the path is
  // removed.
  if (fstat(fileno(file_), &status) == 0 && S_ISREG(status.st_mode)) {
    std::remove(path_.c_str());
    std::fprintf(stderr, "audio: writing %s failed; the recording is removed\n", path_.c_str());
  } else {
    std::fprintf(stderr, "audio: writing %s failed; the recording is incomplete\n", path_.c_str());
  }
}

void WavRecorder::Append(const int16_t* stereo, int frames) {
  if (frames <= 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (failed_) return;
  unsigned char bytes[4096];
  int done = 0;
  while (done < frames) {
    // Each pass converts at most 1024 frames, since the 4096-byte buffer holds 4 bytes per stereo
    // frame.
    const int n = std::min(frames - done, static_cast<int>(sizeof bytes / 4));
    for (int i = 0; i < n * 2; ++i) Put16(bytes + 2 * i, static_cast<uint16_t>(stereo[done * 2 + i]));
    Check(std::fwrite(bytes, 1, static_cast<size_t>(n) * 4, file_) == static_cast<size_t>(n) * 4);
    if (failed_) return;
    done += n;
  }
  // A WAV file stops at 4 GiB; past that the header keeps its last valid size.
  if (dataBytes_ <= 0xFFFFFFFFu - 36u - static_cast<uint32_t>(frames) * 4u) dataBytes_ += static_cast<uint32_t>(frames) * 4u;
  Check(WriteHeader(file_, dataBytes_) && std::fflush(file_) == 0);
}
