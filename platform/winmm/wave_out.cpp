// Wave output streams: each open HWAVEOUT is one source of the shared audio device. Written
// headers are played in order and linked through lpNext as a driver would; a loop runs from a
// WHDR_BEGINLOOP header to the next WHDR_ENDLOOP header dwLoops times. The play position counts
// the bytes the device has fetched. Each stream's mutex is taken by the device callback while it
// fetches, so after waveOutReset returns the callback no longer touches any header's buffer.
#include <kvr_audio_host.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

#include "wav_recorder.h"

struct HWAVEOUT__ {
  std::mutex mutex;
  WORD channels = 2;
  WAVEHDR* first = nullptr;  // oldest header not yet done
  WAVEHDR* last = nullptr;
  WAVEHDR* current = nullptr;  // header being fetched
  DWORD offset = 0;            // bytes fetched from `current`
  WAVEHDR* loopBegin = nullptr;
  DWORD loopsLeft = 0;
  std::atomic<uint32_t> position{0};
  int sourceId = 0;
  WavRecorder* recorder = nullptr;
  int16_t scratch[2 * 1024];
};

namespace {

std::mutex& HandlesMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

std::set<HWAVEOUT>& Handles() {
  static std::set<HWAVEOUT>* handles = new std::set<HWAVEOUT>;
  return *handles;
}

bool IsOpen(HWAVEOUT h) {
  std::lock_guard<std::mutex> lock(HandlesMutex());
  return h && Handles().count(h) != 0;
}

// Callers poll WHDR_DONE while the device plays, as Windows lets them: the flags are published
// with release ordering so that a poll with an acquire load sees the header as finished.
void MarkDone(WAVEHDR* h) {
  __atomic_store_n(&h->dwFlags, (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE, __ATOMIC_RELEASE);
}

// Retires headers from `first` up to and including `upTo`.
void RetireThrough(HWAVEOUT__* w, WAVEHDR* upTo) {
  while (w->first) {
    WAVEHDR* h = w->first;
    w->first = h->lpNext;
    h->lpNext = nullptr;
    MarkDone(h);
    if (h == upTo) break;
  }
  if (!w->first) w->last = nullptr;
}

// Moves past the header that has just been fetched to its end.
void FinishCurrent(HWAVEOUT__* w) {
  WAVEHDR* h = w->current;
  w->offset = 0;
  if (w->loopBegin && (h->dwFlags & WHDR_ENDLOOP)) {
    if (w->loopsLeft > 1) {
      --w->loopsLeft;
      w->current = w->loopBegin;
      return;
    }
    w->loopBegin = nullptr;
    w->current = h->lpNext;
    RetireThrough(w, h);
    return;
  }
  w->current = h->lpNext;
  if (!w->loopBegin) RetireThrough(w, h);
}

void Fetch(void* context, int32_t* mix, int frames) {
  auto* w = static_cast<HWAVEOUT__*>(context);
  std::lock_guard<std::mutex> lock(w->mutex);
  const DWORD frameBytes = 2u * w->channels;
  // Bounded: every pass either fetches a frame or leaves a header; a header list whose headers
  // are all empty ends after at most one pass over the loop.
  int emptyHeaders = 0;
  while (frames > 0 && w->current && emptyHeaders < 1 << 16) {
    WAVEHDR* h = w->current;
    if (w->offset == 0 && !w->loopBegin && (h->dwFlags & WHDR_BEGINLOOP)) {
      w->loopBegin = h;
      w->loopsLeft = std::max<DWORD>(h->dwLoops, 1);
    }
    const DWORD available = (h->dwBufferLength - std::min(w->offset, h->dwBufferLength)) / frameBytes;
    if (available == 0) {
      ++emptyHeaders;
      FinishCurrent(w);
      continue;
    }
    emptyHeaders = 0;
    const int n = static_cast<int>(std::min<DWORD>({available, static_cast<DWORD>(frames), 1024u}));
    const auto* src = reinterpret_cast<const unsigned char*>(h->lpData + w->offset);
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < 2; ++c) {
        const int k = w->channels == 2 ? c : 0;
        const auto* p = src + (static_cast<size_t>(i) * w->channels + k) * 2;
        w->scratch[2 * i + c] = static_cast<int16_t>(p[0] | (p[1] << 8));
      }
    }
    for (int i = 0; i < n * 2; ++i) mix[i] += w->scratch[i];
    if (w->recorder) w->recorder->Append(w->scratch, n);
    mix += n * 2;
    frames -= n;
    w->offset += static_cast<DWORD>(n) * frameBytes;
    w->position.fetch_add(static_cast<uint32_t>(n) * frameBytes, std::memory_order_release);
    if ((h->dwBufferLength - w->offset) / frameBytes == 0) FinishCurrent(w);
  }
}

