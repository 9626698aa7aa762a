// PNG encoding (libpng) of RGBA images for the effects' shapes and glowsim's contact sheets,
// and the procedural images the game's effects are drawn with. Deterministic bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GlowTools {

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

std::vector<uint8_t> EncodePNG(const Image& image);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

// White disc whose alpha falls off as (1 - r^2)^2.
Image SoftDot(int size);
// A short bright streak along x, soft at its ends and edges.
Image Streak(int size);
// A small mushroom silhouette: red cap with white spots over a pale stem.
Image Mushroom(int size);

} // namespace GlowTools
