// Platform-only calls of the speech layer, for tests and tools. Not part of the Windows API.
#pragma once

#include <objbase.h>

extern "C" {
// Called on the caller's thread for every ISpVoice::Speak with its text as given, and whether
// the text was queued. Null removes the hook.
typedef void (*KvrSpeechHook)(void* context, LPCWSTR text, BOOL queued);
KVR_SAPI_API void KvrSetSpeechHook(KvrSpeechHook hook, void* context);
// Waits up to `milliseconds` until every queued text has been synthesised and handed to the
// audio device; TRUE when that is so (also when no voice exists).
KVR_SAPI_API BOOL KvrSpeechWaitIdle(DWORD milliseconds);
}
