// The GUI manager: windows and controls that answer the input plugin's events.
#pragma once

#include <IKVRObject.h>

inline constexpr IID IID_IKVRGUIManager = {0xCF9BE7CE, 0x7946, 0x441C, {0x86, 0x2F, 0x69, 0x2E, 0x71, 0xE6, 0x3E, 0x51}};

// Its own operations follow the IKVRObject ones.
struct IKVRGUIManager : public IKVRObject {};
