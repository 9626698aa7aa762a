// The XM module loader. Module files are outside input: every count, length and offset read
// from the file is bounded before it sizes an allocation or an index, and reads past the end of
// the file leave zeros, so a damaged module loads as something playable or not at all. A module
// that ends before what its headers declare still plays what it has, as players do, and the first
// place where it is cut is warned about once, through the warning callback.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xm_player.h"
#include "xm_song.h"

namespace {

constexpr int kMaxPatterns = 256;  // order entries are bytes: no other pattern can play
constexpr int kMaxRows = 256;
constexpr int kMaxInstruments = 128;
// The header-size field is read at this offset, and the size it holds is counted from here, so the
// first pattern starts at kHeaderOffset + headerSize.
constexpr int kHeaderOffset = 60;
// Caps the bytes one sample reads at 2^30, whatever its header declares.
constexpr int64_t kMaxSampleBytes = int64_t(1) << 30;
// The bytes the loader reads of an instrument's header, with and without samples.
constexpr int kInstrumentFields = 29, kSampledInstrumentFields = 241;
// Used only to work out where the file should end; the sample-header reads below consume
// 4+4+4+1+1+1+1+1+23 = 40 bytes.
constexpr int kSampleHeaderBytes = 40;

// Null until XmSetWarningCallback sets it; while null, warnings go to the debugger output instead.
XmWarningFn g_warn = nullptr;

class Reader {
 public:
  // Measures the file once by seeking to its end, then rewinds, so every later read starts at
  // offset 0; a negative tell counts as an empty file.
  Reader(const XmFileCallbacks& cb, void* file, const char* path) : cb_(cb), file_(file), path_(path) {
    cb_.seek(file_, 0, 2);
    size_ = std::max<long>(cb_.tell(file_), 0);
    cb_.seek(file_, 0, 0);
  }
  // Short reads leave zeros.
  void Read(void* buffer, uint32_t n) {
    // Zeroing first is what leaves zeros after a short read; at or past the end the read callback
    // is not called at all.
    std::memset(buffer, 0, n);
    if (Tell() < size_) cb_.read(buffer, n, file_);
  }
  uint8_t U8() {
    uint8_t b[1];
    Read(b, 1);
    return b[0];
  }
  uint16_t U16() {
    uint8_t b[2];
    Read(b, 2);
    // Values are little-endian.
    return static_cast<uint16_t>(b[0] | b[1] << 8);
  }
  uint32_t U32() {
    uint8_t b[4];
    Read(b, 4);
    // The top byte is widened before the shift, because an int shifted left by 24 overflows for
    // bytes of 0x80 and above.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  }
  int64_t Tell() { return cb_.tell(file_); }
  int64_t Left() { return std::max<int64_t>(size_ - Tell(), 0); }
  // Positions beyond the end of the file stop at the end.
  void SeekTo(int64_t position) { cb_.seek(file_, static_cast<long>(std::clamp<int64_t>(position, 0, size_)), 0); }
  // Goes through SeekTo, so a huge or negative skip stops at the file's bounds.
  void Skip(int64_t bytes) { SeekTo(Tell() + bytes); }

  // Warns, the first time only, that the file ends before `end`, the end of `what`.
  void ExpectData(int64_t end, const std::string& what) {
    // warned_ belongs to this Reader, so one load warns at most once.
    if (end <= size_ || warned_) return;
    warned_ = true;
    const std::string text = "XM module " + std::string(path_) + " ends inside " + what;
    if (g_warn)
      g_warn(text.c_str());
    else
      OutputDebugStringA((text + "\n").c_str());
  }

 private:
  const XmFileCallbacks& cb_;
  void* file_;
  const char* path_;
  int64_t size_ = 0;
  bool warned_ = false;
};

// For example, OfCount(2, 5) gives "2 (of 5)".
std::string OfCount(int index, int count) { return std::to_string(index) + " (of " + std::to_string(count) + ")"; }

XmCell* AllocateCells(int rows, int channels) {
  // At least one column, so the allocation size is never zero; calloc leaves every cell empty.
  return static_cast<XmCell*>(std::calloc(static_cast<size_t>(rows) * std::max(channels, 1), sizeof(XmCell)));
}

// Decodes rows x stride packed cells from `packed`, keeping the first `stored` channels. Cells
// beyond the packed data stay empty.
void DecodePattern(const std::vector<uint8_t>& packed, XmPattern& pattern, int stride, int stored) {
  size_t at = 0;
  auto next = [&](uint8_t& out) {
    // Past the end of the packed bytes, the field keeps its zero.
    if (at < packed.size()) out = packed[at++];
  };
  for (int row = 0; row < pattern.rows && at < packed.size(); ++row) {
    // Every channel in the file is decoded so the packed stream stays in step, but only the first
    // `stored` are kept.
    for (int ch = 0; ch < stride && at < packed.size(); ++ch) {
      XmCell cell{};
      uint8_t b = packed[at++];
      // A set top bit makes the byte a mask of the fields that follow, and a clear one makes it
      // the note itself, followed by all four other fields. For example, 0x83 reads a note and an
      // instrument and leaves volume, effect and parameter zero.
      if (b & 0x80) {
        if (b & 1) next(cell.note);
        if (b & 2) next(cell.instrument);
        if (b & 4) next(cell.volume);
        if (b & 8) next(cell.effect);
        if (b & 16) next(cell.parameter);
      } else {
        cell.note = b;
        next(cell.instrument);
        next(cell.volume);
        next(cell.effect);
        next(cell.parameter);
      }
      // Note 97 is stored as 255.
      if (cell.note == 97) cell.note = 255;
      // Instruments count from 1 and at most 128 are loaded, so a higher number becomes 0.
      if (cell.instrument > 128) cell.instrument = 0;
      if (ch < stored) pattern.cells[static_cast<size_t>(row) * stored + ch] = cell;
    }
  }
}

bool ReadPatterns(Reader& in, XmSong* song, int headerPatterns) {
  const int stored = song->cellChannels;
  for (int p = 0; p < headerPatterns; ++p) {
    const int64_t start = in.Tell();
    in.U32();  // header length: 9 for every known writer
    in.U8();   // packing type
    int rows = in.U16();
    const uint16_t packedSize = in.U16();
    // Assumes the 9-byte header whatever its length field says. For example, start 336 and
    // packedSize 1000 give an end of 1345.
    const int64_t end = start + 9 + packedSize;
    in.ExpectData(end, "pattern " + OfCount(p, headerPatterns));
    // Patterns past 256 can never play, but their data is still stepped over so that the next
    // header lines up.
    if (p >= kMaxPatterns) {
      in.SeekTo(end);
      continue;
    }
    if (rows == 0) rows = 64;
    rows = std::min(rows, kMaxRows);
    XmPattern& pattern = song->patterns[p];
    pattern.rows = rows;
    pattern.cells = AllocateCells(rows, stored);
    if (!pattern.cells) return false;
    if (packedSize != 0) {
      // Never more bytes than the file has left.
      std::vector<uint8_t> packed(static_cast<size_t>(std::min<int64_t>(packedSize, in.Left())));
      if (!packed.empty()) in.Read(packed.data(), static_cast<uint32_t>(packed.size()));
      DecodePattern(packed, pattern, song->channels, stored);
    }
    // The next pattern starts at `end`, however many bytes decoding consumed.
    in.SeekTo(end);
  }
  // The order table can name patterns beyond the header's count. These get 64 empty rows, so every
  // order entry has cells. For example, headerPatterns 3 and a highest order of 5 make patterns 3
  // to 5 empty.
  for (int p = std::min(headerPatterns, kMaxPatterns); p < song->patternCount; ++p) {
    song->patterns[p].rows = 64;
    song->patterns[p].cells = AllocateCells(64, stored);
    if (!song->patterns[p].cells) return false;
  }
  return true;
}

void ReadEnvelope(Reader& in, XmEnvelopePoint* points) {
  // The file stores all kXmEnvelopePoints points, whatever the count says, so all are read to stay
  // in step.
  for (int i = 0; i < kXmEnvelopePoints; ++i) {
    points[i].tick = in.U16();
    points[i].value = in.U16();
  }
}

// Counts beyond the stored points are cut; a sustain or loop point outside them turns that
// feature off, and an envelope needs two points to run.
void CheckEnvelope(XmEnvelopePoint* points, uint8_t& count, uint8_t sustain, uint8_t loopStart, uint8_t loopEnd,
                   uint8_t& type) {
  // Values above 64 are not made by any tracker and would overflow the 16.16 envelope value.
  for (int i = 0; i < kXmEnvelopePoints; ++i) points[i].value = std::min<uint16_t>(points[i].value, 64);
  count = std::min<uint8_t>(count, kXmEnvelopePoints);
  // Sustain and loop indices are passed by value and stay as read; only the type bits record that
  // they are off.
  if (sustain >= count) type &= ~XM_ENV_SUSTAIN;
  if (loopStart >= count || loopEnd >= count) type &= ~XM_ENV_LOOP;
  if (count < 2) type = 0;
}

struct SampleHeader {
  // Still byte counts, not yet halved for 16-bit data.
  uint32_t length, loopStart, loopLength;  // bytes in the file
  bool sixteenBit;
};

bool ReadSampleData(Reader& in, XmSample* s, const SampleHeader& h) {
  // Never more than the file holds, and short enough for the mixer's 32.32 positions.
  const uint32_t bytes = static_cast<uint32_t>(std::min<int64_t>({h.length, in.Left(), kMaxSampleBytes}));
  // For example, 1001 bytes of 16-bit data give 500 values, and the last byte is dropped.
  const uint32_t length = h.sixteenBit ? bytes / 2 : bytes;
  // Eight zeroed spare values past the end hold the guard written at data[end] below and the
  // neighbour that Interpolate reads one past the last index it plays.
  s->data = static_cast<int16_t*>(std::calloc(static_cast<size_t>(length) + 8, sizeof(int16_t)));
  if (!s->data) return false;
  s->length = length;
  uint8_t chunk[1 << 14];
  uint32_t done = 0;  // bytes consumed
  // Samples are stored as deltas that add up with 16-bit wrap. 8-bit deltas are moved to the high
  // byte: the bytes 0x10 then 0xF0 give 0x1000, then 0x1000 + 0xF000, which wraps to 0.
  uint16_t sum = 0;
  while (done < bytes) {
    const uint32_t n = std::min<uint32_t>(bytes - done, sizeof chunk);
    in.Read(chunk, n);
    if (h.sixteenBit) {
      // A stray odd byte at the end belongs to no value.
      for (uint32_t i = 0; i + 1 < n; i += 2) {
        // The chunk size is even, so a value's two bytes are never split across chunks.
        const uint32_t index = (done + i) / 2;
        sum = static_cast<uint16_t>(sum + (chunk[i] | chunk[i + 1] << 8));
        s->data[index] = static_cast<int16_t>(sum);
      }
    } else {
      for (uint32_t i = 0; i < n; ++i) {
        sum = static_cast<uint16_t>(sum + (chunk[i] << 8));
        s->data[done + i] = static_cast<int16_t>(sum);
      }
    }
    done += n;
  }
  uint64_t loopStart = h.loopStart, loopLength = h.loopLength;
  if (h.sixteenBit) {
    loopStart /= 2;
    loopLength /= 2;
  }
  // Without a usable loop, the whole sample becomes the span, so loopStart + loopLength is its
  // length, which the mixer takes as the end.
  if (s->loopType == XM_LOOP_NONE || loopLength == 0 || loopStart >= length) {
    s->loopType = XM_LOOP_NONE;
    loopStart = 0;
    loopLength = length;
  }
  // loopStart is below length here. For example, length 1000, start 900 and loopLength 500 give a
  // loop of 100.
  loopLength = std::min<uint64_t>(loopLength, length - loopStart);
  s->loopStart = static_cast<uint32_t>(loopStart);
  s->loopLength = static_cast<uint32_t>(loopLength);
  const uint64_t end = loopStart + loopLength;
  // The guard value past the loop copies the last value in the loop for ping-pong, or the loop's
  // first value for forward loops, so interpolating at the end blends toward what plays next.
  if (s->loopType == XM_LOOP_PINGPONG) s->data[end] = end > 0 ? s->data[end - 1] : 0;
  if (s->loopType == XM_LOOP_FORWARD) s->data[end] = s->data[loopStart];
  return true;
}

// `number` counts from 1, as the patterns' cells name instruments.
bool ReadInstrument(Reader& in, XmInstrument& inst, int number, int count) {
  // Every slot starts as the shared empty sample, so an early return never leaves a null slot, and
  // XmFreeSong skips this one.
  for (XmSample*& slot : inst.samples) slot = XmEmptySample();
  const int64_t start = in.Tell();
  const uint32_t headerSize = in.U32();
  in.Skip(23);
  const int n = in.U16();
  // More samples than there are slots fails the whole load.
  if (n > kXmSamplesPerInstrument) return false;
  // The expected end is the larger of the declared header, which is at least the fields read, and
  // the header plus 40 bytes per sample. For example, headerSize 263 with 2 samples expects start
  // + 343.
  in.ExpectData(std::max<int64_t>(start + std::max<int64_t>(headerSize, n ? kSampledInstrumentFields : kInstrumentFields),
                                  start + headerSize + int64_t(n) * kSampleHeaderBytes),
                "instrument " + OfCount(number, count));
  inst.sampleCount = n;
  if (n == 0) {
    in.SeekTo(start + headerSize);
    return true;
  }
  in.U32();  // sample header size: 40 for every known writer
  in.Read(inst.noteSample, sizeof inst.noteSample);
  ReadEnvelope(in, inst.volumePoints);
  ReadEnvelope(in, inst.panningPoints);
  uint8_t settings[14];
  in.Read(settings, sizeof settings);
  inst.volumeCount = settings[0];
  inst.panningCount = settings[1];
  inst.volumeSustain = settings[2];
  inst.volumeLoopStart = settings[3];
  inst.volumeLoopEnd = settings[4];
  inst.panningSustain = settings[5];
  inst.panningLoopStart = settings[6];
  inst.panningLoopEnd = settings[7];
  inst.volumeType = settings[8];
  inst.panningType = settings[9];
  inst.vibratoType = settings[10];
  inst.vibratoSweep = settings[11];
  inst.vibratoDepth = settings[12];
  inst.vibratoRate = settings[13];
  // Doubled and capped: 0x9000 doubles to 0x12000, which becomes 0xFFFF.
  inst.fadeout = static_cast<uint16_t>(std::min<uint32_t>(in.U16() * 2u, 0xFFFF));
  CheckEnvelope(inst.volumePoints, inst.volumeCount, inst.volumeSustain, inst.volumeLoopStart, inst.volumeLoopEnd, inst.volumeType);
  CheckEnvelope(inst.panningPoints, inst.panningCount, inst.panningSustain, inst.panningLoopStart, inst.panningLoopEnd,
                inst.panningType);
  // Sample headers begin at the declared header end, which may even lie before the bytes just
  // read.
  in.SeekTo(start + headerSize);

  // All sample headers come before any sample data, so the headers are read first and the data
  // after them.
  SampleHeader headers[kXmSamplesPerInstrument];
  for (int i = 0; i < n; ++i) {
    auto* s = static_cast<XmSample*>(std::calloc(1, sizeof(XmSample)));
    if (!s) return false;
    inst.samples[i] = s;
    SampleHeader& h = headers[i];
    h.length = in.U32();
    h.loopStart = in.U32();
    h.loopLength = in.U32();
    s->volume = std::min<uint8_t>(in.U8(), 64);
    s->finetune = static_cast<int8_t>(in.U8());
    const uint8_t type = in.U8();
    s->panning = in.U8();
    s->relativeNote = static_cast<int8_t>(in.U8());
    in.Skip(23);
    s->loopType = XM_LOOP_NONE;
    // When both bits are set, ping-pong wins.
    if (type & 1) s->loopType = XM_LOOP_FORWARD;
    if (type & 2) s->loopType = XM_LOOP_PINGPONG;
    h.sixteenBit = (type & 16) != 0;
    // ReadSampleData stores 8-bit data as 16-bit values too.
    s->bits = 16;
  }
  for (int i = 0; i < n; ++i) {
    in.ExpectData(in.Tell() + headers[i].length, "the sample data of instrument " + std::to_string(number));
    if (!ReadSampleData(in, inst.samples[i], headers[i])) return false;
  }
  return true;
}

bool XmReadModule(Reader& in, XmSong* song) {
  char id[17];
  in.Read(id, sizeof id);
  // Compares 17 bytes, with no terminator.
  if (std::memcmp(id, "Extended Module: ", sizeof id) != 0) return false;
  song->tickFunction = XmTick;
  song->defaultGlobalVolume = 64;

  in.SeekTo(kHeaderOffset);
  const uint32_t headerSize = in.U32();
  const int songLength = in.U16();
  const int restart = in.U16();
  const int channels = in.U16();
  const int headerPatterns = in.U16();
  const int instruments = in.U16();
  song->flags = static_cast<int16_t>(in.U16());
  song->defaultSpeed = static_cast<int16_t>(std::min<int>(in.U16(), 0x7FFF));
  song->defaultTempo = static_cast<int16_t>(std::min<int>(in.U16(), 0x7FFF));
  in.Read(song->orderTable, sizeof song->orderTable);
  // Twenty bytes of fields come before the order table, so the header must hold at least 20 +
  // songLength bytes.
  in.ExpectData(kHeaderOffset + std::max<int64_t>(headerSize, 20 + songLength), "its header");
  // Patterns start at the declared header end, not after the order table.
  in.SeekTo(int64_t(kHeaderOffset) + headerSize);

  if (songLength == 0) return false;
  song->songLength = static_cast<int16_t>(std::min(songLength, 256));
  // A restart position outside the song falls back to 0.
  song->restartPosition = static_cast<int16_t>(restart < song->songLength ? restart : 0);
  // channels stays the packed stride for decoding, while cellChannels, capped at kXmChannels,
  // sizes the stored cells.
  song->channels = static_cast<int16_t>(std::min(channels, 0x7FFF));
  song->cellChannels = static_cast<int16_t>(std::min(channels, kXmChannels));
  song->instrumentCount = static_cast<int16_t>(std::min(instruments, kMaxInstruments));

  int highest = 0;
  for (int i = 0; i < song->songLength; ++i) highest = std::max<int>(highest, song->orderTable[i]);
  song->referencedPatterns = highest + 1;
  // At least every pattern the order table names, so each order entry indexes an allocated
  // pattern; header counts above 256 are cut.
  song->patternCount = std::max(std::min(headerPatterns, kMaxPatterns), song->referencedPatterns);
  song->patterns = static_cast<XmPattern*>(std::calloc(song->patternCount, sizeof(XmPattern)));
  if (!song->patterns || !ReadPatterns(in, song, headerPatterns)) return false;

  // At least one slot, so the allocation size is never zero.
  song->instruments = static_cast<XmInstrument*>(std::calloc(std::max<int>(song->instrumentCount, 1), sizeof(XmInstrument)));
  if (!song->instruments) return false;
  // All slots are filled before any instrument is read, so a failure part way through leaves
  // XmFreeSong a consistent array.
  for (int i = 0; i < song->instrumentCount; ++i)
    for (XmSample*& slot : song->instruments[i].samples) slot = XmEmptySample();
  for (int i = 0; i < song->instrumentCount; ++i)
    if (!ReadInstrument(in, song->instruments[i], i + 1, song->instrumentCount)) return false;
  return true;
}

}  // namespace

XmSample* XmEmptySample() {
  // Shared by every empty slot and never freed; the free path recognises it by its address.
  static int16_t silence[8] = {};
  static XmSample empty{silence, 0, 0, 0, 0, 0, 128, 16, XM_LOOP_NONE, 0};
  return &empty;
}

void XmSetWarningCallback(XmWarningFn warn) { g_warn = warn; }

XmSong* XmLoadSong(const char* path) {
  // XmSetFileCallbacks must have run first.
  if (!XmFileCallbacksSet() || !path) return nullptr;
  const XmFileCallbacks& cb = XmGetFileCallbacks();
  auto* song = static_cast<XmSong*>(std::calloc(1, sizeof(XmSong)));
  if (!song) return nullptr;
  void* file = cb.open(path);
  if (!file) {
    std::free(song);
    return nullptr;
  }
  Reader in(cb, file, path);
  const bool ok = XmReadModule(in, song);
  // The file is closed whether or not the module loaded.
  cb.close(file);
  if (!ok) {
    // Frees a partly loaded song too.
    XmFreeSong(song);
    return nullptr;
  }
  return song;
}

bool XmFreeSong(XmSong* song) {
  if (!song) return false;
  // Runs before any memory is released, also when a failed load frees its song.
  XmStopSong();
  if (song->instruments) {
    for (int i = 0; i < song->instrumentCount; ++i) {
      for (XmSample* s : song->instruments[i].samples) {
        // Slots can hold the shared empty sample, which must not be freed.
        if (s && s != XmEmptySample()) {
          std::free(s->data);
          std::free(s);
        }
      }
    }
    std::free(song->instruments);
  }
  if (song->patterns) {
    for (int p = 0; p < song->patternCount; ++p) std::free(song->patterns[p].cells);
    std::free(song->patterns);
  }
  std::free(song);
  return true;
}
