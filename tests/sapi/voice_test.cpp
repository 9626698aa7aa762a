// The speech voice as the game uses it and as a listener hears it: COM creation results, Speak
// returning while its text is still queued, the texts reported to the hook, and the speech
// recorded from the shared audio device (SDL's dummy driver in CI) through KVR_AUDIO_OUT_FILE.
#include <gtest/gtest.h>
#include <kvr_audio_host.h>
#include <kvr_speech_host.h>
#include <objbase.h>
#include <sapi.h>
#include <unistd.h>

#include <algorithm>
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

const fs::path& Recording() {
  static const fs::path* path = [] {
    auto* p = new fs::path(fs::temp_directory_path() / ("kvr_voice_" + std::to_string(getpid()) + ".wav"));
    setenv("KVR_AUDIO_OUT_FILE", p->c_str(), 1);
    std::atexit([] { fs::remove(Recording()); });
    return p;
  }();
  return *path;
}
// The device opens on the first voice; the recorder must be named before that.
const bool named = !Recording().empty();

// Stereo samples the device has played so far.
std::vector<int16_t> Heard() {
  std::vector<int16_t> out;
  std::FILE* f = std::fopen(Recording().c_str(), "rb");
  if (!f) return out;
  std::fseek(f, 44, SEEK_SET);
  int16_t buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 2, 4096, f)) > 0) out.insert(out.end(), buffer, buffer + n);
  std::fclose(f);
  return out;
}

// Speaks `xml` and returns what was heard meanwhile, once the voice is idle again.
std::vector<int16_t> HeardSaying(ISpVoice* voice, const char16_t* xml) {
  const size_t before = Heard().size();
  EXPECT_EQ(voice->Speak(xml, SPF_ASYNC | SPF_IS_XML, nullptr), S_OK);
  EXPECT_TRUE(KvrSpeechWaitIdle(20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the device's last buffer
  std::vector<int16_t> heard = Heard();
  heard.erase(heard.begin(), heard.begin() + static_cast<long>(std::min(before, heard.size())));
  return heard;
}

// Seconds between the first and the last clearly audible sample.
double AudibleSeconds(const std::vector<int16_t>& stereo) {
  size_t first = stereo.size(), last = 0;
  for (size_t i = 0; i < stereo.size(); ++i)
    if (std::abs(stereo[i]) > 1000) first = std::min(first, i), last = i;
  return first < last ? (last - first) / 2.0 / KvrAudioRate() : 0;
}

// Median fundamental (Hz) over the voiced 30 ms frames of the left channel, by autocorrelation.
double Fundamental(const std::vector<int16_t>& stereo) {
  const int rate = KvrAudioRate();
  std::vector<double> x;
  for (size_t i = 0; i < stereo.size(); i += 2) x.push_back(stereo[i]);
  const size_t frame = static_cast<size_t>(rate * 0.03), minLag = static_cast<size_t>(rate / 400),
               maxLag = static_cast<size_t>(rate / 50);
  std::vector<double> found;
  for (size_t at = 0; at + frame + maxLag < x.size(); at += frame / 2) {
    double energy = 0;
    for (size_t i = at; i < at + frame; ++i) energy += x[i] * x[i];
    if (energy / frame < 1000.0 * 1000.0) continue;
    double best = 0;
    size_t bestLag = 0;
    for (size_t lag = minLag; lag <= maxLag; ++lag) {
      double xy = 0, yy = 0;
      for (size_t i = at; i < at + frame; ++i) xy += x[i] * x[i + lag], yy += x[i + lag] * x[i + lag];
      const double r = xy / std::sqrt(energy * yy + 1);
      if (r > best) best = r, bestLag = lag;
    }
    if (best > 0.7) found.push_back(static_cast<double>(rate) / bestLag);
  }
  if (found.empty()) return 0;
  std::nth_element(found.begin(), found.begin() + found.size() / 2, found.end());
  return found[found.size() / 2];
}

struct ComThread {
  ComThread() { EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
  ~ComThread() { CoUninitialize(); }
};

ISpVoice* NewVoice() {
  void* out = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, 23, IID_ISpVoice, &out), S_OK);
  return static_cast<ISpVoice*>(out);
}

TEST(Voice, CreationResults) {
  void* out = &out;
  std::thread([&] { EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, 23, IID_ISpVoice, &out), CO_E_NOTINITIALIZED); })
      .join();
  EXPECT_EQ(out, nullptr);

  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  IUnknown* const outer = reinterpret_cast<IUnknown*>(&out);  // never called: refused first
  const CLSID otherClass = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x97}};
  const struct {
    const char* what;
    CLSID clsid;
    IUnknown* outer;
    DWORD context;
    IID iid;
    HRESULT result;
  } refused[] = {
      {"other class", otherClass, nullptr, 23, IID_ISpVoice, REGDB_E_CLASSNOTREG},
      {"no context", CLSID_SpVoice, nullptr, 0, IID_ISpVoice, REGDB_E_CLASSNOTREG},
      {"other interface", CLSID_SpVoice, nullptr, 23, CLSID_SpVoice, E_NOINTERFACE},
      {"aggregation", CLSID_SpVoice, outer, 23, IID_ISpVoice, CLASS_E_NOAGGREGATION},
  };
  for (const auto& c : refused) {
    out = &out;
    EXPECT_EQ(CoCreateInstance(c.clsid, c.outer, c.context, c.iid, &out), c.result) << c.what;
    EXPECT_EQ(out, nullptr) << c.what;
  }
  EXPECT_EQ(CoCreateInstance(CLSID_SpVoice, nullptr, 23, IID_ISpVoice, nullptr), E_POINTER);

  ISpVoice* voice = NewVoice();
  ASSERT_NE(voice, nullptr);
  void* unknown = nullptr;
  EXPECT_EQ(voice->QueryInterface(IID_IUnknown, &unknown), S_OK);
  EXPECT_EQ(unknown, static_cast<void*>(voice));
  EXPECT_EQ(voice->QueryInterface(CLSID_SpVoice, &unknown), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
  EXPECT_EQ(voice->Release(), 1u);
  EXPECT_EQ(voice->Speak(u"x", SPF_ASYNC | 2 /* purge: not offered */, nullptr), E_INVALIDARG);
  EXPECT_EQ(voice->Speak(u"x", SPF_IS_XML | SPF_IS_NOT_XML, nullptr), E_INVALIDARG);
  EXPECT_EQ(voice->Speak(nullptr, SPF_ASYNC, nullptr), E_POINTER);
  EXPECT_EQ(voice->Release(), 0u);
  CoUninitialize();
}

