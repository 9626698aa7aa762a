// Helpers around ID3DXBuffer for the layer's own use.
#pragma once

#include <d3dx9.h>

#include <string>

namespace kvr::dx {

// A buffer holding `text` and its terminating NUL; null when out of memory.
ID3DXBuffer* MakeTextBuffer(const std::string& text);

}  // namespace kvr::dx
