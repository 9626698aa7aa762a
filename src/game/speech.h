// The game's spoken remarks through the speech service's voice. Without a voice every remark is
// silent.
#pragma once

// Creates the voice (COM first); leaves the remarks silent when either step fails.
void SpeechStartup();
// Releases the voice and uninitialises COM, only when the voice exists.
void SpeechShutdown();
bool SpeechAvailable();
// Speaks the XML text asynchronously; returns at once.
void Speak(const char16_t* xml);

inline constexpr char16_t kRemarkParanoya[] = u"<pitch middle = '20'/>  paranoya";
inline constexpr char16_t kRemarkLostBall[] = u"<pitch middle = '20'/>  fuck";
