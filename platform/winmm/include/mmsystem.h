// The wave-output subset of the Windows multimedia API that the system calls, on Linux.
// Declarations only; implemented by libkvr_winmm.so over one process-wide SDL2 audio device.
#pragma once

#include <windows.h>

#define KVR_WINMM_API __attribute__((visibility("default")))

typedef UINT MMRESULT;
typedef struct HWAVEOUT__* HWAVEOUT;
typedef HWAVEOUT* LPHWAVEOUT;

#define MMSYSERR_NOERROR 0u
#define MMSYSERR_ERROR 1u
#define MMSYSERR_BADDEVICEID 2u
#define MMSYSERR_ALLOCATED 4u
#define MMSYSERR_INVALHANDLE 5u
#define MMSYSERR_NODRIVER 6u
#define MMSYSERR_NOMEM 7u
#define MMSYSERR_NOTSUPPORTED 8u
#define MMSYSERR_INVALFLAG 10u
#define MMSYSERR_INVALPARAM 11u
#define WAVERR_BADFORMAT 32u
#define WAVERR_STILLPLAYING 33u
#define WAVERR_UNPREPARED 34u

#define WAVE_MAPPER ((UINT)-1)
#define WAVE_FORMAT_QUERY 0x0001u
#define WAVE_FORMAT_PCM 1

#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_THREAD 0x00020000u
#define CALLBACK_FUNCTION 0x00030000u
#define CALLBACK_EVENT 0x00050000u

#define WHDR_DONE 0x00000001u
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

#define TIME_MS 0x0001u
#define TIME_SAMPLES 0x0002u
#define TIME_BYTES 0x0004u

#pragma pack(push, 1)
typedef struct tWAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
} WAVEFORMATEX;
#pragma pack(pop)
typedef const WAVEFORMATEX* LPCWAVEFORMATEX;

typedef struct wavehdr_tag {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  struct wavehdr_tag* lpNext;
  DWORD_PTR reserved;
} WAVEHDR;
typedef WAVEHDR* LPWAVEHDR;

typedef struct mmtime_tag {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
  } u;
} MMTIME;
typedef MMTIME* LPMMTIME;

extern "C" {
// Only 16-bit PCM at 44100 frames/s, mono or stereo, is accepted (WAVERR_BADFORMAT otherwise),
// with no callback. deviceId is WAVE_MAPPER or 0.
KVR_WINMM_API MMRESULT waveOutOpen(LPHWAVEOUT handle, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                                   DWORD_PTR instance, DWORD flags);
KVR_WINMM_API MMRESULT waveOutClose(HWAVEOUT handle);
KVR_WINMM_API MMRESULT waveOutPrepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size);
KVR_WINMM_API MMRESULT waveOutUnprepareHeader(HWAVEOUT handle, LPWAVEHDR header, UINT size);
KVR_WINMM_API MMRESULT waveOutWrite(HWAVEOUT handle, LPWAVEHDR header, UINT size);
KVR_WINMM_API MMRESULT waveOutReset(HWAVEOUT handle);
KVR_WINMM_API MMRESULT waveOutGetPosition(HWAVEOUT handle, LPMMTIME time, UINT size);
}

// One-shot sounds: one voice for the whole process, as Windows has.
#define SND_SYNC 0x0000u
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_LOOP 0x0008u
#define SND_NOSTOP 0x0010u

extern "C" {
// Plays a WAV file ('\' separators are read as '/') through the shared audio device, stopping the
// sound an earlier call started. A null path only stops it. Missing, unreadable or unsupported
// files return FALSE silently: no default sound is ever played. SND_MEMORY and SND_LOOP are not
// supported (FALSE). SND_SYNC waits until the sound has been played.
KVR_WINMM_API BOOL sndPlaySoundA(LPCSTR path, UINT flags);
}