TEST(Voice, SpeakReturnsWhileQueuedAndIsHeard) {
  ComThread com;
  static std::vector<std::pair<std::u16string, BOOL>> spoken;
  KvrSetSpeechHook([](void*, LPCWSTR text, BOOL queued) { spoken.emplace_back(text, queued); }, nullptr);
  ISpVoice* voice = NewVoice();
  ASSERT_NE(voice, nullptr);
  const size_t before = Heard().size();
  ULONG first = 0, second = 0;
  ASSERT_EQ(voice->Speak(u"<pitch middle = '20'/>  paranoya", 9, &first), S_OK);
  ASSERT_EQ(voice->Speak(u"<pitch middle = '20'/>  fuck", 9, &second), S_OK);
  EXPECT_EQ(second, first + 1);
  // Both calls came back while the first text was still being spoken.
  EXPECT_FALSE(KvrSpeechWaitIdle(0));
  ASSERT_TRUE(KvrSpeechWaitIdle(20000));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::vector<int16_t> heard = Heard();
  heard.erase(heard.begin(), heard.begin() + static_cast<long>(before));
  const double seconds = AudibleSeconds(heard);
  EXPECT_GT(seconds, 0.5);  // two words, spoken one after the other
  EXPECT_LT(seconds, 5.0);
  EXPECT_GT(Fundamental(heard), 0) << "no voiced sound in the recording";

  // Without SPF_ASYNC the call returns once the text has been heard.
  ASSERT_EQ(voice->Speak(u"done", SPF_DEFAULT, nullptr), S_OK);
  EXPECT_TRUE(KvrSpeechWaitIdle(0));
  KvrSetSpeechHook(nullptr, nullptr);
  voice->Release();
  const std::vector<std::pair<std::u16string, BOOL>> expected = {
      {u"<pitch middle = '20'/>  paranoya", TRUE}, {u"<pitch middle = '20'/>  fuck", TRUE}, {u"done", TRUE}};
  EXPECT_EQ(spoken, expected);
}

TEST(Voice, PitchElementRaisesTheFundamental) {
  ComThread com;
  ISpVoice* voice = NewVoice();
  ASSERT_NE(voice, nullptr);
  const double low = Fundamental(HeardSaying(voice, u"<pitch middle='-10'/>  paranoya"));
  const double normal = Fundamental(HeardSaying(voice, u"  paranoya"));
  const double high = Fundamental(HeardSaying(voice, u"<pitch middle = '20'/>  paranoya"));
  voice->Release();
  EXPECT_GT(low, 0);
  EXPECT_GT(normal, low * 1.15) << low << " " << normal << " " << high;
  EXPECT_GT(high, normal * 1.15) << low << " " << normal << " " << high;
}

// Pins the restart path: espeak-ng started a second time in a process must not be shut down
// again (that waits forever), and every voice after the first must still speak.
TEST(Voice, ReleaseCutsSpeechOffAndANewVoiceSpeaksAgain) {
  ComThread com;
  for (int round = 0; round < 3; ++round) {
    ISpVoice* voice = NewVoice();
    ASSERT_NE(voice, nullptr) << round;
    std::u16string text;
    for (int i = 0; i < 40; ++i) text += u"a long remark that nobody waits for, ";
    ASSERT_EQ(voice->Speak(text.c_str(), SPF_ASYNC, nullptr), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    voice->Release();  // bounded: the worker is cut off, not waited out
    EXPECT_TRUE(KvrSpeechWaitIdle(0));
  }
  ISpVoice* voice = NewVoice();
  ASSERT_NE(voice, nullptr);
  EXPECT_GT(AudibleSeconds(HeardSaying(voice, u"  fuck")), 0.1);
  voice->Release();
}

}  // namespace
