// The synthesiser behind every voice object: one worker thread that owns espeak-ng, a queue of
// texts, and a ring of converted samples that the shared audio device mixes in. Process-wide.
#pragma once

#include <Unknwn.h>

#include <chrono>
#include <string>

namespace kvr_sapi {

// A voice object starts using the engine. The first one starts the worker and waits (bounded)
// until espeak-ng is ready; false when no voice can speak (data missing, start-up failure, no
// audio device).
bool AcquireEngine();
// The last voice stops the worker: queued text is dropped, speech in progress cut off, and the
// worker joined within a bound.
void ReleaseEngine();
// Queues a text; false when no voice holds the engine. `stream` receives its number.
bool QueueSpeech(std::u16string text, bool xml, ULONG* stream);
// True once the queue is empty and every sample has gone to the device, within `bound`.
bool WaitSpeechIdle(std::chrono::milliseconds bound);

}  // namespace kvr_sapi
