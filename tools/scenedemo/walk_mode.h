// The walk mode's pose and rates, fixed so that scripted runs can aim: the eye at kStart looks
// down -z at kLookAt, the centre of the box "box_left" (a 2-unit cube at (-3, 0, -10));
// "box_right" at (3, 0, -10) and the light's cube at (0, 4, -6) lie off the screen's middle row.
// The view is the camera's default: vertical field of view 0.785, aspect 4/3, on the 800 x 600
// window. Left and Right turn, Up and Down move forward and back.
#pragma once

#include <cstdint>

namespace walk_demo {

constexpr float kStart[3] = {-3.0f, 0.0f, 0.0f};
constexpr float kLookAt[3] = {-3.0f, 0.0f, -10.0f};
constexpr float kYawRate = 0.5f;   // radians a second; positive turns right
constexpr float kMoveRate = 4.0f;  // units a second
constexpr uint32_t kLeft = 203, kRight = 205, kUp = 200, kDown = 208;

}  // namespace walk_demo
