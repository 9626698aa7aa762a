// The speech API subset that the system calls: the voice object and its Speak. Declarations
// only; the voice speaks with espeak-ng on a worker thread and plays through the shared audio
// device (libkvr_winmm.so). It needs espeak-ng's data, looked up in
// $ESPEAK_DATA_PATH/espeak-ng-data or else the distribution's folder; without it, or when the
// synthesiser cannot start within a few seconds, CoCreateInstance of the voice fails.
#pragma once

#include <objbase.h>

// Speak flags (their documented values). Text is XML when SPF_IS_XML is given, plain with
// SPF_IS_NOT_XML, and otherwise XML when it starts with '<'. The XML honoured is
// <pitch middle='n'/> and <pitch absmiddle='n'> (n in -10..10); other tags are ignored.
enum SPEAKFLAGS {
  SPF_DEFAULT = 0,
  SPF_ASYNC = 1,
  SPF_IS_XML = 8,
  SPF_IS_NOT_XML = 16,
};

inline constexpr CLSID CLSID_SpVoice = {0x96749377, 0x3391, 0x11D2, {0x9E, 0xE3, 0x00, 0xC0, 0x4F, 0x79, 0x73, 0x96}};
inline constexpr IID IID_ISpVoice = {0x6C44DF74, 0x72B9, 0x4992, {0xA1, 0xEC, 0xEF, 0x99, 0x6E, 0x04, 0x22, 0xD4}};

struct ISpVoice : IUnknown {
  // Queues the text. With SPF_ASYNC it returns at once; otherwise it returns once the text has
  // been heard (bounded, so a stalled device cannot hold the caller). `streamNumber`, when
  // given, receives the utterance's number. E_INVALIDARG for other flags, E_POINTER for null
  // text.
  virtual HRESULT Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) = 0;
};
