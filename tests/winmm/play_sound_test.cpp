// sndPlaySoundA as it is heard: WAV files played through the shared audio device (SDL's dummy
// driver in CI), recorded through KVR_AUDIO_OUT_FILE, one sound at a time, and hostile or
// missing files refused without a sound.
#include <gtest/gtest.h>
#include <kvr_audio_host.h>
#include <mmsystem.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path Folder() {
  static const fs::path* dir = [] {
    auto* p = new fs::path(fs::temp_directory_path() / ("kvr_play_sound_" + std::to_string(getpid())));
    fs::create_directories(*p / "sound");
    setenv("KVR_AUDIO_OUT_FILE", (*p / "heard.wav").c_str(), 1);
    std::atexit([] { fs::remove_all(Folder()); });
    return p;
  }();
  return *dir;
}

void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// A 16-bit PCM WAV image of `samples` (interleaved when channels > 1).
std::string Wav(const std::vector<int16_t>& samples, int channels, uint32_t rate) {
  std::string s = "RIFF";
  Put(s, static_cast<uint32_t>(36 + samples.size() * 2), 4);
  s += "WAVEfmt ";
  Put(s, 16, 4);
  Put(s, 1, 2);
  Put(s, static_cast<uint32_t>(channels), 2);
  Put(s, rate, 4);
  Put(s, rate * 2u * static_cast<uint32_t>(channels), 4);
  Put(s, static_cast<uint32_t>(2 * channels), 2);
  Put(s, 16, 2);
  s += "data";
  Put(s, static_cast<uint32_t>(samples.size() * 2), 4);
  for (int16_t v : samples) Put(s, static_cast<uint16_t>(v), 2);
  return s;
}

std::vector<int16_t> Tone(double hz, double seconds, uint32_t rate = 22050) {
  std::vector<int16_t> out(static_cast<size_t>(seconds * rate));
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * i / rate));
  return out;
}

std::string Save(const std::string& name, const std::string& bytes) {
  const fs::path p = Folder() / "sound" / name;
  std::FILE* f = std::fopen(p.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return p.string();
}

// What the device has played so far (stereo samples).
std::vector<int16_t> Heard() {
  std::vector<int16_t> out;
  std::FILE* f = std::fopen((Folder() / "heard.wav").c_str(), "rb");
  if (!f) return out;
  std::fseek(f, 44, SEEK_SET);
  int16_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 2, 4096, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

std::vector<std::pair<std::string, BOOL>> calls;

TEST(PlaySound, RefusesMissingAndHostileFilesSilently) {
  Folder();
  KvrSetSoundHook([](void*, const char* path, BOOL played) { calls.emplace_back(path, played); }, nullptr);
  const std::string good = Wav(Tone(440, 0.1), 1, 22050);
  std::string truncated = good.substr(0, 30), noData = good.substr(0, 44);
  // A data chunk that claims 3.8 GB in a file of 4 KB (found by the fuzzer: SDL allocated it).
  std::string claimsMore = good;
  claimsMore.replace(40, 4, std::string("\xAC\x14\x00\xE2", 4));
  const std::vector<std::pair<const char*, std::string>> files = {
      {"empty.wav", ""},
      {"garbage.wav", std::string(300, '\x7f')},
      {"truncated.wav", truncated},
      {"nodata.wav", noData},
      {"three.wav", Wav(std::vector<int16_t>(300), 3, 22050)},
      {"slow.wav", Wav(std::vector<int16_t>(300), 1, 10)},
      {"claims_more.wav", claimsMore},
  };
  for (const auto& [name, bytes] : files) EXPECT_FALSE(sndPlaySoundA(Save(name, bytes).c_str(), SND_ASYNC)) << name;
  EXPECT_FALSE(sndPlaySoundA((Folder() / "sound" / "missing.wav").c_str(), SND_ASYNC));
  EXPECT_FALSE(sndPlaySoundA(Folder().c_str(), SND_ASYNC));  // a folder
  EXPECT_FALSE(sndPlaySoundA(Save("loop.wav", good).c_str(), SND_ASYNC | SND_LOOP));
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));  // stops; nothing to record
  KvrSetSoundHook(nullptr, nullptr);
  ASSERT_EQ(calls.size(), files.size() + 3);
  for (const auto& c : calls) EXPECT_FALSE(c.second) << c.first;
}

