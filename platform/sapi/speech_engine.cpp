// espeak-ng in the form a game needs: synchronous synthesis on a worker thread of ours, so the
// library runs no playback thread and opens no audio device of its own (its output object is
// created, and probes the sound server, but is never opened in synchronous mode). The samples
// are resampled to the shared device's format and mixed in from a ring.
//
// espeak-ng 1.51 keeps its state in globals, and espeak_ng_Initialize starts an event thread that
// lives until espeak_ng_Terminate. Termination works once: after a second espeak_ng_Initialize
// in the same process, espeak_ng_Terminate waits forever on that thread. So the first worker's
// library is terminated when its worker ends (a game that speaks from start to exit leaves no
// thread behind), and a library started again later is kept to the end of the process.
// espeak_Initialize exits the process when its data is missing, so only the espeak_ng_* calls are
// used, after the data folder has been checked here.
#include "speech_engine.h"

#include <SDL.h>
#include <espeak-ng/espeak_ng.h>
#include <kvr_audio_convert.h>
#include <kvr_audio_host.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "speech_markup.h"

namespace kvr_sapi {

namespace {

constexpr auto kStartBound = std::chrono::seconds(10);
constexpr auto kStopBound = std::chrono::seconds(2);
constexpr auto kPoll = std::chrono::milliseconds(5);
constexpr int kRingSeconds = 2;
constexpr size_t kChunkSamples = 4096;

// The folder holding espeak-ng-data: ESPEAK_DATA_PATH, as espeak-ng itself reads it, else the
// distribution's folder found at build time.
std::string DataParent() {
  const char* env = std::getenv("ESPEAK_DATA_PATH");
  return env && *env ? env : KVR_ESPEAK_DATA_PARENT;
}

// espeak-ng falls back to its built-in folder when the given one is wrong, and speaks nothing
// when its English dictionary is missing, so the files it needs are checked first.
bool DataPresent(const std::string& parent) {
  static const char* const kFiles[] = {"phontab", "phonindex", "phondata", "intonations", "en_dict"};
  for (const char* name : kFiles) {
    struct stat st {};
    const std::string path = parent + "/espeak-ng-data/" + name;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
  }
  return true;
}

bool StartLibrary(const std::string& parent, int (*callback)(short*, int, espeak_EVENT*)) {
  espeak_ng_InitializePath(parent.c_str());
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  if (status == ENS_OK) status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
  if (status == ENS_OK) status = espeak_ng_SetVoiceByName(ESPEAKNG_DEFAULT_VOICE);
  espeak_ng_ClearErrorContext(&context);
  if (status != ENS_OK) {
    char text[256] = "";
    espeak_ng_GetStatusCodeMessage(status, text, sizeof text);
    std::fprintf(stderr, "speech: no voice: espeak-ng: %s\n", text);
    return false;
  }
  espeak_SetSynthCallback(callback);
  return espeak_ng_GetSampleRate() > 0;
}

enum class Library { Untried, Ready, Failed };
enum class Start { Pending, Ready, Failed };

struct Utterance {
  std::u16string text;
  bool xml;
};

class Engine {
 public:
  static Engine& Get() {
    static Engine* engine = new Engine;  // see speech_engine.h
    return *engine;
  }

  bool Acquire() {
    std::lock_guard<std::mutex> life(lifecycle_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (users_ > 0) {
      ++users_;
      return true;
    }
    // A worker still running here missed its stop bound and may still be inside espeak-ng.
    if (library_ == Library::Failed || running_) return false;
    if (library_ == Library::Untried && !DataPresent(DataParent())) {
      std::fprintf(stderr, "speech: no voice: no espeak-ng data in %s/espeak-ng-data\n", DataParent().c_str());
      return false;
    }
    stop_ = false;
    start_ = Start::Pending;
    running_ = true;
    try {
      worker_ = std::thread(&Engine::Run, this);
    } catch (const std::system_error&) {
      running_ = false;
      return false;
    }
    if (!changed_.wait_for(lock, kStartBound, [&] { return start_ != Start::Pending; })) {
      std::fprintf(stderr, "speech: no voice: the synthesiser did not start\n");
      stop_ = true;
      worker_.detach();  // it ends by itself if espeak-ng ever returns
      return false;
    }
    if (start_ == Start::Failed || !(sourceId_ = KvrAudioAddSource(&Engine::Mix, this))) {
      Stop(lock);
      return false;
    }
    users_ = 1;
    return true;
  }

  void Release() {
    std::lock_guard<std::mutex> life(lifecycle_);
    std::unique_lock<std::mutex> lock(mutex_);
    if (users_ == 0 || --users_ > 0) return;
    Stop(lock);
  }

  bool Queue(std::u16string text, bool xml, ULONG* stream) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (users_ == 0) return false;
    queue_.push_back({std::move(text), xml});
    ++streams_;
    if (stream) *stream = streams_;
    wake_.notify_one();
    return true;
  }

