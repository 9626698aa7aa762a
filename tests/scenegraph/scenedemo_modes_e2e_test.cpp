// The scene demo's sky, spline and particles modes as a person meets them: each run through the
// real core, plugins and GL device (offscreen) on scripted time (20 ms a frame), seen through
// its screenshots, against what the demo's constants and a CPU model of the scene graph give.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include "kscgen.h"
#include "particles_mode.h"
#include "sky_mode.h"
#include "spline_mode.h"
#include "volume_effect.h"

namespace {

constexpr float kTick = 0.02f, kFov = 0.785f;
constexpr int kWidth = 800, kHeight = 600;
// Pixels per unit at depth 1 from the camera: the camera's default projection on the window.
const float kFocal = static_cast<float>(kHeight / 2 / std::tan(kFov / 2.0));

using Rgb = std::array<int, 3>;

class Shot {
 public:
  explicit Shot(const std::string& path) {
    int channels = 0;
    pixels_ = stbi_load(path.c_str(), &width_, &height_, &channels, 3);
  }
  ~Shot() { stbi_image_free(pixels_); }
  bool Loaded() const { return pixels_ != nullptr && width_ == kWidth && height_ == kHeight; }
  Rgb At(int x, int y) const {
    const unsigned char* p = pixels_ + (static_cast<size_t>(y) * width_ + x) * 3;
    return {p[0], p[1], p[2]};
  }