bool FormatSupported(LPCWAVEFORMATEX f) {
  return f && f->wFormatTag == WAVE_FORMAT_PCM && (f->nChannels == 1 || f->nChannels == 2) &&
         f->nSamplesPerSec == 44100 && f->wBitsPerSample == 16 && f->nBlockAlign == f->nChannels * 2;
}

}  // namespace

extern "C" MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR, DWORD_PTR,
                                DWORD flags) {
  if (deviceId != WAVE_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (!format) return MMSYSERR_INVALPARAM;
  if ((flags & CALLBACK_TYPEMASK) != CALLBACK_NULL) return MMSYSERR_NOTSUPPORTED;
  if (!FormatSupported(format)) return WAVERR_BADFORMAT;
  if (flags & WAVE_FORMAT_QUERY) return MMSYSERR_NOERROR;
  if (!handle) return MMSYSERR_INVALPARAM;
  auto* w = new HWAVEOUT__;
  w->channels = format->nChannels;
  w->recorder = WavRecorder::WaveOut();
  w->sourceId = KvrAudioAddSource(Fetch, w);
  if (w->sourceId == 0) {
    delete w;
    return MMSYSERR_NODRIVER;
  }
  {
    std::lock_guard<std::mutex> lock(HandlesMutex());
    Handles().insert(w);
  }
  *handle = w;
  return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutPrepareHeader(HWAVEOUT w, LPWAVEHDR header, UINT size) {
  if (!IsOpen(w)) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || (!header->lpData && header->dwBufferLength)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(w->mutex);
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutUnprepareHeader(HWAVEOUT w, LPWAVEHDR header, UINT size) {
  if (!IsOpen(w)) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(w->mutex);
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutWrite(HWAVEOUT w, LPWAVEHDR header, UINT size) {
  if (!IsOpen(w)) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(w->mutex);
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->lpNext = nullptr;
  if (w->last)
    w->last->lpNext = header;
  else
    w->first = header;
  w->last = header;
  if (!w->current) {
    w->current = header;
    w->offset = 0;
  }
  return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutReset(HWAVEOUT w) {
  if (!IsOpen(w)) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(w->mutex);
  RetireThrough(w, nullptr);
  w->current = nullptr;
  w->offset = 0;
  w->loopBegin = nullptr;
  w->position.store(0, std::memory_order_release);
  return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutGetPosition(HWAVEOUT w, LPMMTIME time, UINT size) {
  if (!IsOpen(w)) return MMSYSERR_INVALHANDLE;
  if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  // Taking the stream's lock orders what the caller wrote into buffers already fetched before
  // the device fetches them again: a player that polls the position to refill a looping ring
  // (as the music player does) is then properly synchronised with the device.
  std::lock_guard<std::mutex> lock(w->mutex);
  const uint32_t bytes = w->position.load(std::memory_order_acquire);
  const uint32_t frameBytes = 2u * w->channels;
  switch (time->wType) {
    case TIME_SAMPLES:
      time->u.sample = bytes / frameBytes;
      break;
    case TIME_MS:
      time->u.ms = static_cast<DWORD>(uint64_t(bytes / frameBytes) * 1000u / 44100u);
      break;
    default:
      // As Windows does for a format it does not keep, answer in bytes.
      time->wType = TIME_BYTES;
      time->u.cb = bytes;
      break;
  }
  return MMSYSERR_NOERROR;
}

extern "C" MMRESULT waveOutClose(HWAVEOUT w) {
  if (!IsOpen(w)) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> lock(w->mutex);
    if (w->first) return WAVERR_STILLPLAYING;
  }
  {
    std::lock_guard<std::mutex> lock(HandlesMutex());
    Handles().erase(w);
  }
  KvrAudioRemoveSource(w->sourceId);
  delete w;
  return MMSYSERR_NOERROR;
}
