// The scene demo as a person meets it: run through the real core, plugins and GL device
// (offscreen) on scripted time, seen through its screenshots. Left is held for frames 1 to 25,
// Up for 26 to 50; the box ahead of the start pose must move right by what the CPU projection
// of the yaw gives, then grow as the camera closes in, and two runs must look the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

// The demo's pose and rates (tools/scenedemo/scenedemo.cpp).
constexpr float kEyeX = -3.0f, kBoxX = -3.0f, kBoxZ = -10.0f, kHalf = 1.0f;
constexpr float kYawRate = 0.5f, kMoveRate = 4.0f, kTick = 0.02f, kFov = 0.785f, kAspect = 1.3333334f;
constexpr int kWidth = 800, kHeight = 600;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the demo in `dir` for 51 frames with the script; screenshots of frames 1, 26 and 51.
int RunDemo(const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  const std::string archive = dir + "/scene.zip";
  std::remove(archive.c_str());
  if (symlink(KVR_SCENE_ZIP, archive.c_str()) != 0) return -1;
  std::ofstream(dir + "/script.txt") << "1 key 203 down\n26 key 203 up\n26 key 200 down\n51 key 200 up\n";
  const std::string command = "cd '" + dir + "' && env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy " +
                              "KVR_FRAME_MS=0 KVR_TICK_MS=20 KVR_FRAMES=51 KVR_SCRIPT=script.txt " +
                              "KVR_SCREENSHOT=1:f1.png,26:f26.png,51:f51.png '" + KVR_SCENEDEMO + "' > /dev/null 2>&1";
  return std::system(command.c_str());
}

// The screen column of a world point on the y = 0 plane for the eye turned left by `yaw` from
// looking down -z and then moved `forward` units along its view.
float ProjectX(float x, float z, float yaw, float forward) {
  const float eyeX = kEyeX - forward * std::sin(yaw), eyeZ = -forward * std::cos(yaw);
  const float dx = x - eyeX, dz = z - eyeZ;
  const float cameraX = dx * std::cos(yaw) - dz * std::sin(yaw);
  const float cameraZ = dx * std::sin(yaw) + dz * std::cos(yaw);
  const float xs = static_cast<float>(1.0 / std::tan(kFov / 2.0)) / kAspect;
  return (1.0f + xs * cameraX / -cameraZ) * kWidth / 2.0f;
}

// The first and one past the last column of the box's run on the middle row by the CPU
// projection, with pixel centres at whole coordinates as Direct3D 9 rasterises.
std::pair<float, float> ProjectedEdges(float yaw, float forward) {
  float low = 1e9f, high = -1e9f;
  for (float x : {kBoxX - kHalf, kBoxX + kHalf})
    for (float z : {kBoxZ - kHalf, kBoxZ + kHalf}) {
      const float column = ProjectX(x, z, yaw, forward);
      low = std::min(low, column), high = std::max(high, column);
    }
  return {std::ceil(low), std::floor(high) + 1.0f};
}

// The first and one past the last column of the run of the middle row that is not background and
// holds `column`. The background is read off the frame's bottom left corner.
std::pair<int, int> DrawnEdges(const std::string& path, int column) {
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  std::pair<int, int> edges = {-1, -1};
  if (pixels == nullptr || width != kWidth || height != kHeight) return edges;
  const unsigned char* clear = pixels + ((height - 5) * width + 5) * 3;
  const auto drawn = [&](int x) {
    const unsigned char* p = pixels + ((height / 2) * width + x) * 3;
    return std::abs(p[0] - clear[0]) + std::abs(p[1] - clear[1]) + std::abs(p[2] - clear[2]) > 6;
  };
  if (column >= 0 && column < width && drawn(column)) {
    edges = {column, column + 1};
    while (edges.first > 0 && drawn(edges.first - 1)) --edges.first;
    while (edges.second < width && drawn(edges.second)) ++edges.second;
  }
  stbi_image_free(pixels);
  return edges;
}

// The pixel at the frame's bottom left corner, as "r,g,b".
std::string Corner(const std::string& path) {
  int width = 0, height = 0, channels = 0;
  unsigned char* pixels = stbi_load(path.c_str(), &width, &height, &channels, 3);
  if (pixels == nullptr) return "no image";
  const unsigned char* p = pixels + ((height - 5) * width + 5) * 3;
  const std::string rgb = std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
  stbi_image_free(pixels);
  return rgb;
}

int Middle(std::pair<float, float> edges) { return static_cast<int>((edges.first + edges.second) / 2.0f); }

}  // namespace

TEST(SceneDemo, TheBoxAheadTurnsAwayThenGrows) {
  const std::string first = testing::TempDir() + "scenedemo_a", second = testing::TempDir() + "scenedemo_b";
  ASSERT_EQ(RunDemo(first), 0);
  ASSERT_EQ(ReadText(first + "/scenedemo.log").find("Failed to create SceneManager."), std::string::npos);
  ASSERT_EQ(RunDemo(second), 0);
  for (const char* shot : {"/f1.png", "/f26.png", "/f51.png"})
    EXPECT_EQ(ReadText(first + shot), ReadText(second + shot)) << shot << " differs between two runs";
  // The demo's clear colour (0.1, 0.1, 0.2) from the first frame on.
  for (const char* shot : {"/f1.png", "/f26.png"}) EXPECT_EQ(Corner(first + shot), "26,26,51") << shot;
  // The first update steps no time (the demo's clock starts at its creation in that frame), so
  // Left turns the camera during the updates of frames 2 to 25: 24 steps by shot 26. Up is down
  // from frame 26 on, so that frame's update has already moved the camera one step forward.
  const auto expected1 = ProjectedEdges(0.0f, 0.0f);
  const auto expected26 = ProjectedEdges(kYawRate * kTick * 24, kMoveRate * kTick);
  const auto drawn1 = DrawnEdges(first + "/f1.png", Middle(expected1));
  const auto drawn26 = DrawnEdges(first + "/f26.png", Middle(expected26));
  const auto drawn51 = DrawnEdges(first + "/f51.png", Middle(expected26));
  EXPECT_NEAR(drawn1.first, expected1.first, 2.0f);
  EXPECT_NEAR(drawn1.second, expected1.second, 2.0f);
  EXPECT_NEAR(drawn26.first, expected26.first, 2.0f);
  EXPECT_NEAR(drawn26.second, expected26.second, 2.0f);
  EXPECT_GT(drawn51.second - drawn51.first, drawn26.second - drawn26.first);
}