 private:
  unsigned char* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
};

int Difference(const Rgb& a, const Rgb& b) {
  return std::max({std::abs(a[0] - b[0]), std::abs(a[1] - b[1]), std::abs(a[2] - b[2])});
}
Rgb RgbOf(uint32_t argb) { return {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)}; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the demo's mode in its own folder beside the build's data for `frames` frames, with a
// screenshot "f<N>.png" of each listed frame; the demo's exit status.
int RunMode(const std::string& mode, int frames, const std::vector<int>& shots, std::string* dir) {
  *dir = testing::TempDir() + "scenedemo_" + mode;
  mkdir(dir->c_str(), 0755);
  for (const char* file : {"sky.zip", "volume.glow"}) {
    const std::string link = *dir + "/" + file;
    std::remove(link.c_str());
    if (symlink((std::string(KVR_BIN_DIR) + "/" + file).c_str(), link.c_str()) != 0) return -1;
  }
  std::string list;
  for (int frame : shots) list += (list.empty() ? "" : ",") + std::to_string(frame) + ":f" + std::to_string(frame) + ".png";
  const std::string command = "cd '" + *dir + "' && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                              "KVR_FRAME_MS=0 KVR_TICK_MS=20 KVR_FRAMES=" + std::to_string(frames) +
                              " KVR_SCREENSHOT=" + list + " '" + KVR_SCENEDEMO + "' " + mode + " > /dev/null 2>&1";
  return std::system(command.c_str());
}

std::string Shots(const std::string& dir, int frame) { return dir + "/f" + std::to_string(frame) + ".png"; }

TEST(SceneDemoModes, TheSkyTurnsWithTheOrbitingLook) {
  // The first update steps 0, so at frame f the circle angle is (f - 1) steps of a tick: pi/2,
  // pi, 3 pi/2 and a full turn (angle 0 again) a quarter apart. The full turn stands for angle 0,
  // because the first frame's sky is drawn wrongly (its lower half shows the bottom face).
  const float quarter = 3.1415927f / 2.0f;
  const int stepsPerQuarter = static_cast<int>(std::lround(quarter / (kTick * sky_demo::kTurnRate)));
  std::vector<int> frames;
  for (int k = 1; k <= 4; ++k) frames.push_back(1 + k * stepsPerQuarter);
  std::string dir;
  ASSERT_EQ(RunMode("sky", frames.back(), frames, &dir), 0);
  std::map<std::string, kscgen::SkyFace> faces;
  for (const kscgen::SkyFace& face : kscgen::SkyFaces()) faces[face.name] = face;
  const std::pair<int, const char*> seen[3] = {{0, "skybox_back"}, {1, "skybox_left"}, {3, "skybox_right"}};
  for (const auto& [k, face] : seen) {
    Shot shot(Shots(dir, frames[k]));
    ASSERT_TRUE(shot.Loaded()) << frames[k];
    EXPECT_LE(Difference(shot.At(kWidth / 2, kHeight / 2), RgbOf(faces[face].left)), 3) << face;
  }
  // Seen from inside, a face shows its texture mirrored: left of the centre its right half.
  Shot front(Shots(dir, frames[2]));
  ASSERT_TRUE(front.Loaded());
  EXPECT_LE(Difference(front.At(kWidth / 2 - 100, kHeight / 2), RgbOf(faces["skybox_front"].right)), 3);
  EXPECT_LE(Difference(front.At(kWidth / 2 + 100, kHeight / 2), RgbOf(faces["skybox_front"].left)), 3);
}

// The spline tracker's point for parameter s over the demo's closed curve (tension 0.5): the
// segment floor(s), the fraction along it, the four control points around it.
std::array<float, 3> SplinePoint(float s) {
  const int n = 4, i = static_cast<int>(std::floor(s)) % n;
  const float t = s - std::floor(s), k = 0.5f, t2 = t * t, t3 = t2 * t;
  const float w[4] = {-k * t + 2.0f * k * t2 - k * t3, 1.0f + (k - 3.0f) * t2 + (2.0f - k) * t3,
                      k * t + (3.0f - 2.0f * k) * t2 + (k - 2.0f) * t3, -k * t2 + k * t3};
  std::array<float, 3> point = {0, 0, 0};
  for (int j = 0; j < 4; ++j)
    for (int c = 0; c < 3; ++c) point[c] += w[j] * spline_demo::kPoints[(i + j + n - 1) % n][c];
  return point;
}

// The screen box of a cube of half edge `half` about a point, seen from an eye on the z axis
// looking down -z: {left, top, right, bottom} in pixels.
std::array<float, 4> ProjectedBox(const std::array<float, 3>& centre, float half, float eyeZ) {
  std::array<float, 4> box = {1e9f, 1e9f, -1e9f, -1e9f};
  for (int corner = 0; corner < 8; ++corner) {
    const float x = centre[0] + (corner & 1 ? half : -half), y = centre[1] + (corner & 2 ? half : -half);
    const float depth = eyeZ - (centre[2] + (corner & 4 ? half : -half));
    const float px = kWidth / 2.0f + x * kFocal / depth, py = kHeight / 2.0f - y * kFocal / depth;
    box = {std::min(box[0], px), std::min(box[1], py), std::max(box[2], px), std::max(box[3], py)};
  }
  return box;
}

// The screen box of the pixels that differ from the background, read off the bottom left corner
// (the first frame is still cleared black: the demo's clear colour takes effect at its Present).
std::array<int, 4> DrawnBox(const Shot& shot) {
  std::array<int, 4> box = {kWidth, kHeight, -1, -1};
  const Rgb background = shot.At(5, kHeight - 5);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (Difference(shot.At(x, y), background) > 6)
        box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
  return box;
}

TEST(SceneDemoModes, TheBoxFollowsTheClosedSpline) {
  const std::vector<int> frames = {1, 26, 90, 151};
  std::string dir;
  ASSERT_EQ(RunMode("spline", frames.back(), frames, &dir), 0);
  constexpr float kHalf = 0.5f;  // the built-in cube's half edge
  float s = 0.0f;
  int frame = 1;
  for (int shotFrame : frames) {
    // The parameter as the tracker accumulates it: one float step a frame after the first.
    for (; frame < shotFrame; ++frame) s += kTick * spline_demo::kSpeed;
    Shot shot(Shots(dir, shotFrame));
    ASSERT_TRUE(shot.Loaded()) << shotFrame;
    const auto expected = ProjectedBox(SplinePoint(s), kHalf, spline_demo::kEye[2]);
    const auto drawn = DrawnBox(shot);
    EXPECT_NEAR((drawn[0] + drawn[2]) / 2.0f, (expected[0] + expected[2]) / 2.0f, 2.0f) << shotFrame;
    EXPECT_NEAR((drawn[1] + drawn[3]) / 2.0f, (expected[1] + expected[3]) / 2.0f, 2.0f) << shotFrame;
  }
}

TEST(SceneDemoModes, TheParticleEffectShowsWithinItsSpreadThenLeaves) {
  using GlowTools::VolumeEffect;
  using namespace particles_demo;
  // Frame 13 is 0.48 effect seconds in; the last particle dies at the end of the emission span
  // plus a life, and three idle units later the node leaves.
  const int emitting = 13;
  const int ended = 10 + static_cast<int>((VolumeEffect::kEmitSeconds + VolumeEffect::kLifeSeconds) / (kTick * kSpeed));
  const int left = ended + static_cast<int>(3.0f / kTick) + 5;
  std::string dir;
  ASSERT_EQ(RunMode("particles", left, {emitting, ended}, &dir), 0);
  EXPECT_NE(ReadText(dir + "/scenedemo.log").find(kGoneLine), std::string::npos);

  const std::array<float, 3> at = {kEmitter[0], kEmitter[1], kEmitter[2]};
  const auto spread = ProjectedBox(at, VolumeEffect::kRadius + VolumeEffect::kEdge, kEye[2]);
  const int cx = static_cast<int>(kWidth / 2.0f + at[0] * kFocal / kEye[2]);
  const int cy = static_cast<int>(kHeight / 2.0f - at[1] * kFocal / kEye[2]);
  Shot shot(Shots(dir, emitting));
  ASSERT_TRUE(shot.Loaded());
  EXPECT_GT(Difference(shot.At(cx, cy), shot.At(5, kHeight - 5)), 60);
  const auto drawn = DrawnBox(shot);
  EXPECT_GE(drawn[0], spread[0] - 2);
  EXPECT_GE(drawn[1], spread[1] - 2);
  EXPECT_LE(drawn[2], spread[2] + 2);
  EXPECT_LE(drawn[3], spread[3] + 2);

  Shot after(Shots(dir, ended));
  ASSERT_TRUE(after.Loaded());
  EXPECT_EQ(DrawnBox(after)[2], -1) << "particles left on the screen";
}

}  // namespace
