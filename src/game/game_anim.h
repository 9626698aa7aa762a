// The arithmetic and constants of the game's drawing: truncation toward zero, the colour wave,
// white, "no rotation", and the keys the game polls (DirectInput scan codes).
#pragma once

#include <KVRMath.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

inline int Trunc(double x) { return static_cast<int>(x); }

// A colour byte that swings with x: |trunc(x * 254)| mod 255.
inline uint8_t Wave(double x) { return static_cast<uint8_t>(std::abs(Trunc(x * 254.0)) % 255); }

constexpr float kDegree = 3.14159265358979f / 180.0f;

inline constexpr uint8_t kWhite[3] = {255, 255, 255};
inline const KVR_Scenes::Point kNoPivot(0, 0);

constexpr uint32_t kKeyEsc = 1, kKeyEnter = 28, kKeySpace = 57, kKeyLeft = 203, kKeyRight = 205;
