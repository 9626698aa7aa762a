// A named particle effect of the scenes plugin (a loaded glow file); handed out as IKVRObject.
#pragma once

#include <IKVRObject.h>

inline constexpr IID IID_IEmitter = {0x76FAFB40, 0x15B9, 0x4E35, {0x99, 0x47, 0xDA, 0xC3, 0xC5, 0x37, 0x97, 0x1D}};

struct IEmitter : public IKVRObject {};
