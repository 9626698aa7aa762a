// The sky mode's layout: a camera at the origin aimed by a look animator on a circle tracker of
// radius kRadius about it, turning kTurnRate radians a second, so at the circle angle a it looks
// along (-cos a, 0, sin a): the face "skybox_right" at a = 0, then "skybox_back", "skybox_left"
// and "skybox_front" at a = pi/2, pi and 3 pi/2. The sky box shows sky.zip's six textures
// (tools/kscgen: flat colours but for the front face's two halves).
#pragma once

namespace sky_demo {

constexpr float kRadius = 10.0f;
constexpr float kTurnRate = 3.1415927f;  // a quarter turn every half second
constexpr const char* kTextures = "sky.zip";

}  // namespace sky_demo
