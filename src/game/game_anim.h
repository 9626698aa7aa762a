// The arithmetic and constants of the game's drawing: truncation toward zero, the colour wave,
// white, "no rotation", the halo under texts whose colour changes, and the keys the game polls
// (DirectInput scan codes).
#pragma once

#include <KVRMath.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

inline int Trunc(double x) { return static_cast<int>(x); }

// A colour byte that swings with x: |trunc(x * 254)| mod 255.
inline uint8_t Wave(double x) { return static_cast<uint8_t>(std::abs(Trunc(x * 254.0)) % 255); }

// Relative luminance of an sRGB colour, 0 (black) to 1 (white), as contrast ratios take it.
inline double Luminance(const double rgb[3]) {
  double sum = 0;
  const double weights[3] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    const double c = rgb[i] / 255.0;
    sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

// The halo drawn under a text of changing colour, black or white: `halo` around the glyphs and
// `under` right beneath them, where a translucent text lets it show through. Of the four pairs, the
// one the text as drawn (`colour` at `alpha` over `under`) stands out from `halo` the most: for a
// translucent text the halo's opposite under the glyphs, which moves the text away from its halo;
// for an opaque one, which hides what lies beneath it, the halo's own colour. No tile or tint is
// ever far enough from every phase of such a text; its own halo always is.
inline void HaloColour(const uint8_t colour[3], uint8_t alpha, uint8_t halo[3], uint8_t under[3]) {
  halo[0] = halo[1] = halo[2] = under[0] = under[1] = under[2] = 0;
  double best = 0;
  for (const double h : {0.0, 255.0})
    for (const double u : {h, 255.0 - h}) {
      const double ink[3] = {(colour[0] * alpha + u * (255 - alpha)) / 255.0,
                             (colour[1] * alpha + u * (255 - alpha)) / 255.0,
                             (colour[2] * alpha + u * (255 - alpha)) / 255.0};
      const double back[3] = {h, h, h};
      const double a = Luminance(ink), b = Luminance(back);
      const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
      if (ratio > best + 1e-9) {
        best = ratio;
        halo[0] = halo[1] = halo[2] = static_cast<uint8_t>(h);
        under[0] = under[1] = under[2] = static_cast<uint8_t>(u);
      }
    }
}

// How far the halo reaches beyond the glyphs, in pixels. It is drawn of copies of the text at half
// that and at all of it: the glyphs' strokes are covered whole over little more than 2 px, so a
// single ring of copies further out leaves the backdrop showing through between them.
constexpr int kHaloWidth = 6;

constexpr float kDegree = 3.14159265358979f / 180.0f;

inline constexpr uint8_t kWhite[3] = {255, 255, 255};
inline const KVR_Scenes::Point kNoPivot(0, 0);

constexpr uint32_t kKeyEsc = 1, kKeyEnter = 28, kKeySpace = 57, kKeyLeft = 203, kKeyRight = 205;
