// Platform-only calls of the audio layer: the other platform layers (one-shot sounds, speech)
// mix into the same device through them. Not part of the Windows API.
#pragma once

#include <mmsystem.h>

#include <cstdint>

extern "C" {
// Adds `frames` stereo frames (left, right interleaved, 16-bit scale) into `mix`. Runs on the
// audio thread; it must not block, allocate, or call back into this layer.
typedef void (*KvrAudioSource)(void* context, int32_t* mix, int frames);

// Opens the device on first use (SDL's dummy driver, paced in real time, when no audio device
// can be opened) and starts calling `source`. Returns an id > 0, or 0 when no device can run.
KVR_WINMM_API int KvrAudioAddSource(KvrAudioSource source, void* context);
// Once this returns, the source is never called again.
KVR_WINMM_API void KvrAudioRemoveSource(int id);
// The device's rate: 44100 frames/s, 16-bit stereo.
KVR_WINMM_API int KvrAudioRate(void);

// Test hook: called on the caller's thread for every sndPlaySoundA with a path, with the path
// as given and whether it started playing. Null removes the hook.
typedef void (*KvrSoundHook)(void* context, const char* path, BOOL played);
KVR_WINMM_API void KvrSetSoundHook(KvrSoundHook hook, void* context);
}
