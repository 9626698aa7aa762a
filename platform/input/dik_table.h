// DirectInput scan codes: from SDL's physical scancodes (layout independent) and to the text a
// key types on a US layout, unshifted and lower case.
#pragma once

#include <cstdint>

// 0 when the key has no DirectInput code.
uint32_t DikFromScancode(int32_t scancode);
// Null when the key types no text.
const char* DikKeyText(uint32_t dik);
