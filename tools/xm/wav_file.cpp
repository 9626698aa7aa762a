/*
 * Writes and reads 16-bit stereo 44.1 kHz PCM WAV files. A WavWriter is used as Open, any number
 * of Appends, then Close: Open writes a header with zero sizes through a WholeFile, Append turns
 * samples into little-endian bytes and counts them, and Close rewrites the header with that count
 * and commits. ReadWav reads the whole file, walks its RIFF chunks and copies the first data chunk
 * met after a 16-bit PCM fmt chunk.
 */
#include "wav_file.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace xmw {
namespace {

// Little-endian, low byte first: Put(b, 0x1234, 2) pushes 0x34 then 0x12.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint32_t Get(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[i]) << (8 * i);
  return v;
}

// The 44-byte header: RIFF size 36 + dataBytes, a 16-byte fmt chunk for PCM format 1, 2 channels,
// 44100 Hz, 176400 bytes a second, 4-byte frames of 16 bits.
std::vector<uint8_t> Header(uint32_t dataBytes) {
  std::vector<uint8_t> b;
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  Put(b, 36 + dataBytes, 4);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put(b, 16, 4);
  Put(b, 1, 2);
  Put(b, 2, 2);
  Put(b, 44100, 4);
  Put(b, 44100 * 4, 4);
  Put(b, 4, 2);
  Put(b, 16, 2);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  Put(b, dataBytes, 4);
  return b;
}

}  // namespace

bool WavWriter::Open(const std::string& path) {
  file_ = std::make_unique<kvr_tools::WholeFile>(path);
  std::FILE* f = file_->stream();
  if (!f) return ok_ = false;
  // Long renders write hundreds of megabytes: a large buffer makes that a few hundred writes.
  buffer_.resize(1 << 20);
  // setvbuf must come before any I/O on the stream; buffer_ outlives the stream through member
  // order.
  std::setvbuf(f, buffer_.data(), _IOFBF, buffer_.size());
  const std::vector<uint8_t> header = Header(0);
  ok_ = std::fwrite(header.data(), 1, header.size(), f) == header.size();
  return ok_;
}

bool WavWriter::Append(const int16_t* stereo, size_t frames) {
  if (!file_ || !ok_) return false;
  std::FILE* f = file_->stream();
  uint8_t bytes[8192];
  for (size_t done = 0; done < frames * 2 && ok_;) {
    const size_t n = std::min(frames * 2 - done, sizeof bytes / 2);
    for (size_t i = 0; i < n; ++i) {
      const auto v = static_cast<uint16_t>(stereo[done + i]);
      bytes[2 * i] = static_cast<uint8_t>(v);
      bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    ok_ = std::fwrite(bytes, 1, 2 * n, f) == 2 * n;
    done += n;
  }
  dataBytes_ += static_cast<uint32_t>(frames * 4);
  return ok_;
}

bool WavWriter::Close() {
  if (!file_) return false;
  std::FILE* f = file_->stream();
  const std::vector<uint8_t> header = Header(dataBytes_);
  // Seeking back overwrites the zero sizes Open wrote; nothing is tried once ok_ is false.
  ok_ = ok_ && std::fseek(f, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, header.size(), f) == header.size();
  ok_ = ok_ && file_->Commit();
  file_.reset();
  return ok_;
}

bool ReadWav(const std::string& path, std::vector<int16_t>& stereo) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<uint8_t> b;
  uint8_t chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
    return false;
  bool pcm16 = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    const uint32_t size = Get(&b[at + 4], 4);
    const size_t body = at + 8;
    if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16 && body + 16 <= b.size())
      pcm16 = Get(&b[body], 2) == 1 && Get(&b[body + 14], 2) == 16;
    if (std::memcmp(&b[at], "data", 4) == 0 && pcm16) {
      // The size is clipped to the bytes present and made even: 7 bytes left give 3 samples.
      const size_t bytes = std::min<size_t>(size, b.size() - body) & ~size_t(1);
      stereo.resize(bytes / 2);
      for (size_t i = 0; i < stereo.size(); ++i) stereo[i] = static_cast<int16_t>(Get(&b[body + 2 * i], 2));
      return true;
    }
    if (size > b.size() - body) return false;
    // RIFF pads an odd-sized chunk with one byte, so the next chunk header starts after it.
    at = body + size + (size & 1);
  }
  return false;
}

}  // namespace xmw
