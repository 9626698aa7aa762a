// The particles mode's layout: a fixed camera at kEye looking down -z at the origin (the camera's
// default view: field of view 0.785, aspect 4/3, 800 x 600) and one emitter node of the volume
// test effect (volume.glow, tools/glow/volume_effect.h) at kEmitter, made visible, stepped at
// kSpeed effect seconds a second. Once the node has left the scene the demo logs kGoneLine.
#pragma once

namespace particles_demo {

constexpr float kEye[3] = {0.0f, 0.0f, 5.0f};
constexpr float kEmitter[3] = {1.0f, 0.5f, 0.0f};
constexpr float kSpeed = 2.0f;
constexpr const char* kEffectFile = "volume.glow";
constexpr const char* kGoneLine = "scenedemo: the emitter node has left the scene.";

}  // namespace particles_demo
