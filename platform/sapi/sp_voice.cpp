// ISpVoice: a reference-counted handle on the speech engine. Speak checks its arguments,
// reports the text to the test hook and queues it; every voice shares the one engine.
#include "sp_voice.h"

#include <kvr_speech_host.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "speech_engine.h"

namespace kvr_sapi {

namespace {

// A synchronous Speak returns once the text is heard, or after this long at the most.
constexpr auto kSpeakBound = std::chrono::seconds(60);

// Process-wide test hook; the mutex keeps fn and context consistent with each other.
struct Hook {
  std::mutex mutex;
  KvrSpeechHook fn = nullptr;
  void* context = nullptr;
};

Hook& TheHook() {
  // Never deleted, so it outlives the destructors of other statics.
  static Hook* hook = new Hook;
  return *hook;
}

// Leading spaces, tabs and line breaks are skipped: "  <pitch/>" counts as XML, an empty text does
// not.
bool LooksLikeXml(LPCWSTR text) {
  while (*text == u' ' || *text == u'\t' || *text == u'\r' || *text == u'\n') ++text;
  return *text == u'<';
}

class SpVoice final : public ISpVoice {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_ISpVoice) {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *out = static_cast<ISpVoice*>(this);
    return S_OK;
  }

  ULONG AddRef() override { return ++references_; }

  ULONG Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      // Each voice holds the one engine reference taken in CreateSpVoice.
      ReleaseEngine();
      delete this;
    }
    return left;
  }

  HRESULT Speak(LPCWSTR text, DWORD flags, ULONG* streamNumber) override {
    // Any bit outside the three known flags, or both XML flags together, is refused.
    if (flags & ~static_cast<DWORD>(SPF_ASYNC | SPF_IS_XML | SPF_IS_NOT_XML)) return E_INVALIDARG;
    if ((flags & SPF_IS_XML) && (flags & SPF_IS_NOT_XML)) return E_INVALIDARG;
    if (!text) return E_POINTER;
    // An explicit flag decides; otherwise the text's first non-blank character does.
    const bool xml = (flags & SPF_IS_XML) || (!(flags & SPF_IS_NOT_XML) && LooksLikeXml(text));
    bool queued = false;
    try {
      // A failed allocation copying the text counts as not queued.
      queued = QueueSpeech(std::u16string(text), xml, streamNumber);
    } catch (const std::bad_alloc&) {
    }
    {
      Hook& hook = TheHook();
      // Called under the mutex so KvrSetSpeechHook cannot swap the hook mid-call; it sees the text
      // even when queueing failed.
      std::lock_guard<std::mutex> lock(hook.mutex);
      if (hook.fn) hook.fn(hook.context, text, queued ? TRUE : FALSE);
    }
    // Also returned when the engine has no users.
    if (!queued) return E_OUTOFMEMORY;
    // Waits for the whole engine, including text queued by other voices, for at most 60 seconds; a
    // timeout still returns S_OK.
    if (!(flags & SPF_ASYNC)) WaitSpeechIdle(kSpeakBound);
    return S_OK;
  }

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace

HRESULT CreateSpVoice(REFIID iid, void** out) {
  if (iid != IID_IUnknown && iid != IID_ISpVoice) return E_NOINTERFACE;
  // The engine reference is taken before the voice exists and is given back if allocation fails.
  if (!AcquireEngine()) return REGDB_E_CLASSNOTREG;
  ISpVoice* voice = new (std::nothrow) SpVoice;
  if (!voice) {
    ReleaseEngine();
    return E_OUTOFMEMORY;
  }
  const HRESULT result = voice->QueryInterface(iid, out);
  // QueryInterface added a reference, so this drops the creation one and the caller owns the only
  // one.
  voice->Release();
  return result;
}

}  // namespace kvr_sapi

extern "C" void KvrSetSpeechHook(KvrSpeechHook hook, void* context) {
  kvr_sapi::Hook& h = kvr_sapi::TheHook();
  std::lock_guard<std::mutex> lock(h.mutex);
  h.fn = hook;
  h.context = context;
}

extern "C" BOOL KvrSpeechWaitIdle(DWORD milliseconds) {
  return kvr_sapi::WaitSpeechIdle(std::chrono::milliseconds(milliseconds)) ? TRUE : FALSE;
}
