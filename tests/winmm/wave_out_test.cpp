// Wave output with Windows' semantics on the shared audio device (SDL's dummy driver in CI):
// format checks, the header life cycle, loops, reset, the play position and the recording.
#include <gtest/gtest.h>
#include <kvr_audio_host.h>
#include <mmsystem.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

// Block align and byte rate follow from channels and bits. The defaults of 2 channels, 44100 Hz
// and 16 bits give 4 bytes per frame and 176400 bytes per second.
WAVEFORMATEX Format(WORD channels = 2, DWORD rate = 44100, WORD bits = 16) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = channels;
  f.nSamplesPerSec = rate;
  f.wBitsPerSample = bits;
  f.nBlockAlign = static_cast<WORD>(channels * bits / 8);
  f.nAvgBytesPerSec = rate * f.nBlockAlign;
  return f;
}

// The recording of this process's wave output: named before the first device opens, removed
// at exit.
std::string Recording() {
  // This runs once, on the first call. It sets KVR_WAVE_OUT_FILE before any device opens, so every
  // device of this process records into one per-process file. The atexit handler calls Recording
  // again to find the path to remove.
  static const std::string* path = [] {
    const auto p = std::filesystem::temp_directory_path() / ("kvr_wave_out_" + std::to_string(getpid()) + ".wav");
    setenv("KVR_WAVE_OUT_FILE", p.c_str(), 1);
    auto* kept = new std::string(p.string());
    std::atexit([] { std::remove(Recording().c_str()); });
    return kept;
  }();
  return *path;
}

// Waits (bounded) until `done` holds.
template <typename F>
bool WaitFor(F done, int seconds = 10) {
  // Polls every 5 ms and returns false once the deadline passes, so a device that never finishes
  // fails an ASSERT instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Polls a header's flags while the device may be finishing it.
DWORD Flags(const WAVEHDR& h) { return __atomic_load_n(&h.dwFlags, __ATOMIC_ACQUIRE); }

DWORD PositionBytes(HWAVEOUT h) {
  MMTIME t{};
  t.wType = TIME_BYTES;
  // TIME_BYTES asks for the position in bytes, which the union returns in its cb field.
  EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
  return t.u.cb;
}

// The recorded samples from index `from` on (the file holds everything this process played).
std::vector<int16_t> RecordedSamples(size_t from = 0) {
  std::vector<int16_t> out;
  std::FILE* f = std::fopen(Recording().c_str(), "rb");
  if (!f) return out;
  // Skips the 44-byte WAV header and reads the rest as 16-bit samples. `from` is clamped to the
  // size, so a missing or short file gives an empty vector.
  std::fseek(f, 44, SEEK_SET);
  int16_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 2, 4096, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(from, out.size())));
  return out;
}

TEST(WaveOut, AcceptsOnlyTheDeviceFormat) {
  HWAVEOUT h = nullptr;
  // The device format is stereo, 44100 Hz, 16-bit. A query also accepts mono, while an open at
  // 22050 Hz or at 8 bits gets WAVERR_BADFORMAT.
  WAVEFORMATEX good = Format(), mono = Format(1), slow = Format(2, 22050), bytes = Format(2, 44100, 8);
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &good, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &mono, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &slow, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &bytes, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT);
  // There is no device 7, and a CALLBACK_FUNCTION open is refused as not supported.
  EXPECT_EQ(waveOutOpen(&h, 7, &good, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
  EXPECT_EQ(waveOutOpen(&h, WAVE_MAPPER, &good, 1, 0, CALLBACK_FUNCTION), MMSYSERR_NOTSUPPORTED);
  EXPECT_EQ(waveOutClose(nullptr), MMSYSERR_INVALHANDLE);
}

TEST(WaveOut, HeadersPlayInOrderAndComeBackDone) {
  Recording();
  // The recording keeps everything played so far, so this count marks where this test's output
  // begins.
  const size_t before = RecordedSamples().size();
  HWAVEOUT h = nullptr;
  WAVEFORMATEX f = Format();
  ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // 0.25 s each of two recognisable ramps.
  std::vector<int16_t> a(11025 * 2), b(11025 * 2);
  // Each buffer holds 22050 samples, that is 11025 stereo frames or 0.25 s at 44100 Hz. The buffer
  // a counts up and b counts down, so their order shows in the recording.
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = static_cast<int16_t>(i);
    b[i] = static_cast<int16_t>(-static_cast<int>(i));
  }
  WAVEHDR ha{}, hb{};
  ha.lpData = reinterpret_cast<LPSTR>(a.data());
  ha.dwBufferLength = static_cast<DWORD>(a.size() * 2);
  hb.lpData = reinterpret_cast<LPSTR>(b.data());
  hb.dwBufferLength = static_cast<DWORD>(b.size() * 2);
  // Writing a header before it is prepared is refused.
  EXPECT_EQ(waveOutWrite(h, &ha, sizeof ha), WAVERR_UNPREPARED);
  ASSERT_EQ(waveOutPrepareHeader(h, &ha, sizeof ha), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutPrepareHeader(h, &hb, sizeof hb), MMSYSERR_NOERROR);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(waveOutWrite(h, &ha, sizeof ha), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &hb, sizeof hb), MMSYSERR_NOERROR);
  // While headers are queued, unpreparing one and closing the device both report
  // WAVERR_STILLPLAYING.
  EXPECT_EQ(waveOutUnprepareHeader(h, &ha, sizeof ha), WAVERR_STILLPLAYING);
  EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
  // The device sets hb's flags from its own thread, so they are read with an acquire load. Because
  // headers play in order, hb done implies ha done.
  ASSERT_TRUE(WaitFor([&] { return (Flags(hb) & WHDR_DONE) != 0; }));
  // The device consumes at real-time pace, even with no sound card.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
  EXPECT_TRUE(ha.dwFlags & WHDR_DONE);
  EXPECT_FALSE(ha.dwFlags & WHDR_INQUEUE);
  // After both headers the byte position is 44100 + 44100 = 88200, the sum of the two buffer
  // lengths.
  EXPECT_EQ(PositionBytes(h), ha.dwBufferLength + hb.dwBufferLength);
  EXPECT_EQ(waveOutUnprepareHeader(h, &ha, sizeof ha), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutUnprepareHeader(h, &hb, sizeof hb), MMSYSERR_NOERROR);
  EXPECT_FALSE(ha.dwFlags & WHDR_PREPARED);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  // After a successful close the handle is no longer valid.
  EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);

  std::vector<int16_t> expected = a;
  expected.insert(expected.end(), b.begin(), b.end());
  // This test's stretch of the recording is exactly a followed by b.
  EXPECT_EQ(RecordedSamples(before), expected);
}

