// The player: a looping ring of 100 blocks handed once to the wave output device, and a mixer
// thread at time-critical priority that refills every block the device has finished fetching.
// The game thread starts and stops playback; the mixer thread alone runs the song while it plays.
// Stopping joins the thread before the device is reset and before any buffer is freed, so the
// device never reads freed memory.
#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "xm_player.h"

namespace {

// All player state in one process-wide record: the voice and channel tables the tick engine
// writes, the 16-bit ring the device loops over, a float mix area with one value per ring value,
// and the flags shared by the game thread and the mixer thread.
struct Player {
  XmVoice voices[kXmVoiceTable];
  XmChannel channels[kXmChannels];
  // Null when nothing plays or renders. It is stored with release only after the song is reset, so
  // a thread that loads it with acquire sees the reset fields.
  std::atomic<XmSong*> song{nullptr};
  int16_t* ring = nullptr;
  float* mix = nullptr;
  WAVEHDR header{};
  HWAVEOUT device = nullptr;
  // Next block to mix, 0 to kXmRingBlocks - 1. While a song plays only the mixer thread moves it;
  // otherwise the game thread resets it.
  int writePosition = 0;
  HANDLE thread = nullptr;
  std::atomic<bool> stop{false};
  std::atomic<bool> busy{false};
  // Starts true, is cleared just before the mixer thread is created, and is set again by that
  // thread as it returns.
  std::atomic<bool> ended{true};
};

// Function-local static, so the record is built on first use and both threads reach the same
// object.
Player& ThePlayer() {
  static Player player;
  return player;
}

// Each block holds kXmBlockFrames stereo frames, two values per frame, so block 3 starts at 3 ×
// 884 × 2 = 5304 in both the mix area and the ring. After block 99 the position wraps to 0.
void MixNextBlock(Player& p) {
  const size_t offset = static_cast<size_t>(p.writePosition) * kXmBlockFrames * 2;
  XmMixBlock(p.song.load(std::memory_order_acquire), p.mix + offset, p.ring + offset);
  p.writePosition = (p.writePosition + 1) % kXmRingBlocks;
}

DWORD XmMixerThread(LPVOID) {
  Player& p = ThePlayer();
  // The byte counter wraps every 2^32 bytes; its differences are accumulated in 64 bits so the
  // ring position stays right on long runs.
  uint32_t lastBytes = 0;
  uint64_t frames = 0;
  while (!p.stop.load(std::memory_order_acquire)) {
    MMTIME time{};
    time.wType = TIME_BYTES;
    waveOutGetPosition(p.device, &time, sizeof time);
    // 16-bit stereo is 4 bytes per frame; the unsigned subtraction also gives the right difference
    // across the counter's wrap.
    frames += (time.u.cb - lastBytes) / 4u;
    // Bytes that do not yet make a whole frame are left uncounted: from 0 to 10 bytes gives 2
    // frames and lastBytes 8, so the 2 spare bytes count next time.
    lastBytes = time.u.cb - (time.u.cb - lastBytes) % 4u;
    // The block the device is reading now: with 88400 ring frames, 90000 frames played gives 1600,
    // which is block 1.
    const int playing = static_cast<int>((frames % kXmRingFrames) / kXmBlockFrames);
    // Refills every block from the write position up to, but not including, the one being read.
    // The stop test keeps a stop request from waiting for up to 99 block mixes.
    while (p.writePosition != playing && !p.stop.load(std::memory_order_acquire)) {
      p.busy.store(true, std::memory_order_release);
      MixNextBlock(p);
      p.busy.store(false, std::memory_order_release);
    }
    // Polls about four times per 20 ms block.
    Sleep(5);
  }
  p.ended.store(true, std::memory_order_release);
  return 0;
}

// Nulling both pointers lets a second call free nothing, since free of null does nothing.
void FreeBuffers(Player& p) {
  std::free(p.mix);
  std::free(p.ring);
  p.mix = nullptr;
  p.ring = nullptr;
}

// The ring is zero-filled; the mix area is 16-byte aligned. If either allocation fails, both are
// released and the player holds no buffers.
bool AllocateBuffers(Player& p) {
  p.ring = static_cast<int16_t*>(std::calloc(static_cast<size_t>(kXmRingFrames) * 2, sizeof(int16_t)));
  p.mix = static_cast<float*>(std::aligned_alloc(16, static_cast<size_t>(kXmRingFrames) * 2 * sizeof(float)));
  if (!p.ring || !p.mix) {
    FreeBuffers(p);
    return false;
  }
  return true;
}

}  // namespace

XmVoice* XmVoices() { return ThePlayer().voices; }
XmChannel* XmChannels() { return ThePlayer().channels; }

// f is ticks per second: 125 BPM gives 50, so 20 ms per tick and 20 × 44100 / 1000 = 882 samples
// per tick. The result is at least 1.
void XmSetTempo(XmSong* song, int bpm) {
  // Tempo 0 (or a damaged file's negative value) would stop the clock: at least 1 BPM.
  bpm = std::max(bpm, 1);
  song->tempo = bpm;
  const float f = bpm * 2 / 5.0f;
  song->samplesPerTick = std::max(static_cast<int32_t>((1000 / f) * kXmRate / 1000), 1);
}

