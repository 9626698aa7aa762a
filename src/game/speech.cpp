// The game's voice: one process-wide ISpVoice, created through COM at start-up. Every call comes
// from the game thread; the speech service speaks in the background.
#include "speech.h"

#include <sapi.h>

namespace {

ISpVoice* g_voice = nullptr;
bool g_voiceAvailable = false;

// In-process, in-process handler, local and remote server: whichever the system offers.
constexpr DWORD kVoiceContext = 23;

}  // namespace

void SpeechStartup() {
  g_voiceAvailable = false;
  if (FAILED(CoInitialize(nullptr))) return;
  void* voice = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_SpVoice, nullptr, kVoiceContext, IID_ISpVoice, &voice)) && voice) {
    g_voice = static_cast<ISpVoice*>(voice);
    g_voiceAvailable = true;
  }
}

void SpeechShutdown() {
  if (!g_voiceAvailable) return;
  g_voice->Release();
  g_voice = nullptr;
  g_voiceAvailable = false;
  CoUninitialize();
}

bool SpeechAvailable() { return g_voiceAvailable; }

void Speak(const char16_t* xml) {
  if (!g_voiceAvailable) return;
  try {
    g_voice->Speak(reinterpret_cast<LPCWSTR>(xml), SPF_ASYNC | SPF_IS_XML, nullptr);
  } catch (...) {
    // A failing voice never ends the game: the remark is dropped.
  }
}