TEST(WaveOut, LoopingHeaderRepeatsItsLoopCount) {
  Recording();
  const size_t before = RecordedSamples().size();
  HWAVEOUT h = nullptr;
  // The device is opened mono, and the 2205 frames last 0.05 s at 44100 Hz.
  WAVEFORMATEX f = Format(1);
  ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  std::vector<int16_t> mono(2205);
  for (size_t i = 0; i < mono.size(); ++i) mono[i] = static_cast<int16_t>(i * 7);
  WAVEHDR hdr{};
  hdr.lpData = reinterpret_cast<LPSTR>(mono.data());
  hdr.dwBufferLength = static_cast<DWORD>(mono.size() * 2);
  // One header carrying both loop flags loops over itself dwLoops times.
  hdr.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  hdr.dwLoops = 3;
  ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  ASSERT_TRUE(WaitFor([&] { return (Flags(hdr) & WHDR_DONE) != 0; }));
  MMTIME t{};
  t.wType = TIME_SAMPLES;
  waveOutGetPosition(h, &t, sizeof t);
  // TIME_SAMPLES counts frames: 3 x 2205 = 6615.
  EXPECT_EQ(t.u.sample, 3 * mono.size());
  EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
  std::vector<int16_t> expected;
  // Each mono value appears twice in the stereo recording, once per side.
  for (int loop = 0; loop < 3; ++loop)
    for (int16_t v : mono) expected.insert(expected.end(), {v, v});  // mono is heard on both sides
  EXPECT_EQ(RecordedSamples(before), expected);
}

TEST(WaveOut, ResetStopsAnEndlessLoopAndReturnsTheHeader) {
  HWAVEOUT h = nullptr;
  WAVEFORMATEX f = Format();
  ASSERT_EQ(waveOutOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
  // The buffer is on the heap so that it can be freed once the device has returned it. It holds
  // 4410 stereo frames, 0.1 s.
  auto* ring = new std::vector<int16_t>(4410 * 2, 1000);
  WAVEHDR hdr{};
  hdr.lpData = reinterpret_cast<LPSTR>(ring->data());
  hdr.dwBufferLength = static_cast<DWORD>(ring->size() * 2);
  hdr.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  // With all bits set in dwLoops only waveOutReset ends the loop within the test.
  hdr.dwLoops = 0xFFFFFFFFu;
  ASSERT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  ASSERT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  // A byte position past one buffer length proves the header has started over.
  ASSERT_TRUE(WaitFor([&] { return PositionBytes(h) > hdr.dwBufferLength; }));  // it has looped
  EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), WAVERR_STILLPLAYING);
  // Reset hands the header back marked done and returns the position to 0.
  EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
  EXPECT_TRUE(hdr.dwFlags & WHDR_DONE);
  EXPECT_EQ(PositionBytes(h), 0u);
  EXPECT_EQ(waveOutUnprepareHeader(h, &hdr, sizeof hdr), MMSYSERR_NOERROR);
  // A position still at 0 after 100 ms shows the device no longer advances over the freed buffer.
  delete ring;  // the device must no longer read it (AddressSanitizer watches)
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(PositionBytes(h), 0u);
  EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

TEST(AudioDevice, SourcesMixUntilRemoved) {
  // The counter is static so the captureless lambda can reach it.
  static std::atomic<int> calls{0};
  // The device keeps calling each added source's callback as it mixes. A positive id means the
  // source was added.
  const int id = KvrAudioAddSource([](void*, int32_t*, int) { ++calls; }, nullptr);
  ASSERT_GT(id, 0);
  ASSERT_TRUE(WaitFor([] { return calls.load() > 2; }));
  KvrAudioRemoveSource(id);
  // Once the source is removed its callback must not run again, so the count stays where it was.
  const int after = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(calls.load(), after);
  EXPECT_EQ(KvrAudioRate(), 44100);
}

}  // namespace