  bool WaitIdle(std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!running_ || stop_) return true;
        if (queue_.empty() && !busy_) {
          std::lock_guard<std::mutex> ring(ringMutex_);
          if (ringSize_ == 0) return true;
        }
      }
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kPoll);
    }
  }

 private:
  Engine() = default;

  // Ends the worker (mutex_ held on entry and on return) and takes the engine off the device.
  void Stop(std::unique_lock<std::mutex>& lock) {
    stop_ = true;
    queue_.clear();
    wake_.notify_all();
    const bool ended = changed_.wait_for(lock, kStopBound, [&] { return !running_; });
    lock.unlock();
    if (ended) {
      worker_.join();
    } else {
      std::fprintf(stderr, "speech: the synthesiser did not stop in time; left to end by itself\n");
      worker_.detach();
    }
    if (sourceId_) KvrAudioRemoveSource(sourceId_);
    sourceId_ = 0;
    {
      std::lock_guard<std::mutex> ring(ringMutex_);
      ringHead_ = ringSize_ = 0;
    }
    lock.lock();
  }

  void Run() {
    bool ok = Prepare();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      start_ = ok ? Start::Ready : Start::Failed;
      changed_.notify_all();
    }
    while (ok) {
      Utterance next;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (stop_) break;
        next = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
      }
      try {
        Say(next);
      } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "speech: out of memory; text dropped\n");
      }
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
    }
    convert_.reset();
    bool terminate = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      terminate = library_ == Library::Ready && initialisations_ == 1;
    }
    if (terminate) espeak_ng_Terminate();
    std::lock_guard<std::mutex> lock(mutex_);
    if (terminate) library_ = Library::Untried;
    running_ = false;
    busy_ = false;
    changed_.notify_all();
  }

  // The library (once per process), the resampler and the buffers of this worker.
  bool Prepare() {
    Library library;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      library = library_;
    }
    if (library == Library::Untried) {
      library = StartLibrary(DataParent(), &Engine::OnSynth) ? Library::Ready : Library::Failed;
      std::lock_guard<std::mutex> lock(mutex_);
      library_ = library;
      ++initialisations_;
    }
    if (library != Library::Ready) return false;
    try {
      convert_ = std::make_unique<KvrAudioConverter>(AUDIO_S16SYS, 1, espeak_ng_GetSampleRate());
      if (!convert_->Valid()) return false;
      chunk_.resize(kChunkSamples);
      std::lock_guard<std::mutex> ring(ringMutex_);
      ring_.resize(static_cast<size_t>(KvrAudioRate()) * 2 * kRingSeconds);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  // Speaks one text: each run of the markup at its pitch (-10..10 becomes espeak's 10..90).
  void Say(const Utterance& u) {
    const std::vector<SpeechRun> runs = u.xml ? ParseSpeechXml(u.text) : std::vector<SpeechRun>{{0, Utf8(u.text)}};
    for (const SpeechRun& run : runs) {
      if (stop_) break;
      espeak_ng_SetParameter(espeakPITCH, std::clamp(50 + 4 * run.pitch, 0, 100), 0);
      espeak_ng_Synthesize(run.text.c_str(), run.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                           nullptr);
    }
    if (!stop_ && convert_->Finish()) Drain();
    convert_->Clear();
  }

  // espeak-ng's sample callback (worker thread); a non-zero result stops the synthesis.
  static int OnSynth(short* samples, int count, espeak_EVENT*) {
    Engine& e = Get();
    if (e.stop_) return 1;
    if (!samples || count <= 0) return 0;
    if (!e.convert_->Put(samples, count * static_cast<int>(sizeof(short)))) return 0;
    return e.Drain() ? 0 : 1;
  }

  // Moves what the resampler holds into the ring, waiting while the ring is full; false once
  // the worker is asked to stop.
  bool Drain() {
    for (;;) {
      const size_t samples = static_cast<size_t>(convert_->Get(chunk_.data(), static_cast<int>(chunk_.size())));
      if (samples == 0) return !stop_;
      for (size_t done = 0; done < samples;) {
        if (stop_) return false;
        {
          std::lock_guard<std::mutex> ring(ringMutex_);
          const size_t n = std::min(ring_.size() - ringSize_, samples - done);
          for (size_t i = 0; i < n; ++i) ring_[(ringHead_ + ringSize_ + i) % ring_.size()] = chunk_[done + i];
          ringSize_ += n;
          done += n;
        }
        if (done < samples) std::this_thread::sleep_for(kPoll);  // the device plays in real time
      }
    }
  }

  // Audio thread: adds what the ring holds, as much as fits.
  static void Mix(void* context, int32_t* mix, int frames) {
    Engine& e = *static_cast<Engine*>(context);
    std::lock_guard<std::mutex> ring(e.ringMutex_);
    const size_t n = std::min(e.ringSize_, static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < n; ++i) mix[i] += e.ring_[(e.ringHead_ + i) % e.ring_.size()];
    if (n) e.ringHead_ = (e.ringHead_ + n) % e.ring_.size();
    e.ringSize_ -= n;
  }

  std::mutex lifecycle_;  // held through Acquire and Release
  std::mutex mutex_;      // guards the members up to the worker's own
  std::condition_variable wake_;     // the worker waits for text or a stop
  std::condition_variable changed_;  // callers wait for the worker's start and end
  std::deque<Utterance> queue_;
  Library library_ = Library::Untried;
  int initialisations_ = 0;  // of espeak-ng in this process
  Start start_ = Start::Pending;
  bool running_ = false;  // a worker exists and has not finished
  bool busy_ = false;     // the worker is speaking a text
  int users_ = 0;
  ULONG streams_ = 0;
  std::thread worker_;
  int sourceId_ = 0;
  std::atomic<bool> stop_{false};

  // The worker's own.
  std::unique_ptr<KvrAudioConverter> convert_;
  std::vector<int16_t> chunk_;

  // Shared with the audio thread, held only for copies: interleaved stereo at the device rate.
  std::mutex ringMutex_;
  std::vector<int16_t> ring_;
  size_t ringHead_ = 0;
  size_t ringSize_ = 0;
};

}  // namespace

bool AcquireEngine() { return Engine::Get().Acquire(); }
void ReleaseEngine() { Engine::Get().Release(); }
bool QueueSpeech(std::u16string text, bool xml, ULONG* stream) {
  return Engine::Get().Queue(std::move(text), xml, stream);
}
bool WaitSpeechIdle(std::chrono::milliseconds bound) { return Engine::Get().WaitIdle(bound); }

}  // namespace kvr_sapi
