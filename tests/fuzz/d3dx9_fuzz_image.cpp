// One input through the D3DX layer's image decoders (detected by content, as for a texture), then
// its top level converted to 32-bit colour and box-filtered: a decoded image must hold exactly the
// bytes its size and format give.
#include "image/convert.h"
#include "image/image.h"

using namespace kvr::dx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Image image;
  if (FAILED(DecodeImage(data, size, &image))) return 0;
  if (image.levels.empty() || image.levels[0].size() != LevelBytes(image.format, image.width, image.height))
    __builtin_trap();
  if (!CanConvert(image.format)) return 0;
  std::vector<uint8_t> converted, next;
  if (!ConvertLevel(image.levels[0].data(), image.format, image.width, image.height, D3DFMT_A8R8G8B8, &converted) ||
      converted.size() != LevelBytes(D3DFMT_A8R8G8B8, image.width, image.height))
    __builtin_trap();
  BoxFilterLevel(converted.data(), D3DFMT_A8R8G8B8, image.width, image.height, &next);
  return 0;
}