// Frequency of a stretch of the left channel, from its zero crossings.
double Frequency(const std::vector<int16_t>& s, size_t from, size_t to) {
  int crossings = 0;
  for (size_t i = from + 2; i < to; i += 2) crossings += (s[i - 2] < 0) != (s[i] < 0);
  return crossings / 2.0 / ((to - from) / 2.0 / KvrAudioRate());
}

TEST(PlaySound, ANewSoundStopsThePreviousOneAndIsHeardAtTheDeviceRate) {
  const std::string longTone = Save("long.wav", Wav(Tone(300, 1.5), 1, 22050));
  std::vector<int16_t> stereo;
  for (int16_t v : Tone(1500, 0.3, 44100)) stereo.insert(stereo.end(), {v, v});
  Save("short.wav", Wav(stereo, 2, 44100));
  const std::string shortTone = (Folder() / "sound").string() + "\\short.wav";  // as the game writes it
  const size_t before = Heard().size();
  ASSERT_TRUE(sndPlaySoundA(longTone.c_str(), SND_ASYNC));
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  ASSERT_TRUE(sndPlaySoundA(shortTone.c_str(), SND_ASYNC));
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  const std::vector<int16_t> heard = Heard();
  ASSERT_GT(heard.size(), before);
  size_t first = heard.size(), last = 0;
  for (size_t i = before; i < heard.size(); ++i)
    if (std::abs(heard[i]) > 200) {
      first = std::min(first, i);
      last = i;
    }
  ASSERT_LT(first, last);
  const double seconds = (last - first) / 2.0 / KvrAudioRate();
  // ~0.4 s of the long tone, then the whole short one, and nothing of the long tone after it.
  EXPECT_GT(seconds, 0.5);
  EXPECT_LT(seconds, 1.2);
  const size_t tailFrom = last - 2 * static_cast<size_t>(0.2 * KvrAudioRate());
  EXPECT_NEAR(Frequency(heard, tailFrom, last), 1500, 60);
  EXPECT_NEAR(Frequency(heard, first, first + 2 * static_cast<size_t>(0.2 * KvrAudioRate())), 300, 30);
}

// Every frame of a sound is heard, whatever its rate: the stretch it fills in the recording is
// its converted length, frames x 44100 / rate, to the frame. The signal never comes near zero, so
// the stretch is where the recording is not silent.
TEST(PlaySound, EverySoundIsHeardToItsLastFrame) {
  struct Case {
    uint32_t rate;
    int channels;
  };
  for (const Case c : {Case{22050, 1}, Case{11025, 2}, Case{48000, 1}, Case{44100, 2}}) {
    const size_t frames = c.rate / 5;
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i)
      for (int k = 0; k < c.channels; ++k)
        samples.push_back(static_cast<int16_t>(6000 + 2000 * std::sin(2 * M_PI * 300 * i / c.rate)));
    const std::string name = "whole" + std::to_string(c.rate) + ".wav";
    const std::string path = Save(name, Wav(samples, c.channels, c.rate));
    const size_t before = Heard().size();
    ASSERT_TRUE(sndPlaySoundA(path.c_str(), SND_SYNC)) << name;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the recorder's last block
    const std::vector<int16_t> heard = Heard();
    size_t first = heard.size(), last = 0;
    for (size_t i = before; i < heard.size(); i += 2)
      if (heard[i] != 0) first = std::min(first, i), last = i;
    ASSERT_LT(first, last) << name;
    const double expected = static_cast<double>(frames) * KvrAudioRate() / c.rate;
    EXPECT_NEAR(static_cast<double>((last - first) / 2 + 1), expected, 1.0) << name;
  }
}

TEST(PlaySound, SynchronousPlayWaitsForTheEnd) {
  const std::string tone = Save("sync.wav", Wav(Tone(500, 0.3), 1, 22050));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(sndPlaySoundA(tone.c_str(), SND_SYNC));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  ASSERT_TRUE(sndPlaySoundA(tone.c_str(), SND_ASYNC));
  EXPECT_FALSE(sndPlaySoundA(tone.c_str(), SND_ASYNC | SND_NOSTOP));
  EXPECT_TRUE(sndPlaySoundA(nullptr, 0));
  EXPECT_TRUE(sndPlaySoundA(tone.c_str(), SND_ASYNC | SND_NOSTOP));
}

}  // namespace