// Zeroes every voice, then gives each its table index and a step of 1.
void XmResetPlayback(XmSong* song) {
  Player& p = ThePlayer();
  std::memset(p.voices, 0, sizeof p.voices);
  for (int i = 0; i < kXmVoiceTable; ++i) {
    p.voices[i].index = i;
    p.voices[i].step = 1;
  }
  song->globalVolume = song->defaultGlobalVolume;
  song->speed = song->defaultSpeed;
  song->row = 0;
  song->orderPosition = 0;
  // -1 in both means no jump or break is pending, so the first tick starts at row 0 of order 0.
  song->nextRow = -1;
  song->nextOrderPosition = -1;
  song->samplesLeftInTick = 0;
  song->tick = 0;
  song->patternDelayTicks = 0;
  song->elapsedMilliseconds = 0;
  XmSetTempo(song, song->defaultTempo);
  std::memset(p.channels, 0, sizeof p.channels);
  // Channel c drives voice c, so only the first kXmChannels voices are bound to channels here.
  for (int i = 0; i < kXmChannels; ++i) p.channels[i].voice = &p.voices[i];
  p.writePosition = 0;
  // Published last, so nothing sees the song before its fields and the tables are reset.
  p.song.store(song, std::memory_order_release);
}

// Stops any current song first. Fails without the file callbacks, or if the device or the buffers
// cannot be had, leaving no device and no song.
bool XmPlaySong(XmSong* song) {
  if (!song) return false;
  XmStopSong();
  if (!XmFileCallbacksSet()) return false;
  Player& p = ThePlayer();
  XmResetPlayback(song);

  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  // 44100 Hz, 16-bit stereo: 4 bytes per frame, matching the frame math in the mixer thread.
  format.nSamplesPerSec = kXmRate;
  format.nAvgBytesPerSec = kXmRate * 4;
  format.nBlockAlign = 4;
  format.wBitsPerSample = 16;
  if (waveOutOpen(&p.device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR ||
      !AllocateBuffers(p)) {
    if (p.device) waveOutClose(p.device);
    p.device = nullptr;
    p.song.store(nullptr, std::memory_order_release);
    return false;
  }
  // One header covers the whole ring and loops it as many times as the field allows, so the device
  // plays the ring over and over from this single write.
  p.header = WAVEHDR{};
  p.header.lpData = reinterpret_cast<LPSTR>(p.ring);
  p.header.dwBufferLength = kXmRingFrames * 4;
  p.header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  p.header.dwLoops = 0xFFFFFFFFu;
  waveOutPrepareHeader(p.device, &p.header, sizeof p.header);

  // The write position is 0 after the reset, so a do-while is needed to mix all 100 blocks before
  // the device starts.
  do MixNextBlock(p);
  while (p.writePosition != 0);

  waveOutWrite(p.device, &p.header, sizeof p.header);
  p.stop.store(false, std::memory_order_release);
  p.ended.store(false, std::memory_order_release);
  // The thread is only created after the device holds a full ring and the flags are cleared.
  p.thread = CreateThread(nullptr, 0, XmMixerThread, nullptr, 0, nullptr);
  if (p.thread) SetThreadPriority(p.thread, THREAD_PRIORITY_TIME_CRITICAL);
  return true;
}

// Also fine when nothing plays: with no thread and no device it only clears the song pointer and
// the write position.
bool XmStopSong() {
  Player& p = ThePlayer();
  // Set first so the mixer loop, and its inner refill loop, leave at their next check.
  p.stop.store(true, std::memory_order_release);
  if (p.thread) {
    WaitForSingleObject(p.thread, INFINITE);
    CloseHandle(p.thread);
    p.thread = nullptr;
  }
  if (p.device) {
    // Reset stops output and hands the header back, so it can be unprepared and its buffer freed
    // next.
    waveOutReset(p.device);
    waveOutUnprepareHeader(p.device, &p.header, sizeof p.header);
    FreeBuffers(p);
    waveOutClose(p.device);
    p.device = nullptr;
  }
  // After this, XmRenderBlock yields silence until a song is started again.
  p.song.store(nullptr, std::memory_order_release);
  p.writePosition = 0;
  return true;
}

namespace {
// Float scratch for one rendered block: two values per frame.
float g_renderMix[2 * kXmBlockFrames];
}

// Stops device playback so no mixer thread works on the song, then resets it without opening a
// device.
bool XmRenderStart(XmSong* song) {
  if (!song) return false;
  XmStopSong();
  XmResetPlayback(song);
  return true;
}

// out must hold 2 × kXmBlockFrames values; with no song set, they are all zeroed.
void XmRenderBlock(int16_t* out) {
  XmSong* song = ThePlayer().song.load(std::memory_order_acquire);
  if (!song) {
    std::fill(out, out + 2 * kXmBlockFrames, int16_t(0));
    return;
  }
  XmMixBlock(song, g_renderMix, out);
}

// Only detaches the song; it is not freed.
void XmRenderStop() { ThePlayer().song.store(nullptr, std::memory_order_release); }
