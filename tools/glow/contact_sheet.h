// Rasterises the quads a recording device received into an RGBA image on the CPU (textured
// by the device's copies of the shape images, additive or alpha blended), for glowsim's sheets.
#pragma once

#include "png_image.h"
#include "recording_device.h"

namespace GlowTools {

// Draws the device's current draws into a tile of the canvas: screen (0,0)-(sw,sh) maps to
// the tile at (tx,ty) of size tw x th.
void DrawQuadsInto(Image& canvas, const RecordingDevice& device, int tx, int ty, int tw, int th, float sw, float sh);

} // namespace GlowTools
