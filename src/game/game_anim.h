// The arithmetic and constants of the game's drawing: truncation toward zero, the colour wave, the
// menu title's colour, white, "no rotation", the halo under texts whose colour changes, and the keys
// the game polls (DirectInput scan codes).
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

// The menu title's colour at counter c. Its waves repeat together after 420 pi, about 1320 updates.
inline void TitleColour(int c, uint8_t out[3]) {
  out[0] = Wave(std::sin(c / 70.0));
  out[1] = Wave(std::cos(c / 60.0));
  out[2] = Wave(std::sin(c / 30.0));
}

// The halo drawn under a text of changing colour: black or white (`halo`) around the glyphs and
// `under` right beneath them, where a translucent text lets it show through, with the contrast
// ratio of the text as drawn (its colour at its alpha over `under`) against the halo.
struct Halo {
  uint8_t halo = 0, under = 0;
  double ratio = 0;
};

// The text over a halo of grey `halo`, with the grey beneath the glyphs that makes it stand out the
// most: for a translucent text the halo's opposite, which moves the text away from its halo; for an
// opaque one, which hides what lies beneath it, the halo's own colour.
inline Halo HaloOf(const uint8_t colour[3], uint8_t alpha, uint8_t halo) {
  Halo best;
  for (const int under : {static_cast<int>(halo), 255 - halo}) {
    const double ink[3] = {(colour[0] * alpha + under * (255 - alpha)) / 255.0,
                           (colour[1] * alpha + under * (255 - alpha)) / 255.0,
                           (colour[2] * alpha + under * (255 - alpha)) / 255.0};
    const double back[3] = {static_cast<double>(halo), static_cast<double>(halo), static_cast<double>(halo)};
    const double a = Luminance(ink), b = Luminance(back);
    const double ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    if (ratio > best.ratio + 1e-9) best = {halo, static_cast<uint8_t>(under), ratio};
  }
  return best;
}

// Of the two halos, the one the text stands out from the most.
inline Halo BestHalo(const uint8_t colour[3], uint8_t alpha) {
  const Halo black = HaloOf(colour, alpha, 0), white = HaloOf(colour, alpha, 255);
  return white.ratio > black.ratio + 1e-9 ? white : black;
}

// The halo of a text whose colour cycles, chosen each time it is drawn (once an update) but held:
// no tile or tint is ever far enough from every phase of such a text, its own halo always is. The
// first draw takes the best halo. After that it turns to the other one when the text's colour
// kHaloLead draws ahead suits that one kHaloMargin times better, the last turn lies kHaloHold draws
// back (2 s) and the text reads at least kHaloFloor over it now; or at once when the text reads
// below kHaloFloor over the one it has and better over the other. A cycling colour passes stretches
// (a strong red, say) where the other halo is a little better for half a second; turning for each
// made the text blink. Looking ahead turns the halo before the text needs it, so that a stretch
// held 2 s lies around the colours that need it rather than after them.
constexpr double kHaloMargin = 2.2, kHaloFloor = 3.5;
constexpr int kHaloHold = 60, kHaloLead = 15;

class HeldHalo {
 public:
  // `colour` is the text's colour now, `coming` its colour kHaloLead draws ahead.
  Halo Next(const uint8_t colour[3], const uint8_t coming[3], uint8_t alpha) {
    ++held_;
    if (!started_) {
      started_ = true;
      const Halo best = BestHalo(colour, alpha);
      halo_ = best.halo;
      return best;
    }
    const Halo kept = HaloOf(colour, alpha, halo_), other = HaloOf(colour, alpha, 255 - halo_);
    const bool rescue = kept.ratio < kHaloFloor && other.ratio > kept.ratio;
    const bool due = held_ > kHaloHold && other.ratio >= kHaloFloor &&
                     HaloOf(coming, alpha, other.halo).ratio > HaloOf(coming, alpha, halo_).ratio * kHaloMargin;
    if (!rescue && !due) return kept;
    halo_ = other.halo;
    held_ = 1;
    return other;
  }

 private:
  bool started_ = false;
  uint8_t halo_ = 0;
  int held_ = 0;  // draws with the current halo, this one included
};

// How far the halo reaches beyond the glyphs, in pixels. It is drawn of copies of the text at half
// that and at all of it: the glyphs' strokes are covered whole over little more than 2 px, so a
// single ring of copies further out leaves the backdrop showing through between them.
constexpr int kHaloWidth = 6;

constexpr float kDegree = 3.14159265358979f / 180.0f;

inline constexpr uint8_t kWhite[3] = {255, 255, 255};
inline const KVR_Scenes::Point kNoPivot(0, 0);

constexpr uint32_t kKeyEsc = 1, kKeyEnter = 28, kKeySpace = 57, kKeyLeft = 203, kKeyRight = 205;
