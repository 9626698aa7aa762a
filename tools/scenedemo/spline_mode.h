// The spline mode's layout: a fixed camera at kEye looking down -z at the origin (field of view
// 0.785, aspect 4/3, 800 x 600), and the "cube" box moved by a position animator on a spline
// tracker through the four control points kPoints (a closed Catmull-Rom curve, tension 0.5), its
// parameter advancing kSpeed control points a second. A light behind the camera lights the box.
#pragma once

namespace spline_demo {

constexpr float kEye[3] = {0.0f, 0.0f, 12.0f};
constexpr float kPoints[4][3] = {{-4.0f, -2.0f, 0.0f}, {4.0f, -2.0f, 0.0f}, {4.0f, 2.0f, 0.0f}, {-4.0f, 2.0f, 0.0f}};
constexpr float kSpeed = 1.0f;
constexpr float kLight[3] = {0.0f, 0.0f, 20.0f};

}  // namespace spline_demo
